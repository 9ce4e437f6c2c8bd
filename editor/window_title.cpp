// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/window_title.h"

#include "display/display.h"
#include "editor/model/codec.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "hantext/utf8.h"

namespace editor {
namespace {

// The values as they stand in the save file, one after the other.
std::string SavedValues;

// Flattens the values into one string, so a single comparison finds any difference. The order of
// entries, then side-file rows, must stay fixed between the remembered string and the current one.
std::string CurrentValues() {
  std::string values;
  for (int entry = 1; entry <= EntryCount; ++entry) {
    switch (EntryKind(entry)) {
      case KindNumber:
        values += std::to_string(NumberValue(entry));
        break;
      case KindString:
        values += ValueText(entry);
        break;
      case KindItem:
        values += ValueItem(entry).str();
        break;
      default:  // references have no value
        break;
    }
    // The zero keeps neighbours apart: without it, the values 1 and 23 would read "123", just like
    // 12 and 3.
    values += '\0';
  }
  // The rows of a side file keep their values themselves.
  for (int row = 1; row <= RowCount(); ++row) {
    // Plain rows are skipped because they stand for entries, which the loop above has already
    // added.
    if (RowAt(row).kind != RowKind::Plain) values += RowBytes(row) + '\0';
  }
  return values;
}

// Drops blanks at both ends: for "  AB " first is 2 and the last non-blank is 3, so 2 characters
// are kept. Text of blanks alone returns early, so the second search always finds something.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string WindowTitle(int slot, bool changed) {
  std::string title = changed ? "*" : "";
  const std::string game = Trimmed(GameTitle);
  if (!game.empty()) title += hantext::JohabToUtf8Replacing(game) + " - ";
  if (slot > 0) title += hantext::JohabToUtf8Replacing(SaveName(slot)) + " - ";
  return title + "zarnedit";
}

void RememberSavedValues() { SavedValues = CurrentValues(); }

bool ValuesChanged() { return CurrentValues() != SavedValues; }

// For slot 0 the && stops before ValuesChanged(), which would build the whole string of values.
void ShowWindowTitle(int slot) { display::SetWindowTitle(WindowTitle(slot, slot > 0 && ValuesChanged())); }

}  // namespace editor
