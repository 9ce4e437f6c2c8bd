// SPDX-License-Identifier: GPL-2.0-or-later
// The bell: a short tone through SDL audio (recorded here by SDL's "disk"
// audio driver, which writes what it plays to a file), or the terminal bell
// where no audio device opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "display/sdl_backend.h"

namespace display {
namespace {

class SdlBeep : public ::testing::Test {
 protected:
  void TearDown() override {
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    if (!file_.empty()) std::remove(file_.c_str());
  }
  std::string file_;
};

TEST_F(SdlBeep, IsATenthOfASecondOf800Hertz) {
  file_ = "/tmp/zarn-beep-" + std::to_string(::getpid()) + ".raw";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
  testing::internal::CaptureStderr();
  {
    SdlBackend backend;
    backend.Beep();
  }  // the backend lets the beep finish before it goes
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no terminal bell when the tone plays";

  std::ifstream in(file_, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  std::size_t first = samples.size(), last = 0;
  int signChanges = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) continue;
    if (first == samples.size()) first = i;
    if (last != 0 && (samples[i] > 0) != (samples[last] > 0)) ++signChanges;
    last = i;
  }
  ASSERT_LT(first, samples.size()) << "nothing was played";
  const double seconds = static_cast<double>(last - first + 1) / 48000;
  EXPECT_NEAR(seconds, 0.100, 0.005);
  EXPECT_NEAR(signChanges / 2.0 / seconds, 800, 40);
}

TEST_F(SdlBeep, RingsTheTerminalBellWithoutAnAudioDevice) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  {
    SdlBackend backend;
    backend.Beep();
    backend.Beep();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\a\a");
}

}  // namespace
}  // namespace display
