// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's own files in the user's folders: its settings in
// $XDG_CONFIG_HOME/zarnedit/settings and what it remembers between runs in
// $XDG_STATE_HOME/zarnedit/state, lines of KEY=VALUE. Neither may make a run
// fail: a file that cannot be read or trusted is set aside, and one that
// cannot be written is said on standard error and left.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace storage {

enum class UserFile { Settings, State };
using KeyValues = std::vector<std::pair<std::string, std::string>>;

// The user's home folder: $HOME when it is absolute, else the account's.
std::string HomeFolder();

// $XDG_CONFIG_HOME/zarnedit/settings or $XDG_STATE_HOME/zarnedit/state; a
// variable that is unset, empty or not absolute stands for ~/.config or
// ~/.local/state, as the XDG base directories have it.
std::string UserFilePath(UserFile which);

// A file of the program's own beside the state file, $XDG_STATE_HOME/
// zarnedit/LEAF, its folders made as needed.
std::string UserStatePath(const std::string& leaf);

// The lines of the file in order, blank lines and lines starting with #
// left out. A missing file reads as none. A file with a line that is no
// KEY=VALUE or that `valid` refuses is not trusted at all: it is renamed to
// NAME.corrupt (replacing an older one), standard error says so, and it
// reads as none.
KeyValues ReadUserFile(UserFile which, const std::function<bool(const std::string&, const std::string&)>& valid);

// Writes the lines as the whole file through a new file renamed over it,
// making its folders as needed. A failure is said once on standard error.
void WriteUserFile(UserFile which, const KeyValues& lines);

// The decimal whole number `text` (digits alone, a leading '-' allowed) when
// it lies in low..high, as a user file's value or an option gives it.
std::optional<int> NumberWithin(const std::string& text, int low, int high);

}  // namespace storage
