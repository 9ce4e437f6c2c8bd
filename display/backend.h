// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The interface between the display services and whatever shows the screen
// and delivers keys: a window, or a script for tests.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace display {

// One key press: its key code (one byte, or 0 and a scan code) and the shift
// state byte at the moment it was pressed (bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt).
struct KeyPress {
  std::string code;
  std::uint8_t shift = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The graphics screen appears (all black) or goes away again.
  virtual void OpenScreen() = 0;
  virtual void CloseScreen() = 0;
  // The next key if one is waiting. With none waiting, a backend that shows
  // the screen presents it (when it changed) and may wait briefly for input.
  virtual std::optional<KeyPress> PollKey() = 0;
  // Blocks until a key arrives.
  virtual KeyPress WaitKey() = 0;
  virtual void Beep() = 0;
  // Text-mode output, byte for byte.
  virtual void WriteText(std::string_view bytes) = 0;
};

// The backend every display operation uses from now on; not owned.
void UseBackend(Backend* backend);

}  // namespace display
