// SPDX-License-Identifier: GPL-2.0-or-later
// A save that fails in the entry browser: a popup in the missing-file popup's style
// says why, the entry browser goes on with the edited values (the title keeps its
// mark), and S saves them once the cause is gone. An unusable NAME.bak is
// named, and the save goes on without it only after Y.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "display/colours.h"
#include "screen_check.h"
#include "storage/faults.h"

namespace screens {
namespace {

using namespace display::colours;

// The popup with two lines; the first in Johab already when `johab`.
bool ShowsPopup(const std::string& first, const std::string& second, bool johab = false) {
  const std::string shown = johab ? first : J(first);
  return BoxIs(40, 198, 60, 204, Red) && ShowsText((80 - static_cast<int>(shown.size())) / 2, 14, Yellow, Red, shown) &&
         ShowsText((80 - static_cast<int>(J(second).size())) / 2, 16, Yellow, Red, J(second));
}

const std::string Kept = "화일은 그대로이고 고친 값은 남아 있습니다.";

TEST(SaveFailed, PopupSaysWhyAndTheEditsStayForTheNextS) {
  struct Case {
    const char* what;
    std::function<void(GameDir&)> cause;  // after the edit, before S
    std::function<void()> gone;           // after the popup
    std::string line;
  };
  int held = -1;
  const std::vector<Case> cases = {
      {"a full disk", [](GameDir&) { storage::faults::Arm(storage::faults::Kind::Write, 1, ENOSPC); },
       [] { storage::faults::Disarm(); }, "디스크에 자리가 없어 저장하지 못했습니다."},
      {"a file-size limit", [](GameDir&) { storage::faults::Arm(storage::faults::Kind::Write, 1, EFBIG); },
       [] { storage::faults::Disarm(); }, "화일 크기 제한에 걸려 저장하지 못했습니다."},
      {"another program holds the lock",
       [&](GameDir& g) {
         held = open((g.Path() + "/DATA1.SAV").c_str(), O_RDWR | O_CLOEXEC);
         struct flock lock {};
         lock.l_type = F_WRLCK;
         ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
       },
       [&] { close(held); }, "다른 프로그램이 이 화일을 저장하고 있어 저장하지 못했습니다."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir game;
    game.Definition(DefinitionSource(NumberedEntries(3)));
    game.Write("DATA1.SAV", "efg");
    const auto hook = [&](const std::string& shot) {
      if (shot == "edit") c.cause(game);
      if (shot == "after") c.gone();
    };
    const RunResult run = RunInProcess(
        game,
        "Enter Enter Backspace Backspace Backspace \"99\" Enter shot:edit \"S\" shot:failed Enter shot:after "
        "\"S\" shot:saved Esc",
        hook);
    storage::faults::Disarm();
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("failed"));
    EXPECT_TRUE(ShowsPopup(c.line, Kept));
    EXPECT_EQ(run.shots.at("after"), run.shots.at("edit"));
    EXPECT_EQ(run.titles.at("failed").front(), '*') << run.titles.at("failed");
    EXPECT_EQ(run.titles.at("after").front(), '*');
    EXPECT_NE(run.titles.at("saved").front(), '*') << run.titles.at("saved");
    EXPECT_EQ(game.Read("DATA1.SAV"), "cfg");
  }
}

// A save name as long as the folder takes: its backup's name is too long.
// The question names the backup; N saves nothing and keeps the edits, Y
// saves without a backup.
TEST(SaveFailed, UnusableBackupIsNamedAndSkippedOnlyAfterYes) {
  const std::string name(252, 'L');
  for (const char* answer : {"\"n\"", "\"y\""}) {
    SCOPED_TRACE(answer);
    GameDir game;
    std::string source = DefinitionSource(NumberedEntries(3));
    source.replace(source.find("DATA1.SAV"), 9, name);
    game.Definition(source);
    game.Write(name, "efg");
    const RunResult run =
        RunInProcess(game, "Enter Enter Backspace Backspace Backspace \"99\" Enter \"S\" shot:asked " +
                               std::string(answer) + " shot:after Esc");
    ASSERT_EQ(run.status, 0) << run.err;
    Show(run.shots.at("asked"));
    const std::string first = (name + ".bak" + J(" 화일을 백업으로 쓸 수 없습니다.")).substr(0, 70);
    EXPECT_TRUE(ShowsPopup(first, "백업 없이 저장할까요? (Y/N)", true));
    const bool yes = std::string(answer) == "\"y\"";
    EXPECT_EQ(game.Read(name), yes ? "cfg" : "efg");
    EXPECT_EQ(run.titles.at("after").front() == '*', !yes);
  }
}

}  // namespace
}  // namespace screens
