// SPDX-License-Identifier: GPL-2.0-or-later
// The window icon from a PNG image held in memory.
#include <png.h>

#include <bit>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"

namespace display {

void SetWindowIconPng(std::span<const std::uint8_t> png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // BGRA bytes are the 0xAARRGGBB words of a little-endian machine; ARGB
  // those of a big-endian one.
  constexpr bool little = std::endian::native == std::endian::little;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0) {
    image.format = little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0) {
      SetWindowIcon(pixels, static_cast<int>(image.width), static_cast<int>(image.height));
      return;
    }
  }
  const std::string why = image.message;
  png_image_free(&image);
  core::Fail(core::BadArgument, "the window icon is not a PNG image: " + why);
}

}  // namespace display
