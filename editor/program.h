// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program body: start-up, the main loop and the fatal-error screen.
#include <string>

namespace editor {

// How the program was started.
struct StartOptions {
  // Started without a terminal: what the text screen holds at the end (the
  // missing definition, the fatal-error screen) is also shown on the
  // graphics screen, with what standard error got, until a key.
  bool textScreenOnGraphics = false;
  // When not empty and the game folder holds no definition, the user first
  // chooses a game folder on the screen, starting in this folder.
  std::string chooseFrom;
  // Each game opened is remembered among the recent games, which the
  // folder chooser lists first.
  bool remember = false;
};

// Creates the global tables and runs the main loop under the fatal-error
// screen. Returns the process exit status: 0 for the user's own ends, 1 for
// a missing definition file, 2 after the fatal-error screen.
int RunProgram(const StartOptions& options = {});

// Writes "zarnedit: " and the line on standard error, and keeps the line for
// a text screen shown on the graphics screen.
void Report(const std::string& line);

// Reads ZARN.CFG from the game folder into the global tables
// (LoadDefinitionTables), says on standard error what garbles its text, and
// switches to graphics with the line editor ready. Ends the program
// (status 1) when the file is missing.
void LoadDefinition();

// Loads the definition, then lets the user choose save files and edit them
// until the program ends. Never returns normally.
[[noreturn]] void MainLoop();

// Beeps, goes back to text mode and reports the failure code; `detail`
// (naming the file and what is wrong, one or more lines) goes to standard
// error, "zarnedit: " before each line. Returns the exit status 2.
int FatalErrorScreen(int code, const char* detail);

}  // namespace editor
