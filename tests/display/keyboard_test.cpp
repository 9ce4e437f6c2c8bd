// SPDX-License-Identifier: GPL-2.0-or-later
// The headless backend and the keyboard, bell and text-mode operations on
// top of it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "display/backend.h"
#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"

namespace display {
namespace {

// Feeds parsed key scripts to a HeadlessBackend and checks what the display functions return,
// count and write. Each test installs its backend with UseBackend before it calls PollKey,
// WaitKey, Beep or the text functions, which take no backend argument and go to the installed one.
// A script is used up as it is polled, so the order of calls in a test is part of what it checks.
// The last test puts a counting backend in place to watch the changes of mode.
HeadlessBackend Scripted(const std::string& script, std::function<void(const std::string&)> onShot = {}) {
  return HeadlessBackend(ParseScript(script, "test.keys"), std::move(onShot));
}

TEST(Headless, WaitStepsArePollsWithoutAKey) {
  HeadlessBackend backend = Scripted("wait:3 Up");
  UseBackend(&backend);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PollKey(), "") << "poll " << i;
  // The length is given because the first byte is NUL; 0x48 is scan code 72.
  EXPECT_EQ(PollKey(), std::string("\0\x48", 2)) << "an arrow is two bytes, the first 0";
  EXPECT_EQ(backend.Polls(), 4);
  // The end of the script is an exception and not an empty key, which would look like one more
  // wait.
  EXPECT_THROW(PollKey(), KeysExhausted);
}

TEST(Headless, WaitKeyPassesOverWaitsAndCountsTheirPolls) {
  HeadlessBackend backend = Scripted("wait:5 Enter");
  UseBackend(&backend);
  EXPECT_EQ(WaitKey(), "\r");
  // Five polls passed over for wait:5 and one that returned Enter.
  EXPECT_EQ(backend.Polls(), 6);
  EXPECT_THROW(WaitKey(), KeysExhausted);
}

// A shot belongs to the poll that reaches it. The first poll takes a and returns Enter, the second
// takes b and spends wait:1, the third takes c and d and then finds the script at its end.
TEST(Headless, ShotsAreTakenWhenThePollAfterThemComes) {
  std::vector<std::string> log;
  HeadlessBackend backend = Scripted("shot:a Enter shot:b wait:1 shot:c shot:d",
                                     [&log](const std::string& name) { log.push_back("shot " + name); });
  UseBackend(&backend);
  // Ends through KeysExhausted alone, so shots at the end of a script are still taken before the
  // loop stops.
  for (;;) {
    try {
      const display::KeyCode key = PollKey();
      log.emplace_back(key.empty() ? "none" : "key");
    } catch (const KeysExhausted&) {
      log.emplace_back("exhausted");
      break;
    }
  }
  EXPECT_EQ(log, (std::vector<std::string>{"shot a", "key", "shot b", "none", "shot c", "shot d", "exhausted"}));
}

TEST(Headless, ShiftStateIsThatOfTheKeyLastReturned) {
  HeadlessBackend backend = Scripted("Alt+B \"A\" \"a\" Shift+Space wait:1");
  UseBackend(&backend);
  const std::vector<std::pair<std::string, int>> expected = {
      {std::string("\0\x30", 2), 0x08}, {"A", 0x02}, {"a", 0x00}, {" ", 0x02}};
  for (const auto& [code, shift] : expected) {
    EXPECT_EQ(PollKey(), code);
    EXPECT_EQ(ReadShiftState(), shift) << "after " << code;
  }
  EXPECT_EQ(PollKey(), "");
  EXPECT_EQ(ReadShiftState(), 0x02) << "a poll without a key leaves the state as it was";
}

TEST(Headless, AltAloneSetsBitThreeOnly) {
  HeadlessBackend backend = Scripted("Alt+Space");
  UseBackend(&backend);
  EXPECT_EQ(PollKey(), " ");
  // The mask keeps 0x08 for Alt and 0x02 and 0x01 for the two Shift keys, so this shows that
  // neither Shift is reported with Alt.
  EXPECT_EQ(ReadShiftState() & 0x0B, 0x08);
}

// A number line starts with a sign column, a space for zero and above or a minus, and ends with a
// space and a newline: 62 gives " 62 " and -5 gives "-5 ". Text goes out unchanged, NUL and high
// bytes included.
TEST(TextMode, OutputGoesToStandardOutputByteForByte) {
  HeadlessBackend backend = Scripted("");
  UseBackend(&backend);
  struct Case {
    // A function, so that the writing happens after the capture has started and not while the
    // table is built.
    std::function<void()> write;
    std::string out;
  };
  const std::vector<Case> cases = {
      {[] { PrintTextLine("Configuration file not found."); }, "Configuration file not found.\n"},
      {[] { WriteText("Error code - "); }, "Error code - "},
      {[] { WriteText(std::string("\0\xff\x80\r", 4)); }, std::string("\0\xff\x80\r", 4)},
      {[] { WriteNumberLine(62); }, " 62 \n"},
      {[] { WriteNumberLine(-5); }, "-5 \n"},
      {[] { WriteNumberLine(0); }, " 0 \n"},
      {[] { WriteNumberLine(LONG_MAX); }, " 9223372036854775807 \n"},
      {[] { WriteNumberLine(LONG_MIN); }, "-9223372036854775808 \n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    c.write();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
  }
}

TEST(TextMode, EveryBeepIsALineOnStandardError) {
  HeadlessBackend backend = Scripted("");
  UseBackend(&backend);
  testing::internal::CaptureStderr();
  Beep();
  Beep();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "beep\nbeep\n");
}

// Counts how the modes reach the backend.
class CountingBackend : public Backend {
 public:
  void OpenScreen() override { ++opened; }
  void CloseScreen() override { ++closed; }
  KeyPress PollKey() override { return {}; }
  KeyPress WaitKey() override { return {}; }
  void Beep() override {}
  void WriteText(std::string_view /*text*/) override {}
  int opened = 0, closed = 0;
};

TEST(Modes, TheScreenOpensAndClosesOncePerChangeOfMode) {
  HeadlessBackend start = Scripted("");
  // Reaches text mode on another backend first, so that the counts below do not depend on the mode
  // an earlier test left.
  UseBackend(&start);
  SetTextMode();
  CountingBackend backend;
  UseBackend(&backend);
  SetTextMode();
  EXPECT_EQ(backend.closed, 0) << "already in text mode";
  SetGraphicsMode();
  SetGraphicsMode();
  EXPECT_TRUE(InGraphicsMode());
  EXPECT_EQ(backend.opened, 1);
  SetTextMode();
  SetTextMode();
  EXPECT_FALSE(InGraphicsMode());
  EXPECT_EQ(backend.closed, 1);
}

}  // namespace
}  // namespace display
