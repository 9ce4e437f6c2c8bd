// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Changing one entry's value: numbers and strings typed into the value
// dialog, items chosen in the item picker.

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

}  // namespace editor
