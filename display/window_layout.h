// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the 640 x 480 screen goes in a window of any size: as large as fits
// with its 4:3 shape, a whole multiple of the screen while the window is at
// least as large as the screen (so every screen pixel becomes the same
// number of window pixels), centred, with black borders.
#include <array>

#include "display/display.h"

namespace display {

class WindowLayout {
 public:
  WindowLayout() = default;
  WindowLayout(int windowWidth, int windowHeight);

  int WindowWidth() const { return windowWidth_; }
  int WindowHeight() const { return windowHeight_; }
  // The screen's place in the window.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The window columns showing screen columns x .. (ColumnStart(x + 1) - 1),
  // relative to Left(); likewise the rows. ColumnStart(640) is Width().
  int ColumnStart(int x) const { return columnStart_[x]; }
  int RowStart(int y) const { return rowStart_[y]; }
  // The window rectangle showing a rectangle of the screen, relative to
  // the window; empty (x1 > x2) where the screen takes no window pixels.
  Rect WindowRect(const Rect& screen) const;

 private:
  int windowWidth_ = 0, windowHeight_ = 0;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::array<int, ScreenWidth + 1> columnStart_{};
  std::array<int, ScreenHeight + 1> rowStart_{};
};

}  // namespace display
