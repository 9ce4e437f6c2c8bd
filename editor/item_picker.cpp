// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/item_picker.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/globals.h"
#include "editor/model/value_rules.h"
#include "hantext/text.h"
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

// The cursor item and the first and last item of the window. The window is
// always drawn as four table rows from `top`; `bottom` is where the cursor
// scrolls it, which after a wrap to the last item is the last item itself.
struct ItemWindow {
  int cursor = 1;
  int top = 1;
  int bottom = WindowRows;
};

void DrawItemList(const ItemWindow& w) {
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(10, 12);
  for (int i = w.top; i < w.top + WindowRows; ++i) {
    hantext::SetTextColours(Yellow, i == w.cursor ? LightBlue : DarkGrey);
    hantext::PrintText(ItemName(i).str());
  }
  hantext::SetTextColours(Yellow, DarkGrey);
  widgets::LocateCell(41, 12);
  for (int line = 1; line <= 4; ++line) hantext::PrintText(ItemDesc(w.cursor, line).str());
  hantext::SetOpaqueBackground(0);
}

void MoveUp(ItemWindow& w) {
  if (--w.cursor == 0) {
    w.cursor = ItemCount;
    w.bottom = ItemCount;
    w.top = std::max(ItemCount - (WindowRows - 1), 1);
  } else if (w.top > w.cursor) {
    --w.top;
    --w.bottom;
  }
}

void MoveDown(ItemWindow& w) {
  if (++w.cursor == ItemCount + 1) {
    w = ItemWindow{};
  } else if (w.bottom < w.cursor) {
    ++w.top;
    ++w.bottom;
  }
}

}  // namespace

void PickItem(int entry) {
  ItemWindow w;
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
  DrawItemList(w);

  for (;;) {
    const std::string key = display::WaitKey();
    // With no items there is nothing to move over or choose.
    if (key == keys::Up && ItemCount > 0) {
      MoveUp(w);
      DrawItemList(w);
    } else if (key == keys::Down && ItemCount > 0) {
      MoveDown(w);
      DrawItemList(w);
    } else if (key == keys::Esc) {
      return;
    } else if (key == keys::Enter) {
      if (ItemCount > 0) StoreItemCode(entry, w.cursor);
      return;
    }
  }
}

}  // namespace editor
