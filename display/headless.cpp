// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/headless.h"

#include <cstdio>

namespace display {

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> script, std::function<void(const std::string&)> onShot)
    : steps_(script.begin(), script.end()), onShot_(std::move(onShot)) {}

void HeadlessBackend::TakeShots() {
  while (!steps_.empty() && steps_.front().kind == ScriptStep::Kind::Shot) {
    const std::string name = steps_.front().name;
    steps_.pop_front();
    if (onShot_) onShot_(name);
  }
}

std::optional<KeyPress> HeadlessBackend::PollKey() {
  ++polls_;
  for (;;) {
    TakeShots();
    if (steps_.empty()) throw KeysExhausted{};
    ScriptStep& step = steps_.front();
    if (step.kind == ScriptStep::Kind::Wait) {
      if (step.polls > 0) {
        --step.polls;
        return std::nullopt;
      }
      steps_.pop_front();
      continue;
    }
    KeyPress key = step.key;
    steps_.pop_front();
    return key;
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
