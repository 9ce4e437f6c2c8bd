// SPDX-License-Identifier: GPL-2.0-or-later
// zarn make: the fixed layout it writes, the Johab text, and the source
// errors it names by line.
#include "tools/definition_source/make.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "hantext/utf8.h"
#include "tools/definition_source/johab.h"

namespace definition_source {
namespace {

// Checks the bytes MakeDefinition builds from a text source, and the std::invalid_argument it
// throws for a source it refuses. Tests of good sources cut the result at CR LF with Lines and
// then read it by zero-based index: 0 to 3 are header, title, footer and nosave, 4 to 13 the
// saves, 14 to 413 the entries at four lines each, 414 to 513 the help, and 514 to 2049 the items
// at six lines each, when that section is written. Tests of refused sources compare the message,
// so its wording and line numbers are part of what is held fixed here.
std::vector<std::string> Lines(const std::string& definition) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < definition.size()) {
    const std::size_t end = definition.find("\r\n", start);
    if (end == std::string::npos) {
      // An unterminated tail is reported as a test failure, and the lines cut so far still go back
      // to the caller, whose size check then runs on them.
      ADD_FAILURE() << "the definition does not end in CR LF";
      break;
    }
    lines.push_back(definition.substr(start, end - start));
    // Stepping over the two bytes of CR LF means the last one adds no extra element: "a\r\n\r\n"
    // gives "a" and "", not three lines.
    start = end + 2;
  }
  return lines;
}

// The input mixes LF and CR LF ends, a comment and an empty line, none of which may reach the
// output. One blank after the colon belongs to the syntax and further ones to the text, so nosave
// keeps one of its two, while the fields of an entry lose the blanks around them.
const char* const Source =
    "# a comment\n"
    "header: first line\r\n"
    "title: 시험 게임\n"
    "footer: footer text\n"
    "nosave:  two blanks, one kept\n"
    "\n"
    "save: ONE.SAV\n"
    "save: TWO.SAV\n"
    "entry:  이름 | 5 | 10 | 1\n"
    "entry: Gold|1|-1|0\n"
    "entry: where | 0 | 0 | 2\n"
    "help: \\14f도움말\\t\\\\\n"
    "help:\n"
    "help: END\n";

TEST(MakeDefinition, FillsTheFixedLayoutWithCrLfLines) {
  const std::vector<std::string> lines = Lines(MakeDefinition(Source, "test.zarn"));
  // 4 single lines + 10 saves + 100 entries of 4 lines + 100 help lines = 514. ASSERT ends the
  // test on a mismatch, because the indexes below would run past a shorter vector.
  ASSERT_EQ(lines.size(), 514u);
  const std::vector<std::string> head = {
      "first line", hantext::Utf8ToJohab("시험 게임"), "footer text", " two blanks, one kept", "ONE.SAV", "TWO.SAV"};
  for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(lines[k], head[k]) << "line " << k + 1;
  // Two saves are given, so the other eight of the ten slots must be there as empty lines to keep
  // the entries at index 14.
  for (std::size_t k = 6; k < 14; ++k) EXPECT_EQ(lines[k], "") << "save line " << k + 1;
  // The maximum -1 passes with kind 0 and the position 0 with kind 2. The error table below has
  // both values refused under another kind, so the allowed range hangs on the kind.
  const std::vector<std::string> entries = {
      hantext::Utf8ToJohab("이름"), "5", "10", "1", "Gold", "1", "-1", "0", "where", "0", "0", "2"};
  for (std::size_t k = 0; k < entries.size(); ++k) EXPECT_EQ(lines[14 + k], entries[k]);
  // Three entries fill 12 lines, so the unused records start at 26 and each step of 4 lands on a
  // name line. A record without a source entry has an empty name and the position "0".
  for (std::size_t k = 14 + 12; k < 414; k += 4) {
    EXPECT_EQ(lines[k], "");
    EXPECT_EQ(lines[k + 1], "0");
  }
  // Escapes are copied as typed, not interpreted; only the Hangul between them changes its bytes.
  EXPECT_EQ(lines[414], hantext::Utf8ToJohab("\\14f도움말\\t\\\\"));
  EXPECT_EQ(lines[415], "");
  EXPECT_EQ(lines[416], "END");
  EXPECT_EQ(lines[513], "");
}

TEST(MakeDefinition, WritesTheItemSectionWhenAnEntryIsAnItem) {
  // The kind 3 entry is what allows items at all. The codes 0 and 7 leave a gap on purpose, to
  // tell a row from a code.
  std::string source = "entry: sword | 3 | 0 | 3\nitem: 0 | 빈 칸 | 없음 | | | \nitem: 7 | Axe | a | b | c | d\n";
  const std::vector<std::string> lines = Lines(MakeDefinition(source, "items.zarn"));
  // 514 lines + 256 items of 6 lines = 2050; the section is written in full although two items are
  // given.
  ASSERT_EQ(lines.size(), 2050u);
  const std::vector<std::string> items = {hantext::Utf8ToJohab("빈 칸"),
                                          "0",
                                          hantext::Utf8ToJohab("없음"),
                                          "",
                                          "",
                                          "",
                                          "Axe",
                                          "7",
                                          "a",
                                          "b",
                                          "c",
                                          "d",
                                          "",
                                          "0"};
  for (std::size_t k = 0; k < items.size(); ++k) EXPECT_EQ(lines[514 + k], items[k]) << "item line " << k;
  EXPECT_EQ(lines[2049], "");
}

TEST(MakeDefinition, NamesTheLineOfEverySourceError) {
  // Limits count bytes after conversion to Johab: 도움말 is 6 bytes there, so with 65 dots it makes
  // 71 and is refused, and 16 syllables make 32 where 30 fit. Empty source lines still count
  // towards the reported number. The one message without a line is about items with no kind 3
  // entry, which no single line causes.
  const struct {
    std::string source;
    // Looked for anywhere in the error text, so a row may give just the start or the telling part
    // of a message.
    std::string message;
  } cases[] = {
      {"title: ok\ncolour: red\n", "bad.zarn:2: unknown keyword 'colour'"},
      {"no colon here\n", "bad.zarn:1: expected 'keyword: value'"},
      {"entry: a | 1 | 2\n", "bad.zarn:1: expected NAME | POSITION | MAXIMUM | KIND"},
      {"entry: a | x1 | 2 | 0\n", "bad.zarn:1: the position 'x1' is no whole number"},
      {"entry: a | 0 | 2 | 0\n", "bad.zarn:1: the position '0'"},
      {"entry: a | 1 | 40000 | 1\n", "bad.zarn:1: the maximum '40000'"},
      {"entry: a | 1 | 2 | 4\n", "bad.zarn:1: the kind '4'"},
      {"entry:  | 1 | 2 | 0\n", "bad.zarn:1: an entry needs a name"},
      {"entry: a | 2147483648 | 2 | 0\n", "bad.zarn:1: the position"},
      {"footer: " + std::string(71, 'x') + "\n", "bad.zarn:1: the footer line is 71 bytes, more than 70"},
      {"help: " + std::string(36, '\xEA') + "\n", "bad.zarn:1: "},  // not UTF-8
      {"entry: " + std::string(31, 'n') + " | 1 | 2 | 0\n", "bad.zarn:1: the entry name is 31 bytes"},
      {"item: 256 | x | | | | \n", "bad.zarn:1: the item code '256'"},
      {"item: 1 | x | | | \n", "bad.zarn:1: expected CODE | NAME"},
      {"item: 1 | x | | | | \n", "bad.zarn: items are listed but no entry is of kind 3"},
      {"title: smile \xF0\x9F\x98\x80\n", "bad.zarn:1: U+1F600 has no Johab code"},
      {"title: \xE2\x82\n", "bad.zarn:1: malformed UTF-8: character cut off"},
      {"entry: \"\" | 1 | 2 | 0\nentry: b | 1 | 2 | 0\n", "bad.zarn:2: an entry after an unused record"},
      {"entry: a | 1 | 1 | 3\nitem: 0 | \"\" | | | |\nitem: 1 | b | | | |\n", "bad.zarn:3: an item after an unused"},
      {"unused-item-code: 1\n", "bad.zarn:1: expected 'unused-item-code: 0' or 'unused-item-code: row'"},
      {"title: t\nhelp: " + std::string(71, 'h') + "\n", "bad.zarn:2: the help line is 71 bytes, more than 70"},
      {"help: 도움말" + std::string(65, '.') + "\n", "bad.zarn:1: the help line is 71 bytes, more than 70"},
      {"entry: a | 1 | 1 | 3\nitem: 0 | " + std::string(31, 'i') + " | | | |\n",
       "bad.zarn:2: the item name is 31 bytes, more than 30"},
      {"entry: a | 1 | 1 | 3\nitem: 0 | x | | | " + std::string(16, '\xEA') + " |\n", "bad.zarn:2: malformed UTF-8"},
      {"entry: a | 1 | 1 | 3\n\nitem: 0 | x | | 가나다라마바사아자차카타파하가나 | |\n",
       "bad.zarn:3: the description line is 32 bytes, more than 30"},
      {"entry: a | 1 | 1 | 3\nitem: 0 |  | | | |\n", "bad.zarn:2: an item needs a name"},
      {"entry: a | 1 | 1 | 3\nitem: -1 | x | | | |\n", "bad.zarn:2: the item code '-1' is no whole number in 0..255"},
      {"entry: a | 1 | -1 | 1\n", "bad.zarn:1: the maximum '-1' is no whole number in 0..32767"},
      {"entry: a | -5 | 0 | 0\n", "bad.zarn:1: the position '-5' is no whole number in 1..2147483647"},
      {"entry: a | 1 | 1 | 0 | 9\n", "bad.zarn:1: expected NAME | POSITION | MAXIMUM | KIND"},
      {"save: 漢字\xF0\x9F\x98\x80.SAV\n", "bad.zarn:1: U+1F600 has no Johab code"},
  };
  for (const auto& c : cases) {
    try {
      MakeDefinition(c.source, "bad.zarn");
      // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the remaining
      // rows still run.
      ADD_FAILURE() << "accepted: " << c.source;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

// Text goes through the KS X 1001 repertoire in Johab: Hangul, Hanja and
// symbols, while ASCII (the markup's backslash included) stays as it is.
TEST(MakeDefinition, ConvertsHanjaSymbolsAndHangulAndKeepsAscii) {
  const struct {
    const char* utf8;
    std::string johab;
  } cases[] = {
      {"漢字", "\xF7\xD3\xF1\xAE"},
      {"①★", "\xDC\xE7\xD9\x6A"},
      {"가힣ㄱ", "\x88\x61\xD3\xBD\x88\x41"},
      {"C:\\GAMES\\", "C:\\GAMES\\"},
  };
  for (const auto& c : cases) {
    // Index 1 is the title line, which takes free text without splitting it into fields.
    EXPECT_EQ(Lines(MakeDefinition(std::string("title: ") + c.utf8 + "\n", "t.zarn"))[1], c.johab) << c.utf8;
    // The way back must give the same UTF-8, so each sample has to be a character with one code in
    // both directions.
    EXPECT_EQ(FromJohab(c.johab), c.utf8);
  }
}

// Quoted fields keep their blanks; "" writes an unused record as it stands;
// the unused item records get their row's code on request.
TEST(MakeDefinition, WritesQuotedFieldsUnusedRecordsAndRowCodes) {
  // Three rules in one source: quotes protect outer blanks, a quoted empty name is allowed where a
  // bare empty one is an error, and unused-item-code changes how unused item rows are filled.
  const std::string source =
      "entry: \"  padded \" | 1 | 2 | 0\nentry: \"\" | 7 | 0 | 3\n"
      "unused-item-code: row\nitem: 0 | none | \" a \" | | |\n";
  const std::vector<std::string> lines = Lines(MakeDefinition(source, "q.zarn"));
  ASSERT_EQ(lines.size(), 2050u);
  EXPECT_EQ(lines[14], "  padded ");
  // The second entry starts at 14 + 4 = 18. Its position 7 and kind 3 survive the empty name, and
  // that kind also allows the items.
  const std::vector<std::string> unused = {"", "7", "0", "3"};
  for (std::size_t k = 0; k < unused.size(); ++k) EXPECT_EQ(lines[18 + k], unused[k]);
  EXPECT_EQ(lines[516], " a ");
  // Item row 1 starts at 514 + 6 = 520 and is unused, so its code line holds "1" where the default
  // would be "0".
  EXPECT_EQ(lines[520], "");
  EXPECT_EQ(lines[521], "1");
  // The last row, 255, starts at 514 + 255 * 6 = 2044, with its code on the next line.
  EXPECT_EQ(lines[2044], "");
  EXPECT_EQ(lines[2045], "255");
}

TEST(MakeDefinition, RefusesMoreRecordsThanTheLayoutHolds) {
  const struct {
    std::string prefix;  // one line
    std::string line;
    int limit;
    const char* what;
  } cases[] = {{"title: t\n", "save: X.SAV\n", 10, "save files"},
               {"title: t\n", "entry: e | 1 | 1 | 3\n", 100, "entries"},
               {"title: t\n", "help: h\n", 100, "help lines"},
               {"entry: e | 1 | 1 | 3\n", "item: 1 | i | | | | \n", 256, "items"}};
  for (const auto& c : cases) {
    std::string source = c.prefix;
    for (int k = 0; k < c.limit; ++k) source += c.line;
    // Exactly the limit is still accepted. The records are identical copies, so repeated names,
    // positions and item codes are no error either.
    EXPECT_NO_THROW(MakeDefinition(source, "full.zarn")) << c.what;
    source += c.line;
    try {
      MakeDefinition(source, "full.zarn");
      ADD_FAILURE() << "accepted more than " << c.limit << " " << c.what;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "full.zarn:" + std::to_string(c.limit + 2) + ": more than " + std::to_string(c.limit) + " " + c.what);
    }
  }
}

}  // namespace
}  // namespace definition_source
