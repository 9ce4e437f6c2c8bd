// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/definition_reader.h"

#include "core/runtime.h"
#include "editor/model/definition.h"

namespace editor {
namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// A field's text for a message on one line: between quotes, control bytes
// and bytes of 0x80 or more as \xNN, cut after 24 bytes. A field that ran
// on over lines that were not ended (LF alone) can be long.
std::string Quoted(std::string_view text) {
  constexpr std::size_t Longest = 24;
  std::string out = "'";
  // The cut counts bytes of the field, not of the output: 24 control bytes become 96 characters.
  // Byte 0x0A is written as \x0A, one hex digit from each half.
  for (const char c : text.substr(0, Longest)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      constexpr char Hex[] = "0123456789ABCDEF";
      out += {'\\', 'x', Hex[b >> 4], Hex[b & 15]};
    }
  }
  return out + (text.size() > Longest ? "'..." : "'");
}

}  // namespace

// An empty line gives an empty view, while a call with no bytes left fails. So a file whose last
// byte ends a line has no further empty field after it.
std::string_view DefinitionReader::ReadLineField() {
  if (AtEnd()) FailAt(core::ReadPastEnd, "the file ends where a line was expected");
  const std::size_t start = pos_;
  while (!AtEnd() && Peek() != CR) ++pos_;
  const std::string_view line = bytes_.substr(start, pos_ - start);
  // Recorded before the line end is consumed, so `line_` is still the line the field starts on.
  if (fields_ != nullptr) fields_->push_back({line_, std::string(line)});
  if (AtEnd()) {
    ++line_;  // the end of the file ended this line; a next one would be the next line
  } else {
    ConsumeLineEnd();
  }
  return line;
}

std::int64_t DefinitionReader::ReadNumberField(int bits) {
  pos_ = Scan(pos_, [](char c) { return c == ' '; });
  if (AtEnd()) FailAt(core::ReadPastEnd, "the file ends where a number was expected");
  if (Peek() == CR) {
    ConsumeLineEnd();
    return 0;
  }
  const std::size_t start = pos_;
  // LF and tab do not end a number; they reach Convert and fail there as TypeMismatch. The text is
  // empty when a comma stands first, which Convert turns into 0.
  pos_ = Scan(start, [](char c) { return c != ',' && c != ' ' && c != CR; });
  const std::int64_t value = Convert(bytes_.substr(start, pos_ - start), bits);
  // Comes after Convert, so that a failure names the line the number is on and not the next one.
  ConsumeSeparator();
  return value;
}

// Lines are counted by CR, and a LF right after it belongs to the same line end. On any other byte
// nothing is consumed.
void DefinitionReader::ConsumeLineEnd() {
  if (!AtEnd() && Peek() == CR) {
    ++pos_;
    ++line_;
    if (!AtEnd() && Peek() == LF) ++pos_;
  }
}

// Takes one separator at most, with blanks before a comma as part of it: "5 , 7" reads as 5 and 7,
// but "5,,7" as 5, 0 and 7.
void DefinitionReader::ConsumeSeparator() {
  if (AtEnd()) return;
  if (Peek() == ',') {
    ++pos_;
    return;
  }
  if (Peek() == ' ') {
    pos_ = Scan(pos_, [](char c) { return c == ' '; });
    if (!AtEnd() && Peek() == ',') {
      ++pos_;
      return;
    }
  }
  // After blanks the next byte may already belong to the next number, as in "5  7"; it is left in
  // place.
  ConsumeLineEnd();
}

std::int64_t DefinitionReader::Convert(std::string_view text, int bits) const {
  if (text.empty()) return 0;
  // For 16 bits this gives 32767 and -32768.
  const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1, low = -high - 1;
  std::size_t i = 0;
  const bool negative = text[0] == '-';
  if (text[0] == '-' || text[0] == '+') ++i;
  if (i == text.size()) FailNotNumber(text);
  std::int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') FailNotNumber(text);
    magnitude = magnitude * 10 + (text[i] - '0');
    // One above `high` is let through because it is the magnitude of `low`: with 16 bits, -32768
    // is accepted and 32768 is refused after the loop. Stopping here also keeps a long run of
    // digits from overflowing the 64-bit magnitude.
    if (magnitude > high + 1) FailTooWide(text, bits);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < low || value > high) FailTooWide(text, bits);
  return value;
}

void DefinitionReader::FailNotNumber(std::string_view text) const {
  FailAt(core::TypeMismatch, Quoted(text) + " is not a number");
}

void DefinitionReader::FailTooWide(std::string_view text, int bits) const {
  FailAt(core::Overflow, "the number " + Quoted(text) + " does not fit " + std::to_string(bits) + " bits");
}

void DefinitionReader::FailAt(int code, std::string_view what) const {
  core::Fail(code, std::string(DefinitionFileName) + " line " + std::to_string(line_) + ": " + std::string(what));
}

}  // namespace editor
