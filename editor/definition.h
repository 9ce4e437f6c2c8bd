// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The definition file ZARN.CFG: what can be edited in the save files of one
// game. Read once at start-up, never written.
#include <string>
#include <string_view>
#include <vector>

namespace editor {

inline constexpr const char* DefinitionFileName = "ZARN.CFG";

// Reads ZARN.CFG from the working directory into the global tables, derives
// the counts, and switches to graphics with the line editor ready. Ends the
// program (status 1) when the file is missing.
void LoadDefinition();

// One line field of the definition as read: the line it starts on (from 1)
// and its whole text, before any cut to a fixed width.
struct LineField {
  int line = 0;
  std::string text;
};

// The loading of LoadDefinition without the display and without its notes on
// standard error, for tools: reads the game folder's definition into the
// global tables and derives the counts; failure 53 when it is missing, and
// the loader's failures otherwise. `fields`, when given, receives every line
// field in file order: 4 header lines, 10 save names, 100 entry names, 100
// help lines, then for each of the 256 items its name and four description
// lines. Returns the definition's bytes.
std::string LoadDefinitionTables(std::vector<LineField>* fields = nullptr);
// Whether a file name is that of a definition file: ZARN.CFG in any mix of
// upper and lower case, as DOS names match.
bool IsDefinitionName(std::string_view name);

// True unless `name` is an existing regular file.
bool FileMissing(const std::string& name);

}  // namespace editor
