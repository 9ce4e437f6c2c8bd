// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/display.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/runtime.h"
#include "display/backend.h"

namespace display {
namespace {

std::array<std::uint8_t, ScreenPixels> screen{};
std::uint64_t frameVersion = 0;
// The frame version when the screen was last all 0, as it starts: every
// drawing moves the version, so while it is the same the screen needs no
// clearing.
std::uint64_t blankVersion = 0;
bool graphics = false;
Backend* backend = nullptr;
std::uint8_t lastShift = 0;
bool lastCloseRequest = false;
// What the text mode shows: everything written since it was last entered.
std::string textScreen;

// Kept out of line, so that the calls made for every key build no message.
[[noreturn, gnu::cold, gnu::noinline]] void NoBackend() {
  core::Fail(core::PathAccessError, "no display backend has been chosen");
}

Backend& Current() {
  if (backend == nullptr) NoBackend();
  return *backend;
}

bool OnScreen(int x, int y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }

constexpr Rect WholeScreen{0, 0, ScreenWidth - 1, ScreenHeight - 1};

// A rectangle as one 16-byte vector (a compiler extension that GCC and
// Clang share and that needs no particular instruction set): x1, y1, ~x2,
// ~y2. The complement reverses the order of the right and bottom edges, so
// clipping a rectangle to the screen is one lane-wise maximum, and adding
// it to another one lane-wise minimum, without a test for an empty one.
using Corners = int __attribute__((vector_size(16)));
constexpr Corners kComplementEnds = {0, 0, -1, -1};
static_assert(sizeof(Rect) == sizeof(Corners));

Corners ToCorners(const Rect& r) {
  Corners c;
  std::memcpy(&c, &r, sizeof c);
  return c ^ kComplementEnds;
}

Rect ToRect(Corners c) { return {c[0], c[1], ~c[2], ~c[3]}; }

constexpr Corners kScreenCorners = {0, 0, ~(ScreenWidth - 1), ~(ScreenHeight - 1)};
// What changed since the last TakeChangedRect; with nothing changed, the
// corners of an empty rectangle that any other one extends.
constexpr Corners kNothingChanged = {ScreenWidth, ScreenHeight, 0, 0};
Corners changed = kNothingChanged;

// Adds a rectangle (any corners, clipped to the screen) to what changed.
void MarkChanged(const Rect& r) {
  ++frameVersion;
  Corners c = ToCorners(r);
  c = c > kScreenCorners ? c : kScreenCorners;
  // Empty where x1 > x2 or y1 > y2: each lane against the complement of
  // the lane two along.
  const Corners across = __builtin_shufflevector(c, c, 2, 3, 0, 1);
  const Corners empty = c > ~across;
  if (empty[0] | empty[1]) return;
  changed = c < changed ? c : changed;
}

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
  if (frameVersion != blankVersion) screen.fill(0);
  MarkChanged(WholeScreen);
  blankVersion = frameVersion;
  if (!graphics) Current().OpenScreen();
  graphics = true;
}

void SetTextMode() {
  if (graphics) Current().CloseScreen();
  graphics = false;
  textScreen.clear();
}

bool InGraphicsMode() { return graphics; }

void DrawLine(int x1, int y1, int x2, int y2, int colour) {
  MarkChanged({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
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
  MarkChanged({left, top, right, bottom});
}

// A saved rectangle: its width and height, then its rows, each starting on
// a word of its own, four pixels to a word (the first in the low bits).
std::size_t SavedRectWords(int w, int h) {
  return 2 + (static_cast<std::size_t>(w) + 3) / 4 * static_cast<std::size_t>(h);
}

namespace {

// Eight pixels (one byte each, 0..15) as eight 4-bit fields, the first
// lowest, and back.
std::uint32_t PackPixels(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  v &= 0x0F0F0F0F0F0F0F0Full;
  v = (v | v >> 4) & 0x00FF00FF00FF00FFull;
  v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(v | v >> 16);
}

void UnpackPixels(std::uint32_t packed, std::uint8_t* p) {
  std::uint64_t v = packed;
  v = (v | v << 16) & 0x0000FFFF0000FFFFull;
  v = (v | v << 8) & 0x00FF00FF00FF00FFull;
  v = (v | v << 4) & 0x0F0F0F0F0F0F0F0Full;
  std::memcpy(p, &v, 8);
}

// One saved row: the w pixels from x, those off the screen as 0.
void SaveRow(int x, int y, int w, std::uint16_t* words) {
  const bool whole = y >= 0 && y < ScreenHeight && x >= 0 && x + w <= ScreenWidth;
  const std::uint8_t* row = &screen[static_cast<std::size_t>(whole ? y : 0) * ScreenWidth];
  int k = 0;
  if (whole) {
    for (; k + 8 <= w; k += 8, words += 2) {
      const std::uint32_t packed = PackPixels(row + x + k);
      words[0] = static_cast<std::uint16_t>(packed);
      words[1] = static_cast<std::uint16_t>(packed >> 16);
    }
  }
  for (int n = 0; k < w; ++k, ++n) {
    if (n % 4 == 0) words[n / 4] = 0;
    const std::uint16_t p = OnScreen(x + k, y) ? screen[static_cast<std::size_t>(y) * ScreenWidth + x + k] : 0;
    words[n / 4] = static_cast<std::uint16_t>(words[n / 4] | p << (4 * (n % 4)));
  }
}

// Puts one saved row back at (x, y), dropping the pixels off the screen.
void RestoreRow(int x, int y, int w, const std::uint16_t* words) {
  const bool whole = y >= 0 && y < ScreenHeight && x >= 0 && x + w <= ScreenWidth;
  std::uint8_t* row = &screen[static_cast<std::size_t>(whole ? y : 0) * ScreenWidth];
  int k = 0;
  if (whole) {
    for (; k + 8 <= w; k += 8, words += 2)
      UnpackPixels(words[0] | static_cast<std::uint32_t>(words[1]) << 16, row + x + k);
  }
  for (int n = 0; k < w; ++k, ++n) Plot(x + k, y, static_cast<std::uint8_t>((words[n / 4] >> (4 * (n % 4))) & 15));
}

}  // namespace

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
  const std::size_t rowWords = (static_cast<std::size_t>(w) + 3) / 4;
  for (int r = 0; r < h; ++r) SaveRow(left, top + r, w, &buffer[2 + r * rowWords]);
}

void RestoreRect(int x0, int y0, std::span<const std::uint16_t> buffer) {
  if (buffer.size() < 2) core::Fail(core::IndexOutOfRange, "screen save buffer too small");
  const int w = buffer[0], h = buffer[1];
  if (SavedRectWords(w, h) > buffer.size()) core::Fail(core::IndexOutOfRange, "screen save buffer is damaged");
  const std::size_t rowWords = (static_cast<std::size_t>(w) + 3) / 4;
  for (int r = 0; r < h; ++r) RestoreRow(x0, y0 + r, w, &buffer[2 + r * rowWords]);
  MarkChanged({x0, y0, x0 + w - 1, y0 + h - 1});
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
  MarkChanged({w.x1, w.y1, w.x2, w.y2});
}

}  // namespace

void ScrollWindowUp(int top, int left, int bottom, int right, int colour, int n) {
  ScrollWindow(top, left, bottom, right, colour, n, true);
}

void ScrollWindowDown(int top, int left, int bottom, int right, int colour, int n) {
  ScrollWindow(top, left, bottom, right, colour, n, false);
}

const std::uint8_t* Pixels() { return screen.data(); }

std::uint8_t* MutablePixels() { return MutablePixels(WholeScreen); }

std::uint8_t* MutablePixels(const Rect& changed) {
  MarkChanged(changed);
  return screen.data();
}

std::uint8_t GetPixel(int x, int y) {
  return OnScreen(x, y) ? screen[static_cast<std::size_t>(y) * ScreenWidth + x] : 0;
}

std::uint64_t FrameVersion() { return frameVersion; }

Rect TakeChangedRect() {
  const Rect taken = ToRect(std::exchange(changed, kNothingChanged));
  return taken.Empty() ? Rect{} : taken;
}

KeyCode PollKey() {
  const KeyPress key = Current().PollKey();
  if (key.code.empty()) return {};
  lastShift = key.shift;
  lastCloseRequest = key.closeRequest;
  return key.code;
}

std::string WaitKey() {
  const KeyPress key = Current().WaitKey();
  lastShift = key.shift;
  lastCloseRequest = key.closeRequest;
  return key.code.str();
}

std::uint8_t ReadShiftState() { return lastShift; }

bool CloseRequested() { return lastCloseRequest; }

void BeginTimedWait(long polls) { Current().BeginTimedWait(polls); }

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

void WriteText(std::string_view text) {
  Current().WriteText(text);
  textScreen += text;
}

const std::string& TextScreen() { return textScreen; }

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
