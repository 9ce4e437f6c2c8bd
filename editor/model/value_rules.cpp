// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/value_rules.h"

#include <algorithm>
#include <charconv>

#include "core/runtime.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"

namespace editor {
namespace {

constexpr int ScreenColumns = 80;

}  // namespace

// A number's field is as wide as its maximum written out; a string's as its
// maximum taken as a 16-bit count, but never wider than the 79 bytes that
// fit on the screen with the cursor cell (the text then stays shorter than
// the maximum allows).
int ValueFieldWidth(int entry) {
  const std::int32_t max = EntryMax(entry);
  return EntryKind(entry) == KindNumber
             ? static_cast<int>(std::to_string(max).size())
             : std::clamp<int>(static_cast<std::int16_t>(max & 0xFFFF), 0, ScreenColumns - 1);
}

bool IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of a text of digits if it is at most `max`. Leading zeros,
// however many, say nothing of the value (0012 is 12), so they are dropped
// first. Ten digits are then compared with 2147483647 before any
// conversion, and more than ten are always above the maximum, so the
// conversion never overflows.
std::optional<std::int32_t> NumberWithin(const std::string& digits, std::int32_t max) {
  const std::size_t first = digits.find_first_not_of('0');
  const std::string_view significant =
      first == std::string::npos ? std::string_view("0") : std::string_view(digits).substr(first);
  if (significant.size() > 10 || (significant.size() == 10 && ExceedsLongMax(1, significant))) return std::nullopt;
  std::int32_t value = 0;
  std::from_chars(significant.data(), significant.data() + significant.size(), value);
  if (value > max) return std::nullopt;
  return value;
}

// Stores a value of 0..EntryMax in the table the entry's width selects,
// where it always fits.
void StoreNumber(int entry, std::int32_t value) {
  switch (ValueWidth(EntryMax(entry))) {
    case 1:
      ValueByte(entry) = std::string(1, static_cast<char>(value));
      break;
    case 2:
      ValueWord(entry) = static_cast<std::int16_t>(value);
      break;
    default:
      ValueLong(entry) = value;
      break;
  }
}

bool ExceedsLongMax(int position, std::string_view text) {
  // Digit by digit from `position`: the first one that differs from the
  // limit's digit decides; a text that matches it to the end does not exceed.
  for (; position < 11 && position <= static_cast<int>(text.size()); ++position) {
    const char limit = LongMaxDigits(position).str()[0];
    const char c = text[static_cast<std::size_t>(position) - 1];
    if (c < '0' || c > '9' || c > limit) return true;
    if (c < limit) return false;
  }
  return false;
}

void StoreItemCode(int entry, int item) {
  const int code = ItemCode(item);
  if (code < 0 || code > 255) {
    core::Fail(core::BadArgument,
               "item " + std::to_string(item) + " has the code " + std::to_string(code) + ", which is no byte");
  }
  ValueItem(entry) = std::string(1, static_cast<char>(code));
}

}  // namespace editor
