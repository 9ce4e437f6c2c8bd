// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/markup_check.h"

#include "core/characters.h"

namespace editor {

std::size_t UnclosedColourEscape(std::string_view text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (core::IsLeadByte(text[i])) {
      // The byte after a lead byte is passed over, so one equal to a backslash is not taken for an
      // escape.
      ++i;
    } else if (text[i] == '\\') {
      const char e = text[i + 1];
      if (e >= '0' && e <= '9') {
        const std::size_t letter = text.find_first_of("fb", i + 1);
        if (letter == std::string_view::npos) return i;
        i = letter;
      } else if (e == 'a' || e == 't' || e == 'w' || e == '\\') {
        // Both characters are consumed here; otherwise the second backslash of a doubled one would
        // start an escape.
        ++i;
      }
    }
  }
  return std::string_view::npos;
}

}  // namespace editor
