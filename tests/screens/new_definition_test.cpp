// SPDX-License-Identifier: GPL-2.0-or-later
// A first definition made from the folder chooser: offered only in a folder
// of files without a definition; save files marked as slots (ten at most),
// the title edited with the Hangul input method; the ZARN.CFG written read
// back through the one loader and turned into a source and back; and a
// definition that is there already, or a folder that takes no file, never
// written over, with the reason on the status line.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "display/colours.h"
#include "editor/folder_chooser.h"
#include "editor/model/definition.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "hantext/utf8.h"
#include "screen_check.h"
#include "storage/faults.h"
#include "storage/game_folder.h"
#include "tools/definition_source/make.h"
#include "tools/definition_source/unmake.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

const std::string Offer = " * 새 정의 만들기 (ZARN.CFG가 없는 폴더)";
// What a save holds: data, not text.
const std::string Data("SAVE\0\x01", 6);

// Takes text already in Johab, where a Hangul syllable is two bytes and two cells, so resize
// counts screen columns. The padding to 72 makes a match also prove that the rest of the row is
// blank.
std::string Row(const std::string& johab) {
  std::string row = johab;
  row.resize(72, ' ');
  return row;
}

// The status line says `utf8`, centred on its green bar.
bool Says(const std::string& utf8) {
  // Converted before it is measured, since the centring goes by Johab bytes and not UTF-8 ones. A
  // 21-byte message starts at column (80 - 21) / 2 = 29, rounded down.
  const std::string text = J(utf8);
  return ShowsText((80 - static_cast<int>(text.size())) / 2, 24, Yellow, Green, text);
}

// Sorted because directory_iterator gives no fixed order. Hidden names and links without a target
// are listed too, so a leftover of any kind shows up in a comparison.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each case fills a fresh folder, opens the chooser right in it and looks at the first row of the
// list.
TEST(NewDefinition, IsOfferedOnlyInAFolderOfFilesWithoutADefinition) {
  struct Case {
    const char* what;
    // Gets the scratch directory, whose Write takes names relative to it, and the full path of
    // quest for the calls that need one.
    std::function<void(GameDir&, const std::string&)> make;
    bool offered;
  };
  const std::vector<Case> cases = {
      {"save files, no definition", [](GameDir& g, const std::string&) { g.Write("quest/GAME.SAV", Data); }, true},
      {"save files and ZARN.CFG",
       [](GameDir& g, const std::string&) {
         g.Write("quest/GAME.SAV", Data);
         g.Write("quest/ZARN.CFG", "x");
       },
       false},
      {"save files and zarn.cfg",
       [](GameDir& g, const std::string&) {
         g.Write("quest/GAME.SAV", Data);
         // The name counts as a definition in lower case too, although Linux would allow both
         // files side by side.
         g.Write("quest/zarn.cfg", "x");
       },
       false},
      {"a ZARN.CFG that links to a file elsewhere",
       [](GameDir& g, const std::string& folder) {
         g.Write("quest/GAME.SAV", Data);
         g.Write("other.cfg", "x");
         fs::create_symlink(g.Path() + "/other.cfg", folder + "/ZARN.CFG");
       },
       false},
      {"text files only",
       [](GameDir& g, const std::string&) {
         // Line ends, tabs, a form feed and a closing 0x1A still count as text, and so do the high
         // bytes of Johab in the next file.
         g.Write("quest/notes.txt", "notes\r\n\tindented\f\x1a");
         g.Write("quest/한글.txt", J("한글 메모"));
       },
       false},
      {"a save among text files",
       [](GameDir& g, const std::string&) {
         // One file of data is enough for the offer, whatever text lies beside it.
         g.Write("quest/a.txt", "notes");
         g.Write("quest/b.dat", Data);
       },
       true},
      {"a file whose data begins after 512 bytes of text",
       [](GameDir& g, const std::string&) { g.Write("quest/z.dat", std::string(512, 'x') + Data); }, false},
      {"folders only", [](GameDir&, const std::string& folder) { fs::create_directory(folder + "/saves"); }, false},
      {"hidden files only", [](GameDir& g, const std::string&) { g.Write("quest/.GAME.SAV", Data); }, false},
      {"nothing", [](GameDir&, const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    const std::string folder = game.Path() + "/quest";
    fs::create_directory(folder);
    c.make(game, folder);
    const auto shots = RunScreen("shot:at Esc", [&] { editor::ChooseGameFolder(folder); });
    Show(shots.at("at"));
    // Compared with the flag rather than just expected, so the cases without an offer fail if the
    // row appears.
    EXPECT_EQ(ShowsText(5, 9, White, Blue, Row(J(Offer))), c.offered);
    if (c.offered) {
      EXPECT_TRUE(Says("Enter: 이 폴더의 세이브 화일을 골라 정의 만들기"));
    }
  }
}

// Twelve save files (and a hidden file, not offered): two marked out of
// order, then eight more; the eleventh is refused until one is unmarked.
// The title, the folder's name to begin with, gets " 2" and a Hangul
// syllable. Esc on the screen goes back to the chooser as it was.
TEST(NewDefinition, MarksSlotsEditsTheTitleAndWritesADefinitionTheLoaderReads) {
  ::umask(022);
  GameDir game;
  const std::string folder = game.Path() + "/달무리";
  fs::create_directory(folder);
  std::vector<std::string> files;
  // The leading zero keeps the order by name equal to the order by number; without it F10 would
  // sort before F2 and the rows checked below would not match.
  for (int k = 1; k <= 12; ++k) files.push_back("F" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".SAV");
  // The zero byte in Data makes each file count as a save, and the name in front makes the
  // contents differ.
  for (const std::string& name : files) game.Write("달무리/" + name, name + Data);
  game.Write("달무리/.hidden", "x");

  // The highlight stands on F03 when this part begins, so each Down comes before its Space and the
  // first file marked is F04.
  std::string eight;  // F04 .. F11 marked as slots 3 .. 10
  for (int k = 0; k < 8; ++k) eight += " Down Space";
  std::string chosen;
  // F03 is marked first and F01 second, then F04 to F11 fill slots 3 to 10 and F12 is refused.
  // Unmarking F01 frees a slot for F12. Tab moves to the title, Shift+Space switches to Hangul,
  // where the keys gks compose 한, the next Enter ends the title's editing and the last one writes
  // the file.
  const auto shots = RunScreen(
      "shot:chooser Enter Esc shot:back Enter shot:screen Down Down Space Home Space shot:two"
      " Home Down Down" +
          eight +
          " Down Space shot:refused Home Space End Space shot:marked"
          " Tab End \" 2\" Shift+Space \"gks\" shot:editing Enter shot:titled Enter",
      [&] { chosen = editor::ChooseGameFolder(folder); });
  EXPECT_EQ(shots.at("back"), shots.at("chooser"));
  Show(shots.at("screen"));
  EXPECT_TRUE(
      ShowsGlyphs((639 - 8 * static_cast<int>(J("새 정의 만들기").size())) / 2, 25, White, J("새 정의 만들기")));
  EXPECT_TRUE(ShowsText(11, 7, White, Blue, J("달무리")));
  EXPECT_TRUE(ShowsText(5, 9, White, Blue, Row(" [  ] F01.SAV")));
  // Twelve files fill rows 9 to 20, so the blank row 21 shows that .hidden was left out.
  EXPECT_TRUE(ShowsText(5, 20, Black, Cyan, Row(" [  ] F12.SAV")));
  EXPECT_TRUE(ShowsText(5, 21, Black, Cyan, Row("")));  // no hidden file
  Show(shots.at("two"));
  // Slot numbers follow the order of marking, not of the list: F03 has 1 and F01 has 2. A marked
  // row is yellow unless the highlight is on it.
  EXPECT_TRUE(ShowsText(5, 9, White, Blue, Row(" [ 2] F01.SAV")));
  EXPECT_TRUE(ShowsText(5, 11, Yellow, Cyan, Row(" [ 1] F03.SAV")));
  EXPECT_TRUE(Says("고른 세이브 화일: 2개"));
  Show(shots.at("refused"));
  EXPECT_TRUE(ShowsText(5, 20, White, Blue, Row(" [  ] F12.SAV")));
  EXPECT_TRUE(ShowsText(5, 19, Yellow, Cyan, Row(" [10] F11.SAV")));
  EXPECT_TRUE(Says("세이브 화일은 10개까지 고를 수 있습니다"));
  Show(shots.at("marked"));
  // Unmarking F01, slot 2, moves the later slots down by one: F11 goes from 10 to 9, and F12 takes
  // 10 instead of the gap.
  EXPECT_TRUE(ShowsText(5, 9, Black, Cyan, Row(" [  ] F01.SAV")));
  EXPECT_TRUE(ShowsText(5, 20, White, Blue, Row(" [10] F12.SAV")));
  Show(shots.at("titled"));
  EXPECT_TRUE(ShowsText(11, 7, White, Blue, J("달무리 2한")));

  // Fatal on failure, because everything below reads the file at this path.
  ASSERT_EQ(chosen, folder + "/ZARN.CFG");
  const std::vector<std::string> slots = {"F03.SAV", "F04.SAV", "F05.SAV", "F06.SAV", "F07.SAV",
                                          "F08.SAV", "F09.SAV", "F10.SAV", "F11.SAV", "F12.SAV"};
  const std::string cfg = game.Read("달무리/ZARN.CFG");
  EXPECT_EQ(cfg, editor::FirstDefinition(editor::FirstTextsTitled(J("달무리 2한"), hantext::Utf8ToJohab), slots));
  // The loader reads from the folder in use, so this comes before the tables are loaded, and the
  // folder is reset only afterwards so that later tests do not inherit it.
  ASSERT_EQ(storage::UseGameFolder(chosen), "");
  editor::CreateGlobalTables();
  editor::LoadDefinitionTables();
  storage::UseGameFolder("");
  EXPECT_EQ(editor::GameTitle, J("달무리 2한"));
  // Slots count from 1, the vector from 0.
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(editor::SaveName(s), slots[static_cast<std::size_t>(s - 1)]);
  EXPECT_EQ(editor::EntryCount, 0);
  EXPECT_EQ(editor::HelpLineCount, static_cast<int>(std::size(editor::FinderHelpLines)) - 1);
  // Unmaking the file into a source and making it again must give the same bytes.
  EXPECT_EQ(definition_source::MakeDefinition(definition_source::UnmakeDefinition(cfg, "ZARN.CFG"), "source"), cfg);
  // The mode of an ordinary new file under the umask set at the top: 0666 without 022 is 0644.
  EXPECT_EQ(fs::status(chosen).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A folder mounted read-only, for a real refusal; none where mounting is
// not allowed.
bool MountReadOnly(const std::string& folder, const std::string& file) {
  // Root passes over permission bits, so a chmod would refuse it nothing; a read-only mount does.
  // The save file has to be written while the mount is still writable, hence the remount after it.
  if (::geteuid() != 0 || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return false;
  std::ofstream(folder + "/" + file) << Data;
  return ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
}

TEST(NewDefinition, NeverReplacesADefinitionAndSaysWhyNothingWasWritten) {
  struct Case {
    const char* what;
    std::function<bool(GameDir&, const std::string&)> before;  // false: the case cannot run here
    // Runs at the shot named marked, after the definition screen has opened and before the Enter
    // that writes, so the chooser's earlier look at the folder is already out of date.
    std::function<void(GameDir&, const std::string&)> meanwhile;
    std::string why;
    std::vector<std::string> left;  // the folder's names afterwards
  };
  const auto nothing = [](GameDir&, const std::string&) {};
  const auto saves = [](GameDir& g, const std::string&) {
    g.Write("quest/GAME.SAV", Data);
    return true;
  };
  const std::vector<Case> cases = {
      {"a ZARN.CFG written meanwhile",
       saves,
       [](GameDir& g, const std::string&) { g.Write("quest/ZARN.CFG", "mine"); },
       "이 폴더에는 이미 ZARN.CFG가 있어 그대로 둡니다",
       {"GAME.SAV", "ZARN.CFG"}},
      {"a zarn.cfg written meanwhile",
       saves,
       [](GameDir& g, const std::string&) { g.Write("quest/zarn.cfg", "mine"); },
       "이 폴더에는 이미 ZARN.CFG가 있어 그대로 둡니다",
       {"GAME.SAV", "zarn.cfg"}},
      {"a ZARN.CFG that links to no file yet, out of the folder",
       [](GameDir& g, const std::string& folder) {
         g.Write("quest/GAME.SAV", Data);
         // A test that follows links finds no file here, and a plain create through the link would
         // make outside.cfg beyond the folder. The link itself has to count as a definition.
         fs::create_symlink(g.Path() + "/outside.cfg", folder + "/ZARN.CFG");
         return true;
       },
       nothing,
       "이 폴더에는 이미 ZARN.CFG가 있어 그대로 둡니다",
       {"GAME.SAV", "ZARN.CFG"}},
      {"a read-only folder",
       [](GameDir&, const std::string& folder) { return MountReadOnly(folder, "GAME.SAV"); },
       nothing,
       "이 폴더에 쓸 수 없어 정의를 만들지 못했습니다 (읽기 전용)",
       {"GAME.SAV"}},
      {"a full disk",
       saves,
       [](GameDir&, const std::string&) { storage::faults::Arm(storage::faults::Kind::Write, 1, ENOSPC); },
       "디스크에 자리가 없어 정의를 만들지 못했습니다",
       {"GAME.SAV"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    const std::string folder = game.Path() + "/quest";
    fs::create_directory(folder);
    if (!c.before(game, folder)) {
      std::printf("skipped: %s (needs root and a tmpfs mount)\n", c.what);
      continue;
    }
    // A value the chooser would not return, so the empty string expected below must come from the
    // call.
    std::string chosen = "?";
    testing::internal::CaptureStderr();
    // The first Esc leaves the definition screen and the second the chooser, which then returns an
    // empty path.
    const auto shots = RunScreen(
        "Enter Space shot:marked Enter shot:refused Esc Esc", [&] { chosen = editor::ChooseGameFolder(folder); },
        [&](const std::string& shot) {
          if (shot == "marked") c.meanwhile(game, folder);
        });
    const std::string err = testing::internal::GetCapturedStderr();
    // The fault is shared by the whole process, so it is switched off before the next case writes
    // its files.
    storage::faults::Disarm();
    Show(shots.at("refused"));
    EXPECT_TRUE(Says(c.why));
    EXPECT_NE(err.find("zarnedit: " + folder), std::string::npos) << err;
    EXPECT_EQ(chosen, "");
    // Also shows that no partial or temporary file stays behind after a failed write.
    EXPECT_EQ(Listing(folder), c.left);
    // This follows links, so the link without a target is passed over, as are the cases that have
    // no file of this exact name.
    if (fs::is_regular_file(folder + "/ZARN.CFG")) {
      EXPECT_EQ(game.Read("quest/ZARN.CFG"), "mine");
    }
    EXPECT_FALSE(fs::exists(game.Path() + "/outside.cfg"));
    ::umount(folder.c_str());
  }
}

// Enter with nothing marked, or with the title emptied, writes nothing.
TEST(NewDefinition, NeedsASaveFileAndATitle) {
  GameDir game;
  const std::string folder = game.Path() + "/quest";
  fs::create_directory(folder);
  game.Write("quest/GAME.SAV", Data);
  // The second Enter comes with nothing marked. After Space marks the save, five Backspaces delete
  // the title quest, one Enter ends the editing and the next tries to write.
  const auto shots = RunScreen(
      "Enter Enter shot:none Space Tab End Backspace Backspace Backspace Backspace Backspace Enter Enter shot:untitled "
      "Esc Esc",
      [&] { editor::ChooseGameFolder(folder); });
  Show(shots.at("none"));
  EXPECT_TRUE(Says("세이브 화일을 하나 이상 고르세요 (Space)"));
  Show(shots.at("untitled"));
  EXPECT_TRUE(Says("제목이 비어 있습니다 (Tab)"));
  // Both refusals leave the folder with the save file alone.
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"GAME.SAV"});
}

}  // namespace
}  // namespace screens
