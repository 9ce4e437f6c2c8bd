// SPDX-License-Identifier: GPL-2.0-or-later
// Backups over runs of zarn set, as each --backup CONTROL and VERSION_CONTROL
// keeps them: the original NAME.bak survives every sequence; zarn restore
// lists them oldest first and puts one back, also after a kill -9 of a save
// or of a restore.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/zarn/files.h"
#include "tools/definition_source/make.h"

namespace {

namespace fs = std::filesystem;
using zarn_test::Slurp;
using zarn_test::Spit;

const std::string Original = "\x05 as the game wrote it";

// The save file after a run that set its first byte to `level`.
std::string Saved(int level) {
  std::string bytes = Original;
  bytes[0] = static_cast<char>(level);
  return bytes;
}

class Backups : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-backup-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    Spit(dir_ / "ZARN.CFG",
         definition_source::MakeDefinition("title: t\nsave: A.SAV\nentry: Level | 1 | 255 | 0\n", "test"));
    Spit(dir_ / "A.SAV", Original);
  }
  void TearDown() override { fs::remove_all(dir_); }

  struct Outcome {
    int status;
    std::string out, err;
  };
  // Runs zarn with `args` in the game folder, `environment` (shell
  // assignments) before it.
  Outcome Zarn(const std::string& args, const std::string& environment = "") {
    const std::string command = "cd '" + dir_.string() + "' && env -u VERSION_CONTROL " + environment + " " +
                                ZARN_TOOL + " " + args + " >.out 2>.err";
    const int status = std::system(command.c_str());
    return {WEXITSTATUS(status), Slurp(dir_ / ".out"), Slurp(dir_ / ".err")};
  }
  // Each file beside A.SAV whose name starts with A.SAV, with its content.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& f : fs::directory_iterator(dir_)) {
      const std::string name = f.path().filename();
      if (name.starts_with("A.SAV") && name != "A.SAV") files[name] = Slurp(f.path());
    }
    return files;
  }

  fs::path dir_;
};

TEST_F(Backups, EachControlOverThreeRunsKeepsTheOriginal) {
  struct Case {
    const char* what;
    std::string options, environment;
    std::map<std::string, std::string> files;  // the backups after three runs setting 1, 2, 3
  };
  const std::vector<Case> cases = {
      {"default: the original and a numbered copy of each later run",
       "",
       "",
       {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"default, VERSION_CONTROL is for --backup only",
       "",
       "VERSION_CONTROL=simple",
       {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"default kept to one numbered copy", "--keep-backups=1", "", {{"A.SAV.bak", Original}, {"A.SAV.~2~", Saved(2)}}},
      {"default kept to the original alone", "--keep-backups=0", "", {{"A.SAV.bak", Original}}},
      {"none", "--backup=none", "", {}},
      {"off", "--backup=off", "", {}},
      {"--no-backup", "--no-backup", "", {}},
      {"simple: NAME~ is the last run's", "--backup=simple", "", {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"never", "--backup=never", "", {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"numbered",
       "--backup=numbered",
       "",
       {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"t, abbreviated", "--backup=t", "", {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"numbered keeps every copy",
       "--backup=numbered --keep-backups=1",
       "",
       {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"existing without numbered copies: simple",
       "--backup=existing",
       "",
       {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"nil, abbreviated as ex", "--backup=ex", "", {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"--backup alone: existing", "--backup", "", {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"--backup alone: VERSION_CONTROL=numbered",
       "--backup",
       "VERSION_CONTROL=numbered",
       {{"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}}},
      {"--backup alone: VERSION_CONTROL=never",
       "--backup",
       "VERSION_CONTROL=never",
       {{"A.SAV.bak", Original}, {"A.SAV~", Saved(2)}}},
      {"--backup alone: VERSION_CONTROL=off", "--backup", "VERSION_CONTROL=off", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Spit(dir_ / "A.SAV", Original);
    for (const auto& [name, bytes] : Files()) fs::remove(dir_ / name);
    for (int run = 1; run <= 3; ++run) {
      const Outcome o = Zarn("set " + c.options + " 1 Level=" + std::to_string(run), c.environment);
      ASSERT_EQ(o.status, 0) << o.err;
    }
    EXPECT_EQ(Slurp(dir_ / "A.SAV"), Saved(3));
    EXPECT_EQ(Files(), c.files);
  }
}

// With numbered copies already there, existing goes on numbering them.
TEST_F(Backups, ExistingNumbersWhereNumberedCopiesAre) {
  ASSERT_EQ(Zarn("set 1 Level=1").status, 0);
  ASSERT_EQ(Zarn("set 1 Level=2").status, 0);  // A.SAV.~1~
  ASSERT_EQ(Zarn("set --backup=existing 1 Level=3").status, 0);
  const std::map<std::string, std::string> want = {
      {"A.SAV.bak", Original}, {"A.SAV.~1~", Saved(1)}, {"A.SAV.~2~", Saved(2)}};
  EXPECT_EQ(Files(), want);
}

// Whatever the order of policies, NAME.bak made by the first save is never
// replaced, and restore gives it back byte for byte.
TEST_F(Backups, TheOriginalSurvivesEverySequence) {
  const std::vector<std::string> controls = {
      "", "--backup=simple", "--backup=numbered", "--backup=existing", "--backup=none", "--keep-backups=0", "--backup"};
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const std::string& first = controls[i];
    if (first == "--backup=none") continue;  // no backup asked for: nothing is kept
    for (std::size_t j = 0; j < controls.size(); ++j) {
      // Every pair of a first and a second run, and each policy third.
      const std::string& second = controls[j];
      {
        const std::string& third = controls[(i + j) % controls.size()];
        SCOPED_TRACE(first + " / " + second + " / " + third);
        Spit(dir_ / "A.SAV", Original);
        for (const auto& [name, bytes] : Files()) fs::remove(dir_ / name);
        int level = 0;
        for (const std::string& options : {first, second, third}) {
          ASSERT_EQ(Zarn("set " + options + " 1 Level=" + std::to_string(++level)).status, 0);
          ASSERT_EQ(Slurp(dir_ / "A.SAV.bak"), Original);
        }
        ASSERT_EQ(Zarn("restore 1").status, 0);
        ASSERT_EQ(Slurp(dir_ / "A.SAV"), Original);
      }
    }
  }
}

TEST_F(Backups, RestoreListsOldestFirstAndPutsOneBackUndoably) {
  for (int run = 1; run <= 3; ++run) ASSERT_EQ(Zarn("set 1 Level=" + std::to_string(run)).status, 0);
  // Each backup has the time of the version it holds.
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"A.SAV.bak", "200001020304.05"}, {"A.SAV.~1~", "201001020304.05"}, {"A.SAV.~2~", "202001020304.05"}};
  for (const auto& [name, time] : versions) {
    ASSERT_EQ(std::system(("touch -t " + time + " '" + (dir_ / name).string() + "'").c_str()), 0);
  }
  const Outcome list = Zarn("restore 1 --list", "TZ=UTC");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "1  2000-01-02 03:04:05  A.SAV.bak\n"
            "2  2010-01-02 03:04:05  A.SAV.~1~\n"
            "3  2020-01-02 03:04:05  A.SAV.~2~\n");

  const Outcome second = Zarn("restore --from=3 1");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(Slurp(dir_ / "A.SAV"), Saved(2));
  // The file as it was before the restore is a backup in its turn.
  EXPECT_EQ(Slurp(dir_ / "A.SAV.~3~"), Saved(3));
  ASSERT_EQ(Zarn("restore 1").status, 0);
  EXPECT_EQ(Slurp(dir_ / "A.SAV"), Original);
  EXPECT_EQ(Slurp(dir_ / "A.SAV.bak"), Original);

  struct Refusal {
    std::string args;
    int status;
    std::string says;
  };
  const std::vector<Refusal> refusals = {
      {"restore 1 --from=9", 64, "--from must be 1..5"},
      {"restore 1 --from=0", 64, "--from must be 1..5"},
      {"restore", 64, "a save slot"},
      {"restore 1 2 3", 64, "too many operands"},
      {"restore 2", 1, "slot 2 names no save file"},
      {"restore --backup=bogus 1", 64, "invalid backup type 'bogus'"},
      {"restore --backup=n 1", 64, "invalid backup type 'n'"},  // none, never, numbered, nil
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.args);
    const Outcome o = Zarn(r.args);
    EXPECT_EQ(o.status, r.status);
    EXPECT_NE(o.err.find(r.says), std::string::npos) << o.err;
  }
  const Outcome badVariable = Zarn("set --backup 1 Level=9", "VERSION_CONTROL=sometimes");
  EXPECT_EQ(badVariable.status, 64);
  EXPECT_NE(badVariable.err.find("invalid VERSION_CONTROL 'sometimes'"), std::string::npos) << badVariable.err;
  EXPECT_EQ(Slurp(dir_ / "A.SAV"), Original);

  fs::remove(dir_ / "A.SAV.bak");
  for (int n = 1; n <= 4; ++n) fs::remove(dir_ / ("A.SAV.~" + std::to_string(n) + "~"));
  const Outcome none = Zarn("restore 1");
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("has no backup"), std::string::npos) << none.err;
  EXPECT_EQ(Zarn("restore 1 --list").out, "");
}

// A save or a restore killed with SIGKILL at moments spread over it leaves
// the file old or new, never a mixture, and restore then brings back the
// original.
TEST_F(Backups, RestoreAfterAKill) {
  std::string big(24 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  big[0] = 5;
  const std::string edited = std::string(1, '\x09') + big.substr(1);
  for (const char* command : {"set 1 Level=9", "restore 1"}) {
    for (int delay = 0; delay <= 60; delay += 6) {
      SCOPED_TRACE(std::string(command) + " killed after " + std::to_string(delay) + " ms");
      Spit(dir_ / "A.SAV", big);
      for (const auto& [name, bytes] : Files()) fs::remove(dir_ / name);
      if (std::string(command) == "restore 1") {
        ASSERT_EQ(Zarn("set 1 Level=9").status, 0);
        ASSERT_EQ(Slurp(dir_ / "A.SAV"), edited);
      }
      const pid_t pid = ::fork();
      if (pid == 0) {
        if (::chdir(dir_.c_str()) != 0) ::_exit(127);
        ::execl("/bin/sh", "sh", "-c", (std::string("exec ") + ZARN_TOOL + " " + command + " >/dev/null").c_str(),
                nullptr);
        ::_exit(127);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      const std::string now = Slurp(dir_ / "A.SAV");
      EXPECT_TRUE(now == big || now == edited) << "a mixture of " << now.size() << " bytes";
      if (!fs::exists(dir_ / "A.SAV.bak")) continue;  // killed before the first backup: nothing changed
      ASSERT_EQ(Slurp(dir_ / "A.SAV.bak"), big);
      const Outcome restored = Zarn("restore 1");
      ASSERT_EQ(restored.status, 0) << restored.err;
      EXPECT_EQ(Slurp(dir_ / "A.SAV"), big);
    }
  }
}

}  // namespace
