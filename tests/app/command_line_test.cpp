// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit's command line as users type it: every option, wrong ones, and
// GAME arguments that are folders, definition files, or neither. Run
// without a display, a command line that is right gets as far as loading
// the game and then finds no window to open: that tells it from one that
// stops at the command line (status 64) or finds no definition (status 1
// and the text screen's two lines).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/version.h"

namespace {

namespace fs = std::filesystem;

const std::string NoWindow = "zarnedit: cannot open a window: ";
const std::string NotFound = "Configuration file not found.\nYou must be run ZARN.EXE first.\n";

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zarn-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const fs::path definition = fs::path(ZARN_SOURCE_DIR) / "tests/data/definitions/valid_noitems.cfg";
    for (const char* folder : {"game", "my games/달무리 1", "empty", "lower", "here"})
      fs::create_directories(dir_ / folder);
    fs::copy_file(definition, dir_ / "game/ZARN.CFG");
    fs::copy_file(definition, dir_ / "my games/달무리 1/ZARN.CFG");
    fs::copy_file(definition, dir_ / "lower/zarn.cfg");
    fs::copy_file(definition, dir_ / "here/ZARN.CFG");
    std::ofstream(dir_ / "game/notes.txt") << "not a definition\n";
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs zarnedit in the folder "here" with no display; returns the status.
  int Run(const std::string& arguments) {
    const std::string command = "cd '" + (dir_ / "here").string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u " +
                                "SDL_VIDEODRIVER XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                                "' XDG_STATE_HOME='" + (dir_ / "state").string() + "' '" + ZARN_EDITOR + "' " +
                                arguments + " >'" + (dir_ / "out").string() + "' 2>'" + (dir_ / "err").string() +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    out_ = Read(dir_ / "out");
    err_ = Read(dir_ / "err");
    if (err_.starts_with("\a")) err_ = err_.substr(1);  // the bell, where no audio device opens
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(CommandLine, EveryOptionAndGameArgument) {
  const std::string d = dir_.string();
  struct Case {
    std::string arguments;
    int status;
    std::string out;  // standard output, whole
    std::string err;  // how standard error begins
  };
  const Case cases[] = {
      // Options that are right: the game in the current folder loads.
      {"", 1, "", NoWindow},
      {"--no-backup", 1, "", NoWindow},
      {"--fullscreen", 1, "", NoWindow},
      {"--scale 3", 1, "", NoWindow},
      {"--scale=1 --fullscreen --no-backup", 1, "", NoWindow},
      {"--backup", 1, "", NoWindow},
      {"--backup=numbered --keep-backups 3", 1, "", NoWindow},
      {"--backup=nil --keep-backups=0", 1, "", NoWindow},
      {"-- .", 1, "", NoWindow},
      // GAME: a folder, its ZARN.CFG in either case, a path with blanks and
      // Korean, relative and absolute.
      {"'" + d + "/game'", 1, "", NoWindow},
      {"'" + d + "/game/ZARN.CFG'", 1, "", NoWindow},
      {"'" + d + "/lower'", 1, "", NoWindow},
      {"'" + d + "/lower/zarn.cfg'", 1, "", NoWindow},
      {"'" + d + "/game/zarn.cfg'", 1, "", NoWindow},
      {"'" + d + "/lower/Zarn.Cfg'", 1, "", NoWindow},
      {"'" + d + "/my games/달무리 1'", 1, "", NoWindow},
      {"'../my games/달무리 1/ZARN.CFG' --scale 2", 1, "", NoWindow},
      // A folder without a definition: the text screen says so, and standard
      // error names the folder.
      {"'" + d + "/empty'", 1, NotFound, "zarnedit: no ZARN.CFG in " + d + "/empty\n"},
      // What is no game: one line on standard error, status 64.
      {"'" + d + "/nowhere'", 64, "", "zarnedit: " + d + "/nowhere: No such file or directory\n"},
      {"'" + d + "/game/notes.txt'", 64, "", "zarnedit: " + d + "/game/notes.txt: not a game folder or its ZARN.CFG\n"},
      {"'" + d + "/fifo'", 64, "", "zarnedit: " + d + "/fifo: neither a folder nor a file\n"},
      {"''", 64, "", "zarnedit: the game folder is named by an empty argument\n"},
      {"game other", 64, "", "zarnedit: more than one GAME; see zarnedit --help\n"},
      // Wrong options.
      {"--bogus", 64, "", "zarnedit: unknown option '--bogus'; see zarnedit --help\n"},
      {"-x", 64, "", "zarnedit: unknown option '-x'; see zarnedit --help\n"},
      {"--scale", 64, "", "zarnedit: option '--scale' needs a value; see zarnedit --help\n"},
      {"--scale 0", 64, "", "zarnedit: --scale needs a whole number from 1 to 8, not '0'; see zarnedit --help\n"},
      {"--scale 9", 64, "", "zarnedit: --scale needs a whole number from 1 to 8, not '9'; see zarnedit --help\n"},
      {"--scale two", 64, "", "zarnedit: --scale needs a whole number from 1 to 8, not 'two'; see zarnedit --help\n"},
      {"--no-backup=yes", 64, "", "zarnedit: unknown option '--no-backup=yes'; see zarnedit --help\n"},
      {"--backup=sometimes", 64, "",
       "zarnedit: invalid backup type 'sometimes' (valid: none, off, simple, never, numbered, t, existing, nil); see "
       "zarnedit --help\n"},
      {"--backup=n", 64, "", "zarnedit: invalid backup type 'n'"},
      {"--keep-backups -1", 64, "",
       "zarnedit: --keep-backups needs a whole number from 0 to 1000, not '-1'; see zarnedit --help\n"},
      {"--keep-backups", 64, "", "zarnedit: option '--keep-backups' needs a value; see zarnedit --help\n"},
      // Help and version come first, whatever else is there.
      {"--version", 0, core::VersionText("zarnedit"), ""},
      {"--bogus --version", 0, core::VersionText("zarnedit"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), c.status);
    EXPECT_EQ(out_, c.out);
    EXPECT_EQ(err_.substr(0, c.err.size()), c.err) << err_;
    if (c.err == NoWindow) {
      EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    }
  }
}

TEST_F(CommandLine, HelpSaysUsageOptionsStatusesAndWhereToReadMore) {
  for (const char* option : {"--help", "-h", "--scale 2 --help"}) {
    SCOPED_TRACE(option);
    EXPECT_EQ(Run(option), 0);
    EXPECT_EQ(err_, "");
    EXPECT_TRUE(out_.starts_with("Usage: zarnedit [OPTION]... [GAME]\n")) << out_;
    for (const char* word :
         {"--help", "--version", "--no-backup", "--backup[=CONTROL]", "--keep-backups N", "--fullscreen", "--scale N",
          "GAME", "Exit status", "  0 ", "  1 ", "  2 ", "  64 ", "zarnedit(1)", "README"}) {
      EXPECT_NE(out_.find(word), std::string::npos) << word;
    }
    // Every line fits an 80-column terminal.
    std::size_t start = 0;
    for (std::size_t end; (end = out_.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << out_.substr(start, end - start);
    }
  }
}

}  // namespace
