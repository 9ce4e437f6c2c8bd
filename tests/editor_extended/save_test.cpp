// SPDX-License-Identifier: GPL-2.0-or-later
// Saving with a side file: the checksum is worked out inside the save from
// the final bytes, every byte no value covers stays, flags keep the other
// bits of their byte, records reach the end of the file, a refused side
// file writes nothing, and a kill during a save leaves old or new, each with
// its own right checksum.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/runtime.h"
#include "editor/model/codec.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "storage/backups.h"
#include "storage/game_folder.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct Entry {
  std::int32_t pos;
  std::int32_t max;
  std::int16_t kind;
};

class ExtendedSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateGlobalTables();
    char pattern[] = "/tmp/zarn-extended-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/GAME.SAV";
    ASSERT_EQ(storage::UseGameFolder(dir_), "");
    SaveName(1) = "GAME.SAV";
    storage::SetBackups(false);
  }
  void TearDown() override {
    UseSideFileText("");
    storage::SetBackups(true);
    storage::UseGameFolder("");
    fs::remove_all(dir_);
  }

  static void Define(const std::vector<Entry>& entries, const std::string& side) {
    EntryCount = static_cast<std::int16_t>(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      EntryName(i) = "entry " + std::to_string(i);
      EntryPos(i) = entries[k].pos;
      EntryMax(i) = entries[k].max;
      EntryKind(i) = entries[k].kind;
    }
    UseSideFileText(side);
    ASSERT_EQ(SideFileRefusal(), "");
  }

  void WriteFile(const std::string& bytes) const { std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes; }
  std::string FileBytes() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static storage::FinalBytes Reader(const std::string& bytes) {
    return [bytes](std::int64_t offset, std::size_t n) {
      std::string out(n, '\0');
      for (std::size_t k = 0; k < n; ++k) {
        const auto at = static_cast<std::size_t>(offset) + k;
        if (at < bytes.size()) out[k] = bytes[at];
      }
      return out;
    };
  }
  // The row of `entry`'s record `record` (0: the entry's only row).
  static int RowOf(int entry, int record = 0) {
    for (int r = 1; r <= RowCount(); ++r) {
      if (RowAt(r).entry == entry && RowAt(r).record == record) return r;
    }
    ADD_FAILURE() << "no row for entry " << entry << " record " << record;
    return 1;
  }

  std::string dir_;
  std::string file_;
};

std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// A save of 64 bytes: a big-endian signed word at 3, a BCD number of two
// bytes at 7, flags in byte 10, a party of 4 records of 8 bytes from 29 (a
// number and a string of 6), a byte at 20, and a CRC-16 over 1..60 at 61
// (big end first) and a SUM-8 over 1..62 at 64, which covers the CRC.
constexpr const char* Party =
    "number 1 signed big width=2\n"
    "number 2 bcd big width=2\n"
    "flag 3 bits=0\n"
    "flag 4 bits=4-6 choices=a|b|c|d|e\n"
    "record 5-6 count=4 stride=8\n"
    "checksum CRC-16/ARC from=1 to=60 at=61 order=big\n"
    "checksum SUM-8 from=1 to=62 at=64\n";
const std::vector<Entry> Entries = {{3, 32767, 0}, {7, 9999, 0}, {10, 255, 0}, {10, 255, 0},
                                    {29, 999, 0},  {31, 6, 1},   {20, 255, 0}};

TEST_F(ExtendedSaveTest, EditedSaveHasRightChecksumsAndNoOtherChange) {
  Define(Entries, Party);
  const std::string original = RandomBytes(64, 1);
  WriteFile(original);
  ReadValues(1);
  EXPECT_EQ(RowCount(), 4 + 4 * 2 + 1);  // entries 1 to 4, 8 record rows, entry 7
  SetRowNumber(RowOf(1), -300);
  SetRowNumber(RowOf(2), 1234);
  SetRowNumber(RowOf(3), 1);
  SetRowNumber(RowOf(4), 4);
  SetRowNumber(RowOf(5, 4), 777);
  SetRowBytes(RowOf(6, 4), "hi");
  ValueByte(7) = "\x42";
  ASSERT_TRUE(WriteValues(1));
  const std::string saved = FileBytes();
  ASSERT_EQ(saved.size(), original.size());

  std::string want = original;
  want.replace(2, 2, "\xFE\xD4"s);  // -300 big-endian
  want.replace(6, 2, "\x12\x34"s);
  want[9] = static_cast<char>((original[9] & ~0x71) | 0x01 | 0x40);
  want.replace(28 + 24, 2, "\x09\x03"s);  // 777 little-endian, as the definition has it
  want.replace(30 + 24, 6, "hi\0\0\0\0"s);
  want[19] = 0x42;
  const std::uint32_t crc = ComputeChecksum(*FindChecksum("CRC-16/ARC"), std::string_view(want).substr(0, 60));
  want[60] = static_cast<char>(crc >> 8);
  want[61] = static_cast<char>(crc & 0xFF);
  want[63] = static_cast<char>(ComputeChecksum(*FindChecksum("SUM-8"), std::string_view(want).substr(0, 62)));
  EXPECT_EQ(saved, want);
  for (const ChecksumState& c : ChecksumsOf(Reader(saved))) EXPECT_EQ(c.stored, c.computed) << c.layout->line;

  // Read again: the values are those saved.
  ReadValues(1);
  EXPECT_EQ(RowNumber(RowOf(1)), -300);
  EXPECT_EQ(RowNumber(RowOf(2)), 1234);
  EXPECT_EQ(RowNumber(RowOf(4)), 4);
  EXPECT_EQ(RowNumber(RowOf(5, 4)), 777);
}

TEST_F(ExtendedSaveTest, SavingWithoutEditsWritesOnlyTheChecksums) {
  Define(Entries, Party);
  std::string original = RandomBytes(64, 2);
  original[6] = '\x1F';  // no BCD: read as no number, and kept as it is
  WriteFile(original);
  ReadValues(1);
  EXPECT_EQ(RowNumber(RowOf(2)), std::nullopt);
  const std::vector<ChecksumState> before = ChecksumsOf(Reader(original));
  ASSERT_EQ(before.size(), 2u);
  ASSERT_TRUE(WriteValues(1));
  const std::string saved = FileBytes();
  for (std::size_t k = 0; k < saved.size(); ++k) {
    if (k == 60 || k == 61 || k == 63) continue;
    EXPECT_EQ(saved[k], original[k]) << "byte " << k + 1;
  }
  for (const ChecksumState& c : ChecksumsOf(Reader(saved))) EXPECT_EQ(c.stored, c.computed);
}

TEST_F(ExtendedSaveTest, FlagsSharingAByteKeepEachOther) {
  Define({{1, 255, 0}, {1, 255, 0}, {1, 255, 0}}, "flag 1 bits=0\nflag 2 bits=7\nflag 3 bits=2-3\n");
  for (int byte = 0; byte < 256; byte += 17) {
    WriteFile(std::string(1, static_cast<char>(byte)) + "tail");
    ReadValues(1);
    SetRowNumber(1, 1 - *RowNumber(1));
    SetRowNumber(3, 2);
    ASSERT_TRUE(WriteValues(1));
    const int want = ((byte ^ 0x01) & ~0x0C) | 0x08;
    EXPECT_EQ(FileBytes(), std::string(1, static_cast<char>(want)) + "tail") << byte;
  }
}

TEST_F(ExtendedSaveTest, LastRecordEndsAtTheEndOfTheFile) {
  // Entry 1: four bytes at 5, repeated 6 times 10 bytes apart: the last
  // ends at 5 + 50 + 3 = 58.
  Define({{5, -1, 0}}, "number 1 big width=4\nrecord 1 count=6 stride=10\n");
  WriteFile(RandomBytes(58, 3));
  ReadValues(1);
  ASSERT_EQ(SideFileRefusal(), "");
  ASSERT_EQ(RowCount(), 6);
  SetRowNumber(6, 0x01020304);
  ASSERT_TRUE(WriteValues(1));
  EXPECT_EQ(FileBytes().substr(54), "\x01\x02\x03\x04");

  // One byte less, and the side file does not fit: refused, nothing written.
  const std::string shorter = RandomBytes(57, 4);
  WriteFile(shorter);
  ReadValues(1);
  EXPECT_NE(SideFileRefusal().find("ZARN.EXT line 2: record 6 of entry 1 runs to position 58, past the end"),
            std::string::npos)
      << SideFileRefusal();
  EXPECT_EQ(RowCount(), 1);
  try {
    WriteValues(1);
    ADD_FAILURE() << "saved with a refused side file";
  } catch (const core::RuntimeFailure& failure) {
    EXPECT_EQ(failure.code(), core::PermissionDenied);
  }
  EXPECT_EQ(FileBytes(), shorter);
}

TEST_F(ExtendedSaveTest, RefusedSideFileWritesNothing) {
  EntryCount = 1;
  EntryPos(1) = 1;
  EntryMax(1) = 255;
  EntryKind(1) = KindNumber;
  UseSideFileText("number 1\nflag 9 bits=1\n");
  EXPECT_EQ(SideFileRefusal(), "ZARN.EXT line 2: there is no entry 9 (the definition has 1)");
  EXPECT_TRUE(Side().Empty());
  WriteFile("abc");
  ReadValues(1);
  ValueByte(1) = "z";
  EXPECT_THROW(WriteValues(1), core::RuntimeFailure);
  EXPECT_EQ(FileBytes(), "abc");
}

// A child saves again and again, each time another value; it is killed at
// a random moment. The file is then whole: its value is one of those saved
// and its checksum is the one of its data.
TEST_F(ExtendedSaveTest, KillDuringSaveLeavesOldOrNewWithItsChecksum) {
  constexpr std::size_t Size = 1 << 20;
  Define({{1, -1, 0}}, "number 1 big width=4\nchecksum CRC-32/ISO-HDLC from=5 to=" + std::to_string(Size - 4) +
                           " at=" + std::to_string(Size - 3) + "\n");
  std::string original = RandomBytes(Size, 5);
  original.replace(0, 4, "\0\0\0\0"s);
  WriteFile(original);
  ReadValues(1);
  ASSERT_TRUE(WriteValues(1));  // the checksum right from the start
  const std::string data = FileBytes().substr(4, Size - 8);
  std::mt19937 random(6);
  int changed = 0;
  std::string before = FileBytes().substr(0, 4);
  for (int round = 0; round < 12; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) {
        ReadValues(1);
        SetRowNumber(1, (*RowNumber(1) + 1) % 1000000);
        WriteValues(1);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + random() % 200));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string now = FileBytes();
    ASSERT_EQ(now.size(), Size);
    const std::vector<ChecksumState> c = ChecksumsOf(Reader(now));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].stored, c[0].computed) << "round " << round;
    EXPECT_EQ(now.substr(4, Size - 8), data) << "round " << round;
    if (now.substr(0, 4) != before) ++changed;
    before = now.substr(0, 4);
  }
  EXPECT_GT(changed, 0) << "no save finished before a kill: the rounds tested nothing";
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string leaf = entry.path().filename();
    if (leaf != "GAME.SAV") fs::remove(entry.path());  // left by a killed save
  }
}

}  // namespace
}  // namespace editor
