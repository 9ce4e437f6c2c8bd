// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The two-set Hangul automaton at the keyboard: ComposeKey reads one key
// per call, composes Hangul letters into Johab syllables, draws the
// syllable under composition at the editor's cursor and hands the editor
// finished syllables and every other key.
#include <cstdint>

#include "hantext/text.h"
#include "htget/automaton.h"

namespace htget {

// What ComposeKey hands the editor: at most three bytes (the symbol key's
// byte and the key after it).
using KeyResult = core::ShortString<3>;

// Both cells of a syllable at the cursor lie inside the field.
constexpr bool SyllableFits(int maxLength, int cursorColumn, int fieldColumn) {
  return cursorColumn < fieldColumn + maxLength - 1;
}

// Draws `syllable` at the cursor, highlighted by an exclusive-or block of
// two cells in the foreground colour, when both cells lie inside the field;
// otherwise draws nothing and sets `syllable` to the blank marker. Leaves
// the Text position at the byte column and row where it was. Returns
// whether it drew. Defined here so that ComposeKey, which draws for nearly
// every key stroke, makes no call for it.
inline bool DrawComposition(std::int16_t fg, std::int16_t bg, std::int16_t maxLength, Code& syllable, std::int16_t row,
                            std::int16_t cursorColumn, std::int16_t fieldColumn) {
  if (!SyllableFits(maxLength, cursorColumn, fieldColumn)) {
    syllable = BlankMarker;
    // The Text position is set again where it is, as after a drawing.
    hantext::SetTextPosition(hantext::GetTextY(), hantext::GetTextX());
    return false;
  }
  // The syllable's two cells with the exclusive-or highlight.
  hantext::PrintHighlightedAt(hantext::RowToY(row), hantext::ColumnToX(cursorColumn), fg, bg, syllable);
  return true;
}

// Handles at most one key stroke. Returns "" (nothing for the editor), a
// two-byte character (first byte 0x80 or above) to put into the text,
// "\b" for the editor's own Backspace, or any other key code as the
// keyboard delivered it. Rows and columns count cells from 0; maxLength is
// also the field's width in cells.
KeyResult ComposeKey(std::int16_t fg, std::int16_t bg, std::int16_t maxLength, std::int16_t row,
                     std::int16_t cursorColumn, std::int16_t fieldColumn);

}  // namespace htget
