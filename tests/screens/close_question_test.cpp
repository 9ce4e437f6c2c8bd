// SPDX-License-Identifier: GPL-2.0-or-later
// Closing the window while the entry list holds values not saved: the
// question, and what Y, N and Esc leave in the file and on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colours.h"
#include "editor/model/globals.h"
#include "screen_check.h"

namespace screens {
namespace {

using namespace display::colours;

const std::string Question = "바꾼 값을 저장할까요? (Y/N)";
const std::string Changed = "세이브 화일을 읽은 뒤에 다른 프로그램이 바꾸었습니다.";

bool ShowsCloseQuestion() {
  return BoxIs(40, 214, 600, 220, Red) &&
         ShowsText((80 - static_cast<int>(J(Question).size())) / 2, 15, Yellow, Red, J(Question));
}

// Slot 1, then entry 1 (101) set to 7 through the value dialog.
const std::string Edit = "Enter shot:list Enter Backspace Backspace Backspace \"7\" Enter shot:edited ";

TEST(CloseQuestion, YSavesNLeavesEscGoesBackThroughTheReplayHarness) {
  struct Case {
    const char* what;
    std::string script;
    bool asks;         // shot:asked shows the question
    std::string file;  // DATA1.SAV afterwards
  };
  const std::vector<Case> cases = {
      {"nothing changed: close leaves at once", "Enter shot:list close shot:asked", false, "efg"},
      {"Y saves and leaves", Edit + "close shot:asked \"y\"", true,
       "\x07"
       "fg"},
      {"N leaves without saving", Edit + "close shot:asked \"N\"", true, "efg"},
      {"other keys are ignored, then Y", Edit + "close shot:asked \"a\" Enter Up \"Y\"", true,
       "\x07"
       "fg"},
      {"Esc goes back to the list, Esc there leaves unasked",
       Edit + "close shot:asked Esc shot:back Down shot:moved Esc", true, "efg"},
      {"Esc goes back, then S saves and close leaves unasked", Edit + "close shot:asked Esc \"S\" close", true,
       "\x07"
       "fg"},
      {"a close request in the value dialog asks once it ended", "Enter Down Enter shot:edited2 close shot:asked \"y\"",
       false, "efg"},
      {"a close request in the value dialog after an edit", Edit + "Enter close shot:asked \"y\"", true,
       "\x07"
       "fg"},
      {"a close request on the help screen", Edit + "F1 close shot:asked \"n\"", true, "efg"},
      {"Esc in the list leaves without a question", Edit + "Esc", false, "efg"},
      {"P still drops the changes", Edit + "\"P\" shot:asked Esc", false, "efg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    game.Definition(DefinitionSource(NumberedEntries(3)));
    game.Write("DATA1.SAV", "efg");
    const RunResult run = RunReplay(game, c.script);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(game.Read("DATA1.SAV"), c.file);
    if (run.shots.contains("asked")) {
      Show(run.shots.at("asked"));
      EXPECT_EQ(ShowsCloseQuestion(), c.asks);
    } else {
      EXPECT_FALSE(c.asks) << "the program ended before the question";
    }
    if (run.shots.contains("back")) {
      // The popup leaves the list exactly as it was, and the list goes on.
      EXPECT_EQ(run.shots.at("back"), run.shots.at("edited"));
      EXPECT_NE(run.shots.at("moved"), run.shots.at("back"));
    }
  }
}

// Y on a file changed on disk meanwhile goes through the overwrite question:
// its Y saves every value and leaves, its N keeps the values and stays in the list.
TEST(CloseQuestion, YAsksBeforeOverwritingAFileChangedOnDisk) {
  for (const bool overwrite : {true, false}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    GameDir game;
    game.Definition(DefinitionSource(NumberedEntries(3)));
    game.Write("DATA1.SAV", "efg");
    const auto hook = [&](const std::string& shot) {
      if (shot == "edit") {
        editor::ValueByte(1) = "c";
        game.Write("DATA1.SAV", "XYZ");
      }
    };
    const RunResult run = RunInProcess(
        game, "Enter shot:edit close \"y\" shot:changed " + std::string(overwrite ? "\"y\"" : "\"n\" shot:stays Esc"),
        hook);
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("changed"));
    EXPECT_TRUE(ShowsText((80 - static_cast<int>(J(Changed).size())) / 2, 14, Yellow, Red, J(Changed)));
    EXPECT_EQ(game.Read("DATA1.SAV"), overwrite ? "cfg" : "XYZ");
    if (!overwrite) {
      EXPECT_EQ(run.shots.at("stays"), run.shots.at("edit"));
    }
  }
}

}  // namespace
}  // namespace screens
