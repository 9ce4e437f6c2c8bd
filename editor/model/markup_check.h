// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Checks on the backslash markup of help lines (drawn by PrintMarkupLine in
// editor/markup.h), for the tools that check a definition.
#include <cstddef>
#include <string_view>

namespace editor {

// The byte index of the backslash of the first colour escape in `text` that
// no "f" or "b" closes, which hides the rest of the line; npos when none.
std::size_t UnclosedColourEscape(std::string_view text);

}  // namespace editor
