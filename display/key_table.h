// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The keys that have a name, one row a key: the name the program's screens
// compare with (display/keys.h), the token a replay script types it with,
// its key code, and the host key the key map gives it for.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "display/backend.h"
#include "display/keymap.h"

namespace display {

// The bits of the shift state byte that comes with every key press.
enum ShiftBit : std::uint8_t {
  ShiftRight = 0x01,
  ShiftLeft = 0x02,
  ShiftCtrl = 0x04,
  ShiftAlt = 0x08,
};

// The rows of NamedKeys, in its order.
enum class KeyId : std::uint8_t {
  Enter,
  Esc,
  Tab,
  Backspace,
  Space,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  CtrlY,
  CtrlZ,
  AltB,
  ShiftSpace,
  AltSpace,
  Hanja,
};

struct NamedKey {
  KeyId id;
  // The key's token in a replay script; empty for a key the scripts type
  // by its code.
  std::string_view token;
  // One byte, or 0 and the PC scan code, as PollKey returns it.
  KeyCode code;
  // The shift state a script's press of the key carries: the modifiers
  // that are part of the key.
  std::uint8_t shift;
  // The host key (KeyUsage) that gives this key code by itself, or 0 for a
  // key the key map makes from a modifier and another key.
  int usage;
};

constexpr KeyCode Scan(int scan) { return KeyCode::Of('\0', scan); }

inline constexpr NamedKey NamedKeys[] = {
    {KeyId::Enter, "Enter", "\r", 0, UsageEnter},
    {KeyId::Esc, "Esc", "\x1b", 0, UsageEscape},
    {KeyId::Tab, "Tab", "\t", 0, UsageTab},
    {KeyId::Backspace, "Backspace", "\b", 0, UsageBackspace},
    {KeyId::Space, "Space", " ", 0, UsageSpace},
    {KeyId::Up, "Up", Scan(72), 0, UsageUp},
    {KeyId::Down, "Down", Scan(80), 0, UsageDown},
    {KeyId::Left, "Left", Scan(75), 0, UsageLeft},
    {KeyId::Right, "Right", Scan(77), 0, UsageRight},
    {KeyId::Home, "Home", Scan(71), 0, UsageHome},
    {KeyId::End, "End", Scan(79), 0, UsageEnd},
    {KeyId::PageUp, "PageUp", Scan(73), 0, UsagePageUp},
    {KeyId::PageDown, "PageDown", Scan(81), 0, UsagePageDown},
    {KeyId::Insert, "Insert", Scan(82), 0, UsageInsert},
    {KeyId::Delete, "Delete", Scan(83), 0, UsageDelete},
    {KeyId::F1, "F1", Scan(59), 0, UsageF1},
    {KeyId::F2, "F2", Scan(60), 0, UsageF1 + 1},
    {KeyId::F3, "F3", Scan(61), 0, UsageF1 + 2},
    {KeyId::F4, "F4", Scan(62), 0, UsageF1 + 3},
    {KeyId::F5, "F5", Scan(63), 0, UsageF1 + 4},
    {KeyId::F6, "F6", Scan(64), 0, UsageF1 + 5},
    {KeyId::F7, "F7", Scan(65), 0, UsageF1 + 6},
    {KeyId::F8, "F8", Scan(66), 0, UsageF1 + 7},
    {KeyId::F9, "F9", Scan(67), 0, UsageF1 + 8},
    {KeyId::F10, "F10", Scan(68), 0, UsageF1 + 9},
    {KeyId::F11, "F11", Scan(133), 0, UsageF1 + 10},
    {KeyId::F12, "F12", Scan(134), 0, UsageF12},
    // Ctrl with a letter: the letter's place in the alphabet.
    {KeyId::CtrlY, "Ctrl+Y", "\x19", ShiftCtrl, 0},
    {KeyId::CtrlZ, "Ctrl+Z", "\x1a", ShiftCtrl, 0},
    {KeyId::AltB, "Alt+B", Scan(48), ShiftAlt, 0},
    // What the Korean keyboard's Hangul/English key gives.
    {KeyId::ShiftSpace, "Shift+Space", " ", ShiftLeft, UsageLang1},
    {KeyId::AltSpace, "Alt+Space", " ", ShiftAlt, 0},
    // The Hanja key: starts a two-key input of a two-byte code, this byte
    // and the next key.
    {KeyId::Hanja, "", "\xD4", 0, UsageLang2},
};

static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(NamedKeys); ++i) {
        if (static_cast<std::size_t>(NamedKeys[i].id) != i) return false;
      }
      return true;
    }(),
    "every row of NamedKeys stands at its KeyId");

constexpr const NamedKey& Named(KeyId id) { return NamedKeys[static_cast<std::size_t>(id)]; }

// The row a replay script names by `token`, if any.
constexpr std::optional<NamedKey> NamedKeyOfToken(std::string_view token) {
  for (const NamedKey& key : NamedKeys) {
    if (!token.empty() && key.token == token) return key;
  }
  return std::nullopt;
}

// The row of the key a host key gives by itself, if any.
constexpr std::optional<NamedKey> NamedKeyOfUsage(int usage) {
  for (const NamedKey& key : NamedKeys) {
    if (usage != 0 && key.usage == usage) return key;
  }
  return std::nullopt;
}

}  // namespace display
