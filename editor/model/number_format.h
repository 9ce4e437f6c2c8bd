// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Numbers as games store them beyond the definition's own rule: signed or
// not, lowest or highest byte first, binary or packed BCD (two decimal
// digits a byte, the highest digit first in each byte), 1, 2, 4 or 8 bytes;
// and flags, one bit or a group of bits of a byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

enum class ByteOrder { Little, Big };
enum class Encoding { Binary, Bcd };

struct NumberFormat {
  int width = 1;  // bytes: 1, 2, 4 or 8
  bool isSigned = false;
  ByteOrder order = ByteOrder::Little;
  Encoding encoding = Encoding::Binary;
};

// The values a format can hold. An unsigned field of 8 bytes is held up to
// 2^63 - 1, as every value here is a signed 64-bit number.
struct NumberRange {
  std::int64_t low = 0;
  std::int64_t high = 0;
};
NumberRange RangeOf(const NumberFormat& format);

// The number in `bytes` (exactly format.width of them); none for BCD with a
// nibble above 9, or an unsigned 8-byte field above 2^63 - 1.
std::optional<std::int64_t> DecodeNumber(const NumberFormat& format, std::string_view bytes);

// The bytes of `value` (within RangeOf(format)) in the format.
std::string EncodeNumber(const NumberFormat& format, std::int64_t value);

// The number a typed text gives when it lies in low..high: digits, with one
// '-' in front where low is below 0. None otherwise.
std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t low, std::int64_t high);

// `value` times numerator / denominator in decimal: exact where the
// fraction ends within three places, else rounded to three ("3.25").
std::string ScaledText(std::int64_t value, std::int64_t numerator, std::int64_t denominator);

// A group of `count` bits of a byte, the lowest of them bit `low` (0..7).
struct BitGroup {
  int low = 0;
  int count = 1;
};
int BitsOf(unsigned char byte, BitGroup bits);
unsigned char WithBits(unsigned char byte, BitGroup bits, int value);

}  // namespace editor
