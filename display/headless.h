// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A backend without a window: keys come from a script, the bell and text
// mode go to the standard streams, and nothing ever sleeps.
#include <functional>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/script.h"

namespace display {

// Thrown when the program waits for a key and the script has none left.
struct KeysExhausted {};

class HeadlessBackend : public Backend {
 public:
  // `onShot` is called with the name of every screenshot step.
  explicit HeadlessBackend(std::vector<ScriptStep> script, std::function<void(const std::string&)> onShot = {});

  void OpenScreen() override {}
  void CloseScreen() override {}
  KeyPress PollKey() override;
  KeyPress WaitKey() override;
  void Beep() override;
  void WriteText(std::string_view bytes) override;
  void SetTitle(std::string_view utf8) override { title_ = utf8; }

  // Polls served so far, with or without a key.
  long Polls() const { return polls_; }
  // The title the program last gave its window.
  const std::string& Title() const { return title_; }

 private:
  // The steps from the next one on until one gives a key or a wait.
  [[gnu::noinline]] KeyPress PollOtherSteps();
  // The script as given, and the step to take next: steps are passed over
  // rather than removed, so a poll frees nothing.
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::function<void(const std::string&)> onShot_;
  long polls_ = 0;
  std::string title_;
};

}  // namespace display
