// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The window backend of `zarnedit`: the graphics screen in a resizable SDL2
// window (drawn into the window surface, only what changed), keys from that
// window mapped to PC key codes, the bell through SDL audio, and the plain
// text mode on the terminal.
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/keymap.h"
#include "display/window_layout.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace display {

// The modifier set (KeyModifier) of an SDL key event's `mod` field. AltGr
// (KMOD_MODE) counts as Right Alt: keys are taken by position, not layout.
unsigned ModifiersFromSdl(unsigned sdlModifiers);

class SdlBackend : public Backend {
 public:
  SdlBackend() = default;
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  // Whether the environment names a display to open a window on (X11,
  // Wayland, or a video driver asked for by name); it may still not answer.
  static bool DisplayNamed();

  // Opens the window; with no display to open it on, writes a one-line
  // error to standard error and throws ProgramEnd{1}.
  void OpenScreen() override;
  void CloseScreen() override;
  // Presents the frame when it changed (sending only the changed
  // rectangle) and nothing is waiting, then waits a moment (3 ms) for
  // input; inside a timed wait, until input comes or the wait is over, and
  // the wait's remaining polls return at once. Without a window nothing is
  // waiting.
  KeyPress PollKey() override;
  // A poll stands for 3 ms: the wait lasts polls x 3 ms from now.
  void BeginTimedWait(long polls) override;
  KeyPress WaitKey() override;
  // A short tone, or the terminal bell where no audio device opens.
  void Beep() override;
  void WriteText(std::string_view bytes) override;
  void SetTitle(std::string_view utf8) override;
  void SetIcon(const std::uint32_t* argb, int width, int height) override;
  // A scale that does not fit on the desktop is made smaller (and standard
  // error says so).
  void SetWindowOptions(const WindowOptions& options) override;
  // The options as they are now (full screen switched with Alt+Enter, the
  // scale as asked for); none when no window was ever opened.
  std::optional<WindowOptions> OptionsInUse() const;

 private:
  void Handle(const SDL_Event& event);
  void HandleKey(const SDL_Event& event);
  void Pump();
  void WaitForInput(std::chrono::microseconds timeout);
  std::chrono::microseconds IdleTimeout() const;
  std::optional<KeyPress> TakeKey();
  void DrawIntoWindow(SDL_Surface* surface, const Rect& r);
  bool PresentIfChanged();
  void ToggleFullscreen();
  void DestroyWindow();
  void ApplyIcon();
  bool OpenAudio();

  SDL_Window* window_ = nullptr;
  int displaySocket_ = -1;
  std::uint64_t lastPump_ = 0;
  std::uint64_t shownVersion_ = 0;
  bool mustPresent_ = true;
  bool mustRedrawAll_ = true;
  WindowLayout layout_;
  std::uint32_t windowColours_[16] = {};  // the palette in the surface's format
  using Clock = std::chrono::steady_clock;
  long waitPolls_ = 0;  // polls left in the timed wait
  Clock::time_point waitEnd_{};
  bool waitOver_ = false;  // the timed wait's time has run out
  std::deque<KeyPress> keys_;
  KeyMapper mapper_;
  std::uint32_t audio_ = 0;
  bool audioTried_ = false;
  bool beeped_ = false;
  std::string title_ = "zarnedit";
  std::vector<std::uint32_t> icon_;
  int iconWidth_ = 0, iconHeight_ = 0;
  WindowOptions options_;
  bool opened_ = false;
};

}  // namespace display
