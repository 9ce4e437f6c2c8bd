// SPDX-License-Identifier: GPL-2.0-or-later
#include "hantext/glyph.h"

#include <bit>
#include <cstddef>
#include <cstring>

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

// Eight glyph rows side by side in one 16-byte vector, so that the rows of
// a glyph are combined and turned around 16 bytes at a time (a compiler
// extension that GCC and Clang share; it needs no particular instruction
// set).
using EightRows = std::uint16_t __attribute__((vector_size(16)));

// Rows 8h..8h+7 of a stored 32-byte glyph, as they lie in memory: a stored
// row has its high byte first, so on the little-endian machines the program
// is built for each lane still has its two bytes the wrong way round.
static_assert(std::endian::native == std::endian::little);
inline EightRows LoadStored(const std::uint8_t* glyph, int h) {
  EightRows rows;
  std::memcpy(&rows, glyph + 16 * h, 16);
  return rows;
}

// Stored rows into `out`, each lane's two bytes exchanged to make it a row
// with bit 15 leftmost.
inline void StoreRows(Glyph& out, EightRows first, EightRows second) {
  first = first << 8 | first >> 8;
  second = second << 8 | second >> 8;
  std::memcpy(out.rows.data(), &first, 16);
  std::memcpy(out.rows.data() + 8, &second, 16);
}

// Stands in for the final when there is none.
constexpr std::uint8_t kBlankGlyph[kGlyphBytes] = {};

constexpr JamoChoice Select(std::uint16_t code) {
  const int i = (code >> 10) & 0x1F;
  const int m = (code >> 5) & 0x1F;
  const int f = code & 0x1F;
  const bool hasFinal = f >= 2;
  const VowelSets& sets = kVowelSets[m];
  const bool afterGK = i == kInitialG || i == kInitialK;
  JamoChoice c{};
  c.initialSet = hasFinal ? sets.initialWithFinal : sets.initialNoFinal;
  c.initialGlyph = kGlyphNumbers.initial[i];
  c.medialSet = (afterGK ? 0 : 1) + (hasFinal ? 2 : 0);
  c.medialGlyph = kGlyphNumbers.medial[m];
  c.finalSet = sets.final;
  c.finalGlyph = kGlyphNumbers.final[f];
  c.hasFinal = hasFinal;
  return c;
}

// The code with the given initial, medial and final fields.
constexpr std::uint16_t Code(int i, int m, int f) { return static_cast<std::uint16_t>(0x8000 | i << 10 | m << 5 | f); }

// Where in the jamo font the glyphs that Select chooses start, split by the
// fields each part depends on: the initial's set follows the medial (and
// whether there is a final), its glyph the initial; the medial's set follows
// the initial (and the final), its glyph the medial; the final's set follows
// the medial, its glyph the final. ComposeGlyph adds one entry of each
// table instead of selecting set and glyph numbers anew for every code.
struct PartOffsets {
  std::array<std::array<std::uint16_t, 32>, 2> initialSet{}, medialSet{};  // [has a final][field]
  std::array<std::uint16_t, 32> initialGlyph{}, medialGlyph{}, finalSet{}, finalGlyph{};
};

constexpr PartOffsets MakePartOffsets() {
  PartOffsets t;
  for (int v = 0; v < 32; ++v) {
    for (int withFinal = 0; withFinal < 2; ++withFinal) {
      const int f = withFinal ? 2 : 0;
      t.initialSet[withFinal][v] =
          static_cast<std::uint16_t>(fonts::InitialSetOffset(Select(Code(0, v, f)).initialSet));
      t.medialSet[withFinal][v] = static_cast<std::uint16_t>(fonts::MedialSetOffset(Select(Code(v, 0, f)).medialSet));
    }
    t.initialGlyph[v] = static_cast<std::uint16_t>(kGlyphBytes * Select(Code(v, 0, 0)).initialGlyph);
    t.medialGlyph[v] = static_cast<std::uint16_t>(kGlyphBytes * Select(Code(0, v, 0)).medialGlyph);
    t.finalSet[v] = static_cast<std::uint16_t>(fonts::FinalSetOffset(Select(Code(0, v, 2)).finalSet));
    t.finalGlyph[v] = static_cast<std::uint16_t>(kGlyphBytes * Select(Code(0, 0, v)).finalGlyph);
  }
  return t;
}

constexpr PartOffsets kPartOffsets = MakePartOffsets();

}  // namespace

JamoChoice SelectJamoGlyphs(std::uint16_t code) { return Select(code); }

bool ComposeGlyph(std::uint16_t code, Glyph& out) {
  const unsigned hi = code >> 8;
  const unsigned lo = code & 0xFF;
  if (lo == 0x20 || hi > 0xD3) {
    if (hi != 0xD4 || lo < 0x80) return false;
    const std::uint8_t* symbol = fonts::SymbolPage().data() + kGlyphBytes * (lo - 0x80);
    StoreRows(out, LoadStored(symbol, 0), LoadStored(symbol, 1));
    return true;
  }
  const unsigned i = (code >> 10) & 0x1F, m = (code >> 5) & 0x1F, f = code & 0x1F;
  const bool hasFinal = f >= 2;
  const std::uint8_t* font = fonts::JamoFont().data();
  const std::uint8_t* initial = font + kPartOffsets.initialSet[hasFinal][m] + kPartOffsets.initialGlyph[i];
  const std::uint8_t* medial = font + kPartOffsets.medialSet[hasFinal][i] + kPartOffsets.medialGlyph[m];
  const std::uint8_t* final = hasFinal ? font + kPartOffsets.finalSet[m] + kPartOffsets.finalGlyph[f] : kBlankGlyph;
  // The stored rows are combined first and turned around once: or-ing
  // bytes does not care which way round they lie.
  StoreRows(out, LoadStored(initial, 0) | LoadStored(medial, 0) | LoadStored(final, 0),
            LoadStored(initial, 1) | LoadStored(medial, 1) | LoadStored(final, 1));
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
