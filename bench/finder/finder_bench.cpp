// SPDX-License-Identifier: GPL-2.0-or-later
// The finder (F3) on a 100 MiB save file, run as the user runs it, on the
// headless backend: opening and closing it (reading the file, drawing),
// 500 cursor moves in it (what one key costs once it is open: nothing is
// searched or counted again per key), and its steps (a value typed,
// "unknown" from every place, "increased" from every place), each with the
// state file written. The anchor is a copy of the same 100 MiB in memory
// (vs_copy: the copy's time over the run's). The game folder and the state
// folder lie in the system's temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench/support/figures.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/finder.h"
#include "editor/model/globals.h"
#include "hantext/text.h"
#include "hinput/line_editor.h"
#include "storage/game_folder.h"
#include "storage/output.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t FileSize = 100u * 1024u * 1024u;
constexpr int Moves = 500;

// The game folder, removed at exit (a plain array: it outlives the handler).
char folderName[256];

// The save's bytes as the folder is made.
std::string& First() {
  static std::string bytes;
  return bytes;
}

// The next save: every 64th byte one larger.
const std::string& Second() {
  static const std::string bytes = [] {
    std::string b = First();
    for (std::size_t i = 0; i < b.size(); i += 64) ++b[i];
    return b;
  }();
  return bytes;
}

// A game folder with a 100 MiB save of random bytes, the number 123456789
// once near its end, chosen as the game folder, and the state folder in it.
const std::string& Folder() {
  static const std::string folder = [] {
    std::string dir = (fs::temp_directory_path() / ("zarn-finder-bench-" + std::to_string(::getpid()))).string();
    fs::create_directories(dir);
    std::snprintf(folderName, sizeof folderName, "%s", dir.c_str());
    std::atexit([] { fs::remove_all(folderName); });
    std::string bytes(FileSize, '\0');
    std::mt19937 random(1);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
      const std::uint32_t r = random();
      std::memcpy(bytes.data() + i, &r, 4);
    }
    const std::uint32_t number = 123456789;
    std::memcpy(bytes.data() + FileSize - 500, &number, 4);
    First() = bytes;
    storage::WriteWholeFile(dir + "/BENCH.SAV", bytes);
    ::setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    storage::UseGameFolder(dir);
    return dir;
  }();
  return folder;
}

// Forgets the places kept, so the next run starts afresh.
void ForgetKept() { fs::remove_all(Folder() + "/state"); }

// One run of the finder over `keys` (the popup ends with Esc after them).
double FinderSeconds(const std::string& keys) {
  display::HeadlessBackend backend(display::ParseScript(keys + " Esc", "benchmark keys"));
  display::UseBackend(&backend);
  display::SetGraphicsMode();
  hantext::ResetTextState();
  hinput::InitLineEditor();
  const auto start = std::chrono::steady_clock::now();
  editor::FindValues(1);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  display::SetTextMode();
  display::UseBackend(nullptr);
  return took.count();
}

double copySeconds = 0;

void CopyBytes(benchmark::State& state) {
  std::string from(FileSize, '\x5a'), to(FileSize, '\0');
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), FileSize);
    benchmark::DoNotOptimize(to.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    total += took.count();
  }
  copySeconds = total / static_cast<double>(state.iterations());
}

// Runs the finder over `keys`, after `before` (untimed) from no kept places;
// between the two the game saved the next file.
void Measure(benchmark::State& state, const std::string& keys, const std::string& before = "") {
  editor::CreateGlobalTables();
  editor::SaveName(1) = "BENCH.SAV";
  Folder();
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ForgetKept();
    if (!before.empty()) {
      FinderSeconds(before);
      storage::WriteWholeFile(Folder() + "/BENCH.SAV", Second());
    }
    state.ResumeTiming();
    const double seconds = FinderSeconds(keys);
    state.PauseTiming();
    if (!before.empty()) storage::WriteWholeFile(Folder() + "/BENCH.SAV", First());
    state.ResumeTiming();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["seconds"] = total / static_cast<double>(state.iterations());
  if (copySeconds > 0) state.counters["vs_copy"] = copySeconds / state.counters["seconds"];
}

std::string CursorMoves() {
  std::string keys;
  for (int i = 0; i < Moves; ++i) keys += "Down ";
  return keys;
}

void OpenAndClose(benchmark::State& state) { Measure(state, ""); }
void CursorMovesOpen(benchmark::State& state) { Measure(state, "Down " + CursorMoves()); }
void ValueTyped(benchmark::State& state) { Measure(state, "\"123456789\" Enter"); }
void UnknownStep(benchmark::State& state) { Measure(state, "Up Enter"); }
void IncreasedStep(benchmark::State& state) { Measure(state, "Down Enter", "Up Enter"); }

BENCHMARK(CopyBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenAndClose)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CursorMovesOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ValueTyped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UnknownStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(IncreasedStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return figures::Main(argc, argv, "seconds", [](const figures::Reporter& r) {
    const auto open = r.Figure("OpenAndClose"), moves = r.Figure("CursorMovesOpen");
    if (open && moves) {
      const double perKey = (*moves - *open) / Moves;
      std::printf("one cursor move in the open finder: %.3f ms, %.5f of opening it\n", perKey * 1000, perKey / *open);
    }
    for (const auto& [name, seconds] : r.All()) std::printf("%-16s %9.1f ms\n", name.c_str(), seconds * 1000);
  });
}
