// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/value_history.h"

#include <cstdint>
#include <string>
#include <vector>

#include "editor/model/extended.h"
#include "editor/model/globals.h"

namespace editor {
namespace {

// A row's value: for an entry of the definition as every value table holds
// it, so that putting it back needs no rule of which table the entry uses;
// for a row of the side file its field's bytes.
struct Value {
  std::string byte;
  std::int16_t word = 0;
  std::int32_t number = 0;
  std::string text;
  std::string item;
  std::string field;
  friend bool operator==(const Value&, const Value&) = default;
};

struct Change {
  int row = 0;
  Value before, after;
};

Value ValueOf(int row) {
  if (RowAt(row).kind != RowKind::Plain) {
    Value value;
    value.field = RowBytes(row);
    return value;
  }
  const int entry = RowAt(row).entry;
  return {ValueByte(entry).str(), ValueWord(entry), ValueLong(entry), ValueText(entry), ValueItem(entry).str(), {}};
}

void Put(int row, const Value& value) {
  if (RowAt(row).kind != RowKind::Plain) {
    SetRowBytes(row, value.field);
    return;
  }
  const int entry = RowAt(row).entry;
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

void BeginValueChange(int row) { pending = {row, ValueOf(row), {}}; }

void EndValueChange() {
  pending.after = ValueOf(pending.row);
  if (pending.after == pending.before) return;
  changes.resize(done);
  changes.push_back(pending);
  done = changes.size();
}

int UndoValueChange() {
  if (done == 0) return 0;
  const Change& change = changes[--done];
  Put(change.row, change.before);
  return change.row;
}

int RedoValueChange() {
  if (done == changes.size()) return 0;
  const Change& change = changes[done++];
  Put(change.row, change.after);
  return change.row;
}

}  // namespace editor
