// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Calling the dialogs in this process on a headless screen: scripted keys,
// screenshots kept in memory, beeps counted.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/model/globals.h"
#include "hantext/text.h"
#include "screen_check.h"

namespace dialogs_test {

using screens::Screen;

// Neighbouring pixels differ, so any pixel a popup leaves behind shows.
inline void PaintPattern() {
  std::uint8_t* p = display::MutablePixels();
  for (int i = 0; i < display::ScreenPixels; ++i) p[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
}

// Counts the lines "beep" in the headless bell's output.
inline int CountBeeps(const std::string& err) {
  int n = 0;
  for (std::size_t at = err.find("beep"); at != std::string::npos; at = err.find("beep", at + 1)) ++n;
  return n;
}

// The digits of 2147483647, as loading the definition leaves them.
inline void FillLongMaxDigits() {
  const std::string digits = "2147483647";
  for (int k = 1; k <= 10; ++k) editor::LongMaxDigits(k) = digits.substr(k - 1, 1);
}

class ScreenTest : public ::testing::Test {
 public:
  ~ScreenTest() override {
    if (capturing_) ::testing::internal::GetCapturedStderr();
  }

 protected:
  void TearDown() override {
    display::SetTextMode();
    display::UseBackend(nullptr);
  }

  // A fresh black graphics screen, start-up text state and empty tables.
  void Start(std::string_view script) {
    backend_ = std::make_unique<display::HeadlessBackend>(
        display::ParseScript(script, "test"), [this](const std::string& name) { shots_[name] = screens::Current(); });
    display::UseBackend(backend_.get());
    display::SetGraphicsMode();
    hantext::ResetTextState();
    editor::CreateGlobalTables();
    FillLongMaxDigits();
    shots_.clear();
    if (capturing_) ::testing::internal::GetCapturedStderr();
    ::testing::internal::CaptureStderr();
    capturing_ = true;
  }

  // The beeps since Start.
  int Beeps() {
    capturing_ = false;
    return CountBeeps(::testing::internal::GetCapturedStderr());
  }

  // True when the script has no key left.
  static bool ScriptDone() {
    try {
      while (display::PollKey().empty()) {
      }
    } catch (const display::KeysExhausted&) {
      return true;
    }
    return false;
  }

  // Puts the screenshot on the screen for the checks of screen_check.h.
  void ShowShot(const std::string& name) {
    ASSERT_TRUE(shots_.count(name)) << name;
    screens::Show(shots_[name]);
  }

 private:
  std::unique_ptr<display::HeadlessBackend> backend_;
  std::map<std::string, Screen> shots_;
  bool capturing_ = false;
};

}  // namespace dialogs_test
