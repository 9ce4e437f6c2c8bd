// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the folder chooser and the screen that makes a first definition
// share: the list of names in the work panel, how names from the disk are
// shown there, and the keys that move its highlight.
#include <cstddef>
#include <string>

namespace editor::chooser {

inline constexpr int ListRows = 14;
inline constexpr int FirstListRow = 9;
inline constexpr int ListColumn = 5;
inline constexpr std::size_t ListWidth = 72;

// A name from the disk as the screen shows it: in Johab, what has no Johab
// code marked, and cut to `width` bytes in whole characters; with `fromLeft`
// the end is kept instead, behind "...".
std::string ForScreen(const std::string& name, std::size_t width, bool fromLeft = false);

// `text` padded with blanks to `width` bytes, printed in the colours at the
// text position.
void Padded(std::string text, std::size_t width, int foreground, int background);

// The highlight after a key that moves it (Up and Down wrap around, Home,
// End, PageUp, PageDown by ListRows); `sel` unchanged for other keys.
int Moved(const std::string& key, int sel, int count);

// The first list entry shown, keeping sel in the window of ListRows.
int Scrolled(int top, int sel);

// `name` in `folder`.
std::string Join(const std::string& folder, const std::string& name);

}  // namespace editor::chooser
