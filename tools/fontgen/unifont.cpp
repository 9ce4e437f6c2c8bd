// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/unifont.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace fontgen {
namespace {

// Parses the font's text lines into a map keyed by code point and looks glyphs up in it.
// ReadUnifont stops at the first malformed line, and GlyphOf throws for a missing glyph or an
// unexpected width, so callers get a usable glyph or an exception.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string CodeName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

}  // namespace

Unifont ReadUnifont(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  Unifont font;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto fail = [&](const char* what) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + what);
    };
    const auto colon = line.find(':');
    // Allows one to six digits before the colon. A blank line has no colon and fails here too.
    if (colon == std::string::npos || colon == 0 || colon > 6) fail("expected CODEPOINT:HEX");
    char32_t cp = 0;
    for (std::size_t k = 0; k < colon; ++k) {
      const int d = HexDigit(line[k]);
      if (d < 0) fail("bad code point");
      cp = cp * 16 + static_cast<char32_t>(d);
    }
    // Counts everything after the colon, so a trailing space or carriage return makes the line
    // fail.
    const std::size_t digits = line.size() - colon - 1;
    if (digits != 32 && digits != 64) fail("glyph is neither 32 nor 64 hex digits");
    // Four pixels per digit over 16 rows: 32 digits give width 8, 64 give 16.
    UnifontGlyph g{static_cast<int>(digits / 4), {}};
    const std::size_t perRow = digits / 16;
    for (int r = 0; r < 16; ++r) {
      unsigned row = 0;
      for (std::size_t k = 0; k < perRow; ++k) {
        const int d = HexDigit(line[colon + 1 + r * perRow + k]);
        if (d < 0) fail("bad hex digit in glyph");
        row = row * 16 + static_cast<unsigned>(d);
      }
      // Moves an 8-pixel row to the top byte, so bit 15 is leftmost at both widths: "18" becomes
      // 0x1800.
      g.rows[r] = static_cast<std::uint16_t>(perRow == 2 ? row << 8 : row);
    }
    // If a code point occurs twice, the later line wins.
    font[cp] = g;
  }
  return font;
}

// The reference points into `font`, which must outlive it.
const UnifontGlyph& GlyphOf(const Unifont& font, char32_t cp, int width) {
  const auto it = font.find(cp);
  if (it == font.end()) throw std::runtime_error("unifont.hex has no glyph for " + CodeName(cp));
  if (it->second.width != width) {
    throw std::runtime_error("unifont.hex: " + CodeName(cp) + " is " + std::to_string(it->second.width) +
                             " pixels wide, expected " + std::to_string(width));
  }
  return it->second;
}

}  // namespace fontgen
