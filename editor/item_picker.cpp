// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/item_picker.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "editor/model/value_rules.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;

using namespace display::colours;
constexpr int WindowRows = 4;

// "커서 이동키를 움직여 선택하세요" (move the cursor keys to choose), 63 bytes.
constexpr std::string_view Prompt =
    "              "
    "\xC4\xE1\xAC\xE1 \xB7\xA1\x95\xB7\xC7\xA1\x9F\x69 \xB6\x91\xBB\xA2\xB5\x61 "
    "\xAC\xE5\xC8\x82\xD0\x61\xAD\x41\xB6\x61"
    "                  ";

// A list shown in the picker's window: `count` rows, each with a 30-byte
// name and four 30-byte description lines. The window always shows four
// rows, so `name` is asked for rows past `count` too.
struct PickList {
  int count = 0;
  std::string_view (*name)(int row) = nullptr;
  std::string_view (*line)(int row, int line) = nullptr;
};

// The cursor row and the first and last row of the window. The window is
// always drawn as four rows from `top`; `bottom` is where the cursor
// scrolls it, which after a wrap to the last row is the last row itself.
struct ItemWindow {
  int cursor = 1;
  int top = 1;
  int bottom = WindowRows;
};

// The window opened on `cursor`: on the first page, or with the cursor on
// its last row.
ItemWindow OpenedOn(int cursor) {
  const int top = std::max(cursor - (WindowRows - 1), 1);
  return {cursor, top, top + WindowRows - 1};
}

void DrawItemList(const PickList& list, const ItemWindow& w) {
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(10, 12);
  for (int i = w.top; i < w.top + WindowRows; ++i) {
    hantext::SetTextColours(Yellow, i == w.cursor ? LightBlue : DarkGrey);
    hantext::PrintText(list.name(i));
  }
  hantext::SetTextColours(Yellow, DarkGrey);
  widgets::LocateCell(41, 12);
  for (int line = 1; line <= 4; ++line) hantext::PrintText(list.line(w.cursor, line));
  hantext::SetOpaqueBackground(0);
}

void MoveUp(ItemWindow& w, int count) {
  if (--w.cursor == 0) {
    w.cursor = count;
    w.bottom = count;
    w.top = std::max(count - (WindowRows - 1), 1);
  } else if (w.top > w.cursor) {
    --w.top;
    --w.bottom;
  }
}

void MoveDown(ItemWindow& w, int count) {
  if (++w.cursor == count + 1) {
    w = ItemWindow{};
  } else if (w.bottom < w.cursor) {
    ++w.top;
    ++w.bottom;
  }
}

// Draws the window and lets the user move over `list` from `cursor`.
// Returns the row chosen with Enter, or 0 after Esc (and after Enter on an
// empty list).
int PickFrom(const PickList& list, int cursor) {
  ItemWindow w = OpenedOn(cursor);
  hantext::SetOpaqueBackground(1);
  widgets::FillCells(8, 9, 73, 17, DarkGrey);
  widgets::FrameCells(8, 9, 73, 17, 1);
  widgets::LocateCell(9, 10);
  hantext::SetTextColours(White, Green);
  hantext::PrintText(Prompt);
  hantext::SetTextColours(Yellow, DarkGrey);
  display::DrawBox(65, 170, 566, 245, White);
  display::DrawLine(315, 170, 315, 245, White);
  hantext::SetOpaqueBackground(0);
  DrawItemList(list, w);

  for (;;) {
    const std::string key = display::WaitKey();
    // With an empty list there is nothing to move over or choose.
    if (key == keys::Up && list.count > 0) {
      MoveUp(w, list.count);
      DrawItemList(list, w);
    } else if (key == keys::Down && list.count > 0) {
      MoveDown(w, list.count);
      DrawItemList(list, w);
    } else if (key == keys::Esc) {
      return 0;
    } else if (key == keys::Enter) {
      return list.count > 0 ? w.cursor : 0;
    }
  }
}

// The values of the flag a choice list shows: their names and their first
// two description lines (two a value), in Johab, put together once as the
// picker opens.
struct Choices {
  std::vector<std::string> names, lines;
};
Choices shownChoices;

std::string_view ChoiceName(int k) {
  static const std::string blank(30, ' ');
  const auto at = static_cast<std::size_t>(k - 1);
  return at < shownChoices.names.size() ? std::string_view(shownChoices.names[at]) : blank;
}

std::string_view ChoiceLine(int k, int line) {
  static const std::string blank(30, ' ');
  const auto at = static_cast<std::size_t>(k - 1);
  if (line > 2 || at >= shownChoices.names.size()) return blank;
  return shownChoices.lines[2 * at + static_cast<std::size_t>(line - 1)];
}

std::string Cell30(const std::string& text) { return FixedString<30>(text).str(); }

// "값 : N" (value) and "비트 : L-H" (bits) of every value of the flag.
void MakeChoices(int row) {
  const FlagLayout& flag = *RowAt(row).flag;
  const int count = flag.choices.empty() ? 1 << flag.bits.count : static_cast<int>(flag.choices.size());
  std::string bits = hantext::Utf8ToJohab("비트 : ") + std::to_string(flag.bits.low);
  if (flag.bits.count > 1) bits += "-" + std::to_string(flag.bits.low + flag.bits.count - 1);
  shownChoices = {};
  for (int v = 0; v < count; ++v) {
    shownChoices.names.push_back(Cell30(hantext::Utf8ToJohabReplacing(FlagText(flag, v))));
    shownChoices.lines.push_back(Cell30(hantext::Utf8ToJohab("값 : ") + std::to_string(v)));
    shownChoices.lines.push_back(Cell30(bits));
  }
}

}  // namespace

void PickItem(int entry) {
  const PickList items{ItemCount, [](int i) -> std::string_view { return ItemName(i).str(); },
                       [](int i, int line) -> std::string_view { return ItemDesc(i, line).str(); }};
  const int chosen = PickFrom(items, 1);
  if (chosen > 0) StoreItemCode(entry, chosen);
}

void PickChoice(int row) {
  MakeChoices(row);
  const int count = static_cast<int>(shownChoices.names.size());
  const std::int64_t value = RowNumber(row).value_or(0);
  const int chosen = PickFrom({count, ChoiceName, ChoiceLine}, value < count ? static_cast<int>(value) + 1 : 1);
  if (chosen > 0 && chosen - 1 != value) SetRowNumber(row, chosen - 1);
}

}  // namespace editor
