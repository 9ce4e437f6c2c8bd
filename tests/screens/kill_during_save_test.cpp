// SPDX-License-Identifier: GPL-2.0-or-later
// A real zarnedit-replay killed with SIGKILL at moments spread over the save
// of a 100 MiB file: afterwards the file holds exactly its old bytes or
// exactly the new ones, never a mixture, and after the next start nothing
// the save left is beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "screen_check.h"

namespace screens {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t FileSize = 100 << 20;
constexpr std::int64_t FarPosition = FileSize - 17;  // the second entry, counted from 1

char OldByte(std::int64_t offset) { return static_cast<char>((offset * 7 + offset / 4093) % 253); }

// Writes the file in its old state.
void WriteOld(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  std::string chunk(1 << 20, '\0');
  for (std::int64_t at = 0; at < FileSize; at += static_cast<std::int64_t>(chunk.size())) {
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = OldByte(at + static_cast<std::int64_t>(i));
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  }
}

enum class State { Old, New, Mixed };

// Old: every byte as written; New: the same but 7 at both entries.
State StateOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string chunk(1 << 20, '\0');
  bool old = true, updated = true;
  std::int64_t at = 0;
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    const auto n = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t offset = at + static_cast<std::int64_t>(i);
      const bool entry = offset == 0 || offset == FarPosition - 1;
      old = old && chunk[i] == OldByte(offset);
      updated = updated && chunk[i] == (entry ? '\x07' : OldByte(offset));
    }
    at += static_cast<std::int64_t>(n);
  }
  if (at != FileSize) return State::Mixed;
  return old ? State::Old : updated ? State::New : State::Mixed;
}

// Starts the replay harness in the game folder with the script.
pid_t StartReplay(const GameDir& game, const char* script = "script.txt") {
  const char* binaryDir = std::getenv("ZARN_BINARY_DIR");
  const std::string replay = std::string(binaryDir ? binaryDir : ZARN_BINARY_DIR) + "/app/zarnedit-replay";
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(game.Path().c_str()) != 0) _exit(120);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(replay.c_str(), replay.c_str(), "--shots", "shots", script, static_cast<char*>(nullptr));
    _exit(121);
  }
  return child;
}

TEST(KillDuringSave, FileIsOldOrNewNeverMixed) {
  GameDir game;
  game.Definition(
      DefinitionSource({"entry: near | 1 | 255 | 0", "entry: far | " + std::to_string(FarPosition) + " | 255 | 0"}));
  const std::string path = game.Path() + "/DATA1.SAV";
  WriteOld(path);
  // Both entries set to 7, then S; Esc ends the program after the save.
  game.Write("script.txt",
             "Enter Enter Backspace Backspace Backspace \"7\" Enter Down Enter Backspace Backspace Backspace \"7\" "
             "Enter \"S\" Esc");

  // One run to the end: how long a whole run takes, and that it saves.
  const Clock::time_point start = Clock::now();
  int status = 0;
  waitpid(StartReplay(game), &status, 0);
  const auto whole = Clock::now() - start;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(StateOf(path), State::New);

  // Kills spread over the run, most of which is the save (reading the file,
  // the backup, the new copy, flushing both).
  game.Write("quit.txt", "Esc");
  std::mt19937 random(std::random_device{}());
  constexpr int Kills = 8;
  for (int k = 0; k < Kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    WriteOld(path);
    const double share = 0.25 + 0.7 * (k + std::uniform_real_distribution<double>(0, 1)(random)) / Kills;
    const pid_t child = StartReplay(game);
    std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(whole * share));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_NE(StateOf(path), State::Mixed) << "killed at " << share << " of a run";
    // The next start removes what the save left, and the file stays whole.
    waitpid(StartReplay(game, "quit.txt"), &status, 0);
    EXPECT_NE(StateOf(path), State::Mixed) << "killed at " << share << " of a run";
    for (const auto& entry : fs::directory_iterator(game.Path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".zarn-")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace screens
