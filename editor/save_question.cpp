// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/save_question.h"

#include <string>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/globals.h"
#include "editor/screen_save.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "widgets/panels.h"

namespace editor {
namespace {

using namespace display::colours;

// The popup's cells: one row taller on each side than the missing-file
// popup, for two lines of text.
constexpr int Left = 4, Top = 13, Right = 77, Bottom = 18;

int CentredColumn(const std::string& text) { return (80 - static_cast<int>(text.size())) / 2; }

}  // namespace

bool AskOverwriteChanged() {
  static const std::string changed = hantext::Utf8ToJohab("세이브 화일을 읽은 뒤에 다른 프로그램이 바꾸었습니다.");
  static const std::string question = hantext::Utf8ToJohab("고친 값으로 덮어쓸까요? (Y/N)");
  display::Beep();
  const int x1 = 8 * Left - 9, y1 = 16 * Top - 17, x2 = 8 * Right - 7, y2 = 16 * Bottom - 15;
  display::SaveRect(x1, y1, x2, y2, ScreenSave.Span());
  widgets::FillCells(Left, Top, Right, Bottom, Red);
  widgets::FrameCells(Left, Top, Right, Bottom, 3);
  hantext::SetTextColours(Yellow, -1);
  widgets::LocateCell(CentredColumn(changed), Top + 1);
  hantext::PrintText(changed);
  widgets::LocateCell(CentredColumn(question), Top + 3);
  hantext::PrintText(question);
  bool overwrite = false;
  for (;;) {
    const std::string key = display::WaitKey();
    if (key == "Y" || key == "y") {
      overwrite = true;
      break;
    }
    if (key == "N" || key == "n" || key == display::keys::Esc) break;
  }
  display::RestoreRect(x1, y1, ScreenSave.Span());
  return overwrite;
}

}  // namespace editor
