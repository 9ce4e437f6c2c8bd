// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/number_format.h"

#include <limits>

namespace editor {
namespace {

// The bytes in order of weight, lowest first.
std::string LowestFirst(const NumberFormat& format, std::string_view bytes) {
  std::string out(bytes);
  if (format.order == ByteOrder::Big) out.assign(bytes.rbegin(), bytes.rend());
  return out;
}

// Reversal undoes itself, so this is the inverse of LowestFirst.
std::string InOrder(const NumberFormat& format, std::string lowestFirst) {
  if (format.order == ByteOrder::Big) return std::string(lowestFirst.rbegin(), lowestFirst.rend());
  return lowestFirst;
}

// Holds up to 18 digits; RangeOf asks for at most 16, for 8 BCD bytes.
std::int64_t PowerOfTen(int digits) {
  std::int64_t p = 1;
  for (int k = 0; k < digits; ++k) p *= 10;
  return p;
}

}  // namespace

NumberRange RangeOf(const NumberFormat& format) {
  // BCD has no sign here, so isSigned is ignored: 2 bytes give 0 to 9999.
  if (format.encoding == Encoding::Bcd) return {0, PowerOfTen(2 * format.width) - 1};
  // Shifting by 64 bits below would be undefined, so the widest format has its own case.
  if (format.width == 8) {
    return {format.isSigned ? std::numeric_limits<std::int64_t>::min() : 0, std::numeric_limits<std::int64_t>::max()};
  }
  const std::int64_t span = std::int64_t{1} << (8 * format.width);
  return format.isSigned ? NumberRange{-span / 2, span / 2 - 1} : NumberRange{0, span - 1};
}

std::optional<std::int64_t> DecodeNumber(const NumberFormat& format, std::string_view bytes) {
  const std::string low = LowestFirst(format, bytes);
  if (format.encoding == Encoding::Bcd) {
    std::int64_t value = 0;
    // Goes from the highest byte down: 0x12 then 0x34 gives 12, then 1234.
    for (std::size_t b = low.size(); b-- > 0;) {
      const auto byte = static_cast<unsigned char>(low[b]);
      if ((byte >> 4) > 9 || (byte & 15) > 9) return std::nullopt;
      value = value * 100 + (byte >> 4) * 10 + (byte & 15);
    }
    return value;
  }
  std::uint64_t raw = 0;
  for (std::size_t b = low.size(); b-- > 0;) raw = (raw << 8) | static_cast<unsigned char>(low[b]);
  const int bits = 8 * format.width;
  // Extends the sign bit through the upper bytes: 0xFE in one byte becomes -2. With 8 bytes
  // nothing is left to fill, and the shift would be undefined.
  if (format.isSigned && bits < 64 && (raw >> (bits - 1)) != 0) raw |= ~std::uint64_t{0} << bits;
  if (!format.isSigned && bits == 64 && (raw >> 63) != 0) return std::nullopt;
  return static_cast<std::int64_t>(raw);
}

std::string EncodeNumber(const NumberFormat& format, std::int64_t value) {
  std::string low(static_cast<std::size_t>(format.width), '\0');
  if (format.encoding == Encoding::Bcd) {
    for (char& byte : low) {
      // Takes two decimal digits a byte, lowest pair first: 1234 gives 0x34, then 0x12. A negative
      // value would give a negative pair, so the caller must keep to RangeOf.
      const auto pair = static_cast<int>(value % 100);
      byte = static_cast<char>(((pair / 10) << 4) | (pair % 10));
      value /= 100;
    }
  } else {
    // The unsigned copy holds the two's complement bits, so -2 in one byte is stored as 0xFE.
    // Bytes beyond the width are dropped without notice.
    auto raw = static_cast<std::uint64_t>(value);
    for (char& byte : low) {
      byte = static_cast<char>(raw & 0xFF);
      raw >>= 8;
    }
  }
  return InOrder(format, std::move(low));
}

std::optional<std::int64_t> ParseNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // Refuses a lone '-' as well, and even "-0" where low is not negative.
  if (text.empty() || (negative && low >= 0)) return std::nullopt;
  // Accumulated below zero, where the one more value of a signed range fits.
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Tests before multiplying, as signed overflow is undefined. The division truncates towards
    // zero, so after -922337203685477580 a digit 8 still fits and a 9 is refused.
    if (value < (std::numeric_limits<std::int64_t>::min() + digit) / 10) return std::nullopt;
    value = value * 10 - digit;
  }
  if (!negative) {
    // The lowest value has no positive counterpart, so negating it would overflow.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    value = -value;
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string ScaledText(std::int64_t value, std::int64_t numerator, std::int64_t denominator) {
  // Thousandths, rounded half away from zero, in 128 bits so that no
  // product overflows.
  const __int128 scaled = static_cast<__int128>(value) * numerator * 1000;
  __int128 thousandths = scaled / denominator;
  const __int128 rest = scaled % denominator;
  // The remainder has the sign of the scaled value, hence its magnitude is compared. This needs a
  // denominator above zero. For 2/3, 2000 / 3 leaves 666 and rest 2, which rounds to 667.
  if (2 * (rest < 0 ? -rest : rest) >= denominator) thousandths += scaled < 0 ? -1 : 1;
  // The sign is read after rounding, so a tiny negative value gives "0" and not "-0".
  const bool negative = thousandths < 0;
  if (negative) thousandths = -thousandths;
  std::string whole;
  for (__int128 w = thousandths / 1000; w > 0 || whole.empty(); w /= 10) {
    whole.insert(whole.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
  }
  std::string fraction = std::to_string(static_cast<int>(thousandths % 1000));
  // Restores leading zeros: 5 thousandths must read "005", or 0.005 would come out as 0.5.
  fraction.insert(0, 3 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

int BitsOf(unsigned char byte, BitGroup bits) { return (byte >> bits.low) & ((1 << bits.count) - 1); }

// Bits of the value beyond the group are cut off, so neighbouring flags survive: 0xB4 with low 4,
// count 2 and value 1 gives 0x94.
unsigned char WithBits(unsigned char byte, BitGroup bits, int value) {
  const int mask = ((1 << bits.count) - 1) << bits.low;
  return static_cast<unsigned char>((byte & ~mask) | ((value << bits.low) & mask));
}

}  // namespace editor
