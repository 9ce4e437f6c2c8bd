// SPDX-License-Identifier: GPL-2.0-or-later
// zarn set takes what the editor takes: on a table of numbers at every width
// and edge (0, the maximum, ten digits, one above), set accepts a value
// exactly when the value dialog stores it, and saves the bytes the editor's
// S saves after it was typed there.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "screen_check.h"

namespace screens {
namespace {

struct Number {
  const char* name;
  int position;
  std::int64_t max;
};

// One entry of each width, with maxima at the width rule's edges.
const Number Numbers[] = {
    {"zero", 1, 0},     {"byte", 2, 255},       {"word", 3, 32767},
    {"wide", 5, 32768}, {"ten", 9, 1000000000}, {"long", 13, 2147483647},
};

std::string Source() {
  std::vector<std::string> lines;
  for (const Number& n : Numbers) {
    lines.push_back("entry: " + std::string(n.name) + " | " + std::to_string(n.position) + " | " +
                    std::to_string(n.max) + " | 0");
  }
  return DefinitionSource(lines);
}

// A game whose slot 1 holds zeros, where every number reads as 0.
void MakeGame(const GameDir& game) {
  game.Definition(Source());
  game.Write("DATA1.SAV", std::string(16, '\0'));
}

int ZarnSet(const GameDir& game, const std::string& pair) {
  const std::string command = std::string(ZARN_TOOL) + " set --no-backup '" + game.Path() + "' 1 " + pair +
                              " >/dev/null 2>" + game.Path() + "/set.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ZarnSetTest, TakesWhatTheValueDialogTakesAtEveryWidthAndEdge) {
  for (std::size_t i = 0; i < std::size(Numbers); ++i) {
    const Number& n = Numbers[i];
    for (const std::int64_t value : {std::int64_t{0}, n.max, std::int64_t{1000000000}, n.max + 1}) {
      const std::string text = std::to_string(value);
      SCOPED_TRACE(std::string(n.name) + "=" + text);
      GameDir tool;
      MakeGame(tool);
      const int status = ZarnSet(tool, std::string(n.name) + "=" + text);
      EXPECT_EQ(status, value <= n.max ? 0 : 1) << tool.Read("set.err");
      // The dialog's field is as wide as the maximum; a longer text cannot
      // be typed there.
      if (text.size() > std::to_string(n.max).size()) continue;
      GameDir editor;
      MakeGame(editor);
      std::string script = "Enter";
      for (std::size_t k = 0; k < i; ++k) script += " Down";
      // The field holds "0": Backspace empties it. Above the maximum the
      // dialog beeps and offers the maximum, which Esc declines.
      script += " Enter Backspace \"" + text + "\" Enter" + (value > n.max ? " Esc" : "") + " \"S\" Esc";
      const RunResult run = RunReplay(editor, script);
      ASSERT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.err.find("beep") != std::string::npos, value > n.max) << run.err;
      EXPECT_EQ(tool.Read("DATA1.SAV"), editor.Read("DATA1.SAV"));
    }
  }
}

}  // namespace
}  // namespace screens
