// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Choosing the game folder on a screen of the program's own, for a start
// without a terminal and without a game: the folders of one folder and the
// definition files in it, and the games opened lately, chosen with the
// keys of a file manager.
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// Shows the folder `start` in graphics mode and lets the user move through
// folders: Up and Down move the highlight (wrapping around), Home and End to
// the first and last entry, PageUp and PageDown by a screenful; a letter or
// digit typed moves it to the next entry whose name begins with the letters
// typed since the last other key (the same letter again: the next one that
// begins with it). Enter opens the highlighted folder or takes the
// highlighted ZARN.CFG, Backspace goes up to the folder above, Esc leaves.
// The recent games that still are folders stand first in every folder;
// Enter takes one. Hidden folders (names beginning with a dot) are not
// shown; names are shown from UTF-8, or from CP949 where they are not UTF-8.
// A folder without a definition that holds data (HoldsData) offers, where
// the definition would stand, to make a first one (MakeNewDefinition).
// Returns the path of the chosen (or made) ZARN.CFG or game folder, or ""
// after Esc;
// the screen stays in graphics mode either way.
std::string ChooseGameFolder(const std::string& start, const std::vector<std::string>& recentGames = {});

// The order the chooser lists names in: runs of digits by their value
// ("dir2" before "dir10"), letters in either case alike, and names that
// are then equal in byte order.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace editor
