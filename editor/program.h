// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program body: start-up, the main loop and the fatal-error screen.

namespace editor {

// Creates the global tables and runs the main loop under the fatal-error
// screen. Returns the process exit status: 0 for the user's own ends, 1 for
// a missing definition file, 2 after the fatal-error screen.
int RunProgram();

// Loads the definition, then lets the user choose save files and edit them
// until the program ends. Never returns normally.
[[noreturn]] void MainLoop();

// Beeps, goes back to text mode and reports the failure code; `detail`
// (naming the file and what is wrong, one or more lines) goes to standard
// error, "zarnedit: " before each line. Returns the exit status 2.
int FatalErrorScreen(int code, const char* detail);

}  // namespace editor
