// SPDX-License-Identifier: GPL-2.0-or-later
// Definitions made on other systems: LF or CR line ends, UTF-8 and UTF-16
// text. The reading rules stay as they are; standard error and the failure
// name the likely cause with the line where it shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"
#include "editor/model/definition.h"
#include "editor/model/definition_text.h"
#include "editor/model/globals.h"
#include "editor/program.h"
#include "hantext/utf8.h"

namespace {

namespace fs = std::filesystem;

// A complete definition in UTF-8, Korean in the title (line 2), an entry
// name (line 15) and the help text (line 415).
std::vector<std::string> Lines() {
  std::vector<std::string> lines = {"first line", "\xEB\x8B\xAC\xEB\xAC\xB4\xEB\xA6\xAC", "footer", "no save"};
  for (int s = 1; s <= 10; ++s) lines.push_back("SAVE" + std::to_string(s) + ".DAT");
  for (int i = 1; i <= 100; ++i) {
    const std::string name = i == 1 ? "\xEC\x9D\xB4\xEB\xA6\x84" : i <= 3 ? "entry" + std::to_string(i) : "";
    lines.insert(lines.end(), {name, std::to_string(i), "255", "0"});
  }
  lines.emplace_back("\xEB\x8F\x84\xEC\x9B\x80\xEB\xA7\x90 help");
  for (int h = 2; h <= 100; ++h) lines.emplace_back("help");
  return lines;
}

enum class Coding { Johab, Utf8, Utf16LE, Utf16BE };

// The lines joined with `end`, lines from `lfFrom` (1-based) on ended by LF
// alone, in the coding asked for.
std::string Bytes(Coding coding, const std::string& end, int lfFrom = 0) {
  std::string text;
  const std::vector<std::string> lines = Lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = coding == Coding::Johab ? hantext::Utf8ToJohab(lines[i]) : lines[i];
    text += line + (lfFrom > 0 && static_cast<int>(i) + 1 >= lfFrom ? "\n" : end);
  }
  if (coding != Coding::Utf16LE && coding != Coding::Utf16BE) return text;
  // UTF-16 of the UTF-8 text (every character here lies in the BMP).
  const bool little = coding == Coding::Utf16LE;
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    std::uint32_t c = b;
    if (b >= 0xE0) {
      c = ((b & 0x0Fu) << 12) | ((text[i + 1] & 0x3Fu) << 6) | (text[i + 2] & 0x3Fu);
      i += 3;
    } else {
      ++i;
    }
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += little ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

class ForeignDefinition : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zarn-foreign-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
    display::UseBackend(&backend_);
  }
  void TearDown() override {
    display::SetTextMode();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Loads the bytes as ZARN.CFG; returns the failure code (0 for none) and
  // the failure's message followed by what standard error got.
  int Load(const std::string& bytes, std::string& said) {
    std::ofstream(editor::DefinitionFileName, std::ios::binary) << bytes;
    editor::CreateGlobalTables();
    ::testing::internal::CaptureStderr();
    int code = 0;
    said.clear();
    try {
      editor::LoadDefinition();
    } catch (const core::RuntimeFailure& failure) {
      code = failure.code();
      said = std::string(failure.what()) + "\n";
    }
    said += ::testing::internal::GetCapturedStderr();
    return code;
  }

  fs::path dir_, old_;
  display::HeadlessBackend backend_{{}};
};

TEST_F(ForeignDefinition, LikelyCausesAreNamedWithTheirLine) {
  const std::string lf = "ZARN.CFG has LF line ends (from line 1); it needs CR LF (zarn make writes it)\n";
  const std::string utf8 = "ZARN.CFG looks UTF-8-coded (Korean from line 2); it needs Johab (zarn make writes it)\n";
  const std::string utf16 =
      "ZARN.CFG is UTF-16-coded (byte-order mark on line 1); it needs Johab with CR LF line ends (zarn make "
      "writes it)\n";
  struct Case {
    const char* what;
    std::string bytes;
    int code;           // 0: it loads
    std::string notes;  // the likely causes, one a line
  };
  const Case cases[] = {
      {"Johab, CR LF", Bytes(Coding::Johab, "\r\n"), 0, ""},
      {"Johab, CR alone: CR ends a line, so it loads", Bytes(Coding::Johab, "\r"), 0, ""},
      {"Johab, LF alone", Bytes(Coding::Johab, "\n"), core::ReadPastEnd, lf},
      // Line 200 runs on to the next CR: the whole rest of the file becomes
      // one number field.
      {"Johab, LF alone from line 200", Bytes(Coding::Johab, "\r\n", 200), core::TypeMismatch,
       "ZARN.CFG has LF line ends in 315 of its 514 lines (first at line 200); it needs CR LF on every line "
       "(zarn make writes it)\n"},
      {"UTF-8, CR LF: loads, but the Korean would be garbage", Bytes(Coding::Utf8, "\r\n"), 0, "zarnedit: " + utf8},
      {"UTF-8, LF alone", Bytes(Coding::Utf8, "\n"), core::ReadPastEnd, lf + utf8},
      {"a UTF-8 byte-order mark on the unused first line of Johab text", "\xEF\xBB\xBF" + Bytes(Coding::Johab, "\r\n"),
       0, ""},
      {"UTF-16 little-endian", Bytes(Coding::Utf16LE, "\r\n"), -1, utf16},
      {"UTF-16 big-endian", Bytes(Coding::Utf16BE, "\r\n"), -1, utf16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said;
    const int code = Load(c.bytes, said);
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code);
    }
    // The failure's own first line comes first; the notes follow it.
    const std::string notes = code == 0 ? said : said.substr(said.find('\n') + 1);
    EXPECT_EQ(notes, c.notes);
  }
}

TEST_F(ForeignDefinition, CrOnlyReadsAsCrLf) {
  std::string said;
  ASSERT_EQ(Load(Bytes(Coding::Johab, "\r\n"), said), 0);
  const std::string title = editor::GameTitle, name = editor::EntryName(1).str(), help = editor::HelpLine(1).str();
  const int entries = editor::EntryCount, helpLines = editor::HelpLineCount;
  ASSERT_EQ(Load(Bytes(Coding::Johab, "\r"), said), 0);
  EXPECT_EQ(editor::GameTitle, title);
  EXPECT_EQ(editor::EntryName(1).str(), name);
  EXPECT_EQ(editor::HelpLine(1).str(), help);
  EXPECT_EQ(editor::EntryCount, entries);
  EXPECT_EQ(editor::HelpLineCount, helpLines);
  EXPECT_EQ(title, hantext::Utf8ToJohab("\xEB\x8B\xAC\xEB\xAC\xB4\xEB\xA6\xAC"));
}

// Johab is almost never well-formed UTF-8, and bytes that only partly are
// do not count: no false alarm for the coding the program wants.
TEST_F(ForeignDefinition, JohabAndBrokenUtf8AreNotTakenForUtf8) {
  const std::string johab = hantext::Utf8ToJohab(
      "\xEB\x8B\xAC\xEB\xAC\xB4\xEB\xA6\xAC \xEC\x9D\xB4\xEB\xA6\x84 \xEB\x8F\x84\xEC\x9B\x80\xEB\xA7\x90 "
      "\xEA\xB0\x80\xED\x9E\xA3");
  struct Case {
    const char* what;
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"Johab Hangul", johab + "\r\n", false},
      {"UTF-8 Hangul", "x\r\n\xEA\xB0\x80\r\n", true},
      {"UTF-8 Latin only (no Korean)", "caf\xC3\xA9\r\n", false},
      {"UTF-8 Hangul, then a stray byte", "\xEA\xB0\x80\r\n\xB0\r\n", false},
      {"overlong form", "\xE0\x80\xAF\xEA\xB0\x80", false},
      {"surrogate", "\xED\xA0\x80\xEA\xB0\x80", false},
      {"cut short at the end", "\xEA\xB0\x80\xEA\xB0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> notes = editor::ExplainDefinitionText(c.bytes, true);
    EXPECT_EQ(!notes.empty(), c.utf8);
  }
  EXPECT_EQ(editor::ExplainDefinitionText("x\r\n\xEA\xB0\x80\r\n", true).at(0),
            "ZARN.CFG looks UTF-8-coded (Korean from line 2); it needs Johab (zarn make writes it)");
}

// The fatal-error screen gives each line its own "zarnedit: " on standard
// error, and the reader counts the line it stopped at.
TEST_F(ForeignDefinition, FatalErrorScreenNamesTheCauseOnStandardError) {
  std::ofstream(editor::DefinitionFileName, std::ios::binary) << Bytes(Coding::Johab, "\n");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(editor::RunProgram(), 2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "beep\n"
            "zarnedit: ZARN.CFG line 2: the file ends where a line was expected\n"
            "zarnedit: ZARN.CFG has LF line ends (from line 1); it needs CR LF (zarn make writes it)\n");
  EXPECT_NE(out.find("Error code -  62 \n"), std::string::npos) << out;
}

}  // namespace
