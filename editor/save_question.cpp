// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/save_question.h"

#include <string>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/globals.h"
#include "editor/screen_save.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "widgets/panels.h"

namespace editor {
namespace {

using namespace display::colours;
using Why = storage::SaveFailure::Why;

// The popup's cells: one row taller on each side than the missing-file
// popup, for two lines of text.
constexpr int Left = 4, Top = 13, Right = 77, Bottom = 18;
// The columns a line of text may take inside the frame.
constexpr std::size_t LineWidth = Right - Left - 3;

int CentredColumn(const std::string& text) { return (80 - static_cast<int>(text.size())) / 2; }

// Shows the popup with two lines of Johab text, then waits: for Y (true),
// N or Esc (false) when `question`, else for any key. The screen is put
// back as it was.
bool Popup(const std::string& first, const std::string& second, bool question) {
  display::Beep();
  const int x1 = 8 * Left - 9, y1 = 16 * Top - 17, x2 = 8 * Right - 7, y2 = 16 * Bottom - 15;
  display::SaveRect(x1, y1, x2, y2, ScreenSave.Span());
  widgets::FillCells(Left, Top, Right, Bottom, Red);
  widgets::FrameCells(Left, Top, Right, Bottom, 3);
  hantext::SetTextColours(Yellow, -1);
  const std::string firstShown(hantext::CutToCharacters(first, LineWidth));
  widgets::LocateCell(CentredColumn(firstShown), Top + 1);
  hantext::PrintText(firstShown);
  widgets::LocateCell(CentredColumn(second), Top + 3);
  hantext::PrintText(second);
  bool yes = false;
  for (;;) {
    const std::string key = display::WaitKey();
    if (!question) break;
    if (key == "Y" || key == "y") {
      yes = true;
      break;
    }
    if (key == "N" || key == "n" || key == display::keys::Esc) break;
  }
  display::RestoreRect(x1, y1, ScreenSave.Span());
  return yes;
}

std::string J(const char* utf8) { return hantext::Utf8ToJohab(utf8); }

std::string FailureLine(Why why) {
  switch (why) {
    case Why::DiskFull:
      return J("디스크에 자리가 없어 저장하지 못했습니다.");
    case Why::SizeLimit:
      return J("화일 크기 제한에 걸려 저장하지 못했습니다.");
    case Why::ReadOnly:
      return J("세이브 화일에 쓸 수 없어 저장하지 못했습니다.");
    case Why::Locked:
      return J("다른 프로그램이 이 화일을 저장하고 있어 저장하지 못했습니다.");
    case Why::Gone:
      return J("세이브 화일이 없어져 저장하지 못했습니다.");
    case Why::Torn:
      return J("쓰다가 실패해 화일이 반쯤 바뀌었습니다. 다음 시작 때 되돌립니다.");
    default:
      return J("화일 오류로 저장하지 못했습니다.");
  }
}

}  // namespace

bool AskOverwriteChanged() {
  static const std::string changed = J("세이브 화일을 읽은 뒤에 다른 프로그램이 바꾸었습니다.");
  static const std::string question = J("고친 값으로 덮어쓸까요? (Y/N)");
  return Popup(changed, question, true);
}

bool AskSaveQuestion(storage::Question question, const std::string& name) {
  if (question == storage::Question::WithoutBackup) {
    return Popup(name + ".bak" + J(" 화일을 백업으로 쓸 수 없습니다."), J("백업 없이 저장할까요? (Y/N)"), true);
  }
  return Popup(J("되돌리기 기록을 남길 수 없어, 저장 중에 멈추면 화일이 깨집니다."), J("그래도 저장할까요? (Y/N)"),
               true);
}

void ShowSaveFailed(Why why) {
  Popup(FailureLine(why),
        why == Why::Torn ? J("고친 값은 남아 있습니다.") : J("화일은 그대로이고 고친 값은 남아 있습니다."), false);
}

}  // namespace editor
