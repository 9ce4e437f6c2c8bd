// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The fields of a definition file as the loader reads them: line fields
// (bytes up to CR) and number fields (a signed decimal ended by a comma,
// blanks or a line end). The loader, and the tools that must take exactly
// what it takes, read through this one reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace editor {

// One line field of the definition as read: the line it starts on (from 1)
// and its whole text, before any cut to a fixed width.
struct LineField {
  int line = 0;
  std::string text;
};

class DefinitionReader {
 public:
  // `fields`, when given, receives every line field read.
  explicit DefinitionReader(std::string_view bytes, std::vector<LineField>* fields = nullptr)
      : bytes_(bytes), fields_(fields) {}

  // The bytes up to CR (CR and a LF right after it consumed), or up to the
  // end of the file for a last line without CR. A LF alone stays in the
  // field. The field is a view of the bytes the reader was given. Failure
  // ReadPastEnd at the end of the file.
  std::string_view ReadLineField();

  // A signed decimal integer that must fit in `bits` bits. Fields are ended
  // by a comma, blanks or a line end (consumed with them) or the end of the
  // file; an empty field (a blank line, or a comma where the digits would
  // stand) reads as 0. Failures TypeMismatch, Overflow and ReadPastEnd.
  std::int64_t ReadNumberField(int bits);

  // The byte the next field starts at, and the line it is on (from 1).
  std::size_t Position() const { return pos_; }
  int Line() const { return line_; }

 private:
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  char Peek() const { return bytes_[pos_]; }
  void ConsumeLineEnd();
  void ConsumeSeparator();
  std::int64_t Convert(std::string_view text, int bits) const;
  [[noreturn]] void FailAt(int code, const std::string& what) const;

  std::string_view bytes_;
  std::vector<LineField>* fields_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace editor
