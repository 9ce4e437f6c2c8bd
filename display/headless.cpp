// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/headless.h"

#include <cstdio>

namespace display {

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> script, std::function<void(const std::string&)> onShot)
    : steps_(std::move(script)), onShot_(std::move(onShot)) {}

void HeadlessBackend::TakeShots() {
  while (next_ < steps_.size() && steps_[next_].kind == ScriptStep::Kind::Shot) {
    const std::string& name = steps_[next_++].name;
    if (onShot_) onShot_(name);
  }
}

std::optional<KeyPress> HeadlessBackend::PollKey() {
  ++polls_;
  for (;;) {
    TakeShots();
    if (next_ == steps_.size()) throw KeysExhausted{};
    ScriptStep& step = steps_[next_];
    if (step.kind == ScriptStep::Kind::Wait) {
      if (step.polls > 0) {
        --step.polls;
        return std::nullopt;
      }
      ++next_;
      continue;
    }
    ++next_;
    return step.key;
  }
}

KeyPress HeadlessBackend::WaitKey() {
  for (;;) {
    if (auto key = PollKey()) return *key;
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
