// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The text screen's messages on the graphics screen, for a program started
// without a terminal: there nobody sees the text screen or standard error.
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// Shows the lines of `text` (what the text screen holds) centred in yellow on
// a red panel, with the `notes` (what standard error got, in English) below
// them in white, and waits for a key; then back to text mode. Where no
// window can open, nothing is shown and nothing waits.
void ShowTextScreenOnGraphics(std::string_view text, const std::vector<std::string>& notes);

}  // namespace editor
