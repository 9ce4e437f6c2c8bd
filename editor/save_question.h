// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The popups of a save, in the style of the missing-file popup: the question
// asked when the save file was changed on disk since its values were read
// (by the game, or a sync tool), the questions the save itself may ask, and
// the report of a save that failed.
#include <string>

#include "storage/save_file.h"

namespace editor {

// Shows a red popup, in the style of the missing-file popup, saying that the
// save file was changed by another program since it was read and asking
// whether to overwrite it with the edited values. Returns true for Y, false
// for N or Esc; other keys are ignored. The screen is put back as it was.
bool AskOverwriteChanged();

// The same popup for a question of the save (storage::Question) about the
// save file `name`: going on without NAME.bak, or without an undo journal.
bool AskSaveQuestion(storage::Question question, const std::string& name);

// The same popup saying why a save failed and that the edited values are
// kept, until any key.
void ShowSaveFailed(storage::SaveFailure::Why why);

}  // namespace editor
