// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/browser.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/close_question.h"
#include "editor/help_screen.h"
#include "editor/main_screen.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "editor/program.h"
#include "editor/save_question.h"
#include "editor/value_dialog.h"
#include "editor/value_history.h"
#include "editor/window_title.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;

// "항목 " (5 bytes)
constexpr std::string_view EntryWord = "\xD0\x77\xA1\xA2 ";
// "의 형태 : " (10 bytes)
constexpr std::string_view KindOf = "\xB7\x81 \xD1\x77\xC8\x81 : ";
// "의 최대 값 : " (13 bytes)
constexpr std::string_view MaximumOf = "\xB7\x81 \xC2\x41\x94\x81 \x88\x74 : ";
// "의 현재 값 :            " (24 bytes; the 12 blanks clear the old value)
constexpr std::string_view CurrentOf = "\xB7\x81 \xD1\x65\xB8\x81 \x88\x74 :            ";
// "자" (2 bytes): characters, after a string entry's maximum
constexpr std::string_view Characters = "\xB8\x61";

// Kind labels, 6 bytes each: "수치  " number, "문자열" string, "참조  "
// reference, "아이템" item.
constexpr std::string_view KindLabels[] = {"\xAE\x81\xC3\xA1  ", "\xA2\x85\xB8\x61\xB5\x69", "\xC0\x71\xB9\xA1  ",
                                           "\xB4\x61\xB7\xA1\xC9\x51"};
constexpr std::string_view UnknownKindLabel = "      ";

using namespace display::colours;

constexpr int ListRows = 16;
constexpr int FirstListRow = 7;
constexpr int LastListRow = FirstListRow + ListRows - 1;
constexpr int NameColumn = 4;
constexpr int TagLimit = 4;
constexpr int MaximumTextWidth = 11;
// The value line inside the detail panel: columns 39..76 of row 11. A string
// value shows as much of itself as fits there between its brackets, so a long
// one cannot spill over the panel and the rest of the screen.
constexpr std::size_t ValueLineWidth = 38;

// The list window in the scroll service's 0-based terms: cell rows 7..22,
// columns 4..33.
constexpr int ScrollTop = 6, ScrollLeft = 3, ScrollBottom = 21, ScrollRight = 32;

// Index of the entry under the cursor, of the entry on the first list row,
// and of the entry that may stand on the last list row.
std::int16_t CurrentEntry = 1;
std::int16_t ListTop = 1;
std::int16_t ListBottom = 16;

// Prints the entry's name at the text position: white on light blue under
// the cursor, white on green otherwise.
void PrintEntryRow(int entry, bool highlighted) {
  hantext::SetTextColours(White, highlighted ? LightBlue : Green);
  hantext::PrintText(EntryName(entry).str());
}

void DrawListPanel() {
  widgets::FillCells(3, 6, 35, 24, Green);
  widgets::FrameCells(3, 6, 35, 24, 4);
  // A 3-pixel light green band just inside the panel's edge.
  display::FillBox(16, 80, 272, 82, LightGreen);
  display::FillBox(16, 80, 18, 368, LightGreen);
  display::FillBox(272, 82, 270, 368, LightGreen);
  display::FillBox(16, 368, 272, 366, LightGreen);
}

void DrawListRows() {
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(NameColumn, FirstListRow);
  const int last = std::min<int>(ListTop + ListRows - 1, EntryCount);
  for (int i = ListTop; i <= last; ++i) PrintEntryRow(i, i == CurrentEntry);
  hantext::SetOpaqueBackground(0);
}

void DrawDetailPanel() {
  widgets::FillCells(37, 6, 78, 13, Brown);
  widgets::FrameCells(37, 6, 78, 13, 3);
}

std::string_view KindLabel(int kind) {
  return kind >= 0 && kind < static_cast<int>(std::size(KindLabels)) ? KindLabels[kind] : UnknownKindLabel;
}

// The maximum as the detail shows it, blank-padded to 11 bytes: the number,
// the number and "자" for a string, "*" for entries without a numeric limit.
std::string MaximumText(int entry) {
  std::string text;
  switch (EntryKind(entry)) {
    case KindNumber:
      text = std::to_string(EntryMax(entry));
      break;
    case KindString:
      text = std::to_string(EntryMax(entry)) + std::string(Characters);
      break;
    default:
      text = "*";
      break;
  }
  if (text.size() < MaximumTextWidth) text.resize(MaximumTextWidth, ' ');
  return text;
}

// A number in decimal with a blank where a minus sign would stand.
std::string SignedText(std::int32_t value) { return value < 0 ? std::to_string(value) : " " + std::to_string(value); }

// The detail's lines are put together in one buffer kept from key to key,
// so that redrawing the detail allocates nothing once the buffer has grown.
std::string detailLine;

template <class... Pieces>
std::string_view Line(const Pieces&... pieces) {
  detailLine.clear();
  (detailLine.append(pieces), ...);
  return detailLine;
}

// The blanks that clear the value line.
constexpr std::string_view BlankValueLine = "                                      ";
static_assert(BlankValueLine.size() == ValueLineWidth);

// A value between brackets on the value line: "[" at column 39, the value
// in yellow from column 40, "]" at `closeColumn`.
void PrintBracketed(std::string_view value, int closeColumn) {
  widgets::PrintAt(11, 39, White, Brown, "[");
  widgets::PrintAt(11, closeColumn, White, Brown, "]");
  widgets::PrintAt(11, 40, Yellow, Brown, value);
}

void DrawDetail(int slot) {
  const int entry = CurrentEntry;
  hantext::SetOpaqueBackground(1);
  widgets::PrintAt(11, 39, Yellow, Brown, BlankValueLine);

  // The save name is cut in whole characters to the panel's inside
  // (columns 39..76), so a long one never reaches the list or the frame.
  constexpr std::string_view label = "SAVE FILE : ";
  widgets::PrintAt(7, 39, White, Brown,
                   Line(label, hantext::CutToCharacters(SaveName(slot), ValueLineWidth - label.size())));
  const std::string tag = std::string(EntryWord) + EntryTag(EntryName(entry).str(), TagLimit);
  hantext::PrintText(Line(tag, KindOf, KindLabel(EntryKind(entry))));
  hantext::PrintText(Line(tag, MaximumOf, MaximumText(entry)));
  hantext::PrintText(Line(tag, CurrentOf));

  switch (EntryKind(entry)) {
    case KindNumber:
      widgets::PrintAt(10, 65, Yellow, Brown, SignedText(NumberValue(entry)));
      break;
    case KindString: {
      const std::string_view shown = hantext::CutToCharacters(ValueText(entry), ValueLineWidth - 2);
      PrintBracketed(shown, 40 + static_cast<int>(shown.size()));
      break;
    }
    case KindItem:
      PrintBracketed(ItemName(static_cast<unsigned char>(ValueItem(entry).str()[0]) + 1).str(), 70);
      break;
    default:  // references and unknown kinds have no value
      widgets::PrintAt(10, 66, Yellow, Brown, "*");
      break;
  }
  hantext::SetOpaqueBackground(0);
}

void MoveCursorUp(int slot) {
  if (CurrentEntry > 1) {
    --CurrentEntry;
    hantext::SetOpaqueBackground(1);
    if (ListTop > CurrentEntry) {
      // The cursor left the window at the top: scroll the list down a row.
      --ListTop;
      --ListBottom;
      widgets::ScrollDown(ScrollTop, ScrollLeft, ScrollBottom, ScrollRight, Green, 1);
      widgets::LocateCell(NameColumn, FirstListRow);
    } else {
      widgets::LocateCell(NameColumn, FirstListRow + CurrentEntry - ListTop);
    }
    PrintEntryRow(CurrentEntry, true);
    PrintEntryRow(CurrentEntry + 1, false);
    DrawDetail(slot);
  } else {
    CurrentEntry = EntryCount;
    ListBottom = EntryCount;
    ListTop = static_cast<std::int16_t>(std::max(EntryCount - (ListRows - 1), 1));
    DrawListRows();
    DrawDetail(slot);
  }
}

void MoveCursorDown(int slot) {
  if (CurrentEntry < EntryCount) {
    ++CurrentEntry;
    int row = FirstListRow + CurrentEntry - ListTop;
    if (ListBottom < CurrentEntry) {
      // The cursor left the window at the bottom: scroll the list up a row.
      ++ListTop;
      ++ListBottom;
      widgets::ScrollUp(ScrollTop, ScrollLeft, ScrollBottom, ScrollRight, Green, 1);
      row = LastListRow;
    }
    hantext::SetOpaqueBackground(1);
    widgets::LocateCell(NameColumn, row);
    PrintEntryRow(CurrentEntry, true);
    widgets::LocateCell(NameColumn, row - 1);
    PrintEntryRow(CurrentEntry - 1, false);
    hantext::SetOpaqueBackground(0);
    DrawDetail(slot);
  } else {
    CurrentEntry = 1;
    ListTop = 1;
    ListBottom = ListRows;
    DrawListRows();
    DrawDetail(slot);
  }
}

// Both panels, the list rows and, when there are entries, the detail.
void DrawBrowser(int slot) {
  DrawListPanel();
  DrawListRows();
  DrawDetailPanel();
  if (EntryCount > 0) DrawDetail(slot);
}

// Saves every value, through the changed-on-disk question when the file
// changed since it was read; true when the values are in the file. A save
// that fails says why in a popup; the values stay as edited, and the title
// keeps its mark of changes not saved.
bool SaveValues(int slot) {
  bool saved = false;
  try {
    saved = WriteValues(slot) || (AskOverwriteChanged() && WriteValues(slot, true));
  } catch (const storage::SaveFailure& failure) {
    Report(failure.what());
    if (failure.why() != storage::SaveFailure::Why::Declined) ShowSaveFailed(failure.why());
  }
  if (saved) {
    RememberSavedValues();
    ForgetValueChanges();
  }
  ShowWindowTitle(slot);
  return saved;
}

// After Ctrl+Z or Ctrl+Y changed `entry` (0: nothing to change, a beep):
// the cursor goes to it, scrolling the list only as far as needed, and the
// list and detail are drawn as after an edit.
void ShowChangedEntry(int entry, int slot) {
  if (entry == 0) {
    display::Beep();
    return;
  }
  CurrentEntry = static_cast<std::int16_t>(entry);
  if (CurrentEntry < ListTop) ListTop = CurrentEntry;
  if (CurrentEntry > ListTop + ListRows - 1) ListTop = static_cast<std::int16_t>(CurrentEntry - (ListRows - 1));
  ListBottom = static_cast<std::int16_t>(ListTop + ListRows - 1);
  DrawListRows();
  DrawDetail(slot);
  ShowWindowTitle(slot);
}

// The window's close request: with values not saved it asks first, and
// leaves only once they are saved or the user chose to drop them.
void CloseRequested(int slot) {
  if (!ValuesChanged()) LeaveProgram();
  switch (AskSaveBeforeClose()) {
    case CloseAnswer::Save:
      if (SaveValues(slot)) LeaveProgram();
      break;
    case CloseAnswer::Leave:
      LeaveProgram();
    case CloseAnswer::Back:
      break;
  }
}

}  // namespace

std::string EntryTag(std::string_view name, int n) {
  const auto byte = [name](int j) { return j <= static_cast<int>(name.size()) ? name[j - 1] : ' '; };
  std::string t;
  for (int j = 1; j <= n; ++j) {
    t += byte(j);
    // The first byte of a two-byte character brings its second byte along.
    if (hantext::IsLeadByte(byte(j))) t += byte(++j);
  }
  return "[" + t + (static_cast<int>(t.size()) > n ? "..]" : "...]");
}

void BrowseEntries(int slot) {
  CurrentEntry = 1;
  ListTop = 1;
  ListBottom = ListRows;
  DrawBrowser(slot);
  RememberSavedValues();
  ForgetValueChanges();
  ShowWindowTitle(slot);

  for (;;) {
    const std::string key = display::WaitKey();
    if (key == "P" || key == "p") return;
    if (key == keys::Esc && !display::CloseRequested()) LeaveProgram();
    if (key == keys::Esc) CloseRequested(slot);
    // With no entries the list stays empty and only P and Esc do anything.
    if (EntryCount == 0) continue;
    if (key == keys::Up) {
      MoveCursorUp(slot);
    } else if (key == keys::Down) {
      MoveCursorDown(slot);
    } else if (key == "S" || key == "s") {
      SaveValues(slot);
    } else if (key == keys::F1) {
      ShowHelp();
      DrawBrowser(slot);
    } else if (key == keys::Enter && EntryKind(CurrentEntry) != KindReference) {
      BeginValueChange(CurrentEntry);
      EditValue(CurrentEntry);
      EndValueChange();
      DrawDetail(slot);
      ShowWindowTitle(slot);
    } else if (key == keys::CtrlZ) {
      ShowChangedEntry(UndoValueChange(), slot);
    } else if (key == keys::CtrlY) {
      ShowChangedEntry(RedoValueChange(), slot);
    } else {
      continue;
    }
    // A close request that ended the help screen or the value dialog (as
    // their Esc) is answered here, where the values are.
    if (display::CloseRequested()) CloseRequested(slot);
  }
}

}  // namespace editor
