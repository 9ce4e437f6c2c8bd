// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find's additions: big-endian and BCD places of a value, and the
// checksums two saves both carry, found where they were planted.
#include "tools/zarn/find_extended.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace zarn {
namespace {

using editor::ByteOrder;
using editor::Encoding;

std::string Noise(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>('a' + random() % 20);  // never a byte of the values below
  return bytes;
}

TEST(FindExtended, BigEndianAndBcdPlacesOfEveryFile) {
  std::string one = Noise(64, 1), two = Noise(64, 2);
  one.replace(4, 2, "\x12\x34");                   // 4660 highest byte first at 5
  two.replace(4, 2, std::string("\x00\x07", 2));   // 7 at 5 in the second save
  one.replace(20, 2, std::string("\x46\x60", 2));  // 4660 in BCD, highest first, at 21
  two.replace(20, 2, std::string("\x00\x07", 2));
  const auto found = FindEncoded({{"one", 4660}, {"two", 7}}, {{"one", one}, {"two", two}});
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].pos, 5);
  EXPECT_EQ(found[0].format.encoding, Encoding::Binary);
  EXPECT_EQ(found[0].format.order, ByteOrder::Big);
  EXPECT_FALSE(found[0].format.isSigned);
  EXPECT_EQ(found[1].pos, 21);
  EXPECT_EQ(found[1].format.encoding, Encoding::Bcd);
  EXPECT_EQ(EncodedLines("gold", found[1])[0], "entry: gold | 21 | 9999 | 0");
  EXPECT_EQ(EncodedLines("gold", found[1])[1], "# side: number N bcd big width=2   (N: the entry's number)");

  // A negative number is only signed, and has no BCD.
  std::string three = Noise(16, 3);
  three.replace(2, 4, std::string("\xFF\xFF\xFE\x0C", 4));  // -500 highest byte first
  const auto negative = FindEncoded({{"three", -500}}, {{"three", three}});
  // Its last two bytes are -500 in two bytes as well.
  ASSERT_EQ(negative.size(), 2u);
  EXPECT_EQ(negative[0].pos, 3);
  EXPECT_EQ(negative[0].format.width, 4);
  EXPECT_EQ(negative[1].pos, 5);
  EXPECT_EQ(negative[1].format.width, 2);
  for (const EncodedCandidate& c : negative) EXPECT_TRUE(c.format.isSigned && c.format.encoding == Encoding::Binary);
}

TEST(FindExtended, ChecksumsBothSavesCarryAreFound) {
  // One game keeps a SUM-16 of bytes 1..126 at 127, lowest byte first;
  // another a CRC-32/ISO-HDLC of bytes 5..128 at 1, highest byte first.
  const auto trailer = [](unsigned seed) {
    std::string save = Noise(128, seed);
    const auto sum = editor::ComputeChecksum(*editor::FindChecksum("SUM-16"), std::string_view(save).substr(0, 126));
    return save.replace(126, 2, editor::EncodeNumber({2, false, ByteOrder::Little, Encoding::Binary}, sum));
  };
  const auto header = [](unsigned seed) {
    std::string save = Noise(128, seed);
    const auto crc =
        editor::ComputeChecksum(*editor::FindChecksum("CRC-32/ISO-HDLC"), std::string_view(save).substr(4));
    return save.replace(0, 4, editor::EncodeNumber({4, false, ByteOrder::Big, Encoding::Binary}, crc));
  };
  const auto lines = [](const std::string& a, const std::string& b) {
    std::vector<std::string> out;
    for (const ChecksumGuess& g : GuessChecksums(a, b)) out.push_back(ChecksumLine(g));
    return out;
  };
  const std::vector<std::string> sums = lines(trailer(4), trailer(5));
  EXPECT_NE(std::find(sums.begin(), sums.end(), "side: checksum SUM-16 from=1 to=126 at=127"), sums.end())
      << testing::PrintToString(sums);
  const std::vector<std::string> crcs = lines(header(6), header(7));
  EXPECT_EQ(crcs, (std::vector<std::string>{"side: checksum CRC-32/ISO-HDLC from=5 to=128 at=1 order=big"}));
  EXPECT_THROW(GuessChecksums(trailer(4), trailer(4) + "x"), std::runtime_error);
  EXPECT_TRUE(GuessChecksums(trailer(4), trailer(4)).empty());  // nothing differs: nothing tells a checksum
}

}  // namespace
}  // namespace zarn
