// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Changing one entry's value: numbers and strings typed into the value
// dialog, items chosen in the item picker.
#include <string>

namespace editor {

// Lets the user change the value of `entry` (1..EntryCount) in the value
// tables. Numeric and string entries open the value dialog, item entries the
// item picker; other kinds change nothing. The screen under the popup is
// saved first and put back afterwards.
void EditValue(int entry);

// The number and string dialog, for numeric and string entries. A number is
// stored only when it is all digits and at most the maximum; above it the
// dialog beeps and offers the maximum instead; anything else, or Esc, keeps
// the value. A string is stored as typed; an emptied field clears it. The
// rules are the model's (editor/model/value_rules.h).
void ValueDialog(int entry);

// Lets the user change a row the side file describes (editor/model/
// extended.h): a number is typed into the value dialog, with a '-' where
// its range goes below 0, and stored when it lies in the range; past either
// end the dialog beeps and offers that end instead. A flag of several
// values is chosen from its list in the item picker's window (PickChoice).
// Strings and items of a record open the value dialog and the item picker
// as for an entry.
void EditRow(int row);

// Whether the line editor's `result` and the `left` it leaves in its text
// argument tell of a field the user emptied. The line editor reports an
// emptied field as the key that ended the edit and leaves a second code in
// its text argument: the Down key after Enter, nothing after Up or Down. A
// text that itself consists of such a key code (a string read from the save
// file may) leaves the ending key there instead, so that it is stored as it
// stands. Only the one-byte text 13 confirmed with Down looks exactly like
// an emptied field confirmed with Enter.
bool IsEmptiedField(const std::string& result, const std::string& left);

}  // namespace editor
