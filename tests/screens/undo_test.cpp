// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl+Z and Ctrl+Y in the entry list: every value change since the values
// were read or saved, across entries of each kind, taken back and made again,
// with the list and the detail drawn as after an edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_check.h"

namespace screens {
namespace {

// A one-byte number (1), a two-byte number (2..3), a string of 4 (4..7) and
// an item (8).
std::string Source() {
  return DefinitionSource({"entry: level | 1 | 255 | 0", "entry: gold | 2 | 30000 | 0", "entry: name | 4 | 4 | 1",
                           "entry: sword | 8 | 0 | 3"},
                          "item: 0 | none | a | b | c | d\nitem: 1 | dagger | a | b | c | d\n"
                          "item: 2 | sword | a | b | c | d\n");
}
const std::string Start = std::string(
    "\x05\x10\x00"
    "ab\0\0\x01",
    8);

// Entry 1 to 7, entry 2 to 300, entry 3 to "xyz", entry 4 to the next item.
const std::string EditLevel = "Enter Backspace \"7\" Enter ";
const std::string EditGold = "Down Enter Backspace Backspace \"300\" Enter ";
const std::string EditName = "Down Enter Backspace Backspace \"xyz\" Enter ";
const std::string EditSword = "Down Enter Down Down Enter ";
const std::string AllEdits = EditLevel + EditGold + EditName + EditSword;

TEST(Undo, TakesBackAndMakesAgainEveryKindOfChange) {
  struct Case {
    const char* what;
    std::string keys;  // after slot 1 is open
    std::string file;  // after S
    int beeps;
  };
  const std::vector<Case> cases = {
      {"all four edits", AllEdits, std::string("\x07\x2c\x01xyz\0\x02", 8), 0},
      {"the last one taken back", AllEdits + "Ctrl+Z ", std::string("\x07\x2c\x01xyz\0\x01", 8), 0},
      {"all taken back", AllEdits + "Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Z ", Start, 0},
      {"one more than there are beeps", AllEdits + "Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Z ", Start, 1},
      {"taken back and made again", AllEdits + "Ctrl+Z Ctrl+Z Ctrl+Z Ctrl+Y Ctrl+Y ",
       std::string("\x07\x2c\x01xyz\0\x01", 8), 0},
      {"nothing to make again beeps", AllEdits + "Ctrl+Z Ctrl+Y Ctrl+Y ", std::string("\x07\x2c\x01xyz\0\x02", 8), 1},
      {"a new edit drops what was taken back", EditLevel + EditGold + "Ctrl+Z Up Enter Backspace \"9\" Enter Ctrl+Y ",
       std::string("\x09\x10\x00"
                   "ab\0\0\x01",
                   8),
       1},
      {"an edit that changes nothing is no change", EditLevel + "Enter Enter Ctrl+Z ", Start, 0},
      {"a cancelled edit is no change", EditLevel + "Enter Backspace \"3\" Esc Ctrl+Z ", Start, 0},
      {"S forgets the history", EditLevel + "\"S\" Ctrl+Z ",
       std::string("\x07\x10\x00"
                   "ab\0\0\x01",
                   8),
       1},
      {"nothing changed", "Ctrl+Z Ctrl+Y ", Start, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    game.Definition(Source());
    game.Write("DATA1.SAV", Start);
    const RunResult run = RunReplay(game, "Enter " + c.keys + "\"S\" Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(game.Read("DATA1.SAV"), c.file);
    int beeps = 0;
    for (std::size_t at = run.err.find("beep"); at != std::string::npos; at = run.err.find("beep", at + 1)) ++beeps;
    EXPECT_EQ(beeps, c.beeps) << run.err;
  }
}

// Undo puts the cursor on the entry it changed and draws the list and the
// detail as after an edit: the screen is the one before the edit, and redo
// gives the one after it; the window's mark goes with the values.
TEST(Undo, DrawsTheListAndDetailAsAfterAnEdit) {
  GameDir game;
  game.Definition(Source());
  game.Write("DATA1.SAV", Start);
  const RunResult run = RunInProcess(game,
                                     "Enter Down shot:before Enter Backspace Backspace \"300\" Enter shot:edited Down "
                                     "Down shot:away Ctrl+Z shot:undone Up Ctrl+Y shot:redone Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.shots.at("edited"), run.shots.at("before"));
  EXPECT_EQ(run.shots.at("undone"), run.shots.at("before"));
  EXPECT_EQ(run.shots.at("redone"), run.shots.at("edited"));
  EXPECT_NE(run.titles.at("before").front(), '*');
  EXPECT_EQ(run.titles.at("edited").front(), '*');
  EXPECT_NE(run.titles.at("undone").front(), '*');
  EXPECT_EQ(run.titles.at("redone").front(), '*');
}

// An entry out of the list window is scrolled into it.
TEST(Undo, ScrollsTheChangedEntryIntoTheList) {
  GameDir game;
  game.Definition(DefinitionSource(NumberedEntries(20)));
  game.Write("DATA1.SAV", std::string(20, 'a'));
  const RunResult run =
      RunInProcess(game, "Enter Up shot:before Enter Backspace Backspace \"1\" Enter Down Ctrl+Z shot:undone Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.shots.at("undone"), run.shots.at("before"));
}

}  // namespace
}  // namespace screens
