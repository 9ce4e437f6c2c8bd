// SPDX-License-Identifier: GPL-2.0-or-later
// KS X 1001 to Johab conversion through the built-in table.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>

#include "hantext/glyph.h"

namespace {

// The C library's own JOHAB code of a two-byte EUC-KR code, or 0.
std::uint16_t IconvJohab(iconv_t cd, std::uint16_t euc) {
  char in[2] = {static_cast<char>(euc >> 8), static_cast<char>(euc & 0xFF)};
  char out[4];
  char* inPtr = in;
  char* outPtr = out;
  std::size_t inLeft = 2, outLeft = sizeof out;
  if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 2) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 | static_cast<unsigned char>(out[1]));
}

TEST(ConvertToJohab, AgreesWithIconvForEverySyllable) {
  iconv_t cd = iconv_open("JOHAB", "EUC-KR");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "iconv lacks EUC-KR or JOHAB";
  for (unsigned hi = 0xB0; hi <= 0xC8; ++hi) {
    for (unsigned lo = 0xA1; lo <= 0xFE; ++lo) {
      const auto code = static_cast<std::uint16_t>(hi << 8 | lo);
      const std::uint16_t want = IconvJohab(cd, code);
      ASSERT_NE(want, 0) << std::hex << code;
      ASSERT_EQ(hantext::ConvertToJohab(code), want) << std::hex << code;
    }
  }
  iconv_close(cd);
}

TEST(ConvertToJohab, Examples) {
  struct Case {
    std::uint16_t in, out;
  };
  const Case cases[] = {
      {0xB0A1, 0x8861},  // 가
      {0xB1A8, 0x89F3},  // 괩
      {0xA1A1, 0xA1A1},  // a symbol row, not a syllable
      {0xB141, 0xB141},  // second byte below 0xA1
      {0xAFFE, 0xAFFE},  // first byte just below the syllables
      {0xC9A1, 0xC9A1},  // first byte just above
      {0xB0A0, 0xB0A0},  // second byte just below
      {0xB0FF, 0xB0FF},  // second byte just above
      {0x8861, 0x8861},  // already Johab
      {0x0041, 0x0041},
  };
  for (const Case& c : cases) EXPECT_EQ(hantext::ConvertToJohab(c.in), c.out) << std::hex << c.in;
}

}  // namespace
