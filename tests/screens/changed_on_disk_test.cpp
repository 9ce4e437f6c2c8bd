// SPDX-License-Identifier: GPL-2.0-or-later
// Saving a file that another program changed since its values were read: the
// question popup, and what Y, N and Esc leave in the file and on screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "display/colours.h"
#include "editor/model/globals.h"
#include "screen_check.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using namespace display::colours;

const std::string Changed = "세이브 화일을 읽은 뒤에 다른 프로그램이 바꾸었습니다.";
const std::string Question = "고친 값으로 덮어쓸까요? (Y/N)";

bool ShowsQuestion() {
  return BoxIs(40, 198, 60, 204, Red) &&
         ShowsText((80 - static_cast<int>(J(Changed).size())) / 2, 14, Yellow, Red, J(Changed)) &&
         ShowsText((80 - static_cast<int>(J(Question).size())) / 2, 16, Yellow, Red, J(Question));
}

// Writes new bytes into the file but gives it back its old modification
// time, so that only its size or content tells.
void RewriteKeepingTime(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(ChangedOnDisk, SaveAsksAndYOverwritesWhileNAndEscKeepTheFile) {
  struct Case {
    const char* what;
    std::function<void(GameDir&)> change;  // done after the values were read
    std::string key;
    bool asks;
    std::string file;  // the save file afterwards
  };
  const std::string path = "DATA1.SAV";
  const std::vector<Case> cases = {
      {"unchanged: saved without a question", [](GameDir&) {}, "", false, "cfg"},
      {"changed, Y", [](GameDir& g) { g.Write("DATA1.SAV", "XYZW"); }, "\"y\"", true, "cfgW"},
      {"changed, N", [](GameDir& g) { g.Write("DATA1.SAV", "XYZW"); }, "\"n\"", true, "XYZW"},
      {"changed, Esc", [](GameDir& g) { g.Write("DATA1.SAV", "XYZW"); }, "Esc", true, "XYZW"},
      {"changed, other keys ignored, then Y", [](GameDir& g) { g.Write("DATA1.SAV", "XYZW"); }, "\"a\" Enter Up \"Y\"",
       true, "cfgW"},
      {"cut short, N", [](GameDir& g) { g.Write("DATA1.SAV", "e"); }, "\"N\"", true, "e"},
      {"cut short, Y", [](GameDir& g) { g.Write("DATA1.SAV", "e"); }, "\"y\"", true, "cfg"},
      {"replaced by a copy of itself",
       [](GameDir& g) {
         fs::remove(g.Path() + "/DATA1.SAV");
         g.Write("DATA1.SAV", "efg");
       },
       "\"n\"", true, "efg"},
      {"same size and time, other bytes", [](GameDir& g) { RewriteKeepingTime(g.Path() + "/DATA1.SAV", "efh"); },
       "\"n\"", true, "efh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    game.Definition(DefinitionSource(NumberedEntries(3)));
    game.Write(path, "efg");
    const auto hook = [&](const std::string& shot) {
      if (shot == "edit") {
        editor::ValueByte(1) = "c";
        c.change(game);
      }
    };
    const RunResult run =
        RunInProcess(game, "Enter shot:edit \"S\" shot:asked " + c.key + " shot:after Down shot:moved Esc", hook);
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("asked"));
    EXPECT_EQ(ShowsQuestion(), c.asks);
    // The popup leaves the entry browser exactly as it was, and it goes on.
    EXPECT_EQ(run.shots.at("after"), run.shots.at("edit"));
    EXPECT_NE(run.shots.at("moved"), run.shots.at("after"));
    EXPECT_EQ(game.Read(path), c.file);
  }
}

// After N the edited values stay: S asks again, and Y then writes them.
TEST(ChangedOnDisk, NKeepsTheEditedValuesForALaterSave) {
  GameDir game;
  game.Definition(DefinitionSource(NumberedEntries(3)));
  game.Write("DATA1.SAV", "efg");
  const auto hook = [&](const std::string& shot) {
    if (shot == "edit") {
      editor::ValueByte(2) = "!";
      game.Write("DATA1.SAV", "EFGH");
    }
  };
  const RunResult run =
      RunInProcess(game, "Enter shot:edit \"S\" \"n\" \"S\" shot:again \"y\" \"S\" shot:third Esc", hook);
  ASSERT_EQ(run.status, 0) << run.err;
  Show(run.shots.at("again"));
  EXPECT_TRUE(ShowsQuestion());
  // Once saved, the file is the one the editor knows: no question again.
  Show(run.shots.at("third"));
  EXPECT_FALSE(ShowsQuestion());
  EXPECT_EQ(game.Read("DATA1.SAV"), "e!gH");
}

}  // namespace
}  // namespace screens
