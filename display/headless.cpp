// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/headless.h"

#include <cstdio>

namespace display {

HeadlessBackend::HeadlessBackend(std::vector<ScriptStep> script, std::function<void(const std::string&)> onShot)
    : onShot_(std::move(onShot)) {
  steps_.reserve(script.size());
  for (ScriptStep& step : script) {
    Step kept{step.key, step.kind, 0};
    if (step.kind == ScriptStep::Kind::Wait) {
      kept.index = static_cast<std::uint32_t>(waits_.size());
      waits_.push_back(step.polls);
    } else if (step.kind == ScriptStep::Kind::Shot) {
      kept.index = static_cast<std::uint32_t>(shots_.size());
      shots_.push_back(std::move(step.name));
    }
    steps_.push_back(kept);
  }
}

KeyPress HeadlessBackend::PollKey() {
  ++polls_;
  for (;; ++next_) {
    if (next_ == steps_.size()) throw KeysExhausted{};
    const Step& step = steps_[next_];
    if (step.kind == ScriptStep::Kind::Key) {
      ++next_;
      return step.key;
    }
    if (step.kind == ScriptStep::Kind::Wait) {
      if (long& left = waits_[step.index]; left > 0) {
        --left;
        return {};
      }
    } else if (onShot_) {
      // Screenshots are taken as the script reaches them, before the next
      // key or wait.
      onShot_(shots_[step.index]);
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
