// SPDX-License-Identifier: GPL-2.0-or-later
// The markup printer: every escape drawn as the same text printed plainly
// in the expected colours at the expected columns would be.
#include "editor/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_fixture.h"
#include "widgets/panels.h"

namespace {

using screens::Current;
using screens::J;
using screens::Screen;

// Draws each markup line twice and compares whole screens: once as plain text placed by hand in
// the expected colours and columns, once through PrintMarkupLine. Expected builds the reference
// from a MarkupCase and its Pieces, and the test must keep that copy before it repaints the screen
// for the real call. Column advance, bells and keys taken leave no trace in the picture, so they
// are checked apart.
constexpr int Row = 10;
constexpr int StartColumn = 3;
constexpr int Fg = 15;
constexpr int Bg = 1;
// Differs from Fg, Bg and the colours used in the pieces, so cells that were not painted stand out
// in the comparison.
constexpr int Fill = 8;

struct Piece {
  int offset;  // columns after the start column
  int fg;
  int bg;
  std::string text;
};

struct MarkupCase {
  const char* name;
  std::string text;
  std::vector<Piece> pieces;
  // Columns the caller's position moves, which can exceed what is drawn: a skip at the end and
  // text past the right edge both count.
  int advance;
  int beeps = 0;
  bool opaque = false;
};

class MarkupTest : public dialogs_test::ScreenTest {
 protected:
  // The screen as a plain printer would leave it: the 70 blanks in the
  // caller's colours, then each piece.
  Screen Expected(const MarkupCase& c) {
    // The end cells are exclusive: 81 and 31 cover 80 columns by 30 rows, the full 640 by 480
    // screen.
    widgets::FillCells(1, 1, 81, 31, Fill);
    hantext::SetOpaqueBackground(c.opaque ? 1 : 0);
    // The blanks cover columns 3 to 72 and must come before the pieces, which they would otherwise
    // wipe out.
    widgets::PrintAt(Row, StartColumn, Fg, Bg, std::string(70, ' '));
    for (const Piece& p : c.pieces) widgets::PrintAt(Row, StartColumn + p.offset, p.fg, p.bg, p.text);
    return Current();
  }
};

TEST_F(MarkupTest, EscapesDrawLikePlainTextInTheirColoursAndColumns) {
  // A skip is 8 columns, so nine of them move from column 3 to 75, leaving room for six characters
  // up to column 80.
  const std::string nineSkips = [] {
    std::string s;
    for (int i = 0; i < 9; ++i) s += "\\t";
    return s;
  }();
  // Colour numbers keep their low four bits: 30 gives 14, and the twenty-digit number gives 4.
  // Blanks inside a number are passed over, fractions are rounded, and after a non-digit the text
  // up to the closing letter is dropped. Without a closing letter the rest of the line vanishes
  // and adds no columns. A lone lead byte counts as two columns, hence 3 for "A\xB0".
  const std::vector<MarkupCase> cases = {
      {"plain", J("AB가C"), {{0, Fg, Bg, J("AB가C")}}, 5},
      {"colour change", J("\\14f제목\\15f 끝"), {{0, 14, Bg, J("제목")}, {4, 15, Bg, J(" 끝")}}, 7},
      {"skip", "A\\tB", {{0, Fg, Bg, "A"}, {9, Fg, Bg, "B"}}, 10},
      {"skip at the end counts", "AB\\t", {{0, Fg, Bg, "AB"}}, 10},
      {"two backslashes", "C:\\\\DOS", {{0, Fg, Bg, "C:\\DOS"}}, 6},
      {"four backslashes", "\\\\\\\\", {{0, Fg, Bg, "\\\\"}}, 2},
      {"backslash before a letter", "\\x", {{0, Fg, Bg, "x"}}, 1},
      {"backslash before a syllable", J("\\가"), {{0, Fg, Bg, J("가")}}, 2},
      {"backslash at the end", "AB\\", {{0, Fg, Bg, "AB"}}, 2},
      {"lead byte at the end", "A\xB0", {{0, Fg, Bg, "A\xB0"}}, 3},
      {"bells", "A\\aB\\a", {{0, Fg, Bg, "AB"}}, 2, 2},
      {"background, opaque", "\\4bAB", {{0, Fg, 4, "AB"}}, 2, 0, true},
      {"background, transparent", "\\4bAB", {{0, Fg, Bg, "AB"}}, 2},
      {"colour above 15 by its low bits", "\\30fX", {{0, 14, Bg, "X"}}, 1},
      {"many digits", "\\12345678901234567892fX", {{0, 4, Bg, "X"}}, 1},
      {"blanks in the number", "\\1 2fX", {{0, 12, Bg, "X"}}, 1},
      {"fraction rounds up", "\\13.6fX", {{0, 14, Bg, "X"}}, 1},
      {"fraction rounds down", "\\13.4fX", {{0, 13, Bg, "X"}}, 1},
      {"number ends at a non-digit", "\\3xyzfA", {{0, 3, Bg, "A"}}, 1},
      {"unclosed colour takes the rest", "AB\\12 CD", {{0, Fg, Bg, "AB"}}, 2},
      {"unclosed after a colour", "\\2fAB\\7 CD", {{0, 2, Bg, "AB"}}, 2},
      {"past column 80 not drawn", nineSkips + "ABCDEFGHIJ", {{72, Fg, Bg, "ABCDEF"}}, 82},
      {"syllable across column 80 not drawn", nineSkips + J("ABCDE가"), {{72, Fg, Bg, "ABCDE"}}, 79},
  };
  for (const MarkupCase& c : cases) {
    SCOPED_TRACE(c.name);
    Start("");
    const Screen expected = Expected(c);
    // Wipes the reference drawing; without this, a printer that drew nothing would pass.
    widgets::FillCells(1, 1, 81, 31, Fill);
    hantext::SetOpaqueBackground(c.opaque ? 1 : 0);
    int column = StartColumn;
    editor::PrintMarkupLine(column, Row, Fg, Bg, c.text);
    EXPECT_EQ(column, StartColumn + c.advance);
    EXPECT_TRUE(Current() == expected);
    EXPECT_EQ(Beeps(), c.beeps);
  }
}

TEST_F(MarkupTest, ColoursDoNotCarryOverToTheNextLine) {
  Start("");
  // Called for what it leaves on the screen, not for its result: the next row is added on top
  // before the reference is taken. It also leaves the background transparent for the calls below.
  Expected({"", "", {{0, 14, Bg, "A"}}, 1});
  widgets::PrintAt(Row + 1, StartColumn, Fg, Bg, std::string(70, ' '));
  widgets::PrintAt(Row + 1, StartColumn, Fg, Bg, "B");
  const Screen expected = Current();

  widgets::FillCells(1, 1, 81, 31, Fill);
  int column = StartColumn;
  editor::PrintMarkupLine(column, Row, Fg, Bg, "\\14fA");
  // The first call moved column on by one, so it is set back for the second line.
  column = StartColumn;
  editor::PrintMarkupLine(column, Row + 1, Fg, Bg, "B");
  EXPECT_TRUE(Current() == expected);
}

TEST_F(MarkupTest, WaitTakesOneKeyAndPrintsNothing) {
  // Two keys, so that one taken too many shows: \w must use up "x" and leave "y" for the WaitKey
  // at the end.
  Start("\"x\" \"y\"");
  MarkupCase c{"", "", {{0, Fg, Bg, "AB"}}, 2};
  const Screen expected = Expected(c);
  widgets::FillCells(1, 1, 81, 31, Fill);
  int column = StartColumn;
  editor::PrintMarkupLine(column, Row, Fg, Bg, "A\\wB");
  EXPECT_EQ(column, StartColumn + 2);
  EXPECT_TRUE(Current() == expected);
  EXPECT_EQ(display::WaitKey(), "y");
}

TEST_F(MarkupTest, WaitWithoutKeysKeepsWaiting) {
  Start("");
  int column = StartColumn;
  // With no key in the script the wait cannot end, and the exception shows that the printer did
  // ask for one.
  EXPECT_THROW(editor::PrintMarkupLine(column, Row, Fg, Bg, "\\w"), display::KeysExhausted);
}

}  // namespace
