// SPDX-License-Identifier: GPL-2.0-or-later
// Telling which files of a folder changed since the last look: new files,
// changed content, rewrites that change nothing, and what is no file; and
// looking only after this program saved something.
#include "storage/folder_changes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "storage/backups.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"

namespace storage {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FolderChangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-changes-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes the file and gives it a modification time of its own, so that
  // a rewrite is seen even within one tick of the file system's clock.
  void Write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timespec times[2] = {{0, UTIME_OMIT}, {1000000 + ++tick_, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  std::string dir_;
  long tick_ = 0;
};

TEST_F(FolderChangesTest, ReportsNewAndChangedFilesOnce) {
  Write("ZARN.CFG", "definition");
  Write("GAME1.SAV", std::string("\x01\x02\x03", 3));
  FolderChanges changes(dir_);
  EXPECT_EQ(changes.Changed(), Names{}) << "the first look sees the folder as it is";

  struct Step {
    std::function<void()> act;
    Names changed;
  };
  const std::vector<Step> steps = {
      {[&] { Write("GAME1.SAV", std::string("\x01\x09\x03", 3)); }, {"GAME1.SAV"}},
      {[] {}, {}},
      {[&] { Write("GAME1.SAV", std::string("\x01\x09\x03", 3)); }, {}},  // same bytes, newer time
      {[&] { Write("GAME1.BAK", "old"); }, {"GAME1.BAK"}},
      {[&] {
         Write("GAME1.SAV", "longer now");
         Write("ZARN.CFG", "defined");
       },
       {"GAME1.SAV", "ZARN.CFG"}},
      {[&] { fs::remove(dir_ + "/GAME1.BAK"); }, {}},
      {[&] { Write("GAME1.BAK", "old"); }, {"GAME1.BAK"}},  // back after being gone: new again
      {[&] { fs::create_directory(dir_ + "/SUB"); }, {}},
      {[&] { ASSERT_EQ(::mkfifo((dir_ + "/PIPE").c_str(), 0600), 0); }, {}},
      {[&] { fs::create_symlink(dir_ + "/ZARN.CFG", dir_ + "/LINK"); }, {"LINK"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i].act();
    EXPECT_EQ(changes.Changed(), steps[i].changed);
  }
}

// Rewrites within one tick of a coarse clock: same size, same time, other
// bytes, as a file system that keeps whole seconds shows them.
TEST_F(FolderChangesTest, RecentFilesAreComparedByContent) {
  const std::string path = dir_ + "/GAME1.SAV";
  const timespec now{::time(nullptr), 0};
  const auto writeAtNow = [&](const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    const timespec times[2] = {{0, UTIME_OMIT}, now};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  writeAtNow("aaaa");
  FolderChanges changes(dir_);
  writeAtNow("bbbb");
  EXPECT_EQ(changes.Changed(), Names{"GAME1.SAV"});
  writeAtNow("bbbb");
  EXPECT_EQ(changes.Changed(), Names{}) << "the same bytes again are no change";
  writeAtNow("cccc");
  EXPECT_EQ(changes.Changed(), Names{"GAME1.SAV"});
}

// Only a save of this program's makes ChangedByProgram look, and that look
// sees everything, what another program wrote meanwhile too.
TEST_F(FolderChangesTest, ChangedByProgramLooksOnlyAfterTheProgramChangedAFile) {
  Write("ZARN.CFG", "definition");
  Write("GAME1.SAV", "abc");
  ASSERT_EQ(UseGameFolder(dir_), "");
  SetBackups(false);
  FolderChanges changes(dir_);
  struct Step {
    std::function<void()> act;
    Names byProgram;
  };
  const std::vector<Step> steps = {
      {[] {}, {}},
      {[&] { Write("GAME2.SAV", "another program's"); }, {}},
      {[] {
         SavePatches("GAME1.SAV", {{1, "X"}});
       },
       {"GAME1.SAV", "GAME2.SAV"}},
      {[] {}, {}},
      {[] {
         SavePatches("GAME1.SAV", {{1, "X"}});
       },
       {}},  // the same bytes again
      {[] {
         SavePatches("GAME1.SAV", {{0, "Y"}});
       },
       {"GAME1.SAV"}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    steps[i].act();
    EXPECT_EQ(changes.ChangedByProgram(), steps[i].byProgram);
  }
  SetBackups(true);
  Write("GAME2.SAV", "changed again");
  EXPECT_EQ(changes.ChangedByProgram(), Names{});
  EXPECT_EQ(changes.Changed(), Names{"GAME2.SAV"}) << "a look of its own still sees it";
}

TEST_F(FolderChangesTest, AFolderThatIsGoneIsAFailureNamingIt) {
  FolderChanges changes(dir_);
  fs::remove_all(dir_);
  try {
    changes.Changed();
    ADD_FAILURE() << "no failure";
  } catch (const core::RuntimeFailure& failure) {
    EXPECT_EQ(failure.code(), core::FileNotFound);
    EXPECT_NE(std::string(failure.what()).find(dir_), std::string::npos) << failure.what();
  }
  EXPECT_THROW(FolderChanges(dir_ + "/none"), core::RuntimeFailure);
}

}  // namespace
}  // namespace storage
