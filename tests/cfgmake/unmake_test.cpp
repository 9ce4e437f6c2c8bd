// SPDX-License-Identifier: GPL-2.0-or-later
// zarn unmake: the way back from a definition file to its source, byte for
// byte through make, or a refusal naming the line that cannot be kept.
#include "tools/cfgmake/unmake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/files.h"
#include "tools/cfgmake/cfgmake.h"
#include "tools/cfgmake/johab.h"

namespace cfgmake {
namespace {

namespace fs = std::filesystem;

std::string Source(const fs::path& relative) {
  return storage::ReadWholeFile((fs::path(ZARN_SOURCE_DIR) / relative).string());
}

// The line number of a refusal "NAME:LINE: ...", or 0 when there is none.
int RefusedLine(const std::string& message, const std::string& name) {
  std::smatch m;
  const std::regex form(std::regex_replace(name, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") + ":([0-9]+): .+");
  return std::regex_match(message, m, form) ? std::stoi(m[1]) : 0;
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

// Every seed of the fuzz corpus either comes back byte for byte or is
// refused with a line number; the broken ones are refused at the line
// where they break.
TEST(Unmake, RoundTripsOrRefusesEveryCorpusFileAtItsLine) {
  const struct {
    const char* file;
    int line;  // 0: comes back byte for byte
    const char* why;
  } expected[] = {
      {"valid_items", 0, ""},
      {"valid_noitems", 0, ""},
      {"help_end_first", 0, ""},
      {"pos_max32", 0, ""},
      {"lf_only_items", 1, "LF alone"},
      {"cr_only", 1, "CR alone"},
      {"garbage", 2, "CR alone"},
      {"high_bytes", 888, "no CR LF"},
      {"cut_header", 4, "the file ends here, where the missing-file message"},
      {"cut_entry_record", 217, "the file ends here, where the maximum"},
      {"cut_item_record", 2048, "the file ends here, where the description line"},
      {"kind_item_without_items", 515, "the file ends here, where the item name"},
      {"pos_blanks_sign", 16, "'  +4  ' is not written as a plain decimal number"},
      {"numbers_on_one_line", 16, "'4,65535,0'"},
      {"pos_minus_zero", 16, "'-0'"},
      {"pos_min32", 16, "the position -2147483648 is below 1"},
      {"kind_over16", 18, "the kind 32768 is outside 0..3"},
      {"item_code_max16", 516, "the item code 32767 is outside 0..255"},
      {"entry_name_empty_first", 19, "an entry after the first empty entry name"},
  };
  std::size_t seen = 0, refused = 0;
  for (const auto& file : fs::directory_iterator(fs::path(ZARN_SOURCE_DIR) / "tests/fuzz/corpus")) {
    const std::string name = file.path().filename();
    const std::string bytes = storage::ReadWholeFile(file.path().string());
    ++seen;
    int line = 0;
    std::string message;
    try {
      EXPECT_EQ(MakeDefinition(UnmakeDefinition(bytes, name), name), bytes) << name;
    } catch (const std::invalid_argument& error) {
      message = error.what();
      line = RefusedLine(message, name);
      EXPECT_TRUE(line > 0 || message == name + ": the file is empty") << message;
      ++refused;
    }
    for (const auto& e : expected) {
      if (name != e.file) continue;
      EXPECT_EQ(line, e.line) << name << ": " << message;
      EXPECT_NE(message.find(e.why), std::string::npos) << name << ": " << message;
    }
  }
  EXPECT_GE(seen, std::size(expected));
  EXPECT_LT(refused, seen);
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

TEST(Unmake, RefusesWhatTheSourceCannotSayNamingTheLine) {
  const struct {
    std::vector<std::pair<int, std::string>> patch;
    int line;
    const char* why;
  } cases[] = {
      {{{15, "Gold | Silver"}}, 15, "the entry name holds a '|'"},
      {{{515, std::string(31, 'n')}}, 515, "the item name is 31 bytes, more than the 30"},
      {{{3, std::string(71, 'f')}}, 3, "the footer line is 71 bytes, more than the 70"},
      {{{420, "ok \xFF\xFF"}}, 420, "the help line is not Johab text: 0xFFFF is no Johab character at byte offset 3"},
      {{{2, "ends in a lead byte \x88"}}, 2, "Johab lead byte 0x88 at the end of the text"},
      {{{19, ""}, {20, "0"}, {21, "0"}, {22, "0"}, {23, "Late"}, {24, "9"}}, 23, "an entry after the first empty"},
      {{{16, "0"}}, 16, "the position 0 is below 1"},
      {{{516, "256"}}, 516, "the item code 256 is outside 0..255"},
      {{{17, "0x10"}}, 17, "'0x10' is not written as a plain decimal number"},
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
  const std::string tail = Patched({}) + "\x1A";
  try {
    UnmakeDefinition(tail + "\r\n", "tail");
    ADD_FAILURE() << "kept text after the last section";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), "tail:2051: text after the last section; make cannot write this line");
  }
}

}  // namespace
}  // namespace cfgmake
