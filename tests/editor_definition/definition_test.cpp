// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the definition file: number and line fields, counts, the help
// END line, the item section, and the failures of a damaged file.
#include "editor/model/definition.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"
#include "editor/model/globals.h"
#include "editor/program.h"

namespace {

namespace fs = std::filesystem;

// The lines of a definition with every number on a line of its own.
struct Definition {
  // The third line ends up in FooterLine and the second in GameTitle. With the ten save names
  // these four make 14 lines ahead of the entries.
  std::vector<std::string> header{"first line", "A GAME", "footer", "no save"};
  std::vector<std::string> saves = std::vector<std::string>(10, "SAVE.DAT");
  std::vector<std::string> entryLines;  // 400 lines: name, pos, max, kind
  std::vector<std::string> help = std::vector<std::string>(100, "help");
  std::vector<std::string> itemLines;  // 1536 lines when present

  Definition() {
    for (int i = 1; i <= 100; ++i) {
      // Entry i starts at index (i - 1) * 4, followed by its position, maximum and kind, so index
      // 7 is entry 2's kind. Only the first three entries have names, which is why an unchanged
      // definition loads with EntryCount 3.
      entryLines.insert(entryLines.end(), {i <= 3 ? "entry" + std::to_string(i) : "", std::to_string(i), "255", "0"});
    }
  }
  void AddItems() {
    itemLines.clear();
    for (int k = 1; k <= 256; ++k) {
      // Six lines an item: name, code, four descriptions. Codes start at 0, so item 2 has code 1,
      // and only two items are named.
      itemLines.insert(itemLines.end(),
                       {k <= 2 ? "item" + std::to_string(k) : "", std::to_string(k - 1), "d1", "d2", "d3", "d4"});
    }
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> all = header;
    // The order here is the order in the file. Without AddItems the last part is empty and the
    // file ends after 4 + 10 + 400 + 100 = 514 lines.
    for (const auto* part : {&saves, &entryLines, &help, &itemLines}) {
      all.insert(all.end(), part->begin(), part->end());
    }
    return all;
  }
  std::string Bytes(const std::string& end = "\r\n") const {
    std::string out;
    for (const auto& line : Lines()) out += line + end;
    return out;
  }
};

// Gives each test an empty working directory of its own, since the definition is written and
// loaded by a bare file name.
class DefinitionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("zarn-def-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    display::UseBackend(&backend_);
    editor::CreateGlobalTables();
  }
  void TearDown() override {
    // A successful load leaves the display in graphics mode, so text mode is restored before the
    // next test.
    display::SetTextMode();
    // Leaves the directory before it is deleted; the next SetUp asks for the current path, which
    // must still exist.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // Load reads it.
  void Write(const std::string& bytes) { std::ofstream(editor::DefinitionFileName, std::ios::binary) << bytes; }
  // Loads and returns the failure code, or 0 when loading succeeded.
  int Load(const std::string& bytes) {
    Write(bytes);
    try {
      editor::LoadDefinition();
      return 0;
    } catch (const core::RuntimeFailure& failure) {
      return failure.code();
    }
  }

  fs::path dir_, old_;
  display::HeadlessBackend backend_{{}};
};

TEST_F(DefinitionTest, NumberFieldForms) {
  struct Case {
    const char* numbers;  // what stands where entry 1's three numbers are
    int pos, max, kind;
  };
  // Line ends, commas and blanks all separate numbers, and an empty field reads as 0. The lowest
  // position is written as a subtraction because the literal 2147483648 does not fit an int.
  const Case cases[] = {
      {"12\r\n34\r\n2\r\n", 12, 34, 2},
      {"12,34,2\r\n", 12, 34, 2},
      {"12, 34, 2\r\n", 12, 34, 2},
      {"12 34 2\r\n", 12, 34, 2},
      {"  12 ,34 ,  2  \r\n", 12, 34, 2},
      {"12\r34\r2\r", 12, 34, 2},
      {"\r\n34\r\n2\r\n", 0, 34, 2},
      {"-7,+8,-1\r\n", -7, 8, -1},
      {"2147483647,-2147483648,32767\r\n", 2147483647, -2147483647 - 1, 32767},
      {"12\r\n\r\n2\r\n", 12, 0, 2},
      // A comma where the digits would stand ends an empty field, read as 0.
      {",34,2\r\n", 0, 34, 2},
      {"12,,2\r\n", 12, 0, 2},
      {"12, ,2\r\n", 12, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    editor::CreateGlobalTables();
    Definition d;
    std::string bytes = d.Bytes();
    const std::string entry1 = "entry1\r\n1\r\n255\r\n0\r\n";
    const std::size_t at = bytes.find(entry1);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, entry1.size(), std::string("entry1\r\n") + c.numbers);
    ASSERT_EQ(Load(bytes), 0);
    EXPECT_EQ(editor::EntryPos(1), c.pos);
    EXPECT_EQ(editor::EntryMax(1), c.max);
    EXPECT_EQ(editor::EntryKind(1), c.kind);
    // Shows that the three numbers used up exactly their own text: one line end too many or too
    // few would shift entry 2's name. The name is padded to 30 bytes, 6 + 24.
    EXPECT_EQ(editor::EntryName(2).str(), "entry2" + std::string(24, ' '));
    EXPECT_EQ(editor::EntryCount, 3);
  }
}

TEST_F(DefinitionTest, TextAfterANumberBecomesTheNextLine) {
  Definition d;
  d.entryLines[3] = "0 entry2";  // entry 1's kind, then text on the same line
  d.entryLines.erase(d.entryLines.begin() + 4);
  d.entryLines.emplace_back("0");  // keep the layout complete
  ASSERT_EQ(Load(d.Bytes()), 0);
  EXPECT_EQ(editor::EntryName(2).str().substr(0, 6), "entry2");
}

TEST_F(DefinitionTest, BadNumbersFail) {
  struct Case {
    const char* field;
    int code;
  };
  // The first two are one step outside the 32-bit range; the twenty-digit one would not fit 64
  // bits either. "12x" fails because no blank parts the letter from the digits, unlike "0 entry2"
  // in the test above.
  const Case cases[] = {
      {"2147483648", core::Overflow}, {"-2147483649", core::Overflow}, {"99999999999999999999", core::Overflow},
      {"abc", core::TypeMismatch},    {"12x", core::TypeMismatch},     {"-", core::TypeMismatch},
      {"&H10", core::TypeMismatch}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Definition d;
    d.entryLines[1] = c.field;
    EXPECT_EQ(Load(d.Bytes()), c.code);
  }
  Definition kind;
  // A kind holds only 16 bits: 32767 loads in NumberFieldForms, and one more overflows, though it
  // would do as a position.
  kind.entryLines[3] = "32768";
  EXPECT_EQ(Load(kind.Bytes()), core::Overflow);
}

TEST_F(DefinitionTest, TruncatedFilesFailWithCode62) {
  const Definition d;
  const std::vector<std::string> lines = d.Lines();
  // The cuts fall in an empty file, in the header, one save name short, inside entry 47 (14 + 46 *
  // 4 = 198, so its name and position remain), and one help line short.
  for (std::size_t keep : {std::size_t{0}, std::size_t{3}, std::size_t{13}, std::size_t{200}, std::size_t{513}}) {
    SCOPED_TRACE(keep);
    std::string bytes;
    for (std::size_t i = 0; i < keep; ++i) bytes += lines[i] + "\r\n";
    EXPECT_EQ(Load(bytes), core::ReadPastEnd);
  }
  Definition withItems;
  // Makes entry 2 an item entry, so that the item section is read at all.
  withItems.entryLines[7] = "3";
  withItems.AddItems();
  std::string cut = withItems.Bytes();
  // Ten bytes are the last two lines, "d3" and "d4" with their ends, and the line end of "d2".
  // That "d2" still counts as a line, so the reader fails on the one after it.
  cut.resize(cut.size() - 10);
  EXPECT_EQ(Load(cut), core::ReadPastEnd);
}

TEST_F(DefinitionTest, LineFeedOnlyFileIsNoValidDefinition) {
  // LF ends no line here, so the first field takes in the whole text and nothing is left for the
  // second.
  const int code = Load(Definition().Bytes("\n"));
  EXPECT_TRUE(code == core::ReadPastEnd || code == core::TypeMismatch) << code;
}

TEST_F(DefinitionTest, LastLineWithoutLineEndStillCounts) {
  std::string bytes = Definition().Bytes();
  bytes.resize(bytes.size() - 2);
  EXPECT_EQ(Load(bytes), 0);
}

TEST_F(DefinitionTest, HelpEndLine) {
  struct Case {
    std::vector<std::pair<int, std::string>> lines;  // 1-based help line -> text
    int count;
  };
  const Case cases[] = {
      {{}, 100},
      {{{1, "END"}}, 100},
      {{{10, "end of part one"}, {40, "eNd"}}, 39},
      {{{5, "Endurance rules"}}, 4},
      {{{6, "EN"}}, 100},
  };
  for (const Case& c : cases) {
    Definition d;
    for (const auto& [line, text] : c.lines) d.help[static_cast<std::size_t>(line - 1)] = text;
    ASSERT_EQ(Load(d.Bytes()), 0);
    EXPECT_EQ(editor::HelpLineCount, c.count);
  }
}

TEST_F(DefinitionTest, CountsAndItemSection) {
  Definition d;  // three named entries, no item kind
  ASSERT_EQ(Load(d.Bytes()), 0);
  EXPECT_EQ(editor::EntryCount, 3);
  EXPECT_EQ(editor::ItemCount, 0);

  Definition items;  // entry 5 empty, entry 7 of kind 3 behind it: items still read
  for (int i = 4; i <= 7; ++i) items.entryLines[static_cast<std::size_t>((i - 1) * 4)] = "e";
  // The count stops at the first empty name, hence 4, yet the item kind of entry 7 beyond it still
  // brings in the item section.
  items.entryLines[4 * 4] = "";
  items.entryLines[6 * 4 + 3] = "3";
  items.AddItems();
  ASSERT_EQ(Load(items.Bytes()), 0);
  EXPECT_EQ(editor::EntryCount, 4);
  EXPECT_EQ(editor::ItemCount, 2);
  EXPECT_EQ(editor::ItemCode(2), 1);
  EXPECT_EQ(editor::ItemDesc(1, 4).str(), "d4" + std::string(28, ' '));

  Definition full;  // blank names are names
  for (int i = 1; i <= 100; ++i) full.entryLines[static_cast<std::size_t>((i - 1) * 4)] = " ";
  ASSERT_EQ(Load(full.Bytes()), 0);
  EXPECT_EQ(editor::EntryCount, 100);
}

TEST_F(DefinitionTest, NamesAreCutOrPaddedToThirtyBytes) {
  Definition d;
  d.entryLines[0] = std::string(35, 'x');
  d.header[2] = "short footer";
  ASSERT_EQ(Load(d.Bytes()), 0);
  EXPECT_EQ(editor::EntryName(1).str(), std::string(30, 'x'));
  EXPECT_EQ(editor::FooterLine.str().size(), 70u);
  EXPECT_EQ(editor::GameTitle, "A GAME");
  // The digits come from 2147483647, the largest 32-bit value: the first is 2, the tenth 7.
  EXPECT_EQ(editor::LongMaxDigits(1).str(), "2");
  EXPECT_EQ(editor::LongMaxDigits(10).str(), "7");
  EXPECT_TRUE(display::InGraphicsMode());
}

TEST_F(DefinitionTest, FileMissingCountsOnlyRegularFiles) {
  EXPECT_TRUE(editor::FileMissing("nothing-here"));
  fs::create_directory("adir");
  EXPECT_TRUE(editor::FileMissing("adir"));
  std::ofstream("afile") << "x";
  EXPECT_FALSE(editor::FileMissing("afile"));
  fs::create_symlink("afile", "alink");
  // Links are followed: one to a regular file counts as present, a dangling one as missing.
  EXPECT_FALSE(editor::FileMissing("alink"));
  fs::create_symlink("nothing-here", "dangling");
  EXPECT_TRUE(editor::FileMissing("dangling"));
}

// The whole program: what the user sees on the text screen.
TEST_F(DefinitionTest, MissingDefinitionEndsWithStatusOne) {
  ::testing::internal::CaptureStdout();
  // No definition was written, so the program stops with status 1; a damaged one gives status 2,
  // as the next test shows.
  const int status = editor::RunProgram();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Configuration file not found.\nYou must be run ZARN.EXE first.\n");
  EXPECT_EQ(status, 1);
}

TEST_F(DefinitionTest, FatalScreenShowsTheCode) {
  const std::vector<std::string> lines = Definition().Lines();
  std::string bytes;
  // One line short of the full 514, so reading fails at the last help line.
  for (std::size_t i = 0; i < 513; ++i) bytes += lines[i] + "\r\n";
  Write(bytes);
  ::testing::internal::CaptureStdout();
  const int status = editor::RunProgram();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 2);
  EXPECT_NE(out.find("Error code -  62 \nMaybe, this program has bug(s) or you make a miss(es).\n"), std::string::npos)
      << out;
  EXPECT_FALSE(display::InGraphicsMode());
}

}  // namespace
