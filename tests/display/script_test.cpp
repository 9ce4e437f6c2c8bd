// SPDX-License-Identifier: GPL-2.0-or-later
// Key scripts: every token kind, typed strings with Shift and Caps Lock, and
// errors that name the script, the line and the token.
#include "display/script.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace display {
namespace {

// A step written as text: "key:<code bytes>/<shift>", "wait:N" or "shot:NAME".
std::string Describe(const ScriptStep& s) {
  switch (s.kind) {
    case ScriptStep::Kind::Key:
      // The shift state is written in decimal, so Alt, 0x08, shows as 8. The close suffix keeps
      // the close request apart from a plain Esc, which has the same code and shift state.
      return "key:" + s.key.code.str() + "/" + std::to_string(s.key.shift) + (s.key.closeRequest ? "/close" : "");
    case ScriptStep::Kind::Wait:
      return "wait:" + std::to_string(s.polls);
    case ScriptStep::Kind::Shot:
      return "shot:" + s.name;
  }
  // Reached by a kind outside the enumeration; no expected step has this text.
  return "?";
}

std::vector<std::string> Steps(const std::string& text) {
  std::vector<std::string> out;
  for (const ScriptStep& s : ParseScript(text, "test.keys")) out.push_back(Describe(s));
  return out;
}

// Builds the same text as Describe does for a key, so expected and parsed steps compare as
// strings.
std::string Key(const std::string& code, int shift = 0) { return "key:" + code + "/" + std::to_string(shift); }
std::string Ext(int scan, int shift = 0) { return Key(std::string{'\0', static_cast<char>(scan)}, shift); }

// The edges of the number tokens are here: byte takes 0 to 255, ext:0 still gives two bytes, and
// wait:0 is kept as a step of no polls. An empty script gives no steps, and spaces, tabs and line
// ends between tokens leave none behind.
TEST(ParseScript, EveryTokenKind) {
  struct Case {
    const char* script;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"Enter Esc Tab Backspace Space", {Key("\r"), Key("\x1b"), Key("\t"), Key("\b"), Key(" ")}},
      {"Up Down Left Right Home End Insert Delete",
       {Ext(72), Ext(80), Ext(75), Ext(77), Ext(71), Ext(79), Ext(82), Ext(83)}},
      {"F1 F2 F9 F10 F11 F12", {Ext(59), Ext(60), Ext(67), Ext(68), Ext(133), Ext(134)}},
      {"Alt+B Shift+Space Alt+Space", {Ext(48, 0x08), Key(" ", 0x02), Key(" ", 0x08)}},
      {"PageUp PageDown Ctrl+Z Ctrl+Y", {Ext(73), Ext(81), Key("\x1a", 0x04), Key("\x19", 0x04)}},
      {"close Esc", {Key("\x1b") + "/close", Key("\x1b")}},
      {"byte:0 byte:212 byte:255", {Key(std::string(1, '\0')), Key("\xD4"), Key("\xFF")}},
      {"ext:0 ext:59", {Ext(0), Ext(59)}},
      {"wait:0 wait:200", {"wait:0", "wait:200"}},
      {"shot:menu shot:final-1", {"shot:menu", "shot:final-1"}},
      {"", {}},
      {" \t\r\n Enter\n\n  Esc \n", {Key("\r"), Key("\x1b")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Steps(c.script), c.steps) << c.script;
}

// CapsLock gives no step of its own but switches the lock for the strings after it. With it on,
// "aB1" becomes A with shift 0, b with shift 2 and an unchanged 1; the second CapsLock turns it
// off, so "c" stays small. A closing quote ends its token, so Enter may follow without a space.
TEST(ParseScript, StringsAreTypedWithShiftAndCapsLock) {
  struct Case {
    const char* script;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {R"("aB1")", {Key("a"), Key("B", 2), Key("1")}},
      {R"("!@ ~?_")", {Key("!", 2), Key("@", 2), Key(" "), Key("~", 2), Key("?", 2), Key("_", 2)}},
      {R"("-=[];',./`")",
       {Key("-"), Key("="), Key("["), Key("]"), Key(";"), Key("'"), Key(","), Key("."), Key("/"), Key("`")}},
      {R"("\"\\")", {Key("\"", 2), Key("\\")}},
      {R"("")", {}},
      // Caps Lock turns the case of letters round; the shift state stays as typed.
      {R"(CapsLock "aB1" CapsLock "c")", {Key("A"), Key("b", 2), Key("1"), Key("c")}},
      {R"("a"Enter)", {Key("a"), Key("\r")}},
  };
  for (const Case& c : cases) EXPECT_EQ(Steps(c.script), c.steps) << c.script;
}

TEST(ParseScript, ErrorsNameTheScriptTheLineAndTheToken) {
  struct Case {
    const char* script;
    const char* message;  // a part of the error message
  };
  const std::vector<Case> cases = {
      {"Enter\nFoo", "test.keys:2: bad token 'Foo'"},
      {"enter", "test.keys:1: bad token 'enter'"},
      {"byte:256", "bad token 'byte:256'"},
      {"byte:-1", "bad token 'byte:-1'"},
      {"byte:", "bad token 'byte:'"},
      {"byte:1x", "bad token 'byte:1x'"},
      {"ext:300", "bad token 'ext:300'"},
      {"wait:-1", "bad token 'wait:-1'"},
      {"wait:99999999999999999999", "bad token 'wait:"},
      {"shot:", "bad token 'shot:'"},
      {"shot:../x", "bad token 'shot:../x'"},
      {"\n\n\"abc", "test.keys:3: bad token '\"abc' (unclosed string)"},
      {R"("a\n")", "bad token"},
      {"\"\xc3\xa9\"", "bad token"},
      {"\"tab\there\"", "bad token"},
  };
  for (const Case& c : cases) {
    try {
      ParseScript(c.script, "test.keys");
      // Reached when the parser accepts a bad script. An exception of another type is not caught
      // below and fails the test as well.
      ADD_FAILURE() << "no error for " << c.script;
    } catch (const std::invalid_argument& error) {
      // Looks for a part of the message, so cases that leave out the script name and line check
      // the token alone.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
          << "script " << c.script << " gave: " << error.what();
    }
  }
}

}  // namespace
}  // namespace display
