// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/keymap.h"

#include <string>
#include <string_view>
#include <utility>

#include "display/key_table.h"

namespace display {
namespace {

constexpr unsigned AnyShift = ModLeftShift | ModRightShift;
constexpr unsigned AnyCtrl = ModLeftCtrl | ModRightCtrl;
constexpr unsigned AnyAlt = ModLeftAlt | ModRightAlt;

KeyPress Byte(int c, unsigned modifiers) { return {KeyCode::Of(c), ShiftStateByte(modifiers)}; }

KeyPress Extended(int scan, unsigned modifiers) { return {Scan(scan), ShiftStateByte(modifiers)}; }

// A named key's press with the modifiers held, or with its own where it has
// them (the Hangul key is Shift+Space whatever is held).
KeyPress NamedPress(const NamedKey& key, unsigned modifiers) {
  return {key.code, key.shift != 0 ? key.shift : ShiftStateByte(modifiers)};
}

// Ctrl, Shift, Alt and the Windows keys, left and right (usages 224..231).
bool IsModifier(int usage) { return usage >= UsageLeftCtrl && usage <= UsageLeftCtrl + 7; }

// The PC scan codes of the letters a..z, which Alt+letter returns.
constexpr int AltLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The digit row and the punctuation keys (usages 30..56, 100) of a US
// keyboard: the character without and with Shift, and the extended code of
// Alt with the key (0 where the PC gives none).
struct CharacterKey {
  char plain;
  char shifted;
  int altScan;
};

std::optional<CharacterKey> Character(int usage) {
  constexpr std::string_view plain = "1234567890.....-=[]\\\\;'`,./";
  constexpr std::string_view shifted = "!@#$%^&*()....._+{}||:\"~<>?";
  if (usage == UsageIntlBackslash) return CharacterKey{'\\', '|', 0};  // the extra key of ISO keyboards
  const int i = usage - Usage1;
  if (i < 0 || i >= static_cast<int>(plain.size()) || (usage >= UsageEnter && usage <= UsageSpace)) {
    return std::nullopt;
  }
  int altScan = 0;
  if (i < 10) altScan = 120 + i;   // Alt+1 .. Alt+0
  if (usage == 45) altScan = 130;  // Alt+-
  if (usage == 46) altScan = 131;  // Alt+=
  return CharacterKey{plain[i], shifted[i], altScan};
}

// The scan code of an F key (its scan alone given) with Alt, Ctrl or Shift:
// the PC numbers F1..F10 on in blocks of ten after the keys alone (Shift+F1
// is 84), F11 and F12 in pairs after theirs.
int FunctionKeyScan(int usage, int scan, unsigned modifiers) {
  const int level = modifiers & AnyAlt ? 3 : modifiers & AnyCtrl ? 2 : modifiers & AnyShift ? 1 : 0;
  if (level == 0) return scan;
  if (usage >= UsageF1 + 10) return scan + 2 * level;
  return scan + 15 + 10 * level;
}

// The numeric keypad used as cursor keys, by usage from UsageKeypad1 (1..9,
// 0, the point); none for the 5.
constexpr std::optional<KeyId> KeypadCursorKeys[11] = {
    KeyId::End,  KeyId::Down, KeyId::PageDown, KeyId::Left,   std::nullopt,  KeyId::Right,
    KeyId::Home, KeyId::Up,   KeyId::PageUp,   KeyId::Insert, KeyId::Delete,
};

std::optional<int> KeypadDigit(int usage) {
  if (usage == UsageKeypad0) return 0;
  if (usage >= UsageKeypad1 && usage < UsageKeypad0) return usage - UsageKeypad1 + 1;
  return std::nullopt;
}

std::optional<KeyPress> KeypadKey(int usage, unsigned modifiers) {
  if (usage >= UsageKeypadDivide && usage < UsageKeypad1) {
    if (usage == UsageKeypadEnter) return NamedPress(Named(KeyId::Enter), modifiers);
    return Byte("/*-+"[usage - UsageKeypadDivide], modifiers);
  }
  // Num Lock gives digits, Shift turns it round for the moment.
  const bool numeric = ((modifiers & ModNumLock) != 0) != ((modifiers & AnyShift) != 0);
  if (numeric) {
    if (auto digit = KeypadDigit(usage)) return Byte('0' + *digit, modifiers);
    return Byte('.', modifiers);
  }
  const auto key = KeypadCursorKeys[usage - UsageKeypad1];
  if (!key) return std::nullopt;
  return NamedPress(Named(*key), modifiers);
}

std::optional<KeyPress> LetterKey(int usage, unsigned modifiers) {
  const int i = usage - UsageA;
  if (modifiers & AnyAlt) return Extended(AltLetterScan[i], modifiers);
  if (modifiers & AnyCtrl) return Byte(i + 1, modifiers);
  // Caps Lock changes the letter's case; the shift state stays as held.
  const bool upper = ((modifiers & AnyShift) != 0) != ((modifiers & ModCapsLock) != 0);
  return Byte((upper ? 'A' : 'a') + i, modifiers);
}

std::optional<KeyPress> CharacterKeyPress(const CharacterKey& key, unsigned modifiers) {
  if (modifiers & AnyAlt) {
    if (key.altScan == 0) return std::nullopt;
    return Extended(key.altScan, modifiers);
  }
  if (modifiers & AnyCtrl) return std::nullopt;
  return Byte(modifiers & AnyShift ? key.shifted : key.plain, modifiers);
}

std::optional<KeyPress> MapKey(int usage, unsigned modifiers) {
  if (usage >= UsageA && usage < UsageA + 26) return LetterKey(usage, modifiers);
  if (auto key = Character(usage)) return CharacterKeyPress(*key, modifiers);
  if (const auto key = NamedKeyOfUsage(usage)) {
    if (usage >= UsageF1 && usage <= UsageF12) {
      return Extended(FunctionKeyScan(usage, static_cast<unsigned char>(key->code[1]), modifiers), modifiers);
    }
    return NamedPress(*key, modifiers);
  }
  if (usage >= UsageKeypadDivide && usage <= UsageKeypadPeriod) return KeypadKey(usage, modifiers);
  return std::nullopt;
}

// Browser key names of the keys that are not letters or digits, with their
// usage codes; letters (KeyA..KeyZ), digits (Digit0..Digit9), function keys
// (F1..F12) and keypad digits (Numpad0..Numpad9) follow from their names.
constexpr std::pair<std::string_view, int> BrowserKeyNames[] = {
    {"Enter", UsageEnter},
    {"Escape", UsageEscape},
    {"Backspace", UsageBackspace},
    {"Tab", UsageTab},
    {"Space", UsageSpace},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"IntlHash", 50},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"Insert", UsageInsert},
    {"Home", UsageHome},
    {"PageUp", UsagePageUp},
    {"Delete", UsageDelete},
    {"End", UsageEnd},
    {"PageDown", UsagePageDown},
    {"ArrowRight", UsageRight},
    {"ArrowLeft", UsageLeft},
    {"ArrowDown", UsageDown},
    {"ArrowUp", UsageUp},
    {"NumLock", 83},
    {"NumpadDivide", UsageKeypadDivide},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", UsageKeypadEnter},
    {"NumpadDecimal", UsageKeypadPeriod},
    {"IntlBackslash", UsageIntlBackslash},
    {"Lang1", UsageLang1},
    {"HangulMode", UsageLang1},
    {"Lang2", UsageLang2},
    {"HanjaMode", UsageLang2},
    {"ControlLeft", UsageLeftCtrl},
    {"ShiftLeft", UsageLeftShift},
    {"AltLeft", UsageLeftAlt},
    {"MetaLeft", UsageLeftAlt + 1},
    {"ControlRight", UsageRightCtrl},
    {"ShiftRight", UsageRightShift},
    {"AltRight", UsageRightAlt},
    {"MetaRight", UsageRightAlt + 1},
};

// The number n of a name "<prefix>n" with n in low..high, or -1.
int NumberAfter(std::string_view name, std::string_view prefix, int low, int high) {
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 2) return -1;
  int n = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  // "F01" and the like are no key names.
  if (name[prefix.size()] == '0' && name.size() > prefix.size() + 1) return -1;
  return n >= low && n <= high ? n : -1;
}

}  // namespace

int UsageFromKeyName(std::string_view name) {
  if (name.size() == 4 && name.starts_with("Key") && name[3] >= 'A' && name[3] <= 'Z') return UsageA + (name[3] - 'A');
  if (const int d = NumberAfter(name, "Digit", 0, 9); d >= 0) return d == 0 ? Usage1 + 9 : Usage1 + d - 1;
  if (const int f = NumberAfter(name, "F", 1, 12); f >= 0) return UsageF1 + f - 1;
  if (const int k = NumberAfter(name, "Numpad", 0, 9); k >= 0) return k == 0 ? UsageKeypad0 : UsageKeypad1 + k - 1;
  for (const auto& [keyName, usage] : BrowserKeyNames) {
    if (keyName == name) return usage;
  }
  return 0;
}

unsigned ModifierOfUsage(int usage) {
  switch (usage) {
    case UsageLeftShift:
      return ModLeftShift;
    case UsageRightShift:
      return ModRightShift;
    case UsageLeftCtrl:
      return ModLeftCtrl;
    case UsageRightCtrl:
      return ModRightCtrl;
    case UsageLeftAlt:
      return ModLeftAlt;
    case UsageRightAlt:
      return ModRightAlt;
    default:
      return 0;
  }
}

std::uint8_t ShiftStateByte(unsigned modifiers) {
  std::uint8_t state = 0;
  if (modifiers & ModRightShift) state |= ShiftRight;
  if (modifiers & ModLeftShift) state |= ShiftLeft;
  if (modifiers & AnyCtrl) state |= ShiftCtrl;
  if (modifiers & AnyAlt) state |= ShiftAlt;
  return state;
}

bool TypedWithShift(char c) {
  if (c >= 'A' && c <= 'Z') return true;
  for (int usage = Usage1; usage <= UsageIntlBackslash; ++usage) {
    const auto key = Character(usage);
    if (key && key->shifted == c && key->plain != c) return true;
  }
  return false;
}

bool IsFullscreenToggle(int usage, unsigned modifiers) {
  return (usage == UsageEnter || usage == UsageKeypadEnter) && (modifiers & AnyAlt) != 0;
}

std::optional<KeyPress> KeyMapper::Press(int usage, unsigned modifiers, bool repeat) {
  if (repeat && usage == tapCandidate_) return std::nullopt;
  tapCandidate_ = !repeat && (usage == UsageRightAlt || usage == UsageRightCtrl) ? usage : 0;
  if (IsModifier(usage)) return std::nullopt;
  if (modifiers & AnyAlt) {
    if (auto digit = KeypadDigit(usage)) {
      altCode_ = ((altCode_ < 0 ? 0 : altCode_) * 10 + *digit) % 256;
      return std::nullopt;
    }
  }
  altCode_ = -1;
  if (IsFullscreenToggle(usage, modifiers)) return std::nullopt;
  return MapKey(usage, modifiers);
}

std::optional<KeyPress> KeyMapper::Release(int usage, unsigned modifiers) {
  if (usage == tapCandidate_) {
    tapCandidate_ = 0;
    return NamedPress(Named(usage == UsageRightAlt ? KeyId::ShiftSpace : KeyId::Hanja), modifiers);
  }
  if ((usage == UsageLeftAlt || usage == UsageRightAlt) && (modifiers & AnyAlt) == 0 && altCode_ >= 0) {
    const int code = altCode_;
    altCode_ = -1;
    return Byte(code, modifiers);
  }
  return std::nullopt;
}

void KeyMapper::Reset() {
  tapCandidate_ = 0;
  altCode_ = -1;
}

}  // namespace display
