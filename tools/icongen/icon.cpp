// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/icongen/icon.h"

#include <png.h>

#include <stdexcept>

#include "display/colours.h"
#include "display/display.h"
#include "hantext/glyph.h"
#include "hantext/utf8.h"

namespace icongen {
namespace {

using namespace display::colours;

// Paints the icon in memory as opaque 0xAARRGGBB pixels and encodes such pixels as a PNG.
// LayoutFor turns the size into whole-pixel measures or refuses it, and DrawIcon paints with them
// from back to front. Later fills cover earlier ones, so their order is part of the picture.
std::uint32_t Opaque(int colour) { return 0xFF000000u | display::Palette[colour]; }

// x2 and y2 are excluded, so a rectangle with equal edges paints nothing. Coordinates are not
// clipped to the icon.
void Fill(std::vector<std::uint32_t>& pixels, int size, int x1, int y1, int x2, int y2, int colour) {
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) pixels[static_cast<std::size_t>(y * size + x)] = Opaque(colour);
  }
}

}  // namespace

IconLayout LayoutFor(int size) {
  if (size < 16 || size > 1024 || size % 16 != 0) {
    throw std::invalid_argument("icon size " + std::to_string(size) + " is not a multiple of 16 from 16 to 1024");
  }
  // At 16 pixels the glyph takes the whole icon; from 32 on an eighth of
  // the size on each side is frame and the glyph grows in whole steps.
  if (size == 16) return {0, 0, 1, 0};
  const int frame = size / 8;
  // Rounds down, and what is left over becomes margin. Size 48 has frame 6 and scale 36 / 16 = 2,
  // so the 32-pixel glyph starts at offset 8, two pixels inside the frame.
  const int scale = (size - 2 * frame) / 16;
  return {frame, size / 32, scale, (size - 16 * scale) / 2};
}

std::uint16_t IconSyllable() {
  const std::string johab = hantext::Utf8ToJohab("\xED\x8E\xB8");  // 편
  // char may be signed; without the casts a byte above 0x7F would be sign-extended and spoil the
  // code.
  return static_cast<std::uint16_t>((static_cast<unsigned char>(johab[0]) << 8) | static_cast<unsigned char>(johab[1]));
}

std::vector<std::uint32_t> DrawIcon(int size) {
  const IconLayout layout = LayoutFor(size);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size * size));
  // The raised frame of the program's buttons: grey, white edges at the top
  // and left, dark grey at the bottom and right; blue inside.
  Fill(pixels, size, 0, 0, size, size, LightGrey);
  // At size 16 the bevel is 0, so the four edge fills paint nothing and the blue covers the whole
  // icon.
  Fill(pixels, size, 0, 0, size, layout.bevel, White);
  Fill(pixels, size, 0, 0, layout.bevel, size, White);
  // Painted after the white edges, so the dark grey takes the top right and bottom left corners
  // that they share.
  Fill(pixels, size, 0, size - layout.bevel, size, size, DarkGrey);
  Fill(pixels, size, size - layout.bevel, 0, size, size, DarkGrey);
  Fill(pixels, size, layout.frame, layout.frame, size - layout.frame, size - layout.frame, Blue);

  hantext::Glyph glyph{};
  hantext::ComposeGlyph(IconSyllable(), glyph);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      if ((glyph.rows[static_cast<std::size_t>(row)] & (0x8000 >> column)) == 0) continue;
      const int x = layout.offset + column * layout.scale, y = layout.offset + row * layout.scale;
      Fill(pixels, size, x, y, x + layout.scale, y + layout.scale, Yellow);
    }
  }
  return pixels;
}

void WriteIconPng(const std::string& path, std::span<const std::uint32_t> argb, int size) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(argb.size() * 4);
  for (const std::uint32_t p : argb) {
    // Shifts put the bytes in the order red, green, blue, alpha on any machine: 0xFF0000AA becomes
    // 00 00 AA FF.
    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  // libpng takes the dimensions from `image` alone, so argb must hold size * size pixels. The
  // second 0 is the row stride and means rows without padding.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
    const std::string why = image.message;
    png_image_free(&image);
    throw std::runtime_error(path + ": cannot write the icon: " + why);
  }
}

}  // namespace icongen
