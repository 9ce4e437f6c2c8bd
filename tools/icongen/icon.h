// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program's icon: the syllable "편" (as in 편집, editing) composed by
// the program's own glyph code, yellow on the title bar's blue inside a
// raised grey frame, in whole-pixel multiples of the 16 x 16 glyph.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace icongen {

// How one size is laid out: the frame's width, its bevel's width, and the
// glyph's scale and top-left corner.
struct IconLayout {
  int frame;
  int bevel;
  int scale;
  int offset;
};
IconLayout LayoutFor(int size);

// The Johab code of the syllable the icon shows.
std::uint16_t IconSyllable();

// The icon as size x size pixels 0xAARRGGBB, row by row from the top.
// Sizes that are not a multiple of 16 from 16 to 1024 throw
// std::invalid_argument.
std::vector<std::uint32_t> DrawIcon(int size);

// Writes the pixels as an RGBA PNG; throws std::runtime_error naming the
// file when it cannot be written.
void WriteIconPng(const std::string& path, std::span<const std::uint32_t> argb, int size);

}  // namespace icongen
