// SPDX-License-Identifier: GPL-2.0-or-later
// The main screen's frame, the save-slot menu, its status line and the
// missing-file popup, pixel by pixel, mostly as a user meets them through
// zarnedit-replay.
#include "editor/main_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/model/globals.h"
#include "screen_check.h"
#include "storage/game_folder.h"

namespace screens {
namespace {

namespace fs = std::filesystem;

constexpr int Grey = 7, Black = 0, White = 15, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, DarkGrey = 8,
              Yellow = 14;

const std::string Title = J("시험용 게임");
const std::string NoSave = J("세이브 화일이 없습니다.");
const std::string Legend = J("   [ESC] - 종료    [F1] - 도움말    [S] - 저장    [P] - 세이브 화일 선택");
const std::string Heading = J("*세이브 화일을 선택하세요.");

std::string SlotText(int k) { return std::to_string(k) + J("번 SAVE FILE"); }

// Slot 1 has a save file, slot 2 none, and slot 3's name is a directory.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Definition(DefinitionSource(NumberedEntries(3)));
    game_.Write("DATA1.SAV", "abc");
    fs::create_directory(game_.Path() + "/DATA3.SAV");
  }
  GameDir game_;
};

// The menu with `sel` highlighted, every row in its place and colour.
void ExpectMenu(int sel) {
  EXPECT_TRUE(ShowsGlyphs(208, 96, Yellow, Heading));
  for (int k = 1; k <= 10; ++k) {
    const int x = k == 10 ? 252 : 256;
    EXPECT_TRUE(ShowsGlyphs(x, 128 + 16 * (k - 1), k == sel ? White : DarkGrey, SlotText(k))) << "slot " << k;
  }
  EXPECT_TRUE(ShowsGlyphs(260, 304, sel == 11 ? White : DarkGrey, J("DOS로 돌아감")));
}

// The status line: msg centred by byte length, yellow on a green bar over
// cell columns 3..78 of row 24.
void ExpectStatus(const std::string& msg) {
  const int column = (80 - static_cast<int>(msg.size())) / 2;
  EXPECT_TRUE(ShowsText(column, 24, Yellow, Green, msg));
  EXPECT_TRUE(BoxIs(16, 368, 8 * column - 9, 383, Green));
  EXPECT_TRUE(BoxIs(8 * (column + static_cast<int>(msg.size())) - 8, 368, 623, 383, Green));
  EXPECT_EQ(Pixel(15, 375), Cyan);
  EXPECT_EQ(Pixel(624, 375), Cyan);
}

TEST_F(MenuTest, FrameIsDrawnPixelForPixel) {
  const RunResult run = RunReplay(game_, "shot:menu Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("menu"));

  // Desktop: grey, raised edge; the edge's right and bottom lie off screen
  // except the dark column 639.
  EXPECT_EQ(Pixel(300, 470), Grey);
  EXPECT_EQ(Pixel(300, 479), Grey);
  EXPECT_TRUE(BoxIs(0, 0, 1, 479, White));
  EXPECT_TRUE(BoxIs(0, 0, 638, 1, White));
  EXPECT_EQ(Pixel(639, 0), White);
  EXPECT_TRUE(BoxIs(639, 1, 639, 479, Black));

  // Title bar: blue, double line raised outside.
  EXPECT_TRUE(BoxIs(8, 16, 632, 18, Blue));
  EXPECT_TRUE(BoxIs(40, 20, 100, 44, Blue));
  EXPECT_TRUE(BoxIs(7, 15, 632, 15, White));
  EXPECT_TRUE(BoxIs(7, 15, 7, 49, White));
  EXPECT_TRUE(BoxIs(8, 49, 633, 49, Black));
  EXPECT_TRUE(BoxIs(633, 15, 633, 49, Black));
  EXPECT_TRUE(BoxIs(11, 19, 629, 19, Black));
  EXPECT_TRUE(BoxIs(11, 19, 11, 45, Black));
  EXPECT_TRUE(BoxIs(12, 45, 629, 45, White));
  EXPECT_TRUE(BoxIs(629, 20, 629, 45, White));
  EXPECT_TRUE(ShowsGlyphs((639 - 8 * static_cast<int>(Title.size())) / 2, 25, White, Title));

  // The button: grey, raised bevel, a black X.
  EXPECT_TRUE(BoxIs(17, 25, 32, 26, Grey));
  EXPECT_TRUE(BoxIs(15, 23, 16, 40, White));
  EXPECT_TRUE(BoxIs(15, 23, 33, 23, White));
  EXPECT_TRUE(BoxIs(34, 23, 34, 41, Black));
  EXPECT_TRUE(BoxIs(16, 41, 34, 42, Black));
  EXPECT_TRUE(ShowsGlyphs(20, 25, Black, "X"));

  // Footer: magenta, double line sunken outside, three yellow lines.
  EXPECT_TRUE(BoxIs(7, 399, 632, 399, Black));
  EXPECT_TRUE(BoxIs(8, 469, 633, 469, White));
  EXPECT_TRUE(BoxIs(633, 399, 633, 469, White));
  EXPECT_TRUE(BoxIs(11, 403, 629, 403, White));
  EXPECT_TRUE(BoxIs(12, 465, 629, 465, Black));
  EXPECT_TRUE(BoxIs(8, 400, 632, 402, Magenta));
  EXPECT_EQ(editor::MakerNotice.size(), 69u);
  EXPECT_TRUE(ShowsGlyphs(16, 409, Yellow, editor::MakerNotice));
  EXPECT_TRUE(ShowsGlyphs(16, 425, Yellow, "The footer line of the test game"));
  EXPECT_TRUE(ShowsGlyphs(16, 441, Yellow, Legend));

  // Work panel: cyan, sunken bevel whose light bottom pair is rows 384, 385.
  EXPECT_TRUE(BoxIs(8, 64, 8, 384, Black));
  EXPECT_TRUE(BoxIs(9, 64, 9, 383, Black));
  EXPECT_TRUE(BoxIs(8, 64, 631, 64, Black));
  EXPECT_TRUE(BoxIs(8, 65, 630, 65, Black));
  EXPECT_TRUE(BoxIs(632, 64, 632, 384, White));
  EXPECT_TRUE(BoxIs(631, 65, 631, 384, White));
  EXPECT_TRUE(BoxIs(9, 384, 632, 385, White));
  EXPECT_EQ(Pixel(8, 385), White);
  EXPECT_TRUE(BoxIs(10, 66, 630, 90, Cyan));

  ExpectMenu(1);
  ExpectStatus("DATA1.SAV");
}

TEST_F(MenuTest, HighlightWrapsAndStatusFollowsTheFiles) {
  const RunResult run = RunReplay(game_,
                                  "shot:first Up shot:dos Down shot:back Down shot:missing Down shot:dir "
                                  "Up Up Up Up shot:ten Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("back"), run.shots.at("first"));

  Show(run.shots.at("dos"));
  ExpectMenu(11);
  ExpectStatus(J("도스로 빠져나감"));

  Show(run.shots.at("missing"));
  ExpectMenu(2);
  ExpectStatus(J("세이브 화일 없음"));

  Show(run.shots.at("dir"));  // a directory is no save file
  ExpectMenu(3);
  ExpectStatus(J("세이브 화일 없음"));

  Show(run.shots.at("ten"));
  ExpectMenu(10);
  ExpectStatus(J("세이브 화일 없음"));
}

TEST_F(MenuTest, MissingFilePopupBeepsAndRestoresTheScreenExactly) {
  const RunResult run = RunReplay(game_,
                                  "Down shot:before Enter shot:popup byte:97 shot:after "
                                  "Down Enter shot:dirpopup Space shot:dirafter Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "beep\nbeep\n");
  EXPECT_EQ(run.shots.at("after"), run.shots.at("before"));
  EXPECT_NE(run.shots.at("dirafter"), run.shots.at("before"));  // slot 3 highlighted now

  const Screen& before = run.shots.at("before");
  const Screen& popup = run.shots.at("popup");
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (x >= 23 && x <= 609 && y >= 207 && y <= 257) continue;
      ASSERT_EQ(popup[y * 640 + x], before[y * 640 + x]) << "outside the popup at " << x << "," << y;
    }
  }
  Show(popup);
  EXPECT_TRUE(BoxIs(24, 208, 608, 210, Red));
  EXPECT_TRUE(BoxIs(23, 207, 608, 207, White));
  EXPECT_TRUE(BoxIs(23, 207, 23, 257, White));
  EXPECT_TRUE(BoxIs(24, 257, 609, 257, Black));
  EXPECT_TRUE(BoxIs(609, 207, 609, 257, Black));
  EXPECT_TRUE(BoxIs(27, 211, 605, 211, Black));
  EXPECT_TRUE(BoxIs(28, 253, 605, 253, White));
  const int column = (80 - static_cast<int>(NoSave.size())) / 2;
  EXPECT_TRUE(ShowsGlyphs(8 * column - 8, 224, Yellow, NoSave));

  Show(run.shots.at("dirpopup"));
  EXPECT_TRUE(ShowsGlyphs(8 * column - 8, 224, Yellow, NoSave));
}

TEST_F(MenuTest, EscAndBackToDosEndTheProgramTouchingNoFile) {
  for (const char* script : {"Esc", "Up Enter", "Down Down Esc", "Down Enter Space Esc"}) {
    SCOPED_TRACE(script);
    const RunResult run = RunReplay(game_, script);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(game_.Read("DATA1.SAV"), "abc");
    EXPECT_FALSE(fs::exists(game_.Path() + "/DATA2.SAV"));
  }
}

TEST_F(MenuTest, EscLeavesGraphicsMode) {
  const RunResult run = RunInProcess(game_, "Esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.graphicsAtEnd);
}

// The existence test runs again at Enter: a file deleted while the menu
// shows is reported, one created is accepted.
TEST_F(MenuTest, FileTestRunsAgainAtEnter) {
  const RunResult gone = RunInProcess(game_, "shot:delete Enter shot:popup Space Esc", [this](const std::string& name) {
    if (name == "delete") fs::remove(game_.Path() + "/DATA1.SAV");
  });
  EXPECT_EQ(gone.status, 0);
  Show(gone.shots.at("popup"));
  EXPECT_TRUE(BoxIs(24, 208, 608, 210, Red));

  const RunResult created =
      RunInProcess(game_, "Down shot:create Enter shot:entries Esc", [this](const std::string& name) {
        if (name == "create") game_.Write("DATA2.SAV", "xyz");
      });
  EXPECT_EQ(created.status, 0);
  Show(created.shots.at("entries"));
  EXPECT_EQ(Pixel(300, 100), 6);  // the entry browser's detail panel
}

// Accepting a slot erases the heading, the menu and the status line.
TEST(ChooseSaveSlot, AcceptClearsTheWorkPanel) {
  GameDir game;
  game.Write("DATA1.SAV", "");
  editor::CreateGlobalTables();
  editor::GameTitle = "Title";
  for (int s = 1; s <= 10; ++s) editor::SaveName(s) = "DATA" + std::to_string(s) + ".SAV";
  int slot = 0;
  ASSERT_EQ(storage::UseGameFolder(game.Path()), "");
  const auto shots = RunScreen("Down Up Enter", [&slot] {
    editor::DrawMainScreen();
    slot = editor::ChooseSaveSlot();
  });
  storage::UseGameFolder("");
  EXPECT_EQ(slot, 1);
  Show(shots.at("end"));
  EXPECT_TRUE(BoxIs(16, 80, 624, 383, Cyan));
}

TEST(MainScreen, TitleAndMessagesAreCentredByByteLength) {
  editor::CreateGlobalTables();
  const auto shots = RunScreen("", [] {
    editor::GameTitle = std::string(79, 'W');
    editor::DrawMainScreen();
    editor::StatusLine("sixteen bytes!!!");
  });
  Show(shots.at("end"));
  // The title starts at x = 3; the button covers it from x = 15 to 34.
  EXPECT_TRUE(ShowsGlyphs(3, 25, White, "W"));
  EXPECT_TRUE(ShowsGlyphs(35, 25, White, std::string(75, 'W')));
  EXPECT_FALSE(ShowsGlyphs(36, 25, White, std::string(75, 'W')));
  EXPECT_TRUE(ShowsText(32, 24, Yellow, Green, "sixteen bytes!!!"));

  const auto empty = RunScreen("", [] {
    editor::GameTitle = "";
    editor::DrawMainScreen();
    editor::StatusLine("");
  });
  Show(empty.at("end"));
  EXPECT_TRUE(BoxIs(40, 20, 628, 44, Blue));
  EXPECT_TRUE(BoxIs(16, 368, 623, 383, Cyan));
}

}  // namespace
}  // namespace screens
