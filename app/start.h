// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What zarnedit and zarnedit-replay share on their command lines: the GAME
// argument and how a start without a terminal is told apart.
#include <string>

#include "editor/program.h"

namespace app {

// The exit status of a wrong command line.
inline constexpr int UsageError = 64;

// The start options for a program started from the desktop (no terminal)
// or not, with GAME given or not, remembering the games it opens or not.
// The folder chooser starts in the folder of the last game remembered, or
// else in the user's home folder.
editor::StartOptions StartFor(bool fromDesktop, bool gameGiven, bool remember);

}  // namespace app
