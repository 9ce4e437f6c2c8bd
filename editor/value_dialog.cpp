// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/value_dialog.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/entry_browser.h"
#include "editor/item_picker.h"
#include "editor/model/codec.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "editor/model/value_rules.h"
#include "editor/screen_save.h"
#include "hantext/text.h"
#include "hinput/line_editor.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;

using namespace display::colours;
constexpr int ScreenColumns = 80;
constexpr int FieldRow = 13;  // counted from 0: cell row 14

// The pixels under the dialog box, its frame line one row below included.
constexpr int DialogLeft = 144;
constexpr int DialogTop = 160;
constexpr int DialogRight = 512;
constexpr int DialogBottom = 241;

// The pixels under the item picker.
constexpr int PickerLeft = 56;
constexpr int PickerTop = 128;
constexpr int PickerRight = 576;
constexpr int PickerBottom = 257;

// "의 값" (value of)
constexpr std::string_view ValueOf = "\xB7\x81 \x88\x74";

// The edit field: its first cell counted from 0 and its width in bytes. It
// takes one cell more for the cursor after a full text.
struct Field {
  int column;
  int width;
};

// The field is as wide as the value rules say (ValueFieldWidth) and
// centred; a very wide one moves left just far enough to end in the
// screen's last column.
Field FieldOfWidth(int width) { return {std::min((ScreenColumns - width) / 2 + 1, ScreenColumns - 1 - width), width}; }

Field FieldOf(int entry) { return FieldOfWidth(ValueFieldWidth(entry)); }

// A number row's field: as wide as the longer end of its range.
Field FieldOfRow(const Row& row) {
  const NumberRange range = RowRange(row);
  return FieldOfWidth(static_cast<int>(std::max(std::to_string(range.low).size(), std::to_string(range.high).size())));
}

// Whether a typed text is a number (digits, with a '-' in front or not),
// so that one out of range is refused with a beep rather than ignored.
bool IsSignedDigits(const std::string& text) {
  return IsDigits(text.starts_with('-') ? text.substr(1) : text) && text != "-";
}

void DrawValueDialog(int entry) {
  widgets::FillCells(19, 11, 65, 16, Blue);
  widgets::FrameCells(19, 11, 65, 16, 1);
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(20, 12);
  const std::string tag = EntryTag(EntryName(entry).str(), 14);
  const std::string blanks(10, ' ');
  hantext::SetTextColours(White, Green);
  hantext::PrintText(blanks + tag + std::string(ValueOf) + blanks);
  hantext::SetTextColours(Yellow, Black);
  hantext::PrintText("");
  hantext::PrintText("[" + blanks + std::string(tag.size(), ' ') + std::string(13, ' ') + "]");
}

// A string value as the user edits it: without the zero bytes that pad it to
// its full length in the save file (saving pads it again), so that typing is
// not blocked by padding the user cannot see.
std::string WithoutZeroPadding(const std::string& value) {
  const std::size_t end = value.find_last_not_of('\0');
  return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

// Runs `dialog` with the screen under the box saved and put back after it. A
// field wider than the box reaches past it; its cells are saved and
// restored with the box.
template <typename Dialog>
void UnderDialog(const Field& field, Dialog dialog) {
  const int left = std::min(DialogLeft, 8 * field.column);
  const int right = std::max(DialogRight, 8 * (field.column + field.width + 1) - 1);
  display::SaveRect(left, DialogTop, right, DialogBottom, ScreenSave.Span());
  dialog();
  display::RestoreRect(left, DialogTop, ScreenSave.Span());
}

// One edit of the dialog's field, white on black, from `text` (which the
// line editor leaves as typed); returns the text or the key that ended it.
std::string EditField(const Field& field, std::string& text) {
  hantext::SetTextColours(White, Black);
  return hinput::EditLine(FieldRow, static_cast<std::int16_t>(field.column), static_cast<std::int16_t>(field.width),
                          White, Black, text);
}

// A string's or an item's value in the entry's own table.
std::string EntryBytes(int entry) { return EntryKind(entry) == KindString ? ValueText(entry) : ValueItem(entry).str(); }

void SetEntryBytes(int entry, const std::string& bytes) {
  if (EntryKind(entry) == KindString) {
    ValueText(entry) = bytes;
  } else {
    ValueItem(entry) = bytes;
  }
}

}  // namespace

bool IsEmptiedField(const std::string& result, const std::string& left) {
  if (result == keys::Enter) return left == keys::Down;
  return (result == keys::Up || result == keys::Down) && left.empty();
}

void ValueDialog(int entry) {
  DrawValueDialog(entry);
  const bool numeric = EntryKind(entry) == KindNumber;
  const Field field = FieldOf(entry);
  std::string start = numeric ? std::to_string(NumberValue(entry)) : WithoutZeroPadding(ValueText(entry));
  // 1 is not Hangul, and the editor's toggle never makes it Hangul.
  hinput::SetInputMode(static_cast<std::int16_t>(numeric ? 1 : 0));
  hantext::SetOpaqueBackground(0);

  for (;;) {
    std::string text = start;
    const std::string result = EditField(field, text);
    if (result == keys::Esc) return;
    if (!numeric) {
      ValueText(entry) = hinput::IsEmptiedField(result, text) ? std::string() : result;
      return;
    }
    if (!IsDigits(result)) return;
    if (const auto value = NumberWithin(result, EntryMax(entry))) {
      StoreNumber(entry, *value);
      return;
    }
    display::Beep();
    start = std::to_string(EntryMax(entry));
  }
}

void RowNumberDialog(int row) {
  const Row& r = RowAt(row);
  DrawValueDialog(r.entry);
  const NumberRange range = RowRange(r);
  const Field field = FieldOfRow(r);
  const auto now = RowNumber(row);
  std::string start = now ? std::to_string(*now) : "";
  hinput::SetInputMode(1);
  hantext::SetOpaqueBackground(0);
  for (;;) {
    std::string text = start;
    const std::string result = EditField(field, text);
    if (result == keys::Esc || !IsSignedDigits(result)) return;
    if (const auto value = ParseNumber(result, range.low, range.high)) {
      SetRowNumber(row, *value);
      return;
    }
    // Out of range at either end: the end it passed is offered instead.
    display::Beep();
    start = std::to_string(result.starts_with('-') ? range.low : range.high);
  }
}

void EditRow(int row) {
  const Row& r = RowAt(row);
  const int entry = r.entry;
  switch (r.kind) {
    case RowKind::Number:
      UnderDialog(FieldOfRow(r), [row] { RowNumberDialog(row); });
      break;
    case RowKind::Flag:
      display::SaveRect(PickerLeft, PickerTop, PickerRight, PickerBottom, ScreenSave.Span());
      PickChoice(row);
      display::RestoreRect(PickerLeft, PickerTop, ScreenSave.Span());
      break;
    case RowKind::String:
    case RowKind::Item: {
      // The dialog and the picker edit the row in the entry's own table (a
      // row of the side file is never saved from it), which then gets its
      // own value back, so that only the row tells of the edit.
      const std::string own = EntryBytes(entry);
      const std::string before = RowBytes(row);
      SetEntryBytes(entry, before);
      EditValue(entry);
      const std::string after = EntryBytes(entry);
      SetEntryBytes(entry, own);
      if (after != before) SetRowBytes(row, after);
      break;
    }
    default:
      break;
  }
}

void EditValue(int entry) {
  switch (EntryKind(entry)) {
    case KindNumber:
    case KindString: {
      UnderDialog(FieldOf(entry), [entry] { ValueDialog(entry); });
      break;
    }
    case KindItem:
      display::SaveRect(PickerLeft, PickerTop, PickerRight, PickerBottom, ScreenSave.Span());
      PickItem(entry);
      display::RestoreRect(PickerLeft, PickerTop, ScreenSave.Span());
      break;
    default:
      break;
  }
}

}  // namespace editor
