// SPDX-License-Identifier: GPL-2.0-or-later
// A full screen of Hangul: 30 lines of 40 syllables, drawn with and without
// background and on and off byte-column boundaries.
#include <benchmark/benchmark.h>

#include <string>

#include "display/display.h"
#include "display/headless.h"
#include "hantext/text.h"
#include "hantext/utf8.h"

namespace {

constexpr int kLines = 30;
constexpr int kSyllablesPerLine = 40;

// 40 different syllables spread over the whole repertoire, in Johab.
std::string LineOfSyllables(int line) {
  std::string utf8;
  for (int k = 0; k < kSyllablesPerLine; ++k) {
    const char32_t cp = 0xAC00 + static_cast<char32_t>((line * kSyllablesPerLine + k) * 997 % 11172);
    utf8 += static_cast<char>(0xE0 | cp >> 12);
    utf8 += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return hantext::Utf8ToJohab(utf8);
}

void FullScreenOfHangul(benchmark::State& state) {
  const int opaque = static_cast<int>(state.range(0));
  const int shift = static_cast<int>(state.range(1));
  display::HeadlessBackend backend{{}};
  display::UseBackend(&backend);
  display::SetGraphicsMode();
  hantext::ResetTextState();
  hantext::SetOpaqueBackground(opaque);
  hantext::SetTextColours(15, 1);
  std::string lines[kLines];
  for (int l = 0; l < kLines; ++l) lines[l] = LineOfSyllables(l);
  // At shift 4 each line is 4 pixels narrower than the screen.
  if (shift)
    for (auto& line : lines) line.resize(line.size() - 2);
  const int glyphs = kLines * static_cast<int>(lines[0].size() / 2);
  for (auto _ : state) {
    hantext::SetTextPosition(0, shift);
    for (const auto& line : lines) hantext::PrintText(line);
    benchmark::DoNotOptimize(display::Pixels()[0]);
  }
  state.SetItemsProcessed(state.iterations() * glyphs);
  // Seconds per glyph, shown with an SI prefix (e.g. 70n = 70 ns).
  state.counters["time_per_glyph"] =
      benchmark::Counter(glyphs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(FullScreenOfHangul)->ArgNames({"opaque", "shift"})->ArgsProduct({{0, 1}, {0, 4}});

}  // namespace

BENCHMARK_MAIN();
