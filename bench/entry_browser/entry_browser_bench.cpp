// SPDX-License-Identifier: GPL-2.0-or-later
// The entry browser's cost per key: a cursor move (two list rows and the
// detail redrawn), the same with a one-row scroll of the list, and a
// wrap-around (the whole list and the detail redrawn). Each run is one
// BrowseEntries call over 1000 keys, so the first drawing of its panels is
// spread over them. The anchor is a copy of a whole 640 x 480 screen; the
// ratios to it are printed at the end. allocations_per_key counts what the
// browser allocates per key once it runs (from the tenth key on).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench/support/figures.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/entry_browser.h"
#include "editor/model/globals.h"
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

// The headless backend, noting the allocation count at every key the
// program waits for from the tenth on.
class CountingBackend : public display::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  display::KeyPress WaitKey() override {
    if (++keys_ == Warmup) first_ = allocations::Count();
    last_ = allocations::Count();
    return HeadlessBackend::WaitKey();
  }
  long KeysCounted() const { return keys_ > Warmup ? keys_ - Warmup : 0; }
  long Allocations() const { return last_ - first_; }

 private:
  static constexpr long Warmup = 10;
  long keys_ = 0, first_ = 0, last_ = 0;
};

// Runs the browser over `keys` (ending with P) once per iteration.
void RunKeys(benchmark::State& state, const std::string& keys) {
  const std::vector<display::ScriptStep> script = display::ParseScript(keys + " \"P\"", "benchmark keys");
  std::optional<CountingBackend> backend;
  long allocated = 0, counted = 0;
  for (auto _ : state) {
    state.PauseTiming();
    backend.reset();
    backend.emplace(script);
    display::UseBackend(&*backend);
    display::SetGraphicsMode();
    hantext::ResetTextState();
    state.ResumeTiming();
    editor::BrowseEntries(1);
    benchmark::DoNotOptimize(display::Pixels()[300 * 640 + 300]);
    allocated += backend->Allocations();
    counted += backend->KeysCounted();
  }
  display::SetTextMode();
  display::UseBackend(nullptr);
  backend.reset();
  state.counters["per_key"] =
      benchmark::Counter(KeysPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_key"] =
      counted > 0 ? static_cast<double>(allocated) / static_cast<double>(counted) : 0.0;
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

// The anchor: one copy of a whole screen of pixels.
void BM_ScreenCopy(benchmark::State& state) {
  std::vector<std::uint8_t> from(display::ScreenPixels, 3), to(display::ScreenPixels);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::ClobberMemory();
  }
  state.counters["per_key"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScreenCopy)->Unit(benchmark::kMicrosecond);

// Each key's time beside one copy of the whole screen.
void PrintRatios(const figures::Reporter& reporter) {
  const auto copy = reporter.Figure("BM_ScreenCopy");
  if (!copy) return;
  std::printf("\nper key, beside one copy of a 640 x 480 screen (%.2f us)\n", *copy * 1e6);
  for (const auto& [name, seconds] : reporter.All()) {
    if (name != "BM_ScreenCopy") {
      std::printf("%-24s %7.2f us  %5.2f x the screen copy\n", name.c_str(), seconds * 1e6, seconds / *copy);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return figures::Main(argc, argv, "per_key", PrintRatios); }
