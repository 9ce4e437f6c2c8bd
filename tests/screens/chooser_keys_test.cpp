// SPDX-License-Identifier: GPL-2.0-or-later
// The folder chooser as a file manager: natural order, Home, End, PageUp,
// PageDown and type-ahead on a table of names (CP949 bytes among them), and
// the recent games listed first and remembered between runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/colours.h"
#include "editor/folder_chooser.h"
#include "screen_check.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

TEST(NaturalLess, SortsDigitRunsByValueAndLettersInEitherCase) {
  const std::vector<std::string> want = {"a",      "B",     "dir",    "dir01", "dir1", "dir2",     "Dir3", "dir10",
                                         "dir10a", "dir11", "dir100", "x9y",   "x10y", "\xC7\xD1", "한글"};
  std::vector<std::string> names = want;
  std::reverse(names.begin(), names.end());
  std::sort(names.begin(), names.end(), editor::NaturalLess);
  EXPECT_EQ(names, want);
}

std::string Row(const std::string& johab) {
  std::string row = johab;
  row.resize(72, ' ');
  return row;
}

// The highlighted row shows `name` (UTF-8) as a folder.
bool Highlighted(const Screen& screen, int row, const std::string& name) {
  Show(screen);
  return ShowsText(5, row, White, Blue, Row(J(" " + name + "/")));
}

class ChooserKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Definition(DefinitionSource(NumberedEntries(3)));
    folder_ = game_.Path() + "/games";
    // 20 folders: f1..f17 in natural order, then two in either case, then a
    // Korean name in CP949.
    for (int k = 1; k <= 17; ++k) fs::create_directories(folder_ + "/f" + std::to_string(k));
    fs::create_directories(folder_ + "/Star");
    fs::create_directories(folder_ + "/stone");
    fs::create_directories(folder_ + "/\xC7\xD1\xB1\xDB");  // 한글 in CP949
  }
  GameDir game_;
  std::string folder_;
};

TEST_F(ChooserKeys, MoveAndTypeAhead) {
  struct Case {
    const char* keys;
    int row;           // of the highlight
    std::string name;  // highlighted
  };
  const std::vector<Case> cases = {
      {"", 9, "f1"},
      {"Down Down", 11, "f3"},
      {"End", 22, "한글"},  // the CP949 name, shown from its bytes
      {"End Home", 9, "f1"},
      {"PageDown", 22, "f15"},            // 14 rows on
      {"PageDown PageDown", 22, "한글"},  // no further than the last
      {"End PageUp", 9, "f6"},
      {"PageUp", 9, "f1"},
      {"\"s\"", 22, "Star"},          // either case
      {"\"s\" \"s\"", 22, "stone"},   // the same letter again: the next
      {"\"st\" \"o\"", 22, "stone"},  // more letters narrow
      {"\"f1\" \"7\"", 22, "f17"},
      {"\"sx\"", 22, "Star"},  // no name: a new search from x, none
      {"\"s\" Down \"s\"", 22, "stone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string chosen;
    const auto shots = RunScreen(std::string(c.keys) + " shot:at Enter shot:in Esc",
                                 [&] { chosen = editor::ChooseGameFolder(folder_); });
    ASSERT_TRUE(shots.contains("at"));
    EXPECT_TRUE(Highlighted(shots.at("at"), c.row, c.name));
  }
  // Enter opens the CP949 folder by its bytes: its name ends the path line.
  const auto shots = RunScreen("End Enter shot:in Esc", [&] { editor::ChooseGameFolder(folder_); });
  Show(shots.at("in"));
  EXPECT_TRUE(ShowsText(4 + static_cast<int>(J(folder_ + "/한글").size()) - 2, 7, White, Cyan, J("글")));
}

// The game opened is remembered: the next start from the desktop begins in
// its folder with it first in the list, and Enter there opens it.
TEST_F(ChooserKeys, RecentGamesComeFirstAndTheChooserStartsWhereTheLastOneIs) {
  const std::string home = game_.Path() + "/home", state = game_.Path() + "/state";
  fs::create_directories(home);
  fs::create_directories(game_.Path() + "/start");
  fs::copy_file(game_.Path() + "/ZARN.CFG", folder_ + "/f2/ZARN.CFG");
  fs::copy_file(game_.Path() + "/ZARN.CFG", folder_ + "/Star/ZARN.CFG");
  const ReplayArguments desktop{"--desktop", "", "HOME='" + home + "' XDG_STATE_HOME='" + state + "'",
                                game_.Path() + "/start"};
  for (const std::string& game : {folder_ + "/Star", folder_ + "/f2"}) {
    ReplayArguments opened = desktop;
    opened.game = "'" + game + "'";
    ASSERT_EQ(RunReplay(game_, "Esc", opened).status, 0);
  }
  std::ifstream in(state + "/zarnedit/state");
  const std::string remembered((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(remembered, "folder=" + folder_ + "\ngame=" + folder_ + "/f2\ngame=" + folder_ + "/Star\n");

  const RunResult run = RunReplay(game_, "shot:start Down Enter shot:opened Esc", desktop);
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("start"));
  const std::string mark = J(" 최근 ");
  EXPECT_TRUE(ShowsText(5, 9, White, Blue, mark + J(folder_ + "/f2")));
  EXPECT_TRUE(ShowsText(5, 10, Blue, Cyan, mark + J(folder_ + "/Star")));
  EXPECT_TRUE(ShowsText(5, 11, Black, Cyan, Row(J(" f1/"))));  // then the folder it starts in
  Show(run.shots.at("opened"));
  EXPECT_TRUE(ShowsGlyphs((639 - 8 * static_cast<int>(J("시험용 게임").size())) / 2, 25, White, J("시험용 게임")));
}

}  // namespace
}  // namespace screens
