// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Help-text lines with a small backslash markup: colour changes, a skip, a
// pause for a key, a bell and a literal backslash.
#include <cstddef>
#include <string_view>

namespace editor {

// Draws `text` from cell (column, row) in the given colours, one character
// at a time (a byte of 0x80 or more and the byte after it are one two-column
// character), and carries out its escapes:
//   \a  bell            \t  skip 8 columns, painting nothing
//   \w  wait for a key  \\  a backslash
//   \<number>f or \<number>b  foreground or background colour (low 4 bits)
//   a backslash before any other byte, or at the end, is dropped.
// The colours hold until the end of the line. A colour escape that no "f"
// or "b" closes takes the rest of the line with it and changes nothing
// (UnclosedColourEscape in editor/model/markup_check.h finds it).
// First the line's 70 cells are overprinted with blanks in the given colours
// (visible only with the opaque background on). Characters whose cells
// would lie past column 80 are not drawn, but the column still moves.
// On return `column` is the column after the last character printed or
// skipped.
void PrintMarkupLine(int& column, int row, int foreground, int background, std::string_view text);

}  // namespace editor
