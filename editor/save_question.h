// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The question asked before a save when the save file was changed on disk
// since its values were read (by the game, or a sync tool).

namespace editor {

// Shows a red popup, in the style of the missing-file popup, saying that the
// save file was changed by another program since it was read and asking
// whether to overwrite it with the edited values. Returns true for Y, false
// for N or Esc; other keys are ignored. The screen is put back as it was.
bool AskOverwriteChanged();

}  // namespace editor
