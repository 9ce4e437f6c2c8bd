// SPDX-License-Identifier: GPL-2.0-or-later
// One version for the whole project: the one in the top CMakeLists.txt is
// what every program prints for --version, and --version works the same way
// in each of them.
#include "core/version.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "programs.h"

namespace {

// The version written in the project() line of the top CMakeLists.txt.
std::string ProjectVersion() {
  std::ifstream in(std::string(ZARN_SOURCE_DIR) + "/CMakeLists.txt");
  std::ostringstream text;
  text << in.rdbuf();
  std::smatch match;
  const std::string s = text.str();
  if (!std::regex_search(s, match, std::regex(R"(project\(zarnedit\s+VERSION\s+([0-9.]+))"))) return "";
  return match[1];
}

struct Outcome {
  int status = -1;
  std::string out;
};

// Runs PATH with ARGUMENTS, standard error joined to the output (or read
// alone with the output sent to `output`).
Outcome RunProgram(const std::string& path, const std::string& arguments, const std::string& output = "") {
  Outcome run;
  const std::string command =
      "'" + path + "' " + arguments + " 2>&1 " + (output.empty() ? "" : ">" + output) + " </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.out.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(VersionTest, GeneratedVersionIsTheProjectVersion) {
  const std::string version = ProjectVersion();
  ASSERT_TRUE(std::regex_match(version, std::regex(R"([0-9]+\.[0-9]+\.[0-9]+)"))) << version;
  EXPECT_EQ(core::ZarnVersion(), version);
  const std::string text = core::VersionText("zarn-x");
  EXPECT_EQ(text.substr(0, text.find('\n')), "zarn-x (zarnedit) " + version);
  EXPECT_NE(text.find("GPL-2.0-or-later"), std::string::npos);
}

TEST(VersionTest, EveryProgramPrintsItsVersionAndExitsZero) {
  std::vector<std::string> names;
  for (const Program& program : kPrograms) {
    names.emplace_back(program.name);
    // Alone, and after other options: --version wins wherever it stands.
    for (const std::string arguments : {"--version", "--raw --version", "somefile --version"}) {
      SCOPED_TRACE(std::string(program.name) + " " + arguments);
      const Outcome run = RunProgram(program.path, arguments);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.out, core::VersionText(program.name));
    }
  }
  for (const char* expected : {"zarnedit-replay", "zarn-fontgen", "zarn"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
  }
}

// What a program prints must arrive: with standard output on a full disk
// every program says so and ends with status 1.
TEST(VersionTest, EveryProgramFailsWhenItsOutputIsLost) {
  std::vector<std::pair<std::string, std::string>> runs;
  for (const Program& program : kPrograms) {
    runs.emplace_back(program.path, "--version");
    const std::string name = program.name;
    if (name == "zarnedit" || name == "zarn") runs.emplace_back(program.path, "--help");
  }
  for (const auto& [path, arguments] : runs) {
    SCOPED_TRACE(path + " " + arguments);
    const Outcome run = RunProgram(path, arguments, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(": cannot write to standard output: No space left on device\n"), std::string::npos)
        << run.out;
  }
}

TEST(VersionTest, OnlyAVersionOptionBeforeTheEndOfOptionsCounts) {
  struct Case {
    std::vector<std::string> arguments;
    bool asked;
  };
  const Case cases[] = {
      {{}, false},
      {{"--version"}, true},
      {{"a", "--version", "b"}, true},
      {{"--", "--version"}, false},
      {{"--versions"}, false},
      {{"-version"}, false},
      {{"--version=1"}, false},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("prog")};
    for (const std::string& a : c.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    const bool asked = core::PrintVersionIfAsked(static_cast<int>(argv.size()) - 1, argv.data(), "prog");
    const std::string out = testing::internal::GetCapturedStdout();
    SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(out, c.asked ? core::VersionText("prog") : "");
  }
}

}  // namespace
