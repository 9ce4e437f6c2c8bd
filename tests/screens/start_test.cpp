// SPDX-License-Identifier: GPL-2.0-or-later
// Starting as from a desktop menu, through the replay harness: the folder
// chooser walked with its keys and checked on its screenshots, the text
// screen's messages shown on the graphics screen, and the GAME argument.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "display/colours.h"
#include "editor/folder_chooser.h"
#include "screen_check.h"
#include "storage/faults.h"
#include "storage/folder_list.h"
#include "tests/support/in_child.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

// A list row of the chooser as it stands on the screen: from cell column 5,
// 72 columns wide.
std::string Row(const std::string& johab) {
  std::string row = johab;
  row.resize(72, ' ');
  return row;
}

bool ShowsRow(const Screen& screen, int row, const std::string& utf8, bool highlighted, int colour = Black) {
  Show(screen);
  return ShowsText(5, row, highlighted ? White : colour, highlighted ? Blue : Cyan, Row(J(utf8)));
}

class StartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Definition(DefinitionSource(NumberedEntries(3)));
    home_ = game_.Path() + "/home";
    for (const char* folder : {"a game", "b", "한글 폴더", ".hidden", "empty"})
      fs::create_directories(home_ + "/" + folder);
    fs::copy_file(game_.Path() + "/ZARN.CFG", home_ + "/a game/zarn.cfg");
    std::ofstream(home_ + "/notes.txt") << "not a folder\n";
    fs::create_directories(game_.Path() + "/start");
  }
  // Runs the harness as if from the desktop, in a folder without ZARN.CFG,
  // with HOME set to the scratch home.
  RunResult FromDesktop(const std::string& script, const std::string& game = "") {
    return RunReplay(
        game_, script,
        {"--desktop", game, "HOME='" + home_ + "' XDG_CONFIG_HOME= XDG_STATE_HOME=", game_.Path() + "/start"});
  }

  GameDir game_;
  std::string home_;
};

TEST_F(StartTest, FolderChooserWalksFoldersAndOpensTheChosenGame) {
  const RunResult run = FromDesktop(
      "shot:home Down shot:b Enter shot:inside Backspace shot:back Up Up shot:wrapped Down Enter shot:game "
      "Enter shot:menu Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  for (const char* shot : {"home", "b", "inside", "back", "wrapped", "game", "menu"}) {
    ASSERT_TRUE(run.shots.contains(shot)) << shot;
  }
  // The home folder: its folders, not the hidden one and not a plain file.
  const Screen& home = run.shots.at("home");
  EXPECT_TRUE(ShowsRow(home, 9, " a game/", true));
  EXPECT_TRUE(ShowsRow(home, 10, " b/", false));
  EXPECT_TRUE(ShowsRow(home, 11, " empty/", false));
  EXPECT_TRUE(ShowsRow(home, 12, " 한글 폴더/", false));
  EXPECT_TRUE(ShowsRow(home, 13, "", false));
  Show(home);
  std::string path = home_;
  path.resize(74, ' ');
  EXPECT_TRUE(ShowsText(4, 7, White, Cyan, path));
  EXPECT_TRUE(ShowsText(4, 6, Yellow, Cyan, J("*게임 폴더를 선택하세요."))) << "the heading";

  EXPECT_TRUE(ShowsRow(run.shots.at("b"), 9, " a game/", false));
  EXPECT_TRUE(ShowsRow(run.shots.at("b"), 10, " b/", true));
  // Inside the empty folder b, and back out with the highlight on b.
  EXPECT_TRUE(ShowsRow(run.shots.at("inside"), 9, " (열 수 있는 것이 없습니다)", false, DarkGrey));
  Show(run.shots.at("inside"));
  path = home_ + "/b";
  path.resize(74, ' ');
  EXPECT_TRUE(ShowsText(4, 7, White, Cyan, path));
  EXPECT_TRUE(ShowsRow(run.shots.at("back"), 10, " b/", true));
  // Up from the first row wraps to the last.
  EXPECT_TRUE(ShowsRow(run.shots.at("wrapped"), 12, " 한글 폴더/", true));
  // In "a game" its definition, lower case as on disk, is offered.
  EXPECT_TRUE(ShowsRow(run.shots.at("game"), 9, " zarn.cfg", true));
  // Enter on it opens the game: its main screen, slot 1's file missing.
  Show(run.shots.at("menu"));
  EXPECT_TRUE(ShowsGlyphs((639 - 8 * static_cast<int>(J("시험용 게임").size())) / 2, 25, White, J("시험용 게임")));
  EXPECT_TRUE(ShowsText(32, 24, Yellow, Green, J("세이브 화일 없음")));
}

TEST_F(StartTest, FolderChooserEndsOnEscAndIsNotShownWhereThereIsAGame) {
  RunResult run = FromDesktop("shot:chooser Esc");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.shots.contains("chooser"));
  // With a ZARN.CFG in the current folder, or a GAME, the game opens at once.
  fs::copy_file(game_.Path() + "/ZARN.CFG", game_.Path() + "/start/ZARN.CFG");
  run = FromDesktop("shot:menu Esc");
  EXPECT_EQ(run.status, 0);
  Show(run.shots.at("menu"));
  EXPECT_TRUE(ShowsText(32, 24, Yellow, Green, J("세이브 화일 없음")));
  fs::remove(game_.Path() + "/start/ZARN.CFG");
  run = FromDesktop("shot:menu Esc", "'" + home_ + "/a game'");
  EXPECT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("menu"));
  EXPECT_TRUE(ShowsText(32, 24, Yellow, Green, J("세이브 화일 없음")));
}

// A folder the chooser cannot read (an I/O error injected into its listing)
// is said on the status line and on standard error, and the chooser stays
// where it was.
TEST_F(StartTest, FolderChooserSaysWhenAFolderCannotBeRead) {
  struct Case {
    const char* what;
    storage::faults::Kind kind;
    int error;
    const char* said;
  };
  const Case cases[] = {
      {"opening", storage::faults::Kind::Open, EACCES, "Permission denied"},
      {"reading", storage::faults::Kind::Read, EIO, "Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string chosen = "not returned";
    ::testing::internal::CaptureStderr();
    const auto shots = RunScreen("Down Enter shot:refused Esc", [&] {
      // The calls after those of the home folder's listing are b's.
      storage::faults::Disarm();
      storage::ListFolder(home_);
      storage::faults::Arm(c.kind, storage::faults::Calls(c.kind) + 1, c.error);
      chosen = editor::ChooseGameFolder(home_);
    });
    storage::faults::Disarm();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen, "");
    EXPECT_NE(err.find("zarnedit: " + home_ + "/b: " + c.said), std::string::npos) << err;
    ASSERT_TRUE(shots.contains("refused"));
    EXPECT_TRUE(ShowsRow(shots.at("refused"), 10, " b/", true));
    Show(shots.at("refused"));
    EXPECT_TRUE(ShowsText(27, 24, Yellow, Green, J("이 폴더를 읽을 수 없습니다")));
  }
}

// The status line as the chooser leaves it for a message.
bool SaysOnTheStatusLine(const Screen& screen, const std::string& utf8) {
  Show(screen);
  const std::string johab = J(utf8);
  return ShowsText((80 - static_cast<int>(johab.size())) / 2, 24, Yellow, Green, johab);
}

// A game removed after the chooser listed it (its folder, its ZARN.CFG, a
// recent game's folder) is said on the status line and on standard error
// when Enter takes it, and the chooser stays, showing the folder anew.
TEST_F(StartTest, FolderChooserSaysWhenTheChosenGameIsGone) {
  const std::string recent = game_.Path() + "/recent game";
  struct Case {
    const char* what;
    std::vector<std::string> recent;
    std::string removed;  // at the shot "remove"
    std::string said;
    std::string err;
    const char* row9;  // the list's first row afterwards, and whether highlighted
    bool highlighted;
  };
  const Case cases[] = {
      {"its folder",
       {},
       home_ + "/a game",
       "폴더가 없어져 열 수 없습니다",
       home_ + "/a game: No such file or directory",
       " (열 수 있는 것이 없습니다)",
       false},
      {"its definition",
       {},
       home_ + "/a game/zarn.cfg",
       "ZARN.CFG가 없어져 열 수 없습니다",
       home_ + "/a game/zarn.cfg: no longer there",
       " (열 수 있는 것이 없습니다)",
       false},
      {"a recent game",
       {recent},
       recent,
       "폴더가 없어져 열 수 없습니다",
       recent + ": No such file or directory",
       " a game/",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(home_ + "/a game");
    fs::copy_file(game_.Path() + "/ZARN.CFG", home_ + "/a game/zarn.cfg", fs::copy_options::overwrite_existing);
    fs::create_directories(recent);
    std::string chosen = "not returned";
    ::testing::internal::CaptureStderr();
    const auto shots = RunScreen(
        c.recent.empty() ? "Enter shot:remove Enter shot:said Esc" : "shot:remove Enter shot:said Esc",
        [&] { chosen = editor::ChooseGameFolder(home_, c.recent); },
        [&](const std::string& shot) {
          if (shot == "remove") fs::remove_all(c.removed);
        });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(chosen, "");
    EXPECT_NE(err.find("zarnedit: " + c.err + "\n"), std::string::npos) << err;
    ASSERT_TRUE(shots.contains("said"));
    EXPECT_TRUE(SaysOnTheStatusLine(shots.at("said"), c.said));
    EXPECT_TRUE(ShowsRow(shots.at("said"), 9, c.row9, c.highlighted, DarkGrey));
  }
}

// A folder that may be read but not searched lists names that cannot be
// looked into: the chooser says so, and stays where it was (as the user
// nobody, for root may search any folder).
TEST_F(StartTest, FolderChooserSaysWhenAFolderCannotBeSearched) {
  for (const std::string& folder : {game_.Path(), home_})
    fs::permissions(folder, fs::perms::all, fs::perm_options::add);
  std::ofstream(home_ + "/b/ZARN.CFG") << "x";
  fs::permissions(home_ + "/b", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string err;
  const int status = test_support::InChild(
      [&] {
        const auto shots = RunScreen("Down Enter shot:refused Esc", [&] { editor::ChooseGameFolder(home_); });
        const bool stayed = ShowsRow(shots.at("refused"), 10, " b/", true);
        const bool said = SaysOnTheStatusLine(shots.at("refused"), "이 폴더에 들어갈 권한이 없습니다");
        ::_exit(stayed && said ? 0 : 3);
      },
      true, &err);
  fs::permissions(home_ + "/b", fs::perms::owner_all);
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(err.find("zarnedit: " + home_ + "/b: its names can be read, but not looked into (no search permission)"),
            std::string::npos)
      << err;
}

// Without a terminal the text screen's messages also appear on the
// graphics screen until a key, in yellow on red, with what standard error
// said below them; the exit status stays that of the message.
TEST_F(StartTest, TextScreenMessagesAreShownOnTheGraphicsScreen) {
  const std::string folder = game_.Path() + "/no game here";
  fs::create_directories(folder);
  const std::string cut = game_.Read("ZARN.CFG").substr(0, 200);
  fs::create_directories(game_.Path() + "/cut");
  std::ofstream(game_.Path() + "/cut/ZARN.CFG", std::ios::binary) << cut;
  struct Case {
    const char* what;
    std::string game;
    int status;
    std::vector<std::string> text;  // the text screen's lines, centred from row 13 on
    std::string note;               // the first note
    int noteLines;                  // the notes' lines on the screen
  };
  const Case cases[] = {
      {"missing definition",
       "'" + folder + "'",
       1,
       {"Configuration file not found.", "You must be run ZARN.EXE first."},
       "no ZARN.CFG in " + folder,
       3},  // the folder, then what to do in two lines
      {"fatal error",
       "'" + game_.Path() + "/cut'",
       2,
       {"zarnedit stopped on a run-time failure.", "Error code -  62 ",
        "Maybe, this program has bug(s) or you make a miss(es)."},
       "",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = FromDesktop("shot:message Enter", c.game);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::string out;
    for (const std::string& line : c.text) out += line + "\n";
    EXPECT_EQ(run.out, out);
    ASSERT_TRUE(run.shots.contains("message"));
    Show(run.shots.at("message"));
    const int lines = static_cast<int>(c.text.size()) + 1 + c.noteLines;
    const int top = 14 - (std::min(lines, 14) + 1) / 2;
    for (std::size_t k = 0; k < c.text.size(); ++k) {
      const int row = top + 1 + static_cast<int>(k);
      const int column = (80 - static_cast<int>(c.text[k].size())) / 2;
      EXPECT_TRUE(ShowsGlyphs(8 * column - 8, 16 * row - 16, Yellow, c.text[k])) << c.text[k];
      EXPECT_EQ(Pixel(8 * 4, 16 * row - 16), Red);
    }
    if (!c.note.empty()) {
      EXPECT_TRUE(ShowsGlyphs(8 * 7 - 8, 16 * (top + 1 + static_cast<int>(c.text.size()) + 1) - 16, White, c.note));
      EXPECT_NE(run.err.find("zarnedit: " + c.note + "\n"), std::string::npos) << run.err;
    }
    // Without --desktop the text screen is all there is.
    const RunResult plain = RunReplay(game_, "shot:never", {"", c.game, "", game_.Path() + "/start"});
    EXPECT_EQ(plain.status, c.status);
    EXPECT_EQ(plain.out, out);
    EXPECT_FALSE(plain.shots.contains("never"));
  }
}

TEST_F(StartTest, GameArgumentOfTheReplayHarness) {
  const std::string korean = game_.Path() + "/my games/달무리 1";
  fs::create_directories(korean);
  fs::copy_file(game_.Path() + "/ZARN.CFG", korean + "/ZARN.CFG");
  ASSERT_EQ(::mkfifo((game_.Path() + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string game;
    int status;
    std::string err;  // how standard error begins
  };
  const Case cases[] = {
      {"'" + korean + "'", 0, ""},
      {"'" + korean + "/ZARN.CFG'", 0, ""},
      {"'" + home_ + "/a game/zarn.cfg'", 0, ""},
      {"'" + home_ + "/a game'", 0, ""},
      {"'" + game_.Path() + "/nowhere'", 64,
       "zarnedit-replay: " + game_.Path() + "/nowhere: No such file or directory"},
      {"'" + home_ + "/notes.txt'", 64, "zarnedit-replay: " + home_ + "/notes.txt: not a game folder or its ZARN.CFG"},
      {"'" + game_.Path() + "/fifo'", 64, "zarnedit-replay: " + game_.Path() + "/fifo: neither a folder nor a file"},
      {"'" + home_ + "/b'", 1, "zarnedit: no ZARN.CFG in " + home_ + "/b"},
      {"a b", 64, "zarnedit-replay: more than one GAME\nusage: zarnedit-replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game);
    const RunResult run = RunReplay(game_, "Esc", {"", c.game, "", game_.Path() + "/start"});
    EXPECT_EQ(run.status, c.status);
    std::string err = run.err;
    if (err.starts_with("beep\n")) err = err.substr(5);
    EXPECT_EQ(err.substr(0, c.err.size()), c.err) << run.err;
  }
}

// More folders than the list has rows scroll with the highlight; a name
// too long for its row is cut in whole characters, a path too long for its
// line keeps its end behind "...".
TEST_F(StartTest, FolderChooserScrollsAndCutsLongNames) {
  std::string deep = home_ + "/many";
  while (deep.size() < 90) deep += "/깊은폴더";
  fs::create_directories(deep);
  for (int k = 1; k <= 20; ++k)
    fs::create_directories(deep + "/f" + std::string(k < 10 ? "0" : "") + std::to_string(k));
  // 68 bytes and then a syllable that the cut at 69 would split.
  fs::create_directories(deep + "/" + std::string(68, 'z') + "한글");
  const auto shots = RunScreen("shot:top Up shot:last Up Up Up Up Up Up Up Up Up Up Up Up Up Up shot:scrolled Esc",
                               [&] { editor::ChooseGameFolder(deep); });
  // 21 folders: f01..f20 and the long one, 14 rows.
  EXPECT_TRUE(ShowsRow(shots.at("top"), 9, " f01/", true));
  EXPECT_TRUE(ShowsRow(shots.at("top"), 22, " f14/", false));
  // Up from the first wraps to the last, the long name, which stands on
  // the last row cut to 69 bytes without splitting 한, its slash after them.
  const std::string cut = " " + std::string(68, 'z') + "/";
  EXPECT_TRUE(ShowsRow(shots.at("last"), 22, cut, true));
  EXPECT_TRUE(ShowsRow(shots.at("last"), 9, " f08/", false));
  // Fourteen rows up from there the first row shows f07, highlighted.
  EXPECT_TRUE(ShowsRow(shots.at("scrolled"), 9, " f07/", true));
  EXPECT_TRUE(ShowsRow(shots.at("scrolled"), 10, " f08/", false));
  // The path keeps its end: "..." and the last 71 bytes, in whole characters.
  Show(shots.at("top"));
  const std::string johab = J(deep);
  std::size_t start = 0;
  while (johab.size() - start > 71) start += static_cast<unsigned char>(johab[start]) >= 0x80 ? 2 : 1;
  std::string path = "..." + johab.substr(start);
  path.resize(74, ' ');
  EXPECT_TRUE(ShowsText(4, 7, White, Cyan, path));
}

}  // namespace
}  // namespace screens
