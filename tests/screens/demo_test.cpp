// SPDX-License-Identifier: GPL-2.0-or-later
// The demo game as built: its ZARN.CFG loads with every kind of entry and a
// full item table in code order, and its save files hold the values that
// examples/demo/layout.md lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "screen_check.h"
#include "storage/game_folder.h"

namespace screens {
namespace {

namespace fs = std::filesystem;

// The tests read the demo game from the build tree, so it has to be built before they run.
const std::string DemoDir = std::string(ZARN_BINARY_DIR) + "/examples/demo/game";

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test works on its own copy, so the writes made below never reach the built demo that
    // the other tests start from.
    fs::copy(DemoDir, game_.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  GameDir game_;
};

TEST_F(DemoTest, DefinitionHasTheFixedLayoutAndEveryKind) {
  const std::string cfg = game_.Read("ZARN.CFG");
  std::size_t lines = 0;
  // The search resumes two bytes past each match, so an empty line counts too. A lone line feed is
  // not counted.
  for (std::size_t at = cfg.find("\r\n"); at != std::string::npos; at = cfg.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 2050u);
  EXPECT_EQ(cfg.substr(cfg.size() - 2), "\r\n");

  // Running in this process leaves the loaded definition in the editor's globals, which the checks
  // below read directly.
  const RunResult run = RunInProcess(game_, "Esc");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(editor::GameTitle, J("달무리 성의 모험  -  세이브 편집"));
  EXPECT_EQ(editor::EntryCount, 24);
  EXPECT_EQ(editor::HelpLineCount, 24);
  EXPECT_EQ(editor::ItemCount, 256);
  // Rows count from 1 and codes from 0: row 1 holds code 0 and row 256 holds code 255.
  for (int k = 1; k <= 256; ++k) EXPECT_EQ(editor::ItemCode(k), k - 1) << "item row " << k;

  std::set<int> kinds, widths;
  bool negativeMax = false, wideMax = false;
  for (int i = 1; i <= editor::EntryCount; ++i) {
    kinds.insert(editor::EntryKind(i));
    // Only for kind 0 does the maximum set a width; for a string, for example, it is a length.
    if (editor::EntryKind(i) != 0) continue;
    widths.insert(editor::ValueWidth(editor::EntryMax(i)));
    // A negative maximum and one above 32767 both mean four bytes, so the set of widths alone
    // could not show that the demo has both.
    negativeMax = negativeMax || editor::EntryMax(i) < 0;
    wideMax = wideMax || editor::EntryMax(i) > 32767;
  }
  EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));
  EXPECT_EQ(widths, (std::set<int>{1, 2, 4}));
  EXPECT_TRUE(negativeMax);
  EXPECT_TRUE(wideMax);

  for (int s = 1; s <= 10; ++s) {
    const bool present = s == 1 || s == 2 || s == 4;
    EXPECT_EQ(fs::exists(game_.Path() + "/" + editor::SaveName(s)), present) << "slot " << s;
  }
}

// The values of layout.md, entry by entry: numbers, then the two strings,
// the seven item bytes, and the diary line.
TEST_F(DemoTest, SaveFilesHoldTheDocumentedValues) {
  const struct {
    int slot;
    std::string hero, companion, diary;
    std::int32_t numbers[12];  // entries 3..11 and 21, 22 in order, 12 = fame
    unsigned char items[7];
  } saves[] = {
      {1,
       "한별",
       "Tori",
       "성문 앞에서 쉬는 중",
       {12, 230, 300, 85, 40, 35, 17, 15230, 48210, 3, 754, 120},
       {0x25, 0x63, 0x74, 0x85, 0xB6, 0xD2, 0x00}},
      {2,
       "달이",
       "Mimi",
       "여행을 떠난다",
       {1, 50, 50, 10, 12, 10, 5, 100, 0, 0, 3, 0},
       {0x01, 0x61, 0x00, 0x81, 0x00, 0xD0, 0xD0}},
      {4,
       "서리별",
       "Tori",
       "탑 꼭대기 서리 용 앞",
       {99, 999, 999, 500, 255, 230, 99, 100000, 9999999, 9, 32767, -3500},
       {0xFF, 0x6F, 0x7E, 0x8F, 0xCA, 0xDF, 0xFB}},
  };
  // This run fills the definition tables that SaveName, ReadValues and the value accessors depend
  // on.
  ASSERT_EQ(RunInProcess(game_, "Esc").status, 0);
  const int numberEntries[12] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 21, 22, 12};
  // The padding is applied after conversion to Johab, so n counts bytes: "한별" takes 4 and is
  // followed by 6 zero bytes in a field of 10.
  const auto padded = [](const std::string& utf8, std::size_t n) {
    std::string text = J(utf8);
    text.resize(n, '\0');
    return text;
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.slot);
    ASSERT_EQ(storage::UseGameFolder(game_.Path()), "");
    const std::string before = game_.Read(fs::path(editor::SaveName(save.slot)).filename());
    editor::ReadValues(save.slot);
    EXPECT_EQ(editor::ValueText(1), padded(save.hero, 10));
    EXPECT_EQ(editor::ValueText(2), padded(save.companion, 8));
    EXPECT_EQ(editor::ValueText(23), padded(save.diary, 20));
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(editor::NumberValue(numberEntries[k]), save.numbers[k]) << "entry " << numberEntries[k];
    for (int k = 0; k < 7; ++k) {
      // Plain char may be signed, and 0xFF would then compare as -1 instead of 255.
      EXPECT_EQ(static_cast<unsigned char>(editor::ValueItem(14 + k).str()[0]), save.items[k]) << "entry " << 14 + k;
    }
    // Writing back unedited values must reproduce the file byte for byte.
    editor::WriteValues(save.slot);
    EXPECT_EQ(game_.Read(fs::path(editor::SaveName(save.slot)).filename()), before);
  }
  // The chosen folder outlives the test body, so it is reset here for whatever runs next.
  storage::UseGameFolder("");
}

TEST_F(DemoTest, OpensInTheEntryBrowserThroughTheReplayHarness) {
  // Eleven Downs lead from entry 1 to entry 12, the fame. After "p" the menu starts at slot 1
  // again, and three Downs reach slot 4, passing slot 3, which has no save.
  const RunResult run = RunReplay(game_,
                                  "Enter shot:entries Down Down Down Down Down Down Down Down Down Down "
                                  "Down shot:fame \"p\" Down Down Down Enter shot:late Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("fame"));
  // The leading blank is the sign's place, which a negative number fills with its minus.
  EXPECT_TRUE(ShowsText(65, 10, 14, 6, " 120"));
  Show(run.shots.at("late"));
  EXPECT_TRUE(ShowsText(39, 7, 15, 6, "SAVE FILE : DALMURI4.SAV"));
  EXPECT_TRUE(ShowsText(40, 11, 14, 6, J("서리별") + std::string(4, '\0')));
}

}  // namespace
}  // namespace screens
