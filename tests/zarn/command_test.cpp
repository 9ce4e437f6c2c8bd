// SPDX-License-Identifier: GPL-2.0-or-later
// The zarn command as users run it: help and usage statuses, make and
// unmake through files, find's listing, and writing under a file-size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/in_child.h"
#include "tests/zarn/files.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

using zarn_test::Slurp;
using zarn_test::Spit;

class ZarnCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-command-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    ::chmod(dir_.c_str(), 0700);
    fs::remove_all(dir_);
  }

  // Runs zarn with `args` in the scratch folder; `fileLimit` bytes, when
  // given, is the child's file-size limit; `asNobody` runs it as the user
  // nobody when the tests run as root, who may write anywhere.
  Outcome Run(const std::vector<std::string>& args, rlim_t fileLimit = RLIM_INFINITY, bool asNobody = false) {
    const fs::path out = dir_ / ".out", err = dir_ / ".err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      if (asNobody) test_support::BecomeNobody();
      if (::chdir(dir_.c_str()) != 0) ::_exit(127);
      const rlimit limit{fileLimit, fileLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      ::alarm(60);  // a command that hangs fails its test instead of stopping the run
      std::vector<char*> argv{const_cast<char*>(ZARN_TOOL)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(ZARN_TOOL, argv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), Slurp(out), Slurp(err)};
  }

  fs::path dir_;
};

TEST_F(ZarnCommand, EverySubcommandHasHelpAndWrongUsageIsStatus64) {
  const Outcome overview = Run({"--help"});
  EXPECT_EQ(overview.status, 0);
  for (const char* sub : {"make", "unmake", "find"}) {
    EXPECT_NE(overview.out.find(std::string("  ") + sub + " "), std::string::npos) << sub;
    const Outcome help = Run({sub, "--help"});
    EXPECT_EQ(help.status, 0) << sub;
    EXPECT_EQ(help.out.rfind(std::string("Usage: zarn ") + sub + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("Exit status"), std::string::npos) << sub;
  }
  const struct {
    std::vector<std::string> args;
    const char* message;
  } usage[] = {
      {{}, "zarn: a command is needed"},
      {{"frob"}, "zarn: unknown command 'frob'"},
      {{"make"}, "zarn make: an input file is needed"},
      {{"make", "a", "b"}, "zarn make: only one input file"},
      {{"make", "--bogus", "a"}, "zarn make: unknown option '--bogus'"},
      {{"unmake", "x", "-o"}, "zarn unmake: option '-o' needs an argument"},
      {{"find"}, "zarn find: give FILE=VALUE"},
      {{"find", "a=1", "--width", "3"}, "zarn find: the width must be 1, 2 or 4"},
      {{"find", "a=1", "b=Hero"}, "zarn find: the values mix numbers and text"},
      {{"find", "a"}, "zarn find: 'a' has no =VALUE"},
      {{"find", "--changed", "a"}, "zarn find: option '--changed' needs two save files"},
      {{"find", "a=4294967296"}, "zarn find: the value 4294967296 does not fit 4 bytes"},
      {{"find", "a=1", "--max", "x"}, "zarn find: the maximum 'x' is not a whole number"},
      {{"find", "a=1", "--max", "0"}, "zarn find: the maximum must be 1 or more"},
      {{"find", "a=0x100000000"}, "zarn find: the value 0x100000000 does not fit 4 bytes"},
  };
  for (const auto& u : usage) {
    const Outcome o = Run(u.args);
    EXPECT_EQ(o.status, 64) << u.message;
    EXPECT_EQ(o.err.rfind(u.message, 0), 0u) << o.err;
    EXPECT_NE(o.err.find("--help"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "") << u.message;
  }
}

TEST_F(ZarnCommand, MakeAndUnmakeGoThroughFilesAndNameTheFaultyLine) {
  Spit(dir_ / "game.zarn", "title: 시험\nentry: 금화 | 5 | 100000 | 0\nhelp: \\14f도움말\n");
  ASSERT_EQ(Run({"make", "game.zarn", "-o", "ZARN.CFG"}).status, 0);
  const std::string definition = Slurp(dir_ / "ZARN.CFG");
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = definition.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 514u);
  const Outcome unmade = Run({"unmake", "ZARN.CFG"});
  ASSERT_EQ(unmade.status, 0) << unmade.err;
  EXPECT_NE(unmade.out.find("entry: 금화 | 5        | 100000  | 0\n"), std::string::npos) << unmade.out;
  ASSERT_EQ(Run({"unmake", "--output=back.zarn", "ZARN.CFG"}).status, 0);
  ASSERT_EQ(Run({"make", "back.zarn", "--output", "again.cfg"}).status, 0);
  EXPECT_EQ(Slurp(dir_ / "again.cfg"), definition);
  // Only the files asked for are left: no temporary file beside them.
  std::size_t files = 0;
  for (const auto& f : fs::directory_iterator(dir_)) files += f.path().filename().string()[0] != '.';
  EXPECT_EQ(files, 4u);

  Spit(dir_ / "bad.zarn", "title: t\ncolour: red\n");
  const Outcome bad = Run({"make", "bad.zarn", "-o", "ZARN.CFG"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "zarn make: bad.zarn:2: unknown keyword 'colour'\n");
  EXPECT_EQ(Slurp(dir_ / "ZARN.CFG"), definition) << "a failed make keeps the old file";
  const Outcome missing = Run({"unmake", "nothing.cfg"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zarn unmake: nothing.cfg: cannot open: No such file or directory\n");
  Spit(dir_ / "lf.cfg", "a\nb\n");
  EXPECT_EQ(Run({"unmake", "lf.cfg"}).err,
            "zarn unmake: lf.cfg:2: the file ends where a line was expected (zarnedit does not read it either)\n"
            "ZARN.CFG has LF line ends (from line 1); it needs CR LF (zarn make writes it)\n");
}

// A file-size limit below the definition's size: make fails with the
// system's reason, and the file that was there stays whole.
TEST_F(ZarnCommand, MakeUnderAFileSizeLimitFailsAndKeepsTheOldFile) {
  Spit(dir_ / "game.zarn", "title: t\nentry: sword | 3 | 0 | 3\nitem: 0 | none | | | |\n");
  Spit(dir_ / "ZARN.CFG", "old");
  const Outcome o = Run({"make", "game.zarn", "-o", "ZARN.CFG"}, 4096);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "zarn make: ZARN.CFG: cannot write: File too large\n");
  EXPECT_EQ(Slurp(dir_ / "ZARN.CFG"), "old");
  ::chmod(dir_.c_str(), 0500);
  if (::access(dir_.c_str(), W_OK) != 0) {  // not as root, who may write anyway
    const Outcome ro = Run({"make", "game.zarn", "-o", "ZARN.CFG"});
    EXPECT_EQ(ro.status, 1);
    EXPECT_EQ(ro.err, "zarn make: ZARN.CFG: cannot write: Permission denied\n");
  }
}

TEST_F(ZarnCommand, FindPrintsReadyEntryLinesCapsTheListAndSaysWhenNothingMatches) {
  std::string a(3000, '\0'), b(2000, '\0');
  a.replace(100, 4, std::string("\x10\x27\x00\x00", 4));  // 10000
  b.replace(100, 4, std::string("\x98\x3A\x00\x00", 4));  // 15000
  Spit(dir_ / "A.SAV", a);
  Spit(dir_ / "B.SAV", b);
  const Outcome found = Run({"find", "A.SAV=10000", "B.SAV=15000", "--name", "gold"});
  EXPECT_EQ(found.status, 0) << found.err;
  EXPECT_EQ(found.out,
            "# 2 candidates in 2000 bytes\n"
            "# The files differ in size: only the first 2000 bytes, which all of them have, are searched.\n"
            "entry: gold | 101 | 32767 | 0\n"
            "entry: gold | 101 | 2147483647 | 0\n");
  // Zero bytes everywhere but at 101 and 102: 2998 single bytes, 2996
  // pairs and 2992 fours.
  const Outcome many = Run({"find", "A.SAV=0", "--max", "3"});
  EXPECT_EQ(many.status, 0);
  EXPECT_EQ(many.out.substr(0, many.out.find('\n')), "# 8986 candidates in 3000 bytes");
  EXPECT_NE(
      many.out.find("entry: value | 1 | 255 | 0\nentry: value | 1 | 32767 | 0\nentry: value | 1 | 2147483647 | 0\n"
                    "# ... and 8983 more"),
      std::string::npos)
      << many.out;
  const Outcome none = Run({"find", "A.SAV=77", "B.SAV=78"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.substr(0, none.out.find('\n')), "# 0 candidates in 2000 bytes");
  const Outcome text = Run({"find", "--string", "한별", "A.SAV"});
  EXPECT_EQ(text.status, 1);
}

// -o writes a regular file, or the file a symlink points to (the link
// stays); a FIFO or a device is refused by name and left as it was, a
// folder that may not be written fails, and "-o -" is standard output.
TEST_F(ZarnCommand, OutputGoesOnlyToRegularFilesOrALinksTarget) {
  Spit(dir_ / "game.zarn", "title: t\n");
  ASSERT_EQ(Run({"make", "game.zarn", "-o", "want.cfg"}).status, 0);
  const std::string definition = Slurp(dir_ / "want.cfg");

  fs::create_directory(dir_ / "shared");
  Spit(dir_ / "shared/ZARN.CFG", "old");
  ::chmod((dir_ / "shared/ZARN.CFG").c_str(), 0640);
  fs::create_symlink("shared/ZARN.CFG", dir_ / "ZARN.CFG");
  fs::create_symlink("nothing-yet.cfg", dir_ / "dangling.cfg");
  const Outcome linked = Run({"make", "game.zarn", "-o", "ZARN.CFG"});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(fs::is_symlink(dir_ / "ZARN.CFG"));
  EXPECT_EQ(Slurp(dir_ / "shared/ZARN.CFG"), definition);
  EXPECT_EQ(fs::status(dir_ / "shared/ZARN.CFG").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Run({"make", "game.zarn", "-o", "dangling.cfg"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.cfg"));
  EXPECT_EQ(Slurp(dir_ / "nothing-yet.cfg"), definition);

  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }
  struct Refusal {
    std::string output, kind;
  };
  std::vector<Refusal> refusals = {{"pipe", "a FIFO"}, {"shared", "a folder"}};
  if (root) refusals.push_back({"null", "a device"});
  if (fs::exists("/dev/full")) refusals.push_back({"/dev/full", "a device"});
  for (const Refusal& r : refusals) {
    const Outcome o = Run({"make", "game.zarn", "-o", r.output});
    EXPECT_EQ(o.status, 1) << r.output;
    EXPECT_EQ(o.err, "zarn make: " + r.output + ": " + r.kind + ", not a regular file: nothing is written\n");
  }
  EXPECT_EQ(fs::status(dir_ / "pipe").type(), fs::file_type::fifo);
  if (root) {
    EXPECT_EQ(fs::status(dir_ / "null").type(), fs::file_type::character);
  }

  const Outcome out = Run({"make", "game.zarn", "-o", "-"});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, definition);

  fs::create_directory(dir_ / "locked");
  ::chmod(dir_.c_str(), 0755);
  ::chmod((dir_ / "locked").c_str(), 0555);
  const Outcome locked = Run({"make", "game.zarn", "-o", "locked/ZARN.CFG"}, RLIM_INFINITY, true);
  EXPECT_EQ(locked.status, 1);
  EXPECT_EQ(locked.err, "zarn make: locked/ZARN.CFG: cannot write: Permission denied\n");
  EXPECT_FALSE(fs::exists(dir_ / "locked/ZARN.CFG"));
}

// What is read whole (a source for make, a definition for unmake) is a
// regular file of bounded size: a FIFO (which would wait for a writer), a
// device (which never ends), a folder and a file larger than the bound (a
// sparse one here, which would fill memory) are refused by name at once.
TEST_F(ZarnCommand, InputComesOnlyFromRegularFilesOfBoundedSize) {
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir_ / "folder");
  { std::ofstream sparse(dir_ / "huge.cfg"); }
  fs::resize_file(dir_ / "huge.cfg", std::uintmax_t{1} << 30);
  struct Refusal {
    std::string command, input, says;
  };
  const std::vector<Refusal> refusals = {
      {"unmake", "pipe", "a FIFO, not a regular file: not read"},
      {"make", "pipe", "a FIFO, not a regular file: not read"},
      {"unmake", "/dev/zero", "a device, not a regular file: not read"},
      {"unmake", "folder", "a folder, not a regular file: not read"},
      {"unmake", "huge.cfg", "too large to read whole (1073741824 bytes; at most 256 MiB)"},
  };
  for (const Refusal& r : refusals) {
    const Outcome o = Run({r.command, r.input});
    EXPECT_EQ(o.status, 1) << r.command << " " << r.input;
    EXPECT_EQ(o.err, "zarn " + r.command + ": " + r.input + ": " + r.says + "\n");
  }
  EXPECT_EQ(fs::status(dir_ / "pipe").type(), fs::file_type::fifo);
}

// make refuses by name and line what an editor does not show: a byte-order
// mark, a tab that breaks a field, a record that may stand once given twice.
TEST_F(ZarnCommand, MakeRefusesWhatDoesNotShowByNameAndLine) {
  const struct {
    std::string source, message;
  } cases[] = {
      {"\xEF\xBB\xBFtitle: t\n", "src.zarn:1: the source starts with a UTF-8 byte-order mark (EF BB BF)"},
      {"title: t\nentry: a | 1 | 5 |\t0\n",
       "src.zarn:2: field 4 of NAME | POSITION | MAXIMUM | KIND is '\\x090', with a tab at its end"},
      {"entry: a\t| 1 | 5 | 0\n", "src.zarn:1: field 1 of NAME | POSITION | MAXIMUM | KIND is 'a\\x09'"},
      {"title:\tt\n", "src.zarn:1: a tab after 'title:'"},
      {"title: a\n\ntitle: b\n", "src.zarn:3: a second 'title:' record (the first is on line 1)"},
      {"footer: a\nfooter: b\n", "src.zarn:2: a second 'footer:' record (the first is on line 1)"},
      {"x\x01y: a\n", "src.zarn:1: unknown keyword 'x\\x01y'"},
  };
  for (const auto& c : cases) {
    Spit(dir_ / "src.zarn", c.source);
    const Outcome o = Run({"make", "src.zarn"});
    EXPECT_EQ(o.status, 1) << c.message;
    EXPECT_EQ(o.err.rfind("zarn make: " + c.message, 0), 0u) << o.err;
  }
}

// find names save files as the editor does (DOS lookup) and takes
// hexadecimal values as numbers.
TEST_F(ZarnCommand, FindLooksFilesUpAsDosDoesAndTakesHexadecimalValues) {
  std::string a(40, '\0');
  a.replace(10, 2, "\x7E\x3B");  // 0x3B7E = 15230
  fs::create_directory(dir_ / "game");
  Spit(dir_ / "game/quest1.sav", a);
  for (const std::string value : {"15230", "0x3B7E", "0x3b7e"}) {
    const Outcome o = Run({"find", "game/QUEST1.SAV=" + value, "--width", "2"});
    EXPECT_EQ(o.status, 0) << value << " " << o.err;
    EXPECT_EQ(o.out, "# 1 candidate in 40 bytes\nentry: value | 11 | 32767 | 0\n") << value;
  }
  const Outcome missing = Run({"find", "game/QUEST2.SAV=1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "zarn find: game/QUEST2.SAV: cannot open: No such file or directory\n");
}

}  // namespace
