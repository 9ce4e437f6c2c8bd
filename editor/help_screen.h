// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The help screen: the definition's help text in a 16-line window over the
// central box of the main screen, scrolled line by line.

namespace editor {

// Draws the box with its heading and help lines 1..16 (through the markup
// printer), scrolls with Up and Down within 1..HelpLineCount, and on any
// other key clears the inside of the box to cyan and returns.
void ShowHelp();

}  // namespace editor
