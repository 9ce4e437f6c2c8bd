// SPDX-License-Identifier: GPL-2.0-or-later
// Key strokes per second of the two-set automaton over the dictionary's
// words, beside libhangul's keyboard "2" on the same strokes, and the cost
// of a ComposeKey call that finds no key.
#include <benchmark/benchmark.h>
#include <hangul.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "allocation_counter.h"
#include "bench/support/figures.h"
#include "display/headless.h"
#include "htget/automaton.h"
#include "htget/compose.h"
#include "two_set_words.h"

namespace {

const std::vector<twoset::Word>& Words() {
  static const std::vector<twoset::Word> words = twoset::LoadDictionaryWords(ZARN_KOREAN_DICTIONARY);
  return words;
}

long Strokes() {
  long n = 0;
  for (const twoset::Word& w : Words()) n += static_cast<long>(w.strokes.size());
  return n;
}

void Libhangul(benchmark::State& state) {
  std::unique_ptr<HangulInputContext, void (*)(HangulInputContext*)> context(hangul_ic_new("2"), hangul_ic_delete);
  HangulInputContext* ic = context.get();
  for (auto _ : state) {
    for (const twoset::Word& w : Words()) {
      for (char key : w.strokes) {
        hangul_ic_process(ic, key);
        benchmark::DoNotOptimize(hangul_ic_get_commit_string(ic));
      }
      benchmark::DoNotOptimize(hangul_ic_flush(ic));
    }
  }
  state.SetItemsProcessed(state.iterations() * Strokes());
}
BENCHMARK(Libhangul)->Unit(benchmark::kMillisecond);

// The transitions alone: each letter through ComposeLetter, each word
// closed by a blank as ComposeKey would.
void ComposeStep(benchmark::State& state) {
  htget::ResetComposition();
  htget::LoadHangulTables();
  for (auto _ : state) {
    for (const twoset::Word& w : Words()) {
      for (char key : w.strokes) {
        benchmark::DoNotOptimize(htget::ComposeLetter((key & 0xDF) - 'A', key < 'a'));
      }
      benchmark::DoNotOptimize(htget::PassKey(" "));
      benchmark::DoNotOptimize(htget::TakePendingOutput());
    }
  }
  state.SetItemsProcessed(state.iterations() * Strokes());
}
BENCHMARK(ComposeStep)->Unit(benchmark::kMillisecond);

// The field ComposeKey draws in, as the line editor passes it: values the
// optimiser cannot see, as it would not in the editor, so that it makes no
// copy of ComposeKey with them folded in.
struct Field {
  std::int16_t fg = 15, bg = 1, width = 80, row = 0, column = 0, start = 0;
};

Field OpaqueField() {
  Field f;
  for (std::int16_t* v : {&f.fg, &f.bg, &f.width, &f.row, &f.column, &f.start}) benchmark::DoNotOptimize(*v);
  return f;
}

htget::KeyResult ComposeKeyIn(const Field& f) {
  return htget::ComposeKey(f.fg, f.bg, f.width, f.row, f.column, f.start);
}

// The whole ComposeKey: keyboard poll, transitions and drawing into the
// headless screen. Setting up and tearing down the script's backend is left
// out of the time; allocations_per_stroke counts what the calls allocate.
void ComposeKey(benchmark::State& state) {
  const std::vector<display::ScriptStep> script = twoset::TypingScript(Words());
  const auto keys = static_cast<long>(script.size());
  std::optional<display::HeadlessBackend> backend;
  long allocated = 0;
  for (auto _ : state) {
    state.PauseTiming();
    backend.reset();
    backend.emplace(script);
    display::UseBackend(&*backend);
    twoset::PrepareComposeKey();
    state.ResumeTiming();
    const Field field = OpaqueField();
    const long before = allocations::Count();
    // A call that hands over held-back output reads no key, so calls go on
    // until every key of the script has been read and nothing is held back.
    while (backend->Polls() < keys || htget::HasPendingOutput()) {
      benchmark::DoNotOptimize(ComposeKeyIn(field));
    }
    allocated += allocations::Count() - before;
  }
  backend.reset();
  state.SetItemsProcessed(state.iterations() * Strokes());
  state.counters["allocations_per_stroke"] =
      static_cast<double>(allocated) / static_cast<double>(state.iterations() * Strokes());
}
BENCHMARK(ComposeKey)->Unit(benchmark::kMillisecond);

// A call that finds no key, as the line editor makes 200 times per blink.
void ComposeKeyIdle(benchmark::State& state) {
  std::vector<display::ScriptStep> script(1);
  script[0].kind = display::ScriptStep::Kind::Wait;
  script[0].polls = 1L << 40;
  display::HeadlessBackend backend(script);
  display::UseBackend(&backend);
  twoset::PrepareComposeKey();
  const Field field = OpaqueField();
  for (auto _ : state) benchmark::DoNotOptimize(ComposeKeyIn(field));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ComposeKeyIdle);

// Strokes per second as time per stroke, beside libhangul's and the
// composition step's of the same run.
void PrintRatios(const figures::Reporter& reporter) {
  const auto libhangul = reporter.Figure("Libhangul");
  const auto step = reporter.Figure("ComposeStep");
  if (!libhangul || !step) return;
  std::printf("\n%ld key strokes over %zu words\n", Strokes(), Words().size());
  for (const char* name : {"ComposeStep", "ComposeKey"}) {
    if (const auto rate = reporter.Figure(name)) {
      std::printf("%-12s %6.1f ns a stroke, %.2f x the composition step's time, %.2f x libhangul's (%.1f ns)\n", name,
                  1e9 / *rate, *step / *rate, *libhangul / *rate, 1e9 / *libhangul);
    }
  }
}

}  // namespace

int main(int argc, char** argv) { return figures::Main(argc, argv, "items_per_second", PrintRatios); }
