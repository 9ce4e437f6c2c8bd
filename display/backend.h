// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The interface between the display services and whatever shows the screen
// and delivers keys: a window, or a script for tests.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/tables.h"

namespace display {

// A key code: the empty string, one byte, or 0 and a scan code.
using KeyCode = core::ShortString<2>;

// One key press: its key code (one byte, or 0 and a scan code) and the shift
// state byte at the moment it was pressed (bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt). A request to close the window comes as
// Esc with `closeRequest` set, so every screen takes it as its own way out
// and the screen that holds unsaved values can ask first.
struct KeyPress {
  KeyCode code;
  std::uint8_t shift = 0;
  bool closeRequest = false;
};

// How the window starts: full screen, and how many window pixels one
// screen pixel takes (0: as many as the desktop has room for).
struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The graphics screen appears (all black) or goes away again.
  virtual void OpenScreen() = 0;
  virtual void CloseScreen() = 0;
  // The next key if one is waiting, else a press with an empty code. With
  // none waiting, a backend that shows the screen presents it (when it
  // changed) and may wait briefly for input.
  virtual KeyPress PollKey() = 0;
  // The next `polls` calls of PollKey time one phase of something on
  // screen: nothing changes before they are done unless a key comes. A
  // backend that sleeps may take them as one wait, blocking on the first
  // poll that finds no key until input arrives or the time those polls stand
  // for has passed, and returning the rest at once. A key ends the wait.
  // Backends that count polls ignore it.
  virtual void BeginTimedWait(long polls) { (void)polls; }
  // Blocks until a key arrives.
  virtual KeyPress WaitKey() = 0;
  virtual void Beep() = 0;
  // Text-mode output, byte for byte.
  virtual void WriteText(std::string_view bytes) = 0;

  // The window around the screen, where there is one; backends without a
  // window ignore these. Each takes effect when the window opens, and at
  // once while it is open.
  // The title, in UTF-8.
  virtual void SetTitle(std::string_view /*utf8*/) {}
  // The icon: width x height pixels 0xAARRGGBB, row by row from the top.
  virtual void SetIcon(const std::uint32_t* /*argb*/, int /*width*/, int /*height*/) {}
  virtual void SetWindowOptions(const WindowOptions& /*options*/) {}
};

// The backend every display operation uses from now on; not owned.
void UseBackend(Backend* backend);

}  // namespace display
