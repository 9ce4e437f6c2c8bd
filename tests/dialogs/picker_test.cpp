// SPDX-License-Identifier: GPL-2.0-or-later
// The item picker: its four-row window with the wrap rules, the
// description column, what Enter stores, and tables without items or with
// codes that are no byte.
#include <gtest/gtest.h>

#include <string>

#include "core/runtime.h"
#include "editor/item_picker.h"
#include "editor/model/globals.h"
#include "screen_fixture.h"

namespace {

using screens::J;
using screens::ShowsText;

// The entry each test hands to PickItem. Items gives it its kind and its starting value, so a test
// that skips Items would open the picker on an unprepared entry.
constexpr int Entry = 1;

class PickerTest : public dialogs_test::ScreenTest {
 protected:
  // Call it after Start, which creates the tables anew and would wipe what is filled in here.
  // Codes run one behind the rows, so row 5 has code 4 and a stored row number cannot pass for the
  // code.
  void Items(int count) {
    editor::ItemCount = static_cast<std::int16_t>(count);
    for (int k = 1; k <= count; ++k) {
      editor::ItemName(k) = J("아이템 ") + std::to_string(k);
      editor::ItemCode(k) = static_cast<std::int16_t>(k - 1);
      for (int line = 1; line <= 4; ++line) {
        editor::ItemDesc(k, line) = "item " + std::to_string(k) + " line " + std::to_string(line);
      }
    }
    editor::EntryKind(Entry) = 3;
    // A known value in place before the picker opens. A test that still finds it afterwards has
    // shown that nothing was stored.
    editor::ValueItem(Entry) = "\x07";
  }

  // The shot shows table rows top..top + 3 with the cursor's row
  // highlighted and the cursor item's four description lines.
  void ExpectList(const std::string& shot, int top, int cursor) {
    ShowShot(shot);
    for (int r = 12; r <= 15; ++r) {
      // Screen row 12 holds the window's first item: with top 7, row 15 shows item 10.
      const int i = top + r - 12;
      EXPECT_TRUE(ShowsText(10, r, 14, i == cursor ? 9 : 8, editor::ItemName(i).str()))
          << "row " << r << " should show item " << i << (i == cursor ? " highlighted" : "");
      EXPECT_TRUE(ShowsText(41, r, 14, 8, editor::ItemDesc(cursor, r - 11).str()))
          << "description line " << r - 11 << " of item " << cursor;
    }
  }
};

// Each token ends in a blank, so the result can be joined straight to the next key, as in
// Repeat("Down", 4) + "Enter".
std::string Repeat(const std::string& token, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += token + " ";
  return s;
}

TEST_F(PickerTest, WindowAndCursorAfterKeys) {
  struct Case {
    int count;
    std::string keys;
    int top, cursor;
  };
  // With ten items, three Downs stay inside the window, the fourth pushes it to top 2, and a tenth
  // wraps to item 1. Up from item 1 wraps to item 10 with top 7; four more reach item 6, which
  // drags the top to 6. Keys the picker has no use for move nothing.
  const Case cases[] = {
      {1, "", 1, 1},
      {1, "Down", 1, 1},
      {1, "Up", 1, 1},
      {1, "Up Down Down", 1, 1},
      {3, "", 1, 1},
      {3, "Up", 1, 3},
      {3, "Up Up", 1, 2},
      {3, "Down Down Down", 1, 1},
      {10, Repeat("Down", 3), 1, 4},
      {10, Repeat("Down", 4), 2, 5},
      {10, Repeat("Down", 9), 7, 10},
      {10, Repeat("Down", 10), 1, 1},
      {10, "Up", 7, 10},
      {10, Repeat("Up", 5), 6, 6},
      {10, "Up Down", 1, 1},
      {10, "Up Up Down", 7, 10},
      {10, "\"x\" F1 Left Space", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, keys " + c.keys);
    Start(c.keys + " shot:list Esc");
    Items(c.count);
    editor::PickItem(Entry);
    ExpectList("list", c.top, c.cursor);
    EXPECT_EQ(editor::ValueItem(Entry).str(), "\x07");
    // Shows that the picker stayed open for every key up to Esc.
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(PickerTest, OpeningDrawsThePromptAndTheFrame) {
  Start("shot:open Esc");
  Items(3);
  editor::PickItem(Entry);
  ShowShot("open");
  // Text rows 12 to 15 cover y 176 to 239, so they fit between the frame's horizontal lines at 170
  // and 245.
  EXPECT_TRUE(ShowsText(9, 10, 15, 2, J("              커서 이동키를 움직여 선택하세요                  ")));
  EXPECT_TRUE(screens::BoxIs(65, 170, 65, 245, 15));
  EXPECT_TRUE(screens::BoxIs(315, 170, 315, 245, 15));
  EXPECT_TRUE(screens::BoxIs(566, 170, 566, 245, 15));
  EXPECT_TRUE(screens::BoxIs(65, 170, 566, 170, 15));
  EXPECT_TRUE(screens::BoxIs(65, 245, 566, 245, 15));
  EXPECT_TRUE(screens::BoxIs(60, 140, 63, 250, 8));
}

TEST_F(PickerTest, EnterStoresTheCodeOfTheChosenRow) {
  struct Case {
    std::string keys;
    int code;
    std::string stored;
  };
  // The zero byte is built with a length because the literal "\0" would convert to an empty
  // string.
  const Case cases[] = {
      {"Enter", 0, std::string(1, '\0')},
      {Repeat("Down", 4) + "Enter", 40, "\x28"},
      {"Up Enter", 255, "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Start(c.keys);
    Items(10);
    // These replace the codes Items has just set, at the rows the three scripts reach: the first,
    // the fifth after four Downs, and the tenth by wrapping upwards.
    editor::ItemCode(1) = 0;
    editor::ItemCode(5) = 40;
    editor::ItemCode(10) = 255;
    editor::PickItem(Entry);
    EXPECT_EQ(editor::ValueItem(Entry).str(), c.stored);
    EXPECT_TRUE(ScriptDone());
  }
}

TEST_F(PickerTest, CodeOutsideAByteIsFailureFive) {
  // 256 and -1 are the nearest values on either side of a byte, -32768 the smallest the 16-bit
  // table can hold.
  for (const int code : {256, 300, -1, -32768}) {
    SCOPED_TRACE(code);
    Start("Down Enter");
    Items(3);
    editor::ItemCode(2) = static_cast<std::int16_t>(code);
    try {
      editor::PickItem(Entry);
      ADD_FAILURE() << "no failure";
    } catch (const core::RuntimeFailure& failure) {
      EXPECT_EQ(failure.code(), core::BadArgument);
    }
    // The failure must come before the store, so the old value is still there.
    EXPECT_EQ(editor::ValueItem(Entry).str(), "\x07");
  }
}

TEST_F(PickerTest, NoItemsShowsEmptyRowsAndChangesNothing) {
  Start("shot:open Up Down Down shot:moved Enter");
  // With a count of 0 the loop fills nothing, and the rows are compared with the empty names and
  // descriptions that Start left.
  Items(0);
  editor::PickItem(Entry);
  ExpectList("open", 1, 1);
  ExpectList("moved", 1, 1);
  EXPECT_EQ(editor::ValueItem(Entry).str(), "\x07");
  EXPECT_TRUE(ScriptDone());
}

}  // namespace
