// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/help_screen.h"

#include <string>
#include <string_view>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/markup.h"
#include "editor/model/globals.h"
#include "hantext/text.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;

using namespace display::colours;
constexpr int WindowLines = 16;
constexpr int FirstRow = 8;  // the cell row of the window's first line
constexpr int TextColumn = 3;

// "<< 도   움   말 >>" (help)
constexpr std::string_view Heading = "<< \x95\xA1   \xB6\x91   \xA0\x69 >>";

void PrintHelpLine(int row, int line) {
  int column = TextColumn;
  PrintMarkupLine(column, row, White, Cyan, HelpLine(line).str());
}

}  // namespace

void ShowHelp() {
  widgets::FillCells(2, 5, 80, 25, Cyan);
  widgets::FrameCells(2, 5, 80, 25, 2);
  hantext::SetTextColours(Yellow, Cyan);
  widgets::LocateCell(31, 6);
  hantext::PrintText(Heading);

  int first = 1;
  int last = WindowLines;
  for (int i = 1; i <= WindowLines; ++i) PrintHelpLine(FirstRow + i - 1, i);

  for (;;) {
    const std::string key = display::WaitKey();
    if (key == keys::Up) {
      if (first == 1) continue;
      --first;
      --last;
      // Rows 7..23 move down; the clean row 7 lands on row 8.
      widgets::ScrollDown(6, 2, 22, 76, Cyan, 1);
      PrintHelpLine(FirstRow, first);
    } else if (key == keys::Down) {
      if (last >= HelpLineCount) continue;
      ++first;
      ++last;
      // Rows 8..24 move up; the clean row 24 lands on row 23.
      widgets::ScrollUp(7, 2, 23, 76, Cyan, 1);
      PrintHelpLine(FirstRow + WindowLines - 1, last);
    } else {
      hantext::SetTextColours(Yellow, Cyan);
      widgets::FillCells(3, 6, 79, 24, Cyan);
      return;
    }
  }
}

}  // namespace editor
