// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Characters of a Johab text: a byte of 0x80 or more begins a two-byte
// character, any other byte is a character by itself. Boundaries are found
// by reading from the start, since a second byte may be 0x80 or more too.
// The game model checks text by these rules and the text library draws by
// them, so they live below both.
#include <cstddef>
#include <string_view>

namespace core {

inline bool IsLeadByte(char c) { return static_cast<unsigned char>(c) >= 0x80; }

// The length of the character that starts at byte index i.
inline std::size_t CharacterLength(std::string_view text, std::size_t i) { return IsLeadByte(text[i]) ? 2 : 1; }

// The longest start of `text` of at most n bytes that does not split a
// two-byte character.
inline std::string_view CutToCharacters(std::string_view text, std::size_t n) {
  std::size_t end = 0;
  while (end < text.size() && end + CharacterLength(text, end) <= n) end += CharacterLength(text, end);
  return text.substr(0, end);
}

}  // namespace core
