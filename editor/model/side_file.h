// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The side file ZARN.EXT beside ZARN.CFG: what the definition's fixed
// layout cannot say about its entries. UTF-8 text, one record a line,
// blank lines and lines starting with '#' ignored:
//
//   number ENTRY [signed] [big|little] [bcd|binary] [width=1|2|4|8]
//                [min=N] [max=N] [scale=N/D] [unit=TEXT]
//   flag ENTRY bits=B[-B] [choices=A|B|...]
//   record ENTRY[-ENTRY] count=N stride=S [name=TEXT]
//   checksum ALGORITHM from=P to=Q at=R [order=little|big]
//
// ENTRY is an entry's number in the definition; positions count from 1 and
// `to` is inclusive. Numbers are decimal or 0x hexadecimal. The file only
// adds: without it every entry means what the definition says.
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/checksum.h"
#include "editor/model/number_format.h"

namespace editor {

inline constexpr const char* SideFileName = "ZARN.EXT";

// The most rows one record line may add, and the most its stride may be.
inline constexpr int MaxRecordCount = 1000;

// What the parser needs to know of one entry of the definition.
struct EntryShape {
  int kind = 0;
  std::int32_t position = 0;
  std::int32_t maximum = 0;
};

struct NumberLayout {
  int line = 0;
  int entry = 0;
  NumberFormat format;  // width 0 until resolved: by the entry's maximum
  std::optional<std::int64_t> low, high;
  std::int64_t scaleNumerator = 1, scaleDenominator = 1;
  std::string unit;  // UTF-8
};

struct FlagLayout {
  int line = 0;
  int entry = 0;
  BitGroup bits;
  std::vector<std::string> choices;  // UTF-8; empty: on/off
};

struct RecordLayout {
  int line = 0;
  int first = 0, last = 0;  // entries
  int count = 1;
  std::int64_t stride = 0;
  std::string name;  // UTF-8; empty: each entry's own name
};

struct ChecksumLayout {
  int line = 0;
  const ChecksumAlgorithm* algorithm = nullptr;
  std::int64_t from = 0, to = 0, at = 0;  // positions from 1, `to` inclusive
  ByteOrder order = ByteOrder::Little;
};

struct SideFile {
  std::vector<NumberLayout> numbers;
  std::vector<FlagLayout> flags;
  std::vector<RecordLayout> records;
  std::vector<ChecksumLayout> checksums;
  bool Empty() const { return numbers.empty() && flags.empty() && records.empty() && checksums.empty(); }
};

// A refusal of the side file, with the line (from 1) it concerns.
class SideFileError : public std::runtime_error {
 public:
  SideFileError(int line, const std::string& what) : std::runtime_error(what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Reads the side file's text against the definition's entries (entry i is
// entries[i - 1]). Throws SideFileError for the first fault: a line that is
// no UTF-8 or no record, an entry that does not exist or cannot take what
// the line says, an entry said twice, an unknown algorithm, a checksum whose
// range holds its own place.
SideFile ParseSideFile(std::string_view text, std::span<const EntryShape> entries);

// Throws SideFileError when a field, the last of a record's rows or a
// checksum runs past the end of a save file of `size` bytes.
void CheckFitsFile(const SideFile& side, std::span<const EntryShape> entries, std::int64_t size);

// The width of a number entry as the side file has it: the explicit one,
// or by the definition's maximum.
int NumberWidth(const NumberLayout& layout, const EntryShape& entry);

// The bytes an entry's field takes: for a number its width, for a flag 1,
// for a string its length, for an item 1, else 0.
int FieldWidth(const SideFile& side, int entry, const EntryShape& shape);

}  // namespace editor
