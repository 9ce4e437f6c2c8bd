// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window's title says what is being edited: the game's title, the save
// file and the program, with a mark while values are changed and not saved.
#include <string>

namespace editor {

// "*TITLE - SAVE - zarnedit" in UTF-8: the game's title (blanks around it
// dropped, left out when empty), the save file of `slot` (left out for slot
// 0: none chosen), and "*" in front when `changed`.
std::string WindowTitle(int slot, bool changed);

// Takes the current values of the entries as the ones in the save file:
// after they were read or saved.
void RememberSavedValues();

// Whether any entry's value differs from the remembered ones.
bool ValuesChanged();

// Gives the window the title for `slot`, marked when ValuesChanged() (never
// for slot 0).
void ShowWindowTitle(int slot);

}  // namespace editor
