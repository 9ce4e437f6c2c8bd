// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The 640 x 480 screen of colour indices 0..15, the keyboard, the bell and
// the plain text mode, on top of the backend chosen with UseBackend.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "display/backend.h"

namespace display {

inline constexpr int ScreenWidth = 640;
inline constexpr int ScreenHeight = 480;
inline constexpr int ScreenPixels = ScreenWidth * ScreenHeight;

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::uint32_t Palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                              0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                              0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Modes. The graphics screen starts with every pixel 0.
void SetGraphicsMode();
// Text mode starts with an empty screen.
void SetTextMode();
bool InGraphicsMode();

// Drawing; both corners and both end points are included, pixels outside
// the screen are clipped, colours use their low 4 bits.
void DrawLine(int x1, int y1, int x2, int y2, int colour);
void DrawBox(int x1, int y1, int x2, int y2, int colour);
void FillBox(int x1, int y1, int x2, int y2, int colour);

// Saving a rectangle (corners included) into a caller's buffer and putting
// it back with its top-left pixel at (x, y). A rectangle that does not fit
// the buffer is failure 9.
void SaveRect(int x1, int y1, int x2, int y2, std::span<std::uint16_t> buffer);
void RestoreRect(int x, int y, std::span<const std::uint16_t> buffer);
// The number of 16-bit words a saved rectangle of w x h pixels takes.
std::size_t SavedRectWords(int w, int h);

// Scrolls a window of 8 x 16 character cells (rows top..bottom, columns
// left..right, counted from 0) by n cell rows, filling the vacated rows with
// the colour; n of 0 or more than the window's height clears the window.
void ScrollWindowUp(int top, int left, int bottom, int right, int colour, int n);
void ScrollWindowDown(int top, int left, int bottom, int right, int colour, int n);

// A rectangle of pixels, both corners included; empty when x1 > x2.
struct Rect {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
  bool Empty() const { return x1 > x2 || y1 > y2; }
  bool operator==(const Rect&) const = default;
};

// Direct access for the text library and for screenshots: one byte per
// pixel, rows top to bottom. MutablePixels() marks the whole screen as
// changed; MutablePixels(changed) only the rectangle the caller is about to
// write (clipped to the screen).
const std::uint8_t* Pixels();
std::uint8_t* MutablePixels();
std::uint8_t* MutablePixels(const Rect& changed);
std::uint8_t GetPixel(int x, int y);
// Counts the changes to the screen; the window presents a frame when it moved.
std::uint64_t FrameVersion();
// The smallest rectangle holding every pixel changed since the last call
// (the whole screen after SetGraphicsMode), and forgets it: what a backend
// that shows the screen has to send on when it presents.
Rect TakeChangedRect();

// Keyboard: "" when no key is waiting, one byte, or 0 and a scan code.
KeyCode PollKey();
// Says that the next `polls` calls of PollKey time one phase of something
// on screen (the line editor's cursor blink), which changes only after
// them or when a key comes. A backend that sleeps takes them together as
// one wait until the phase is over; the headless backend counts every poll
// as before.
void BeginTimedWait(long polls);
std::string WaitKey();
// Shift state of the key last returned (bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt).
std::uint8_t ReadShiftState();
// Whether the key last returned was the window's close request (an Esc).
bool CloseRequested();
void Beep();

// The window around the screen (see Backend): its UTF-8 title, its icon as
// 0xAARRGGBB pixels row by row, and how it starts.
void SetWindowTitle(std::string_view utf8);
void SetWindowIcon(std::span<const std::uint32_t> argb, int width, int height);
void SetWindowOptions(const WindowOptions& options);
// The icon from the bytes of a PNG image; failure 5 when they are none.
void SetWindowIconPng(std::span<const std::uint8_t> png);

// Plain text output.
void PrintTextLine(std::string_view text);
void WriteText(std::string_view text);
// What the text screen holds: the bytes written since the program started
// or SetTextMode last cleared it.
const std::string& TextScreen();
// A sign position (blank or "-"), the digits, one blank, a line break.
void WriteNumberLine(long value);

}  // namespace display
