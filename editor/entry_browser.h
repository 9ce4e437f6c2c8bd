// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entry browser: the screen on which the user works with one save file.
// A scrolling list of the entry names on the left, and on the right the
// kind, maximum and current value of the entry under the cursor.
#include <string>
#include <string_view>

namespace editor {

// Runs the browser on the values read from `slot` (1..10). Returns when the
// user presses P; Esc ends the program in text mode; S saves every value.
void BrowseEntries(int slot);

// The entry name shortened to a tag n + 5 columns wide: "[", the first n
// bytes of the name (n + 1 when byte n begins a two-byte character), and
// "...]" or "..]". `name` is blank-padded as far as needed.
std::string EntryTag(std::string_view name, int n);

}  // namespace editor
