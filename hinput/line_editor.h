// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one-line field editor: Korean and Latin text in a field of the
// graphics screen with a blinking block cursor, insert and overwrite, cursor
// keys over one- and two-byte characters, ending on Enter, Escape, Up or
// Down. Hangul letters are composed by the automaton below it.
#include <cstdint>
#include <string>

#include "htget/automaton.h"

namespace hinput {

// -1 lets the automaton compose Hangul, any other value is Latin input;
// Shift+Space and Alt+Space replace it by its bitwise complement. The
// caller sets it before each edit: 0 for a string, 1 for a number, so that
// a number field never reaches -1.
using htget::InputMode;
using htget::SetInputMode;

// -1 inserts typed characters, 0 overwrites; the Insert key complements it.
// It keeps its value from one edit to the next.
std::int16_t InsertMode();

// Empties the composition, sets the tab width to 8 blanks, both modes to -1
// and the blink period to 200 polls, and loads the automaton's tables.
void InitLineEditor();

// Edits one line in the field of maxLength cells (plus one for the cursor)
// whose first cell is (row, column), counted from 0. On entry `text` is the
// text to start from. Returns, and leaves in `text`:
//   Escape: "\x1b", and "".
//   Enter:  the text, and "\r"; with an empty text "\r", and "\0P".
//   Up:     the text, and "\0H"; with an empty text "\0H", and "".
//   Down:   the text, and "\0P"; with an empty text "\0P", and "".
std::string EditLine(std::int16_t row, std::int16_t column, std::int16_t maxLength, std::int16_t fg, std::int16_t bg,
                     std::string& text);

// Whether EditLine's `result` and the `left` text it left say that the
// field was emptied. The line editor reports an emptied field as the key
// that ended the edit and leaves a second code in its text argument: the
// Down key after Enter, nothing after Up or Down. A text that itself
// consists of such a key code leaves the ending key there instead, so that
// it is kept as it stands. Only the one-byte text 13 confirmed with Down
// looks exactly like an emptied field confirmed with Enter.
bool IsEmptiedField(const std::string& result, const std::string& left);

}  // namespace hinput
