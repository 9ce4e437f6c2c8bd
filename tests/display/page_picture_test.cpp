// SPDX-License-Identifier: GPL-2.0-or-later
// The page's picture of the screen: every pixel in its palette colour as a
// canvas holds it, and the parts named that differ from what it showed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "display/display.h"
#include "display/web_backend_frame.h"

namespace display {

// Paints a series of changes on one screen buffer, passes each to the same PagePicture, and checks
// the rectangles it names and the colour of every pixel it holds. Both buffer and picture carry
// over from case to case, so the order of the cases matters. PrintTo lets GoogleTest show a Rect
// readably in a failure; it stands in namespace display itself because it is found through the
// namespace of Rect.
void PrintTo(const Rect& r, std::ostream* out) {
  *out << "(" << r.x1 << ", " << r.y1 << ")-(" << r.x2 << ", " << r.y2 << ")";
}

namespace {

// A canvas pixel: R, G, B, A in memory order.
std::uint32_t CanvasPixel(int colour) {
  const std::uint32_t rgb = Palette[colour];
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                                 static_cast<std::uint8_t>(rgb), 0xFF};
  // Copying the bytes keeps R, G, B, A in memory order whatever the byte order of the machine;
  // shifting them into an integer would not.
  std::uint32_t pixel;
  std::memcpy(&pixel, bytes, 4);
  return pixel;
}

// Parts are widened to blocks of 8 pixels and split at bands of 16 rows, while their rows stay
// exact. The box from (100, 20) to (300, 40) becomes x 96 to 303, in rows 20 to 31 and 32 to 40.
TEST(PagePicture, ShowsEveryPixelInItsColourAndNamesTheBandsThatChanged) {
  PagePicture picture;
  std::vector<std::uint8_t> screen(ScreenPixels, 0);
  const Rect whole{0, 0, ScreenWidth - 1, ScreenHeight - 1};
  const auto paint = [&](const Rect& r, auto colourAt) {
    for (int y = r.y1; y <= r.y2; ++y) {
      for (int x = r.x1; x <= r.x2; ++x) screen[y * ScreenWidth + x] = static_cast<std::uint8_t>(colourAt(x, y));
    }
  };
  struct Case {
    const char* what;
    Rect painted;
    int colour;  // -1: x % 16
    // The rectangle reported as changed, which may be wider than what was painted; blocks in it
    // that stayed the same must not be named.
    Rect changed;
    std::vector<Rect> parts;
  };
  const std::vector<Case> cases = {
      {"nothing", {0, 0, -1, -1}, 0, whole, {}},
      {"one pixel", {13, 37, 13, 37}, 14, {13, 37, 13, 37}, {{8, 37, 15, 37}}},
      {"a box over two bands", {100, 20, 300, 40}, 4, {100, 20, 300, 40}, {{96, 20, 303, 31}, {96, 32, 303, 40}}},
      {"the same box again", {100, 20, 300, 40}, 4, {100, 20, 300, 40}, {}},
      {"every colour on the first band", {0, 0, 639, 15}, -1, {0, 0, 639, 15}, {{0, 0, 639, 15}}},
      {"the last pixel, the whole screen said changed", {639, 479, 639, 479}, 15, whole, {{632, 479, 639, 479}}},
      {"one pixel in a wide changed rectangle", {5, 470, 5, 470}, 9, {5, 470, 600, 475}, {{0, 470, 7, 470}}},
      {"one pixel past blocks that stayed", {300, 205, 300, 205}, 12, {0, 190, 639, 210}, {{296, 205, 303, 205}}},
      {"one pixel after a row's last whole block", {590, 300, 590, 300}, 3, {0, 300, 599, 300}, {{584, 300, 591, 300}}},
      {"a box across the edges of blocks", {60, 400, 131, 401}, 6, {0, 398, 639, 403}, {{56, 400, 135, 401}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    paint(c.painted, [&](int x, int) { return c.colour < 0 ? x % 16 : c.colour; });
    const auto parts = picture.Update(screen.data(), c.changed);
    EXPECT_EQ(std::vector<Rect>(parts.begin(), parts.end()), c.parts);
    int wrong = 0;
    // Counts wrong pixels, so that a bad frame gives one failure and not one for each pixel.
    for (int i = 0; i < ScreenPixels; ++i) wrong += picture.Rgba()[i] != CanvasPixel(screen[i]) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace display
