// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/definition_source/as_written.h"

#include <stdexcept>

#include "core/characters.h"
#include "tools/definition_source/johab.h"

namespace definition_source {
namespace {

// Converts bytes to and from one-line escaped text, and makes a readable UTF-8 view of Johab
// bytes. EscapedBytes and UnescapedBytes are a pair that keeps each byte exactly. ShownText is for
// reading only, since a replacement character no longer tells which byte it stood for.
constexpr char Hex[] = "0123456789ABCDEF";
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Takes both cases, though EscapedBytes writes capitals; -1 marks anything else.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string EscapedBytes(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\\') {
      out += "\\\\";
    } else if (b == '\r') {
      out += "\\r";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b > 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else if (b == ' ' && i + 1 < bytes.size()) {
      // A blank at the very end falls through to \\x20, so trimming the line cannot lose it.
      out += ' ';
    } else {
      // The unsigned value keeps both indexes in 0..15: byte 0x88 becomes \\x88.
      out += {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
    }
  }
  return out;
}

std::string UnescapedBytes(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A lone backslash at the end gives a zero here and is refused below.
    const char e = i + 1 < text.size() ? text[i + 1] : '\0';
    ++i;
    if (e == '\\') {
      out += '\\';
    } else if (e == 'r') {
      out += '\r';
    } else if (e == 'n') {
      out += '\n';
    } else if (e == 't') {
      out += '\t';
    } else if (e == 'x' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // i stands on the x, so the digits are the next two characters: 4 and 1 give 65.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      throw std::invalid_argument("'\\" + std::string(1, e) +
                                  "' is no escape (\\\\, \\r, \\n, \\t and \\xNN are) at byte offset " +
                                  std::to_string(i - 1));
    }
  }
  return out;
}

std::string ShownText(std::string_view johab) {
  std::string out;
  for (std::size_t i = 0; i < johab.size(); i += core::CharacterLength(johab, i)) {
    const std::string_view character = johab.substr(i, core::CharacterLength(johab, i));
    const auto b = static_cast<unsigned char>(character[0]);
    if (b < 0x20 || b == 0x7F || b == '|') {
      out += Replacement;
      continue;
    }
    try {
      // Converting one character at a time limits a failure to that character.
      out += FromJohab(character);
    } catch (const std::invalid_argument&) {
      out += Replacement;
    }
  }
  return out;
}

}  // namespace definition_source
