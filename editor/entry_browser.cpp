// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/entry_browser.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/close_question.h"
#include "editor/finder.h"
#include "editor/help_screen.h"
#include "editor/main_screen.h"
#include "editor/model/codec.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "editor/program.h"
#include "editor/save_question.h"
#include "editor/value_dialog.h"
#include "editor/value_history.h"
#include "editor/window_title.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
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

// Index of the row under the cursor, of the row on the first list row, and
// of the row that may stand on the last list row. Without a side file row i
// is entry i; a record entry stands once for each of its records.
std::int16_t CurrentEntry = 1;
std::int16_t ListTop = 1;
std::int16_t ListBottom = 16;

// The number of rows listed: EntryCount without a side file.
int RowTotal() { return RowCount(); }

// Johab text of the side file's kinds and notes and of its names and
// units, what has no Johab code marked: each text converted once, when it
// is first shown, and kept for the run, so drawing a row converts nothing.
const std::string& Johab(std::string_view utf8) {
  static std::map<std::string, std::string, std::less<>> converted;
  auto it = converted.find(utf8);
  if (it == converted.end()) it = converted.emplace(utf8, hantext::Utf8ToJohabReplacing(utf8)).first;
  return it->second;
}

// A row's name as listed, 30 bytes: the entry's name, or for a record the
// record's name (or the entry's) with the record's number, then the
// entry's name when the record has a name of its own. A record's name is
// put together in one buffer kept from row to row.
std::string_view RowName(int row) {
  const Row& r = RowAt(row);
  if (r.record == 0) return EntryName(r.entry).str();
  static std::string name;
  const std::string& own = EntryName(r.entry).str();
  const std::size_t end = own.find_last_not_of(' ');
  const std::string_view entry = std::string_view(own).substr(0, end == std::string::npos ? 0 : end + 1);
  name.clear();
  if (!r.recordLayout->name.empty()) name = Johab(r.recordLayout->name) + " ";
  name += std::to_string(r.record);
  if (r.recordLayout->name.empty()) {
    name.insert(0, std::string(entry) + " ");
  } else {
    name.append(" ").append(entry);
  }
  name = FixedString<30>(name).str();
  return name;
}

// Prints the row's name at the text position: white on light blue under
// the cursor, white on green otherwise.
void PrintEntryRow(int row, bool highlighted) {
  hantext::SetTextColours(White, highlighted ? LightBlue : Green);
  hantext::PrintText(RowName(row));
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
  const int last = std::min<int>(ListTop + ListRows - 1, RowTotal());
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

// The kind as the detail shows it. With a side file every label is as wide
// as its longest, so that a shorter one covers the one before.
std::string KindText(const Row& row) {
  std::string label;
  switch (row.kind) {
    case RowKind::Plain:
      label = KindLabel(EntryKind(row.entry));
      break;
    case RowKind::Number:
      label = RowFormat(row).isSigned ? Johab("부호 있는 수") : std::string(KindLabels[KindNumber]);
      break;
    case RowKind::Flag:
      label = Johab("플래그");
      break;
    default:
      label = KindLabel(EntryKind(row.entry));
  }
  if (!Side().Empty()) label.resize(12, ' ');
  return label;
}

// The maximum as the detail shows it, blank-padded to 11 bytes: the number,
// the number and "자" for a string, "*" for entries without a numeric limit;
// for a number or flag of the side file its range.
std::string MaximumText(const Row& row) {
  std::string text;
  const int entry = row.entry;
  if (row.kind == RowKind::Number || row.kind == RowKind::Flag) {
    const NumberRange range = RowRange(row);
    text = std::to_string(range.high);
    const std::string both = std::to_string(range.low) + ".." + text;
    if (range.low < 0 && both.size() <= MaximumTextWidth) text = both;
  } else {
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
  }
  if (text.size() < MaximumTextWidth) text.resize(MaximumTextWidth, ' ');
  return text;
}

// A number in decimal with a blank where a minus sign would stand.
std::string SignedText(std::int64_t value) { return value < 0 ? std::to_string(value) : " " + std::to_string(value); }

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

void PrintStringValue(std::string_view value) {
  const std::string_view shown = hantext::CutToCharacters(value, ValueLineWidth - 2);
  PrintBracketed(shown, 40 + static_cast<int>(shown.size()));
}

void PrintItemValue(unsigned char code) { PrintBracketed(ItemName(code + 1).str(), 70); }

// A number at the end of the current-value line, or on the value line when
// it is too long for it.
void PrintNumberValue(const std::string& text) {
  if (text.size() <= 12) {
    widgets::PrintAt(10, 65, Yellow, Brown, text);
  } else {
    widgets::PrintAt(11, 40, Yellow, Brown, text);
  }
}

void PrintRowValue(int index, const Row& row) {
  const std::optional<std::int64_t> number =
      row.kind == RowKind::Number || row.kind == RowKind::Flag ? RowNumber(index) : std::nullopt;
  switch (row.kind) {
    case RowKind::Number:
      PrintNumberValue(number ? SignedText(*number) : " ?");
      break;
    case RowKind::Flag:
      widgets::PrintAt(10, 65, Yellow, Brown, " " + hantext::Utf8ToJohabReplacing(FlagText(*row.flag, *number)));
      break;
    case RowKind::String:
      PrintStringValue(RowBytes(index));
      break;
    case RowKind::Item:
      PrintItemValue(static_cast<unsigned char>(RowBytes(index)[0]));
      break;
    default:
      widgets::PrintAt(10, 66, Yellow, Brown, "*");
  }
}

// The line under the value, with a side file: which record the row is
// ("기록 3/6") and a scaled value with its unit ("= 7.25 하트").
void PrintRowNotes(int index, const Row& row) {
  std::string notes;
  if (row.record != 0) notes = Johab("기록") + " " + std::to_string(row.record) + "/" + std::to_string(row.records);
  if (row.number != nullptr &&
      (row.number->scaleNumerator != row.number->scaleDenominator || !row.number->unit.empty())) {
    if (const auto value = RowNumber(index)) {
      notes += (notes.empty() ? "= " : "  = ") +
               ScaledText(*value, row.number->scaleNumerator, row.number->scaleDenominator) + " " +
               Johab(row.number->unit);
    }
  }
  widgets::PrintAt(12, 39, White, Brown, BlankValueLine);
  widgets::PrintAt(12, 39, White, Brown, hantext::CutToCharacters(notes, ValueLineWidth));
}

void DrawDetail(int slot) {
  const Row& row = RowAt(CurrentEntry);
  const int entry = row.entry;
  hantext::SetOpaqueBackground(1);
  widgets::PrintAt(11, 39, Yellow, Brown, BlankValueLine);

  // The save name is cut in whole characters to the panel's inside
  // (columns 39..76), so a long one never reaches the list or the frame.
  constexpr std::string_view label = "SAVE FILE : ";
  widgets::PrintAt(7, 39, White, Brown,
                   Line(label, hantext::CutToCharacters(SaveName(slot), ValueLineWidth - label.size())));
  const std::string tag = std::string(EntryWord) + EntryTag(EntryName(entry).str(), TagLimit);
  hantext::PrintText(Line(tag, KindOf, KindText(row)));
  hantext::PrintText(Line(tag, MaximumOf, MaximumText(row)));
  hantext::PrintText(Line(tag, CurrentOf));

  if (row.kind != RowKind::Plain) {
    PrintRowValue(CurrentEntry, row);
  } else {
    switch (EntryKind(entry)) {
      case KindNumber:
        widgets::PrintAt(10, 65, Yellow, Brown, SignedText(NumberValue(entry)));
        break;
      case KindString:
        PrintStringValue(ValueText(entry));
        break;
      case KindItem:
        PrintItemValue(static_cast<unsigned char>(ValueItem(entry).str()[0]));
        break;
      default:  // references and unknown kinds have no value
        widgets::PrintAt(10, 66, Yellow, Brown, "*");
        break;
    }
  }
  if (!Side().Empty()) PrintRowNotes(CurrentEntry, row);
  hantext::SetOpaqueBackground(0);
}

// Whether a flag row is shown as 켜짐/꺼짐 (one bit, no names), which
// Enter turns on or off; Enter on a flag of several values opens its list.
bool OnOffFlag(const Row& row) {
  return row.kind == RowKind::Flag && row.flag->bits.count == 1 && row.flag->choices.empty();
}

// Space on a flag, or Enter on an on/off flag: on becomes off and off on; a
// group of bits goes to its next value, after the last back to 0.
void ToggleFlag(int index) {
  const std::int64_t value = RowNumber(index).value_or(0);
  SetRowNumber(index, value >= RowRange(RowAt(index)).high ? 0 : value + 1);
}

// A side file refused for this save is said once: on standard error (why)
// and in a popup.
void SayRefusalOnce() {
  static std::string said;
  if (SideFileRefusal().empty() || SideFileRefusal() == said) return;
  said = SideFileRefusal();
  Report(said + SideFileRefusedNote);
  ShowMessagePopup(Johab("ZARN.EXT 를 쓸 수 없어 ZARN.CFG 의 항목만 보이고, 저장하지 않습니다."));
}

// S while the side file is refused: nothing is written.
void SayNoSaving() { ShowMessagePopup(Johab("ZARN.EXT 가 잘못되어 저장하지 않습니다.")); }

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
    CurrentEntry = static_cast<std::int16_t>(RowTotal());
    ListBottom = CurrentEntry;
    ListTop = static_cast<std::int16_t>(std::max(RowTotal() - (ListRows - 1), 1));
    DrawListRows();
    DrawDetail(slot);
  }
}

void MoveCursorDown(int slot) {
  if (CurrentEntry < RowTotal()) {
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
void DrawEntryBrowser(int slot) {
  DrawListPanel();
  DrawListRows();
  DrawDetailPanel();
  if (RowTotal() > 0) DrawDetail(slot);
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

// After Ctrl+Z or Ctrl+Y changed `row` (0: nothing to change, a beep):
// the cursor goes to it, scrolling the list only as far as needed, and the
// list and detail are drawn as after an edit.
void ShowChangedRow(int row, int slot) {
  if (row == 0) {
    display::Beep();
    return;
  }
  CurrentEntry = static_cast<std::int16_t>(row);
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
  SayRefusalOnce();
  CurrentEntry = 1;
  ListTop = 1;
  ListBottom = ListRows;
  DrawEntryBrowser(slot);
  RememberSavedValues();
  ForgetValueChanges();
  ShowWindowTitle(slot);

  for (;;) {
    const std::string key = display::WaitKey();
    if (key == "P" || key == "p") return;
    if (key == keys::Esc && !display::CloseRequested()) LeaveProgram();
    if (key == keys::Esc) CloseRequested(slot);
    // The finder, with entries or without (it adds them).
    if (key == keys::F3) {
      FindValues(slot);
      DrawEntryBrowser(slot);
      ShowWindowTitle(slot);
      if (display::CloseRequested()) CloseRequested(slot);
      continue;
    }
    // With no entries the list stays empty and only P and Esc do anything.
    if (RowTotal() == 0) continue;
    if (key == keys::Up) {
      MoveCursorUp(slot);
    } else if (key == keys::Down) {
      MoveCursorDown(slot);
    } else if (key == "S" || key == "s") {
      if (!SideFileRefusal().empty()) {
        SayNoSaving();
      } else {
        SaveValues(slot);
      }
    } else if (key == keys::F1) {
      ShowHelp();
      DrawEntryBrowser(slot);
    } else if ((key == " " && RowAt(CurrentEntry).kind == RowKind::Flag) ||
               (key == keys::Enter && OnOffFlag(RowAt(CurrentEntry)))) {
      BeginValueChange(CurrentEntry);
      ToggleFlag(CurrentEntry);
      EndValueChange();
      DrawDetail(slot);
      ShowWindowTitle(slot);
    } else if (key == keys::Enter && RowAt(CurrentEntry).kind == RowKind::Plain &&
               EntryKind(RowAt(CurrentEntry).entry) != KindReference) {
      BeginValueChange(CurrentEntry);
      EditValue(RowAt(CurrentEntry).entry);
      EndValueChange();
      DrawDetail(slot);
      ShowWindowTitle(slot);
    } else if (key == keys::Enter && RowAt(CurrentEntry).kind != RowKind::Plain) {
      BeginValueChange(CurrentEntry);
      EditRow(CurrentEntry);
      EndValueChange();
      DrawDetail(slot);
      ShowWindowTitle(slot);
    } else if (key == keys::CtrlZ) {
      ShowChangedRow(UndoValueChange(), slot);
    } else if (key == keys::CtrlY) {
      ShowChangedRow(RedoValueChange(), slot);
    } else {
      continue;
    }
    // A close request that ended the help screen or the value dialog (as
    // their Esc) is answered here, where the values are.
    if (display::CloseRequested()) CloseRequested(slot);
  }
}

}  // namespace editor
