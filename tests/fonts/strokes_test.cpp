// SPDX-License-Identifier: GPL-2.0-or-later
// The stroke measure on small drawn glyphs: which strokes count as kept,
// added and doubled.
#include "tools/fontgen/strokes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A glyph from up to 16 lines of 16 characters, '#' lit.
hantext::Glyph Draw(const std::vector<std::string>& lines) {
  // Starts all dark, so lines left out at the bottom and empty strings are blank rows. Callers
  // must stay within 16 lines of 16 characters, as nothing here checks it.
  hantext::Glyph g{};
  for (std::size_t r = 0; r < lines.size(); ++r) {
    for (std::size_t c = 0; c < lines[r].size(); ++c) {
      // Column 0 is the top bit, so column 3 sets 0x1000.
      if (lines[r][c] == '#') g.rows[r] |= static_cast<std::uint16_t>(0x8000u >> c);
    }
  }
  return g;
}

// Row 0 has a run of five, too short to count, and one of six at columns 8 to 13. Row 6 is lit
// throughout, and column 0 is lit from row 0 to 6. Row strokes are listed before column strokes,
// and both ends are inclusive.
TEST(Strokes, RunsOfSixOrMoreInRowsAndColumns) {
  const hantext::Glyph g = Draw({"#####...######..", "#...............", "#...............", "#...............",
                                 "#...............", "#...............", "################"});
  const fontgen::StrokeSet s = fontgen::Strokes(g);
  // Fatal, because the checks below index the three items.
  ASSERT_EQ(s.count, 3);
  EXPECT_FALSE(s.items[0].vertical);
  EXPECT_EQ(s.items[0].line, 0);
  EXPECT_EQ(s.items[0].first, 8);
  EXPECT_EQ(s.items[0].last, 13);
  EXPECT_EQ(s.items[1].line, 6);
  EXPECT_EQ(s.items[1].last, 15);
  EXPECT_TRUE(s.items[2].vertical);
  EXPECT_EQ(s.items[2].line, 0);
  EXPECT_EQ(s.items[2].last, 6);
}

TEST(Strokes, KeptAddedAndDoubled) {
  struct Case {
    const char* what;
    std::vector<std::string> unifont, composed;
    fontgen::StrokeErrors want;
  };
  // The expected figures are lost, added, doubled. A stroke is kept when at least two thirds of it
  // is covered on its own line or the next one over: six of nine is enough, five of nine is not.
  // Six of ten falls short too, so the longer composed bar counts as added while Unifont's six
  // stay covered.
  const Case cases[] = {
      {"same bar", {"", "#########"}, {"", "#########"}, {}},
      {"one row lower is kept", {"", "#########"}, {"", "", "#########"}, {}},
      {"two rows lower is lost and added", {"", "#########"}, {"", "", "", "#########"}, {1, 1, 0}},
      {"missing bar", {"", "#########"}, {"", "#####"}, {1, 0, 0}},
      {"two thirds of nine kept", {"#########"}, {"######"}, {}},
      {"five of nine lost", {"#########"}, {"####....."}, {1, 0, 0}},
      {"a longer composed stroke is added when Unifont covers under two thirds", {"######"}, {"##########"}, {0, 1, 0}},
      {"bar on two rows doubles", {"", "#########"}, {"", "#########", "#########"}, {0, 0, 1}},
      {"a pair Unifont has too is not doubled", {"#######", "#######"}, {"#######", "#######"}, {}},
      {"a pair overlapping by five is not doubled", {"######", "", ""}, {"######", ".....######"}, {0, 1, 0}},
      {"a column stroke one column over is kept",
       {"#", "#", "#", "#", "#", "#"},
       {".#", ".#", ".#", ".#", ".#", ".#"},
       {}},
  };
  for (const Case& c : cases) {
    // Unifont's glyph goes first; swapping the arguments would exchange lost and added.
    EXPECT_EQ(fontgen::CompareStrokes(Draw(c.unifont), Draw(c.composed)), c.want) << c.what;
  }
}

}  // namespace
