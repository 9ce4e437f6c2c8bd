// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Key scripts for the headless backend: whitespace-separated tokens naming
// keys, typed strings, polls without a key and screenshots.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "display/backend.h"

namespace display {

struct ScriptStep {
  enum class Kind { Key, Wait, Shot };
  Kind kind = Kind::Key;
  KeyPress key;      // Kind::Key
  long polls = 0;    // Kind::Wait: polls that find no key
  std::string name;  // Kind::Shot: screenshot name
};

// Parses a script; `source` names it in error messages. Throws
// std::invalid_argument naming the source, the line and the bad token.
std::vector<ScriptStep> ParseScript(std::string_view text, const std::string& source);

}  // namespace display
