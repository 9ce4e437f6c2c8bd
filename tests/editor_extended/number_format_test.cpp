// SPDX-License-Identifier: GPL-2.0-or-later
// Number encodings at their edges, typed numbers checked both ways, scaled
// values, and flags that leave the other bits of their byte alone.
#include "editor/model/number_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "editor/model/extended.h"

namespace editor {
namespace {

using namespace std::string_literals;
// Tests number encoding, typed-number parsing, scaled text and bit flags as plain calls, mostly
// from tables of input and expected result. EncodeNumber, DecodeNumber and RangeOf are checked
// together on each round-trip case, so one row covers both directions and the limits. Where
// DecodeNumber or ParseNumber has no number to give, the expected result is std::nullopt. Flags
// are tested at two levels: WithBits and BitsOf on the raw byte, and FlagText on the text shown
// for a value.
constexpr auto Big = ByteOrder::Big;
constexpr auto Little = ByteOrder::Little;
constexpr auto Bcd = Encoding::Bcd;
constexpr auto Binary = Encoding::Binary;
// The limits are taken from the library because 9223372036854775808 does not fit a signed 64-bit
// literal, so the lowest value cannot be written as a minus sign and digits.
constexpr std::int64_t Min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

struct Case {
  NumberFormat format;
  std::int64_t value;
  // The s suffix in the tables keeps zero bytes: "\x80\x00"s has length 2, while a plain literal
  // turned into a string would end at the first zero.
  std::string bytes;
};

TEST(NumberFormatTest, EdgesOfEveryKindRoundTrip) {
  // Each format reads width, signed, byte order, encoding. The same bytes can mean different
  // numbers: 12 34 big-endian is 0x1234 (4660) in binary but 1234 in BCD, where each half byte is
  // one decimal digit.
  const Case cases[] = {
      {{1, false, Little, Binary}, 0, "\x00"s},
      {{1, false, Little, Binary}, 255, "\xFF"s},
      {{1, true, Little, Binary}, -128, "\x80"s},
      {{1, true, Little, Binary}, 127, "\x7F"s},
      {{1, true, Little, Binary}, -1, "\xFF"s},
      {{2, false, Little, Binary}, 65535, "\xFF\xFF"s},
      {{2, false, Big, Binary}, 0x1234, "\x12\x34"s},
      {{2, false, Little, Binary}, 0x1234, "\x34\x12"s},
      {{2, true, Big, Binary}, -32768, "\x80\x00"s},
      {{2, true, Big, Binary}, 32767, "\x7F\xFF"s},
      {{2, true, Little, Binary}, -2, "\xFE\xFF"s},
      {{4, false, Big, Binary}, 4294967295, "\xFF\xFF\xFF\xFF"s},
      {{4, true, Big, Binary}, -2147483648, "\x80\x00\x00\x00"s},
      {{4, true, Little, Binary}, 2147483647, "\xFF\xFF\xFF\x7F"s},
      {{8, true, Big, Binary}, Min64, "\x80\x00\x00\x00\x00\x00\x00\x00"s},
      {{8, true, Little, Binary}, Max64, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s},
      {{8, true, Big, Binary}, -1, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s},
      {{8, false, Big, Binary}, Max64, "\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s},
      {{8, false, Little, Binary}, 0x0102030405060708, "\x08\x07\x06\x05\x04\x03\x02\x01"s},
      {{1, false, Little, Bcd}, 0, "\x00"s},
      {{1, false, Little, Bcd}, 99, "\x99"s},
      {{1, false, Little, Bcd}, 42, "\x42"s},
      {{2, false, Big, Bcd}, 1234, "\x12\x34"s},
      {{2, false, Little, Bcd}, 1234, "\x34\x12"s},
      {{2, false, Big, Bcd}, 9999, "\x99\x99"s},
      {{4, false, Big, Bcd}, 12345678, "\x12\x34\x56\x78"s},
      {{4, false, Big, Bcd}, 99999999, "\x99\x99\x99\x99"s},
      {{8, false, Big, Bcd}, 9999999999999999, "\x99\x99\x99\x99\x99\x99\x99\x99"s},
      {{8, false, Little, Bcd}, 1, "\x01\x00\x00\x00\x00\x00\x00\x00"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.format.width) + (c.format.isSigned ? " signed " : " unsigned ") +
                 (c.format.order == Big ? "big " : "little ") + (c.format.encoding == Bcd ? "bcd " : "binary ") +
                 std::to_string(c.value));
    EXPECT_EQ(EncodeNumber(c.format, c.value), c.bytes);
    EXPECT_EQ(DecodeNumber(c.format, c.bytes), c.value);
    // Both limits belong to the range, and many cases sit exactly on one, hence the comparisons
    // that allow equality.
    const NumberRange range = RangeOf(c.format);
    EXPECT_LE(range.low, c.value);
    EXPECT_GE(range.high, c.value);
  }
}

// BCD holds two digits a byte, so n bytes reach 10^(2n) - 1: 99 for one byte, 99999999 for four. A
// signed binary range reaches one further below zero than above it.
TEST(NumberFormatTest, RangesOfEachKind) {
  EXPECT_EQ(RangeOf({1, false, Little, Binary}).high, 255);
  EXPECT_EQ(RangeOf({1, true, Little, Binary}).low, -128);
  EXPECT_EQ(RangeOf({2, true, Big, Binary}).high, 32767);
  EXPECT_EQ(RangeOf({4, false, Big, Binary}).high, 4294967295);
  EXPECT_EQ(RangeOf({4, true, Big, Binary}).low, -2147483648);
  EXPECT_EQ(RangeOf({8, true, Big, Binary}).low, Min64);
  EXPECT_EQ(RangeOf({8, false, Big, Binary}).low, 0);
  EXPECT_EQ(RangeOf({1, false, Big, Bcd}).high, 99);
  EXPECT_EQ(RangeOf({4, false, Big, Bcd}).high, 99999999);
  EXPECT_EQ(RangeOf({8, false, Big, Bcd}).high, 9999999999999999);
}

TEST(NumberFormatTest, BytesThatHoldNoNumberReadAsNone) {
  // A half byte above 9 is no decimal digit. Here it is the low half, in the next case the high
  // half of the first byte.
  EXPECT_EQ(DecodeNumber({1, false, Little, Bcd}, "\x1A"s), std::nullopt);
  EXPECT_EQ(DecodeNumber({2, false, Big, Bcd}, "\xA0\x00"s), std::nullopt);
  // These bytes are 2^63, one more than std::int64_t can hold; the result must be none, not a
  // wrapped negative number.
  EXPECT_EQ(DecodeNumber({8, false, Big, Binary}, "\x80\x00\x00\x00\x00\x00\x00\x00"s), std::nullopt);
}

TEST(NumberFormatTest, TypedNumbersAreCheckedBothWays) {
  struct Typed {
    const char* text;
    std::int64_t low, high;
    std::optional<std::int64_t> result;
  };
  // Both limits are inclusive, and only a leading minus and digits are accepted. Length alone does
  // not decide overflow: a long run of leading zeros still gives 42, while the row of nines is
  // refused. The lowest 64-bit value has a magnitude one above the highest, so it must parse
  // although its digits without the sign do not fit.
  const Typed cases[] = {
      {"0", 0, 255, 0},
      {"255", 0, 255, 255},
      {"256", 0, 255, std::nullopt},
      {"-1", 0, 255, std::nullopt},  // no sign where the range has no negative
      {"-128", -128, 127, -128},
      {"-129", -128, 127, std::nullopt},
      {"127", -128, 127, 127},
      {"128", -128, 127, std::nullopt},
      {"-0", -5, 5, 0},
      {"-", -5, 5, std::nullopt},
      {"", 0, 5, std::nullopt},
      {"1-", -5, 5, std::nullopt},
      {"--1", -5, 5, std::nullopt},
      {"+1", -5, 5, std::nullopt},
      {" 1", -5, 5, std::nullopt},
      {"-9223372036854775808", Min64, Max64, Min64},
      {"9223372036854775807", Min64, Max64, Max64},
      {"9223372036854775808", Min64, Max64, std::nullopt},
      {"-9223372036854775809", Min64, Max64, std::nullopt},
      {"000000000000000000000042", 0, 99, 42},
      {"99999999999999999999999", 0, Max64, std::nullopt},
  };
  for (const Typed& t : cases) EXPECT_EQ(ParseNumber(t.text, t.low, t.high), t.result) << '"' << t.text << '"';
}

TEST(NumberFormatTest, ScaledValues) {
  // The arguments are value, numerator and denominator: 13 * 1 / 4 is 3.25. Trailing zeros go, so
  // 12 / 4 is "3", and 2 / 3 is rounded at the third decimal to 0.667, with the same digits for
  // -2.
  EXPECT_EQ(ScaledText(13, 1, 4), "3.25");
  EXPECT_EQ(ScaledText(12, 1, 4), "3");
  EXPECT_EQ(ScaledText(-13, 1, 4), "-3.25");
  EXPECT_EQ(ScaledText(1, 1, 3), "0.333");
  EXPECT_EQ(ScaledText(2, 1, 3), "0.667");
  EXPECT_EQ(ScaledText(-2, 1, 3), "-0.667");
  EXPECT_EQ(ScaledText(7, 10, 1), "70");
  EXPECT_EQ(ScaledText(0, 1, 8), "0");
  // The product is far beyond 64 bits, so this case fails if the multiplication is done in
  // std::int64_t.
  EXPECT_EQ(ScaledText(Max64, 1000000, 1), "9223372036854775807000000");
}

TEST(NumberFormatTest, FlagsLeaveTheOtherBitsOfTheirByte) {
  for (int byte = 0; byte < 256; ++byte) {
    for (const BitGroup bits : {BitGroup{0, 1}, BitGroup{7, 1}, BitGroup{3, 1}, BitGroup{4, 3}, BitGroup{0, 8}}) {
      // For the group {4, 3} this is ((1 << 3) - 1) << 4 = 0x70, the bits WithBits may change.
      const int mask = ((1 << bits.count) - 1) << bits.low;
      // The step keeps wide groups short: eight bits give 256 / 5 = 51, so 0, 51, 102 up to 255.
      // For one bit 2 / 5 is 0, and without max the loop would never end.
      for (int value = 0; value < (1 << bits.count); value += std::max(1, (1 << bits.count) / 5)) {
        const unsigned char out = WithBits(static_cast<unsigned char>(byte), bits, value);
        ASSERT_EQ(out & ~mask & 0xFF, byte & ~mask & 0xFF) << byte << " bits " << bits.low << "+" << bits.count;
        ASSERT_EQ(BitsOf(out, bits), value);
      }
    }
  }
  // 0xB4 is 1011 0100, and its bits 4 to 6 are 011, which is 3.
  EXPECT_EQ(BitsOf(0xB4, {4, 3}), 3);
  EXPECT_EQ(WithBits(0xFF, {2, 1}, 0), 0xFB);
  EXPECT_EQ(WithBits(0x00, {6, 2}, 2), 0x80);
}

// The editor and zarn dump show a flag by this one text: a flag of several
// bits without choices is its number, never on/off.
TEST(NumberFormatTest, FlagTextByChoicesAndWidth) {
  struct FlagCase {
    FlagLayout flag;
    std::int64_t value;
    std::string text;
  };
  // Choices are counted from 0, so value 2 picks the third name; value 3 has no name and falls
  // back to its number. Only the one-bit flag without choices gets the on and off words.
  const FlagCase cases[] = {
      {{0, 1, {3, 1}, {}}, 0, "꺼짐"},
      {{0, 1, {3, 1}, {}}, 1, "켜짐"},
      {{0, 1, {0, 2}, {}}, 0, "0"},
      {{0, 1, {0, 2}, {}}, 2, "2"},
      {{0, 1, {0, 2}, {}}, 3, "3"},
      {{0, 1, {4, 2}, {"봄", "여름", "가을"}}, 2, "가을"},
      {{0, 1, {4, 2}, {"봄", "여름", "가을"}}, 3, "3"},
  };
  for (const FlagCase& c : cases) {
    EXPECT_EQ(FlagText(c.flag, c.value), c.text) << "bits " << c.flag.bits.count << " value " << c.value;
  }
}

}  // namespace
}  // namespace editor
