// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Choosing the game folder on a screen of the program's own, for a start
// without a terminal and without a game: the folders of one folder and the
// definition files in it, chosen with Up, Down, Enter and Backspace.
#include <string>

namespace editor {

// Shows the folder `start` in graphics mode and lets the user move through
// folders: Up and Down move the highlight (wrapping around), Enter opens the
// highlighted folder or takes the highlighted ZARN.CFG, Backspace goes up to
// the folder above, Esc leaves. Hidden folders (names beginning with a dot)
// are not shown. Returns the path of the chosen ZARN.CFG, or "" after Esc;
// the screen stays in graphics mode either way.
std::string ChooseGameFolder(const std::string& start);

}  // namespace editor
