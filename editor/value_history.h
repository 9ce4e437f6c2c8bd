// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The value changes made in the entry list since its values were read or
// saved, taken back one at a time (Ctrl+Z) and made again (Ctrl+Y).

namespace editor {

// Starts an empty history: after the values were read or saved.
void ForgetValueChanges();

// Around one edit of the list's `row` (editor/model/extended.h: without a
// side file row i is entry i): the value before, then the value after; a
// change is kept when they differ, and drops the changes taken back. A row
// of the side file keeps its field's bytes, which are what is put back.
void BeginValueChange(int row);
void EndValueChange();

// Puts back the value before the last change kept, or makes again the last
// change taken back. Returns the row it changed, or 0 when there is none.
int UndoValueChange();
int RedoValueChange();

}  // namespace editor
