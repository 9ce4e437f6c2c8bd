// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/headless.h"

#include <cstdio>

namespace display {

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> script, std::function<void(const std::string&)> onShot)
    : steps_(std::move(script)), onShot_(std::move(onShot)) {}

KeyPress HeadlessBackend::PollKey() {
  ++polls_;
  // Nearly every step is a key, taken without a loop.
  if (next_ < steps_.size() && steps_[next_].kind == ScriptStep::Kind::Key) return steps_[next_++].key;
  return PollOtherSteps();
}

KeyPress HeadlessBackend::PollOtherSteps() {
  for (;; ++next_) {
    if (next_ == steps_.size()) throw KeysExhausted{};
    ScriptStep& step = steps_[next_];
    if (step.kind == ScriptStep::Kind::Key) {
      ++next_;
      return step.key;
    }
    if (step.kind == ScriptStep::Kind::Wait) {
      if (step.polls > 0) {
        --step.polls;
        return {};
      }
    } else if (onShot_) {
      // Screenshots are taken as the script reaches them, before the next
      // key or wait.
      onShot_(step.name);
    }
  }
}

KeyPress HeadlessBackend::WaitKey() {
  for (;;) {
    if (KeyPress key = PollKey(); !key.code.empty()) return key;
  }
}

void HeadlessBackend::Beep() {
  std::fputs("beep\n", stderr);
  std::fflush(stderr);
}

void HeadlessBackend::WriteText(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

}  // namespace display
