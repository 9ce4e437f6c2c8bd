// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/definition.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "core/runtime.h"
#include "editor/model/definition_reader.h"
#include "editor/model/definition_text.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"

namespace editor {
namespace {

// The names exactly as read, views of the file's bytes; they exist only
// while the file is loaded.
struct RawNames {
  BoundedTable<std::string_view, 1, MaxEntries> entries;
  BoundedTable<std::string_view, 1, MaxItems> items;
};

// The failure's message with a line for each likely cause of a file made
// on another system.
std::string WithLikelyCauses(std::string message, std::string_view bytes) {
  for (const std::string& note : ExplainDefinitionText(bytes, false)) message += "\n" + note;
  return message;
}

// The reader keeps only a running position, so these calls must stay in the file's field order:
// four lines, then one name for each save slot.
void ReadHeader(DefinitionReader& in) {
  HeaderLine1 = in.ReadLineField();
  GameTitle = in.ReadLineField();
  FooterLine = in.ReadLineField();
  NoSaveText = in.ReadLineField();
  for (int s = 1; s <= SaveSlots; ++s) SaveName(s) = in.ReadLineField();
}

// Reads all MaxEntries records, the unused ones too, because the help lines are found only by
// consuming everything before them. Each record is a name line followed by position, maximum and
// kind.
void ReadEntries(DefinitionReader& in, RawNames& raw) {
  for (int i = 1; i <= MaxEntries; ++i) {
    raw.entries(i) = in.ReadLineField();
    EntryPos(i) = static_cast<std::int32_t>(in.ReadNumberField(32));
    EntryMax(i) = static_cast<std::int32_t>(in.ReadNumberField(32));
    // ReadNumberField has already refused a value too wide for the bits asked for, so the cast
    // loses nothing: a kind of 40000 fails with Overflow instead of turning negative.
    EntryKind(i) = static_cast<std::int16_t>(in.ReadNumberField(16));
  }
}

// Only the first three bytes count, in either case, so "Ending" matches as well as "END".
bool StartsWithEnd(std::string_view line) {
  if (line.size() < 3) return false;
  for (int k = 0; k < 3; ++k) {
    const char upper = (line[k] >= 'a' && line[k] <= 'z') ? static_cast<char>(line[k] - 32) : line[k];
    if (upper != "END"[k]) return false;
  }
  return true;
}

void ReadHelp(DefinitionReader& in) {
  HelpLineCount = 0;
  for (int h = 1; h <= MaxHelpLines; ++h) {
    const std::string_view line = in.ReadLineField();
    HelpLine(h) = line;
    if (StartsWithEnd(line)) HelpLineCount = static_cast<std::int16_t>(h - 1);
  }
  if (HelpLineCount == 0) HelpLineCount = MaxHelpLines;
}

// Runs before EntryCount is derived and so looks at every record, including those after the first
// empty name.
bool AnyItemEntry() {
  for (int i = 1; i <= MaxEntries; ++i) {
    if (EntryKind(i) == KindItem) return true;
  }
  return false;
}

void ReadItems(DefinitionReader& in, RawNames& raw) {
  for (int k = 1; k <= MaxItems; ++k) {
    raw.items(k) = in.ReadLineField();
    ItemCode(k) = static_cast<std::int16_t>(in.ReadNumberField(16));
    for (int d = 1; d <= 4; ++d) ItemDesc(k, d) = in.ReadLineField();
  }
}

// The index of the first empty name minus 1, or all of them.
template <int N>
std::int16_t CountUntilEmpty(const BoundedTable<std::string_view, 1, N>& names) {
  // Names after a gap are not counted: "A", "B", "", "C" gives 2.
  for (int i = 1; i <= N; ++i) {
    if (names(i).empty()) return static_cast<std::int16_t>(i - 1);
  }
  return N;
}

void FillLongMaxDigits() {
  // The limit is 2147483647, so digit 1 is "2" and digit 10 is "7".
  const std::string digits = std::to_string(std::numeric_limits<std::int32_t>::max());
  for (int k = 1; k <= 10; ++k) LongMaxDigits(k) = digits.substr(static_cast<std::size_t>(k - 1), 1);
}

}  // namespace

bool FileMissing(const std::string& name) { return storage::FileMissing(name); }

std::string LoadDefinitionTables(std::vector<LineField>* fields) {
  std::string bytes = storage::ReadDefinition();
  // These names are views into `bytes`, which must stay unchanged until the last use of `raw`
  // below.
  RawNames raw;
  bool items = false;
  try {
    DefinitionReader in(bytes, fields);
    ReadHeader(in);
    ReadEntries(in, raw);
    ReadHelp(in);
    items = AnyItemEntry();
    // Without an item entry the file may end after the help lines, and `fields` gets no item
    // lines.
    if (items) ReadItems(in, raw);
  } catch (const core::RuntimeFailure& failure) {
    // The code is kept, so callers can still tell the failures apart; only the message grows.
    throw core::RuntimeFailure(failure.code(), WithLikelyCauses(failure.what(), bytes));
  }
  EntryCount = CountUntilEmpty(raw.entries);
  for (int i = 1; i <= MaxEntries; ++i) EntryName(i) = raw.entries(i);
  ItemCount = items ? CountUntilEmpty(raw.items) : std::int16_t{0};
  // When no items were read, these views are empty, which clears the names left by an earlier
  // load.
  for (int k = 1; k <= MaxItems; ++k) ItemName(k) = raw.items(k);
  FillLongMaxDigits();
  LoadSideFile();
  return bytes;
}

}  // namespace editor
