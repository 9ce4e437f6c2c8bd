// SPDX-License-Identifier: GPL-2.0-or-later
// The one UTF-8 rule: every length of character, the edges of each range,
// and each way bytes fail to be a character, with the byte at fault.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

TEST(Utf8, ReadsEachCharacterOrSaysWhyItIsNone) {
  // `code` and `length` are compared only in rows without a fault, and `at` only in rows with one;
  // the zeros elsewhere are fillers. `at` counts from the start of the text, not from `pos`, as
  // "ab\xBF" read at 2 shows.
  struct Case {
    std::string text;
    std::size_t pos;
    char32_t code;
    std::size_t length;
    Utf8Fault fault;
    std::size_t at;
  };
  // The good rows sit at the edges of each length: EA B0 80 gives 0xA000 + 0xC00 + 0 = 0xAC00. E0
  // 9F BF would give 0x7FF, which fits in two bytes, so it is a BadValue. A cut-off character is
  // reported at its lead byte, a bad continuation at the byte that breaks it. The literal "\xC2"
  // "A" is split because the hex escape would otherwise take in the 'A'.
  const Case cases[] = {
      {"A", 0, U'A', 1, Utf8Fault::None, 0},
      {std::string(1, '\0'), 0, 0, 1, Utf8Fault::None, 0},
      {"\x7F", 0, 0x7F, 1, Utf8Fault::None, 0},
      {"\xC2\x80", 0, 0x80, 2, Utf8Fault::None, 0},
      {"x\xDF\xBF", 1, 0x7FF, 2, Utf8Fault::None, 0},
      {"\xE0\xA0\x80", 0, 0x800, 3, Utf8Fault::None, 0},
      {"\xEA\xB0\x80", 0, 0xAC00, 3, Utf8Fault::None, 0},  // 가
      {"\xED\x9F\xBF", 0, 0xD7FF, 3, Utf8Fault::None, 0},
      {"\xEE\x80\x80", 0, 0xE000, 3, Utf8Fault::None, 0},
      {"\xEF\xBF\xBD", 0, 0xFFFD, 3, Utf8Fault::None, 0},
      {"\xF0\x90\x80\x80", 0, 0x10000, 4, Utf8Fault::None, 0},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4, Utf8Fault::None, 0},
      {"\x80", 0, 0, 0, Utf8Fault::BadLead, 0},
      {"ab\xBF", 2, 0, 0, Utf8Fault::BadLead, 2},
      {"\xC0\x80", 0, 0, 0, Utf8Fault::BadLead, 0},  // overlong NUL
      {"\xC1\xBF", 0, 0, 0, Utf8Fault::BadLead, 0},
      {"\xF5\x80\x80\x80", 0, 0, 0, Utf8Fault::BadLead, 0},
      {"\xFF", 0, 0, 0, Utf8Fault::BadLead, 0},
      {"\xC2", 0, 0, 0, Utf8Fault::CutOff, 0},
      {"\xEA\xB0", 0, 0, 0, Utf8Fault::CutOff, 0},
      {"z\xF0\x90\x80", 1, 0, 0, Utf8Fault::CutOff, 1},
      {"\xC2"
       "A",
       0, 0, 0, Utf8Fault::BadContinuation, 1},
      {"\xEA\xB0\xC0", 0, 0, 0, Utf8Fault::BadContinuation, 2},
      {"\xF0\x90\x80\x7F", 0, 0, 0, Utf8Fault::BadContinuation, 3},
      {"\xE0\x9F\xBF", 0, 0, 0, Utf8Fault::BadValue, 0},      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", 0, 0, 0, Utf8Fault::BadValue, 0},  // overlong U+FFFF
      {"\xED\xA0\x80", 0, 0, 0, Utf8Fault::BadValue, 0},      // surrogate U+D800
      {"\xED\xBF\xBF", 0, 0, 0, Utf8Fault::BadValue, 0},      // surrogate U+DFFF
      {"\xF4\x90\x80\x80", 0, 0, 0, Utf8Fault::BadValue, 0},  // U+110000
  };
  for (const Case& c : cases) {
    // PrintToString escapes the bytes, so a failure message stays readable for malformed text.
    SCOPED_TRACE(testing::PrintToString(c.text));
    const Utf8Read read = ReadUtf8(c.text, c.pos);
    EXPECT_EQ(read.fault, c.fault);
    if (c.fault == Utf8Fault::None) {
      EXPECT_EQ(read.code, c.code);
      EXPECT_EQ(read.length, c.length);
      // IsUtf8 judges the whole text while ReadUtf8 takes one character. The two agree here
      // because each row has only ASCII before `pos` and nothing after the character being read.
      EXPECT_TRUE(IsUtf8(c.text));
      EXPECT_EQ(Utf8FaultText(c.text, read), "");
    } else {
      EXPECT_EQ(read.at, c.at);
      EXPECT_FALSE(IsUtf8(c.text));
      EXPECT_NE(Utf8FaultText(c.text, read).find("malformed UTF-8"), std::string::npos);
    }
  }
}

TEST(Utf8, FaultTextsNameTheByteAtFault) {
  EXPECT_EQ(Utf8FaultText("\xFE", ReadUtf8("\xFE", 0)), "malformed UTF-8: byte 0xFE cannot begin a character");
  // The byte named is the '(' (0x28) that follows, not the lead byte 0xC3 before it.
  EXPECT_EQ(Utf8FaultText("\xC3(", ReadUtf8("\xC3(", 0)), "malformed UTF-8: byte 0x28 cannot continue a character");
  EXPECT_EQ(Utf8FaultText("\xE2\x82", ReadUtf8("\xE2\x82", 0)),
            "malformed UTF-8: character cut off by the end of the text");
  // Each byte here has a valid form by itself and only the resulting value, a surrogate, is
  // refused, so the message names no byte.
  EXPECT_EQ(Utf8FaultText("\xED\xA0\x80", ReadUtf8("\xED\xA0\x80", 0)), "malformed UTF-8: invalid sequence");
}

TEST(Utf8, WholeTexts) {
  EXPECT_TRUE(IsUtf8(""));
  EXPECT_TRUE(IsUtf8("plain ASCII\r\n"));
  EXPECT_TRUE(IsUtf8("\xEB\x8B\xA8\xEA\xB2\x80 \xF0\x9F\x98\x80"));  // 단검 and an emoji
  EXPECT_FALSE(IsUtf8("\xEB\x8B\xA8\xEA\xB2"));                      // the last character cut off
  // The first byte, 0xB4, has the form of a continuation byte, so it cannot begin a character.
  EXPECT_FALSE(IsUtf8("\xB4\xDC\xB0\xCB"));                          // Johab bytes
  // This compiles only while IsUtf8 can be evaluated in a constant expression. C0 AF is an
  // overlong form of '/' (0x2F).
  static_assert(IsUtf8("\xEA\xB0\x80") && !IsUtf8("\xC0\xAF"), "the rule holds at compile time too");
}

}  // namespace
}  // namespace core
