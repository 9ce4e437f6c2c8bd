// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fitting the 360 jamo glyphs to Unifont's precomposed Hangul syllables,
// weighted by how often each syllable occurs, and measuring how well a
// composition reproduces them.
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "fonts/fonts.h"
#include "hantext/glyph.h"
#include "tools/fontgen/strokes.h"
#include "tools/fontgen/unifont.h"

namespace fontgen {

inline constexpr int SyllableCount = 11172;
inline constexpr char32_t FirstSyllable = 0xAC00;
// How many of the most frequent syllables the report looks at one by one,
// and how many pixels one of them may be off before the report names it.
inline constexpr int FrequentCount = 300;
inline constexpr int FrequentTolerance = 4;

using SyllableCounts = std::vector<long>;

// The Johab code of the precomposed syllable FirstSyllable + s.
std::uint16_t SyllableJohab(int s);

// The syllable numbers of KS X 1001's 2,350 Hangul syllables, in code order.
std::vector<int> KsSyllables();

// Syllable numbers from the most to the least frequent (ties in code order).
std::vector<int> ByFrequency(const SyllableCounts& counts);

// Unifont's 16 pixel wide glyph of cp as 16 rows, bit 15 leftmost.
hantext::Glyph WideGlyph(const Unifont& font, char32_t cp);

// Unifont's glyph of syllable s.
hantext::Glyph SyllableTarget(const Unifont& font, int s);

// How many syllables lose, add or double a stroke (see strokes.h).
struct StrokeFigures {
  int lost = 0, added = 0, doubled = 0;
};

struct FitReport {
  std::vector<int> diff;              // differing pixels of every syllable
  std::vector<StrokeErrors> strokes;  // stroke errors of every syllable
  int exact = 0;
  double meanDiff = 0;
  int maxDiff = 0;
  double weightedExact = 0;  // share of the counted occurrences drawn exactly
  double weightedMean = 0;   // differing pixels per counted occurrence
  int ksExact = 0;
  double ksMean = 0;
  int ksWorst = 0;
  // Of the FrequentCount most frequent syllables, those off by more than
  // FrequentTolerance pixels, worst first.
  std::vector<int> frequentOff;
  StrokeFigures strokeFigures, ksStrokeFigures;  // all syllables, KS X 1001's
};

// Compares compose(s) with Unifont's glyph for every syllable.
FitReport MeasureFit(const Unifont& font, const SyllableCounts& counts,
                     const std::function<hantext::Glyph(int)>& compose);

// Prints the report's figures and worst syllables to stdout.
void PrintFit(const char* title, const FitReport& report);

// The area of the cell where a glyph of the given position and set may
// draw: true for every pixel (row r, column c) the glyph's jamo owns.
// Medial glyphs own every pixel outside the areas of the consonants they
// are combined with; see jamo_fit.cpp.
bool InitialArea(int set, int r, int c);
bool FinalArea(int set, int r, int c);

// The jamo font, in the stored layout, fitted to Unifont's syllables under
// the selection rules of hantext::SelectJamoGlyphs, each syllable weighted
// by its count plus a floor.
std::array<std::uint8_t, fonts::JamoFontSize> FitJamoFont(const Unifont& font, const SyllableCounts& counts);

// Writes an integer program (CPLEX LP format, for a solver such as cbc)
// whose optimum is the most counted occurrences that any font keeping to the
// areas and the selection rules can draw exactly: a binary variable
// x<glyph>_<row>_<column> for each pixel a glyph may draw and z<syllable> for
// each counted syllable, 1 only when all its pixels come out right.
void WriteExactnessModel(std::ostream& out, const Unifont& font, const SyllableCounts& counts);

}  // namespace fontgen
