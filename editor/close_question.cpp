// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/close_question.h"

#include <string>

#include "display/display.h"
#include "display/keys.h"
#include "editor/main_screen.h"
#include "hantext/utf8.h"

namespace editor {

CloseAnswer AskSaveBeforeClose() {
  // Converted to Johab on the first call only; later calls reuse the text.
  static const std::string question = hantext::Utf8ToJohab("바꾼 값을 저장할까요? (Y/N)");
  OpenMessagePopup(question);
  // Esc leaves the loop without setting an answer, so this starting value is what it returns.
  CloseAnswer answer = CloseAnswer::Back;
  for (;;) {
    const std::string key = display::WaitKey();
    if (key == "Y" || key == "y") {
      answer = CloseAnswer::Save;
      break;
    }
    if (key == "N" || key == "n") {
      answer = CloseAnswer::Leave;
      break;
    }
    if (key == display::keys::Esc) break;
  }
  // The key branches break rather than return, so the popup is closed on every answer.
  CloseMessagePopup();
  return answer;
}

}  // namespace editor
