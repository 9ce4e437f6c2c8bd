// SPDX-License-Identifier: GPL-2.0-or-later
// The side file's reader: every record type, and each refusal with the line
// it names.
#include "editor/model/side_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/model/globals.h"

namespace editor {
namespace {

// A small definition: 1 a two-byte number at 10, 2 a one-byte number at 12,
// 3 a string of 8 at 13, 4 a reference, 5 an item at 21, 6 a number of
// maximum -1 (four bytes) at 30, 7 a one-byte number without a position.
const std::vector<EntryShape> Entries = {
    {KindNumber, 10, 999}, {KindNumber, 12, 255}, {KindString, 13, 8}, {KindReference, 0, 0},
    {KindItem, 21, 0},     {KindNumber, 30, -1},  {KindNumber, 0, 9},
};

TEST(SideFileTest, ReadsEveryRecordType) {
  const SideFile side = ParseSideFile(
      "\xEF\xBB\xBF# a comment\r\n"
      "\n"
      "number 1 signed big\n"
      "number 6 bcd width=8 max=50000 scale=1/4 unit=\xED\x95\x98\xED\x8A\xB8\n"
      "  flag 2 bits=4-6 choices=a|b|c\n"
      "record 1-3 count=6 stride=0x20 name=\xEB\x8F\x99\xEB\xA3\x8C\n"
      "checksum crc-16/arc from=1 to=9 at=0x1FE order=big\n",
      Entries);
  ASSERT_EQ(side.numbers.size(), 2u);
  EXPECT_EQ(side.numbers[0].line, 3);
  EXPECT_EQ(side.numbers[0].entry, 1);
  EXPECT_TRUE(side.numbers[0].format.isSigned);
  EXPECT_EQ(side.numbers[0].format.order, ByteOrder::Big);
  // Without width= the width follows from the entry's maximum: 999 needs two bytes. Entries are
  // numbered from 1 but the vector from 0, so entry 1 is Entries[0].
  EXPECT_EQ(NumberWidth(side.numbers[0], Entries[0]), 2);
  EXPECT_EQ(side.numbers[1].format.encoding, Encoding::Bcd);
  // An explicit width=8 wins over the four bytes that maximum -1 stands for.
  EXPECT_EQ(NumberWidth(side.numbers[1], Entries[5]), 8);
  EXPECT_EQ(side.numbers[1].high, 50000);
  EXPECT_EQ(side.numbers[1].scaleDenominator, 4);
  EXPECT_EQ(side.numbers[1].unit, "\xED\x95\x98\xED\x8A\xB8");
  ASSERT_EQ(side.flags.size(), 1u);
  EXPECT_EQ(side.flags[0].bits.low, 4);
  // Both ends of bits=4-6 are included, which makes three bits.
  EXPECT_EQ(side.flags[0].bits.count, 3);
  EXPECT_EQ(side.flags[0].choices, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(side.records.size(), 1u);
  EXPECT_EQ(side.records[0].first, 1);
  EXPECT_EQ(side.records[0].last, 3);
  EXPECT_EQ(side.records[0].count, 6);
  EXPECT_EQ(side.records[0].stride, 32);
  ASSERT_EQ(side.checksums.size(), 1u);
  // The file spells the name in small letters; the layout points at the algorithm under its listed
  // spelling.
  EXPECT_EQ(side.checksums[0].algorithm->name, "CRC-16/ARC");
  EXPECT_EQ(side.checksums[0].at, 0x1FE);
  EXPECT_EQ(side.checksums[0].order, ByteOrder::Big);
  EXPECT_TRUE(ParseSideFile("", Entries).Empty());
}

TEST(SideFileTest, RefusesWithTheLineItConcerns) {
  struct Bad {
    const char* text;
    // For a clash between two records this is the later line, the one that could not be added; the
    // message names the earlier one.
    int line;
    // Only a part of the message, looked up with find, so the words around it may change without
    // breaking the case.
    const char* says;
  };
  // Some positions are picked to touch by one byte. A SUM-16 at 9 fills 9 and 10, and 10 is the
  // first byte of its range. Entry 1 fills 10 and 11, so it meets a checksum at 11. Entry 2 at 12
  // with stride 16 repeats at 28 and 44, so only its third record hits the checksum at 44. The
  // last four are bad UTF-8 in different ways: an impossible byte, an overlong form, a surrogate
  // and a sequence cut short.
  const Bad cases[] = {
      {"number 1\nnumbr 2\n", 2, "unknown record 'numbr'"},
      {"number 8\n", 1, "there is no entry 8"},
      {"number 0\n", 1, "there is no entry 0"},
      {"\n\nflag 99 bits=1\n", 3, "there is no entry 99"},
      {"record 2-9 count=2 stride=1\n", 1, "there is no entry 9"},
      {"number 3\n", 1, "no number entry"},
      {"number 7\n", 1, "no position"},
      {"number 1 width=3\n", 1, "1, 2, 4 or 8"},
      {"number 1 signed bcd\n", 1, "no sign"},
      {"number 1 min=5 max=4\n", 1, "min is above max"},
      {"number 1 sighned\n", 1, "not 'sighned'"},
      {"number 1 max=x\n", 1, "no number"},
      {"number 1 max=99999999999999999999\n", 1, "no number"},
      {"number 1\nflag 1 bits=0\n", 2, "already described on line 1"},
      {"flag 2 bits=8\n", 1, "outside 0..7"},
      {"flag 2 bits=5-3\n", 1, "outside 5..7"},
      {"flag 2\n", 1, "says its bits"},
      {"flag 2 bits=0 choices=a|b|c\n", 1, "3 choices are more than 1 bits"},
      {"flag 2 bits=0 choices=a||b\n", 1, "a choice has no name"},
      {"record 1 count=2\n", 1, "count=N and stride=S"},
      {"record 1 count=0 stride=2\n", 1, "the count 0"},
      {"record 1 count=2000 stride=2\n", 1, "the count 2000"},
      {"record 3-1 count=2 stride=2\n", 1, "comes before"},
      {"record 1 count=2 stride=2\nrecord 1-2 count=3 stride=9\n", 2, "already in a record on line 1"},
      {"checksum CRC-99 from=1 to=2 at=3\n", 1, "unknown checksum algorithm 'CRC-99'"},
      {"checksum SUM-8 from=1 to=2\n", 1, "from=P to=Q at=R"},
      {"checksum SUM-8 from=5 to=2 at=9\n", 1, "ends before it starts"},
      {"checksum SUM-16 from=1 to=100 at=50\n", 1, "inside its own range"},
      {"checksum SUM-16 from=10 to=100 at=9\n", 1, "inside its own range"},
      {"checksum CRC-32/ISO-HDLC from=1 to=100 at=101 order=middle\n", 1, "order=little|big"},
      {"checksum SUM-16 from=100 to=200 at=11\nnumber 1\n", 2, "lies over the checksum of line 1"},
      {"checksum SUM-8 from=100 to=200 at=44\nrecord 2 count=3 stride=16\n", 2, "lies over the checksum"},
      {"number 1 unit=\xFF\n", 1, "not UTF-8"},
      {"number 1 unit=\xC0\xAF\n", 1, "not UTF-8"},
      {"number 1 unit=\xED\xA0\x80\n", 1, "not UTF-8"},
      {"number 1 unit=\xE2\x82\n", 1, "not UTF-8"},
  };
  for (const Bad& b : cases) {
    try {
      ParseSideFile(b.text, Entries);
      // Reached only if the parser did not throw. It records the failure without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << b.text;
    } catch (const SideFileError& error) {
      EXPECT_EQ(error.line(), b.line) << b.text;
      EXPECT_NE(std::string(error.what()).find(b.says), std::string::npos) << b.text << " said: " << error.what();
    }
  }
}

TEST(SideFileTest, EveryFieldMustEndInsideTheSaveFile) {
  // Entry 1 (two bytes at 10) repeated 3 times 16 bytes apart: its last
  // record ends at 10 + 32 + 1 = 43.
  const SideFile records = ParseSideFile("record 1 count=3 stride=16\n", Entries);
  // Positions count from 1, so a file of 43 bytes has its last byte at 43 and the record just
  // fits; 42 is the first size that must be refused.
  EXPECT_NO_THROW(CheckFitsFile(records, Entries, 43));
  try {
    CheckFitsFile(records, Entries, 42);
    ADD_FAILURE() << "a record past the end was accepted";
  } catch (const SideFileError& error) {
    EXPECT_EQ(error.line(), 1);
    EXPECT_NE(std::string(error.what()).find("runs to position 43, past the end of the 42-byte"), std::string::npos)
        << error.what();
  }
  // width=8 replaces the single byte entry 2 would have: from 12 it runs to 12 + 8 - 1 = 19.
  const SideFile wide = ParseSideFile("# wider\nnumber 2 width=8\n", Entries);
  EXPECT_NO_THROW(CheckFitsFile(wide, Entries, 19));
  EXPECT_THROW(CheckFitsFile(wide, Entries, 18), SideFileError);
  // The stored CRC-32 takes four bytes, 61 to 64, so the field and not the range decides the
  // smallest file.
  const SideFile checksum = ParseSideFile("checksum CRC-32/ISO-HDLC from=1 to=60 at=61\n", Entries);
  EXPECT_NO_THROW(CheckFitsFile(checksum, Entries, 64));
  EXPECT_THROW(CheckFitsFile(checksum, Entries, 63), SideFileError);
  // The range itself is also past the end here: it runs to 70 in a file of 69 bytes, and the sum
  // would lie at 80.
  EXPECT_THROW(CheckFitsFile(ParseSideFile("checksum SUM-8 from=1 to=70 at=80\n", Entries), Entries, 69),
               SideFileError);
}

}  // namespace
}  // namespace editor
