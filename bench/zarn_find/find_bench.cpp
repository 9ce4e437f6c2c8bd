// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find on a 100 MB save file, for a number and for a text, against
// grep -c on the same file in the same run: each run of a program is timed
// from its start to its end, reading the file included. MB/s is in the
// bytes_per_second column; vs_grep is grep's time over zarn's (above 1:
// faster than grep). The file lies in the system's temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/output.h"

namespace {

constexpr std::size_t FileSize = 100u * 1000u * 1000u;

// The file's name, removed at exit (a plain array: it outlives the handler).
char fileName[256];

// Random bytes with the text and the number (4 bytes of 123456789) placed
// once near the end, so that every search reads the whole file.
const std::string& SaveFile() {
  static const std::string path = [] {
    std::string bytes(FileSize, '\0');
    std::mt19937 random(1);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const std::uint32_t r = random();
      bytes.replace(i, 4, reinterpret_cast<const char*>(&r), 4);
    }
    bytes.replace(FileSize - 1000, 8, "DALMURI!");
    const std::uint32_t number = 123456789;
    bytes.replace(FileSize - 500, 4, reinterpret_cast<const char*>(&number), 4);
    std::string name =
        (std::filesystem::temp_directory_path() / ("zarn-find-bench-" + std::to_string(::getpid()) + ".sav")).string();
    storage::WriteWholeFile(name, bytes);
    std::snprintf(fileName, sizeof fileName, "%s", name.c_str());
    std::atexit([] { std::remove(fileName); });
    return name;
  }();
  return path;
}

// Seconds that one run of `argv` takes, its output thrown away.
double RunSeconds(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  posix_spawn_file_actions_destroy(&actions);
  return took.count();
}

double grepSeconds = 0;  // the anchor: grep -c on the same file, this run

void Measure(benchmark::State& state, const std::vector<std::string>& argv, bool anchor) {
  double total = 0;
  for (auto _ : state) {
    const double s = RunSeconds(argv);
    if (s < 0) {
      state.SkipWithError("cannot run the program");
      return;
    }
    state.SetIterationTime(s);
    total += s;
  }
  const double mean = total / static_cast<double>(state.iterations());
  if (anchor) grepSeconds = mean;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FileSize));
  if (grepSeconds > 0) state.counters["vs_grep"] = grepSeconds / mean;
}

void GrepCount(benchmark::State& state) { Measure(state, {"grep", "-c", "-a", "-F", "DALMURI!", SaveFile()}, true); }
void ZarnFindNumber(benchmark::State& state) {
  Measure(state, {ZARN_TOOL, "find", SaveFile() + "=123456789", "--width", "4"}, false);
}
void ZarnFindNumberAllWidths(benchmark::State& state) {
  Measure(state, {ZARN_TOOL, "find", SaveFile() + "=123456789"}, false);
}
void ZarnFindString(benchmark::State& state) { Measure(state, {ZARN_TOOL, "find", SaveFile() + "=DALMURI!"}, false); }

BENCHMARK(GrepCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindNumber)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindNumberAllWidths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindString)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
