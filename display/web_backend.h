// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The browser backend of the page: the graphics screen drawn into the page's
// canvas through the palette, keys from the page's keyboard events mapped by
// their position to PC key codes, the bell through Web Audio, and the plain
// text mode in a text block on the page. Every wait yields to the browser,
// so a page that waits for a key costs next to nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "display/backend.h"
#include "display/keymap.h"
#include "display/web_backend_frame.h"

namespace display {

class WebBackend : public Backend {
 public:
  // `onSettled` runs whenever the program has dealt with every key given so
  // far and is about to wait for the next one; `onReadIn` when the page has
  // read files of the user's folder in again while the program waited.
  explicit WebBackend(std::function<void()> onSettled = {}, std::function<void()> onReadIn = {});

  void OpenScreen() override;
  void CloseScreen() override;
  // Presents the frame when it changed and no key is waiting; every tenth
  // such poll yields to the browser for 30 ms or until a key comes. In a
  // timed wait the first such poll yields until the wait is over (3 ms a
  // poll) or a key comes, and the rest return at once.
  KeyPress PollKey() override;
  void BeginTimedWait(long polls) override;
  // Presents and yields until a key comes.
  KeyPress WaitKey() override;
  void Beep() override;
  // The window title becomes the page's title (its tab).
  void SetTitle(std::string_view utf8) override;
  void WriteText(std::string_view bytes) override;

  // Both waits end the program (core::ProgramEnd with status 0) once the
  // page has asked it to start over on another game folder; this tells
  // such an end from the program's own and forgets the request.
  bool TakeRestartRequest();

 private:
  std::optional<KeyPress> TakeKey();
  void Settle();
  void PresentIfChanged();
  void Wait(int ms);
  void EndIfRestartRequested();

  std::function<void()> onSettled_;
  std::function<void()> onReadIn_;
  KeyMapper mapper_;
  unsigned held_ = 0;  // the modifier keys held, as KeyModifier bits
  bool open_ = false;
  bool settled_ = false;
  long idlePolls_ = 0;
  long waitPolls_ = 0;  // polls left in the timed wait
  double waitEnd_ = 0;  // when it is over, in emscripten_get_now() milliseconds
  std::uint64_t shownVersion_ = 0;
  bool mustPresent_ = true;
  PagePicture picture_;
};

}  // namespace display
