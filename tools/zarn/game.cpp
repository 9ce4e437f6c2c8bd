// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/game.h"

#include <stdexcept>
#include <vector>

#include "core/characters.h"
#include "core/runtime.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/command.h"

namespace zarn {

// Chooses the game folder first, because LookUp, GameFolderName and the missing-file test below
// are asked only after UseGameArgument. The definition goes into the editor's own tables, which
// CheckSlot, ReadSlot and ItemNamed then read, so this must run before them; the returned Game
// carries just the path for messages and the line fields.
Game LoadGame(const std::string& game) {
  // GAME as zarnedit takes it, and wrong in the same cases (status 64).
  if (!game.empty()) {
    const std::string why = storage::UseGameArgument(game);
    if (!why.empty()) throw UsageError(why);
  }
  Game g;
  const storage::Lookup found = storage::LookUp(storage::DefinitionName);
  const bool file = !game.empty() && storage::IsRegularFile(game);
  g.definition = file ? game
                 : storage::GameFolderName() == "."
                     ? (found.path.empty() ? std::string(storage::DefinitionName) : found.path)
                     : storage::GameFolderName() + "/" + (found.path.empty() ? storage::DefinitionName : found.path);
  if (storage::DefinitionMissing()) throw std::runtime_error(g.definition + ": no definition file");
  editor::CreateGlobalTables();
  try {
    editor::LoadDefinitionTables(&g.fields);
  } catch (const core::RuntimeFailure& failure) {
    // The editor's failure becomes a std::runtime_error whose text ends in the code, as in "...
    // (failure 5)".
    throw std::runtime_error(failure.what() + std::string(" (failure ") + std::to_string(failure.code()) + ")");
  }
  return g;
}

GameAndSlot SplitGameAndSlot(const std::vector<std::string>& operands, bool pairsFollow) {
  std::size_t heads = operands.size();
  // With pairs, the operands before the first '=' are the heads: {"g", "3", "5=9"} gives two
  // heads, game "g", slot 3 and rest {"5=9"}. Without pairs every operand is a head, so `rest`
  // stays empty and a third operand is refused.
  if (pairsFollow) {
    heads = 0;
    while (heads < operands.size() && operands[heads].find('=') == std::string::npos) ++heads;
  }
  if (heads == 0) throw UsageError("a save slot (1..10) is needed");
  if (heads > 2) throw UsageError("too many operands: give [GAME] SLOT");
  GameAndSlot g;
  if (heads == 2) g.game = operands[0];
  const long long slot = WholeNumber(operands[heads - 1], "the slot");
  // Tested as long long, before the cast to int could cut a large number down to a valid slot.
  if (slot < 1 || slot > editor::SaveSlots) throw UsageError("the slot must be 1..10");
  g.slot = static_cast<int>(slot);
  g.rest.assign(operands.begin() + static_cast<std::ptrdiff_t>(heads), operands.end());
  return g;
}

void CheckSlot(int slot) {
  const std::string& name = editor::SaveName(slot);
  if (name.empty()) throw std::runtime_error("slot " + std::to_string(slot) + " names no save file");
  const storage::Lookup found = storage::LookUpSave(name);
  if (found.found != storage::Found::Yes) {
    throw std::runtime_error("save file " + Readable(name) + " of slot " + std::to_string(slot) + ": " + found.reason);
  }
}

void ReadSlot(int slot) {
  CheckSlot(slot);
  try {
    editor::ReadValues(slot);
  } catch (const core::RuntimeFailure& failure) {
    throw std::runtime_error(failure.what() + std::string(" (failure ") + std::to_string(failure.code()) + ")");
  }
}

std::string Readable(std::string_view johab) {
  std::string out;
  // Goes character by character, so a bad one costs a single U+FFFD and the text after it is still
  // converted.
  for (std::size_t i = 0; i < johab.size(); i += core::CharacterLength(johab, i)) {
    try {
      out += definition_source::FromJohab(johab.substr(i, core::CharacterLength(johab, i)));
    } catch (const std::invalid_argument&) {
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::string Trimmed(const std::string& fixed) {
  // Blanks inside a name stay; a name of blanks alone gives "".
  const std::size_t end = fixed.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : fixed.substr(0, end + 1);
}

std::string KindName(int kind) {
  switch (kind) {
    case editor::KindNumber:
      return "number";
    case editor::KindString:
      return "string";
    case editor::KindReference:
      return "reference";
    case editor::KindItem:
      return "item";
    default:
      return "kind " + std::to_string(kind);
  }
}

int ItemNamed(const std::string& value) {
  // Digits alone are always a code, so an item named only in digits is reached by its code.
  const bool code = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
  const std::string johab = code ? "" : Trimmed(definition_source::ToJohab(value));
  for (int k = 1; k <= editor::ItemCount; ++k) {
    // Codes are compared as text, so "07" doesn't find code 7 and a long run of digits can't
    // overflow. The first matching row wins.
    if (code ? std::to_string(editor::ItemCode(k)) == value : Trimmed(editor::ItemName(k)) == johab) return k;
  }
  throw std::runtime_error(code ? "no item has the code " + value : "no item is named " + value);
}

}  // namespace zarn
