// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/web_backend_frame.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace display {
namespace {

// The palette as canvas pixels: R, G, B, A in memory order on the
// little-endian machines the program runs on (WebAssembly is one).
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint32_t, 16> MakeRgbaTable() {
  std::array<std::uint32_t, 16> table{};
  for (int i = 0; i < 16; ++i) {
    const std::uint32_t rgb = Palette[i];
    table[i] = 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
  return table;
}
// Two neighbouring pixels at once: entry i + 16 j is the pixel of colour i
// followed by the pixel of colour j, as one 8-byte store.
constexpr std::array<std::uint64_t, 256> MakePairTable() {
  constexpr std::array<std::uint32_t, 16> rgbaOf = MakeRgbaTable();
  std::array<std::uint64_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = rgbaOf[i & 15] | std::uint64_t{rgbaOf[i >> 4]} << 32;
  return table;
}
constexpr std::array<std::uint64_t, 256> RgbaPairOf = MakePairTable();

// Eight colour indices (one a byte, only their low four bits counted) as
// RGBA pixels at `out`.
void Convert8(std::uint64_t indices, std::uint32_t* out) {
  indices &= 0x0F0F0F0F0F0F0F0Full;
  // Byte 2k now holds pixel 2k's colour in its low half and pixel 2k+1's in its high half.
  const std::uint64_t pairs = indices | indices >> 4;
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    const std::uint64_t two = RgbaPairOf[pairs >> (16 * k) & 0xFF];
    std::memcpy(out + 2 * k, &two, sizeof two);
  }
}

// Whether the Block bytes at `a` and `b` are the same, compared as 16-byte
// vectors (SSE2 on x86-64; 8-byte words in WebAssembly without its SIMD).
constexpr int Block = 64;
using Lanes = std::uint64_t __attribute__((vector_size(16)));
bool SameBlock(const std::uint8_t* a, const std::uint8_t* b) {
  Lanes x[Block / 16], y[Block / 16];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  Lanes differ = x[0] ^ y[0];
  for (int i = 1; i < Block / 16; ++i) differ |= x[i] ^ y[i];
  return (differ[0] | differ[1]) == 0;
}

}  // namespace

PagePicture::PagePicture() : shown_(ScreenPixels, 0), rgba_(ScreenPixels, MakeRgbaTable()[0]) {}

std::span<const Rect> PagePicture::Update(const std::uint8_t* indices, const Rect& changed) {
  std::size_t parts = 0;
  // Rows are 640 pixels, a multiple of 8, so no group reaches past a row.
  const int first = changed.x1 & ~7, end = (changed.x2 | 7) + 1;
  std::uint8_t* const shown = shown_.data();
  std::uint32_t* const rgba = rgba_.data();
  for (int top = changed.y1 - changed.y1 % BandRows; top <= changed.y2; top += BandRows) {
    Rect part{ScreenWidth, ScreenHeight, -1, -1};
    for (int y = std::max(top, changed.y1); y <= std::min(top + BandRows - 1, changed.y2); ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * ScreenWidth;
      const std::uint8_t* const now = indices + row;
      std::uint8_t* const before = shown + row;
      int x = first;
      while (x < end) {
        // Most of a changed rectangle is as it was: a block at a time past that.
        if (x + Block <= end && SameBlock(now + x, before + x)) {
          x += Block;
          continue;
        }
        const int stop = std::min(x + Block, end);
        for (; x < stop; x += 8) {
          std::uint64_t group, was;
          std::memcpy(&group, now + x, sizeof group);
          std::memcpy(&was, before + x, sizeof was);
          if (group == was) continue;
          std::memcpy(before + x, &group, sizeof group);
          Convert8(group, rgba + row + x);
          part = {std::min(part.x1, x), std::min(part.y1, y), std::max(part.x2, x + 7), y};
        }
      }
    }
    if (!part.Empty()) parts_[parts++] = part;
  }
  return {parts_.data(), parts};
}

}  // namespace display
