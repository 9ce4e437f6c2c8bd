// SPDX-License-Identifier: GPL-2.0-or-later
// The save-file codec against byte fixtures: widths, signs, positions, the
// end of the file, overlapping entries, and every way a save can fail.
#include "editor/model/codec.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"
#include "tests/support/in_child.h"

namespace editor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test_support::InChild;

struct Entry {
  std::int32_t pos;
  std::int32_t max;
  std::int16_t kind;
};

class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateGlobalTables();
    char pattern[] = "/tmp/zarn-codec-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = dir_ + "/GAME.SAV";
    ASSERT_EQ(storage::UseGameFolder(dir_), "");
    SaveName(1) = "GAME.SAV";
  }
  void TearDown() override {
    storage::UseGameFolder("");
    fs::remove_all(dir_);
  }

  void Define(const std::vector<Entry>& entries) {
    EntryCount = static_cast<std::int16_t>(entries.size());
    for (std::size_t k = 0; k < entries.size(); ++k) {
      const int i = static_cast<int>(k) + 1;
      EntryName(i) = "entry " + std::to_string(i);
      EntryPos(i) = entries[k].pos;
      EntryMax(i) = entries[k].max;
      EntryKind(i) = entries[k].kind;
    }
  }

  void WriteFile(const std::string& bytes) const { std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes; }
  std::string FileBytes() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The failure code of `action`, or 0 when it succeeds.
  static int FailureOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const core::RuntimeFailure& failure) {
      return failure.code();
    }
    return 0;
  }

  std::string dir_;
  std::string file_;
};

TEST(ValueWidth, FollowsTheMaximumOnly) {
  const struct {
    std::int32_t max;
    int width;
  } cases[] = {{0, 1},     {255, 1}, {256, 2},       {32767, 2},     {32768, 4},
               {65535, 4}, {-1, 4},  {INT32_MAX, 4}, {INT32_MIN, 4}, {1000000, 4}};
  for (const auto& c : cases) EXPECT_EQ(ValueWidth(c.max), c.width) << "max " << c.max;
}

// One entry read from a fixture, then written back into zeros: both the value
// and the bytes the write produces are fixed.
TEST_F(CodecTest, ReadsAndWritesEachWidthAndKind) {
  const struct {
    const char* what;
    Entry entry;
    std::string file;
    std::int32_t number;  // kind 0
    std::string bytes;    // kind 1 and 3: the table's bytes
    std::string written;  // the file after writing into a file of zeros as long as `file`
  } cases[] = {
      {"byte 255", {2, 255, 0}, "\x10\xFF\x20"s, 255, "", "\0\xFF\0"s},
      {"byte, max 0", {1, 0, 0}, "\x7F"s, 127, "", "\x7F"s},
      {"word FF FF", {1, 256, 0}, "\xFF\xFF\x01"s, -1, "", "\xFF\xFF\0"s},
      {"word little-endian", {2, 32767, 0}, "\0\x34\x12"s, 0x1234, "", "\0\x34\x12"s},
      {"long at 32768", {1, 32768, 0}, "\x78\x56\x34\x12"s, 0x12345678, "", "\x78\x56\x34\x12"s},
      {"long for max -1", {1, -1, 0}, "\xFE\xFF\xFF\xFF"s, -2, "", "\xFE\xFF\xFF\xFF"s},
      {"long half past the end", {3, 100000, 0}, "\0\0\x01\x02"s, 0x0201, "", "\0\0\x01\x02\0\0"s},
      // Zeros past the end are what the file reads there: no write, no growth.
      {"number beyond the end", {9, 256, 0}, "\x05"s, 0, "", "\0"s},
      {"string inside", {2, 3, 1}, "xabcy"s, 0, "abc", "\0abc\0"s},
      {"string two bytes before the end", {3, 8, 1}, "xyAB"s, 0, "AB\0\0\0\0\0\0"s, "\0\0AB\0\0\0\0\0\0"s},
      {"string of length 0", {1, 0, 1}, "q"s, 0, "", "\0"s},
      {"string max above 65535 counts its low 16 bits", {1, 65536 + 2, 1}, "hi!"s, 0, "hi", "hi\0"s},
      {"item byte", {4, 99, 3}, "\0\0\0\xC8"s, 0, "\xC8", "\0\0\0\xC8"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Define({c.entry});
    WriteFile(c.file);
    ReadValues(1);
    if (c.entry.kind == 0) {
      EXPECT_EQ(NumberValue(1), c.number);
    } else if (c.entry.kind == 1) {
      EXPECT_EQ(ValueText(1), c.bytes);
    } else {
      EXPECT_EQ(ValueItem(1).str(), c.bytes);
    }
    WriteFile(std::string(c.file.size(), '\0'));
    // The file was changed since it was read: saving writes only when told
    // to overwrite it.
    EXPECT_FALSE(WriteValues(1));
    EXPECT_EQ(FileBytes(), std::string(c.file.size(), '\0'));
    EXPECT_TRUE(WriteValues(1, true));
    EXPECT_EQ(FileBytes(), c.written);
  }
}

TEST_F(CodecTest, ReferencesAndUnknownKindsAreNeverTouched) {
  // Position 0 would fail for any kind that has a value.
  Define({{0, 10, 2}, {-5, 10, 7}, {2, 255, 0}});
  WriteFile("ab");
  EXPECT_EQ(FailureOf([] { ReadValues(1); }), 0);
  EXPECT_EQ(NumberValue(3), 'b');
  ValueByte(3) = "c";
  EXPECT_EQ(FailureOf([] { WriteValues(1); }), 0);
  EXPECT_EQ(FileBytes(), "ac");
}

TEST_F(CodecTest, StringIsPaddedWithZerosAndStaysPadded) {
  Define({{2, 8, 1}});
  WriteFile(std::string(12, 'z'));
  ValueText(1) = "abc";
  WriteValues(1);
  EXPECT_EQ(FileBytes(), "zabc\0\0\0\0\0zzz"s);
  EXPECT_EQ(ValueText(1), "abc\0\0\0\0\0"s);
}

TEST_F(CodecTest, NoEditRoundTripLeavesTheFileIdentical) {
  std::string original;
  for (int b = 0; b < 300; ++b) original += static_cast<char>((b * 37 + 11) & 0xFF);
  Define({{1, 255, 0},
          {2, 1000, 0},
          {4, -7, 0},
          {8, 100000, 0},
          {12, 20, 1},
          {32, 0, 3},
          {0, 0, 2},
          {40, 255, 3},
          {100, 200, 1},
          {299, 2, 1}});
  WriteFile(original);
  ReadValues(1);
  WriteValues(1);
  EXPECT_EQ(FileBytes(), original);
  WriteValues(1);  // twice: the same bytes again
  EXPECT_EQ(FileBytes(), original);
}

TEST_F(CodecTest, LaterEntryWinsWhereEntriesOverlap) {
  Define({{1, 40000, 0}, {2, 255, 0}, {3, 2, 1}});
  WriteFile("\0\0\0\0\0"s);
  ValueLong(1) = 0x44332211;
  ValueByte(2) = "\xAA";
  ValueText(3) = "Z";
  WriteValues(1);
  EXPECT_EQ(FileBytes(), "\x11\xAAZ\0\0"s);
}

TEST_F(CodecTest, WritesPastTheEndGrowTheFileWithZeros) {
  Define({{6, 300, 0}});
  WriteFile("ab");
  ValueWord(1) = -2;
  WriteValues(1);
  EXPECT_EQ(FileBytes(), "ab\0\0\0\xFE\xFF"s);
}

TEST_F(CodecTest, EmptyFileReadsZerosAndGrowsOnSaving) {
  Define({{1, 255, 0}, {3, 4, 1}, {2, 9, 3}});
  WriteFile("");
  ReadValues(1);
  EXPECT_EQ(NumberValue(1), 0);
  EXPECT_EQ(ValueText(2), std::string(4, '\0'));
  EXPECT_EQ(ValueItem(3).str(), "\0"s);
  // With no edits nothing is written; with one, every entry is.
  WriteValues(1);
  EXPECT_EQ(FileBytes(), "");
  ValueByte(1) = "x";
  WriteValues(1);
  EXPECT_EQ(FileBytes(), "x" + std::string(5, '\0'));
}

// The file is 2 GiB long but sparse: the save keeps its holes, so it takes
// no more room on disk than the original.
TEST_F(CodecTest, PositionsAtTheLargestValueUseWideOffsets) {
  Define({{INT32_MAX, -1, 0}});
  WriteFile("x");
  fs::resize_file(file_, std::uintmax_t{INT32_MAX} - 8);
  ReadValues(1);
  EXPECT_EQ(NumberValue(1), 0);
  ValueLong(1) = 0x0A0B0C0D;
  WriteValues(1);
  EXPECT_EQ(fs::file_size(file_), std::uintmax_t{INT32_MAX} - 1 + 4);
  struct stat st {};
  ASSERT_EQ(stat(file_.c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, 1 << 20) << "the holes were filled";
  ValueLong(1) = 0;
  ReadValues(1);
  EXPECT_EQ(NumberValue(1), 0x0A0B0C0D);
}

TEST_F(CodecTest, BadPositionsFailWithCode63) {
  for (const Entry& entry :
       {Entry{0, 255, 0}, Entry{-1, 256, 0}, Entry{INT32_MIN, 4, 1}, Entry{0, 0, 1}, Entry{0, 1, 3}}) {
    SCOPED_TRACE(entry.pos);
    Define({entry});
    WriteFile("abcd");
    EXPECT_EQ(FailureOf([] { ReadValues(1); }), core::BadPosition);
    EXPECT_EQ(FailureOf([] { WriteValues(1); }), core::BadPosition);
  }
}

TEST_F(CodecTest, StringCountsBelowZeroFailWithCode5) {
  Define({{1, 32768, 1}});
  WriteFile("abcd");
  EXPECT_EQ(FailureOf([] { ReadValues(1); }), core::BadArgument);
  Define({{1, -3, 1}});
  EXPECT_EQ(FailureOf([] { ReadValues(1); }), core::BadArgument);
}

// A save that fails on the last entry writes nothing at all: nine changed
// values before it stay out of the file.
TEST_F(CodecTest, FailedSaveLeavesTheFileUntouched) {
  const struct {
    const char* what;
    Entry last;
    std::string lastText;
    int code;
  } cases[] = {
      {"string longer than its maximum", {20, 3, 1}, "toolong", core::BadArgument},
      {"string maximum negative as a count", {20, 40000, 1}, "", core::BadArgument},
      {"string at position 0", {0, 3, 1}, "ok", core::BadPosition},
      {"number at position -1", {-1, 255, 0}, "", core::BadPosition},
      {"item at position 0", {0, 0, 3}, "", core::BadPosition},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Entry> entries;
    for (int i = 1; i <= 9; ++i) entries.push_back({i, 255, 0});
    entries.push_back(c.last);
    Define(entries);
    const std::string original = "0123456789abcdefghijklmnopqrstuvwxyz";
    WriteFile(original);
    for (int i = 1; i <= 9; ++i) ValueByte(i) = "#";
    ValueText(10) = c.lastText;
    EXPECT_EQ(FailureOf([] { WriteValues(1); }), c.code);
    EXPECT_EQ(FileBytes(), original);
  }
}

TEST_F(CodecTest, DiskFullInTheMiddleFailsWithCode61) {
  Define({{1, 255, 0}, {5000, 20, 1}});
  WriteFile("abc");
  ValueByte(1) = "Z";
  ValueText(2) = "beyond the limit";
  const int code = InChild([] {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    WriteValues(1);
  });
  EXPECT_EQ(code, core::DiskFull);
  // Nothing of the save reached the file, and no temporary file is left.
  EXPECT_EQ(FileBytes(), "abc");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    const std::string leaf = entry.path().filename();
    EXPECT_TRUE(leaf == "GAME.SAV" || leaf == "GAME.SAV.bak") << leaf;
  }
}

// A read-only file reads but does not write. Root may write any file, so
// the child gives up root first.
TEST_F(CodecTest, ReadOnlyFileReadsButFailsToSave) {
  Define({{2, 255, 0}, {0, 0, 2}});
  WriteFile("xy");
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(InChild(
                [] {
                  ReadValues(1);
                  if (NumberValue(1) != 'y') _exit(253);
                },
                true),
            0);
  EXPECT_EQ(InChild(
                [] {
                  ReadValues(1);
                  ValueByte(1) = "!";
                  WriteValues(1);
                },
                true),
            core::PermissionDenied);
  EXPECT_EQ(FileBytes(), "xy");
}

TEST_F(CodecTest, DirectoryAsSaveFileFailsNamingIt) {
  Define({{1, 255, 0}});
  fs::create_directory(file_);
  try {
    ReadValues(1);
    ADD_FAILURE() << "reading a directory succeeded";
  } catch (const core::RuntimeFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(file_), std::string::npos) << failure.what();
  }
  EXPECT_NE(FailureOf([] { WriteValues(1); }), 0);
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_TRUE(fs::is_empty(file_));
}

TEST_F(CodecTest, MissingFileFailsAndIsNotCreated) {
  Define({{1, 255, 0}});
  EXPECT_NE(FailureOf([] { WriteValues(1); }), 0);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(CodecTest, OnlyEntriesUpToTheCountAreUsed) {
  // No entries: nothing is read or written, not even entry 1's bad position.
  Define({{0, 255, 0}});
  EntryCount = 0;
  WriteFile("keep");
  EXPECT_EQ(FailureOf([] { ReadValues(1); }), 0);
  EXPECT_EQ(FailureOf([] { WriteValues(1); }), 0);
  EXPECT_EQ(FileBytes(), "keep");

  // All 100 entries in use, each one byte at its own position.
  std::vector<Entry> entries;
  for (int i = 1; i <= MaxEntries; ++i) entries.push_back({i, 255, 0});
  Define(entries);
  std::string original;
  for (int i = 1; i <= MaxEntries; ++i) original += static_cast<char>(i);
  WriteFile(original + "tail");
  ReadValues(1);
  for (int i = 1; i <= MaxEntries; ++i) EXPECT_EQ(NumberValue(i), i);
  for (int i = 1; i <= MaxEntries; ++i) ValueByte(i) = std::string(1, static_cast<char>(200 - i));
  WriteValues(1);
  const std::string saved = FileBytes();
  ASSERT_EQ(saved.size(), original.size() + 4);
  EXPECT_EQ(static_cast<unsigned char>(saved[0]), 199);
  EXPECT_EQ(static_cast<unsigned char>(saved[99]), 100);
  EXPECT_EQ(saved.substr(100), "tail");
}

// A save may make the file longer by at most 1 MiB; a position further out
// is refused before any byte is written, naming the entry and its position.
TEST_F(CodecTest, GrowthBeyondOneMebibyteIsRefused) {
  constexpr std::int32_t Size = 64;
  constexpr std::int32_t Limit = 1 << 20;
  struct Case {
    std::int32_t pos;
    std::int32_t max;
    int code;
  };
  const Case cases[] = {
      {INT32_MAX, 255, core::SaveGrowsTooMuch},
      {Size + Limit, 255, 0},                           // ends exactly 1 MiB past the end
      {Size + Limit + 1, 255, core::SaveGrowsTooMuch},  // one byte more
      {Size + Limit - 3, -1, 0},                        // four bytes, the last one 1 MiB past
      {Size + Limit - 2, -1, core::SaveGrowsTooMuch},
      {Size + Limit - 9, 10, 0},                       // a string of 10 ending 1 MiB past
      {Size + Limit - 8, 10, core::SaveGrowsTooMuch},  // a string's last byte counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Define({{1, 255, 0}, {c.pos, c.max, c.max == 10 ? std::int16_t{1} : std::int16_t{0}}});
    WriteFile(std::string(Size, 'a'));
    ReadValues(1);
    ValueByte(1) = "B";
    std::string what;
    try {
      WriteValues(1);
    } catch (const core::RuntimeFailure& failure) {
      EXPECT_EQ(failure.code(), c.code);
      what = failure.what();
    }
    if (c.code == 0) {
      EXPECT_EQ(what, "");
      EXPECT_EQ(FileBytes()[0], 'B');
      continue;
    }
    EXPECT_EQ(FileBytes(), std::string(Size, 'a'));
    EXPECT_NE(what.find("entry 2"), std::string::npos) << what;
    EXPECT_NE(what.find("position " + std::to_string(c.pos)), std::string::npos) << what;
  }
}

// The save file swapped for a symlink that leads out of the game folder, a
// directory or a FIFO after its values were read: the save counts it as
// changed, and even when told to overwrite never writes through it.
TEST_F(CodecTest, SaveFileSwappedInBeforeSavingIsNotWritten) {
  Define({{1, 255, 0}});
  const std::string outside = dir_ + "-outside";
  struct Case {
    const char* what;
    std::function<void()> swap;
  };
  const std::vector<Case> cases = {
      {"symlink out of the folder", [&] { fs::create_symlink(outside, file_); }},
      {"directory", [&] { fs::create_directory(file_); }},
      {"FIFO", [&] { ASSERT_EQ(mkfifo(file_.c_str(), 0600), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(outside) << "theirs";
    WriteFile("mine");
    ReadValues(1);
    ValueByte(1) = "M";
    fs::remove(file_);
    c.swap();
    EXPECT_FALSE(WriteValues(1));
    EXPECT_EQ(FailureOf([] { WriteValues(1, true); }), core::FileNotFound);
    std::ifstream in(outside);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "theirs");
    fs::remove_all(file_);
  }
  fs::remove(outside);
}

}  // namespace
}  // namespace editor
