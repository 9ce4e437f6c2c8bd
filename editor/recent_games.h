// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The games opened lately, kept in the state file between runs
// (storage/user_files.h): the folder chooser lists them first and starts
// in the folder of the last one.
#include <string>
#include <vector>

namespace editor {

inline constexpr std::size_t RecentGameCount = 10;

// The game folders opened lately, the last one first, at most ten.
std::vector<std::string> RecentGames();

// The folder that held the last game opened; "" when none is known.
std::string LastFolder();

// Puts the game folder `folder` (an absolute path) first among the recent
// games and writes the state file; a failure to write is said, no more.
void RememberGame(const std::string& folder);

}  // namespace editor
