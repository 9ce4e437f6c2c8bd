// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A game as the editor sees it, for check, dump and set: the game folder
// chosen, its definition loaded into the editor's own tables, and the names
// and values of its entries told in UTF-8.
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/codec.h"
#include "editor/model/definition.h"

namespace zarn {

// The loaded definition: where it came from (for messages) and every line
// field with its line (see editor::LoadDefinitionTables).
struct Game {
  std::string definition;
  std::vector<editor::LineField> fields;
};

// Chooses GAME (a folder, or a definition file in one; "" for the current
// folder) as zarnedit [GAME] does and loads its definition; it writes
// nothing (the commands that save or report saves then call
// editor::RecoverSaves). Throws UsageError for a
// GAME that zarnedit refuses too, and std::runtime_error naming the
// definition's fault.
Game LoadGame(const std::string& game);

// The operands [GAME] SLOT [ENTRY=VALUE...]: the game ("" when not given),
// the slot 1..10 and, with `pairsFollow`, the operands from the first one
// that holds a '=' on. UsageError for a missing or wrong slot.
struct GameAndSlot {
  std::string game;
  int slot = 0;
  std::vector<std::string> rest;
};
GameAndSlot SplitGameAndSlot(const std::vector<std::string>& operands, bool pairsFollow);

// Throws std::runtime_error when the save file of `slot` is missing or
// refused.
void CheckSlot(int slot);
// Loads the values of `slot` from its save file through the editor's codec;
// throws std::runtime_error when the file is missing or refused.
void ReadSlot(int slot);

// A Johab text in UTF-8 for people and scripts: bytes that are no Johab
// character become U+FFFD.
std::string Readable(std::string_view johab);

// An entry's or item's name as the editor keeps it (30 bytes, blank-padded),
// without the padding.
std::string Trimmed(const std::string& fixed);

// The editor's name of a kind in English: number, string, reference, item,
// or "kind N".
std::string KindName(int kind);

// The bytes an entry takes in the save file (the model's rule).
using editor::EntryWidth;

// The row of the item table that a value names: by code, or by name;
// throws std::runtime_error when none does.
int ItemNamed(const std::string& value);

}  // namespace zarn
