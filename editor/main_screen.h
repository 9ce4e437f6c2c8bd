// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The main screen's fixed frame (desktop, title bar, work panel, footer) and
// the save-slot menu inside its work panel, with the status line on cell
// row 24.
#include <string_view>

namespace editor {

// The maker's notice at the top of the footer panel, 69 bytes.
inline constexpr std::string_view MakerNotice = "zarnedit - table-driven save-game editor with a Korean user interface";

// The frame of every full screen: grey desktop, blue title bar with the
// title centred and a button drawn at its left end, sunken cyan work panel
// (cells 2,5 to 80,25), and the magenta footer with the maker's notice, the
// footer line and the key legend, in yellow.
void DrawFrame(std::string_view title, std::string_view footer, std::string_view legend);

// The cell column at which a text of this byte length stands centred; at
// least 1.
int CentredColumn(std::string_view text);

// Paints the whole frame: grey desktop, blue title bar with the game's
// title centred, cyan work panel, magenta footer with the notice, the
// definition's footer line and the key legend.
void DrawMainScreen();

// Lets the user pick one of the ten save slots with Up and Down; Enter on a
// slot whose file is missing shows a popup with the definition's message.
// Returns a slot 1..10 whose file exists, with the work panel cleared to
// cyan. Esc, or Enter on the last item, ends the program in text mode.
int ChooseSaveSlot();

// Shows msg centred on a green bar over cell columns 3..78 of row 24, or
// clears that bar to cyan when msg is empty.
void StatusLine(std::string_view msg);

// The missing-file popup's look, for any one-line message: a beep, then a
// red framed box over cell rows 14..17 with `text` centred in yellow on row
// 15, the screen beneath kept in the screen-save buffer. CloseMessagePopup
// puts the screen back exactly as it was.
void OpenMessagePopup(std::string_view text);
void CloseMessagePopup();
// The popup above until any key: a missing save file, a note of the entry browser.
void ShowMessagePopup(std::string_view text);

// Ends the program in text mode with exit status 0: the user's own way out.
[[noreturn]] void LeaveProgram();

}  // namespace editor
