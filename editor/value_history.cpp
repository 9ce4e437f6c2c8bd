// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/value_history.h"

#include <cstdint>
#include <string>
#include <vector>

#include "editor/model/globals.h"

namespace editor {
namespace {

// An entry's value as every value table holds it, so that putting it back
// needs no rule of which table the entry uses.
struct Value {
  std::string byte;
  std::int16_t word = 0;
  std::int32_t number = 0;
  std::string text;
  std::string item;
  friend bool operator==(const Value&, const Value&) = default;
};

struct Change {
  int entry = 0;
  Value before, after;
};

Value ValueOf(int entry) {
  return {ValueByte(entry).str(), ValueWord(entry), ValueLong(entry), ValueText(entry), ValueItem(entry).str()};
}

void Put(int entry, const Value& value) {
  ValueByte(entry) = value.byte;
  ValueWord(entry) = value.word;
  ValueLong(entry) = value.number;
  ValueText(entry) = value.text;
  ValueItem(entry) = value.item;
}

// The changes kept, and how many of them are in effect (the rest were taken
// back and may be made again).
std::vector<Change> changes;
std::size_t done = 0;
Change pending;

}  // namespace

void ForgetValueChanges() {
  changes.clear();
  done = 0;
}

void BeginValueChange(int entry) { pending = {entry, ValueOf(entry), {}}; }

void EndValueChange() {
  pending.after = ValueOf(pending.entry);
  if (pending.after == pending.before) return;
  changes.resize(done);
  changes.push_back(pending);
  done = changes.size();
}

int UndoValueChange() {
  if (done == 0) return 0;
  const Change& change = changes[--done];
  Put(change.entry, change.before);
  return change.entry;
}

int RedoValueChange() {
  if (done == changes.size()) return 0;
  const Change& change = changes[done++];
  Put(change.entry, change.after);
  return change.entry;
}

}  // namespace editor
