// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find's additions: big-endian and BCD places of a value, and the
// checksums two saves both carry, found where they were planted.
#include "tools/zarn/find_extended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
    for (const ChecksumGuess& g : GuessChecksums(a, b).guesses) out.push_back(ChecksumLine(g));
    return out;
  };
  const std::vector<std::string> sums = lines(trailer(4), trailer(5));
  EXPECT_NE(std::find(sums.begin(), sums.end(), "side: checksum SUM-16 from=1 to=126 at=127"), sums.end())
      << testing::PrintToString(sums);
  // CRCs: that one alone (a sum or a one-byte checksum of some inner block
  // of two saves matches by chance more often).
  std::vector<std::string> crcs;
  for (const ChecksumGuess& g : GuessChecksums(header(6), header(7)).guesses) {
    if (g.algorithm->method == editor::ChecksumMethod::Crc) crcs.push_back(ChecksumLine(g));
  }
  EXPECT_EQ(crcs, (std::vector<std::string>{"side: checksum CRC-32/ISO-HDLC from=5 to=128 at=1 order=big"}));
  EXPECT_THROW(GuessChecksums(trailer(4), trailer(4) + "x"), std::runtime_error);
  EXPECT_TRUE(GuessChecksums(trailer(4), trailer(4)).guesses.empty());  // nothing differs: nothing tells a checksum
}

// A checksum over an inner block, stored just before or just after it, in
// two saves that differ in a few bytes of the block and one outside it.
struct Planted {
  const char* algorithm;
  std::size_t size;
  std::int64_t from, to, at;  // from 1, `to` inclusive
  ByteOrder order;
};

std::pair<std::string, std::string> PlantedSaves(const Planted& p) {
  std::string a = Noise(p.size, static_cast<unsigned>(p.size));
  std::string b = a;
  for (const std::int64_t change : {p.from + 2, (p.from + p.to) / 2, p.to - 1}) {
    b[static_cast<std::size_t>(change - 1)] = static_cast<char>(b[static_cast<std::size_t>(change - 1)] + 1);
  }
  const std::size_t outside = p.at < p.from ? p.size - 1 : 0;
  b[outside] = static_cast<char>(b[outside] + 3);
  const editor::ChecksumAlgorithm& algorithm = *editor::FindChecksum(p.algorithm);
  for (std::string* save : {&a, &b}) {
    const auto sum =
        editor::ComputeChecksum(algorithm, std::string_view(*save).substr(static_cast<std::size_t>(p.from - 1),
                                                                          static_cast<std::size_t>(p.to - p.from + 1)));
    save->replace(static_cast<std::size_t>(p.at - 1), static_cast<std::size_t>(algorithm.bytes),
                  editor::EncodeNumber({algorithm.bytes, false, p.order, Encoding::Binary}, sum));
  }
  return {a, b};
}

TEST(FindExtended, ChecksumsOverInnerBlocksAreFound) {
  const Planted cases[] = {
      {"XOR-8", 256, 33, 128, 32, ByteOrder::Little},
      {"NEG-SUM-8", 300, 10, 50, 51, ByteOrder::Little},
      {"SUM-16", 512, 65, 300, 63, ByteOrder::Big},
      {"SUM-32", 700, 101, 200, 201, ByteOrder::Little},
      {"CRC-16/XMODEM", 600, 201, 500, 501, ByteOrder::Big},
      {"CRC-16/ARC", 900, 600, 890, 598, ByteOrder::Little},
      {"CRC-32/ISCSI", 800, 401, 780, 397, ByteOrder::Little},
      {"CRC-32/BZIP2", 700, 300, 650, 651, ByteOrder::Big},
  };
  for (const Planted& p : cases) {
    SCOPED_TRACE(p.algorithm);
    const auto [a, b] = PlantedSaves(p);
    const ChecksumsFound found = GuessChecksums(a, b);
    EXPECT_EQ(found.starts, found.places);  // saves this small are searched from every byte
    const ChecksumGuess planted{editor::FindChecksum(p.algorithm), p.from, p.to, p.at, p.order};
    bool seen = false;
    for (const ChecksumGuess& g : found.guesses) {
      seen = seen || ChecksumLine(g) == ChecksumLine(planted);
      // A CRC matches no other block by chance.
      if (g.algorithm->method == editor::ChecksumMethod::Crc && planted.algorithm->method == g.algorithm->method) {
        EXPECT_EQ(std::tuple(g.from, g.to, g.at), std::tuple(p.from, p.to, p.at)) << ChecksumLine(g);
      }
    }
    EXPECT_TRUE(seen) << ChecksumLine(planted);
  }
}

// The search of blocks further in stops at its budget and says how far it
// got. A block just after its checksum starts just after places where the
// saves differ, which come first; one just before its checksum, starting
// where the saves do not differ, is reached only when the budget lets the
// search try every byte.
TEST(FindExtended, InnerBlockSearchKeepsToItsBudget) {
  const Planted headed{"CRC-16/ARC", 600, 301, 500, 299, ByteOrder::Big};
  const Planted trailed{"CRC-16/ARC", 600, 301, 500, 501, ByteOrder::Big};
  const auto finds = [](const Planted& p, std::size_t budget) {
    const auto [a, b] = PlantedSaves(p);
    const ChecksumsFound found = GuessChecksums(a, b, budget);
    const ChecksumGuess planted{editor::FindChecksum(p.algorithm), p.from, p.to, p.at, p.order};
    return std::pair(std::any_of(found.guesses.begin(), found.guesses.end(),
                                 [&](const ChecksumGuess& g) { return ChecksumLine(g) == ChecksumLine(planted); }),
                     found.starts);
  };
  EXPECT_EQ(finds(headed, 0), std::pair(false, std::size_t{1}));  // from the first byte only
  EXPECT_TRUE(finds(headed, 8 * 600).first);
  EXPECT_FALSE(finds(trailed, 8 * 600).first);
  EXPECT_LT(finds(trailed, 8 * 600).second, 600u);
  EXPECT_TRUE(finds(trailed, InnerBlockBudget).first);
}

}  // namespace
}  // namespace zarn
