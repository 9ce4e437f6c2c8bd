// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The definition file ZARN.CFG: what can be edited in the save files of one
// game. Read once at start-up, never written.
#include <string>

namespace editor {

inline constexpr const char* DefinitionFileName = "ZARN.CFG";

// Reads ZARN.CFG from the working directory into the global tables, derives
// the counts, and switches to graphics with the line editor ready. Ends the
// program (status 1) when the file is missing.
void LoadDefinition();

// True unless `name` is an existing regular file.
bool FileMissing(const std::string& name);

}  // namespace editor
