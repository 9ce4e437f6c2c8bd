// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find on a 100 MB save file, for a number and for a text, against
// grep -c and ripgrep (rg -c -a, where it is installed) on the same file in
// the same run: each run of a program is timed from its start to its end,
// reading the file included. MB/s is in the bytes_per_second column;
// vs_grep and vs_rg are grep's and rg's time over zarn's (above 1: faster).
// Then the narrowing steps of a value scanner on the same file, through a
// state file (--unknown, --increased, --unchanged against a second save
// that differs in every 64th byte), and in the process, without the
// program's start and the state file, against copying the same bytes
// (vs_copy: the copy's time over the step's). The files lie in the
// system's temporary folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "editor/model/scan.h"
#include "storage/output.h"

namespace {

constexpr std::size_t FileSize = 100u * 1000u * 1000u;

// The files' names, removed at exit (plain arrays: they outlive the handler).
char fileName[256], secondName[256], stateName[256];

std::string TempName(const char* what) {
  return (std::filesystem::temp_directory_path() / ("zarn-find-bench-" + std::to_string(::getpid()) + what)).string();
}

// The bytes of the save file, made once.
const std::string& SaveBytes() {
  static const std::string bytes = [] {
    std::string b(FileSize, '\0');
    std::mt19937 random(1);
    for (std::size_t i = 0; i + 4 <= b.size(); i += 4) {
      const std::uint32_t r = random();
      b.replace(i, 4, reinterpret_cast<const char*>(&r), 4);
    }
    b.replace(FileSize - 1000, 8, "DALMURI!");
    const std::uint32_t number = 123456789;
    b.replace(FileSize - 500, 4, reinterpret_cast<const char*>(&number), 4);
    return b;
  }();
  return bytes;
}

// The next save: every 64th byte one larger.
const std::string& SecondBytes() {
  static const std::string bytes = [] {
    std::string b = SaveBytes();
    for (std::size_t i = 0; i < b.size(); i += 64) ++b[i];
    return b;
  }();
  return bytes;
}

// `bytes` written to a temporary file whose name goes into `kept` (for the
// removal at exit); the first call also names the state file and arranges
// that removal.
std::string Written(const std::string& bytes, const char* what, char (&kept)[256]) {
  static const bool once = [] {
    std::snprintf(stateName, sizeof stateName, "%s", TempName(".state").c_str());
    std::atexit([] {
      for (const char* name : {fileName, secondName, stateName}) {
        if (name[0] != '\0') std::remove(name);
      }
    });
    return true;
  }();
  (void)once;
  std::string name = TempName(what);
  storage::WriteWholeFile(name, bytes);
  std::snprintf(kept, sizeof kept, "%s", name.c_str());
  return name;
}

// Random bytes with the text and the number (4 bytes of 123456789) placed
// once near the end, so that every search reads the whole file.
const std::string& SaveFile() {
  static const std::string path = Written(SaveBytes(), ".sav", fileName);
  return path;
}

const std::string& SecondFile() {
  static const std::string path = Written(SecondBytes(), "-2.sav", secondName);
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

double grepSeconds = 0, rgSeconds = 0;  // the anchors: grep -c and rg -c -a on the same file, this run

enum class Anchor { None, Grep, Rg };

void Measure(benchmark::State& state, const std::vector<std::string>& argv, Anchor anchor,
             const std::vector<std::string>& before = {}) {
  double total = 0;
  for (auto _ : state) {
    if (!before.empty()) RunSeconds(before);  // untimed: the time is the step's alone
    const double s = RunSeconds(argv);
    if (s < 0) {
      state.SkipWithError("cannot run the program");
      return;
    }
    state.SetIterationTime(s);
    total += s;
  }
  const double mean = total / static_cast<double>(state.iterations());
  if (anchor == Anchor::Grep) grepSeconds = mean;
  if (anchor == Anchor::Rg) rgSeconds = mean;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FileSize));
  if (grepSeconds > 0) state.counters["vs_grep"] = grepSeconds / mean;
  if (rgSeconds > 0) state.counters["vs_rg"] = rgSeconds / mean;
}

void GrepCount(benchmark::State& state) {
  Measure(state, {"grep", "-c", "-a", "-F", "DALMURI!", SaveFile()}, Anchor::Grep);
}
void RgCount(benchmark::State& state) { Measure(state, {"rg", "-c", "-a", "-F", "DALMURI!", SaveFile()}, Anchor::Rg); }
void ZarnFindNumber(benchmark::State& state) {
  Measure(state, {ZARN_TOOL, "find", SaveFile() + "=123456789", "--width", "4"}, Anchor::None);
}
void ZarnFindNumberAllWidths(benchmark::State& state) {
  Measure(state, {ZARN_TOOL, "find", SaveFile() + "=123456789"}, Anchor::None);
}
void ZarnFindString(benchmark::State& state) {
  Measure(state, {ZARN_TOOL, "find", SaveFile() + "=DALMURI!"}, Anchor::None);
}

// The steps of a value scanner through a state file; each step's state is
// made again before it, untimed.
std::vector<std::string> Step(const char* mode, const std::string& save) {
  return {ZARN_TOOL, "find", "--state", stateName, mode, save};
}
void ZarnUnknown(benchmark::State& state) { Measure(state, Step("--unknown", SaveFile()), Anchor::None); }
void ZarnIncreased(benchmark::State& state) {
  Measure(state, Step("--increased", SecondFile()), Anchor::None, Step("--unknown", SaveFile()));
}
void ZarnUnchanged(benchmark::State& state) {
  Measure(state, Step("--unchanged", SecondFile()), Anchor::None, Step("--unknown", SaveFile()));
}

// The same steps in the process, on the bytes in memory.
double copySeconds = 0;

void CopyBytes(benchmark::State& state) {
  std::string copy(FileSize, '\0');
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(copy.data(), SecondBytes().data(), FileSize);
    benchmark::DoNotOptimize(copy.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
  }
  copySeconds = total / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FileSize));
}

void Narrowing(benchmark::State& state, editor::scan::Test test) {
  const editor::scan::Candidates every = editor::scan::Start(SaveBytes(), {editor::scan::Test::Every, 0, 0, ""});
  const editor::scan::Candidates increased =
      editor::scan::Narrow(every, SecondBytes(), {editor::scan::Test::Increased, 0, 0, ""});
  const editor::scan::Candidates& before = state.range(0) == 0 ? every : increased;
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const editor::scan::Candidates after = editor::scan::Narrow(before, SecondBytes(), {test, 0, 0, ""});
    benchmark::DoNotOptimize(after.size);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(FileSize));
  if (copySeconds > 0) state.counters["vs_copy"] = copySeconds / (total / static_cast<double>(state.iterations()));
}
void NarrowIncreased(benchmark::State& state) { Narrowing(state, editor::scan::Test::Increased); }
void NarrowUnchanged(benchmark::State& state) { Narrowing(state, editor::scan::Test::Unchanged); }

BENCHMARK(GrepCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RgCount)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindNumber)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindNumberAllWidths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnFindString)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ZarnUnknown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZarnIncreased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ZarnUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CopyBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
// Arg 0: from every place; 1: from the places left after --increased.
BENCHMARK(NarrowIncreased)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);
BENCHMARK(NarrowUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
