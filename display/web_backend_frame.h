// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The page's picture of the screen: one RGBA pixel (the bytes R, G, B, A
// in memory, as a canvas holds them) for each of the screen's colour
// indices, brought up to date from the changed rectangle at each present,
// with the parts that really differ from what the page last showed: the
// page then puts only those on its canvas, which costs it by their area.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "display/display.h"

namespace display {

class PagePicture {
 public:
  // The picture of a screen of colour 0 (black).
  PagePicture();

  // Brings the picture up to the colour indices of the screen within
  // `changed` (a rectangle on the screen that holds every pixel changed
  // since the last update), passing over 64 unchanged pixels at a time and
  // converting changed ones 8 at a time, and gives the parts that changed:
  // for each band of 16 pixel rows at most one rectangle, bands without a
  // change left out, top to bottom. Whole groups of 8 pixels count, so a
  // part may reach a few unchanged pixels to either side.
  std::span<const Rect> Update(const std::uint8_t* indices, const Rect& changed);

  // 640 x 480 RGBA pixels, laid out as the screen is.
  const std::uint32_t* Rgba() const { return rgba_.data(); }

 private:
  static constexpr int BandRows = 16;
  std::vector<std::uint8_t> shown_;  // the colour indices the picture shows
  std::vector<std::uint32_t> rgba_;
  std::array<Rect, ScreenHeight / BandRows> parts_{};
};

}  // namespace display
