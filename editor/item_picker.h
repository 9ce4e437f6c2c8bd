// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The item picker: the popup in which the user sets an item entry by
// choosing a row of the item table, with its description shown.

namespace editor {

// Opens on item 1 in a four-row window. Up and Down move the cursor with
// wrap-around; Enter stores the chosen item's code as the entry's byte
// (StoreItemCode: failure 5 for a code outside 0..255); Esc leaves the value as it was.
// With no items the window shows empty rows and only Esc or Enter, which
// then changes nothing, leave it. Draws over (56, 128)..(576, 257) and
// leaves the restoring to the caller.
void PickItem(int entry);

}  // namespace editor
