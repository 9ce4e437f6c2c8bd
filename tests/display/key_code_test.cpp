// SPDX-License-Identifier: GPL-2.0-or-later
// Key codes held in one machine word: every byte value survives, NUL and
// bytes of 0x80 and above included, and the length is never taken from the
// bytes themselves.
#include <gtest/gtest.h>

#include <string>

#include "display/backend.h"
#include "display/keys.h"

namespace {

using display::KeyCode;

TEST(KeyCodeTest, HoldsEveryByteValueAndItsLength) {
  struct Case {
    std::string text, kept;
  };
  const Case cases[] = {
      {"", ""},
      {"\r", "\r"},
      {display::keys::Up, display::keys::Up},        // 0 and a scan code
      {std::string(2, '\0'), std::string(2, '\0')},  // 0 and scan code 0
      {"\xD4", "\xD4"},
      {"\xFF\xFF", "\xFF\xFF"},  // high bytes do not reach the length
      {"\x88\x61", "\x88\x61"},
      {"abc", "ab"},  // cut to two bytes
  };
  for (const Case& c : cases) {
    const KeyCode key(c.text);
    EXPECT_EQ(key.size(), c.kept.size()) << c.text;
    EXPECT_EQ(key.empty(), c.kept.empty());
    EXPECT_EQ(key.str(), c.kept);
    EXPECT_TRUE(key == c.kept);
    for (std::size_t i = 0; i < c.kept.size(); ++i) EXPECT_EQ(key[i], c.kept[i]);
    // A wider string takes the same bytes.
    const core::ShortString<3> wide = key;
    EXPECT_EQ(wide.str(), c.kept);
  }
}

TEST(KeyCodeTest, ComparesWholeCodes) {
  EXPECT_TRUE(KeyCode(display::keys::Up) == display::keys::Up);
  EXPECT_FALSE(KeyCode(display::keys::Up) == display::keys::Down);
  EXPECT_FALSE(KeyCode(std::string(1, '\0')) == std::string(2, '\0'));  // the length counts
  EXPECT_FALSE(KeyCode("") == std::string(1, '\0'));
  EXPECT_TRUE(KeyCode("a") == KeyCode(std::string("a")));
}

}  // namespace
