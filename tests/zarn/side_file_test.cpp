// SPDX-License-Identifier: GPL-2.0-or-later
// zarn check, dump, set and make with a side file, on a copy of the second
// demo game: checksums told per slot, every new kind dumped and set, and a
// bad side file refused with its line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "editor/model/checksum.h"
#include "tests/zarn/files.h"
#include "tools/definition_source/johab.h"

namespace {

namespace fs = std::filesystem;
using zarn_test::Slurp;
using zarn_test::Spit;

// Runs the built zarn program through the shell on a new copy of the voyage demo game for each
// test, then checks its exit status, its output and the bytes of the files it leaves. SetUp makes
// the copy and keeps the first slot's 256 bytes in original_, which later serve as the base for
// expected results. Zarn() returns status and both output streams in an Outcome, and Crc() works
// out the expected checksum apart from the program. Side-file lines and messages count bytes from
// 1, while the tests index strings from 0, so position 255 is offset 254.
class SideFileGame : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-side-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array and
    // is read only after the call.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // Without the recursive option, only the files directly in the game directory are copied, not
    // its subdirectories.
    fs::copy(fs::path(ZARN_BINARY_DIR) / "examples/voyage/game", dir_);
    original_ = Slurp(dir_ / "VOYAGE1.SAV");
    // The tests write at fixed offsets up to 255, so a save of another size must stop here.
    ASSERT_EQ(original_.size(), 256u);
  }
  // gtest calls this after a failed assertion too, so a failing test does not leave its copy in
  // /tmp.
  void TearDown() override { fs::remove_all(dir_); }

  struct Outcome {
    int status;
    std::string out, err;
  };
  Outcome Zarn(const std::string& args) {
    // The shell splits args, so a blank inside an entry name needs a backslash, as in the set
    // test. Both output files lie inside dir_ and go away with it.
    const std::string command =
        std::string(ZARN_TOOL) + " " + args + " >" + (dir_ / ".out").string() + " 2>" + (dir_ / ".err").string();
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code; WEXITSTATUS takes the code out of it.
    return {WEXITSTATUS(status), Slurp(dir_ / ".out"), Slurp(dir_ / ".err")};
  }

  fs::path dir_;
  std::string original_;
};

// The data is positions 1..254, offsets 0..253. The two bytes after it hold the stored checksum
// and must stay out of the sum.
std::uint32_t Crc(const std::string& bytes) {
  return editor::ComputeChecksum(*editor::FindChecksum("CRC-16/ARC"), std::string_view(bytes).substr(0, 254));
}

TEST_F(SideFileGame, CheckTellsEachSlotsChecksums) {
  const Outcome right = Zarn("check -m " + dir_.string());
  EXPECT_EQ(right.status, 0) << right.out << right.err;
  EXPECT_NE(right.out.find("# slot 1: the checksum at 0xFF (CRC-16/ARC of 1..254) is right: 0x"), std::string::npos)
      << right.out;
  // 0x20 is position 32, just before the range 33..128 that it covers.
  EXPECT_NE(right.out.find("# slot 2: the checksum at 0x20 (XOR-8 of 33..128) is right: 0x4A"), std::string::npos)
      << right.out;

  std::string wrong = Slurp(dir_ / "VOYAGE2.SAV");
  // Offset 30 is position 31: inside the CRC's 1..254 but outside the XOR's 33..128, so this
  // change upsets the CRC alone.
  wrong[30] = static_cast<char>(wrong[30] ^ 0x01);  // a day more, the checksum left as it was
  Spit(dir_ / "VOYAGE2.SAV", wrong);
  char want[80];
  // The stored checksum is printed from its two bytes, high byte first, because this checksum is
  // kept in big-endian order.
  std::snprintf(want, sizeof want, "slot 2: the checksum at 0xFF is 0x%02X%02X, the data gives 0x%04X\n",
                static_cast<unsigned char>(wrong[254]), static_cast<unsigned char>(wrong[255]), Crc(wrong));
  const Outcome bad = Zarn("check -m " + dir_.string());
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find(want), std::string::npos) << bad.out;
}

TEST_F(SideFileGame, BadSideFileIsRefusedWithItsLine) {
  const std::string side = Slurp(dir_ / "ZARN.EXT");
  Spit(dir_ / "ZARN.EXT", "number 2 big width=4\n\nnumber 99\n" + side);
  const Outcome check = Zarn("check -m " + dir_.string());
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("ZARN.EXT line 3: there is no entry 99 (the definition has 16)"), std::string::npos)
      << check.out;
  Spit(dir_ / "ZARN.EXT", "checksum CRC-16/NONE from=1 to=2 at=3\n");
  EXPECT_NE(Zarn("check -m " + dir_.string()).out.find("ZARN.EXT line 1: unknown checksum algorithm 'CRC-16/NONE'"),
            std::string::npos);
  // With the side file refused, set saves nothing.
  const Outcome set = Zarn("set " + dir_.string() + " 1 2=5");
  EXPECT_EQ(set.status, 1) << set.out;
  // The whole file is compared, so even a changed checksum byte would show.
  EXPECT_EQ(Slurp(dir_ / "VOYAGE1.SAV"), original_);
}

TEST_F(SideFileGame, DumpShowsRowsAttributesAndChecksums) {
  const Outcome dump = Zarn("dump --json " + dir_.string() + " 1");
  ASSERT_EQ(dump.status, 0) << dump.err;
  const auto json = nlohmann::json::parse(dump.out);
  // Ten entries come before the record, its five entries repeat for six crew members, and one
  // entry follows: 41 rows from 16 entries.
  ASSERT_EQ(json["entries"].size(), 10u + 6 * 5 + 1);
  ASSERT_EQ(json["checksums"].size(), 2u);
  const auto& crc = json["checksums"][1];
  EXPECT_EQ(crc["algorithm"], "CRC-16/ARC");
  EXPECT_EQ(crc["from"], 1);
  EXPECT_EQ(crc["to"], 254);
  EXPECT_EQ(crc["at"], 255);
  EXPECT_EQ(crc["width"], 2);
  EXPECT_EQ(crc["order"], "big");
  EXPECT_EQ(crc["stored"], crc["computed"]);
  EXPECT_EQ(crc["computed"], Crc(original_));
  // Indexes here start at 0 and entry numbers at 1, so entries[3] is entry 4. This holds only
  // before the record, where each entry gives one row.
  const auto& fame = json["entries"][3];
  EXPECT_EQ(fame["value"], -250);
  EXPECT_EQ(fame["signed"], true);
  EXPECT_EQ(fame["order"], "little");
  EXPECT_EQ(fame["encoding"], "binary");
  EXPECT_EQ(json["entries"][2]["encoding"], "bcd");
  EXPECT_EQ(json["entries"][2]["value"], 4815162);
  EXPECT_EQ(json["entries"][1]["order"], "big");
  // Bits 4-5 hold a number from 0 to 3 that picks one of four choices; the third, shown here, is
  // 2.
  const auto& season = json["entries"][8];
  EXPECT_EQ(season["kind"], "flag");
  EXPECT_EQ(season["bits"]["low"], 4);
  EXPECT_EQ(season["bits"]["high"], 5);
  EXPECT_EQ(season["shown"], "가을");
  // Rows run member by member: 10 rows before the record, 25 for the first five members, then the
  // fifth row of the sixth, index 39.
  const auto& last = json["entries"][10 + 5 * 5 + 4];  // 충성도 of the sixth crew member
  EXPECT_EQ(last["entry"], 15);
  EXPECT_EQ(last["record"]["index"], 6);
  EXPECT_EQ(last["record"]["count"], 6);
  // Each member takes 16 bytes, so the sixth member's value lies 80 bytes after the first one's,
  // at position 125.
  EXPECT_EQ(last["position"], 45 + 5 * 16);
  EXPECT_EQ(last["value"], 100);
  EXPECT_TRUE(json["entries"][0]["record"].is_null());
  EXPECT_TRUE(json["entries"][0]["signed"].is_null());
}

TEST_F(SideFileGame, SetWritesEachKindAndBothChecksumsAndNothingElse) {
  // One command sets every kind together. NAME#N or NUMBER#N picks the Nth repeat of a record's
  // entry, so 13#6 is entry 13 of the sixth member.
  const Outcome set =
      Zarn("set " + dir_.string() +
           " 1 평판=-1000 사기=-100 금화=16909060 점수=12345678 항해\\ 일수=42 계절=겨울 지도\\ 얻음=꺼짐 "
           "13#6=999 부상#1=on 이름#6=파도");
  ASSERT_EQ(set.status, 0) << set.out << set.err;
  const std::string saved = Slurp(dir_ / "VOYAGE1.SAV");
  std::string want = original_;
  // -1000 in 16 bits is 0xFC18, stored as 18 FC.
  want.replace(24, 2, std::string("\x18\xFC", 2));          // -1000, lowest byte first
  want[26] = static_cast<char>(-100);                       // signed byte
  // 16909060 is 0x01020304, so each byte differs and a wrong byte order would show.
  want.replace(16, 4, std::string("\x01\x02\x03\x04", 4));  // big-endian
  want.replace(20, 4, std::string("\x12\x34\x56\x78", 4));  // BCD
  // 42 in two BCD bytes is 00 42. The explicit length keeps the leading zero byte, which would
  // otherwise end the literal.
  want.replace(29, 2, std::string("\x00\x42", 2));
  // The mask 0x31 clears bits 0, 4 and 5; 0x30 then puts 3, the fourth season, in bits 4-5 and
  // leaves bit 0 off. The other bits keep their old values.
  want[28] = static_cast<char>((original_[28] & ~0x31) | 0x30);
  // The sixth member begins at offset 32 + 80 = 112 and this value 9 bytes in; 999 is 0x03E7, high
  // byte first.
  want.replace(32 + 5 * 16 + 9, 2, std::string("\x03\xE7", 2));
  want[32 + 11] = static_cast<char>(original_[32 + 11] | 0x01);
  // The name field is 8 bytes: two syllables take 4 in Johab, and the rest must be zeroed so that
  // nothing of the old name stays.
  want.replace(32 + 5 * 16, 8, definition_source::ToJohab("파도") + std::string(4, '\0'));
  char x = 0;
  for (int k = 32; k < 128; ++k) x = static_cast<char>(x ^ want[static_cast<std::size_t>(k)]);
  want[31] = x;
  // The CRC comes after the XOR byte is in place, because offset 31 lies within the CRC's range.
  // The other order would give a CRC of stale data.
  const std::uint32_t crc = Crc(want);
  want[254] = static_cast<char>(crc >> 8);
  want[255] = static_cast<char>(crc & 0xFF);
  EXPECT_EQ(saved, want);
  EXPECT_EQ(Zarn("check -m " + dir_.string()).status, 0);

  // Out of range either way, a record that does not exist: refused, nothing saved.
  for (const char* bad : {"사기=-101", "사기=101", "평판=-1001", "금화=-1", "점수=100000000", "13#7=1", "계절=장마"}) {
    // The values fall just past a limit where there is one: -101 is under the minimum of -100, and
    // 100000000 has nine digits where four BCD bytes hold eight.
    const Outcome refused = Zarn("set " + dir_.string() + " 1 " + bad);
    EXPECT_EQ(refused.status, 1) << bad;
    // The file must still equal the result of the good set above, not the original save.
    EXPECT_EQ(Slurp(dir_ / "VOYAGE1.SAV"), want) << bad;
  }
}

TEST_F(SideFileGame, MakeRefusesASideLineWithItsSourceLine) {
  // The faulty record is the second side: record but the sixth line of the source, and the message
  // must name the source line.
  Spit(dir_ / "bad.zarn",
       "title: x\nsave: A.SAV\nentry: a | 1 | 255 | 0\n\nside: number 1 signed\nside: flag 2 bits=0\n");
  const Outcome made = Zarn("make " + (dir_ / "bad.zarn").string() + " -o " + (dir_ / "out.cfg").string());
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("bad.zarn:6: there is no entry 2 (the definition has 1)"), std::string::npos) << made.err;
  Spit(dir_ / "good.zarn", "title: x\nsave: A.SAV\nentry: a | 1 | 255 | 0\nside: number 1 signed\n");
  ASSERT_EQ(Zarn("make " + (dir_ / "good.zarn").string() + " -o " + (dir_ / "sub.cfg").string()).status, 0);
  // The side file goes beside the output under its own fixed name, even though the definition is
  // called sub.cfg, and replaces the demo's copy.
  EXPECT_EQ(Slurp(dir_ / "ZARN.EXT"), "number 1 signed\n");
}

// zarn unmake writes the side file beside the definition back as side:
// records, so that zarn make of its source gives both files byte for byte:
// the demo's, and side files of its lines drawn at random with comments,
// blank lines and a byte-order mark. One the editor refuses, or that side:
// records cannot hold, is refused with its line and nothing is written.
TEST_F(SideFileGame, UnmakeGivesBackTheSideFileThroughMake) {
  const std::vector<std::string> lines = {"number 2 big width=4",
                                          "number 3 bcd big width=4",
                                          "number 4 signed min=-1000",
                                          "number 5 signed width=1 min=-100",
                                          "number 6 scale=1/4 unit=하트",
                                          "flag 7 bits=0",
                                          "flag 8 bits=1",
                                          "flag 9 bits=4-5 choices=봄|여름|가을|겨울",
                                          "number 10 bcd big width=2",
                                          "number 13 big",
                                          "flag 14 bits=0",
                                          "record 11-15 count=6 stride=16 name=동료",
                                          "checksum XOR-8 from=33 to=128 at=32",
                                          "checksum CRC-16/ARC from=1 to=254 at=255 order=big"};
  std::vector<std::string> sides = {Slurp(dir_ / "ZARN.EXT")};
  // The fixed seed keeps a failure repeatable from run to run.
  std::mt19937 random(23);
  for (int k = 0; k < 6; ++k) {
    std::vector<std::string> drawn = lines;
    std::shuffle(drawn.begin(), drawn.end(), random);
    // Keeps 1 to 14 of the shuffled lines, so a drawn side file has at least one.
    drawn.resize(1 + random() % drawn.size());
    // Every second file, for k = 0, 2 and 4, starts with the UTF-8 byte-order mark, which must
    // come back too.
    std::string side = k % 2 == 0 ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : drawn) {
      if (random() % 3 == 0) side += "# before " + line + "\n";
      if (random() % 4 == 0) side += "\n";
      side += line + "\n";
    }
    sides.push_back(side);
  }
  // make writes into its own directory, so its side file does not overwrite the one unmake has
  // read.
  const fs::path again = dir_ / "again";
  fs::create_directory(again);
  const std::string definition = Slurp(dir_ / "ZARN.CFG");
  for (const std::string& side : sides) {
    // Prints the side file's text with a failure, since the loop alone would not tell which draw
    // it was.
    SCOPED_TRACE(side);
    Spit(dir_ / "ZARN.EXT", side);
    const Outcome unmade = Zarn("unmake " + (dir_ / "ZARN.CFG").string() + " -o " + (dir_ / "src.zarn").string());
    ASSERT_EQ(unmade.status, 0) << unmade.err;
    const Outcome made = Zarn("make " + (dir_ / "src.zarn").string() + " -o " + (again / "ZARN.CFG").string());
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(Slurp(again / "ZARN.CFG"), definition);
    EXPECT_EQ(Slurp(again / "ZARN.EXT"), side);
  }

  const std::pair<std::string, std::string> refused[] = {
      {"number 2 big width=4\n# no such entry\nnumber 99\n", "ZARN.EXT:3: there is no entry 99"},
      {"number 2 big width=4\r\n", "ZARN.EXT:1: the line ends in CR LF"},
  };
  for (const auto& [side, why] : refused) {
    // Cleared first, so that the check for its absence below speaks of this run.
    fs::remove(dir_ / "none.zarn");
    Spit(dir_ / "ZARN.EXT", side);
    const Outcome unmade = Zarn("unmake " + (dir_ / "ZARN.CFG").string() + " -o " + (dir_ / "none.zarn").string());
    EXPECT_EQ(unmade.status, 1) << unmade.err;
    EXPECT_NE(unmade.err.find(why), std::string::npos) << unmade.err;
    EXPECT_FALSE(fs::exists(dir_ / "none.zarn"));
  }
}

}  // namespace
