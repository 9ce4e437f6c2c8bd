// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/definition.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "core/runtime.h"
#include "editor/model/definition_text.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"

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

// Reads line fields and number fields from the bytes of the definition.
class DefinitionReader {
 public:
  DefinitionReader(std::string_view bytes, std::vector<LineField>* fields) : bytes_(bytes), fields_(fields) {}

  // The bytes up to CR (CR and a LF right after it consumed), or up to the
  // end of the file for a last line without CR.
  std::string ReadLineField() {
    if (AtEnd()) FailAt(core::ReadPastEnd, "the file ends where a line was expected");
    const std::size_t start = pos_;
    while (!AtEnd() && Peek() != CR) ++pos_;
    std::string line(bytes_.substr(start, pos_ - start));
    if (fields_ != nullptr) fields_->push_back({line_, line});
    if (AtEnd()) {
      ++line_;  // the end of the file ended this line; a next one would be the next line
    } else {
      ConsumeLineEnd();
    }
    return line;
  }

  // A signed decimal integer that must fit in `bits` bits. Fields are ended
  // by a comma, blanks, a line end or the end of the file; an empty field (a
  // blank line, or a comma where the digits would stand) reads as 0.
  std::int64_t ReadNumberField(int bits) {
    while (!AtEnd() && Peek() == ' ') ++pos_;
    if (AtEnd()) FailAt(core::ReadPastEnd, "the file ends where a number was expected");
    if (Peek() == CR) {
      ConsumeLineEnd();
      return 0;
    }
    const std::size_t start = pos_;
    while (!AtEnd() && Peek() != ',' && Peek() != ' ' && Peek() != CR) ++pos_;
    const std::string_view text = bytes_.substr(start, pos_ - start);
    const std::int64_t value = Convert(text, bits);
    ConsumeSeparator();
    return value;
  }

 private:
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  char Peek() const { return bytes_[pos_]; }

  void ConsumeLineEnd() {
    if (!AtEnd() && Peek() == CR) {
      ++pos_;
      ++line_;
      if (!AtEnd() && Peek() == LF) ++pos_;
    }
  }

  void ConsumeSeparator() {
    if (AtEnd()) return;
    if (Peek() == ',') {
      ++pos_;
      return;
    }
    if (Peek() == ' ') {
      while (!AtEnd() && Peek() == ' ') ++pos_;
      if (!AtEnd() && Peek() == ',') {
        ++pos_;
        return;
      }
    }
    ConsumeLineEnd();
  }

  std::int64_t Convert(std::string_view text, int bits) const {
    if (text.empty()) return 0;
    const std::int64_t high = (std::int64_t{1} << (bits - 1)) - 1, low = -high - 1;
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++i;
    if (i == text.size()) FailAt(core::TypeMismatch, Quoted(text) + " is not a number");
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') {
        FailAt(core::TypeMismatch, Quoted(text) + " is not a number");
      }
      magnitude = magnitude * 10 + (text[i] - '0');
      if (magnitude > high + 1) {
        FailAt(core::Overflow, "the number " + Quoted(text) + " does not fit " + std::to_string(bits) + " bits");
      }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < low || value > high) {
      FailAt(core::Overflow, "the number " + Quoted(text) + " does not fit " + std::to_string(bits) + " bits");
    }
    return value;
  }

  [[noreturn]] void FailAt(int code, const std::string& what) const {
    core::Fail(code, std::string(DefinitionFileName) + " line " + std::to_string(line_) + ": " + what);
  }

  std::string_view bytes_;
  std::vector<LineField>* fields_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// The names exactly as read; they exist only while the file is loaded.
struct RawNames {
  BoundedTable<std::string, 1, MaxEntries> entries;
  BoundedTable<std::string, 1, MaxItems> items;
};

// The failure's message with a line for each likely cause of a file made
// on another system.
std::string WithLikelyCauses(std::string message, std::string_view bytes) {
  for (const std::string& note : ExplainDefinitionText(bytes, false)) message += "\n" + note;
  return message;
}

void ReadHeader(DefinitionReader& in) {
  HeaderLine1 = in.ReadLineField();
  GameTitle = in.ReadLineField();
  FooterLine = in.ReadLineField();
  NoSaveText = in.ReadLineField();
  for (int s = 1; s <= SaveSlots; ++s) SaveName(s) = in.ReadLineField();
}

void ReadEntries(DefinitionReader& in, RawNames& raw) {
  for (int i = 1; i <= MaxEntries; ++i) {
    raw.entries(i) = in.ReadLineField();
    EntryPos(i) = static_cast<std::int32_t>(in.ReadNumberField(32));
    EntryMax(i) = static_cast<std::int32_t>(in.ReadNumberField(32));
    EntryKind(i) = static_cast<std::int16_t>(in.ReadNumberField(16));
  }
}

bool StartsWithEnd(const std::string& line) {
  if (line.size() < 3) return false;
  for (int k = 0; k < 3; ++k) {
    const char upper = (line[k] >= 'a' && line[k] <= 'z') ? static_cast<char>(line[k] - 32) : line[k];
    if (upper != "END"[k]) return false;
  }
  return true;
}

void ReadHelp(DefinitionReader& in) {
  HelpLineCount = 0;
  for (int h = 1; h <= MaxHelpLines; ++h) {
    const std::string line = in.ReadLineField();
    HelpLine(h) = line;
    if (StartsWithEnd(line)) HelpLineCount = static_cast<std::int16_t>(h - 1);
  }
  if (HelpLineCount == 0) HelpLineCount = MaxHelpLines;
}

bool AnyItemEntry() {
  for (int i = 1; i <= MaxEntries; ++i) {
    if (EntryKind(i) == KindItem) return true;
  }
  return false;
}

void ReadItems(DefinitionReader& in, RawNames& raw) {
  for (int k = 1; k <= MaxItems; ++k) {
    raw.items(k) = in.ReadLineField();
    ItemCode(k) = static_cast<std::int16_t>(in.ReadNumberField(16));
    for (int d = 1; d <= 4; ++d) ItemDesc(k, d) = in.ReadLineField();
  }
}

// The index of the first empty name minus 1, or all of them.
template <int N>
std::int16_t CountUntilEmpty(const BoundedTable<std::string, 1, N>& names) {
  for (int i = 1; i <= N; ++i) {
    if (names(i).empty()) return static_cast<std::int16_t>(i - 1);
  }
  return N;
}

void FillLongMaxDigits() {
  const std::string digits = std::to_string(std::numeric_limits<std::int32_t>::max());
  for (int k = 1; k <= 10; ++k) LongMaxDigits(k) = digits.substr(static_cast<std::size_t>(k - 1), 1);
}

}  // namespace

bool FileMissing(const std::string& name) { return storage::FileMissing(name); }

std::string LoadDefinitionTables(std::vector<LineField>* fields) {
  std::string bytes = storage::ReadDefinition();
  auto raw = std::make_unique<RawNames>();
  bool items = false;
  try {
    DefinitionReader in(bytes, fields);
    ReadHeader(in);
    ReadEntries(in, *raw);
    ReadHelp(in);
    items = AnyItemEntry();
    if (items) ReadItems(in, *raw);
  } catch (const core::RuntimeFailure& failure) {
    throw core::RuntimeFailure(failure.code(), WithLikelyCauses(failure.what(), bytes));
  }
  EntryCount = CountUntilEmpty(raw->entries);
  for (int i = 1; i <= MaxEntries; ++i) EntryName(i) = raw->entries(i);
  ItemCount = items ? CountUntilEmpty(raw->items) : std::int16_t{0};
  for (int k = 1; k <= MaxItems; ++k) ItemName(k) = raw->items(k);
  FillLongMaxDigits();
  return bytes;
}

}  // namespace editor
