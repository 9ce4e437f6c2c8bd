// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Turns host key events into the PC key codes the program reads. Keys are
// named by their physical position as USB HID keyboard usage codes (the
// numbering SDL scancodes use) and mapped as on a US PC keyboard, so the
// Korean two-set layout, which is defined by key positions, comes out right
// whatever layout the host has chosen.
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/backend.h"

namespace display {

// Modifier keys held and lock keys on, as the host reports them with every
// key event (the state after the event).
enum KeyModifier : unsigned {
  ModLeftShift = 1u << 0,
  ModRightShift = 1u << 1,
  ModLeftCtrl = 1u << 2,
  ModRightCtrl = 1u << 3,
  ModLeftAlt = 1u << 4,
  ModRightAlt = 1u << 5,
  ModCapsLock = 1u << 6,
  ModNumLock = 1u << 7,
};

// USB HID usage codes of the keys treated one by one; letters run from
// UsageA to UsageA + 25, the digit row from Usage1 (1..9, then 0).
enum KeyUsage : int {
  UsageA = 4,
  Usage1 = 30,
  UsageEnter = 40,
  UsageEscape = 41,
  UsageBackspace = 42,
  UsageTab = 43,
  UsageSpace = 44,
  UsageF1 = 58,
  UsageF12 = 69,
  UsageInsert = 73,
  UsageHome = 74,
  UsagePageUp = 75,
  UsageDelete = 76,
  UsageEnd = 77,
  UsagePageDown = 78,
  UsageRight = 79,
  UsageLeft = 80,
  UsageDown = 81,
  UsageUp = 82,
  UsageKeypadDivide = 84,
  UsageKeypadEnter = 88,
  UsageKeypad1 = 89,
  UsageKeypad0 = 98,
  UsageKeypadPeriod = 99,
  UsageIntlBackslash = 100,  // the extra key of ISO keyboards
  UsageLang1 = 144,          // the Korean keyboard's Hangul/English key
  UsageLang2 = 145,          // the Korean keyboard's Hanja key
  UsageLeftCtrl = 224,
  UsageLeftShift = 225,
  UsageLeftAlt = 226,
  UsageRightCtrl = 228,
  UsageRightShift = 229,
  UsageRightAlt = 230,
};

// The usage code of a key named as a browser names its position in
// KeyboardEvent.code ("KeyA", "Digit1", "ArrowUp", "Lang1", ...), or 0 for
// a name the key map has no key for. The names of the Korean keyboard's two
// keys as KeyboardEvent.key gives them ("HangulMode", "HanjaMode") count
// too, for browsers that leave their code unidentified.
int UsageFromKeyName(std::string_view name);

// The modifier bit (KeyModifier) a modifier key sets while it is held, or
// 0 for every other key; for hosts that report held keys one by one.
unsigned ModifierOfUsage(int usage);

// The shift state byte for a modifier set: bit 0 right Shift, bit 1 left
// Shift, bit 2 Ctrl, bit 3 Alt.
std::uint8_t ShiftStateByte(unsigned modifiers);

// Whether a character is typed with Shift on a US PC keyboard.
bool TypedWithShift(char c);

// Alt+Enter, which the window keeps for itself to switch full screen.
bool IsFullscreenToggle(int usage, unsigned modifiers);

// The key map with the little state some keys need: Alt plus keypad digits
// typing a byte code, and Right Alt or Right Ctrl tapped alone acting as the
// Hangul or Hanja key.
class KeyMapper {
 public:
  // A key went down (`repeat` when the host repeats a held key); returns
  // the key press the program sees, if the key gives one.
  std::optional<KeyPress> Press(int usage, unsigned modifiers, bool repeat);
  // A key came up; `modifiers` no longer hold it.
  std::optional<KeyPress> Release(int usage, unsigned modifiers);
  // Forgets a tap or keypad code in progress (the window lost the keyboard).
  void Reset();

 private:
  int tapCandidate_ = 0;  // Right Alt or Right Ctrl while nothing else was pressed
  int altCode_ = -1;      // the keypad code typed so far with Alt held, or -1
};

}  // namespace display
