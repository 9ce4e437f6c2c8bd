// SPDX-License-Identifier: GPL-2.0-or-later
// The entry browser's cost per key: a cursor move (two list rows and the
// detail redrawn), the same with a one-row scroll of the list, and a
// wrap-around (the whole list and the detail redrawn). Each run is one
// BrowseEntries call over 1000 keys, so the first drawing of its panels is
// spread over them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/browser.h"
#include "editor/globals.h"
#include "hantext/text.h"

namespace {

constexpr int KeysPerRun = 1000;

void DefineEntries(int count) {
  editor::CreateGlobalTables();
  editor::EntryCount = static_cast<std::int16_t>(count);
  editor::SaveName(1) = "BENCH.SAV";
  for (int i = 1; i <= count; ++i) {
    // Half the names in Hangul ("항목" and a number), half in ASCII.
    editor::EntryName(i) = (i % 2 ? std::string("\xD0\x77\xA1\xA2 ") : std::string("Entry ")) + std::to_string(i);
    editor::EntryPos(i) = i;
    editor::EntryMax(i) = 1000;
    editor::ValueWord(i) = static_cast<std::int16_t>(i * 7);
  }
}

// Runs the browser over `keys` (ending with P) once per iteration.
void RunKeys(benchmark::State& state, const std::string& keys) {
  const std::vector<display::ScriptStep> script = display::ParseScript(keys + " \"P\"", "benchmark keys");
  for (auto _ : state) {
    display::HeadlessBackend backend(script);
    display::UseBackend(&backend);
    display::SetGraphicsMode();
    hantext::ResetTextState();
    editor::BrowseEntries(1);
    benchmark::DoNotOptimize(display::Pixels()[300 * 640 + 300]);
  }
  display::SetTextMode();
  display::UseBackend(nullptr);
  state.counters["per_key"] =
      benchmark::Counter(KeysPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string Repeat(const std::string& keys, int times) {
  std::string all;
  for (int k = 0; k < times; ++k) all += keys + " ";
  return all;
}

// Down and Up within the window: two rows and the detail per key.
void BM_CursorMove(benchmark::State& state) {
  DefineEntries(16);
  RunKeys(state, Repeat("Down Up", KeysPerRun / 2));
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);

// Down past the window's last row, then Up past its first: a scroll, two
// rows and the detail per key.
void BM_CursorMoveScrolling(benchmark::State& state) {
  DefineEntries(100);
  // Entries 17..100 and back to 17 scroll on every key; the first 15 Downs
  // and the last 15 Ups of each sweep do not.
  const std::string sweep = Repeat("Down", 99) + Repeat("Up", 99);
  RunKeys(state, Repeat(sweep, KeysPerRun / 198) + Repeat("Down Up", (KeysPerRun % 198) / 2));
}
BENCHMARK(BM_CursorMoveScrolling)->Unit(benchmark::kMicrosecond);

// Up on the first entry and Down on the last: each key wraps and redraws all
// 16 rows and the detail.
void BM_FullListRedraw(benchmark::State& state) {
  DefineEntries(16);
  RunKeys(state, Repeat("Up Down", KeysPerRun / 2));
}
BENCHMARK(BM_FullListRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
