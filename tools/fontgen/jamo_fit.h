// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Fitting the 360 jamo glyphs to Unifont's precomposed Hangul syllables, and
// measuring how well a composition reproduces them.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "fonts/fonts.h"
#include "hantext/glyph.h"
#include "tools/fontgen/unifont.h"

namespace fontgen {

inline constexpr int SyllableCount = 11172;
inline constexpr char32_t FirstSyllable = 0xAC00;

// The Johab code of the precomposed syllable FirstSyllable + s.
std::uint16_t SyllableJohab(int s);

// Unifont's 16 pixel wide glyph of cp as 16 rows, bit 15 leftmost.
hantext::Glyph WideGlyph(const Unifont& font, char32_t cp);

// Unifont's glyph of syllable s.
hantext::Glyph SyllableTarget(const Unifont& font, int s);

struct FitReport {
  int exact = 0;
  double meanDiff = 0;
  int maxDiff = 0;
  // Syllable numbers with the most differing pixels, worst first.
  std::vector<int> worst;
  std::vector<int> worstDiff;
};

// Compares compose(s) with Unifont's glyph for every syllable.
FitReport MeasureFit(const Unifont& font, const std::function<hantext::Glyph(int)>& compose);

// Prints the report's figures and worst syllables to stdout.
void PrintFit(const char* title, const FitReport& report);

// The jamo font, in the stored layout, fitted to Unifont's syllables under
// the selection rules of hantext::SelectJamoGlyphs.
std::array<std::uint8_t, fonts::JamoFontSize> FitJamoFont(const Unifont& font);

}  // namespace fontgen
