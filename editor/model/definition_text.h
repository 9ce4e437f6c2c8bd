// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Telling why a definition made on another system does not read as one:
// LF line ends where CR LF belong, UTF-8 or UTF-16 where Johab belongs. The
// reading rules stay as they are; this only puts the likely cause in plain
// words, with the line (counted as a text editor counts them) where it shows.
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// One sentence per likely cause found in the bytes of ZARN.CFG. With
// `loaded` true (the file was read without failure) only the causes that
// garble the text are named: UTF-8 holding Korean and UTF-16; line ends
// matter only to a file that failed.
std::vector<std::string> ExplainDefinitionText(std::string_view bytes, bool loaded);

}  // namespace editor
