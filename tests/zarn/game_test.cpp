// SPDX-License-Identifier: GPL-2.0-or-later
// zarn check, dump and set on a game folder: each planted fault found once
// at its line, and values read and written exactly as the editor's codec
// reads and writes them.
#include "tools/zarn/game.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"
#include "tests/zarn/files.h"
#include "tools/definition_source/johab.h"
#include "tools/definition_source/make.h"
#include "tools/zarn/check.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

using zarn_test::Slurp;
using zarn_test::Spit;

// Lines 15.. hold the entries (4 lines each), 415.. the help, 515.. the
// items (6 lines each).
const char* const BaseSource =
    "title: 시험\n"
    "save: A.SAV\n"
    "save: B.SAV\n"
    "entry: Gold  | 1  | 30000 | 0\n"   // line 15, bytes 1..2
    "entry: 이름  | 3  | 8     | 1\n"   // line 19, bytes 3..10
    "entry: Sword | 11 | 0     | 3\n"   // line 23, byte 11
    "entry: Level | 12 | 99    | 0\n"   // line 27, byte 12
    "entry: Where | 0  | 0     | 2\n"   // line 31
    "help: \\14f도움말\\15f 보통 글\n"  // line 415
    "help: END\n"
    "item: 0 | 맨손 | | | |\n"   // line 515
    "item: 1 | 단검 | | | |\n"   // line 521
    "item: 2 | 장검 | | | |\n";  // line 527

// The length 16 is given because the bytes hold zeros, at which a plain literal would end. Read
// with BaseSource: 0x10 0x27 is Gold 10000 (0x2710, low byte first), "Hero" padded to eight bytes
// is the name, then Sword holds item code 1 and Level 5, and the last four bytes belong to no
// entry.
std::string Save() { return std::string("\x10\x27Hero\0\0\0\0\x01\x05\0\0\0\0", 16); }

// Gives each test its own folder with a definition and two saves. Tests look at it in two ways: in
// this process through LoadGame and the editor's tables, and from outside by running the zarn
// program.
class GameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, not a pointer to a literal: mkdtemp puts the name it chose over the X's.
    char pattern[] = "/tmp/zarn-game-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Write(BaseSource, {});
    Spit(dir_ / "A.SAV", Save());
    Spit(dir_ / "B.SAV", Save() + std::string(4, '\0'));  // longer: faults of A.SAV show once
  }
  // Runs after failed assertions too, so a failing test does not leave its folder in /tmp.
  void TearDown() override {
    storage::UseGameFolder("");
    fs::remove_all(dir_);
  }

  // ZARN.CFG from `source` with the given lines (from 1) replaced.
  void Write(const std::string& source, const std::vector<std::pair<int, std::string>>& patch) {
    // Patches are laid over the finished definition, not over the source, so a case can put any
    // bytes on a line without the maker seeing them.
    std::string definition = definition_source::MakeDefinition(source, "test");
    std::vector<std::string> lines;
    // Relies on every line ending in \r\n, the last one too: `at` then lands exactly on the size
    // and the loop ends.
    for (std::size_t at = 0; at < definition.size();) {
      const std::size_t end = definition.find("\r\n", at);
      lines.push_back(definition.substr(at, end - at));
      at = end + 2;
    }
    // A line number outside the definition makes at() throw, so a wrong patch cannot write
    // elsewhere or go unnoticed.
    for (const auto& [line, text] : patch) lines.at(static_cast<std::size_t>(line - 1)) = text;
    definition.clear();
    // Joined with the same line end it was split at, so unpatched lines keep their bytes and their
    // numbers.
    for (const std::string& line : lines) definition += line + "\r\n";
    Spit(dir_ / "ZARN.CFG", definition);
  }

  struct Outcome {
    int status;
    std::string out, err;
  };
  // Runs zarn with `args` through the shell, after `setup` (shell commands).
  Outcome Zarn(const std::string& args, const std::string& setup = "") {
    // `setup` is put directly before the program's path, so it must bring its own separator, as
    // "ulimit -f 2; " does. `args` are not quoted here either; a test that needs quotes writes
    // them itself. The redirections empty both files on each run, so no output of an earlier run
    // is read.
    const std::string command = setup + std::string(ZARN_TOOL) + " " + args + " >" + (dir_ / ".out").string() + " 2>" +
                                (dir_ / ".err").string();
    const int status = std::system(command.c_str());
    // system() returns a wait status, not the exit code: an exit with 64 comes back as 64 * 256 =
    // 16384, and WEXITSTATUS takes the 64 out.
    return {WEXITSTATUS(status), Slurp(dir_ / ".out"), Slurp(dir_ / ".err")};
  }

  // Also holds .out and .err of the last run, besides the game's own files.
  fs::path dir_;
};

TEST_F(GameFolder, CheckFindsEachPlantedFaultOnceAtItsLine) {
  const std::string base = BaseSource;
  // Changes the first match in a copy of the base. `from` must occur there: if it does not, find
  // gives npos and replace throws, so a case that no longer fits BaseSource cannot pass as an
  // unchanged game.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = base;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  // Each case plants one fault, in the source, in a finished line or in the save. The lengths sit
  // just past a limit: "Gold", 26 dots and one Hangul character make 32 bytes, and a cut at 30
  // drops that character whole; 29 letters and the same character make 31, and the cut at 30 falls
  // between its two bytes. In the help line the first escape takes 4 bytes and three Hangul
  // characters 6, so the second escape starts at byte 11.
  const struct {
    const char* what;
    std::string source;
    std::vector<std::pair<int, std::string>> patch;
    std::string save;  // of A.SAV, when not the usual one
    int line;
    const char* finding;
  } cases[] = {
      {"past the end",
       replaced("Level | 12 ", "Level | 17 "),
       {},
       "",
       27,
       "entry 4 (Level) at bytes 17..17 lies past the end of A.SAV (16 bytes)"},
      {"overlap",
       replaced("Level | 12 ", "Level | 10 "),
       {},
       "",
       27,
       "entry 4 (Level) at bytes 10..10 overlaps entry 2 (이름) at bytes 3..10"},
      {"string maximum", base, {{21, "40000"}}, "", 19, "is a string of maximum 40000, outside 0..32767"},
      {"position 0", base, {{16, "0"}}, "", 15, "entry 1 (Gold) has position 0"},
      {"code order",
       replaced("item: 1 | 단검", "item: 5 | 단검"),
       {},
       "",
       521,
       "item 2 (단검) has code 5 but stands in row 2: the entry browser shows a stored 5 as row 6, no item"},
      {"same code",
       replaced("item: 2 | 장검", "item: 1 | 장검"),
       {},
       "",
       527,
       "item 3 (장검) has code 1, the same as item 2 (단검)"},
      {"no item",
       base,
       {},
       std::string("\x10\x27Hero\0\0\0\0\x09\x05\0\0\0\0", 16),
       23,
       "entry 3 (Sword) holds the byte 9 in A.SAV, which names no item (the table has 3)"},
      {"name cut",
       base,
       {{15, "Gold" + std::string(26, '.') + "\xB1\x41"}},
       "",
       15,
       "the entry name is 32 bytes; the editor keeps only the first 30"},
      {"Hangul cut", base, {{15, std::string(29, 'g') + "\xB1\x41"}}, "", 15, "cutting a Hangul character in half"},
      {"not Johab", base, {{2, "bad \xFF\xFF"}}, "", 2, "the text is not Johab: 0xFFFF is no Johab character"},
      {"refused save", replaced("save: B.SAV", "save: ../B.SAV"), {}, "", 6, "slot 2: the save file is refused"},
      {"long help", base, {{415, std::string(71, 'h')}}, "", 415, "help line 1 is 71 bytes, longer than 70"},
      {"hiding escape",
       replaced("\\15f 보통", "\\15 보통"),
       {},
       "",
       415,
       "help line 1: the colour escape at byte 11 has no f or b to close it"},
      {"footer", base, {{3, std::string(75, 'f')}}, "", 3, "the footer line is 75 bytes"},
  };
  LoadGame(dir_.string());
  // The unchanged game must give no finding at all, or the count of exactly one below would not
  // speak of the planted fault.
  for (const Finding& f : CheckGame(LoadGame(dir_.string()))) ADD_FAILURE() << f.line << ": " << f.text;
  for (const auto& c : cases) {
    // Definition and A.SAV are both written anew for each case, so no fault is carried into the
    // next.
    Write(c.source, c.patch);
    Spit(dir_ / "A.SAV", c.save.empty() ? Save() : c.save);
    const std::vector<Finding> found = CheckGame(LoadGame(dir_.string()));
    std::string all;
    for (const Finding& f : found) all += "\n  " + std::to_string(f.line) + ": " + f.text;
    // Must be an ASSERT: found[0] below exists only when the count is right. The message lists all
    // findings, since a fault reported twice and a second, unrelated finding look the same in the
    // count.
    ASSERT_EQ(found.size(), 1u) << c.what << all;
    EXPECT_EQ(found[0].line, c.line) << c.what;
    EXPECT_NE(found[0].text.find(c.finding), std::string::npos) << c.what << ": " << found[0].text;
  }
}

TEST_F(GameFolder, CheckCommandPrintsOneLineEachAndSaysSoInItsStatus) {
  const Outcome clean = Zarn("check " + dir_.string());
  EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
  EXPECT_EQ(clean.out, "# " + dir_.string() + "/ZARN.CFG: no findings\n");
  // A slot whose save file is not there yet is the normal case: a note,
  // no finding.
  fs::remove(dir_ / "B.SAV");
  // Names the definition file instead of the folder; the output starts with the same path either
  // way.
  const Outcome missing = Zarn("check " + (dir_ / "ZARN.CFG").string());
  EXPECT_EQ(missing.status, 0) << missing.out;
  EXPECT_EQ(missing.out, "# " + (dir_ / "ZARN.CFG").string() +
                             ":6: note: slot 2: no save file yet: " + (dir_ / "B.SAV").string() +
                             ": No such file or directory\n# " + (dir_ / "ZARN.CFG").string() + ": no findings\n");
  // B.SAV is still gone here, so the option alone makes the note disappear.
  const Outcome quiet = Zarn("check --missing-ok " + dir_.string());
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "# " + dir_.string() + "/ZARN.CFG: no findings\n");
  std::vector<Finding> notes;
  EXPECT_TRUE(CheckGame(LoadGame(dir_.string()), &notes).empty());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].line, 6);
  const Outcome nothing = Zarn("check " + (dir_ / "nowhere").string());
  EXPECT_EQ(nothing.status, 64);
  EXPECT_NE(nothing.err.find("nowhere"), std::string::npos) << nothing.err;
}

// GAME as zarnedit takes it: its ZARN.CFG named in any case, and any other
// file refused as wrong usage before it is read as a definition.
TEST_F(GameFolder, GameIsTakenAsTheEditorTakesIt) {
  const std::string d = dir_.string();
  // Lies in the game folder itself, so being there is not enough: the name of the file decides.
  Spit(dir_ / "notes.txt", "not\r\na\r\ndefinition\r\n");
  const struct {
    std::string args;
    int status;
    std::string err;  // how standard error begins
  } cases[] = {
      {"check " + d + "/zarn.cfg", 0, ""},
      {"check " + d + "/Zarn.Cfg", 0, ""},
      {"dump " + d + "/zarn.cfg 1", 0, ""},
      {"check /etc/passwd", 64, "zarn check: /etc/passwd: not a game folder or its ZARN.CFG\n"},
      {"dump /etc/passwd 1", 64, "zarn dump: /etc/passwd: not a game folder or its ZARN.CFG\n"},
      {"set " + d + "/notes.txt 1 Gold=1", 64, "zarn set: " + d + "/notes.txt: not a game folder or its ZARN.CFG\n"},
      {"check " + d + "/nowhere", 64, "zarn check: " + d + "/nowhere: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = Zarn(c.args);
    EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
    // Compares only the beginning. An error shorter than expected gives a shorter substr and fails
    // the comparison rather than throwing.
    EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << c.args;
  }
}

// A temporary that a killed save left beside the saves: the commands that
// only read (find, diff) leave it where it is, those that save or report a
// save put back what it left, as the editor's start does.
TEST_F(GameFolder, OnlyCommandsThatMaySaveClearWhatASaveCutShortLeft) {
  const std::string game = dir_.string(), a = (dir_ / "A.SAV").string(), b = (dir_ / "B.SAV").string();
  const fs::path left = dir_ / ".zarn-0123456789abcdef.tmp";
  // The order matters for the last row: set, run without --no-backup, leaves A.SAV.bak, so restore
  // has a backup to list.
  const struct {
    std::string args;
    bool clears;
  } cases[] = {
      {"find " + a + "=10000", false},
      {"diff " + a + " " + b + " " + game, false},
      {"check " + game, true},
      {"dump " + game + " 1", true},
      {"set " + game + " 1 Level=6", true},
      {"restore " + game + " 1 --list", true},
  };
  for (const auto& c : cases) {
    // Written again for every command, because one that clears has removed it.
    Spit(left, "cut short");
    const Outcome o = Zarn(c.args);
    EXPECT_EQ(fs::exists(left), !c.clears) << c.args << "\n" << o.err;
  }
}

// Every program that prints: a write error on standard output is status 1,
// not a silent loss.
TEST_F(GameFolder, LostStandardOutputIsAFailure) {
  for (const std::string& args :
       std::vector<std::string>{"dump " + dir_.string() + " 1", "check " + dir_.string(), "--help", "find --help"}) {
    // Built by hand because Zarn() sends standard output to a file. On /dev/full every write fails
    // with "No space left on device". A short output may wait in a buffer until the program ends,
    // so a check of the single prints alone could miss the failure.
    const std::string command = std::string(ZARN_TOOL) + " " + args + " >/dev/full 2>" + (dir_ / ".err").string();
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1) << args;
    // Compares the whole of standard error, so the failure must be told once and with nothing
    // beside it.
    EXPECT_EQ(Slurp(dir_ / ".err"), "zarn: cannot write to standard output: No space left on device\n") << args;
  }
}

// Every kind and width: dump shows what the editor's codec reads, set writes
// the bytes it writes, and reading them back gives the value set.
TEST_F(GameFolder, DumpAndSetAgreeWithTheEditorsCodecOnEveryKind) {
  // The maxima stand on both sides of each change of width: 255 takes one byte, 256 and 32767 two,
  // 32768 and -1 four. The entries therefore lie at 1, 2..3, 4..5, 6..9 and 10..13, followed by
  // the name at 14..19 and the item at 20.
  Write(
      "save: A.SAV\n"
      "entry: byte | 1 | 255 | 0\nentry: word | 2 | 256 | 0\nentry: top | 4 | 32767 | 0\n"
      "entry: long | 6 | 32768 | 0\nentry: signed | 10 | -1 | 0\nentry: 이름 | 14 | 6 | 1\n"
      "entry: gear | 20 | 0 | 3\nentry: note | 0 | 0 | 2\n"
      "item: 0 | none | | | |\nitem: 1 | 단검 | | | |\nitem: 2 | Axe | | | |\n",
      {});
  // The literal is split before "AB" because A and B are hex digits and would be taken into the
  // \xFF escape. 13 bytes of numbers, 6 of text and 2 more make 21; byte 21 belongs to no entry.
  Spit(dir_ / "A.SAV", std::string("\xC8\xFF\xFF\x01\x02\x00\x80\x00\x00\xFE\xFF\xFF\xFF"
                                   "AB\0\0\0\0\x02\x00",
                                   21));
  const Outcome dump = Zarn("dump --json " + dir_.string() + " 1");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto json = nlohmann::json::parse(dump.out);
  // NumberValue and its kin read the editor's global tables, so the definition has to be loaded
  // first and the slot read after it.
  LoadGame(dir_.string());
  ReadSlot(1);
  ASSERT_EQ(json["entries"].size(), 8u);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(json["entries"][i - 1]["value"], editor::NumberValue(i)) << i;
    EXPECT_EQ(json["entries"][i - 1]["width"], editor::ValueWidth(editor::EntryMax(i))) << i;
  }
  // Worked out by hand, so that a mistake shared by dump and codec shows too: C8 is 200, FF FF is
  // -1 since two bytes are signed, 01 02 is 513, 00 80 00 00 is 32768 and FE FF FF FF is -2.
  const std::vector<long long> read = {200, -1, 513, 32768, -2};
  for (std::size_t k = 0; k < read.size(); ++k) EXPECT_EQ(json["entries"][k]["value"], read[k]) << k;
  EXPECT_EQ(json["entries"][5]["value"], "AB");
  // The value above ends at the first zero, while "bytes" shows the field in its full width of
  // six.
  EXPECT_EQ(json["entries"][5]["bytes"], "414200000000");
  EXPECT_EQ(json["entries"][6]["value"], 2);
  EXPECT_EQ(json["entries"][6]["item"], "Axe");
  // A reference has no bytes in the save, so its value is null rather than 0.
  EXPECT_TRUE(json["entries"][7]["value"].is_null());

  // The item is given by name and stored as its code, 1. "signed" is left out on purpose of the
  // comparison below, which expects its four bytes untouched.
  const Outcome set =
      Zarn("set " + dir_.string() + " 1 byte=7 word=256 top=32767 long=32768 \"이름=가나다\" gear=단검");
  ASSERT_EQ(set.status, 0) << set.err;
  const std::string bytes = Slurp(dir_ / "A.SAV");
  // The three Hangul characters take six bytes and fill the name's field without padding. The last
  // byte, outside every entry, must come through unchanged.
  EXPECT_EQ(bytes, std::string("\x07\x00\x01\xFF\x7F\x00\x80\x00\x00\xFE\xFF\xFF\xFF", 13) +
                       definition_source::ToJohab("가나다") + std::string("\x01\x00", 2));
  // Set ran in another process, so the tables here still hold the old values until the slot is
  // read again.
  LoadGame(dir_.string());
  ReadSlot(1);
  const std::vector<long long> now = {7, 256, 32767, 32768, -2};
  for (std::size_t k = 0; k < now.size(); ++k) EXPECT_EQ(editor::NumberValue(static_cast<int>(k) + 1), now[k]) << k;
  EXPECT_EQ(editor::ValueText(6), definition_source::ToJohab("가나다"));
  EXPECT_EQ(editor::ValueItem(7).str(), "\x01");
  EXPECT_TRUE(fs::exists(dir_ / "A.SAV.bak"));
  EXPECT_NE(set.out.find("byte: 200 -> 7\n"), std::string::npos) << set.out;
}

TEST_F(GameFolder, SetRefusesWhatTheEditorWouldNotTakeAndThenSavesNothing) {
  const std::string before = Slurp(dir_ / "A.SAV");
  const struct {
    // Passed to the shell unquoted. In the row with two assignments the first is valid and only
    // the second refused; the file must still not change, so nothing may be written before all of
    // them have been checked.
    const char* args;
    const char* message;
  } cases[] = {
      {"Gold=30001", "zarn set: Gold: 30001 is above the maximum (the editor takes 0..30000)"},
      {"Gold=0000000000030001", "zarn set: Gold: 0000000000030001 is above the maximum"},
      {"Level=-1", "zarn set: Level: '-1' is not a number of digits (the editor takes 0..99)"},
      {"Level=1 Gold=+5", "zarn set: Gold: '+5' is not a number of digits"},
      {"이름=123456789", "zarn set: 이름: the text is 9 bytes in Johab, more than the 8 its field holds"},
      {"이름=가나다라마", "zarn set: 이름: the text is 10 bytes in Johab"},
      {"Silver=1", "zarn set: no entry is named Silver"},
      {"9=1", "zarn set: there is no entry 9 (the definition has 5)"},
      {"Where=1", "zarn set: Where: a reference, which the editor lists but never changes"},
      {"Sword=7", "zarn set: no item has the code 7"},
      {"Sword=방패", "zarn set: no item is named 방패"},
  };
  for (const auto& c : cases) {
    const Outcome o = Zarn("set " + dir_.string() + " 1 " + c.args);
    EXPECT_EQ(o.status, 1) << c.args;
    // rfind from position 0 can match only at the start, so this asks whether the error begins
    // with the message.
    EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
    EXPECT_EQ(Slurp(dir_ / "A.SAV"), before) << c.args;
  }
  // A refused set must not leave a backup either, so the backup may be made only once every value
  // is accepted.
  EXPECT_FALSE(fs::exists(dir_ / "A.SAV.bak"));
  // No assignment at all and a slot that does not exist count as wrong usage, 64, unlike the
  // refused values above, which give 1.
  EXPECT_EQ(Zarn("set " + dir_.string() + " 1").status, 64);
  EXPECT_EQ(Zarn("set " + dir_.string() + " 11 Gold=1").status, 64);
  const Outcome ok = Zarn("set --no-backup " + dir_.string() + " 2 Level=99 Sword=2");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_FALSE(fs::exists(dir_ / "B.SAV.bak"));
  // Offset 10 is byte 11, Sword, and the next is Level: code 2 and 99, which is 0x63.
  EXPECT_EQ(Slurp(dir_ / "B.SAV").substr(10, 2), "\x02\x63");
  // Leading zeros are taken as the editor takes them, beyond ten digits too.
  const Outcome zeros = Zarn("set --no-backup " + dir_.string() + " 2 Level=000000000000000007 Gold=0000");
  EXPECT_EQ(zeros.status, 0) << zeros.err;
  EXPECT_EQ(Slurp(dir_ / "B.SAV").substr(11, 1), "\x07");
}

// A save that would make the file longer than the file-size limit allows:
// set fails with the system's reason, and the file stays as it was.
TEST_F(GameFolder, SetUnderAFileSizeLimitFailsAndLeavesTheFileAsItWas) {
  std::string source = BaseSource;
  // Moves Level to byte 4000 of a save that has 16, so that setting it has to make the file
  // longer.
  source.replace(source.find("Level | 12 "), 11, "Level | 4000 ");
  Write(source, {});
  const std::string before = Slurp(dir_ / "A.SAV");
  // The limit counts in blocks of 512 or 1024 bytes depending on the shell, so 2 blocks are at
  // most 2048 bytes, below the 4000 needed. It binds only the shell started here and its children.
  // Passing the limit also raises SIGXFSZ, which by default ends a process, so zarn has to outlive
  // that signal to report the error and exit with 1.
  const Outcome o = Zarn("set " + dir_.string() + " 1 Level=5", "ulimit -f 2; ");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("File too large (failure 61)"), std::string::npos) << o.err;
  EXPECT_EQ(Slurp(dir_ / "A.SAV"), before);
  for (const auto& f : fs::directory_iterator(dir_)) {
    const std::string name = f.path().filename();
    // Names with a leading dot pass because .out and .err of the run lie here as well. A backup
    // may be there or not.
    EXPECT_TRUE(name == "ZARN.CFG" || name == "A.SAV" || name == "B.SAV" || name == "A.SAV.bak" || name[0] == '.')
        << "left behind: " << name;
  }
}

}  // namespace
}  // namespace zarn
