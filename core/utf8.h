// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading UTF-8 one character at a time, by the one rule of well-formed
// UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. The text
// conversion, the game model and the tools all check UTF-8 by it, so it
// lives below them all.
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Why the bytes at a place are no UTF-8 character.
enum class Utf8Fault {
  None,
  BadLead,          // the byte cannot begin a character
  CutOff,           // the text ends inside the character
  BadContinuation,  // a byte after the first cannot continue it
  BadValue,         // an overlong form, a surrogate or above U+10FFFF
};

// One character read, or why there is none.
struct Utf8Read {
  char32_t code = 0;       // the code point (without a fault)
  std::size_t length = 0;  // its bytes (without a fault)
  Utf8Fault fault = Utf8Fault::None;
  std::size_t at = 0;  // the byte at fault: the first, or the one that cannot continue
};

// The character that begins at text[pos]; pos < text.size().
constexpr Utf8Read ReadUtf8(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, least = 0x10000;
  } else {
    return {0, 0, Utf8Fault::BadLead, pos};
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= text.size()) return {0, 0, Utf8Fault::CutOff, pos};
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0) != 0x80) return {0, 0, Utf8Fault::BadContinuation, pos + k};
    code = code << 6 | (next & 0x3Fu);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0, Utf8Fault::BadValue, pos};
  return {code, length};
}

// True when all of `text` is well-formed UTF-8.
constexpr bool IsUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Read read = ReadUtf8(text, pos);
    if (read.fault != Utf8Fault::None) return false;
    pos += read.length;
  }
  return true;
}

// What is wrong with a read that has a fault, for a message (the caller
// adds where).
inline std::string Utf8FaultText(std::string_view text, const Utf8Read& read) {
  const auto hexByte = [&] {
    constexpr std::string_view digits = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(text[read.at]);
    return std::string{'0', 'x', digits[b >> 4], digits[b & 15]};
  };
  switch (read.fault) {
    case Utf8Fault::BadLead:
      return "malformed UTF-8: byte " + hexByte() + " cannot begin a character";
    case Utf8Fault::CutOff:
      return "malformed UTF-8: character cut off by the end of the text";
    case Utf8Fault::BadContinuation:
      return "malformed UTF-8: byte " + hexByte() + " cannot continue a character";
    case Utf8Fault::BadValue:
      return "malformed UTF-8: invalid sequence";
    case Utf8Fault::None:
      break;
  }
  return "";
}

}  // namespace core
