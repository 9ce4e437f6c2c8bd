// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The item picker: the popup in which the user sets an item entry by
// choosing a row of the item table, with its description shown; and, in
// the same window, the choice of a flag that the side file gives a list of
// values (editor/model/extended.h).

namespace editor {

// Opens on item 1 in a four-row window. Up and Down move the cursor with
// wrap-around; Enter stores the chosen item's code as the entry's byte
// (StoreItemCode: failure 5 for a code outside 0..255); Esc leaves the value as it was.
// With no items the window shows empty rows and only Esc or Enter, which
// then changes nothing, leave it. Draws over (56, 128)..(576, 257) and
// leaves the restoring to the caller.
void PickItem(int entry);

// The same window for a flag row of several values: its choices by name
// (or, without names, its values 0..2^bits - 1), each described by its
// value and the flag's bits, with the cursor on the row's value (on the
// first when the value has no name). Up and Down move as in PickItem;
// Enter sets the row to the choice under the cursor, Esc leaves it as it
// was. Draws where PickItem does and leaves the restoring to the caller.
void PickChoice(int row);

}  // namespace editor
