// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Changing one entry's value: numbers and strings typed into the value
// dialog, items chosen in the item picker.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace editor {

// Lets the user change the value of `entry` (1..EntryCount) in the value
// tables. Numeric and string entries open the value dialog, item entries the
// item picker; other kinds change nothing. The screen under the popup is
// saved first and put back afterwards.
void EditValue(int entry);

// The number and string dialog, for numeric and string entries. A number is
// stored only when it is all digits and at most the maximum; above it the
// dialog beeps and offers the maximum instead; anything else, or Esc, keeps
// the value. A string is stored as typed; an emptied field clears it.
void ValueDialog(int entry);

// The rules the dialog applies, for other ways of changing a value:
// the most bytes a string entry's field takes (its maximum, but at most the
// 79 that fit on the screen), or a number entry's maximum written out;
int ValueFieldWidth(int entry);
// whether a typed number is all digits (no sign can be typed);
bool IsDigits(const std::string& text);
// the value of a text of digits when it is at most `max`;
std::optional<std::int32_t> NumberWithin(const std::string& digits, std::int32_t max);
// and storing a value of 0..EntryMax in the table its width selects.
void StoreNumber(int entry, std::int32_t value);

// Whether a text of ten digits is above 2147483647: its bytes from
// `position` (1-based, at most 11) on are compared with the digits of
// 2147483647 at the same places. A byte that is no digit counts as above.
bool ExceedsLongMax(int position, std::string_view text);

}  // namespace editor
