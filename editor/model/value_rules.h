// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The rules by which an entry's value may change, as the value dialog and
// the item picker apply them; the tools change values by the same rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

// The most bytes a string entry's field takes (its maximum taken as a 16-bit
// count, but at most the 79 that fit on the screen with the cursor cell), or
// a number entry's maximum written out.
int ValueFieldWidth(int entry);

// Whether a typed number is all digits (no sign can be typed).
bool IsDigits(const std::string& text);

// The value of a text of digits when it is at most `max`; leading zeros,
// however many, are taken as the field takes them (0012 is 12).
std::optional<std::int32_t> NumberWithin(const std::string& digits, std::int32_t max);

// Stores a value of 0..EntryMax in the table the entry's width selects.
void StoreNumber(int entry, std::int32_t value);

// Whether a text of ten digits is above 2147483647: its bytes from
// `position` (1-based, at most 11) on are compared with the digits of
// 2147483647 at the same places (LongMaxDigits). A byte that is no digit
// counts as above.
bool ExceedsLongMax(int position, std::string_view text);

// Stores the code of `item` (1..256) as the byte of item entry `entry`, as
// Enter in the item picker does; failure 5 for a code outside 0..255.
void StoreItemCode(int entry, int item);

}  // namespace editor
