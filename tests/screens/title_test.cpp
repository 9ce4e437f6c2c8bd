// SPDX-License-Identifier: GPL-2.0-or-later
// The window title: what it names for each state of the program, and the
// mark for values changed and not saved, through a session in the window.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "editor/model/globals.h"
#include "editor/window_title.h"
#include "screen_check.h"

namespace screens {
namespace {

TEST(WindowTitle, NamesTheGameTheSaveFileAndTheProgram) {
  editor::CreateGlobalTables();
  editor::SaveName(1) = "DATA1.SAV";
  editor::SaveName(2) = "SAVE\\" + J("저장") + ".SAV";
  struct Case {
    std::string title;  // Johab, as in the definition
    int slot;
    bool changed;
    std::string want;  // UTF-8
  };
  const Case cases[] = {
      {J("달무리 성의 모험"), 0, false, "달무리 성의 모험 - zarnedit"},
      {J("  달무리  "), 1, false, "달무리 - DATA1.SAV - zarnedit"},
      {"Star Quest", 1, true, "*Star Quest - DATA1.SAV - zarnedit"},
      {"", 0, false, "zarnedit"},
      {"   ", 1, true, "*DATA1.SAV - zarnedit"},
      {"Game", 2, false, "Game - SAVE\\저장.SAV - zarnedit"},
      // A symbol code has no UTF-8 here; a cut lead byte neither.
      {"A\xD9\xA1"
       "B\x88",
       0, false, "A?B? - zarnedit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    editor::GameTitle = c.title;
    EXPECT_EQ(editor::WindowTitle(c.slot, c.changed), c.want);
  }
}

// The title the program gives its window at each step of a session: the
// game on the menu, the save file in the entry browser, marked from an edit that
// changes a value until it is saved or undone.
TEST(WindowTitle, MarkFollowsTheValuesThroughEditsAndSaves) {
  GameDir game;
  game.Definition(DefinitionSource({"entry: Gold | 1 | 65535 | 0", "entry: Name | 3 | 6 | 1", "entry: Link | 9 | 0 | 2",
                                    "entry: Sword | 10 | 0 | 3"},
                                   "item: 0 | none | a | b | c | d\nitem: 1 | sword | a | b | c | d\n"));
  game.Write("DATA1.SAV", std::string(16, '\0'));
  const std::string script =
      "shot:menu Enter shot:read "
      // Gold := 7, then back to 0 as it is in the file.
      "Enter Backspace \"7\" Enter shot:gold Enter Backspace \"7\" Backspace \"0\" Enter shot:back "
      // Name := AB, saved with S.
      "Down Enter \"AB\" Enter shot:name \"s\" shot:saved "
      // The item: the second one; then P back to the menu, where the edit is dropped.
      "Down Down Enter Down Enter shot:item \"p\" shot:again Esc";
  const RunResult run = RunInProcess(game, script);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string menu = "시험용 게임 - zarnedit", file = "시험용 게임 - DATA1.SAV - zarnedit";
  const std::map<std::string, std::string> want = {{"menu", menu},       {"read", file},       {"gold", "*" + file},
                                                   {"back", file},       {"name", "*" + file}, {"saved", file},
                                                   {"item", "*" + file}, {"again", menu}};
  EXPECT_EQ(run.titles, want);
  EXPECT_EQ(game.Read("DATA1.SAV").substr(2, 2), "AB");
}

// Opening a record's string or item and leaving it with Esc changes
// nothing, in the second record as in the first.
TEST(WindowTitle, RecordValueLeftUnchangedLeavesNoMark) {
  GameDir game;
  game.Definition(DefinitionSource({"entry: Name | 1 | 4 | 1", "entry: Sword | 5 | 0 | 3"},
                                   "item: 0 | none | a | b | c | d\nitem: 1 | sword | a | b | c | d\n"));
  game.Write("ZARN.EXT", "record 1-2 count=2 stride=5\n");
  game.Write("DATA1.SAV", std::string("ABCD\0WXYZ\1", 10));
  const RunResult run = RunInProcess(game, "Enter Down Down Enter Esc shot:name Down Enter Esc shot:item \"p\" Esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string file = "시험용 게임 - DATA1.SAV - zarnedit";
  EXPECT_EQ(run.titles.at("name"), file);
  EXPECT_EQ(run.titles.at("item"), file);
}

}  // namespace
}  // namespace screens
