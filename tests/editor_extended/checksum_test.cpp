// SPDX-License-Identifier: GPL-2.0-or-later
// Every checksum algorithm against references made elsewhere: the check
// values the CRC catalogue publishes for "123456789", and Python's zlib,
// binascii and crcmod (an implementation of its own, given the same
// parameters) over random data of many lengths.
#include "editor/model/checksum.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace editor {
namespace {

// Checks ComputeChecksum and FindChecksum with fixed results for one nine-byte text, with name
// lookups, and against a Python process over random data. The first test walks
// ChecksumAlgorithms() beside a table keyed by name, so a new algorithm needs a new row there. The
// last test writes its random bytes to one file, builds a Python script from the same algorithm
// list, reads the answers through a pipe into a map, and then computes the same slices in C++. The
// buffers lie back to back, so both sides must step through the lengths in the same order.
TEST(ChecksumTest, PublishedCheckValuesOf123456789) {
  // The catalogue's "check" column, and for the sums the figures worked out
  // by hand: the nine digits add up to 477 (0x1DD) and exclusive-or to 0x31.
  const std::map<std::string, std::uint32_t> check = {
      {"SUM-8", 0xDD},
      {"SUM-16", 0x01DD},
      {"SUM-32", 0x000001DD},
      {"XOR-8", 0x31},
      {"NEG-SUM-8", 0x23},
      {"CRC-16/ARC", 0xBB3D},
      {"CRC-16/IBM-3740", 0x29B1},
      {"CRC-16/XMODEM", 0x31C3},
      {"CRC-16/KERMIT", 0x2189},
      {"CRC-16/MODBUS", 0x4B37},
      {"CRC-16/IBM-SDLC", 0x906E},
      {"CRC-16/SPI-FUJITSU", 0xE5CC},
      {"CRC-16/UMTS", 0xFEE8},
      {"CRC-16/USB", 0xB4C8},
      {"CRC-16/MAXIM-DOW", 0x44C2},
      {"CRC-16/GENIBUS", 0xD64E},
      {"CRC-16/MCRF4XX", 0x6F91},
      {"CRC-16/DNP", 0xEA82},
      {"CRC-32/ISO-HDLC", 0xCBF43926},
      {"CRC-32/BZIP2", 0xFC891918},
      {"CRC-32/MPEG-2", 0x0376E6E7},
      {"CRC-32/CKSUM", 0x765E7680},
      {"CRC-32/JAMCRC", 0x340BC6D9},
      {"CRC-32/ISCSI", 0xE3069283},
      {"CRC-32/XFER", 0xBD0BE338},
      {"CRC-32/AIXM", 0x3010BF7F},
      {"CRC-32/AUTOSAR", 0x1697D06A},
      {"CRC-32/BASE91-D", 0x87315576},
  };
  ASSERT_EQ(ChecksumAlgorithms().size(), check.size());
  for (const ChecksumAlgorithm& a : ChecksumAlgorithms()) {
    // ASSERT rather than EXPECT, because at() on the next line would throw for a name the table
    // lacks.
    ASSERT_TRUE(check.contains(std::string(a.name))) << a.name;
    EXPECT_EQ(ComputeChecksum(a, "123456789"), check.at(std::string(a.name))) << a.name;
  }
}

TEST(ChecksumTest, NamesAreFoundInEitherCase) {
  ASSERT_NE(FindChecksum("crc-32/iso-hdlc"), nullptr);
  EXPECT_EQ(FindChecksum("crc-32/iso-hdlc")->name, "CRC-32/ISO-HDLC");
  // The whole name has to match: one letter too many, a bare prefix and the empty string each give
  // null.
  EXPECT_EQ(FindChecksum("CRC-32/ISO-HDLCX"), nullptr);
  EXPECT_EQ(FindChecksum("CRC-32"), nullptr);
  EXPECT_EQ(FindChecksum(""), nullptr);
}

// The same random buffers through Python: one line per buffer and
// algorithm, "NAME LENGTH VALUE".
TEST(ChecksumTest, AgreesWithPythonOnRandomData) {
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) GTEST_SKIP() << "no " << python;
  // mkstemp writes the real name over the X's, so this must be a writable array; from then on
  // pattern is the path of the file.
  char pattern[] = "/tmp/zarn-checksum-XXXXXX";
  const int fd = ::mkstemp(pattern);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::mt19937 random(23);
  std::string all;
  // The lengths must differ from each other: reference is keyed by name and length, so a repeated
  // length would overwrite the answer for the earlier buffer.
  std::vector<std::size_t> lengths = {0, 1, 2, 3, 7, 8, 255, 256, 1000, 4099};
  for (const std::size_t n : lengths) {
    for (std::size_t k = 0; k < n; ++k) all += static_cast<char>(random() & 0xFF);
  }
  // The temporary stream is flushed and closed at the end of this statement, before Python opens
  // the file.
  std::ofstream(pattern, std::ios::binary) << all;
  std::ostringstream script;
  // The script ends up between double quotes on a shell command line, so it may hold single quotes
  // but no double quote, dollar sign or backquote.
  script << "import sys, zlib, binascii\n"
            "try:\n  import crcmod\nexcept ImportError:\n  crcmod = None\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "at = 0\n"
            "for n in [";
  for (const std::size_t n : lengths) script << n << ",";
  script << "]:\n"
            "  b = data[at:at + n]; at += n\n"
            "  print('zlib', n, zlib.crc32(b))\n"
            "  print('hqx', n, binascii.crc_hqx(b, 0))\n"
            "  print('hqx-ffff', n, binascii.crc_hqx(b, 0xFFFF))\n"
            "  print('hqx-1d0f', n, binascii.crc_hqx(b, 0x1D0F))\n"
            "  print('sum', n, sum(b))\n"
            "  x = 0\n"
            "  for c in b: x ^= c\n"
            "  print('xor', n, x)\n"
            "  if crcmod:\n"
            "    for name, width, poly, init, rev, xo in [";
  for (const ChecksumAlgorithm& a : ChecksumAlgorithms()) {
    if (a.method != ChecksumMethod::Crc) continue;
    // crcmod takes the polynomial with its top bit and starts from the
    // initial value already exclusive-ored with the final one.
    script << "('" << a.name << "'," << 8 * a.bytes << "," << ((1ull << (8 * a.bytes)) | a.polynomial) << ","
           << (a.initial ^ a.finalXor) << "," << (a.reflected ? "True" : "False") << "," << a.finalXor << "),";
  }
  script << "]:\n"
            "      print(name, n, crcmod.mkCrcFun(poly, initCrc=init, rev=rev, xorOut=xo)(b))\n";
  const std::string command = std::string(python) + " -c \"" + script.str() + "\" " + pattern;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::map<std::pair<std::string, std::size_t>, std::uint64_t> reference;
  char name[64];
  std::size_t n = 0;
  unsigned long long value = 0;
  while (std::fscanf(pipe, "%63s %zu %llu", name, &n, &value) == 3) reference[{name, n}] = value;
  // Python exits with a non-zero status if the script throws, so output that broke off half way
  // fails here and not later as a missing key.
  ASSERT_EQ(::pclose(pipe), 0);
  ::unlink(pattern);

  const auto find = [](const char* algorithm) { return *FindChecksum(algorithm); };
  std::size_t at = 0;
  bool crcmodThere = false;
  for (const std::size_t length : lengths) {
    const std::string_view b = std::string_view(all).substr(at, length);
    at += length;
    EXPECT_EQ(ComputeChecksum(find("CRC-32/ISO-HDLC"), b), reference.at({"zlib", length})) << length;
    // crc_hqx takes its start value as an argument, so one Python function serves three
    // algorithms: start 0 here, then 0xFFFF and 0x1D0F.
    EXPECT_EQ(ComputeChecksum(find("CRC-16/XMODEM"), b), reference.at({"hqx", length})) << length;
    EXPECT_EQ(ComputeChecksum(find("CRC-16/IBM-3740"), b), reference.at({"hqx-ffff", length})) << length;
    EXPECT_EQ(ComputeChecksum(find("CRC-16/SPI-FUJITSU"), b), reference.at({"hqx-1d0f", length})) << length;
    // Python's sum does not wrap. The longest buffer gives at most 4099 * 255 = 1045245, so the
    // 8-bit and 16-bit masks can cut it but the 32-bit mask cannot.
    const std::uint64_t sum = reference.at({"sum", length});
    EXPECT_EQ(ComputeChecksum(find("SUM-8"), b), sum & 0xFF) << length;
    EXPECT_EQ(ComputeChecksum(find("SUM-16"), b), sum & 0xFFFF) << length;
    EXPECT_EQ(ComputeChecksum(find("SUM-32"), b), sum & 0xFFFFFFFF) << length;
    // The outer mask matters when the low byte is 0, as for the empty buffer: 0x100 - 0 would be
    // 0x100, and the mask brings it back to 0.
    EXPECT_EQ(ComputeChecksum(find("NEG-SUM-8"), b), (0x100 - (sum & 0xFF)) & 0xFF) << length;
    EXPECT_EQ(ComputeChecksum(find("XOR-8"), b), reference.at({"xor", length})) << length;
    for (const ChecksumAlgorithm& a : ChecksumAlgorithms()) {
      // Only crcmod lines carry an algorithm's own name, so the sums find nothing here, and
      // without crcmod neither do the CRCs.
      const auto it = reference.find({std::string(a.name), length});
      if (it == reference.end()) continue;
      crcmodThere = true;
      EXPECT_EQ(ComputeChecksum(a, b), it->second) << a.name << " over " << length << " bytes";
    }
  }
  if (!crcmodThere) std::fprintf(stderr, "python3-crcmod is missing: only zlib and binascii were compared\n");
}

}  // namespace
}  // namespace editor
