// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading GNU Unifont's .hex format: one glyph per line, "CODEPOINT:HEX",
// 32 hex digits for an 8 x 16 glyph and 64 for a 16 x 16 glyph.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fontgen {

// The rows of one glyph, top first; bit 15 is the leftmost pixel. An 8 pixel
// wide glyph keeps its pixels in bits 15..8.
struct UnifontGlyph {
  int width;
  std::uint16_t rows[16];
};

using Unifont = std::map<char32_t, UnifontGlyph>;

// Throws std::runtime_error naming the file and line when the file cannot be
// read or a line is malformed.
Unifont ReadUnifont(const std::string& path);

// The glyph of `cp`; throws std::runtime_error when the font lacks it or it
// is not `width` pixels wide.
const UnifontGlyph& GlyphOf(const Unifont& font, char32_t cp, int width);

}  // namespace fontgen
