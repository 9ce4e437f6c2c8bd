// SPDX-License-Identifier: GPL-2.0-or-later
// Editing end to end through zarnedit-replay, as a user would: numbers,
// strings and items changed in their popups and saved with S, the screen
// under each popup put back, and the help screen with its markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_check.h"
#include "screen_fixture.h"

namespace {

using screens::BoxIs;
using screens::J;
using screens::RunReplay;
using screens::RunResult;
using screens::Screen;
using screens::Show;
using screens::ShowsText;

constexpr int Brown = 6, Cyan = 3, Yellow = 14, White = 15;

std::string Keys(const std::string& key, int times) {
  std::string keys;
  for (int k = 0; k < times; ++k) keys += key + " ";
  return keys;
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Help lines 4..30 are plain, except line 20, which waits for a key.
std::string HelpText(int line) { return line == 20 ? J("기다림") : J("도움말 ") + std::to_string(line); }

// A game of six entries over a 16-byte save file DATA1.SAV.
std::string GameSource() {
  std::string source =
      "header: dialog test\n"
      "title: 대화 상자 시험\n"
      "footer: footer\n"
      "nosave: no save\n";
  for (int s = 1; s <= 10; ++s) source += "save: DATA" + std::to_string(s) + ".SAV\n";
  source +=
      "entry: 주인공 이름 | 1 | 8 | 1\n"
      "entry: Level | 9 | 255 | 0\n"
      "entry: Gold | 10 | 2147483647 | 0\n"
      "entry: Weapon | 14 | 0 | 3\n"
      "entry: Region | 0 | 0 | 2\n"
      "entry: Playtime | 15 | 300 | 0\n"
      "help: \\14f제목\\15f 본문\n"
      "help: A\\tB C:\\\\DOS\n"
      "help: \\a종\n";
  for (int line = 4; line <= 30; ++line) {
    source += "help: " + std::string(line == 20 ? "\\w기다림" : "도움말 " + std::to_string(line)) + "\n";
  }
  source += "help: END\n";
  const char* items[] = {"빈 칸", "단검", "장검", "도끼", "창"};
  for (int code = 0; code < 5; ++code) {
    source += "item: " + std::to_string(code) + " | " + items[code] + " | line 1 | line 2 | line 3 | line 4\n";
  }
  return source;
}

// Name "abc", level 7, gold 5, weapon byte 1, playtime 30000 (above its
// maximum of 300).
const std::string SaveBytes =
    std::string("abc\0\0\0\0\0", 8) + "\x07" + std::string("\x05\0\0\0", 4) + "\x01" + std::string("\x30\x75", 2);

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Definition(GameSource());
    game_.Write("DATA1.SAV", SaveBytes);
  }
  // Runs the script from the save-slot menu: Enter picks slot 1.
  RunResult Run(const std::string& keys) {
    RunResult run = RunReplay(game_, "Enter " + keys);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
  }
  std::string Saved() const { return game_.Read("DATA1.SAV"); }
  static std::string WithBytes(std::size_t at, const std::string& bytes) {
    std::string expected = SaveBytes;
    expected.replace(at, bytes.size(), bytes);
    return expected;
  }

  screens::GameDir game_;
};

// The two screens differ at most inside the box (x1, y1)..(x2, y2).
bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
      if (!inside && a[y * 640 + x] != b[y * 640 + x]) return false;
    }
  }
  return true;
}

TEST_F(ReplayTest, NumberAboveTheMaximumBeepsRefillsAndIsSaved) {
  const RunResult run = Run("Down shot:before Enter Backspace \"300\" Enter shot:refilled Enter shot:after \"S\" Esc");
  EXPECT_EQ(dialogs_test::CountBeeps(run.err), 1);
  EXPECT_EQ(Saved(), WithBytes(8, "\xFF"));
  Show(run.shots.at("refilled"));
  EXPECT_TRUE(ShowsText(40, 14, White, 0, "255"));
  // Only the value on the detail line changed under the popup.
  EXPECT_TRUE(SameOutside(run.shots.at("before"), run.shots.at("after"), 512, 144, 615, 159));
  Show(run.shots.at("after"));
  EXPECT_TRUE(ShowsText(65, 10, Yellow, Brown, " 255"));
}

TEST_F(ReplayTest, TenDigitsAgainstTheLargestLong) {
  struct Case {
    std::string typed;
    std::string stored;
    int beeps;
  };
  const Case cases[] = {
      {"\"2147483648\" Enter shot:refilled Enter", std::string("\xFF\xFF\xFF\x7F", 4), 1},
      {"\"2147483647\" Enter", std::string("\xFF\xFF\xFF\x7F", 4), 0},
      {"\"0000000001\" Enter", std::string("\x01\0\0\0", 4), 0},
      {"\"9999999999\" Enter Esc", std::string("\x05\0\0\0", 4), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    game_.Write("DATA1.SAV", SaveBytes);
    const RunResult run = Run("Down Down Enter Backspace " + c.typed + " \"S\" Esc");
    EXPECT_EQ(dialogs_test::CountBeeps(run.err), c.beeps);
    EXPECT_EQ(Saved(), WithBytes(9, c.stored));
    if (run.shots.contains("refilled")) {
      Show(run.shots.at("refilled"));
      EXPECT_TRUE(ShowsText(37, 14, White, 0, "2147483647"));
    }
  }
}

TEST_F(ReplayTest, CancelledOrRefusedEditsLeaveScreenAndFileAsTheyWere) {
  const std::string cases[] = {
      "Down shot:before Enter \"a\" Enter shot:after",              // a letter in a number
      "Down shot:before Enter Backspace \"9\" Esc shot:after",      // Esc in a number
      "shot:before Enter \"xyz\" Esc shot:after",                   // Esc in a string
      "Down Down Down shot:before Enter Down Down Esc shot:after",  // Esc in the picker
      "Down Down Down Down shot:before Enter shot:after",           // Enter on a reference
  };
  for (const std::string& keys : cases) {
    SCOPED_TRACE(keys);
    const RunResult run = Run(keys + " \"S\" Esc");
    EXPECT_EQ(dialogs_test::CountBeeps(run.err), 0);
    EXPECT_TRUE(run.shots.at("after") == run.shots.at("before"));
    EXPECT_EQ(Saved(), SaveBytes);
  }
}

TEST_F(ReplayTest, KoreanNameTypedInHangulModeIsSaved) {
  const RunResult run = Run("Enter " + Keys("Backspace", 8) + "Shift+Space \"dlfma\" Enter shot:after \"S\" Esc");
  EXPECT_EQ(Saved(), WithBytes(0, J("이름") + std::string(4, '\0')));
  Show(run.shots.at("after"));
  EXPECT_TRUE(ShowsText(39, 11, White, Brown, "["));
  EXPECT_TRUE(ShowsText(40, 11, Yellow, Brown, J("이름")));
  EXPECT_TRUE(ShowsText(44, 11, White, Brown, "]"));
}

TEST_F(ReplayTest, PickedItemIsSavedAndThePickerAreaRestored) {
  const RunResult run = Run("Down Down Down shot:before Enter Down Down shot:picker Enter shot:after \"S\" Esc");
  EXPECT_EQ(Saved(), WithBytes(13, "\x02"));
  Show(run.shots.at("picker"));
  EXPECT_TRUE(ShowsText(10, 14, Yellow, 9, Padded(J("장검"), 30)));
  EXPECT_TRUE(ShowsText(41, 12, Yellow, 8, Padded("line 1", 30)));
  // Only the item's name on the detail's value line changed.
  EXPECT_TRUE(SameOutside(run.shots.at("before"), run.shots.at("after"), 312, 160, 559, 175));
  Show(run.shots.at("after"));
  EXPECT_TRUE(ShowsText(40, 11, Yellow, Brown, Padded(J("장검"), 30)));
}

TEST_F(ReplayTest, ValueAboveItsMaximumIsOfferedAndOnlyEscKeepsIt) {
  const RunResult refilled = Run(Keys("Down", 5) + "Enter Enter Enter \"S\" Esc");
  EXPECT_EQ(dialogs_test::CountBeeps(refilled.err), 1);
  EXPECT_EQ(Saved(), WithBytes(14, "\x2C\x01"));

  game_.Write("DATA1.SAV", SaveBytes);
  const RunResult kept = Run(Keys("Down", 5) + "Enter Enter Esc \"S\" Esc");
  EXPECT_EQ(dialogs_test::CountBeeps(kept.err), 1);
  EXPECT_EQ(Saved(), SaveBytes);
}

TEST_F(ReplayTest, HelpScrolledToItsEndAndBackWithItsMarkup) {
  // Line 20 waits for a key when it comes into view (the "k"); line 3 beeps
  // on opening and when it comes back at the top.
  const RunResult run =
      Run("shot:entries F1 shot:help " + Keys("Down", 4) + "\"k\" " + Keys("Down", 10) + "shot:end Down shot:still " +
          Keys("Up", 14) + "shot:back Up shot:top \"q\" shot:closed Esc");
  EXPECT_EQ(dialogs_test::CountBeeps(run.err), 2);
  EXPECT_TRUE(run.shots.at("back") == run.shots.at("help"));
  EXPECT_TRUE(run.shots.at("top") == run.shots.at("help"));
  EXPECT_TRUE(run.shots.at("still") == run.shots.at("end"));
  EXPECT_TRUE(run.shots.at("closed") == run.shots.at("entries"));

  Show(run.shots.at("end"));
  for (int r = 8; r <= 23; ++r) EXPECT_TRUE(ShowsText(3, r, White, Cyan, HelpText(r + 7))) << "row " << r;

  Show(run.shots.at("help"));
  EXPECT_TRUE(ShowsText(31, 6, Yellow, Cyan, J("<< 도   움   말 >>")));
  // \14f제목\15f 본문: the title yellow, the rest white.
  EXPECT_TRUE(ShowsText(3, 8, Yellow, Cyan, J("제목")));
  EXPECT_TRUE(ShowsText(7, 8, White, Cyan, J(" 본문")));
  // A\tB C:\\DOS: B nine columns after A, one backslash.
  EXPECT_TRUE(ShowsText(3, 9, White, Cyan, "A"));
  EXPECT_TRUE(BoxIs(24, 128, 87, 143, Cyan));
  EXPECT_TRUE(ShowsText(12, 9, White, Cyan, "B C:\\DOS"));
  EXPECT_TRUE(ShowsText(3, 10, White, Cyan, J("종")));
  for (int r = 11; r <= 23; ++r) EXPECT_TRUE(ShowsText(3, r, White, Cyan, HelpText(r - 7))) << "row " << r;
}

TEST_F(ReplayTest, ItemCodeOutsideAByteEndsOnTheErrorScreen) {
  // The definition maker refuses such a code, so the file is patched.
  std::string cfg = game_.Read("ZARN.CFG");
  const std::string row2 = "\r\n" + J("단검") + "\r\n1\r\n";
  ASSERT_NE(cfg.find(row2), std::string::npos);
  cfg.replace(cfg.find(row2), row2.size(), "\r\n" + J("단검") + "\r\n300\r\n");
  game_.Write("ZARN.CFG", cfg);
  const RunResult run = RunReplay(game_, "Enter Down Down Down Enter Down Enter");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("Error code -  5 "), std::string::npos) << run.out;
  EXPECT_EQ(game_.Read("DATA1.SAV"), SaveBytes);
}

TEST(ReplayNoItemsTest, PickerWithoutItemsChangesNothing) {
  screens::GameDir game;
  std::string source = "header: h\ntitle: t\nfooter: f\nnosave: n\n";
  for (int s = 1; s <= 10; ++s) source += "save: DATA" + std::to_string(s) + ".SAV\n";
  game.Definition(source + "entry: Weapon | 1 | 0 | 3\nhelp: END\n");
  game.Write("DATA1.SAV", "\x05");
  const RunResult run = RunReplay(game, "Enter shot:before Enter shot:picker Up Down Enter shot:after \"S\" Esc");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(game.Read("DATA1.SAV"), "\x05");
  EXPECT_TRUE(run.shots.at("after") == run.shots.at("before"));
  Show(run.shots.at("picker"));
  for (int r = 12; r <= 15; ++r) EXPECT_TRUE(ShowsText(10, r, Yellow, r == 12 ? 9 : 8, std::string(30, ' ')));
}

}  // namespace
