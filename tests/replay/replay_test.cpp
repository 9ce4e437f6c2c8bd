// SPDX-License-Identifier: GPL-2.0-or-later
// The replay harness as its users run it: scripts from a file or standard
// input, screenshots, and the exit statuses that tell how the run ended.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs the replay harness through the shell in a scratch directory that is made afresh for each
// test and removed afterwards. A test first puts its script there, and a definition if the program
// should get as far as its menu, and then starts the harness. It judges the run by the exit
// status, the text written and the image files left behind.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests running at the same time apart. The removal below clears
    // what an earlier run with the same id may have left.
    dir_ = fs::temp_directory_path() / ("zarn-replay-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "shots");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the harness starts.
  void Put(const std::string& name, const std::string& bytes) { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  std::string Get(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void ValidDefinition() {
    fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "tests/data/definitions/valid_items.cfg", dir_ / "ZARN.CFG");
  }
  // Runs the harness in the scratch directory; returns its exit status.
  int Run(const std::string& arguments) {
    // The arguments go to the shell unquoted, so one string can hold several words, as in "--shots
    // shots --raw keys". Relative names in them resolve in the scratch directory because of the
    // cd.
    const std::string command =
        "cd '" + dir_.string() + "' && '" + ZARN_REPLAY + "' " + arguments + " >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    // -1 stands for a shell that did not exit normally and matches no status expected here.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

// The result is the same whatever the script holds: even the empty one gives 1, not the 3 of a
// script that runs out.
TEST_F(ReplayTest, EmptyDirectoryReportsTheMissingDefinition) {
  for (const std::string script : {"Enter", "", "shot:x Esc"}) {
    Put("keys", script);
    EXPECT_EQ(Run("keys"), 1);
    EXPECT_EQ(Get("out.txt"), "Configuration file not found.\nYou must be run ZARN.EXE first.\n");
    // Standard error names the folder and says what to do.
    EXPECT_EQ(Get("err.txt"),
              "beep\nzarnedit: no ZARN.CFG in " + fs::canonical(dir_).string() +
                  "\nzarnedit: make it there with 'zarn make SOURCE -o ZARN.CFG', give "
                  "zarnedit the game's folder, or start zarnedit from the desktop menu to choose one\n");
  }
}

TEST_F(ReplayTest, ScriptRunningOutWritesTheFinalScreen) {
  ValidDefinition();
  Put("keys", "wait:3 shot:first");
  // The script never leaves the menu, so it runs out: status 3, and a final shot it did not ask
  // for.
  EXPECT_EQ(Run("--shots shots --raw keys"), 3);
  for (const char* name : {"shots/first.raw", "shots/final.raw"}) {
    // One byte per pixel: 640 * 480 = 307200.
    EXPECT_EQ(fs::file_size(dir_ / name), 307200u) << name;
  }
  // The menu is in graphics mode: colour indices only, the desktop grey.
  const std::string raw = Get("shots/final.raw");
  // The unsigned type matters: as a signed char, a byte of 0x80 or more would be negative and
  // pass.
  for (unsigned char p : raw) ASSERT_LT(p, 16);
  // Row 300, column 4 of the screen, at offset 192004.
  EXPECT_EQ(raw[300 * 640 + 4], 7);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ / "shots/final.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  png_image_free(&image);
}

TEST_F(ReplayTest, ShotsGoToTheCurrentDirectoryByDefault) {
  ValidDefinition();
  Put("keys", "shot:menu Esc");
  // Esc ends the program before the script runs out, hence status 0 and no final shot.
  EXPECT_EQ(Run("keys"), 0);
  EXPECT_TRUE(fs::exists(dir_ / "menu.png"));
  EXPECT_FALSE(fs::exists(dir_ / "menu.raw"));
  EXPECT_FALSE(fs::exists(dir_ / "final.png"));
}

TEST_F(ReplayTest, ScriptFromStandardInput) {
  ValidDefinition();
  EXPECT_EQ(Run("- <<'EOF'\nDown Up\nEsc\nEOF\n"), 0);
  EXPECT_EQ(Get("out.txt"), "");
}

TEST_F(ReplayTest, BadScriptsAndArgumentsAreUsageErrors) {
  ValidDefinition();
  Put("keys", "Enter\nNoSuchKey");
  EXPECT_EQ(Run("keys"), 64);
  // The message gives the script's name and the line of the bad token, here the second.
  EXPECT_NE(Get("err.txt").find("keys:2: bad token 'NoSuchKey'"), std::string::npos) << Get("err.txt");
  EXPECT_EQ(Run(""), 64);
  EXPECT_EQ(Run("no-such-script"), 64);
  EXPECT_NE(Get("err.txt").find("no-such-script"), std::string::npos);

  // A wrong command line says what is wrong, then the usage; a --shots
  // folder that is not there is said before the script runs.
  const std::string usage = "usage: zarnedit-replay [--shots DIR] [--raw] [--desktop] SCRIPT [GAME]\n";
  // If this script ran by mistake, its shot would leave one.png behind, which the last check looks
  // for. The file also serves below as a --shots value that is not a directory.
  Put("ok", "Enter shot:one Esc Esc");
  struct Case {
    std::string arguments, err;
  };
  const Case cases[] = {
      {"--bogus ok", "zarnedit-replay: unknown option '--bogus'\n" + usage},
      {"-x ok", "zarnedit-replay: unknown option '-x'\n" + usage},
      {"ok --shots", "zarnedit-replay: option '--shots' needs a value\n" + usage},
      {"", "zarnedit-replay: no SCRIPT\n" + usage},
      {"ok a b", "zarnedit-replay: more than one GAME\n" + usage},
      {"--shots missing ok", "zarnedit-replay: --shots missing: No such file or directory\n" + usage},
      {"--shots ok ok", "zarnedit-replay: --shots ok: Not a directory\n" + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), 64);
    EXPECT_EQ(Get("err.txt"), c.err);
    EXPECT_EQ(Get("out.txt"), "") << "the script ran";
  }
  // A missing --shots folder is refused, not created.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
  EXPECT_FALSE(fs::exists(dir_ / "one.png"));
}

}  // namespace
