// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel tests of the text output library. Expected pictures are built from
// the font data itself, pixel by pixel, on a copy of the screen taken before
// drawing, so the tests hold for any font in the stored layout.
#include "hantext/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "fonts/fonts.h"
#include "hantext/glyph.h"

namespace {

using Screen = std::vector<std::uint8_t>;
using Rows = std::array<std::uint16_t, 16>;  // bit 15 leftmost

// The copy is detached from the live screen, so a test takes it just before drawing, adds the
// expected glyphs to it with Paint and hands it to ExpectScreen. Taken after the drawing it would
// already hold the result under test.
Screen Snapshot() { return Screen(display::Pixels(), display::Pixels() + display::ScreenPixels); }

// A screen in which neighbouring pixels differ, so that any pixel a glyph
// leaves alone is told apart from one it paints.
void PaintPattern() {
  std::uint8_t* p = display::MutablePixels();
  // The step of 7 makes pixels side by side differ. A row adds 640 * 7 = 4480, a multiple of 16,
  // so without the i / 640 term every column would hold one colour from top to bottom; with it,
  // each row is one colour further on. The remainder keeps the values in the 16 colours.
  for (int i = 0; i < display::ScreenPixels; ++i) p[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
}

Rows StoredGlyph(const std::uint8_t* bytes) {
  Rows rows{};
  // Each row is stored as two bytes, left half first: 0x80, 0x01 becomes 0x8001, the leftmost and
  // the rightmost pixel.
  for (int r = 0; r < 16; ++r) rows[r] = static_cast<std::uint16_t>(bytes[2 * r] << 8 | bytes[2 * r + 1]);
  return rows;
}

// The offset counts bytes from the start of the jamo font to a set, and a glyph in it takes 16
// rows of 2 bytes, hence 32.
Rows Jamo(std::size_t setOffset, int glyph) { return StoredGlyph(fonts::JamoFont().data() + setOffset + 32u * glyph); }

// The first argument is taken by value and serves as the sum, so calls can be nested to lay a
// medial and a final over an initial.
Rows Or(Rows a, const Rows& b) {
  for (int r = 0; r < 16; ++r) a[r] |= b[r];
  return a;
}

Rows SingleByte(std::uint8_t c) {
  Rows rows{};
  // A single-byte glyph has one byte for each row. Moving it to the high byte puts its pixels in
  // bits 15 to 8, where Paint looks first, so a width of 8 shows just these. 'A' (65) starts at
  // byte 1040.
  for (int r = 0; r < 16; ++r) rows[r] = static_cast<std::uint16_t>(fonts::SingleByteFont()[16u * c + r] << 8);
  return rows;
}

Rows Symbol(int n) { return StoredGlyph(fonts::SymbolPage().data() + 32u * n); }

// The expected picture of a glyph `width` pixels wide with its top-left
// pixel at (x, y): rows continue on the next pixel row past x = 639 and stop
// at the end of the screen.
void Paint(Screen& s, int x, int y, const Rows& rows, int width, int fg, std::optional<int> bg) {
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < width; ++k) {
      // One running index makes the wrap come by itself: x 632, y 100, r 0, k 8 gives 101 * 640 +
      // 0, the first pixel of row 101. Only the upper end is checked, so x and y must not be
      // negative.
      const long at = static_cast<long>(y + r) * 640 + x + k;
      if (at >= display::ScreenPixels) continue;
      if (rows[r] & (0x8000 >> k)) {
        // Colours count by their low four bits: 0x1A paints 10, 0x21 paints 1 and -1 paints 15.
        s[at] = static_cast<std::uint8_t>(fg & 15);
      } else if (bg) {
        // Without a background value the clear bits of the glyph leave the screen pixel as it was,
        // which is how transparent text is expected to look.
        s[at] = static_cast<std::uint8_t>(*bg & 15);
      }
    }
  }
}

// The whole screen is compared, so a stray pixel far from the text fails too. Differences are
// counted first and reported once, with the place and colours of the first, instead of one failure
// for each pixel.
void ExpectScreen(const Screen& expected) {
  const std::uint8_t* actual = display::Pixels();
  int wrong = 0, first = -1;
  for (int i = 0; i < display::ScreenPixels; ++i) {
    if (actual[i] != expected[i]) {
      if (first < 0) first = i;
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0) << "first wrong pixel at x " << first % 640 << ", y " << first / 640 << ": "
                      << int(actual[first < 0 ? 0 : first]) << " instead of " << int(expected[first < 0 ? 0 : first]);
}

// The patterned screen and a fresh Text state with these flags and effects.
void StartWith(int opaque, int conversion, int singleByte, const char* effects) {
  PaintPattern();
  // The reset has to come before the setters, or it would undo them. Colours and position are not
  // parameters here, so callers set them after this returns.
  hantext::ResetTextState();
  hantext::SetOpaqueBackground(opaque);
  hantext::SetCodeConversion(conversion);
  hantext::SetSingleByteMode(singleByte);
  hantext::SetTextEffects(effects);
}

class TextTest : public ::testing::Test {
 protected:
  // The backend must be in use before the mode is set. The pattern is painted last, so that it is
  // what each test finds on the screen whatever the mode change leaves there.
  void SetUp() override {
    display::UseBackend(&backend_);
    display::SetGraphicsMode();
    hantext::ResetTextState();
    PaintPattern();
  }
  display::HeadlessBackend backend_{{}};
};

// Nothing is set before printing, so this pins down the state after a reset: position 0, 0, colour
// 7 and a transparent background. Afterwards x is still at the start of the line and only y has
// moved, by the 16 rows of a glyph.
TEST_F(TextTest, StartsAtTopLeftInGreyWithoutBackgroundAndMovesDown) {
  Screen expected = Snapshot();
  hantext::PrintText("A");
  Paint(expected, 0, 0, SingleByte('A'), 8, 7, std::nullopt);
  ExpectScreen(expected);
  EXPECT_EQ(hantext::GetTextX(), 0);
  EXPECT_EQ(hantext::GetTextY(), 16);
}

// The jamo glyphs each syllable is made of, taken straight from the font.
struct SyllableCase {
  const char* name;
  std::uint16_t code;
  Rows expected;
};

TEST_F(TextTest, SyllablesAndFillCodesComposeFromTheirJamoSets) {
  using fonts::FinalSetOffset;
  using fonts::InitialSetOffset;
  using fonts::MedialSetOffset;
  // A code is a set top bit and three fields of five bits for initial, medial and final. 0xD065
  // splits into 20, 3 and 5, which are glyphs 19, 1 and 4 here; 0x8441 splits into 1, 2 and 1, the
  // fill values, and has no jamo at all. The set a jamo is drawn from changes with its neighbours:
  // the same initial glyph 1 comes from set 0 in "ga" and set 7 in "gwaeng".
  const SyllableCase cases[] = {
      {"han", 0xD065, Or(Or(Jamo(InitialSetOffset(5), 19), Jamo(MedialSetOffset(3), 1)), Jamo(FinalSetOffset(0), 4))},
      {"ga", 0x8861, Or(Jamo(InitialSetOffset(0), 1), Jamo(MedialSetOffset(0), 1))},
      {"na", 0x9061, Or(Jamo(InitialSetOffset(0), 3), Jamo(MedialSetOffset(1), 1))},
      {"gwaeng", 0x89F7,
       Or(Or(Jamo(InitialSetOffset(7), 1), Jamo(MedialSetOffset(2), 11)), Jamo(FinalSetOffset(2), 21))},
      {"all fill", 0x8441, Rows{}},
      {"lone a", 0x8461, Jamo(MedialSetOffset(1), 1)},
      {"lone g", 0x8841, Jamo(InitialSetOffset(0), 1)},
      {"lone final gs", 0x8444, Jamo(FinalSetOffset(0), 3)},
  };
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(14, 1);
  int y = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen expected = Snapshot();
    hantext::SetTextPosition(y, 40);
    // The braces make a string of exactly these two characters, high byte first.
    hantext::PrintText(std::string{static_cast<char>(c.code >> 8), static_cast<char>(c.code & 0xFF)});
    // The all-fill code is expected to paint a full cell of background, unlike the codes in the
    // next test that leave their cell alone.
    Paint(expected, 40, y, c.expected, 16, 14, 1);
    ExpectScreen(expected);
    y += 20;
  }
}

TEST_F(TextTest, SymbolsAndEmptyCodesTakeSixteenPixels) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(15, 4);
  hantext::SetTextPosition(100, 0);
  Screen expected = Snapshot();
  // Symbol 1, then three codes that draw nothing, not even background.
  hantext::PrintText(
      "\xD4\x81\xD4\x41\xD8\x41\xB0\x20"
      "A");
  Paint(expected, 0, 100, Symbol(1), 16, 15, 4);
  // The symbol takes x 0 to 15 and the three empty codes 16 pixels each, so 'A' starts at 4 * 16 =
  // 64.
  Paint(expected, 64, 100, SingleByte('A'), 8, 15, 4);
  ExpectScreen(expected);
}

TEST_F(TextTest, PositionMovesOneLineDownAndKeepsItsShift) {
  for (const char* text : {"", "x", "\xD0\x65\x88\x61"}) {
    SCOPED_TRACE(text);
    // The row comes first and the column second, here y 25 and x 20; Paint takes them the other
    // way round.
    hantext::SetTextPosition(25, 20);
    hantext::PrintText(text);
    // GetTextX reports the start of the 8-pixel column: 20 is 16 plus a shift of 4. The shift is
    // still in force, as the 'B' printed after the loop shows. Even the empty text moves down a
    // line, from 25 to 41.
    EXPECT_EQ(hantext::GetTextX(), 16);
    EXPECT_EQ(hantext::GetTextY(), 41);
  }
  Screen expected = Snapshot();
  hantext::PrintText("B");  // at x 20, y 41
  Paint(expected, 20, 41, SingleByte('B'), 8, 7, std::nullopt);
  ExpectScreen(expected);
}

TEST_F(TextTest, EmptyTextDrawsNothing) {
  hantext::SetOpaqueBackground(1);
  const Screen before = Snapshot();
  hantext::PrintText("");
  ExpectScreen(before);
  EXPECT_EQ(hantext::GetTextY(), 16);
  hantext::SetKeepPosition(1);
  hantext::PrintText("");
  // With the position kept, a second empty text no longer moves down, so y stays at the 16 the
  // first one left.
  EXPECT_EQ(hantext::GetTextY(), 16);
}

TEST_F(TextTest, ShiftFourStraddlesByteColumns) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(12, 0);
  // x 20 is two whole 8-pixel columns and 4 pixels, so each half of the glyph is split between two
  // columns.
  hantext::SetTextPosition(0, 20);
  Screen expected = Snapshot();
  hantext::PrintText("\xD0\x65");
  // Left half x 20..27, right half x 28..35; x 19 and 36 untouched.
  Paint(expected, 20, 0,
        Or(Or(Jamo(fonts::InitialSetOffset(5), 19), Jamo(fonts::MedialSetOffset(3), 1)),
           Jamo(fonts::FinalSetOffset(0), 4)),
        16, 12, 0);
  ExpectScreen(expected);
}

TEST_F(TextTest, BackgroundFollowsTheOpaqueFlag) {
  struct Case {
    int opaque, background;
    std::optional<int> painted;
  };
  // The flag decides before the colour does: with opaque 0 no background is painted, not even for
  // -1. With opaque 1 the low four bits count, so -1 gives 15 and 0x21 gives 1.
  const Case cases[] = {{0, 3, std::nullopt}, {1, 3, 3}, {1, -1, 15}, {0, -1, std::nullopt}, {1, 0x21, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "opaque " << c.opaque << ", background " << c.background);
    hantext::SetOpaqueBackground(c.opaque);
    hantext::SetTextColours(0x1A, c.background);  // foreground 10 from its low 4 bits
    hantext::SetTextPosition(200, 300);
    // Each case prints on top of the one before, so the snapshot must be taken anew; a transparent
    // case is expected to show the earlier text through its gaps.
    Screen expected = Snapshot();
    hantext::PrintText("W\x88\x61");
    Paint(expected, 300, 200, SingleByte('W'), 8, 10, c.painted);
    Paint(expected, 308, 200, Or(Jamo(fonts::InitialSetOffset(0), 1), Jamo(fonts::MedialSetOffset(0), 1)), 16, 10,
          c.painted);
    ExpectScreen(expected);
  }
}

TEST_F(TextTest, LeadByteAtTheEndIsABlankCell) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(7, 2);
  hantext::SetTextPosition(50, 80);
  Screen expected = Snapshot();
  hantext::PrintText("\x88\x61\x88");
  Paint(expected, 80, 50, Or(Jamo(fonts::InitialSetOffset(0), 1), Jamo(fonts::MedialSetOffset(0), 1)), 16, 7, 2);
  Paint(expected, 96, 50, SingleByte(' '), 8, 7, 2);
  ExpectScreen(expected);  // 24 pixels: x 104 keeps its colour
}

TEST_F(TextTest, LeadByteTakesAnAsciiByteAsItsSecondByte) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextPosition(0, 0);
  Screen expected = Snapshot();
  // The literal is in pieces because a hex escape takes in every hex digit that follows: "\x88A"
  // would be read as one escape. The 'A' is used up as the second byte and must not appear as a
  // letter.
  hantext::PrintText(
      "\x88"
      "A"
      "B");  // 0x8841, a lone initial, then B
  Paint(expected, 0, 0, Jamo(fonts::InitialSetOffset(0), 1), 16, 7, 0);
  Paint(expected, 16, 0, SingleByte('B'), 8, 7, 0);
  ExpectScreen(expected);
}

TEST_F(TextTest, KeepPositionDrawsTheSecondTextOverTheFirst) {
  hantext::SetKeepPosition(1);
  hantext::SetTextPosition(33, 17);
  Screen expected = Snapshot();
  hantext::PrintText("AB");
  hantext::SetTextColours(9, 0);
  hantext::PrintText("\x90\x61");
  // Painted in the order of printing. The second text has no background either, so "AB" must still
  // show wherever the syllable has no pixel.
  Paint(expected, 17, 33, SingleByte('A'), 8, 7, std::nullopt);
  Paint(expected, 25, 33, SingleByte('B'), 8, 7, std::nullopt);
  Paint(expected, 17, 33, Or(Jamo(fonts::InitialSetOffset(0), 3), Jamo(fonts::MedialSetOffset(1), 1)), 16, 9,
        std::nullopt);
  ExpectScreen(expected);
  // x 33, 17 was set as y 33 and x 17; 17 is reported as 16, its shift of 1 left out, and y has
  // not moved after two texts.
  EXPECT_EQ(hantext::GetTextX(), 16);
  EXPECT_EQ(hantext::GetTextY(), 33);
}

TEST_F(TextTest, ConversionTurnsKsX1001SyllablesIntoJohab) {
  struct Case {
    const char* name;
    std::string text, johab;
  };
  // The first two are syllables, with both bytes at 0xA1 or above or a lead from 0xB0. In the
  // third, 0xA1A1 lies before the syllables and 0xB141 has too low a second byte, so both must
  // pass through unchanged.
  const Case cases[] = {
      {"ga", "\xB0\xA1", "\x88\x61"},
      {"gwaep", "\xB1\xA8", "\x89\xF3"},
      {"codes outside the syllables", "\xA1\xA1\xB1\x41", "\xA1\xA1\xB1\x41"},
  };
  hantext::SetOpaqueBackground(1);
  // Both texts of a case have to land on the same spot, so the position must not move down after
  // the first.
  hantext::SetKeepPosition(1);
  hantext::SetTextPosition(300, 100);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hantext::PrintText(c.johab);
    const Screen expected = Snapshot();
    // The screen is painted afresh so that the converted text cannot pass by leaving the Johab one
    // standing. Opaque cells make the two comparable, as they cover whatever was on the screen
    // before.
    PaintPattern();
    hantext::SetCodeConversion(1);
    hantext::PrintText(c.text);
    // Conversion goes off again because the next case starts by printing text that is Johab
    // already.
    hantext::SetCodeConversion(0);
    ExpectScreen(expected);
  }
}

TEST_F(TextTest, SingleByteModeDrawsEveryByteAlone) {
  hantext::SetOpaqueBackground(1);
  hantext::SetSingleByteMode(1);
  hantext::SetTextPosition(300, 100);
  Screen expected = Snapshot();
  hantext::PrintText(
      "\xB0\xA1"
      "A");
  // The first two bytes would be one 16-pixel code in the normal mode; here each is looked up in
  // the single-byte font and takes 8 pixels.
  Paint(expected, 100, 300, SingleByte(0xB0), 8, 7, 0);
  Paint(expected, 108, 300, SingleByte(0xA1), 8, 7, 0);
  Paint(expected, 116, 300, SingleByte('A'), 8, 7, 0);
  ExpectScreen(expected);
}

TEST_F(TextTest, GlyphPastTheRightEdgeContinuesOneRowLower) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(15, 1);
  hantext::SetTextPosition(100, 632);
  Screen expected = Snapshot();
  hantext::PrintText("\xD0\x65");
  const Rows han = Or(Or(Jamo(fonts::InitialSetOffset(5), 19), Jamo(fonts::MedialSetOffset(3), 1)),
                      Jamo(fonts::FinalSetOffset(0), 4));
  Paint(expected, 632, 100, han, 16, 15, 1);
  ExpectScreen(expected);
  for (int k = 0; k < 8; ++k) {  // the right half of glyph row 0 lands at x 0..7 of row 101
    // The mask 0x80 picks bits 7 to 0, the right half of the row; set bits show foreground 15,
    // clear ones background 1.
    EXPECT_EQ(display::GetPixel(k, 101), (han[0] & (0x80 >> k)) ? 15 : 1);
  }
}

TEST_F(TextTest, NothingIsWrittenPastTheLastRow) {
  hantext::SetOpaqueBackground(1);
  hantext::SetTextColours(15, 1);
  struct Case {
    int y, x;
    const char* text;
  };
  const Rows han = Or(Or(Jamo(fonts::InitialSetOffset(5), 19), Jamo(fonts::MedialSetOffset(3), 1)),
                      Jamo(fonts::FinalSetOffset(0), 4));
  // At y 470 ten rows are visible, and 600 + 40 pixels end at the right edge. At y 479, x 636 only
  // four pixels of the first glyph fit. At y 819, x 120 the offset in bytes is 819 * 80 + 15 =
  // 65535.
  const Case cases[] = {
      {470, 600,
       "\xD0\x65\xD4\x81"
       "A"},  // partly below row 479
      {479, 636,
       "\xD0\x65\xD4\x81"
       "A"},                   // from the last row on
      {464, 624, "\xD0\x65"},  // ends on the last pixel
      {819, 120, "\xD0\x65"},  // offset 65535, wholly past the screen
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << ", x " << c.x);
    hantext::SetTextPosition(c.y, c.x);
    Screen expected = Snapshot();
    hantext::PrintText(c.text);
    // For y 819 nothing is painted into the expected picture, so the screen must stay exactly as
    // it was.
    if (c.y < 480) Paint(expected, c.x, c.y, han, 16, 15, 1);
    if (c.y < 480 && std::string(c.text).size() > 2) {
      Paint(expected, c.x + 16, c.y, Symbol(1), 16, 15, 1);
      Paint(expected, c.x + 32, c.y, SingleByte('A'), 8, 15, 1);
    }
    ExpectScreen(expected);
  }
}

TEST_F(TextTest, EffectsChangeOnlyTheirLetters) {
  const Rows ga = Or(Jamo(fonts::InitialSetOffset(0), 1), Jamo(fonts::MedialSetOffset(0), 1));
  Rows bold = ga, underlined = ga;
  // Bold adds each pixel again one place to the right: 0x8000 becomes 0xC000. A pixel pushed out
  // at the right end is lost, so bold does not reach the next cell.
  for (auto& row : bold) row = static_cast<std::uint16_t>(row | row >> 1);
  underlined[15] = 0xFFFF;
  struct Case {
    const char* letters;
    Rows expected;
  };
  // "Q" stands for a letter without an effect, which must be ignored. The lower-case "b" has to
  // work as well; later tests use "B".
  for (const Case& c : {Case{"", ga}, Case{"Q", ga}, Case{"b", bold}, Case{"U", underlined}}) {
    SCOPED_TRACE(c.letters);
    hantext::SetTextEffects(c.letters);
    hantext::SetTextPosition(60, 60);
    Screen expected = Snapshot();
    hantext::PrintText("\x88\x61");
    Paint(expected, 60, 60, c.expected, 16, 7, std::nullopt);
    ExpectScreen(expected);
  }
}

TEST_F(TextTest, FillCellCombinesWithTheForegroundColour) {
  hantext::SetTextColours(6, 0);
  for (int op = 0; op < 4; ++op) {
    for (int wide = 0; wide < 2; ++wide) {
      SCOPED_TRACE(testing::Message() << "op " << op << ", wide " << wide);
      Screen expected = Snapshot();
      hantext::FillCell(48, 10, wide, op);
      for (int y = 48; y < 64; ++y) {
        for (int x = 80; x < 88 + 8 * wide; ++x) {
          std::uint8_t& p = expected[y * 640 + x];
          // The four operations are replace, and, or, exclusive or. A pixel of 13 with foreground
          // 6 becomes 6, 4, 15 or 11. The cell starts at column 10, which is x 80.
          p = static_cast<std::uint8_t>(op == 0 ? 6 : op == 1 ? (p & 6) : op == 2 ? (p | 6) : (p ^ 6));
        }
      }
      ExpectScreen(expected);
    }
  }
}

TEST_F(TextTest, ExclusiveOrCellTwiceRestoresTheScreen) {
  hantext::SetTextColours(15, 0);
  const Screen before = Snapshot();
  hantext::FillCell(464, 78, 1, 3);  // the bottom-right cell pair
  // Without this check a FillCell that did nothing would pass. Foreground 15 flips all four bits,
  // so every pixel of the cell has to change.
  EXPECT_NE(Snapshot(), before);
  hantext::FillCell(464, 78, 1, 3);
  ExpectScreen(before);
}

TEST_F(TextTest, RestoreCellGivesBackWhatSaveCellKept) {
  const Screen before = Snapshot();
  // Column 30 is x 240, so the saved 16 by 16 pixels are exactly those that the syllable and the
  // fill change below.
  hantext::SaveCell(128, 30, 1);
  hantext::SetOpaqueBackground(1);
  hantext::SetTextPosition(128, 240);
  hantext::PrintText("\xD0\x65");
  hantext::FillCell(128, 30, 1, 3);
  hantext::RestoreCell(128, 30, 1);
  ExpectScreen(before);
  // The Text position and the flags are kept.
  EXPECT_EQ(hantext::GetTextX(), 240);
  EXPECT_EQ(hantext::GetTextY(), 144);
}

TEST_F(TextTest, NarrowSaveKeepsTheRightHalfOfTheCellBuffer) {
  const Screen s = Snapshot();
  hantext::SaveCell(0, 0, 1);   // right half from column 1
  hantext::SaveCell(32, 5, 0);  // left half from column 5
  hantext::RestoreCell(200, 40, 1);
  Screen expected = s;
  for (int r = 0; r < 16; ++r) {
    for (int k = 0; k < 8; ++k) {
      // The narrow save replaced only the left half of the buffer. The left 8 pixels therefore
      // come from row 32, column 5 (x 40), and the right 8 still from row 0, column 1 (x 8); both
      // go to column 40, x 320.
      expected[(200 + r) * 640 + 320 + k] = s[(32 + r) * 640 + 40 + k];
      expected[(200 + r) * 640 + 328 + k] = s[r * 640 + 8 + k];
    }
  }
  ExpectScreen(expected);
}

// Runs of blanks are painted as boxes; they must give the pixels of the
// font's blank glyph in every setting, on the screen's edges too.
TEST_F(TextTest, BlanksPaintTheirCellsLikeAnyOtherGlyph) {
  struct Case {
    int opaque;
    const char* effects;
    int x, y;
  };
  // The text is 10 bytes, 80 pixels wide. From x 600 and 592 it runs over the right edge, the
  // latter also past the last row; x 84 and x 3 are off the 8-pixel columns, and y 464 ends on the
  // last row.
  const Case cases[] = {{1, "", 80, 32},   {0, "", 80, 32},   {1, "", 84, 32},  {1, "U", 80, 32},
                        {1, "", 600, 100}, {1, "", 592, 470}, {0, "B", 3, 200}, {1, "", 0, 464}};
  const std::string text = "A  \xB0\x61   B ";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opaque " << c.opaque << ", effects '" << c.effects << "' at (" << c.x << ", "
                                    << c.y << ")");
    PaintPattern();
    hantext::SetOpaqueBackground(c.opaque);
    hantext::SetTextEffects(c.effects);
    hantext::SetTextColours(14, 2);
    hantext::SetTextPosition(c.y, c.x);
    Screen expected = Snapshot();
    hantext::PrintText(text);
    std::optional<int> background;
    if (c.opaque) background = 2;
    auto withEffects = [&](Rows rows, int width) {
      // An 8-pixel glyph lives in the high byte of the row, so its underline is 0xFF00.
      if (std::string(c.effects) == "U") rows[15] = width == 16 ? 0xFFFF : 0xFF00;
      if (std::string(c.effects) == "B") {
        for (auto& row : rows) row = static_cast<std::uint16_t>(row | row >> 1);
      }
      return rows;
    };
    int x = c.x;
    // Each byte moves x by 8. A two-byte code adds another 8 and skips its second byte in the
    // branch below, 16 pixels in all.
    for (std::size_t i = 0; i < text.size(); ++i, x += 8) {
      const auto b = static_cast<std::uint8_t>(text[i]);
      if (b >= 0x80) {
        Rows glyph{};
        hantext::Glyph composed;
        ASSERT_TRUE(hantext::ComposeGlyph(static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[i + 1])),
                                          composed));
        std::copy(composed.rows.begin(), composed.rows.end(), glyph.begin());
        Paint(expected, x, c.y, withEffects(glyph, 16), 16, 14, background);
        ++i;
        x += 8;
      } else {
        Paint(expected, x, c.y, withEffects(SingleByte(b), 8), 8, 14, background);
      }
    }
    ExpectScreen(expected);
  }
}

// Text under composition: the pixels PrintText gives, each of the text's
// cells then exclusive-or the foreground colour, in every setting and on the
// edges of the screen (the one-pass drawing covers only some of them).
TEST_F(TextTest, HighlightedTextIsPrintedTextExclusiveOrTheForeground) {
  struct Case {
    const char* text;
    int opaque, conversion, singleByte;
    const char* effects;
    int x, y;
  };
  // The positions cover a cell pair that wraps at x 632, one cut off below row 479 from y 470, one
  // shifted by 3 at x 83, and one that just fits at y 464. The flags, effects and text lengths
  // vary around the plain syllable.
  const Case cases[] = {
      {"\x88\x61", 1, 0, 0, "", 80, 32},
      {"\xB4\xE5", 1, 0, 0, "", 0, 464},
      {"\x88\x61", 0, 0, 0, "", 80, 32},
      {"\x88\x61", 1, 0, 0, "B", 80, 32},
      {"\x88\x61", 1, 0, 0, "U", 80, 32},
      {"\x88\x61", 1, 0, 0, "", 632, 100},
      {"\x88\x61", 1, 0, 0, "", 0, 470},
      {"\x88\x61", 1, 0, 0, "", 83, 32},
      {"\xB0\xA1", 1, 1, 0, "", 80, 32},
      {"\x88\x20", 1, 0, 0, "", 80, 32},
      {"  ", 1, 0, 0, "", 80, 32},
      {"  ", 0, 0, 0, "", 80, 32},
      {"\x88\x61", 1, 0, 1, "", 80, 32},
      {"Ab", 1, 0, 0, "", 80, 32},
      {"\xD4\x80", 1, 0, 0, "", 80, 32},
      {"\x88\x61"
       "A",
       1, 0, 0, "", 80, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(c.text)) << ", opaque " << c.opaque
                                    << ", conversion " << c.conversion << ", single-byte " << c.singleByte
                                    << ", effects '" << c.effects << "' at (" << c.x << ", " << c.y << ")");
    auto setUp = [&] {
      StartWith(c.opaque, c.conversion, c.singleByte, c.effects);
      hantext::SetTextColours(13, 6);
      hantext::SetTextPosition(c.y, c.x);
    };
    setUp();
    hantext::PrintText(c.text);
    Screen expected = Snapshot();
    // Every byte stands for 8 pixels, in one-byte and two-byte codes alike, so the length gives
    // the width to be marked.
    const int width = 8 * static_cast<int>(std::string(c.text).size());
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < width; ++k) {
        const long at = static_cast<long>(c.y + r) * 640 + c.x + k;
        // 13 is the foreground set above: a glyph pixel becomes 13 ^ 13 = 0 and a background pixel
        // 6 ^ 13 = 11.
        if (at < display::ScreenPixels) expected[at] ^= 13;
      }
    }
    // Read before the second setUp, which puts the position back.
    const int nextY = hantext::GetTextY();
    setUp();
    hantext::PrintHighlighted(c.text);
    ExpectScreen(expected);
    EXPECT_EQ(hantext::GetTextY(), nextY);
  }
}

// PrintHighlightedAt draws, marks and leaves the Text state exactly as the
// calls it stands for, wherever its one-pass route applies (two cells wholly
// on the screen) and wherever it does not.
TEST_F(TextTest, HighlightedAtIsTheCallsItStandsFor) {
  struct Case {
    const char* text;
    int opaque, conversion, singleByte;
    int x, y;
  };
  // x 624, y 464 is the last place where two cells fit; x 625 and y 465 are one pixel too far.
  // Negative positions can be tested because the two ways of drawing are compared with each other
  // and no picture has to be built.
  const Case cases[] = {
      {"\x88\x61", 1, 0, 0, 80, 32},   {"\x88\x61", 1, 0, 0, 0, 0},     {"\x88\x61", 1, 0, 0, 624, 464},
      {"\x88\x61", 1, 0, 0, 625, 100}, {"\x88\x61", 1, 0, 0, 632, 100}, {"\x88\x61", 1, 0, 0, 80, 465},
      {"\x88\x61", 1, 0, 0, 0, 470},   {"\x88\x61", 1, 0, 0, 83, 32},   {"\x88\x61", 1, 0, 0, -8, 32},
      {"\x88\x61", 1, 0, 0, 80, -16},  {"\x88\x61", 0, 0, 0, 80, 32},   {"\x88\x61", 1, 0, 1, 80, 32},
      {"\xB0\xA1", 1, 1, 0, 80, 32},   {"\xD4\x80", 1, 0, 0, 80, 32},   {"  ", 1, 0, 0, 80, 32},
      {"A", 1, 0, 0, 80, 32},          {"", 1, 0, 0, 80, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::string(c.text)) << ", opaque " << c.opaque
                                    << ", conversion " << c.conversion << ", single-byte " << c.singleByte << " at ("
                                    << c.x << ", " << c.y << ")");
    // Settings that the call changes, and a Text position it must keep.
    auto setUp = [&] {
      // Both effects are on beforehand, so a call that failed to clear them would show in the text
      // printed afterwards.
      StartWith(c.opaque, c.conversion, c.singleByte, "BU");
      hantext::SetTextColours(3, 4);
      hantext::SetTextPosition(200, 164);
      (void)display::TakeChangedRect();
    };
    setUp();
    // GetTextX leaves out the shift, so 164 comes back as 160. The calls therefore restore x 160,
    // and the text printed next is expected there, not at 164.
    const int keptY = hantext::GetTextY(), keptX = hantext::GetTextX();
    hantext::SetTextPosition(c.y, c.x);
    hantext::SetTextColours(13, 6);
    hantext::SetTextEffects("");
    hantext::PrintHighlighted(c.text);
    hantext::SetTextPosition(keptY, keptX);
    const Screen expected = Snapshot();
    // Taken before the next text is printed, so that it holds only what the highlighted text
    // marked; setUp has already dropped the marks of painting the pattern.
    const display::Rect expectedChange = display::TakeChangedRect();
    hantext::PrintText("\x88\x61");  // in the colours and effects the calls left
    const Screen expectedNext = Snapshot();

    setUp();
    hantext::PrintHighlightedAt(c.y, c.x, 13, 6, c.text);
    ExpectScreen(expected);
    EXPECT_EQ(display::TakeChangedRect(), expectedChange);
    // This text shows the colours, effects and position left behind, which the highlighted picture
    // alone would not reveal.
    hantext::PrintText("\x88\x61");
    ExpectScreen(expectedNext);
  }
}

// Every two-byte code, printed plainly and highlighted, shows the glyph that
// ComposeGlyph makes for it, or leaves its cell alone when it draws nothing,
// whichever codes were drawn before it (drawn glyphs are kept for codes
// drawn again, and many codes share the room of one).
TEST_F(TextTest, EveryTwoByteCodeShowsItsComposedGlyph) {
  constexpr int kX = 80, kY = 32, kFg = 14, kBg = 1;
  hantext::SetOpaqueBackground(1);
  hantext::SetKeepPosition(1);
  hantext::SetTextColours(kFg, kBg);
  hantext::SetTextPosition(kY, kX);
  int wrong = 0;
  auto expectCell = [&](unsigned code, const char* how, const std::optional<Rows>& rows, int fg, int bg) {
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < 16; ++k) {
        // No rows means the code draws nothing, and the cell must still hold the 9 it was filled
        // with, a colour that neither text nor background uses.
        const int want = !rows ? 9 : ((*rows)[r] & (0x8000 >> k)) ? fg : bg;
        // Wrong pixels are all counted, but only the first five are described, to keep a broken
        // font from flooding the log.
        if (display::GetPixel(kX + k, kY + r) != want && ++wrong <= 5) {
          ADD_FAILURE() << how << " code " << std::hex << code << ": pixel (" << std::dec << k << ", " << r << ")";
        }
      }
    }
  };
  // The counter is wider than 16 bits, so it can pass 0xFFFF and end the loop.
  for (unsigned code = 0x8000; code <= 0xFFFF; ++code) {
    const std::string text{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    hantext::Glyph glyph;
    const bool drawn = hantext::ComposeGlyph(static_cast<std::uint16_t>(code), glyph);
    const std::optional<Rows> rows = drawn ? std::optional<Rows>(glyph.rows) : std::nullopt;
    // The cell is refilled before each of the two drawings, so that a pixel left alone shows as 9
    // and not as what the last code left.
    display::FillBox(kX, kY, kX + 15, kY + 15, 9);
    hantext::PrintText(text);
    expectCell(code, "printed", rows, kFg, kBg);
    display::FillBox(kX, kY, kX + 15, kY + 15, 9);
    hantext::PrintHighlighted(text);
    if (drawn) {
      // Glyph pixels turn from 14 to 14 ^ 14 = 0 and background from 1 to 15.
      expectCell(code, "highlighted", rows, 0, kBg ^ kFg);
    } else {
      // An empty code is still marked: the untouched 9 becomes 9 ^ 14 = 7 over the whole cell, so
      // both colours passed are the same.
      expectCell(code, "highlighted", Rows{}, 9 ^ kFg, 9 ^ kFg);
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Cells handled 8 pixels at a time where they lie wholly on the screen, and
// pixel by pixel past its end; the last column's right half continues on
// the next pixel row, as the screen is one run of rows.
TEST_F(TextTest, CellOperationsOnTheEdgesOfTheScreen) {
  struct Case {
    int y, col, wide;
  };
  // Column 79 starts at x 632, so its right half lies at x 0 to 7 one row lower. From y 472 that
  // puts the right half of the last row past the end of the screen.
  for (const Case& c : {Case{100, 79, 1}, Case{472, 79, 1}, Case{470, 3, 0}, Case{0, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << ", column " << c.col << ", wide " << c.wide);
    PaintPattern();
    hantext::SetTextColours(9, 0);
    const Screen before = Snapshot();
    Screen xored = before;
    for (int r = 0; r < 16; ++r) {
      for (int k = 0; k < (c.wide ? 16 : 8); ++k) {
        const long at = static_cast<long>(c.y + r) * 640 + c.col * 8 + k;
        if (at < display::ScreenPixels) xored[at] ^= 9;
      }
    }
    // Saving must come before the fill. The restore then has to follow the same wrap and the same
    // cut at the end as the save, or pixels would stay inverted.
    hantext::SaveCell(c.y, c.col, c.wide);
    hantext::FillCell(c.y, c.col, c.wide, hantext::CellExclusiveOr);
    ExpectScreen(xored);
    hantext::RestoreCell(c.y, c.col, c.wide);
    ExpectScreen(before);
  }
}

// What the window has to send on after text and cell operations: the
// rectangle they drew in, whole rows where a glyph run continues on the
// next row.
TEST_F(TextTest, DrawingMarksTheRectangleItChanged) {
  struct Case {
    const char* name;
    void (*draw)();
    display::Rect changed;
  };
  // Corners are inclusive: four bytes from x 84 end at 84 + 32 - 1 = 115. From x 624 the text
  // passes x 639, so whole rows are marked, down to row 116 instead of 115. Text running past the
  // last row marks the entire screen.
  const Case cases[] = {
      {"text",
       [] {
         hantext::SetTextPosition(32, 84);
         hantext::PrintText("Ab\x88\x61");
       },
       {84, 32, 115, 47}},
      {"text continuing on the next row",
       [] {
         hantext::SetTextPosition(100, 624);
         hantext::PrintText("abcd");
       },
       {0, 100, 639, 116}},
      {"text past the last row",
       [] {
         hantext::SetTextPosition(470, 0);
         hantext::PrintText("a");
       },
       {0, 0, 639, 479}},
      {"wide cell", [] { hantext::FillCell(48, 10, 1, hantext::CellExclusiveOr); }, {80, 48, 95, 63}},
      {"narrow cell", [] { hantext::RestoreCell(48, 10, 0); }, {80, 48, 87, 63}},
      {"empty text", [] { hantext::PrintText(""); }, {}},
  };
  for (const Case& c : cases) {
    (void)display::TakeChangedRect();
    c.draw();
    // Taking the rectangle also clears it, so each case sees only its own drawing once the marks
    // from before have been dropped.
    const display::Rect got = display::TakeChangedRect();
    EXPECT_EQ(got, c.changed) << c.name << ": (" << got.x1 << ", " << got.y1 << ")-(" << got.x2 << ", " << got.y2
                              << ")";
  }
  (void)display::TakeChangedRect();
  hantext::SaveCell(48, 10, 1);
  EXPECT_TRUE(display::TakeChangedRect().Empty()) << "saving a cell changes nothing";
}

}  // namespace
