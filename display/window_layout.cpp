// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/window_layout.h"

#include <algorithm>

namespace display {

WindowLayout::WindowLayout(int windowWidth, int windowHeight)
    : windowWidth_(std::max(windowWidth, 0)), windowHeight_(std::max(windowHeight, 0)) {
  if (windowWidth_ >= ScreenWidth && windowHeight_ >= ScreenHeight) {
    const int scale = std::min(windowWidth_ / ScreenWidth, windowHeight_ / ScreenHeight);
    width_ = ScreenWidth * scale;
    height_ = ScreenHeight * scale;
  } else if (windowWidth_ * ScreenHeight <= windowHeight_ * ScreenWidth) {
    // Narrower than 4:3: the width decides.
    width_ = windowWidth_;
    height_ = windowWidth_ * ScreenHeight / ScreenWidth;
  } else {
    height_ = windowHeight_;
    width_ = windowHeight_ * ScreenWidth / ScreenHeight;
  }
  left_ = (windowWidth_ - width_) / 2;
  top_ = (windowHeight_ - height_) / 2;
  // Window column c shows screen column c * 640 / width (nearest pixel
  // below), so screen column x starts at the first c with c * 640 >= x * width.
  for (int x = 0; x <= ScreenWidth; ++x) columnStart_[x] = (x * width_ + ScreenWidth - 1) / ScreenWidth;
  for (int y = 0; y <= ScreenHeight; ++y) rowStart_[y] = (y * height_ + ScreenHeight - 1) / ScreenHeight;
}

Rect WindowLayout::WindowRect(const Rect& screen) const {
  if (screen.Empty()) return {};
  const Rect r{left_ + columnStart_[screen.x1], top_ + rowStart_[screen.y1], left_ + columnStart_[screen.x2 + 1] - 1,
               top_ + rowStart_[screen.y2 + 1] - 1};
  return r.Empty() ? Rect{} : r;
}

}  // namespace display
