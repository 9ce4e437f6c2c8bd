// SPDX-License-Identifier: GPL-2.0-or-later
// zarn unmake: the way back from a definition file to its source, byte for
// byte through make, or a refusal naming the line that cannot be kept.
#include "tools/definition_source/unmake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "editor/model/definition.h"
#include "editor/model/globals.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "tools/definition_source/johab.h"
#include "tools/definition_source/make.h"

namespace definition_source {
namespace {

namespace fs = std::filesystem;

std::string Source(const fs::path& relative) {
  return storage::ReadWholeFile((fs::path(ZARN_SOURCE_DIR) / relative).string());
}

// The line number of a refusal "NAME:LINE: ...", or 0 when there is none.
int RefusedLine(const std::string& message, const std::string& name) {
  std::smatch m;
  const std::regex form(std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + ":([0-9]+): ");
  return std::regex_search(message, m, form) && m.position(0) == 0 ? std::stoi(m[1]) : 0;
}

TEST(Unmake, GivesBackTheDemoAndTheDefinitionFixturesByteForByte) {
  std::vector<std::pair<std::string, std::string>> definitions = {
      {"demo", MakeDefinition(Source("examples/demo/demo.zarn"), "demo.zarn")}};
  for (const auto& file : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "tests/data/definitions")) {
    definitions.emplace_back(file.path().filename(), storage::ReadWholeFile(file.path().string()));
  }
  ASSERT_GE(definitions.size(), 3u);
  for (const auto& [name, bytes] : definitions) {
    const std::string source = UnmakeDefinition(bytes, name);
    EXPECT_EQ(MakeDefinition(source, name + ".zarn"), bytes) << name;
    EXPECT_NE(source.find("\n# Entries"), std::string::npos) << name << ": the source is commented";
  }
}

// The line at which the editor's own loader refuses `bytes` as ZARN.CFG,
// or 0 when it loads them.
int LoaderRefusal(const std::string& bytes) {
  char pattern[] = "/tmp/zarn-unmake-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return -1;
  const fs::path dir = pattern;
  std::ofstream(dir / "ZARN.CFG", std::ios::binary) << bytes;
  int line = 0;
  storage::UseGameFolder(dir.string());
  editor::CreateGlobalTables();
  try {
    editor::LoadDefinitionTables();
  } catch (const core::RuntimeFailure& failure) {
    std::smatch m;
    const std::string what = failure.what();
    line = std::regex_search(what, m, std::regex("ZARN.CFG line ([0-9]+):")) ? std::stoi(m[1]) : -1;
  }
  storage::UseGameFolder("");
  fs::remove_all(dir);
  return line;
}

// Every seed of the fuzz corpus that the editor loads comes back byte for
// byte; every other is refused at the line where the editor refuses it.
TEST(Unmake, RoundTripsEveryCorpusFileTheEditorLoadsAndRefusesTheOthersAtTheirLine) {
  std::size_t seen = 0, loaded = 0;
  for (const auto& file : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "tests/fuzz/corpus")) {
    const std::string name = file.path().filename();
    const std::string bytes = storage::ReadWholeFile(file.path().string());
    ++seen;
    const int refusal = LoaderRefusal(bytes);
    ASSERT_GE(refusal, 0) << name;
    try {
      const std::string source = UnmakeDefinition(bytes, name);
      EXPECT_EQ(refusal, 0) << name << ": the editor refuses it at line " << refusal;
      EXPECT_EQ(MakeDefinition(source, name), bytes) << name;
      ++loaded;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(RefusedLine(error.what(), name), refusal) << error.what();
      EXPECT_NE(std::string(error.what()).find("zarnedit does not read it either"), std::string::npos);
    }
  }
  EXPECT_GE(seen, 39u);
  EXPECT_GE(loaded, 17u);
}

// The layouts of the corpus that make does not write itself come back byte
// for byte: numbers on one line, blanks and commas, a trailing comma, signs
// and -0, an empty number line, a record after an empty name, and kinds,
// codes and positions that make refuses.
TEST(Unmake, RoundTripsTheCorpusLayoutsMakeDoesNotWrite) {
  for (const char* name : {"numbers_on_one_line", "numbers_blanks_and_commas", "numbers_trailing_comma",
                           "pos_blanks_sign", "pos_minus_zero", "pos_empty_line", "entry_name_empty_first",
                           "item_code_max16", "kind_min16", "pos_max32", "pos_min32"}) {
    const fs::path path = fs::path(ZARN_SOURCE_DIR) / "tests/fuzz/corpus" / name;
    ASSERT_TRUE(fs::exists(path)) << name;
    const std::string bytes = storage::ReadWholeFile(path.string());
    ASSERT_EQ(LoaderRefusal(bytes), 0) << name;
    std::string source;
    ASSERT_NO_THROW(source = UnmakeDefinition(bytes, name)) << name;
    EXPECT_EQ(MakeDefinition(source, name), bytes) << name;
  }
}

// The layouts the loader takes that make does not write by itself come
// back through as-written records: numbers on one line, signs, leading
// zeros, a last line without CR LF, other line ends, bytes that are not
// Johab, and bytes after the last section.
TEST(Unmake, KeepsEveryLayoutTheEditorReadsAsWritten) {
  const std::string base = MakeDefinition("title: t\nentry: Gold | 4 | 65535 | 0\n", "base");
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = base;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const std::string cases[] = {
      replaced("Gold\r\n4\r\n65535\r\n0\r\n", "Gold\r\n4,65535,0\r\n"),
      replaced("Gold\r\n4\r\n65535\r\n0\r\n", "Gold\r\n  +4  65535 , 00\r\n"),
      replaced("Gold\r\n4\r\n", "Gold\r\n-0\r\n"),
      replaced("t\r\n", "t\r"),
      replaced("t\r\n", "\xFF\xFF bad\r\n"),
      replaced("Gold\r\n", "Go|d\tx\r\n"),
      base.substr(0, base.size() - 2) + "last line",
      base + "\x1A",
      base + "left over\r\n",
  };
  for (const std::string& definition : cases) {
    std::string source;
    ASSERT_NO_THROW(source = UnmakeDefinition(definition, "layout")) << definition;
    EXPECT_NE(source.find("as-written: ") + source.find("trailing: "), 2 * std::string::npos) << source;
    EXPECT_EQ(MakeDefinition(source, "layout.zarn"), definition) << source;
  }
}

// An as-written record must say what its bytes say: a changed value on one
// side only is refused, naming the source line.
TEST(Make, RefusesAsWrittenBytesThatSaySomethingElse) {
  const struct {
    std::string source, message;
  } cases[] = {
      {"entry: Gold | 4 | 9 | 0\nas-written: Gold\\r\\n4,65535,0\\r\\n",
       "src:1: the maximum is 9 here but 65535 in the as-written bytes"},
      {"entry: Silver | 4 | 65535 | 0\nas-written: Gold\\r\\n4,65535,0\\r\\n",
       "src:1: the entry name is 'Silver' here but 'Gold' in the as-written bytes"},
      {"title: t\nas-written: t\\r\\nu\\r\\n", "src:2: the as-written bytes hold more than this record"},
      {"entry: Gold | 4 | 9 | 0\nas-written: Gold\\r\\nx\\r\\n",
       "src:2: the as-written bytes do not read as this record: 'x' is not a number"},
      {"title: t\nas-written: t\\q\n", "src:2: as-written: '\\q' is no escape"},
      {"unused-item-code: row\nas-written: 0\n", "src:1: as-written: follows no record of ZARN.CFG"},
  };
  for (const auto& c : cases) {
    try {
      MakeDefinition(c.source, "src");
      ADD_FAILURE() << "made: " << c.source;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
    }
  }
}

// A definition of the fixed layout with the given lines replaced (1-based).
std::string Patched(const std::vector<std::pair<int, std::string>>& lines) {
  std::string source = "title: t\nentry: Gold | 4 | 65535 | 0\nentry: Sword | 8 | 0 | 3\nitem: 0 | Stick | a | | |\n";
  std::string definition = MakeDefinition(source, "base");
  std::vector<std::string> all;
  for (std::size_t start = 0; start < definition.size();) {
    const std::size_t end = definition.find("\r\n", start);
    all.push_back(definition.substr(start, end - start));
    start = end + 2;
  }
  for (const auto& [number, text] : lines) all[static_cast<std::size_t>(number - 1)] = text;
  std::string out;
  for (const std::string& line : all) out += line + "\r\n";
  return out;
}

TEST(Unmake, KeepsWhatTheSourceCanSayWithQuotesAndUnusedRecords) {
  const std::vector<std::vector<std::pair<int, std::string>>> cases = {
      {{15, "  Gold  "}},                                 // blanks at both ends of a name
      {{15, "\"quoted\""}},                               // a name that looks quoted
      {{15, " "}},                                        // a name of one blank is a name
      {{517, "desc with trailing blanks   "}},            // an item description
      {{23, ""}, {24, "7"}},                              // an unused entry record with a position
      {{521, ""}, {522, "5"}, {523, "left over"}},        // an unused item record with content
      {{3, "footer  "}, {5, " SAVE1.DAT"}, {415, "\\"}},  // text records keep their blanks
      {{2, "\xF7\xD3\xF1\xAE \xDC\xE7\xD9\x6A"}},         // Hanja and symbols: 漢字 ①★
  };
  for (const auto& patch : cases) {
    const std::string definition = Patched(patch);
    std::string source;
    ASSERT_NO_THROW(source = UnmakeDefinition(definition, "patched")) << patch.front().second;
    EXPECT_EQ(MakeDefinition(source, "patched.zarn"), definition) << source;
  }
}

// What the source cannot say are the definitions the editor cannot read:
// refused at the line the editor names.
TEST(Unmake, RefusesOnlyWhatTheEditorRefusesNamingTheLine) {
  const struct {
    std::vector<std::pair<int, std::string>> patch;
    int line;
    const char* why;
  } cases[] = {
      {{{17, "0x10"}}, 17, "'0x10' is not a number"},
      {{{16, "99999999999"}}, 16, "does not fit 32 bits"},
      {{{18, "70000"}}, 18, "does not fit 16 bits"},
  };
  for (const auto& c : cases) {
    try {
      UnmakeDefinition(Patched(c.patch), "patched");
      ADD_FAILURE() << "kept: " << c.why;
    } catch (const std::invalid_argument& error) {
      const std::string message = error.what();
      EXPECT_EQ(RefusedLine(message, "patched"), c.line) << message;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
  }
  const std::vector<std::vector<std::pair<int, std::string>>> kept = {
      {{15, "Gold | Silver"}},
      {{515, std::string(31, 'n')}},
      {{3, std::string(71, 'f')}},
      {{420, "ok \xFF\xFF"}},
      {{2, "ends in a lead byte \x88"}},
      {{19, ""}, {20, "0"}, {21, "0"}, {22, "0"}, {23, "Late"}, {24, "9"}},
      {{16, "0"}},
      {{516, "256"}},
  };
  for (const auto& patch : kept) {
    const std::string definition = Patched(patch);
    std::string source;
    ASSERT_NO_THROW(source = UnmakeDefinition(definition, "patched")) << patch.front().second;
    EXPECT_EQ(MakeDefinition(source, "patched.zarn"), definition) << source;
  }
}

// A side file comes back through make byte for byte as side: records, or is
// refused, with its line, for what those records cannot hold: a CR before
// the LF, a tab at a line's start, a last line without its LF. Random side
// files of the bytes that matter (line ends, CR, tabs, blanks, '#', ':', a
// byte-order mark's first byte, NUL, Hangul) say both ways.
TEST(Unmake, SideFileComesBackThroughMakeOrIsRefusedWithItsLine) {
  const std::string definition = "title: x\nsave: A.SAV\nentry: a | 1 | 255 | 0\n";
  const auto Refusal = [](const std::string& side) -> std::pair<int, std::string> {
    int line = 1;
    for (std::size_t start = 0; start < side.size(); ++line) {
      const std::size_t end = side.find('\n', start);
      if (end == std::string::npos) return {line, "no line end"};
      if (end > start && side[end - 1] == '\r') return {line, "CR LF"};
      if (side[start] == '\t') return {line, "a tab"};
      start = end + 1;
    }
    return {0, ""};
  };
  std::vector<std::string> sides = {
      "",
      "number 1 signed\n",
      "\xEF\xBB\xBFnumber 1 signed\n\n# a comment\n   flag 1 bits=0  \n",
      "side: number 1\nas-written: x\n#\n\n\n",
      "number 1\r\n",
      "number 1\n\tflag 1 bits=0\n",
      "number 1\nflag 1 bits=0",
      "a\rb\n",
  };
  std::mt19937 random(23);
  const std::string alphabet[] = {"\n", "\n", "\r", "\t", " ", "#", ":", "a", "\xEF", std::string(1, '\0'), "동료"};
  for (int k = 0; k < 300; ++k) {
    std::string side;
    for (std::size_t n = random() % 40; n > 0; --n) side += alphabet[random() % std::size(alphabet)];
    sides.push_back(side);
  }
  int refused = 0;
  for (const std::string& side : sides) {
    SCOPED_TRACE(testing::PrintToString(side));
    const auto [line, why] = Refusal(side);
    try {
      const std::string records = UnmakeSideFile(side, "ZARN.EXT");
      EXPECT_EQ(line, 0) << "kept, but line " << line << " has " << why;
      EXPECT_EQ(Make(definition + records, "unmade.zarn").side.text, side) << records;
    } catch (const std::invalid_argument& error) {
      ++refused;
      EXPECT_EQ(RefusedLine(error.what(), "ZARN.EXT"), line) << error.what();
      EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
    }
  }
  EXPECT_GT(refused, 10);
  EXPECT_LT(refused, static_cast<int>(sides.size()) - 10);
}

}  // namespace
}  // namespace definition_source
