// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The question asked when the window is closed while the entry list holds
// values that are not saved yet.

namespace editor {

enum class CloseAnswer { Save, Leave, Back };

// Shows "바꾼 값을 저장할까요? (Y/N)" in the missing-file popup's look and
// waits: Y saves, N leaves without saving, Esc (or another close request)
// goes back to the list; other keys are ignored. The screen is put back as
// it was.
CloseAnswer AskSaveBeforeClose();

}  // namespace editor
