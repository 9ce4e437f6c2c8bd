// SPDX-License-Identifier: GPL-2.0-or-later
// The settings and state files: found through the XDG variables, a corrupt
// file set aside with a note, and a folder that is missing or read-only
// never failing the run.
#include "storage/user_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace storage {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool KnownKey(const std::string& key, const std::string&) { return key == "scale" || key == "game"; }

class UserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-user-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ::setenv("HOME", dir_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (dir_ + "/deep/state").c_str(), 1);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(UserFiles, PathsFollowTheXdgVariablesElseHome) {
  EXPECT_EQ(UserFilePath(UserFile::Settings), dir_ + "/config/zarnedit/settings");
  EXPECT_EQ(UserFilePath(UserFile::State), dir_ + "/deep/state/zarnedit/state");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  ::setenv("XDG_STATE_HOME", "relative/state", 1);
  EXPECT_EQ(UserFilePath(UserFile::Settings), dir_ + "/.config/zarnedit/settings");
  EXPECT_EQ(UserFilePath(UserFile::State), dir_ + "/.local/state/zarnedit/state");
}

// The folders are made as needed, and the lines read back as written.
TEST_F(UserFiles, AMissingFolderIsMadeAndTheLinesReadBack) {
  EXPECT_TRUE(ReadUserFile(UserFile::State, KnownKey).empty());
  const KeyValues lines = {{"game", "/a b/c=d"}, {"game", "/e"}};
  WriteUserFile(UserFile::State, lines);
  EXPECT_EQ(ReadUserFile(UserFile::State, KnownKey), lines);
  EXPECT_EQ(Slurp(dir_ + "/deep/state/zarnedit/state"), "game=/a b/c=d\ngame=/e\n");
}

TEST_F(UserFiles, ACorruptFileIsSetAsideWithANote) {
  const std::string path = dir_ + "/config/zarnedit/settings";
  struct Case {
    const char* what;
    std::string bytes;
    int line;
  };
  const Case cases[] = {
      {"no =", "scale=2\nfullscreen\n", 2},
      {"an unknown key", "# a comment\n\nbogus=1\n", 3},
      {"an empty key", "=2\n", 1},
      {"a zero byte", std::string("scale=2\0\n", 9), 1},
      {"not text at all", std::string(70000, 'x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(dir_ + "/config/zarnedit");
    std::ofstream(path, std::ios::binary) << c.bytes;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ReadUserFile(UserFile::Settings, KnownKey).empty());
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.line > 0) {
      EXPECT_EQ(Slurp(path + ".corrupt"), c.bytes);
      EXPECT_FALSE(fs::exists(path));
      EXPECT_NE(err.find(path + ": line " + std::to_string(c.line)), std::string::npos) << err;
      EXPECT_NE(err.find("set aside as " + path + ".corrupt"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(path + ": not read (not a small regular file)"), std::string::npos) << err;
    }
    fs::remove(path);
  }
  // Comments and blank lines are no fault.
  std::ofstream(path) << "# kept\n\nscale=3\n";
  EXPECT_EQ(ReadUserFile(UserFile::Settings, KnownKey), (KeyValues{{"scale", "3"}}));
}

// A place that can hold no folder (a file in the way): the write is said and
// the run goes on.
TEST_F(UserFiles, AFileWhereTheFolderShouldBeIsSaidAndNothingElse) {
  std::ofstream(dir_ + "/config") << "a file\n";
  ::testing::internal::CaptureStderr();
  WriteUserFile(UserFile::Settings, {{"scale", "4"}});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir_ + "/config/zarnedit/settings: not written (Not a directory)"), std::string::npos) << err;
  EXPECT_TRUE(ReadUserFile(UserFile::Settings, KnownKey).empty());
}

// A folder that takes no file: the write is said and the run goes on; the
// file that was there stays.
TEST_F(UserFiles, AReadOnlyFolderIsSaidAndNothingElse) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteUserFile(UserFile::Settings, {{"scale", "2"}});
  fs::permissions(dir_ + "/config/zarnedit", fs::perms(0555));
  ::testing::internal::CaptureStderr();
  WriteUserFile(UserFile::Settings, {{"scale", "4"}});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir_ + "/config/zarnedit/settings: not written (Permission denied)"), std::string::npos) << err;
  EXPECT_EQ(ReadUserFile(UserFile::Settings, KnownKey), (KeyValues{{"scale", "2"}}));
  // A read-only home with no folder for the file yet.
  fs::permissions(dir_, fs::perms(0555));
  ::testing::internal::CaptureStderr();
  WriteUserFile(UserFile::State, {{"game", "/x"}});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("not written"), std::string::npos);
}

}  // namespace
}  // namespace storage
