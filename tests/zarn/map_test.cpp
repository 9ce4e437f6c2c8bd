// SPDX-License-Identifier: GPL-2.0-or-later
// Definitions the program writes itself, read back through the one loader
// and turned into a source by zarn unmake; zarn init, diff and find with a
// state file, run as the user runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/model/definition.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"
#include "tests/zarn/files.h"
#include "tools/definition_source/johab.h"
#include "tools/definition_source/make.h"
#include "tools/definition_source/unmake.h"

namespace {

namespace fs = std::filesystem;
using zarn_test::Slurp;
using zarn_test::Spit;

class MapFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-map-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    storage::UseGameFolder("");
    fs::remove_all(dir_);
  }

  // Runs zarn with `args` in the folder; standard output and the status.
  std::pair<std::string, int> Zarn(const std::string& args) const {
    const std::string command = "cd '" + dir_.string() + "' && " ZARN_TOOL " " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {out, WEXITSTATUS(status)};
  }

  fs::path dir_;
};

// A first definition and three entries added to it, each read back through
// the loader every definition goes through, and made again from its source.
TEST_F(MapFolder, WrittenDefinitionsLoadAndUnmake) {
  const editor::FirstTexts texts = editor::FirstTextsTitled("Quest", definition_source::ToJohab);
  std::string cfg = editor::FirstDefinition(texts, {"A.SAV", "B.SAV"});
  const std::vector<editor::NewEntry> added = {{definition_source::ToJohab("금화"), 101, 65535, 0},
                                               {"HP", 201, 255, 0},
                                               {definition_source::ToJohab("이름"), 300, 8, 1}};
  for (std::size_t n = 0; n <= added.size(); ++n) {
    if (n > 0) cfg = editor::WithEntry(cfg, added[n - 1]);
    Spit(dir_ / "ZARN.CFG", cfg);
    ASSERT_EQ(storage::UseGameFolder(dir_.string()), "");
    editor::CreateGlobalTables();
    editor::LoadDefinitionTables();
    EXPECT_EQ(editor::EntryCount, static_cast<int>(n));
    EXPECT_EQ(editor::SaveName(2), "B.SAV");
    EXPECT_EQ(editor::HelpLineCount, static_cast<int>(std::size(editor::FinderHelpLines)) - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const int e = static_cast<int>(i) + 1;
      EXPECT_EQ(std::string(editor::EntryName(e)).substr(0, added[i].name.size()), added[i].name);
      EXPECT_EQ(editor::EntryPos(e), added[i].pos);
      EXPECT_EQ(editor::EntryMax(e), added[i].max);
      EXPECT_EQ(editor::EntryKind(e), added[i].kind);
    }
    const std::string source = definition_source::UnmakeDefinition(cfg, "ZARN.CFG");
    EXPECT_EQ(definition_source::MakeDefinition(source, "source"), cfg);
  }
  // The format holds 100 entries; a definition laid out otherwise is not
  // changed.
  std::string full = cfg;
  for (int i = 3; i < 100; ++i) full = editor::WithEntry(full, {"X", i + 1, 1, 0});
  EXPECT_THROW(editor::WithEntry(full, {"Y", 1, 1, 0}), std::invalid_argument);
  std::string packed = cfg;
  packed.replace(packed.find("\r\n101\r\n65535\r\n"), 14, "\r\n101,65535\r\n");
  EXPECT_THROW(editor::WithEntry(packed, {"Y", 1, 1, 0}), std::invalid_argument);
}

// zarn init names the saves, keeps an existing definition; zarn diff lists
// planted runs with the entries they fall in; zarn find walks a series of
// saves through a state file and sets a foreign one aside.
TEST_F(MapFolder, InitDiffAndFindThroughAState) {
  std::string a(64, '\x11');
  std::string b = a;
  b[4] = 1;                      // position 5, no entry
  b.replace(19, 2, "\x22\x22");  // 20..21
  Spit(dir_ / "A.SAV", a);
  Spit(dir_ / "B.SAV", b);
  EXPECT_EQ(Zarn("init A.SAV B.SAV").second, 0);
  const std::string cfg = Slurp(dir_ / "ZARN.CFG");
  EXPECT_EQ(Zarn("init A.SAV").second, 1);
  EXPECT_EQ(Slurp(dir_ / "ZARN.CFG"), cfg);
  Spit(dir_ / "ZARN.CFG", editor::WithEntry(cfg, {"Gold", 21, 30000, 0}));
  const auto [diff, status] = Zarn("diff A.SAV B.SAV");
  EXPECT_EQ(status, 1);
  EXPECT_NE(diff.find("\n5 (1 byte): covered by none\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("\n20..21 (2 bytes): entry 1 Gold; 1 byte covered by none\n"), std::string::npos) << diff;
  EXPECT_NE(Zarn("diff --hex A.SAV B.SAV").first.find("\n0x13..0x14 (2 bytes)"), std::string::npos);
  EXPECT_EQ(Zarn("diff A.SAV A.SAV").second, 0);

  EXPECT_EQ(Zarn("find --state st --unknown A.SAV").first.substr(0, 27), "# 188 candidates in 64 byte");
  const std::string increased = Zarn("find --state st --increased B.SAV --width 2").first;
  EXPECT_EQ(increased.substr(0, increased.find('\n')), "# 3 candidates in 64 bytes") << increased;
  EXPECT_NE(increased.find("# 20 is already in entry 1, Gold\nentry: value | 20 | 32767 | 0\n"), std::string::npos)
      << increased;
  EXPECT_NE(Zarn("find --state st --unchanged B.SAV").first.find("# 3 candidates"), std::string::npos);
  Spit(dir_ / "elsewhere.st", Slurp(dir_ / "st"));
  fs::create_directory(dir_ / "other");
  Spit(dir_ / "other" / "C.SAV", a);
  const std::string foreign = Zarn("find --state elsewhere.st --unchanged other/C.SAV").first;
  EXPECT_NE(foreign.find("belongs to another game; set aside as elsewhere.st.bad"), std::string::npos) << foreign;
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere.st.bad"));
}

}  // namespace
