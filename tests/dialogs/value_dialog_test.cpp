// SPDX-License-Identifier: GPL-2.0-or-later
// The value dialog through the real line editor: what each ending stores,
// the beep and refill above the maximum, the ten-digit guard, the field's
// place, and the screen put back after the popups.
#include "editor/value_dialog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/runtime.h"
#include "editor/entry_browser.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "editor/model/value_rules.h"
#include "hinput/line_editor.h"
#include "screen_fixture.h"

namespace {

using screens::J;
using screens::Screen;
using screens::ShowsText;

// The entry that Number and Text fill in and that the dialogs are then opened on.
constexpr int Entry = 2;

TEST(ExceedsLongMaxTest, ComparesTenDigitsWithTheLargestLong) {
  // A plain TEST has no Start to fill the digit table, so it is filled here before the first
  // comparison.
  dialogs_test::FillLongMaxDigits();
  struct Case {
    int position;
    const char* text;
    bool exceeds;
  };
  // The position is the digit, counted from 1, at which comparing starts. "2147483657" exceeds at
  // its ninth digit, 5 against 4, while "1999999999" is settled as smaller by its first. From
  // position 10 only the last digit counts, so "0000000007" does not exceed. Fewer than ten
  // characters never exceed in these cases, nor does position 11, and a letter or blank among the
  // ten counts as exceeding.
  const Case cases[] = {
      {1, "2147483647", false}, {1, "2147483648", true},  {1, "2147483646", false},  {1, "2147483657", true},
      {1, "3000000000", true},  {1, "1999999999", false}, {1, "0000000001", false},  {1, "9999999999", true},
      {1, "21474836a7", true},  {1, "2147483 47", true},  {1, "214748364", false},   {1, "", false},
      {2, "2947483647", true},  {10, "2147483648", true}, {10, "0000000007", false}, {11, "9999999999", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(editor::ExceedsLongMax(c.position, c.text), c.exceeds) << c.position << " " << c.text;
  }
  // Position 0 lies before the first digit and must raise a failure instead of returning an
  // answer. The message after the call is reached only when nothing was thrown.
  try {
    editor::ExceedsLongMax(0, "1");
    ADD_FAILURE() << "position 0 accepted";
  } catch (const core::RuntimeFailure& failure) {
    EXPECT_EQ(failure.code(), core::IndexOutOfRange);
  }
}

class ValueDialogTest : public dialogs_test::ScreenTest {
 protected:
  // Call it after Start, which empties the tables. The maximum, not the value, decides whether the
  // number goes into the byte, the word or the long. The value may lie above the maximum, as 30000
  // does under a maximum of 300, because several cases open the dialog on such a number.
  void Number(std::int32_t max, std::int32_t value) {
    editor::EntryName(Entry) = J("체력 최대치와 현재치");
    editor::EntryKind(Entry) = 0;
    editor::EntryMax(Entry) = max;
    switch (editor::ValueWidth(max)) {
      case 1:
        editor::ValueByte(Entry) = std::string(1, static_cast<char>(value));
        break;
      case 2:
        editor::ValueWord(Entry) = static_cast<std::int16_t>(value);
        break;
      default:
        editor::ValueLong(Entry) = value;
    }
  }
  // The value goes in unchanged, zero bytes included, so that cases can start from a padded field.
  void Text(std::int32_t max, const std::string& value) {
    editor::EntryName(Entry) = "NAME";
    editor::EntryKind(Entry) = 1;
    editor::EntryMax(Entry) = max;
    editor::ValueText(Entry) = value;
  }
};

TEST_F(ValueDialogTest, NumbersStoredOnlyWithinTheirMaximum) {
  struct Case {
    const char* name;
    std::int32_t max;
    std::int32_t value;
    std::string keys;
    std::int32_t stored;
    int beeps;
  };
  // A number above the maximum costs one beep and puts the maximum in the field, still open: after
  // "300" the field reads 255, Backspace leaves 25, and typing 1 gives 251. A field of three
  // digits drops the fourth, so "2541" is stored as 254. An emptied field or one with a letter or
  // blank closes without a beep and keeps the old value. Under a maximum of -5 even 0 is refused,
  // and the refilled "-5" needs two Backspaces before the next try.
  const Case cases[] = {
      {"typed and confirmed", 255, 7, "Backspace \"42\" Enter", 42, 0},
      {"above the maximum refills it", 255, 7, "Backspace \"300\" Enter Enter", 255, 1},
      {"refilled, then edited", 255, 7, "Backspace \"300\" Enter Backspace \"1\" Enter", 251, 1},
      {"digits beyond the field are dropped", 255, 7, "Backspace \"2541\" Enter", 254, 0},
      {"a letter closes silently", 255, 7, "\"a\" Enter", 7, 0},
      {"a blank closes silently", 255, 7, "Backspace \"1 2\" Enter", 7, 0},
      {"Esc", 255, 7, "Backspace \"9\" Esc", 7, 0},
      {"Esc after a refill", 255, 7, "Backspace \"999\" Enter Esc", 7, 1},
      {"emptied, Enter", 255, 7, "Backspace Enter", 7, 0},
      {"emptied, Up", 255, 7, "Backspace Up", 7, 0},
      {"emptied, Down", 255, 7, "Backspace Down", 7, 0},
      {"Up confirms a text", 255, 7, "\"0\" Up", 70, 0},
      {"Hangul switch does nothing to digits", 255, 7, "Backspace Shift+Space \"12\" Enter", 12, 0},
      {"no Hangul in a number", 255, 7, "Backspace Shift+Space \"r\" Enter", 7, 0},
      {"ten digits above the long maximum", 2147483647, 5, "Backspace \"2147483648\" Enter Enter", 2147483647, 1},
      {"the long maximum itself", 2147483647, 5, "Backspace \"2147483647\" Enter", 2147483647, 0},
      {"leading zeros", 2147483647, 5, "Backspace \"0000000001\" Enter", 1, 0},
      {"ten nines", 2147483647, 5, "Backspace \"9999999999\" Enter Esc", 5, 1},
      {"maximum 0 takes 0", 0, 9, "Backspace \"0\" Enter", 0, 0},
      {"maximum 0 refuses 1", 0, 9, "Backspace \"1\" Enter Enter", 0, 1},
      {"current value above maximum", 0, 9, "Enter Enter", 0, 1},
      {"negative maximum takes nothing", -5, 3, "Backspace \"1\" Enter Enter", 3, 1},
      {"negative maximum refuses 0", -5, 3, "Backspace \"0\" Enter Backspace Backspace \"0\" Enter Esc", 3, 2},
      {"word", 32767, 100, "Backspace Backspace Backspace \"32767\" Enter", 32767, 0},
      {"word above", 300, 100, "Backspace Backspace Backspace \"301\" Enter Enter", 300, 1},
      {"current word above its maximum", 300, 30000, "Enter Enter", 300, 1},
      {"current word above, kept with Esc", 300, 30000, "Enter Esc", 30000, 1},
      {"long for 32768", 32768, 0, "Backspace \"32768\" Enter", 32768, 0},
      {"shortest negative maximum", -2147483647 - 1, 0, "Backspace \"0\" Enter Esc", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    Number(c.max, c.value);
    editor::ValueDialog(Entry);
    EXPECT_EQ(editor::NumberValue(Entry), c.stored);
    // Beeps ends the capture that Start opened, so it can be called only once for each Start.
    EXPECT_EQ(Beeps(), c.beeps);
    // Checked last because it reads on through whatever keys are left.
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(ValueDialogTest, StringsStoredAsTyped) {
  struct Case {
    const char* name;
    std::int32_t max;
    std::string value;
    std::string keys;
    std::string stored;
  };
  // Unlike a number, an emptied text is stored as empty. Zero bytes at the end are cut before
  // editing, so "d" typed after a padded "abc" gives "abcd", but a zero between two letters stays.
  // Under a maximum of 100, typing stops at 79 characters, while a value of 100 already there is
  // kept whole. Values with zero bytes are built with a length, as a plain literal would end at
  // the first zero.
  const Case cases[] = {
      {"appended", 8, "abc", "\"de\" Enter", "abcde"},
      {"full field drops typing", 3, "abc", "\"d\" Enter", "abc"},
      {"emptied with Enter clears", 8, "ab", "Backspace Backspace Enter", ""},
      {"emptied with Up clears", 8, "ab", "Backspace Backspace Up", ""},
      {"emptied with Down clears", 8, "ab", "Backspace Backspace Down", ""},
      // Texts that are themselves the codes of ending keys are no emptied
      // field.
      {"the byte 13 kept with Enter", 4, "\r", "Enter", "\r"},
      {"the byte 13 kept with Up", 4, "\r", "Up", "\r"},
      {"the Up code kept with Enter", 4, std::string("\0H", 2), "Enter", std::string("\0H", 2)},
      {"the Up code kept with Up", 4, std::string("\0H", 2), "Up", std::string("\0H", 2)},
      {"the Down code kept with Down", 4, std::string("\0P\0", 3), "Down", std::string("\0P", 2)},
      {"the Down code kept with Enter", 4, std::string("\0P", 2), "Enter", std::string("\0P", 2)},
      {"Esc keeps", 8, "ab", "Backspace \"x\" Esc", "ab"},
      {"ten digits are just text", 12, "", "\"9999999999\" Enter", "9999999999"},
      {"Hangul after Shift+Space", 8, "", "Shift+Space \"gksrmf\" Enter", J("한글")},
      {"Hangul and back", 8, "", "Shift+Space \"gks\" Shift+Space \"a\" Enter", J("한a")},
      {"zero padding is not offered", 8, std::string("abc\0\0\0\0\0", 8), "\"d\" Enter", "abcd"},
      {"zeros inside the value stay", 8, std::string("a\0b\0\0", 5), "Enter", std::string("a\0b", 3)},
      {"padding alone edits as empty", 4, std::string(4, '\0'), "\"x\" Enter", "x"},
      {"maximum 0 takes nothing", 0, "", "\"x\" Enter", ""},
      {"maximum 100 beyond the screen", 100, "", "\"abc\" Enter", "abc"},
      {"maximum 100 keeps a full value", 100, std::string(100, 'x'), "Enter", std::string(100, 'x')},
      {"maximum 100 typed to its cap", 100, "", "\"" + std::string(85, 'y') + "\" Enter", std::string(79, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    Text(c.max, c.value);
    editor::ValueDialog(Entry);
    EXPECT_EQ(editor::ValueText(Entry), c.stored);
    // No ending may store more than the entry's maximum. The cast is sound because no case here
    // has a negative maximum.
    EXPECT_LE(editor::ValueText(Entry).size(), static_cast<std::size_t>(c.max));
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(ValueDialogTest, InputModeSetBeforeEachEdit) {
  struct Case {
    int kind;
    std::string keys;
    int mode;
  };
  // A number starts in mode 1 and a text in mode 0. Shift+Space turns these into -2 and -1, and
  // Alt+Space after it brings a number back to 1.
  const Case cases[] = {
      {0, "Enter", 1}, {0, "Shift+Space Enter", -2}, {0, "Shift+Space Alt+Space Enter", 1},
      {1, "Enter", 0}, {1, "Shift+Space Enter", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.keys);
    Start(c.keys);
    if (c.kind == 0) {
      Number(255, 7);
    } else {
      Text(8, "ab");
    }
    // Leaves a mode from an earlier edit behind. It differs from both starting modes, so the plain
    // Enter cases pass only if the dialog sets its own.
    hinput::SetInputMode(-1);
    editor::ValueDialog(Entry);
    EXPECT_EQ(hinput::InputMode(), c.mode);
  }
}

TEST_F(ValueDialogTest, DialogAndFieldOnScreen) {
  struct Case {
    const char* name;
    int kind;
    std::int32_t max;
    std::string start;
    int column;  // 1-based cell column of the field's first character
  };
  // The field is centred: its column is about 42 less half its length, so 8 characters start at
  // 38, 10 at 37 and 42 at 21. The maximum -5 takes two characters and starts at 41. At 78 the
  // field begins one column further left than that sum, and at 100 it is held at column 1.
  const Case cases[] = {
      {"number of three digits", 0, 255, "7", 40},
      {"number of ten digits", 0, 2147483647, "7", 37},
      {"negative maximum", 0, -5, "7", 41},
      {"string of 8", 1, 8, "abc", 38},
      {"string of 42 fills the bar", 1, 42, "abc", 21},
      {"string of 60 past the box", 1, 60, "abc", 12},
      {"string of 78", 1, 78, "abc", 2},
      {"string of 100 starts at the edge", 1, 100, "abc", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The picture is taken before Esc, since the dialog is gone from the screen once ValueDialog
    // returns.
    Start("shot:open Esc");
    if (c.kind == 0) {
      Number(c.max, std::stoi(c.start));
    } else {
      Text(c.max, c.start);
    }
    editor::ValueDialog(Entry);
    ShowShot("open");
    const std::string tag = editor::EntryTag(editor::EntryName(Entry).str(), 14);
    EXPECT_TRUE(ShowsText(20, 12, 15, 2, std::string(10, ' ') + tag + J("의 값") + std::string(10, ' ')));
    // The bracket stands in column 20. A field of 42 starts right after it at 21, but longer ones
    // start further left and run over that cell, so it is checked only for the others.
    if (c.column > 20) {
      EXPECT_TRUE(ShowsText(20, 14, 14, 0, "["));
    }
    EXPECT_TRUE(ShowsText(c.column, 14, 15, 0, c.start));
  }
}

TEST_F(ValueDialogTest, PopupsPutTheScreenBack) {
  struct Case {
    const char* name;
    int kind;
    std::int32_t max;
    std::string keys;
  };
  // The item cases come last, and "item, Enter" must stay the final one because the check after
  // the loop reads what it stored.
  const Case cases[] = {
      {"number", 0, 255, "Backspace \"300\" Enter Esc"},
      {"number stored", 0, 255, "Backspace \"3\" Enter"},
      {"string", 1, 8, "\"x\" Enter"},
      {"string of 60", 1, 60, "\"x\" Enter"},
      {"string of 100", 1, 100, "Shift+Space \"gks\" Esc"},
      {"item, Esc", 3, 0, "Down Down Esc"},
      {"item, Enter", 3, 0, "Down Enter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.keys);
    // Kind 3 makes EditValue open the picker, which needs items; kinds 0 and 1 lead to the value
    // dialog.
    if (c.kind == 3) {
      editor::EntryKind(Entry) = 3;
      editor::ItemCount = 3;
      for (int k = 1; k <= 3; ++k) editor::ItemName(k) = "item " + std::to_string(k);
      editor::ItemCode(2) = 9;
    } else if (c.kind == 0) {
      Number(c.max, 7);
    } else {
      Text(c.max, "ab");
    }
    // Start leaves a black screen, on which a forgotten black pixel would not show. The pattern
    // has to be painted after Start and before the picture it is compared with.
    dialogs_test::PaintPattern();
    const Screen before = screens::Current();
    editor::EditValue(Entry);
    EXPECT_TRUE(screens::Current() == before);
    EXPECT_TRUE(ScriptDone());
  }
  // Start empties the tables for every case, so only the last one is visible here: Down and Enter
  // chose item 2, whose code is 9.
  EXPECT_EQ(editor::ValueItem(Entry).str(), "\x09");
}

TEST_F(ValueDialogTest, OtherKindsAreLeftAlone) {
  // Kinds for which EditValue opens no popup: 2, and two values with no dialog at all.
  for (const int kind : {2, 4, -1}) {
    SCOPED_TRACE(kind);
    Start("Enter");
    editor::EntryKind(Entry) = static_cast<std::int16_t>(kind);
    dialogs_test::PaintPattern();
    const Screen before = screens::Current();
    editor::EditValue(Entry);
    EXPECT_TRUE(screens::Current() == before);
    // Enter must still be waiting in the script. An unchanged screen alone would not tell this
    // from a popup that opened, took the key and was put back.
    EXPECT_FALSE(ScriptDone());
  }
}

}  // namespace
