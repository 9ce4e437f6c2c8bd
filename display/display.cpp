// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/display.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/runtime.h"
#include "display/backend.h"

namespace display {
namespace {

std::array<std::uint8_t, ScreenPixels> screen{};
std::uint64_t frameVersion = 0;
bool graphics = false;
Backend* backend = nullptr;
std::uint8_t lastShift = 0;

Backend& Current() {
  if (backend == nullptr) {
    core::Fail(core::PathAccessError, "no display backend has been chosen");
  }
  return *backend;
}

bool OnScreen(int x, int y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }

void Plot(int x, int y, std::uint8_t colour) {
  if (OnScreen(x, y)) screen[static_cast<std::size_t>(y) * ScreenWidth + x] = colour;
}

std::uint8_t Colour(int colour) { return static_cast<std::uint8_t>(colour & 15); }

// A cell window clipped to the 80 x 30 grid, in pixels.
struct PixelWindow {
  int x1, x2, y1, y2;  // inclusive
  bool empty;
};

PixelWindow CellWindow(int top, int left, int bottom, int right) {
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, ScreenHeight / 16 - 1);
  right = std::min(right, ScreenWidth / 8 - 1);
  PixelWindow w{left * 8, right * 8 + 7, top * 16, bottom * 16 + 15, top > bottom || left > right};
  return w;
}

void FillRows(const PixelWindow& w, int y1, int y2, std::uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    std::memset(&screen[static_cast<std::size_t>(y) * ScreenWidth + w.x1], colour,
                static_cast<std::size_t>(w.x2 - w.x1 + 1));
  }
}

void CopyRow(const PixelWindow& w, int from, int to) {
  std::memmove(&screen[static_cast<std::size_t>(to) * ScreenWidth + w.x1],
               &screen[static_cast<std::size_t>(from) * ScreenWidth + w.x1], static_cast<std::size_t>(w.x2 - w.x1 + 1));
}

}  // namespace

void UseBackend(Backend* b) { backend = b; }

void SetGraphicsMode() {
  screen.fill(0);
  ++frameVersion;
  if (!graphics) Current().OpenScreen();
  graphics = true;
}

void SetTextMode() {
  if (graphics) Current().CloseScreen();
  graphics = false;
}

bool InGraphicsMode() { return graphics; }

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  const std::uint8_t c = Colour(colour);
  const int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  const int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(x1, y1, c);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  ++frameVersion;
}

void DrawBox(int x1, int y1, int x2, int y2, int colour) {
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y2, x2, y2, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
}

void FillBox(int x1, int y1, int x2, int y2, int colour) {
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), ScreenWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), ScreenHeight - 1);
  if (left > right || top > bottom) return;
  FillRows(PixelWindow{left, right, top, bottom, false}, top, bottom, Colour(colour));
  ++frameVersion;
}

// A saved rectangle: its width and height, then four pixels to a word.
std::size_t SavedRectWords(int w, int h) {
  return 2 + (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) + 3) / 4;
}

void SaveRect(int x1, int y1, int x2, int y2, std::span<std::uint16_t> buffer) {
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  const int w = std::abs(x2 - x1) + 1, h = std::abs(y2 - y1) + 1;
  if (SavedRectWords(w, h) > buffer.size()) {
    core::Fail(core::IndexOutOfRange, "a rectangle of " + std::to_string(w) + " x " + std::to_string(h) +
                                          " pixels does not fit a save buffer of " + std::to_string(buffer.size()) +
                                          " words");
  }
  buffer[0] = static_cast<std::uint16_t>(w);
  buffer[1] = static_cast<std::uint16_t>(h);
  std::fill(buffer.begin() + 2, buffer.begin() + static_cast<std::ptrdiff_t>(SavedRectWords(w, h)), 0);
  std::size_t n = 0;
  for (int y = top; y < top + h; ++y) {
    for (int x = left; x < left + w; ++x, ++n) {
      const std::uint16_t p = OnScreen(x, y) ? screen[static_cast<std::size_t>(y) * ScreenWidth + x] : 0;
      buffer[2 + n / 4] |= static_cast<std::uint16_t>(p << (4 * (n % 4)));
    }
  }
}

void RestoreRect(int x0, int y0, std::span<const std::uint16_t> buffer) {
  if (buffer.size() < 2) core::Fail(core::IndexOutOfRange, "screen save buffer too small");
  const int w = buffer[0], h = buffer[1];
  if (SavedRectWords(w, h) > buffer.size()) core::Fail(core::IndexOutOfRange, "screen save buffer is damaged");
  std::size_t n = 0;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x, ++n) {
      Plot(x, y, static_cast<std::uint8_t>((buffer[2 + n / 4] >> (4 * (n % 4))) & 15));
    }
  }
  ++frameVersion;
}

namespace {

// Moves the window's pixels by n cell rows, up (rows come from below) or
// down, and fills the rows left behind.
void ScrollWindow(int top, int left, int bottom, int right, int colour, int n, bool up) {
  const PixelWindow w = CellWindow(top, left, bottom, right);
  if (w.empty) return;
  const int rows = (w.y2 - w.y1 + 1) / 16;
  if (n <= 0 || n >= rows) {
    FillRows(w, w.y1, w.y2, Colour(colour));
  } else if (up) {
    for (int y = w.y1; y <= w.y2 - 16 * n; ++y) CopyRow(w, y + 16 * n, y);
    FillRows(w, w.y2 - 16 * n + 1, w.y2, Colour(colour));
  } else {
    for (int y = w.y2; y >= w.y1 + 16 * n; --y) CopyRow(w, y - 16 * n, y);
    FillRows(w, w.y1, w.y1 + 16 * n - 1, Colour(colour));
  }
  ++frameVersion;
}

}  // namespace

void ScrollWindowUp(int top, int left, int bottom, int right, int colour, int n) {
  ScrollWindow(top, left, bottom, right, colour, n, true);
}

void ScrollWindowDown(int top, int left, int bottom, int right, int colour, int n) {
  ScrollWindow(top, left, bottom, right, colour, n, false);
}

const std::uint8_t* Pixels() { return screen.data(); }

std::uint8_t* MutablePixels() {
  ++frameVersion;
  return screen.data();
}

std::uint8_t GetPixel(int x, int y) {
  return OnScreen(x, y) ? screen[static_cast<std::size_t>(y) * ScreenWidth + x] : 0;
}

std::uint64_t FrameVersion() { return frameVersion; }

std::string PollKey() {
  auto key = Current().PollKey();
  if (!key) return {};
  lastShift = key->shift;
  return key->code;
}

std::string WaitKey() {
  KeyPress key = Current().WaitKey();
  lastShift = key.shift;
  return key.code;
}

std::uint8_t ReadShiftState() { return lastShift; }

void Beep() { Current().Beep(); }

void SetWindowTitle(std::string_view utf8) { Current().SetTitle(utf8); }

void SetWindowIcon(std::span<const std::uint32_t> argb, int width, int height) {
  if (width <= 0 || height <= 0 || argb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    core::Fail(core::BadArgument, "a window icon of " + std::to_string(argb.size()) + " pixels is not " +
                                      std::to_string(width) + " x " + std::to_string(height));
  }
  Current().SetIcon(argb.data(), width, height);
}

void SetWindowOptions(const WindowOptions& options) { Current().SetWindowOptions(options); }

void PrintTextLine(std::string_view text) {
  WriteText(text);
  WriteText("\n");
}

void WriteText(std::string_view text) { Current().WriteText(text); }

void WriteNumberLine(long value) {
  std::string line = value < 0 ? "-" : " ";
  // The magnitude in unsigned arithmetic, which also holds that of LONG_MIN.
  const unsigned long magnitude =
      value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  line += std::to_string(magnitude);
  line += " \n";
  WriteText(line);
}

}  // namespace display
