// SPDX-License-Identifier: GPL-2.0-or-later
// Browser key names (KeyboardEvent.code) through the shared key map: the
// PC key code each physical key gives, and the names that are no key. And
// the named keys' table held to its users: the replay scripts' tokens, the
// key map and the program's key constants give the same codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "display/key_table.h"
#include "display/keymap.h"
#include "display/keys.h"
#include "display/script.h"

namespace display {
namespace {

// Turns browser key names into usage numbers, feeds those with a set of modifier bits to a
// KeyMapper, and compares the code and shift state that come out with fixed tables. The first
// tests go through the key map alone. The later ones lead the same key along separate paths, a
// script token through ParseScript and a chord through the mapper, and hold both to the named
// keys' table. A mapper sees presses in order, so modifiers are pressed before the key they
// change, and separate cases use separate mappers.
struct NamedPress {
  std::vector<std::string> held;  // modifier keys pressed first, by name
  std::string name;
  unsigned locks = 0;  // ModCapsLock, ModNumLock
  std::string code;
  std::uint8_t shift = 0;
};

// The braces make a string from two characters, so the leading NUL counts; built from a C string
// it would end there and be empty. The cast is needed because braces refuse a narrowing from int,
// and it keeps the byte of scan codes above 127, such as 134 for F12.
std::string Ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

// The shift state is not always the held modifiers: Lang1 with nothing held gives a space with
// 0x02. Caps Lock changes the letter but not the state, so ShiftLeft and KeyQ under ModCapsLock
// give "q" with 0x02. ModNumLock decides between digit and cursor key on the keypad: Numpad7 with
// it gives "7", Numpad8 without it gives the code of ArrowUp.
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
    // A new mapper for each case, so that no key held in one case can colour the next.
    KeyMapper mapper;
    unsigned modifiers = c.locks;
    for (const std::string& held : c.held) {
      const int usage = UsageFromKeyName(held);
      ASSERT_NE(ModifierOfUsage(usage), 0u) << held;
      // The bit goes in before the press, so the mapper is told of a modifier as already down at
      // its own press.
      modifiers |= ModifierOfUsage(usage);
      EXPECT_FALSE(mapper.Press(usage, modifiers, false)) << "a modifier alone gives no key";
    }
    const int usage = UsageFromKeyName(c.name);
    ASSERT_NE(usage, 0);
    EXPECT_EQ(ModifierOfUsage(usage), 0u);
    const auto key = mapper.Press(usage, modifiers, false);
    // An assertion that ends the test here, since the lines below dereference the optional.
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, c.code);
    EXPECT_EQ(key->shift, c.shift);
  }
}

// The press must give nothing because a chord may still follow: ControlRight and then KeyZ is
// Ctrl+Z in the table further down. The key comes from the release, when no other key was pressed
// in between. Its shift state belongs to the key given: AltRight reports 0x02 with its space, not
// an Alt bit.
TEST(KeyNames, RightAltAndRightCtrlTappedAloneAreTheHangulAndHanjaKeys) {
  for (const auto& [name, code, shift] : {std::tuple{"AltRight", " ", 0x02}, std::tuple{"ControlRight", "\xd4", 0}}) {
    SCOPED_TRACE(name);
    KeyMapper mapper;
    const int usage = UsageFromKeyName(name);
    const unsigned bit = ModifierOfUsage(usage);
    ASSERT_NE(bit, 0u);
    EXPECT_FALSE(mapper.Press(usage, bit, false));
    // The modifiers are 0 here because the released key no longer counts as held.
    const auto key = mapper.Release(usage, 0);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->code, code);
    EXPECT_EQ(key->shift, shift);
  }
}

// Zero is the answer for no key. The names are near misses: a wrong case, a letter or digit too
// many or too few, function keys outside F1 to F12, a leading zero and a trailing space.
TEST(KeyNames, NamesOfNoKeyGiveZero) {
  for (const char* name : {"", "Key", "Keya", "KeyAB", "Digit", "Digit10", "F0", "F13", "F01", "F1 ", "Numpad10",
                           "Numpad", "Unidentified", "MediaPlayPause", "enter", "Power"}) {
    EXPECT_EQ(UsageFromKeyName(name), 0) << '"' << name << '"';
  }
}

// The press a chord of browser-named keys gives, held down in order.
std::optional<KeyPress> ChordPress(const std::vector<std::string>& names) {
  KeyMapper mapper;
  unsigned modifiers = 0;
  std::optional<KeyPress> key;
  for (const std::string& name : names) {
    const int usage = UsageFromKeyName(name);
    modifiers |= ModifierOfUsage(usage);
    // Each press overwrites the last result, so the answer is that of the final name, and an empty
    // list gives no key. Nothing is released, so earlier names stay held: ControlLeft and then
    // KeyY ends with the Ctrl+Y code.
    key = mapper.Press(usage, modifiers, false);
  }
  return key;
}

KeyPress ScriptPress(const std::string& script) {
  const std::vector<ScriptStep> steps = ParseScript(script, "test.keys");
  if (steps.size() != 1 || steps[0].kind != ScriptStep::Kind::Key) {
    // ADD_FAILURE rather than an ASSERT macro, which would need a function returning void. The
    // caller goes on with a default key press.
    ADD_FAILURE() << script << ": not one key";
    return {};
  }
  return steps[0].key;
}

// Every named key: its replay token, as outside scripts write it, the host
// keys that type it, and the code and shift state both give.
struct NamedCase {
  std::string token;
  // Modifiers come first and the key itself last, because ChordPress returns the last press. The
  // list must not be empty, as the trace message reads its last name.
  std::vector<std::string> chord;
  std::string code;
  std::uint8_t shift;
};

// Built on the first call and then shared by the tests that read it, so the reference stays valid.
// A token may stand here twice when two chords type it: Shift+Space is both ShiftLeft with Space
// and Lang1.
const std::vector<NamedCase>& NamedCases() {
  static const std::vector<NamedCase> cases = {
      {"Enter", {"Enter"}, "\r", 0},
      {"Esc", {"Escape"}, "\x1b", 0},
      {"Tab", {"Tab"}, "\t", 0},
      {"Backspace", {"Backspace"}, "\b", 0},
      {"Space", {"Space"}, " ", 0},
      {"Up", {"ArrowUp"}, Ext(72), 0},
      {"Down", {"ArrowDown"}, Ext(80), 0},
      {"Left", {"ArrowLeft"}, Ext(75), 0},
      {"Right", {"ArrowRight"}, Ext(77), 0},
      {"Home", {"Home"}, Ext(71), 0},
      {"End", {"End"}, Ext(79), 0},
      {"PageUp", {"PageUp"}, Ext(73), 0},
      {"PageDown", {"PageDown"}, Ext(81), 0},
      {"Insert", {"Insert"}, Ext(82), 0},
      {"Delete", {"Delete"}, Ext(83), 0},
      {"F1", {"F1"}, Ext(59), 0},
      {"F2", {"F2"}, Ext(60), 0},
      {"F3", {"F3"}, Ext(61), 0},
      {"F4", {"F4"}, Ext(62), 0},
      {"F5", {"F5"}, Ext(63), 0},
      {"F6", {"F6"}, Ext(64), 0},
      {"F7", {"F7"}, Ext(65), 0},
      {"F8", {"F8"}, Ext(66), 0},
      {"F9", {"F9"}, Ext(67), 0},
      {"F10", {"F10"}, Ext(68), 0},
      {"F11", {"F11"}, Ext(133), 0},
      {"F12", {"F12"}, Ext(134), 0},
      {"Ctrl+Y", {"ControlLeft", "KeyY"}, "\x19", 0x04},
      {"Ctrl+Z", {"ControlRight", "KeyZ"}, "\x1a", 0x04},
      {"Alt+B", {"AltLeft", "KeyB"}, Ext(48), 0x08},
      {"Shift+Space", {"ShiftLeft", "Space"}, " ", 0x02},
      {"Shift+Space", {"Lang1"}, " ", 0x02},
      {"Alt+Space", {"AltLeft", "Space"}, " ", 0x08},
  };
  return cases;
}

TEST(NamedKeys, ScriptTokensTheKeyMapAndTheTableGiveTheSameKeys) {
  for (const NamedCase& c : NamedCases()) {
    SCOPED_TRACE(c.token + " / " + c.chord.back());
    const auto row = NamedKeyOfToken(c.token);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->code, c.code);
    EXPECT_EQ(row->shift, c.shift);
    const KeyPress scripted = ScriptPress(c.token);
    EXPECT_EQ(scripted.code, c.code);
    EXPECT_EQ(scripted.shift, c.shift);
    // The script token for closing carries the code of Esc too and differs from it by this flag,
    // so comparing the codes would not tell them apart.
    EXPECT_FALSE(scripted.closeRequest);
    const auto typed = ChordPress(c.chord);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->code, c.code);
    EXPECT_EQ(typed->shift, c.shift);
  }
}

// Goes the other way from the test above: that one starts at the list and looks for rows, this one
// starts at the rows and looks for the list. A row added to the table with a new token fails here
// until the list has it.
TEST(NamedKeys, EveryRowIsAKeyOfTheScriptsOrOfTheKeyMap) {
  // A row with a token is one of the tokens above: the scripts' tokens
  // change only with the list above.
  for (const NamedKey& row : NamedKeys) {
    SCOPED_TRACE(static_cast<int>(row.id));
    // A row with neither a token nor a usage could be reached by no script and no host key.
    EXPECT_TRUE(!row.token.empty() || row.usage != 0);
    if (!row.token.empty()) {
      EXPECT_TRUE(std::ranges::any_of(NamedCases(), [&](const NamedCase& c) { return c.token == row.token; }));
      // If two rows shared a token, the lookup could return just one of them, and the other row
      // would fail this comparison.
      EXPECT_EQ(NamedKeyOfToken(row.token)->id, row.id) << "tokens are unique";
    }
    if (row.usage != 0) {
      // The host key alone gives the row's code, with the row's shift state.
      const auto key = KeyMapper().Press(row.usage, 0, false);
      ASSERT_TRUE(key);
      EXPECT_EQ(key->code, row.code);
      EXPECT_EQ(key->shift, row.shift);
    }
  }
  EXPECT_EQ(Named(KeyId::Hanja).code, "\xd4");
  EXPECT_EQ(ChordPress({"Lang2"})->code, "\xd4");
  // A row may have an empty token, so the lookup must refuse an empty name and not match such a
  // row.
  EXPECT_FALSE(NamedKeyOfToken(""));
  EXPECT_FALSE(NamedKeyOfToken("close")) << "the close request is the script's own token, not a key";
}

TEST(NamedKeys, TheProgramsKeyConstantsAreTheirRows) {
  const std::vector<std::pair<std::string, std::string>> constants = {
      {keys::Enter, "Enter"},   {keys::Esc, "Esc"},       {keys::Backspace, "Backspace"},
      {keys::Tab, "Tab"},       {keys::Space, "Space"},   {keys::Up, "Up"},
      {keys::Down, "Down"},     {keys::Left, "Left"},     {keys::Right, "Right"},
      {keys::Home, "Home"},     {keys::End, "End"},       {keys::Insert, "Insert"},
      {keys::Delete, "Delete"}, {keys::PageUp, "PageUp"}, {keys::PageDown, "PageDown"},
      {keys::F1, "F1"},         {keys::F3, "F3"},         {keys::CtrlY, "Ctrl+Y"},
      {keys::CtrlZ, "Ctrl+Z"},  {keys::AltB, "Alt+B"},
  };
  for (const auto& [constant, token] : constants) EXPECT_EQ(ScriptPress(token).code, constant) << token;
  EXPECT_EQ(keys::SymbolKey, 0xD4);
  // 212 is 0xD4 in decimal, the same byte as SymbolKey.
  EXPECT_EQ(ScriptPress("byte:212").code, ChordPress({"Lang2"})->code) << "the Hanja key starts a symbol code";
}

// A string in a script types each printable character as the key map does
// from the main keys of a US keyboard (not the keypad, whose * and + need
// no Shift): with Shift exactly where the host key needs it.
TEST(NamedKeys, ScriptStringsTypeCharactersWithTheKeyMapsShift) {
  std::map<std::string, std::uint8_t> typedWith;  // character -> least shift state that types it
  // Starts at 1 because usage 0 stands for no key.
  for (int usage = 1; usage < 256; ++usage) {
    if (usage >= UsageKeypadDivide && usage <= UsageKeypadPeriod) continue;
    for (const unsigned held : {0u, unsigned{ModLeftShift}}) {
      const auto key = KeyMapper().Press(usage, held, false);
      // Skips usages that give nothing and the two-byte codes of keys such as the arrows.
      if (!key || key->code.size() != 1) continue;
      const auto [at, added] = typedWith.emplace(key->code.str(), key->shift);
      // Keeps the smaller state when several presses give one character. Space comes out with 0
      // when typed alone and with 0x02 under Shift, so 0 stays.
      if (!added) at->second = std::min(at->second, key->shift);
    }
  }
  for (char c = ' '; c <= '~'; ++c) {
    SCOPED_TRACE(std::string(1, c));
    // The quote and the backslash need a backslash before them inside a script string; other
    // characters stand as they are.
    const std::string quoted = c == '"' || c == '\\' ? std::string{'\\', c} : std::string(1, c);
    const KeyPress scripted = ScriptPress('"' + quoted + '"');
    EXPECT_EQ(scripted.code, std::string(1, c));
    // Must come before the lookup by index below, which would add a missing character with state 0
    // and let an unshifted one pass.
    ASSERT_TRUE(typedWith.contains(std::string(1, c)));
    EXPECT_EQ(scripted.shift, typedWith[std::string(1, c)]);
  }
}

}  // namespace
}  // namespace display
