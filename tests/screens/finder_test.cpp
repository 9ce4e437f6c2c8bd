// SPDX-License-Identifier: GPL-2.0-or-later
// The finder (F3 in the entry list): a value narrowed over saves of one slot
// made between runs of the program, with decoys that change too, the places
// left kept in the state folder from one run to the next, listed, and one
// added to the definition, which is written as a save is and loaded again
// through the one loader; and what it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/colours.h"
#include "editor/model/definition.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "screen_check.h"
#include "storage/game_folder.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

// The status row of the popup: cells 9..72 of row 22.
bool StatusSays(const std::string& utf8) {
  std::string text = J(utf8);
  text.resize(64, ' ');
  return ShowsText(9, 22, Yellow, Green, text);
}

// The places-left line of the popup.
bool CountIs(long count) {
  std::string text = J("남은 곳 : ") + std::to_string(count);
  text.resize(62, ' ');
  return ShowsText(10, 9, Yellow, Blue, text);
}

// A 64-byte save of filler no value here matches, with the gold as a
// two-byte number at position 21 (offset 20) and a one-byte decoy at
// position 6.
std::string Save(int gold, int decoy) {
  std::string bytes(64, '\x37');
  bytes[5] = static_cast<char>(decoy);
  bytes[20] = static_cast<char>(gold & 0xFF);
  bytes[21] = static_cast<char>(gold >> 8);
  return bytes;
}

class Finder : public ::testing::Test {
 protected:
  void SetUp() override {
    game_.Definition(DefinitionSource({"entry: level | 1 | 255 | 0"}));
    state_ = game_.Path() + "/state";
  }
  RunResult Run(const std::string& keys) {
    return RunReplay(game_, "Enter " + keys + " Esc Esc", {"", "", "XDG_STATE_HOME='" + state_ + "'", ""});
  }
  // The state files kept for the game.
  std::vector<std::string> StateFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(state_ + "/zarnedit")) return names;
    for (const auto& f : fs::directory_iterator(state_ + "/zarnedit")) names.push_back(f.path().filename());
    return names;
  }
  GameDir game_;
  std::string state_;
};

// Cursor stops: the field, 5 choices (increased, decreased, unchanged,
// changed, unknown), then the listed places.
const std::string Increased = "Down Enter";
const std::string Decreased = "Down Down Enter";

TEST_F(Finder, NarrowsOverSavesOfSeveralRunsAndAddsAnEntry) {
  const std::string original = game_.Read("ZARN.CFG");
  // Run 1: the gold is 100, and so is the decoy: one-byte places at 6 and
  // 21 and the two-byte one at 21 hold it.
  game_.Write("DATA1.SAV", Save(100, 100));
  RunResult run = Run("F3 \"100\" Enter shot:seen Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("seen"));
  EXPECT_TRUE(CountIs(3));
  ASSERT_EQ(StateFiles().size(), 1u);

  // Run 2: both went up; nothing is told apart yet.
  game_.Write("DATA1.SAV", Save(150, 110));
  run = Run("F3 shot:kept " + Increased + " shot:up Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("kept"));
  EXPECT_TRUE(CountIs(3));
  Show(run.shots.at("up"));
  EXPECT_TRUE(CountIs(3));

  // Run 3: the gold went down, the decoy up. Two places are left, listed:
  // the two-byte one is added as "금" (typed in Hangul) with the maximum
  // offered for its width.
  game_.Write("DATA1.SAV", Save(90, 120));
  run = Run("F3 " + Decreased +
            " shot:down Down Down Down Down Down Enter \"rma\" Enter shot:maximum Enter shot:added Esc shot:list");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("down"));
  EXPECT_TRUE(CountIs(2));
  EXPECT_TRUE(ShowsText(32, 14, White, Blue, J("위치 21  1바이트  = 90")));
  EXPECT_TRUE(ShowsText(32, 15, White, Blue, J("위치 21  2바이트  = 90")));
  Show(run.shots.at("added"));
  EXPECT_TRUE(StatusSays("항목을 더했습니다: 금"));
  // Both places now name the entry that covers them.
  EXPECT_TRUE(ShowsText(32, 14, White, Blue, J("위치 21  1바이트  = 90  <금>")));
  EXPECT_TRUE(ShowsText(32, 15, White, LightBlue, J("위치 21  2바이트  = 90  <금>")));

  const std::string expected = editor::WithEntry(original, {J("금"), 21, 32767, editor::KindNumber});
  EXPECT_EQ(game_.Read("ZARN.CFG"), expected);
  EXPECT_EQ(game_.Read("ZARN.CFG.bak"), original);
  // The entry list shows it at once.
  Show(run.shots.at("list"));
  EXPECT_TRUE(ShowsText(4, 8, White, Green, J("금") + std::string(28, ' ')));

  ASSERT_EQ(storage::UseGameFolder(game_.Path()), "");
  editor::CreateGlobalTables();
  editor::LoadDefinitionTables();
  storage::UseGameFolder("");
  EXPECT_EQ(editor::EntryCount, 2);
  EXPECT_EQ(editor::EntryPos(2), 21);
  EXPECT_EQ(editor::EntryMax(2), 32767);
}

// A first definition, as zarn init writes it, has no entries: F3 works in
// its empty list and the entry added shows there; the popup leaves the
// screen beneath it as it was.
TEST_F(Finder, WorksInTheEmptyListOfAFirstDefinitionAndPutsTheScreenBack) {
  editor::FirstTexts texts{"Quest", J(editor::FirstFooterText), J(editor::FirstNoSaveText), {}};
  for (const char* line : editor::FinderHelpLines) texts.help.push_back(J(line));
  const std::string first = editor::FirstDefinition(texts, {"DATA1.SAV"});
  game_.Write("ZARN.CFG", first);
  game_.Write("DATA1.SAV", Save(300, 7));
  const RunResult run =
      Run("shot:before F3 Esc shot:back F3 \"300\" Enter Down Down Down Down Down Down Enter "
          "Shift+Space \"HP\" Enter Enter Esc shot:list");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("back"), run.shots.at("before"));
  EXPECT_EQ(game_.Read("ZARN.CFG"), editor::WithEntry(first, {"HP", 21, 32767, editor::KindNumber}));
  EXPECT_EQ(game_.Read("ZARN.CFG.bak"), first);
  Show(run.shots.at("list"));
  EXPECT_TRUE(ShowsText(4, 7, White, LightBlue, "HP" + std::string(28, ' ')));
}

TEST_F(Finder, SetsADamagedStateAsideAndStartsAfresh) {
  game_.Write("DATA1.SAV", Save(100, 100));
  ASSERT_EQ(Run("F3 \"100\" Enter Esc").status, 0);
  const std::vector<std::string> files = StateFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string path = state_ + "/zarnedit/" + files[0];
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  bytes[bytes.size() / 2] ^= 0x10;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  const RunResult run = Run("F3 shot:aside Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("aside"));
  EXPECT_TRUE(StatusSays("지난 후보가 잘못되어 치워 두고 처음부터 찾습니다."));
  EXPECT_TRUE(fs::exists(path + ".bad"));
  EXPECT_NE(run.err.find(".bad"), std::string::npos) << run.err;
}

TEST_F(Finder, RefusesAValueThatCannotBeLookedFor) {
  struct Case {
    const char* what;
    std::string keys;
    const char* status;
  };
  const std::vector<Case> cases = {
      {"above every width", "\"4294967296\"", "너무 큰 수라 1, 2, 4 바이트 어디에도 들어가지 않습니다."},
      {"below every width", "\"-2147483649\"", "너무 큰 수라 1, 2, 4 바이트 어디에도 들어가지 않습니다."},
      {"too long for 64 bits", "\"99999999999999999999\"", "너무 큰 수라 1, 2, 4 바이트 어디에도 들어가지 않습니다."},
      {"a code with no Johab character", "byte:212 \"1\"", "조합형 코드가 없는 글자가 있어 찾을 수 없습니다."},
  };
  game_.Write("DATA1.SAV", Save(100, 100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = Run("F3 " + c.keys + " Enter shot:refused Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("refused"));
    EXPECT_TRUE(StatusSays(c.status));
    EXPECT_TRUE(StateFiles().empty());
  }
}

// A name typed in Hangul: the same text stands at two places of the first
// save, and only one of them holds the new name in the second.
TEST_F(Finder, NarrowsATextTypedInHangulAndAddsItAsAStringEntry) {
  const std::string original = game_.Read("ZARN.CFG");
  std::string save(64, '\x20');
  save.replace(30, 4, J("가나"));
  save.replace(50, 4, J("가나"));
  game_.Write("DATA1.SAV", save);
  RunResult run = Run("F3 Shift+Space \"rksk\" Enter shot:first Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("first"));
  EXPECT_TRUE(CountIs(2));

  save.replace(30, 4, J("다라"));
  game_.Write("DATA1.SAV", save);
  run = Run("F3 Shift+Space \"ekfk\" Enter shot:second Down Down Down Down Down Down Enter \"rma\" Enter Enter Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("second"));
  EXPECT_TRUE(CountIs(1));
  // The text places of the first run were kept and read back.
  EXPECT_EQ(run.err.find("set aside"), std::string::npos) << run.err;
  EXPECT_TRUE(ShowsText(32, 14, White, Blue, J("위치 31  글자 4  [다라]")));
  EXPECT_EQ(game_.Read("ZARN.CFG"), editor::WithEntry(original, {J("금"), 31, 4, editor::KindString}));

  // A number after the text, or "increased", starts afresh, and says so.
  run = Run("F3 \"32\" Enter shot:number Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("number"));
  EXPECT_TRUE(StatusSays("글자와 수는 따로 찾으므로 처음부터 찾았습니다."));
  run = Run("F3 Shift+Space \"ekfk\" Enter " + Increased + " shot:increased Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("increased"));
  EXPECT_TRUE(StatusSays("이 세이브를 처음으로 기억했습니다. 게임에서 값을 바꾸고 세이브한 뒤 고르세요."));
}

// A step that would leave no place is not taken; a maximum outside the
// place's width is refused with the range, and the field offered again.
TEST_F(Finder, KeepsThePlacesWhenAStepWouldLeaveNoneAndRefusesAMaximumOfAnotherWidth) {
  const std::string original = game_.Read("ZARN.CFG");
  game_.Write("DATA1.SAV", Save(100, 100));
  const RunResult run = Run("F3 \"100\" Enter " + Increased +
                            " shot:same Down Down Down Down Down Enter \"rma\" Enter Backspace Backspace "
                            "Backspace \"300\" Enter shot:maximum Esc Esc Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("same"));
  EXPECT_TRUE(StatusSays("그런 곳이 없어 남은 곳을 그대로 둡니다."));
  EXPECT_TRUE(CountIs(3));
  Show(run.shots.at("maximum"));
  EXPECT_TRUE(StatusSays("1바이트 자리의 최대 값은 0..255 입니다."));
  EXPECT_EQ(game_.Read("ZARN.CFG"), original);
  EXPECT_FALSE(fs::exists(game_.Path() + "/ZARN.CFG.bak"));
}

// The window's close request anywhere in the finder closes it and is
// answered by the entry list: with no values changed the program ends.
TEST_F(Finder, TheWindowsCloseRequestEndsTheProgramFromEveryField) {
  const std::string original = game_.Read("ZARN.CFG");
  game_.Write("DATA1.SAV", Save(100, 100));
  const std::string toPlace = "F3 \"100\" Enter Down Down Down Down Down Down Enter ";
  for (const std::string& keys :
       std::vector<std::string>{"F3 close", "F3 Down close", toPlace + "close", toPlace + "\"rma\" Enter close",
                                toPlace + "\"rma\" Enter Backspace Backspace Backspace \"300\" Enter close"}) {
    SCOPED_TRACE(keys);
    const RunResult run =
        RunReplay(game_, "Enter " + keys + " shot:after", {"", "", "XDG_STATE_HOME='" + state_ + "'", ""});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.shots.count("after"), 0u);
    EXPECT_EQ(game_.Read("ZARN.CFG"), original);
  }
}

// An entry is not added to a definition that has 100 already, nor while
// values typed in the list are not saved (they are read again with it).
TEST_F(Finder, RefusesToAddAHundredAndFirstEntryOrOverUnsavedValues) {
  struct Case {
    const char* what;
    int entries;
    std::string before;  // keys in the entry list
    const char* status;
  };
  const std::vector<Case> cases = {
      {"a hundred entries", 100, "", "항목이 이미 100개라 더할 수 없습니다."},
      {"a value not saved", 1, "Enter Backspace \"9\" Enter ", "바꾼 값을 먼저 저장하세요 (S)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game_.Definition(DefinitionSource(NumberedEntries(c.entries)));
    const std::string original = game_.Read("ZARN.CFG");
    game_.Write("DATA1.SAV", Save(300, 7));
    const RunResult run = Run(c.before + "F3 \"300\" Enter Down Down Down Down Down Down Enter shot:refused Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("refused"));
    EXPECT_TRUE(StatusSays(c.status));
    EXPECT_EQ(game_.Read("ZARN.CFG"), original);
  }
}

TEST_F(Finder, NeverWritesThroughASymlinkOutOfTheFolder) {
  GameDir elsewhere;
  elsewhere.Write("SHARED.CFG", game_.Read("ZARN.CFG"));
  const std::string original = elsewhere.Read("SHARED.CFG");
  fs::remove(game_.Path() + "/ZARN.CFG");
  fs::create_symlink(elsewhere.Path() + "/SHARED.CFG", game_.Path() + "/ZARN.CFG");
  game_.Write("DATA1.SAV", Save(300, 7));
  const RunResult run =
      Run("F3 \"300\" Enter Down Down Down Down Down Down Enter \"rma\" Enter Enter shot:refused Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("refused"));
  EXPECT_TRUE(StatusSays("ZARN.CFG 를 쓰지 못했습니다. 그대로입니다."));
  EXPECT_EQ(elsewhere.Read("SHARED.CFG"), original);
  EXPECT_FALSE(fs::exists(elsewhere.Path() + "/SHARED.CFG.bak"));
  EXPECT_FALSE(fs::exists(game_.Path() + "/ZARN.CFG.bak"));
}

}  // namespace
}  // namespace screens
