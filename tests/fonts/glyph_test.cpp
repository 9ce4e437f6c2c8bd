// SPDX-License-Identifier: GPL-2.0-or-later
// Glyph composition from the built-in fonts, compared with the font data.
#include "hantext/glyph.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "fonts/fonts.h"

namespace {

using hantext::Glyph;

// Chooses which of the three set-offset functions Jamo uses. The positions differ in layout: eight
// initial sets of 20 glyphs, four medial sets of 22 and four final sets of 28, with glyph 0 blank
// in each set.
enum class Pos { Initial, Medial, Final };

// A stored 32-byte glyph as 16 rows.
Glyph Stored(std::span<const std::uint8_t> font, std::size_t offset) {
  Glyph g;
  for (int r = 0; r < 16; ++r)
    g.rows[r] = static_cast<std::uint16_t>(font[offset + 2 * r] << 8 | font[offset + 2 * r + 1]);
  return g;
}

Glyph Jamo(Pos pos, int set, int glyph) {
  const std::size_t base = pos == Pos::Initial  ? fonts::InitialSetOffset(set)
                           : pos == Pos::Medial ? fonts::MedialSetOffset(set)
                                                : fonts::FinalSetOffset(set);
  // Glyphs lie 32 bytes apart within a set. Glyph 0 is a valid index and reads as a blank glyph,
  // which is how the tests below express a position with no jamo.
  return Stored(fonts::JamoFont(), base + 32u * glyph);
}

Glyph Or(const Glyph& a, const Glyph& b) {
  Glyph g;
  for (int r = 0; r < 16; ++r) g.rows[r] = a.rows[r] | b.rows[r];
  return g;
}

bool Blank(const Glyph& g) {
  for (auto row : g.rows) {
    if (row) return false;
  }
  return true;
}

Glyph Composed(std::uint16_t code) {
  Glyph g;
  g.rows.fill(0xA5A5);  // what was there before must not show through
  // A non-fatal check: on failure the glyph is still returned, so the caller's own comparison runs
  // as well.
  EXPECT_TRUE(hantext::ComposeGlyph(code, g)) << std::hex << code;
  return g;
}

// Syllables and lone jamo with the glyphs they are made of; finalSet < 0
// means no final.
struct Composition {
  const char* what;
  std::uint16_t code;
  int initialSet, initialGlyph, medialSet, medialGlyph, finalSet, finalGlyph;
};

// The code packs three five-bit fields below bit 15: initial, medial, final. 0xD065 holds 20, 3
// and 5, which become glyphs 19, 1 and 4. Medial 3 with a final takes initial set 5 and final set
// 0, and an initial other than 2 or 17 with a final takes medial set 3.
const Composition kCompositions[] = {
    {"한", 0xD065, 5, 19, 3, 1, 0, 4},
    {"가", 0x8861, 0, 1, 0, 1, -1, 0},
    {"나", 0x9061, 0, 3, 1, 1, -1, 0},
    {"괭", 0x89F7, 7, 1, 2, 11, 2, 21},
    {"lone ㄱ", 0x8841, 0, 1, 0, 0, -1, 0},
    {"lone ㅏ", 0x8461, 0, 0, 1, 1, -1, 0},
    {"lone ㄳ", 0x8444, 0, 0, 3, 0, 0, 3},
    {"쿼 after ㅋ", 0xC6A1, 4, 16, 0, 15, -1, 0},
    {"뒝 ㅞ with final", 0x96D7, 7, 4, 3, 16, 2, 21},
    {"읭 ㅢ with final", 0xB797, 7, 12, 3, 20, 1, 21},
    {"f = 18 has no glyph but counts as a final", 0x8872, 5, 1, 2, 1, 0, 0},
};

TEST(ComposeGlyph, IsTheOrOfTheSelectedStoredGlyphs) {
  for (const Composition& c : kCompositions) {
    SCOPED_TRACE(c.what);
    const hantext::JamoChoice choice = hantext::SelectJamoGlyphs(c.code);
    EXPECT_EQ(choice.initialSet, c.initialSet);
    EXPECT_EQ(choice.initialGlyph, c.initialGlyph);
    EXPECT_EQ(choice.medialSet, c.medialSet);
    EXPECT_EQ(choice.medialGlyph, c.medialGlyph);
    EXPECT_EQ(choice.hasFinal, c.finalSet >= 0);
    // The -1 in the table only marks a missing final. SelectJamoGlyphs still fills in a final set
    // for such codes, so comparing it with -1 would fail.
    if (c.finalSet >= 0) {
      EXPECT_EQ(choice.finalSet, c.finalSet);
      EXPECT_EQ(choice.finalGlyph, c.finalGlyph);
    }
    // The expected pixels are built from the table's numbers, not from the returned choice, so a
    // wrong selection cannot also change what is expected.
    Glyph want = Or(Jamo(Pos::Initial, c.initialSet, c.initialGlyph), Jamo(Pos::Medial, c.medialSet, c.medialGlyph));
    if (c.finalSet >= 0) want = Or(want, Jamo(Pos::Final, c.finalSet, c.finalGlyph));
    EXPECT_EQ(Composed(c.code).rows, want.rows);
  }
}

// Every code that ComposeGlyph composes from jamo (a lead byte up to 0xD3
// and a low byte other than 0x20), against the stored glyphs that
// SelectJamoGlyphs names for it.
TEST(ComposeGlyph, EveryComposedCodeIsTheOrOfItsSelection) {
  // Counts all mismatches but reports just the first five, so that a broken font or table does not
  // flood the log with thousands of failures.
  int wrong = 0;
  for (unsigned code = 0; code <= 0xD3FF; ++code) {
    if ((code & 0xFF) == 0x20) continue;
    const auto c = static_cast<std::uint16_t>(code);
    const hantext::JamoChoice choice = hantext::SelectJamoGlyphs(c);
    Glyph want = Or(Jamo(Pos::Initial, choice.initialSet, choice.initialGlyph),
                    Jamo(Pos::Medial, choice.medialSet, choice.medialGlyph));
    if (choice.hasFinal) want = Or(want, Jamo(Pos::Final, choice.finalSet, choice.finalGlyph));
    Glyph got;
    // The pattern must be overwritten in full: ComposeGlyph has to replace the rows, not OR into
    // them.
    got.rows.fill(0xA5A5);
    if (!hantext::ComposeGlyph(c, got) || got.rows != want.rows) {
      if (++wrong <= 5) ADD_FAILURE() << "code " << std::hex << code;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The fill values are 1 for an initial, 2 for a medial and 1 for a final, and they select blank
// glyph 0. The OR of the three is therefore the one real jamo. The last three codes of the loop
// hold the highest value of each position: initial 20, medial 29 and final 29.
TEST(ComposeGlyph, LoneJamoShowOneNonBlankGlyph) {
  EXPECT_EQ(Composed(0x8841).rows, Jamo(Pos::Initial, 0, 1).rows);  // ㄱ
  EXPECT_EQ(Composed(0x8461).rows, Jamo(Pos::Medial, 1, 1).rows);   // ㅏ
  EXPECT_EQ(Composed(0x8444).rows, Jamo(Pos::Final, 0, 3).rows);    // ㄳ
  for (std::uint16_t code : {0x8841, 0x8461, 0x8444, 0xD041, 0x87A1, 0x845D}) {
    EXPECT_FALSE(Blank(Composed(code))) << std::hex << code;
  }
}

// Composed also expects ComposeGlyph to return true, so this code counts as drawn although no
// pixel is lit.
TEST(ComposeGlyph, AllFillCodeIsABlankGlyphThatIsDrawn) { EXPECT_TRUE(Blank(Composed(0x8441))); }

// 0x5065 is 0xD065 with the top bit cleared.
TEST(ComposeGlyph, BitFifteenIsNotTested) { EXPECT_EQ(Composed(0x5065).rows, Composed(0xD065).rows); }

TEST(ComposeGlyph, SymbolPage) {
  for (int n : {1, 2, 64, 125, 126, 127}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Composed(static_cast<std::uint16_t>(0xD480 + n)).rows, Stored(fonts::SymbolPage(), 32u * n).rows);
  }
  // The comparisons above would also hold if both sides were blank, so one symbol is checked to
  // have pixels.
  EXPECT_FALSE(Blank(Composed(0xD481)));
}

// A low byte of 0x20 or a lead byte above 0xD3
// draws nothing, except the symbol page at 0xD480..0xD4FF.
TEST(ComposeGlyph, WhichCodesDraw) {
  struct Case {
    std::uint16_t code;
    bool drawn;
  };
  // The cases sit on the edges: 0xD47F is just below the symbol page, and 0xD3BD has the highest
  // lead byte that composes jamo. 0xD4A0 is drawn while 0xD420 is not, though they differ only in
  // bit 7.
  const Case cases[] = {
      {0xD441, false}, {0xD47F, false}, {0xD420, false}, {0xD4A0, true},  {0xD480, true},
      {0xD8A1, false}, {0xD831, false}, {0xF9A1, false}, {0xFFFF, false}, {0xB020, false},
      {0x8820, false}, {0xD320, false}, {0xD3BD, true},  {0x8441, true},  {0x0041, true},
  };
  for (const Case& c : cases) {
    Glyph g;
    EXPECT_EQ(hantext::ComposeGlyph(c.code, g), c.drawn) << std::hex << c.code;
  }
}

// The set table by medial value: initial set without and with a final, and
// the final set; values that are no vowel use sets 0.
struct VowelRow {
  int medial, initialNoFinal, initialWithFinal, finalSet;
};
// The rows cover all 32 values of the five-bit field. Value 2 is the fill and, like the non-vowels
// listed from 0 onwards, uses sets 0.
const VowelRow kSetTable[] = {
    {2, 0, 0, 0},  {3, 0, 5, 0},  {4, 0, 5, 2},  {5, 0, 5, 0},  {6, 0, 5, 2},  {7, 0, 5, 1},  {10, 0, 5, 2},
    {11, 0, 5, 1}, {12, 0, 5, 2}, {13, 1, 6, 3}, {14, 3, 7, 0}, {15, 3, 7, 2}, {18, 3, 7, 1}, {19, 1, 6, 3},
    {20, 2, 6, 3}, {21, 4, 7, 1}, {22, 4, 7, 2}, {23, 4, 7, 1}, {26, 2, 6, 3}, {27, 1, 6, 3}, {28, 3, 7, 1},
    {29, 0, 5, 1}, {0, 0, 0, 0},  {1, 0, 0, 0},  {8, 0, 0, 0},  {9, 0, 0, 0},  {16, 0, 0, 0}, {17, 0, 0, 0},
    {24, 0, 0, 0}, {25, 0, 0, 0}, {30, 0, 0, 0}, {31, 0, 0, 0},
};

// Vowel values come in runs of six with gaps of two, so each run subtracts two more: 2..7 give
// 0..5, 10..15 give 6..11, 18..23 give 12..17 and 26..29 give 18..21. The fill value 2 and the
// gaps give the blank glyph 0.
int MedialGlyph(int m) {
  if (m >= 2 && m <= 7) return m - 2;
  if (m >= 10 && m <= 15) return m - 4;
  if (m >= 18 && m <= 23) return m - 6;
  if (m >= 26 && m <= 29) return m - 8;
  return 0;
}

TEST(SelectJamoGlyphs, FollowsTheSetTableForEveryMedialValue) {
  for (const VowelRow& v : kSetTable) {
    // Takes the fill 1, the two initials that change the medial set (2 and 17), ordinary ones up
    // to the last (20), and values outside the range (0, 21, 31).
    for (int i : {1, 2, 4, 17, 20, 0, 21, 31}) {
      for (int f : {0, 1, 2, 17, 18, 19, 29, 30}) {
        SCOPED_TRACE(testing::Message() << "i=" << i << " m=" << v.medial << " f=" << f);
        const auto code = static_cast<std::uint16_t>(0x8000 | i << 10 | v.medial << 5 | f);
        const hantext::JamoChoice c = hantext::SelectJamoGlyphs(code);
        // 18 and 30 have no glyph but still count as finals, so they switch the initial and medial
        // sets. Only 0 and 1 mean no final.
        const bool hasFinal = f >= 2;
        const bool afterGK = i == 2 || i == 17;
        EXPECT_EQ(c.hasFinal, hasFinal);
        EXPECT_EQ(c.initialSet, hasFinal ? v.initialWithFinal : v.initialNoFinal);
        EXPECT_EQ(c.medialSet, (afterGK ? 0 : 1) + (hasFinal ? 2 : 0));
        // The final set depends on the vowel alone and is filled in even when there is no final.
        EXPECT_EQ(c.finalSet, v.finalSet);
        EXPECT_EQ(c.initialGlyph, i >= 1 && i <= 20 ? i - 1 : 0);
        EXPECT_EQ(c.medialGlyph, MedialGlyph(v.medial));
        // Value 18 is a gap, so the offset grows by one after it: 17 gives glyph 16 and 19 gives
        // glyph 17.
        EXPECT_EQ(c.finalGlyph, f >= 1 && f <= 17 ? f - 1 : f >= 19 && f <= 29 ? f - 2 : 0);
      }
    }
  }
}

// Properties of the committed font data.
TEST(Fonts, JamoSetsStartBlankAndHoldEveryJamo) {
  struct Block {
    Pos pos;
    int sets, glyphs;
  };
  for (const Block& b : {Block{Pos::Initial, 8, 20}, Block{Pos::Medial, 4, 22}, Block{Pos::Final, 4, 28}}) {
    for (int set = 0; set < b.sets; ++set) {
      SCOPED_TRACE(testing::Message() << "position " << static_cast<int>(b.pos) << " set " << set);
      // Composition relies on this: a missing jamo is ORed in as glyph 0 and must add no pixels.
      EXPECT_TRUE(Blank(Jamo(b.pos, set, 0)));
      for (int g = 1; g < b.glyphs; ++g) EXPECT_FALSE(Blank(Jamo(b.pos, set, g))) << "glyph " << g;
    }
  }
}

TEST(Fonts, SymbolPageBlanks) {
  for (int n = 0; n < 128; ++n) {
    const bool blank = n == 0 || n == 126 || n == 127;
    EXPECT_EQ(Blank(Stored(fonts::SymbolPage(), 32u * n)), blank) << n;
  }
}

TEST(SingleByteGlyph, PointsAtTheFontAndPrintsOnlyWherePicturesAre) {
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t* rows = hantext::SingleByteGlyph(static_cast<std::uint8_t>(c));
    // Compares addresses, not contents: the result must point into the font itself, at 16 bytes
    // per character, one byte per row. It is fatal because the rows are read through this pointer
    // next.
    ASSERT_EQ(rows, fonts::SingleByteFont().data() + 16 * c);
    bool blank = true;
    for (int r = 0; r < 16; ++r) blank = blank && rows[r] == 0;
    // The codes left blank are 0, 9 to 13, 32 and 128 to 255.
    const bool picture = (c >= 1 && c <= 8) || (c >= 14 && c <= 31) || (c >= 33 && c <= 127);
    EXPECT_EQ(blank, !picture) << c;
  }
}

}  // namespace
