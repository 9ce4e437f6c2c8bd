// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen: its window after scrolling, its limits, its bells and
// waits, and the box it leaves behind.
#include <gtest/gtest.h>

#include <string>

#include "editor/help_screen.h"
#include "editor/model/globals.h"
#include "screen_fixture.h"
#include "widgets/panels.h"

namespace {

using screens::BoxIs;
using screens::J;
using screens::Screen;
using screens::ShowsText;

std::string Repeat(const std::string& token, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += token + " ";
  return s;
}

class HelpTest : public dialogs_test::ScreenTest {
 protected:
  void Lines(int count) {
    for (int k = 1; k <= 100; ++k) editor::HelpLine(k) = J("도움말 줄 ") + std::to_string(k);
    editor::HelpLineCount = static_cast<std::int16_t>(count);
  }

  // Rows 8..23 of the shot hold help lines first..first + 15 in white on
  // cyan from column 3, and rows 7 and 24 of the window are plain cyan.
  void ExpectWindow(const std::string& shot, int first) {
    ShowShot(shot);
    EXPECT_TRUE(BoxIs(16, 96, 623, 111, 3));
    EXPECT_TRUE(BoxIs(16, 368, 623, 383, 3));
    for (int r = 8; r <= 23; ++r) {
      EXPECT_TRUE(ShowsText(3, r, 15, 3, editor::HelpLine(first + r - 8).str()))
          << "row " << r << " should hold line " << first + r - 8;
      EXPECT_TRUE(BoxIs(8 * 72, 16 * r - 16, 8 * 77 - 1, 16 * r - 1, 3));
    }
  }
};

TEST_F(HelpTest, WindowAfterScrolling) {
  struct Case {
    const char* name;
    int count;
    std::string keys;
    int first;
  };
  const Case cases[] = {
      {"no END line: down to line 100", 100, Repeat("Down", 90), 85},
      {"and back up", 100, Repeat("Down", 90) + Repeat("Up", 90), 1},
      {"40 lines", 40, Repeat("Down", 30), 25},
      {"fewer than 16 lines never scroll", 10, Repeat("Down", 5), 1},
      {"exactly 16 lines", 16, "Down", 1},
      {"17 lines", 17, Repeat("Down", 3), 2},
      {"up at the first line", 100, "Up", 1},
      {"down and up", 100, Repeat("Down", 5) + Repeat("Up", 2), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys + " shot:window Esc");
    Lines(c.count);
    editor::ShowHelp();
    ExpectWindow("window", c.first);
    EXPECT_TRUE(ShowsText(31, 6, 14, 3, J("<< 도   움   말 >>")));
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(HelpTest, AnyOtherKeyClearsTheBoxAndReturns) {
  for (const char* key : {"Esc", "Enter", "F1", "\"q\"", "Left"}) {
    SCOPED_TRACE(key);
    Start(std::string("Down ") + key);
    Lines(100);
    dialogs_test::PaintPattern();
    widgets::FillCells(2, 5, 80, 25, 3);
    widgets::FrameCells(2, 5, 80, 25, 2);
    const Screen box = screens::Current();
    dialogs_test::PaintPattern();
    editor::ShowHelp();
    EXPECT_TRUE(screens::Current() == box);
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(HelpTest, BellLinesBeepWheneverTheyAreDrawn) {
  Start(Repeat("Down", 20) + "Up Esc");
  Lines(100);
  editor::HelpLine(3) = "\\abell on opening";
  editor::HelpLine(20) = "bell \\a when shown";
  editor::ShowHelp();
  // Line 3 on opening; line 20 entering at the bottom; line 3 never again;
  // line 20 entering at the top after it left.
  EXPECT_EQ(Beeps(), 3);
}

TEST_F(HelpTest, WaitLineTakesAKeyWhenItScrollsIntoView) {
  Start("Down \"x\" Esc");
  Lines(100);
  editor::HelpLine(17) = "A\\wB";
  editor::ShowHelp();
  EXPECT_TRUE(ScriptDone());
}

TEST_F(HelpTest, LinesFullOfEscapesStayOnTheirRows) {
  // Skips, colours of every sort, unclosed numbers, bells, backslashes and
  // lead bytes, on lines that scroll in at the top and the bottom.
  const std::string junk[] = {
      "\\t\\t\\t\\t\\t\\t\\t\\t\\tFAR RIGHT \xB0\xA1 PAST THE EDGE",
      "\\99999999999999999999999999f\\3b\\1 5.5fX\\a\\\\\\",
      "\\12 never closed \\t\\t\\t\\t",
      "\\0f\\16f\\255b\\t\\x\\\xB0\xA1\\1.fA\\9.9bB\xB0",
  };
  Start(Repeat("Down", 90) + Repeat("Up", 90) + "Esc");
  Lines(100);
  for (int k = 1; k <= 100; ++k) editor::HelpLine(k) = junk[k % 4];
  dialogs_test::PaintPattern();
  const Screen before = screens::Current();
  editor::ShowHelp();
  const Screen after = screens::Current();
  // Nothing above or below the box, nor left of it, is touched.
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (y >= 64 && y <= 385 && x >= 8) continue;
      ASSERT_EQ(after[y * 640 + x], before[y * 640 + x]) << x << "," << y;
    }
  }
  EXPECT_TRUE(BoxIs(16, 80, 624, 368, 3));
  // Lines 2, 6, 10, ... beep: four on opening, 18..98 coming in at the
  // bottom, 82..2 coming in at the top.
  EXPECT_EQ(Beeps(), 4 + 21 + 21);
}

}  // namespace
