// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/definition_text.h"

#include <cstdint>

#include "core/utf8.h"
#include "editor/model/definition.h"

namespace editor {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// How the lines of the file end. Lines are counted the way an editor on any
// system shows them: CR LF, a lone CR and a lone LF each end one.
struct LineEnds {
  int lines = 1;
  int crlf = 0, cr = 0, lf = 0;
  int firstLf = 0;  // the line that ends in the first lone LF
};

LineEnds CountLineEnds(std::string_view bytes) {
  LineEnds ends;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == CR && i + 1 < bytes.size() && bytes[i + 1] == LF) {
      ++ends.crlf;
      ++i;
    } else if (bytes[i] == CR) {
      ++ends.cr;
    } else if (bytes[i] == LF) {
      if (ends.lf++ == 0) ends.firstLf = ends.lines;
    } else {
      continue;
    }
    ++ends.lines;
  }
  // A last line without a line end still counts; a line end at the very
  // end starts none.
  if (!bytes.empty() && (bytes.back() == CR || bytes.back() == LF)) --ends.lines;
  return ends;
}

// Whether a byte is 0x80 or more: one pass without an early way out, which
// the compiler turns into vector operations.
bool AnyHighByte(std::string_view bytes) {
  unsigned char any = 0;
  for (const char c : bytes) any |= static_cast<unsigned char>(c);
  return any >= 0x80;
}

bool IsKorean(std::uint32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F) || (c >= 0xAC00 && c <= 0xD7A3);
}

// The line of the first Korean character when every byte of 0x80 or more
// belongs to a well-formed UTF-8 sequence, else 0. Johab text is almost
// never well-formed UTF-8 as a whole, so this does not mistake it. Text
// without such bytes, the usual definition, is passed over in one quick
// look for them instead of being followed line by line.
int FirstUtf8KoreanLine(std::string_view bytes) {
  if (!AnyHighByte(bytes)) return 0;
  int line = 1, korean = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      if (b == LF || (b == CR && (i + 1 == bytes.size() || bytes[i + 1] != LF))) ++line;
      continue;
    }
    const core::Utf8Read read = core::ReadUtf8(bytes, i);
    if (read.fault != core::Utf8Fault::None) return 0;
    if (korean == 0 && IsKorean(read.code)) korean = line;
    i += read.length - 1;
  }
  return korean;
}

bool StartsWithUtf16Mark(std::string_view bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string Named(const std::string& rest) { return std::string(DefinitionFileName) + " " + rest; }

}  // namespace

std::vector<std::string> ExplainDefinitionText(std::string_view bytes, bool loaded) {
  std::vector<std::string> notes;
  // UTF-16 puts a zero byte beside every ASCII character; nothing else said
  // about such a file would help.
  if (StartsWithUtf16Mark(bytes)) {
    notes.push_back(Named(
        "is UTF-16-coded (byte-order mark on line 1); it needs Johab with CR LF line ends (zarn make writes it)"));
    return notes;
  }
  // A loaded file's line ends served; only one that failed to load is
  // looked at for them.
  if (const LineEnds ends = loaded ? LineEnds{} : CountLineEnds(bytes); ends.lf > 0) {
    if (ends.crlf == 0 && ends.cr == 0) {
      notes.push_back(Named("has LF line ends (from line " + std::to_string(ends.firstLf) +
                            "); it needs CR LF (zarn make writes it)"));
    } else {
      notes.push_back(Named("has LF line ends in " + std::to_string(ends.lf) + " of its " + std::to_string(ends.lines) +
                            " lines (first at line " + std::to_string(ends.firstLf) +
                            "); it needs CR LF on every line (zarn make writes it)"));
    }
  }
  if (const int line = FirstUtf8KoreanLine(bytes); line > 0) {
    notes.push_back(Named("looks UTF-8-coded (Korean from line " + std::to_string(line) +
                          "); it needs Johab (zarn make writes it)"));
  }
  return notes;
}

}  // namespace editor
