// SPDX-License-Identifier: GPL-2.0-or-later
// Browser key names (KeyboardEvent.code) through the shared key map: the
// PC key code each physical key gives, and the names that are no key.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "display/keymap.h"

namespace display {
namespace {

struct NamedPress {
  std::vector<std::string> held;  // modifier keys pressed first, by name
  std::string name;
  unsigned locks = 0;  // ModCapsLock, ModNumLock
  std::string code;
  std::uint8_t shift = 0;
};

std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

TEST(KeyNames, PhysicalKeysGiveThePcKeyCodes) {
  const std::vector<NamedPress> cases = {
      {{}, "KeyA", 0, "a", 0},
      {{}, "KeyZ", 0, "z", 0},
      {{"ShiftLeft"}, "KeyQ", 0, "Q", 0x02},
      {{"ShiftRight"}, "KeyQ", 0, "Q", 0x01},
      {{}, "KeyQ", ModCapsLock, "Q", 0},
      {{"ShiftLeft"}, "KeyQ", ModCapsLock, "q", 0x02},
      {{}, "Digit1", 0, "1", 0},
      {{}, "Digit0", 0, "0", 0},
      {{"ShiftLeft"}, "Digit2", 0, "@", 0x02},
      {{}, "Semicolon", 0, ";", 0},
      {{"ShiftLeft"}, "Quote", 0, "\"", 0x02},
      {{}, "IntlBackslash", 0, "\\", 0},
      {{}, "Enter", 0, "\r", 0},
      {{}, "NumpadEnter", 0, "\r", 0},
      {{}, "Escape", 0, "\x1b", 0},
      {{}, "Backspace", 0, "\b", 0},
      {{}, "Tab", 0, "\t", 0},
      {{}, "Space", 0, " ", 0},
      {{"ShiftLeft"}, "Space", 0, " ", 0x02},
      {{}, "ArrowUp", 0, Ext(72), 0},
      {{}, "ArrowDown", 0, Ext(80), 0},
      {{}, "ArrowLeft", 0, Ext(75), 0},
      {{}, "ArrowRight", 0, Ext(77), 0},
      {{}, "Home", 0, Ext(71), 0},
      {{}, "End", 0, Ext(79), 0},
      {{}, "Insert", 0, Ext(82), 0},
      {{}, "Delete", 0, Ext(83), 0},
      {{}, "PageUp", 0, Ext(73), 0},
      {{}, "F1", 0, Ext(59), 0},
      {{}, "F10", 0, Ext(68), 0},
      {{}, "F12", 0, Ext(134), 0},
      {{"AltLeft"}, "KeyB", 0, Ext(48), 0x08},
      {{}, "Numpad7", ModNumLock, "7", 0},
      {{}, "Numpad0", ModNumLock, "0", 0},
      {{}, "Numpad8", 0, Ext(72), 0},
      {{}, "NumpadDecimal", 0, Ext(83), 0},
      {{}, "Lang1", 0, " ", 0x02},
      {{}, "HangulMode", 0, " ", 0x02},
      {{}, "Lang2", 0, "\xd4", 0},
      {{}, "HanjaMode", 0, "\xd4", 0},
  };
  for (const NamedPress& c : cases) {
    SCOPED_TRACE(c.name);
    KeyMapper mapper;
    unsigned modifiers = c.locks;
    for (const std::string& held : c.held) {
      const int usage = UsageFromKeyName(held);
      ASSERT_NE(ModifierOfUsage(usage), 0u) << held;
      modifiers |= ModifierOfUsage(usage);
      EXPECT_FALSE(mapper.Press(usage, modifiers, false)) << "a modifier alone gives no key";
    }
    const int usage = UsageFromKeyName(c.name);
    ASSERT_NE(usage, 0);
    EXPECT_EQ(ModifierOfUsage(usage), 0u);
    const auto key = mapper.Press(usage, modifiers, false);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, c.code);
    EXPECT_EQ(key->shift, c.shift);
  }
}

TEST(KeyNames, RightAltAndRightCtrlTappedAloneAreTheHangulAndHanjaKeys) {
  for (const auto& [name, code, shift] : {std::tuple{"AltRight", " ", 0x02}, std::tuple{"ControlRight", "\xd4", 0}}) {
    SCOPED_TRACE(name);
    KeyMapper mapper;
    const int usage = UsageFromKeyName(name);
    const unsigned bit = ModifierOfUsage(usage);
    ASSERT_NE(bit, 0u);
    EXPECT_FALSE(mapper.Press(usage, bit, false));
    const auto key = mapper.Release(usage, 0);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, code);
    EXPECT_EQ(key->shift, shift);
  }
}

TEST(KeyNames, NamesOfNoKeyGiveZero) {
  for (const char* name : {"", "Key", "Keya", "KeyAB", "Digit", "Digit10", "F0", "F13", "F01", "F1 ", "Numpad10",
                           "Numpad", "Unidentified", "MediaPlayPause", "enter", "Power"}) {
    EXPECT_EQ(UsageFromKeyName(name), 0) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace display
