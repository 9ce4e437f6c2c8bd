// SPDX-License-Identifier: GPL-2.0-or-later
// The PC key codes that SDL key events become, driven through the same
// conversion the window uses (SDL modifier bits -> key map), no window open.
#include "display/keymap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/sdl_backend.h"

namespace display {
namespace {

// Checks how a run of SDL key events turns into PC key codes and shift state bytes. Small helpers
// build events, a fresh mapper consumes them in order, and each key it reports becomes one text
// entry that is compared with entries built from the expected numbers. Order matters, because a
// modifier's release can itself give a key, depending on what came between its press and its
// release. The later tests call the shift state function, the full screen check and the mapper's
// reset directly.
struct Event {
  bool down;
  SDL_Scancode key;
  // A modifier's own press already carries its bit and its release no longer does: a left Alt tap
  // is Down with KMOD_LALT, then Up with no bits.
  unsigned mod;  // SDL modifier bits after the event
  // The default lets events that are not auto-repeats leave this out of their braces; only presses
  // pass it on to the mapper.
  bool repeat = false;
};

Event Down(SDL_Scancode key, unsigned mod = KMOD_NONE) { return {true, key, mod}; }
// With no second argument this suits the release of the last modifier held. While another one
// stays down its bit must be given, as when Shift comes up with Right Alt still held.
Event Up(SDL_Scancode key, unsigned mod = KMOD_NONE) { return {false, key, mod}; }
Event Repeat(SDL_Scancode key, unsigned mod = KMOD_NONE) { return {true, key, mod, true}; }

// The key presses a sequence of events gives, each as its code bytes
// followed by "/" and the shift state byte.
std::vector<std::string> KeysOf(const std::vector<Event>& events) {
  // The mapper remembers taps and keypad digits between events, so each sequence gets a new one
  // and cannot be affected by the case before it.
  KeyMapper mapper;
  std::vector<std::string> out;
  for (const Event& e : events) {
    const unsigned modifiers = ModifiersFromSdl(e.mod);
    // Releases have to be fed in as well, since some keys only come out there: Right Alt going
    // down gives nothing yet, because a letter may follow, and its release gives the Hangul key if
    // nothing did.
    auto key = e.down ? mapper.Press(e.key, modifiers, e.repeat) : mapper.Release(e.key, modifiers);
    // Events without a key add no entry, so the result holds just the keys, in order. Alt+B is
    // four events but one entry: the bytes 0 and 48, then "/8".
    if (key) out.push_back(key->code.str() + "/" + std::to_string(key->shift));
  }
  return out;
}

// An extended key is a zero byte followed by its scan code. The braces build the string from two
// separate characters, so the leading zero is kept; a C string would end at it.
std::string Ext(int scan, int shift = 0) {
  return std::string{'\0', static_cast<char>(scan)} + "/" + std::to_string(shift);
}
// The cast keeps the byte even where char is signed, so codes above 127 such as 212 compare
// correctly.
std::string Byte(int c, int shift = 0) { return std::string(1, static_cast<char>(c)) + "/" + std::to_string(shift); }

// A key pressed and released with the given modifier bits held throughout.
std::vector<Event> Tap(SDL_Scancode key, unsigned mod = KMOD_NONE) { return {Down(key, mod), Up(key, mod)}; }

// An empty expected list is a real check: the sequence must give no key at all.
struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> expected;
};

// The keypad rows build a decimal number while Alt is down: 2, 1, 2 gives byte 212 on release, and
// 3, 0, 0 gives 300 - 256 = 44, a comma. Where a row has fewer expected entries than presses, some
// press gives nothing; with Num Lock off, keypad 5 is the one left out of six.
TEST(KeyMap, SequencesGiveThePcKeyCodes) {
  const std::vector<Case> cases = {
      {"letter", Tap(SDL_SCANCODE_A), {Byte('a')}},
      {"left Shift letter",
       {Down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT), Down(SDL_SCANCODE_A, KMOD_LSHIFT), Up(SDL_SCANCODE_A, KMOD_LSHIFT),
        Up(SDL_SCANCODE_LSHIFT)},
       {Byte('A', 0x02)}},
      {"right Shift letter", Tap(SDL_SCANCODE_Z, KMOD_RSHIFT), {Byte('Z', 0x01)}},
      {"Caps Lock changes the case, not the shift state", Tap(SDL_SCANCODE_Q, KMOD_CAPS), {Byte('Q', 0)}},
      {"Caps Lock with Shift gives lower case", Tap(SDL_SCANCODE_Q, KMOD_CAPS | KMOD_LSHIFT), {Byte('q', 0x02)}},
      {"Caps Lock leaves digits alone", Tap(SDL_SCANCODE_1, KMOD_CAPS), {Byte('1')}},
      {"Shift digit", Tap(SDL_SCANCODE_2, KMOD_LSHIFT), {Byte('@', 0x02)}},
      {"zero and its shift", {Down(SDL_SCANCODE_0), Down(SDL_SCANCODE_0, KMOD_LSHIFT)}, {Byte('0'), Byte(')', 2)}},
      {"punctuation",
       {Down(SDL_SCANCODE_MINUS), Down(SDL_SCANCODE_EQUALS), Down(SDL_SCANCODE_LEFTBRACKET),
        Down(SDL_SCANCODE_RIGHTBRACKET), Down(SDL_SCANCODE_BACKSLASH), Down(SDL_SCANCODE_SEMICOLON),
        Down(SDL_SCANCODE_APOSTROPHE), Down(SDL_SCANCODE_GRAVE), Down(SDL_SCANCODE_COMMA), Down(SDL_SCANCODE_PERIOD),
        Down(SDL_SCANCODE_SLASH)},
       {Byte('-'), Byte('='), Byte('['), Byte(']'), Byte('\\'), Byte(';'), Byte('\''), Byte('`'), Byte(','), Byte('.'),
        Byte('/')}},
      {"shifted punctuation",
       {Down(SDL_SCANCODE_MINUS, KMOD_LSHIFT), Down(SDL_SCANCODE_APOSTROPHE, KMOD_LSHIFT),
        Down(SDL_SCANCODE_GRAVE, KMOD_LSHIFT), Down(SDL_SCANCODE_SLASH, KMOD_LSHIFT),
        Down(SDL_SCANCODE_BACKSLASH, KMOD_LSHIFT)},
       {Byte('_', 2), Byte('"', 2), Byte('~', 2), Byte('?', 2), Byte('|', 2)}},
      {"named keys",
       {Down(SDL_SCANCODE_RETURN), Down(SDL_SCANCODE_KP_ENTER), Down(SDL_SCANCODE_ESCAPE), Down(SDL_SCANCODE_BACKSPACE),
        Down(SDL_SCANCODE_TAB), Down(SDL_SCANCODE_SPACE)},
       {Byte(13), Byte(13), Byte(27), Byte(8), Byte(9), Byte(32)}},
      {"Shift+Space keeps the blank and shows Shift", Tap(SDL_SCANCODE_SPACE, KMOD_LSHIFT), {Byte(' ', 0x02)}},
      {"Alt+Space", Tap(SDL_SCANCODE_SPACE, KMOD_LALT), {Byte(' ', 0x08)}},
      {"cursor and editing keys",
       {Down(SDL_SCANCODE_UP), Down(SDL_SCANCODE_DOWN), Down(SDL_SCANCODE_LEFT), Down(SDL_SCANCODE_RIGHT),
        Down(SDL_SCANCODE_HOME), Down(SDL_SCANCODE_END), Down(SDL_SCANCODE_INSERT), Down(SDL_SCANCODE_DELETE),
        Down(SDL_SCANCODE_PAGEUP), Down(SDL_SCANCODE_PAGEDOWN)},
       {Ext(72), Ext(80), Ext(75), Ext(77), Ext(71), Ext(79), Ext(82), Ext(83), Ext(73), Ext(81)}},
      {"function keys",
       {Down(SDL_SCANCODE_F1), Down(SDL_SCANCODE_F2), Down(SDL_SCANCODE_F10), Down(SDL_SCANCODE_F11),
        Down(SDL_SCANCODE_F12)},
       {Ext(59), Ext(60), Ext(68), Ext(133), Ext(134)}},
      {"function keys with modifiers",
       {Down(SDL_SCANCODE_F1, KMOD_LSHIFT), Down(SDL_SCANCODE_F1, KMOD_LCTRL), Down(SDL_SCANCODE_F1, KMOD_LALT),
        Down(SDL_SCANCODE_F12, KMOD_LSHIFT), Down(SDL_SCANCODE_F11, KMOD_LALT)},
       {Ext(84, 2), Ext(94, 4), Ext(104, 8), Ext(136, 2), Ext(139, 8)}},
      {"Alt+B",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT), Down(SDL_SCANCODE_B, KMOD_LALT), Up(SDL_SCANCODE_B, KMOD_LALT),
        Up(SDL_SCANCODE_LALT)},
       {Ext(48, 0x08)}},
      {"Alt with the digit row",
       {Down(SDL_SCANCODE_1, KMOD_LALT), Down(SDL_SCANCODE_EQUALS, KMOD_LALT)},
       {Ext(120, 8), Ext(131, 8)}},
      {"Ctrl+letter gives the control code", Tap(SDL_SCANCODE_C, KMOD_LCTRL), {Byte(3, 0x04)}},
      {"Alt+Enter is kept by the window", Tap(SDL_SCANCODE_RETURN, KMOD_LALT), {}},
      {"Hanja key", Tap(SDL_SCANCODE_LANG2), {Byte(212)}},
      {"Hangul key is Shift+Space", Tap(SDL_SCANCODE_LANG1), {Byte(' ', 0x02)}},
      {"Right Alt tapped alone is the Hangul key",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT), Up(SDL_SCANCODE_RALT)},
       {Byte(' ', 0x02)}},
      {"AltGr tapped alone is the Hangul key too",
       {Down(SDL_SCANCODE_RALT, KMOD_MODE), Up(SDL_SCANCODE_RALT)},
       {Byte(' ', 0x02)}},
      {"Right Alt held long is still a tap",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT), Repeat(SDL_SCANCODE_RALT, KMOD_RALT), Up(SDL_SCANCODE_RALT)},
       {Byte(' ', 0x02)}},
      {"Right Alt held with a letter is Alt",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT), Down(SDL_SCANCODE_B, KMOD_RALT), Up(SDL_SCANCODE_B, KMOD_RALT),
        Up(SDL_SCANCODE_RALT)},
       {Ext(48, 0x08)}},
      {"Right Alt with Shift pressed between is no tap",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT), Down(SDL_SCANCODE_LSHIFT, KMOD_RALT | KMOD_LSHIFT),
        Up(SDL_SCANCODE_LSHIFT, KMOD_RALT), Up(SDL_SCANCODE_RALT)},
       {}},
      {"Right Ctrl tapped alone is the Hanja key",
       {Down(SDL_SCANCODE_RCTRL, KMOD_RCTRL), Up(SDL_SCANCODE_RCTRL)},
       {Byte(212)}},
      {"Right Ctrl held with a letter is Ctrl",
       {Down(SDL_SCANCODE_RCTRL, KMOD_RCTRL), Down(SDL_SCANCODE_A, KMOD_RCTRL), Up(SDL_SCANCODE_A, KMOD_RCTRL),
        Up(SDL_SCANCODE_RCTRL)},
       {Byte(1, 0x04)}},
      {"Left Alt tapped alone gives nothing", {Down(SDL_SCANCODE_LALT, KMOD_LALT), Up(SDL_SCANCODE_LALT)}, {}},
      {"Alt with keypad digits types the byte when Alt comes up",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT), Down(SDL_SCANCODE_KP_2, KMOD_LALT), Down(SDL_SCANCODE_KP_1, KMOD_LALT),
        Down(SDL_SCANCODE_KP_2, KMOD_LALT), Up(SDL_SCANCODE_LALT)},
       {Byte(212)}},
      {"keypad code with Num Lock on and a leading zero",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT | KMOD_NUM), Down(SDL_SCANCODE_KP_0, KMOD_LALT | KMOD_NUM),
        Down(SDL_SCANCODE_KP_6, KMOD_LALT | KMOD_NUM), Down(SDL_SCANCODE_KP_5, KMOD_LALT | KMOD_NUM),
        Up(SDL_SCANCODE_LALT, KMOD_NUM)},
       {Byte('A')}},
      {"keypad code above 255 wraps as on the PC",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT), Down(SDL_SCANCODE_KP_3, KMOD_LALT), Down(SDL_SCANCODE_KP_0, KMOD_LALT),
        Down(SDL_SCANCODE_KP_0, KMOD_LALT), Up(SDL_SCANCODE_LALT)},
       {Byte(300 % 256)}},
      {"keypad code with Right Alt is no Hangul tap",
       {Down(SDL_SCANCODE_RALT, KMOD_RALT), Down(SDL_SCANCODE_KP_1, KMOD_RALT), Down(SDL_SCANCODE_KP_2, KMOD_RALT),
        Down(SDL_SCANCODE_KP_8, KMOD_RALT), Up(SDL_SCANCODE_RALT)},
       {Byte(128)}},
      {"another key drops the keypad code",
       {Down(SDL_SCANCODE_LALT, KMOD_LALT), Down(SDL_SCANCODE_KP_6, KMOD_LALT), Down(SDL_SCANCODE_X, KMOD_LALT),
        Up(SDL_SCANCODE_LALT)},
       {Ext(45, 8)}},
      {"keypad with Num Lock on gives digits",
       {Down(SDL_SCANCODE_KP_7, KMOD_NUM), Down(SDL_SCANCODE_KP_0, KMOD_NUM), Down(SDL_SCANCODE_KP_PERIOD, KMOD_NUM),
        Down(SDL_SCANCODE_KP_PLUS, KMOD_NUM)},
       {Byte('7'), Byte('0'), Byte('.'), Byte('+')}},
      {"keypad with Num Lock off gives cursor keys",
       {Down(SDL_SCANCODE_KP_7), Down(SDL_SCANCODE_KP_8), Down(SDL_SCANCODE_KP_5), Down(SDL_SCANCODE_KP_2),
        Down(SDL_SCANCODE_KP_0), Down(SDL_SCANCODE_KP_PERIOD)},
       {Ext(71), Ext(72), Ext(80), Ext(82), Ext(83)}},
      {"Shift turns Num Lock round", {Down(SDL_SCANCODE_KP_8, KMOD_LSHIFT)}, {Byte('8', 2)}},
      {"keys without a code",
       {Down(SDL_SCANCODE_CAPSLOCK), Down(SDL_SCANCODE_LGUI), Down(SDL_SCANCODE_PRINTSCREEN)},
       {}},
  };
  // The whole list is compared, so an extra, missing or reordered key fails the case. EXPECT
  // rather than ASSERT lets the remaining cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(KeysOf(c.events), c.expected) << c.name;
}

TEST(KeyMap, AltLettersGiveTheirPcScanCodes) {
  // The PC keyboard's letter rows, each letter with its scan code.
  const std::vector<std::pair<std::string, int>> rows = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  // Codes rise by one along a row from its first letter. B is at index 4 of the row starting at
  // 44, which gives 48, the same code as in the Alt+B sequence.
  for (const auto& [letters, first] : rows) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      // SDL numbers the letter scancodes consecutively from A to Z, so the distance from 'A' finds
      // the key. This needs the row strings to be in capitals.
      const auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letters[i] - 'A'));
      // No press of Alt itself is sent; the modifier bit on the letter's event is enough.
      EXPECT_EQ(KeysOf({Down(key, KMOD_LALT)}), std::vector<std::string>{Ext(first + static_cast<int>(i), 8)})
          << "Alt+" << letters[i];
    }
  }
}

// Right Shift is 1, left Shift 2, Ctrl 4 and Alt 8, and keys held together add up.
TEST(KeyMap, ShiftStateBytesFollowTheModifiersHeld) {
  EXPECT_EQ(ShiftStateByte(ModifiersFromSdl(KMOD_LALT)), 0x08);
  EXPECT_EQ(ShiftStateByte(ModifiersFromSdl(KMOD_RALT)), 0x08);
  EXPECT_EQ(ShiftStateByte(ModifiersFromSdl(KMOD_RSHIFT)), 0x01);
  // Left Shift 2 plus Ctrl 4 makes 6.
  EXPECT_EQ(ShiftStateByte(ModifiersFromSdl(KMOD_LSHIFT | KMOD_RCTRL)), 0x06);
  // The lock keys affect which character is typed but leave the byte at zero.
  EXPECT_EQ(ShiftStateByte(ModifiersFromSdl(KMOD_CAPS | KMOD_NUM)), 0x00);
}

// Either Enter key counts with either Alt, while Enter with Ctrl or another key with Alt does not.
// The sequence table holds the other half of this rule: Alt+Enter gives no key code.
TEST(KeyMap, OnlyAltEnterTogglesFullScreen) {
  EXPECT_TRUE(IsFullscreenToggle(SDL_SCANCODE_RETURN, ModifiersFromSdl(KMOD_LALT)));
  EXPECT_TRUE(IsFullscreenToggle(SDL_SCANCODE_KP_ENTER, ModifiersFromSdl(KMOD_RALT)));
  EXPECT_FALSE(IsFullscreenToggle(SDL_SCANCODE_RETURN, ModifiersFromSdl(KMOD_LCTRL)));
  EXPECT_FALSE(IsFullscreenToggle(SDL_SCANCODE_B, ModifiersFromSdl(KMOD_LALT)));
}

TEST(KeyMap, ResetForgetsATapInProgress) {
  KeyMapper mapper;
  // This takes the mapper's own modifier bits directly, not SDL's, so no conversion is needed.
  mapper.Press(SDL_SCANCODE_RCTRL, ModRightCtrl, false);
  mapper.Reset();
  // Without the reset this press and release would be a lone Right Ctrl tap, which gives the Hanja
  // byte 212.
  EXPECT_FALSE(mapper.Release(SDL_SCANCODE_RCTRL, 0));
  // The same mapper goes on to a second kind of pending state, a keypad digit entered under Alt,
  // which the reset must drop too so that Alt's release types nothing.
  mapper.Press(SDL_SCANCODE_KP_9, ModLeftAlt, false);
  mapper.Reset();
  EXPECT_FALSE(mapper.Release(SDL_SCANCODE_LALT, 0));
}

}  // namespace
}  // namespace display
