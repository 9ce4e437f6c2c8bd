// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/main_screen.h"

#include <algorithm>
#include <string>

#include "core/runtime.h"
#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/definition.h"
#include "editor/model/globals.h"
#include "editor/screen_save.h"
#include "hantext/text.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;

// "   [ESC] - 종료    [F1] - 도움말    [S] - 저장    [P] - 세이브 화일 선택" (72 bytes)
constexpr std::string_view KeyLegend =
    "   [ESC] - \xB9\xB7\x9E\x61    [F1] - \x95\xA1\xB6\x91\xA0\x69    [S] - \xB8\xE1\xB8\x77    "
    "[P] - \xAD\x41\xB7\xA1\xA7\x61 \xD1\xC1\xB7\xA9 \xAC\xE5\xC8\x82";
// "*세이브 화일을 선택하세요." (26 bytes)
constexpr std::string_view ChooseHeading =
    "*\xAD\x41\xB7\xA1\xA7\x61 \xD1\xC1\xB7\xA9\xB7\x69 \xAC\xE5\xC8\x82\xD0\x61\xAD\x41\xB6\x61.";
// "번 SAVE FILE" (12 bytes), after the slot number
constexpr std::string_view SlotSuffix = "\xA4\xE5 SAVE FILE";
// "DOS로 돌아감" (12 bytes)
constexpr std::string_view BackToDos = "DOS\x9D\xA1 \x95\xA9\xB4\x61\x88\x71";
// "도스로 빠져나감" (15 bytes)
constexpr std::string_view ExitToDos = "\x95\xA1\xAF\x61\x9D\xA1 \xA8\x61\xB9\x61\x90\x61\x88\x71";
// "세이브 화일 없음" (16 bytes)
constexpr std::string_view NoSaveFile = "\xAD\x41\xB7\xA1\xA7\x61 \xD1\xC1\xB7\xA9 \xB4\xF4\xB7\x71";

using namespace display::colours;
constexpr int NoBackground = -1;
// One past the last save slot, so menu positions 1..10 double as slot numbers and this one must be
// tested before SaveName is asked.
constexpr int BackToDosItem = 11;
constexpr int StatusWidth = 76;

// Texts are centred by byte length. Titles and messages wider than the
// screen start at its left edge rather than left of it.
int CentredX(std::string_view text) { return std::max(0, (639 - 8 * static_cast<int>(text.size())) / 2); }

// Repaints every item on each move, so the item that loses the highlight turns dark without the
// old position being kept. The status line is renewed with it and tells beforehand what Enter
// would meet.
void DrawSlotMenu(int sel) {
  widgets::LocateCell(33, 9);
  for (int k = 1; k <= SaveSlots; ++k) {
    // Row 10 stands 4 pixels further left, for its two-digit number.
    if (k == 10) hantext::SetTextPosition(272, 252);
    hantext::SetTextColours(k == sel ? White : DarkGrey, NoBackground);
    hantext::PrintText(std::to_string(k) + std::string(SlotSuffix));
  }
  hantext::SetTextPosition(288, 260);
  hantext::SetTextColours(sel == BackToDosItem ? White : DarkGrey, NoBackground);
  hantext::PrintText("");
  hantext::PrintText(BackToDos);

  if (sel == BackToDosItem) {
    StatusLine(ExitToDos);
  } else if (FileMissing(SaveName(sel))) {
    StatusLine(NoSaveFile);
  } else {
    StatusLine(SaveName(sel));
  }
}

}  // namespace

// The saved rectangle reaches one pixel beyond the box, whose cells cover 24..608 by 208..256, and
// must be taken before the fill. There is one save buffer, so a popup has to be closed before
// anything else saves into it.
void OpenMessagePopup(std::string_view text) {
  display::Beep();
  hantext::SetTextColours(Yellow, NoBackground);
  display::SaveRect(23, 207, 609, 257, ScreenSave.Span());
  widgets::FillCells(4, 14, 77, 17, Red);
  widgets::FrameCells(4, 14, 77, 17, 3);
  widgets::LocateCell(CentredColumn(text), 15);
  hantext::PrintText(text);
}

// Needs the same corner that OpenMessagePopup saved from. The text colours are set to yellow on
// cyan, not to what they were before the popup.
void CloseMessagePopup() {
  display::RestoreRect(23, 207, ScreenSave.Span());
  hantext::SetTextColours(Yellow, Cyan);
}

void ShowMessagePopup(std::string_view text) {
  OpenMessagePopup(text);
  // The key is dropped, so an Esc that closes the popup does not also leave the menu behind it.
  display::WaitKey();
  CloseMessagePopup();
}

// The size is made signed before the subtraction, so a long text gives a negative number that the
// lower bound catches: 26 bytes give column 27, 90 bytes give 1.
int CentredColumn(std::string_view text) { return std::max(1, (80 - static_cast<int>(text.size())) / 2); }

// Paints from back to front: the desktop fill covers the whole screen, so anything drawn earlier
// is lost, and each panel is filled before its frame.
void DrawFrame(std::string_view title, std::string_view footer, std::string_view legend) {
  widgets::FillCells(1, 1, 81, 31, LightGrey);
  widgets::FrameCells(1, 1, 81, 31, 1);

  widgets::FillCells(2, 2, 80, 4, Blue);
  widgets::FrameCells(2, 2, 80, 4, 3);
  hantext::SetTextColours(White, Blue);
  // The pixel row comes before the pixel column here; a 20-byte title starts at (639 - 160) / 2 =
  // 239.
  hantext::SetTextPosition(25, CentredX(title));
  hantext::PrintText(title);

  // A raised button at the left end of the title bar, drawn only.
  display::FillBox(15, 23, 34, 41, LightGrey);
  widgets::FramePixels(15, 23, 34, 41, 1);
  hantext::SetTextColours(Black, NoBackground);
  hantext::SetTextPosition(25, 20);
  hantext::PrintText("X");

  widgets::FillPixels(8, 400, 632, 468, Magenta);
  widgets::FramePixels(8, 400, 632, 468, 4);
  widgets::FillCells(2, 5, 80, 25, Cyan);
  widgets::FrameCells(2, 5, 80, 25, 2);

  hantext::SetTextColours(Yellow, NoBackground);
  hantext::SetTextPosition(409, 16);
  hantext::PrintText(MakerNotice);
  hantext::PrintText(footer);
  hantext::PrintText(legend);
}

void DrawMainScreen() { DrawFrame(GameTitle, FooterLine.str(), KeyLegend); }

int ChooseSaveSlot() {
  int sel = 1;
  widgets::LocateCell(27, 7);
  hantext::SetTextColours(Yellow, NoBackground);
  hantext::PrintText(ChooseHeading);
  hantext::PrintText("");
  DrawSlotMenu(sel);

  for (;;) {
    const std::string key = display::WaitKey();
    if (key == keys::Up) {
      sel = sel == 1 ? BackToDosItem : sel - 1;
      DrawSlotMenu(sel);
    } else if (key == keys::Down) {
      sel = sel == BackToDosItem ? 1 : sel + 1;
      DrawSlotMenu(sel);
    } else if (key == keys::Esc) {
      LeaveProgram();
    } else if (key == keys::Enter) {
      if (sel == BackToDosItem) LeaveProgram();
      // Looks at the file again on Enter instead of relying on the status line, which was drawn at
      // the last move.
      if (FileMissing(SaveName(sel))) {
        ShowMessagePopup(NoSaveText);
      } else {
        // The right and bottom cells are exclusive, so this stops at row 23 and the status bar on
        // row 24 needs its own clearing.
        widgets::FillCells(3, 6, 79, 24, Cyan);
        StatusLine("");
        return sel;
      }
    }
  }
}

void StatusLine(std::string_view msg) {
  // Blanks paint their background only in opaque mode, which the bar depends on; it is switched
  // off at the end for the texts printed straight over the panels.
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(3, 24);
  const std::string bar(StatusWidth, ' ');
  if (msg.empty()) {
    hantext::SetTextColours(Yellow, Cyan);
    hantext::PrintText(bar);
  } else {
    hantext::SetTextColours(Yellow, Green);
    // The full bar goes first, so a short message leaves no remains of a longer one.
    hantext::PrintText(bar);
    widgets::LocateCell(CentredColumn(msg), 24);
    hantext::PrintText(msg);
  }
  hantext::SetOpaqueBackground(0);
}

void LeaveProgram() {
  // Must precede the throw, since nothing after it runs here.
  display::SetTextMode();
  throw core::ProgramEnd{0};
}

}  // namespace editor
