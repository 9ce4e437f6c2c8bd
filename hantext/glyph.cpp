// SPDX-License-Identifier: GPL-2.0-or-later
#include "hantext/glyph.h"

#include <cstddef>

#include "fonts/fonts.h"

namespace hantext {
namespace {

// Glyph number within its set of each 5-bit field value; values without a
// jamo select glyph 0, which is blank.
struct GlyphNumbers {
  std::array<std::uint8_t, 32> initial{}, medial{}, final{};
};

constexpr GlyphNumbers MakeGlyphNumbers() {
  GlyphNumbers n;
  for (int i = 1; i <= 20; ++i) n.initial[i] = static_cast<std::uint8_t>(i - 1);
  for (int m = 2; m <= 7; ++m) n.medial[m] = static_cast<std::uint8_t>(m - 2);
  for (int m = 10; m <= 15; ++m) n.medial[m] = static_cast<std::uint8_t>(m - 4);
  for (int m = 18; m <= 23; ++m) n.medial[m] = static_cast<std::uint8_t>(m - 6);
  for (int m = 26; m <= 29; ++m) n.medial[m] = static_cast<std::uint8_t>(m - 8);
  for (int f = 1; f <= 17; ++f) n.final[f] = static_cast<std::uint8_t>(f - 1);
  for (int f = 19; f <= 29; ++f) n.final[f] = static_cast<std::uint8_t>(f - 2);
  return n;
}

constexpr GlyphNumbers kGlyphNumbers = MakeGlyphNumbers();

// The sets a vowel selects: the initial's set without and with a final, and
// the final's set.
struct VowelSets {
  std::uint8_t initialNoFinal, initialWithFinal, final;
};

// Indexed by the medial field; values without a vowel use sets 0.
constexpr std::array<VowelSets, 32> kVowelSets = {{
    {0, 0, 0}, {0, 0, 0}, {0, 0, 0},  // 2 fill
    {0, 5, 0},                        // 3 ㅏ
    {0, 5, 2},                        // 4 ㅐ
    {0, 5, 0},                        // 5 ㅑ
    {0, 5, 2},                        // 6 ㅒ
    {0, 5, 1},                        // 7 ㅓ
    {0, 0, 0}, {0, 0, 0}, {0, 5, 2},  // 10 ㅔ
    {0, 5, 1},                        // 11 ㅕ
    {0, 5, 2},                        // 12 ㅖ
    {1, 6, 3},                        // 13 ㅗ
    {3, 7, 0},                        // 14 ㅘ
    {3, 7, 2},                        // 15 ㅙ
    {0, 0, 0}, {0, 0, 0}, {3, 7, 1},  // 18 ㅚ
    {1, 6, 3},                        // 19 ㅛ
    {2, 6, 3},                        // 20 ㅜ
    {4, 7, 1},                        // 21 ㅝ
    {4, 7, 2},                        // 22 ㅞ
    {4, 7, 1},                        // 23 ㅟ
    {0, 0, 0}, {0, 0, 0}, {2, 6, 3},  // 26 ㅠ
    {1, 6, 3},                        // 27 ㅡ
    {3, 7, 1},                        // 28 ㅢ
    {0, 5, 1},                        // 29 ㅣ
    {0, 0, 0}, {0, 0, 0},
}};

constexpr std::size_t kGlyphBytes = 32;

// Initial field values of the consonants whose vowels take Medial sets 0/2.
constexpr int kInitialG = 2;   // ㄱ
constexpr int kInitialK = 17;  // ㅋ

// Row r of a stored 32-byte glyph.
std::uint16_t Row(const std::uint8_t* glyph, std::size_t r) {
  return static_cast<std::uint16_t>(glyph[2 * r] << 8 | glyph[2 * r + 1]);
}

// Stands in for the final when there is none.
constexpr std::uint8_t kBlankGlyph[kGlyphBytes] = {};

}  // namespace

JamoChoice SelectJamoGlyphs(std::uint16_t code) {
  const int i = (code >> 10) & 0x1F;
  const int m = (code >> 5) & 0x1F;
  const int f = code & 0x1F;
  const bool hasFinal = f >= 2;
  const VowelSets& sets = kVowelSets[m];
  const bool afterGK = i == kInitialG || i == kInitialK;
  JamoChoice c;
  c.initialSet = hasFinal ? sets.initialWithFinal : sets.initialNoFinal;
  c.initialGlyph = kGlyphNumbers.initial[i];
  c.medialSet = (afterGK ? 0 : 1) + (hasFinal ? 2 : 0);
  c.medialGlyph = kGlyphNumbers.medial[m];
  c.finalSet = sets.final;
  c.finalGlyph = kGlyphNumbers.final[f];
  c.hasFinal = hasFinal;
  return c;
}

bool ComposeGlyph(std::uint16_t code, Glyph& out) {
  const unsigned hi = code >> 8;
  const unsigned lo = code & 0xFF;
  if (lo == 0x20 || hi > 0xD3) {
    if (hi != 0xD4 || lo < 0x80) return false;
    const std::uint8_t* symbol = fonts::SymbolPage().data() + kGlyphBytes * (lo - 0x80);
    for (std::size_t r = 0; r < 16; ++r) out.rows[r] = Row(symbol, r);
    return true;
  }
  const JamoChoice c = SelectJamoGlyphs(code);
  const std::uint8_t* font = fonts::JamoFont().data();
  const std::uint8_t* initial = font + fonts::InitialSetOffset(c.initialSet) + kGlyphBytes * c.initialGlyph;
  const std::uint8_t* medial = font + fonts::MedialSetOffset(c.medialSet) + kGlyphBytes * c.medialGlyph;
  const std::uint8_t* final =
      c.hasFinal ? font + fonts::FinalSetOffset(c.finalSet) + kGlyphBytes * c.finalGlyph : kBlankGlyph;
  // Rows are gathered locally: writing them one by one into `out` would
  // make every store a possible change of the font bytes still to be read.
  Glyph g;
  for (std::size_t r = 0; r < 16; ++r) {
    g.rows[r] = static_cast<std::uint16_t>(Row(initial, r) | Row(medial, r) | Row(final, r));
  }
  out = g;
  return true;
}

const std::uint8_t* SingleByteGlyph(std::uint8_t c) { return fonts::SingleByteFont().data() + 16u * c; }

std::uint16_t ConvertToJohab(std::uint16_t code) {
  const unsigned hi = code >> 8;
  const unsigned lo = code & 0xFF;
  if (hi < 0xB0 || hi > 0xC8 || lo < 0xA1 || lo > 0xFE) return code;
  const std::uint8_t* entry = fonts::ConversionTable().data() + 2 * ((hi - 0xB0) * 94 + (lo - 0xA1));
  return static_cast<std::uint16_t>(entry[0] << 8 | entry[1]);
}

}  // namespace hantext
