// SPDX-License-Identifier: GPL-2.0-or-later
// Where the screen goes in windows of every size, and which window pixels
// show a changed rectangle of it.
#include "display/window_layout.h"

#include <gtest/gtest.h>

namespace display {
namespace {

TEST(WindowLayout, KeepsFourToThreeAndWholeMultiplesWhereTheWindowHasRoom) {
  struct Case {
    int w, h;
    int left, top, width, height;
  };
  const Case cases[] = {
      {640, 480, 0, 0, 640, 480},      {1280, 960, 0, 0, 1280, 960},     {1920, 1080, 320, 60, 1280, 960},
      {1300, 1000, 10, 20, 1280, 960}, {1279, 2000, 319, 760, 640, 480}, {320, 240, 0, 0, 320, 240},
      {400, 240, 40, 0, 320, 240},     {320, 400, 0, 80, 320, 240},      {0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const WindowLayout layout(c.w, c.h);
    EXPECT_EQ(layout.Left(), c.left) << c.w << " x " << c.h;
    EXPECT_EQ(layout.Top(), c.top) << c.w << " x " << c.h;
    EXPECT_EQ(layout.Width(), c.width) << c.w << " x " << c.h;
    EXPECT_EQ(layout.Height(), c.height) << c.w << " x " << c.h;
    EXPECT_EQ(layout.ColumnStart(ScreenWidth), c.width);
    EXPECT_EQ(layout.RowStart(ScreenHeight), c.height);
  }
}

// Every window pixel of the screen's place shows exactly one screen pixel:
// the starts rise without gaps, at most one apart per screen pixel when
// the window is smaller, and exactly `scale` apart at a whole multiple.
TEST(WindowLayout, EveryWindowPixelShowsOneScreenPixel) {
  for (const auto& [w, h] : {std::pair{1280, 960}, std::pair{500, 700}, std::pair{333, 250}, std::pair{1920, 1440}}) {
    const WindowLayout layout(w, h);
    const int scaleX = layout.Width() / ScreenWidth, scaleY = layout.Height() / ScreenHeight;
    for (int x = 0; x < ScreenWidth; ++x) {
      const int step = layout.ColumnStart(x + 1) - layout.ColumnStart(x);
      if (scaleX >= 1) {
        EXPECT_EQ(step, scaleX) << w << " x " << h << " column " << x;
      } else {
        EXPECT_TRUE(step == 0 || step == 1) << w << " x " << h << " column " << x;
      }
      // Window column c shows screen column c * 640 / width.
      for (int c = layout.ColumnStart(x); c < layout.ColumnStart(x + 1); ++c) {
        EXPECT_EQ(c * ScreenWidth / layout.Width(), x);
      }
    }
    for (int y = 0; y < ScreenHeight; ++y) {
      for (int r = layout.RowStart(y); r < layout.RowStart(y + 1); ++r)
        EXPECT_EQ(r * ScreenHeight / layout.Height(), y);
      if (scaleY >= 1) {
        EXPECT_EQ(layout.RowStart(y + 1) - layout.RowStart(y), scaleY);
      }
    }
  }
}

TEST(WindowLayout, WindowRectangleOfAChangedRectangle) {
  const WindowLayout twice(1920, 1080);  // 2x, 320 from the left, 60 from the top
  EXPECT_EQ(twice.WindowRect({8, 16, 23, 31}), (Rect{336, 92, 367, 123}));
  EXPECT_EQ(twice.WindowRect({0, 0, 639, 479}), (Rect{320, 60, 1599, 1019}));
  EXPECT_TRUE(twice.WindowRect({}).Empty());
  const WindowLayout half(320, 240);
  EXPECT_EQ(half.WindowRect({0, 0, 1, 1}), (Rect{0, 0, 0, 0}));
  EXPECT_TRUE(half.WindowRect({1, 1, 1, 1}).Empty()) << "a pixel the smaller window leaves out";
}

}  // namespace
}  // namespace display
