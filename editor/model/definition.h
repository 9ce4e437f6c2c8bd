// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The definition file ZARN.CFG: what can be edited in the save files of one
// game. Read at start-up, and again after the finder added an entry to it
// (the only time the editor writes it).
#include <string>
#include <vector>

#include "editor/model/definition_reader.h"
#include "storage/game_folder.h"

namespace editor {

inline constexpr const char* DefinitionFileName = storage::DefinitionName;

// The one loader of the definition, for the editor and the tools: reads the
// game folder's definition into the global tables, derives the counts and
// fills the digit limit (LongMaxDigits); failure 53 when it is missing, and
// the loader's failures otherwise. `fields`, when given, receives every line
// field in file order: 4 header lines, 10 save names, 100 entry names, 100
// help lines, then for each of the 256 items its name and four description
// lines. Returns the definition's bytes.
std::string LoadDefinitionTables(std::vector<LineField>* fields = nullptr);

// True unless `name` is an existing regular file.
bool FileMissing(const std::string& name);

}  // namespace editor
