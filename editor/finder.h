// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The finder: F3 in the entry list. It narrows the places of the slot's
// save file where a value the game shows may live, as the game is played
// and saved between two looks: the value seen now (a number, or a text
// typed with the Hangul input method), or what it did since the last look
// (increased, decreased, unchanged, changed). The places left are kept per
// game folder and save file in the user's state folder, so the narrowing
// goes on at the next start; the search is the game model's
// (editor/model/scan.h), the one `zarn find` runs. With few places left
// they are listed, and Enter on one adds it to the definition as an entry.

namespace editor {

// Runs the finder popup on the save file of `slot` (its values read) until
// Esc. The screen under the popup is put back afterwards. Returns true when
// an entry was added: the definition and the values have then been loaded
// again and the entry list must be drawn afresh.
// Runs the finder popup on the save file of `slot` (its values read) until
// Esc. The screen under the popup is put back afterwards. An entry added
// has been written to the definition, and the definition and the values
// loaded again: the entry list is then to be drawn afresh.
void FindValues(int slot);

}  // namespace editor
