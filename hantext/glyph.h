// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Glyphs of one- and two-byte codes: Hangul syllables composed from jamo
// glyphs, the symbol page, and the single-byte font.
#include <array>
#include <cstdint>

namespace hantext {

// A 16 x 16 glyph: 16 rows from the top; bit 15 of a row is its leftmost pixel.
struct Glyph {
  std::array<std::uint16_t, 16> rows;
};

// Which stored jamo glyphs make up a two-byte code: set and glyph number of
// the initial, the medial and (when hasFinal) the final.
struct JamoChoice {
  int initialSet, initialGlyph;
  int medialSet, medialGlyph;
  int finalSet, finalGlyph;
  bool hasFinal;
};

// The selection rules for a composed code (one that ComposeGlyph does not
// take for a symbol or an empty code).
JamoChoice SelectJamoGlyphs(std::uint16_t code);

// Composes the glyph of a two-byte code into `out`. Returns false for codes
// that draw nothing at all (they still take 16 pixels of width).
bool ComposeGlyph(std::uint16_t code, Glyph& out);

// The 16 rows of the one-byte code c, bit 7 the leftmost pixel.
const std::uint8_t* SingleByteGlyph(std::uint8_t c);

// A KS X 1001 Hangul syllable code becomes its Johab code; every other code
// is returned unchanged.
std::uint16_t ConvertToJohab(std::uint16_t code);

}  // namespace hantext
