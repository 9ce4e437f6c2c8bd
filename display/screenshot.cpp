// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/screenshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "display/display.h"

namespace display {
namespace {

// Saves the current screen, held as one palette index per byte, either as an 8-bit palette PNG
// through libpng or as the bare bytes. Both writers open the file through the same helper, which
// throws on failure, and the owning handle closes it however they leave. They flush explicitly
// because the closer drops the result of fclose, so a late write error would go unreported.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File OpenForWriting(const std::string& path) {
  File f(std::fopen(path.c_str(), "wb"));
  if (!f) throw std::runtime_error(path + ": cannot write: " + std::strerror(errno));
  return f;
}

}  // namespace

void WriteScreenshotPng(const std::string& path) {
  File file = OpenForWriting(path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error(path + ": libpng could not start");
  }
  // libpng wants pointers to writable bytes and Pixels() gives const ones, so the rows point into
  // a copy.
  std::vector<png_byte> rows(static_cast<std::size_t>(ScreenPixels));
  std::memcpy(rows.data(), Pixels(), rows.size());
  std::vector<png_bytep> rowPointers(ScreenHeight);
  for (int y = 0; y < ScreenHeight; ++y) rowPointers[y] = rows.data() + y * ScreenWidth;
  // libpng reports an error by jumping back here with a nonzero result. The file and both vectors
  // are built before this point, so the jump skips no destructor.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(path + ": libpng failed while writing");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // The cast keeps the low byte: an entry 0x123456 gives red 0x12, green 0x34, blue 0x56.
    palette[i].red = static_cast<png_byte>(Palette[i] >> 16);
    palette[i].green = static_cast<png_byte>(Palette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(Palette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_set_rows(png, info, rowPointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) throw std::runtime_error(path + ": write failed");
}

void WriteScreenshotRaw(const std::string& path) {
  File file = OpenForWriting(path);
  if (std::fwrite(Pixels(), 1, ScreenPixels, file.get()) != static_cast<std::size_t>(ScreenPixels) ||
      std::fflush(file.get()) != 0) {
    throw std::runtime_error(path + ": write failed");
  }
}

}  // namespace display
