// SPDX-License-Identifier: GPL-2.0-or-later
// The entry browser: list and detail panels, the cursor's moves, scrolls and
// wrap-arounds, the detail of every kind, and S, P and Esc.
#include "editor/entry_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/globals.h"
#include "screen_check.h"

namespace screens {
namespace {

constexpr int Black = 0, White = 15, Green = 2, Brown = 6, LightBlue = 9, LightGreen = 10, Yellow = 14;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// The list window shows entries top, top + 1, ... (up to `count`) with
// `current` highlighted; rows after the last entry are plain green.
void ExpectList(int top, int current, int count) {
  for (int row = 0; row < 16; ++row) {
    const int entry = top + row;
    const int r = 7 + row;
    if (entry <= count) {
      EXPECT_TRUE(ShowsText(4, r, White, entry == current ? LightBlue : Green, Padded(EntryNameOf(entry), 30)))
          << "entry " << entry << " on row " << r;
    } else {
      // Cells 4..33 up to the panel's inner frame line at x = 269.
      EXPECT_TRUE(BoxIs(24, 16 * r - 16, 268, 16 * r - 1, Green)) << "row " << r;
    }
  }
}

// The detail of a one-byte numeric entry of maximum 255 holding `value`.
void ExpectNumberDetail(int entry, int value) {
  const std::string tag = J("항목 ") + editor::EntryTag(EntryNameOf(entry), 4);
  EXPECT_TRUE(ShowsText(39, 7, White, Brown, "SAVE FILE : DATA1.SAV"));
  EXPECT_TRUE(ShowsText(39, 8, White, Brown, tag + J("의 형태 : 수치  ")));
  EXPECT_TRUE(ShowsText(39, 9, White, Brown, tag + J("의 최대 값 : ") + Padded("255", 11)));
  EXPECT_TRUE(ShowsText(39, 10, White, Brown, tag + J("의 현재 값 :") + " "));
  EXPECT_TRUE(ShowsText(65, 10, Yellow, Brown, " " + std::to_string(value))) << "entry " << entry;
}

// `count` one-byte entries; entry i holds 100 + i.
class EntryBrowserTest : public ::testing::Test {
 protected:
  void Define(int count) {
    game_.Definition(DefinitionSource(NumberedEntries(count)));
    std::string bytes;
    for (int i = 1; i <= count; ++i) bytes += static_cast<char>(100 + i);
    game_.Write("DATA1.SAV", bytes);
  }
  static std::string Keys(const char* key, int times) {
    std::string keys;
    for (int k = 0; k < times; ++k) keys += std::string(key) + " ";
    return keys;
  }
  GameDir game_;
};

TEST_F(EntryBrowserTest, PanelsAndFirstEntry) {
  Define(3);
  const RunResult run = RunReplay(game_, "Enter shot:entries Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("entries"));
  // List panel: green, double line sunken outside, a light green band.
  EXPECT_TRUE(BoxIs(15, 79, 272, 79, Black));
  EXPECT_TRUE(BoxIs(16, 369, 273, 369, White));
  EXPECT_TRUE(BoxIs(273, 79, 273, 369, White));
  EXPECT_TRUE(BoxIs(16, 80, 272, 82, LightGreen));
  EXPECT_TRUE(BoxIs(16, 80, 18, 368, LightGreen));
  EXPECT_TRUE(BoxIs(270, 82, 272, 368, LightGreen));
  EXPECT_TRUE(BoxIs(16, 366, 272, 368, LightGreen));
  EXPECT_TRUE(BoxIs(19, 83, 269, 83, White));
  EXPECT_TRUE(BoxIs(19, 83, 19, 365, White));
  EXPECT_TRUE(BoxIs(20, 365, 269, 365, Black));
  EXPECT_TRUE(BoxIs(269, 84, 269, 365, Black));
  EXPECT_TRUE(BoxIs(20, 84, 23, 364, Green));
  // Detail panel: brown, double line raised outside.
  EXPECT_TRUE(BoxIs(287, 79, 616, 79, White));
  EXPECT_TRUE(BoxIs(288, 193, 617, 193, Black));
  EXPECT_TRUE(BoxIs(617, 79, 617, 193, Black));
  EXPECT_TRUE(BoxIs(291, 83, 291, 189, Black));
  EXPECT_TRUE(BoxIs(292, 189, 613, 189, White));
  EXPECT_TRUE(BoxIs(289, 81, 290, 191, Brown));
  // Between the panels the work panel stays cyan.
  EXPECT_TRUE(BoxIs(276, 100, 284, 300, 3));
  ExpectList(1, 1, 3);
  ExpectNumberDetail(1, 101);
}

TEST_F(EntryBrowserTest, OneEntryWrapsOntoItself) {
  Define(1);
  const RunResult run = RunReplay(game_, "Enter shot:start Down shot:down Up shot:up Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("down"), run.shots.at("start"));
  EXPECT_EQ(run.shots.at("up"), run.shots.at("start"));
  Show(run.shots.at("start"));
  ExpectList(1, 1, 1);
  ExpectNumberDetail(1, 101);
}

TEST_F(EntryBrowserTest, SixteenEntriesNeverScroll) {
  Define(16);
  const RunResult run = RunReplay(game_,
                                  "Enter shot:start Up shot:last Down shot:first Down Down shot:third Up "
                                  "shot:second Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("first"), run.shots.at("start"));
  Show(run.shots.at("last"));
  ExpectList(1, 16, 16);
  ExpectNumberDetail(16, 116);
  Show(run.shots.at("third"));
  ExpectList(1, 3, 16);
  ExpectNumberDetail(3, 103);
  Show(run.shots.at("second"));
  ExpectList(1, 2, 16);
}

TEST_F(EntryBrowserTest, SeventeenEntriesScrollByOneRowAndWrap) {
  Define(17);
  const RunResult run = RunReplay(game_, "Enter shot:start " + Keys("Down", 15) +
                                             "shot:e16 Down shot:e17 Down shot:wrap1 Up shot:wrap17 Up " +
                                             "shot:e16up " + Keys("Up", 14) + "shot:e2 Up shot:e1 Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("e16"));
  ExpectList(1, 16, 17);
  Show(run.shots.at("e17"));  // scrolled up: entry 2 on row 7, 17 on row 22
  ExpectList(2, 17, 17);
  ExpectNumberDetail(17, 117);
  Show(run.shots.at("wrap1"));
  ExpectList(1, 1, 17);
  ExpectNumberDetail(1, 101);
  // Wrapping to the last entry redraws the same picture that scrolling made.
  EXPECT_EQ(run.shots.at("wrap17"), run.shots.at("e17"));
  Show(run.shots.at("e16up"));
  ExpectList(2, 16, 17);
  Show(run.shots.at("e2"));
  ExpectList(2, 2, 17);
  // One more Up scrolls the list down: the picture on entry.
  EXPECT_EQ(run.shots.at("e1"), run.shots.at("start"));
  EXPECT_EQ(run.shots.at("wrap1"), run.shots.at("start"));
}

TEST_F(EntryBrowserTest, HundredEntriesWrapToTheLastSixteen) {
  Define(100);
  const RunResult run = RunReplay(game_, "Enter Up shot:last Up shot:ninetynine Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("last"));
  ExpectList(85, 100, 100);
  ExpectNumberDetail(100, 200);
  Show(run.shots.at("ninetynine"));
  ExpectList(85, 99, 100);
}

TEST_F(EntryBrowserTest, OtherKeysDoNothing) {
  Define(17);
  const RunResult run = RunReplay(game_,
                                  "Enter Down shot:before byte:97 byte:65 \"xyzQ\" F2 F10 Left Right Home "
                                  "End Insert Delete Tab Backspace Space byte:212 shot:after Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("after"), run.shots.at("before"));
  EXPECT_EQ(game_.Read("DATA1.SAV").size(), 17u);
}

// S with no edits writes nothing, not even zeros past the end of a file
// shorter than its entries; nothing is drawn.
TEST_F(EntryBrowserTest, SaveWritesTheFileAndDrawsNothing) {
  game_.Definition(DefinitionSource({"entry: first | 1 | 255 | 0", "entry: word | 2 | 1000 | 0",
                                     "entry: text | 5 | 4 | 1", "entry: ref | -3 | 0 | 2"}));
  game_.Write("DATA1.SAV", "\x07\x01");
  const RunResult run = RunReplay(game_, "Enter shot:before \"S\" shot:once \"s\" shot:twice Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(game_.Read("DATA1.SAV"), "\x07\x01");
  EXPECT_EQ(run.shots.at("once"), run.shots.at("before"));
  EXPECT_EQ(run.shots.at("twice"), run.shots.at("before"));
}

// P goes back to the menu (slot 1 highlighted again) and the values are read
// afresh: an edit not saved is gone, one saved with S is in the file.
TEST_F(EntryBrowserTest, PDropsUnsavedValuesAndSIsKept) {
  Define(3);
  const auto edit = [](const std::string& name) {
    if (name == "edit") editor::ValueByte(1) = "\x63";
  };
  const RunResult dropped =
      RunInProcess(game_, "shot:menu Enter shot:edit \"P\" shot:again Enter shot:values Esc", edit);
  EXPECT_EQ(dropped.status, 0);
  EXPECT_EQ(dropped.shots.at("again"), dropped.shots.at("menu"));
  Show(dropped.shots.at("values"));
  ExpectNumberDetail(1, 101);
  EXPECT_EQ(game_.Read("DATA1.SAV"), "efg");

  const RunResult saved = RunInProcess(game_, "Enter shot:edit \"S\" \"p\" Enter shot:values Esc", edit);
  EXPECT_EQ(saved.status, 0);
  Show(saved.shots.at("values"));
  ExpectNumberDetail(1, 99);
  EXPECT_EQ(game_.Read("DATA1.SAV"), "cfg");
}

TEST_F(EntryBrowserTest, EscEndsInTextModeWithoutSaving) {
  Define(3);
  const RunResult run =
      RunInProcess(game_, "Enter shot:edit Esc", [](const std::string&) { editor::ValueByte(2) = "!"; });
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.graphicsAtEnd);
  EXPECT_EQ(game_.Read("DATA1.SAV"), "efg");
  EXPECT_EQ(RunReplay(game_, "Enter Down Esc").status, 0);
}

TEST_F(EntryBrowserTest, NoEntriesShowsAnEmptyListAndTakesOnlyPAndEsc) {
  game_.Definition(DefinitionSource({}));
  game_.Write("DATA1.SAV", "keep");
  const RunResult run =
      RunReplay(game_, "shot:menu Enter shot:empty Up Down \"Ss\" Enter F1 shot:same \"p\" shot:back Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("same"), run.shots.at("empty"));
  EXPECT_EQ(run.shots.at("back"), run.shots.at("menu"));
  EXPECT_EQ(game_.Read("DATA1.SAV"), "keep");
  Show(run.shots.at("empty"));
  EXPECT_TRUE(BoxIs(24, 96, 268, 351, Green));
  EXPECT_TRUE(BoxIs(296, 88, 608, 184, Brown));
}

TEST_F(EntryBrowserTest, BadPositionEndsOnTheFatalScreenLeavingTheFile) {
  Define(3);
  // zarn make refuses position 0, so the definition is patched.
  std::string cfg = game_.Read("ZARN.CFG");
  const std::string record = "Entry 02\r\n2\r\n";
  cfg.replace(cfg.find(record), record.size(), "Entry 02\r\n0\r\n");
  game_.Write("ZARN.CFG", cfg);
  const RunResult run = RunReplay(game_, "Enter Esc");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.out.find("Error code -  63 \n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("DATA1.SAV"), std::string::npos) << run.err;
  EXPECT_EQ(game_.Read("DATA1.SAV"), "efg");
}

// The detail panel for each kind and width, on one entry set up in place.
TEST(EntryBrowserDetail, ShowsKindMaximumAndValue) {
  struct Case {
    const char* what;
    std::int16_t kind;
    std::int32_t max;
    std::function<void()> value;
    std::string label, maximum;
    std::function<void()> expectValue;
  };
  const std::string bar(38, ' ');
  const auto number = [](const std::string& text) {
    return [text] { EXPECT_TRUE(ShowsText(65, 10, Yellow, Brown, text)); };
  };
  const auto bracketed = [](const std::string& text, int close) {
    return [text, close] {
      EXPECT_TRUE(ShowsText(39, 11, White, Brown, "["));
      EXPECT_TRUE(ShowsText(40, 11, Yellow, Brown, text));
      EXPECT_TRUE(ShowsText(close, 11, White, Brown, "]"));
    };
  };
  const Case cases[] = {
      {"byte 255", 0, 255, [] { editor::ValueByte(1) = "\xFF"; }, "수치  ", "255", number(" 255")},
      {"word -1", 0, 256, [] { editor::ValueWord(1) = -1; }, "수치  ", "256", number("-1")},
      {"word 32767", 0, 32767, [] { editor::ValueWord(1) = 32767; }, "수치  ", "32767", number(" 32767")},
      {"long above 32767", 0, 32768, [] { editor::ValueLong(1) = 70000; }, "수치  ", "32768", number(" 70000")},
      {"long, negative maximum", 0, -1, [] { editor::ValueLong(1) = -2147483647 - 1; }, "수치  ", "-1",
       number("-2147483648")},
      {"string of 5 bytes", 1, 8, [] { editor::ValueText(1) = "abcde"; }, "문자열", "8자", bracketed("abcde", 45)},
      {"empty string", 1, 0, [] { editor::ValueText(1) = ""; }, "문자열", "0자", bracketed("", 40)},
      // Longer values show what fits in the value line, in whole characters,
      // and leave the panel's frame and the screen around it alone.
      {"string longer than the value line", 1, 100, [] { editor::ValueText(1) = std::string(100, 'a'); }, "문자열",
       "100자",
       [bracketed] {
         bracketed(std::string(36, 'a'), 76)();
         EXPECT_TRUE(BoxIs(613, 84, 613, 189, White));
         EXPECT_TRUE(BoxIs(618, 80, 639, 479, Black));  // nothing else was drawn here
         EXPECT_TRUE(BoxIs(296, 176, 600, 188, Brown));
       }},
      {"cut before a two-byte character", 1, 40, [] { editor::ValueText(1) = std::string(35, 'a') + J("가나"); },
       "문자열", "40자", bracketed(std::string(35, 'a'), 75)},
      {"reference", 2, 77, [] {}, "참조  ", "*", [] { EXPECT_TRUE(ShowsText(65, 10, Yellow, Brown, " * ")); }},
      {"item byte 0", 3, 0, [] { editor::ValueItem(1) = std::string(1, '\0'); }, "아이템", "*",
       bracketed(Padded("First item", 30), 70)},
      {"item byte 255", 3, 0, [] { editor::ValueItem(1) = "\xFF"; }, "아이템", "*",
       bracketed(Padded("Last item", 30), 70)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    editor::CreateGlobalTables();
    editor::EntryCount = 1;
    editor::EntryName(1) = J("HP 체력");
    editor::EntryKind(1) = c.kind;
    editor::EntryMax(1) = c.max;
    editor::SaveName(4) = "SLOT4.SAV";
    editor::ItemName(1) = "First item";
    editor::ItemName(256) = "Last item";
    c.value();
    const auto shots = RunScreen("shot:detail \"P\"", [] { editor::BrowseEntries(4); });
    Show(shots.at("detail"));
    const std::string tag = J("항목 [HP 체..]");
    EXPECT_TRUE(ShowsText(39, 7, White, Brown, "SAVE FILE : SLOT4.SAV"));
    EXPECT_TRUE(ShowsText(39, 8, White, Brown, tag + J("의 형태 : " + c.label)));
    EXPECT_TRUE(ShowsText(39, 9, White, Brown, tag + J("의 최대 값 : ") + Padded(J(c.maximum), 11)));
    EXPECT_TRUE(ShowsText(39, 10, White, Brown, tag + J("의 현재 값 :")));
    c.expectValue();
    if (c.kind == 0 || c.kind == 2) {
      EXPECT_TRUE(ShowsText(39, 11, Yellow, Brown, bar));
    }
  }
}

TEST(EntryTag, KeepsTwoByteCharactersWhole) {
  const struct {
    std::string name;
    int n;
    std::string tag;
  } cases[] = {
      {Padded("Gold coins", 30), 4, "[Gold...]"},
      {Padded("Go", 30), 4, "[Go  ...]"},
      {"Go", 4, "[Go  ...]"},
      {Padded(J("체력"), 30), 4, J("[체력...]")},
      {Padded(J("HP 체력"), 30), 4, J("[HP 체..]")},
      {Padded(J("금 화"), 30), 4, J("[금 화..]")},
      {Padded(J("ABCDEFGHIJKLM가나"), 30), 14, J("[ABCDEFGHIJKLM가..]")},
      {Padded(J("가나다라마바사아"), 30), 14, J("[가나다라마바사...]")},
  };
  for (const auto& c : cases) {
    const std::string tag = editor::EntryTag(c.name, c.n);
    EXPECT_EQ(tag, c.tag);
    EXPECT_EQ(tag.size(), static_cast<std::size_t>(c.n + 5));
  }
}

// A save name too long for the detail panel is cut there in whole
// characters; nothing else on the screen changes with its length.
TEST(DetailPanel, LongSaveNameIsCutInWholeCharacters) {
  const auto browse = [](const std::string& name) {
    editor::CreateGlobalTables();
    editor::EntryCount = 2;
    editor::EntryName(1) = "First";
    editor::EntryName(2) = "Second";
    editor::EntryMax(1) = editor::EntryMax(2) = 255;
    editor::SaveName(4) = name;
    return RunScreen("shot:detail \"P\"", [] { editor::BrowseEntries(4); }).at("detail");
  };
  std::string syllables;
  for (int k = 0; k < 100; ++k) syllables += J("가");
  const struct {
    std::string name;
    std::string shown;
  } cases[] = {
      {"a" + syllables, "a" + syllables.substr(0, 24)},  // 25 of the 26 bytes: no half syllable
      {syllables, syllables.substr(0, 26)},
      {std::string(200, 'x'), std::string(26, 'x')},
  };
  const Screen blank = browse("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const Screen screen = browse(c.name);
    Show(screen);
    EXPECT_TRUE(ShowsText(39, 7, White, Brown, "SAVE FILE : " + c.shown));
    EXPECT_TRUE(
        ShowsText(39 + 12 + static_cast<int>(c.shown.size()), 7, White, Brown, std::string(26 - c.shown.size(), ' ')));
    // Outside the name's row inside the panel, every pixel is as with no name.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const bool nameRow = y >= 96 && y < 112 && x >= 304 && x < 608;
        if (!nameRow) {
          ASSERT_EQ(screen[y * 640 + x], blank[y * 640 + x]) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace screens
