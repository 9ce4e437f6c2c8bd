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
  // The first position from `from` on whose byte `go` does not take, or the
  // end. The position is held apart from pos_ on the way: a byte could
  // otherwise be the member itself, for all the compiler knows, and the
  // member would be stored and the bytes read anew at every step.
  template <class Go>
  std::size_t Scan(std::size_t from, Go go) const {
    const char* bytes = bytes_.data();
    while (from < bytes_.size() && go(bytes[from])) ++from;
    return from;
  }
  void ConsumeLineEnd();
  void ConsumeSeparator();
  std::int64_t Convert(std::string_view text, int bits) const;
  // The failures, out of the way of the fields that read.
  [[noreturn, gnu::cold, gnu::noinline]] void FailNotNumber(std::string_view text) const;
  [[noreturn, gnu::cold, gnu::noinline]] void FailTooWide(std::string_view text, int bits) const;
  [[noreturn, gnu::cold, gnu::noinline]] void FailAt(int code, std::string_view what) const;

  std::string_view bytes_;
  std::vector<LineField>* fields_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace editor
