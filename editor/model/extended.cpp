// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/extended.h"

#include <algorithm>

#include "core/runtime.h"
#include "editor/model/codec.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"

namespace editor {
namespace {

// A side file larger than this is refused unread.
constexpr std::int64_t SideFileLimit = 1024 * 1024;

// The field of one row as it stands in the file. For a flag this is the whole byte, though only
// the flag's own bits are taken from it when saving.
struct RowValue {
  std::string bytes;
  bool changed = false;
};

// `rows` and `values` run in parallel: values[k] belongs to rows[k]. The rows point into the
// layout vectors of `side`, so replacing `side` must be followed by MakeRows before a row is used
// again.
struct State {
  SideFile side;
  std::string refusal;
  std::vector<Row> rows;
  std::vector<RowValue> values;
};

State& Current() {
  static State state;
  return state;
}

// The result points into `layouts` and lasts only as long as that vector is left unchanged; null
// means that no layout names the entry.
template <typename Layout>
const Layout* LayoutOf(const std::vector<Layout>& layouts, int entry) {
  for (const Layout& s : layouts) {
    if (s.entry == entry) return &s;
  }
  return nullptr;
}

const RecordLayout* RecordOf(const SideFile& side, int entry) {
  for (const RecordLayout& r : side.records) {
    if (entry >= r.first && entry <= r.last) return &r;
  }
  return nullptr;
}

// `index` counts records from 1 and matters only with a `record`. An entry at position 101 with a
// stride of 20 has its third record's field at 101 + 2 * 20 = 141.
Row MakeRow(const SideFile& side, int entry, const RecordLayout* record, int index) {
  Row row;
  row.entry = entry;
  row.number = LayoutOf(side.numbers, entry);
  row.flag = LayoutOf(side.flags, entry);
  row.recordLayout = record;
  row.record = record != nullptr ? index : 0;
  row.records = record != nullptr ? record->count : 0;
  row.position = EntryPos(entry) + (record != nullptr ? (index - 1) * record->stride : 0);
  // A number or flag line of the side file wins over the kind in the definition. Without one, an
  // entry outside any record stays Plain and keeps its value in the global tables; only inside a
  // record does the definition's kind decide.
  if (row.number != nullptr) {
    row.kind = RowKind::Number;
  } else if (row.flag != nullptr) {
    row.kind = RowKind::Flag;
  } else if (record == nullptr) {
    row.kind = RowKind::Plain;
  } else {
    switch (EntryKind(entry)) {
      case KindNumber:
        row.kind = RowKind::Number;
        break;
      case KindString:
        row.kind = RowKind::String;
        break;
      case KindItem:
        row.kind = RowKind::Item;
        break;
      default:
        row.kind = RowKind::Reference;
    }
  }
  return row;
}

EntryShape ShapeOf(int entry) { return {EntryKind(entry), EntryPos(entry), EntryMax(entry)}; }

// The bytes a row's value takes; none for a row the global tables hold.
std::size_t FieldWidthOf(const Row& row) {
  if (row.kind == RowKind::Plain) return 0;
  return static_cast<std::size_t>(FieldWidth(Current().side, row.entry, ShapeOf(row.entry)));
}

// Entry order, each record's entries in their place as one block of rows,
// a record after another.
void MakeRows(State& s) {
  s.rows.clear();
  for (int i = 1; i <= EntryCount; ++i) {
    const RecordLayout* record = RecordOf(s.side, i);
    if (record == nullptr) {
      s.rows.push_back(MakeRow(s.side, i, nullptr, 0));
      continue;
    }
    // The whole block is made when its first entry comes up, so the others are passed over here.
    // Entries 5 to 6 with two records give the rows 5, 6, 5, 6.
    if (i != record->first) continue;
    for (int k = 1; k <= record->count; ++k) {
      // A record may reach past the last entry of the definition; the rows stop at EntryCount.
      for (int e = record->first; e <= std::min<int>(record->last, EntryCount); ++e) {
        s.rows.push_back(MakeRow(s.side, e, record, k));
      }
    }
  }
  // Zero bytes until a save file is read, so that every row has its width.
  s.values.clear();
  // FieldWidthOf takes the side file from Current(), so `s` has to be that same state, with its
  // `side` already set.
  for (const Row& row : s.rows) s.values.push_back({std::string(FieldWidthOf(row), '\0')});
}

// Falls back to the definition alone. The side file is emptied before the rows are remade, so that
// they all come out Plain and none points into the old layouts.
void Refuse(State& s, const std::string& why) {
  s.refusal = why;
  s.side = {};
  MakeRows(s);
}

// A parsed side file and its rows come into force together; on a parse error Refuse drops the side
// file and keeps the line and cause.
void Accept(State& s, const std::string& text) {
  s.refusal.clear();
  try {
    s.side = ParseSideFile(text, EntryShapes());
    MakeRows(s);
  } catch (const SideFileError& error) {
    Refuse(s, std::string(SideFileName) + " line " + std::to_string(error.line()) + ": " + error.what());
  }
}

// Reads through `bytes` with `patches` laid over it.
std::string Overlaid(const storage::FinalBytes& bytes, const std::vector<storage::Patch>& patches, std::int64_t offset,
                     std::size_t n) {
  std::string out = bytes(offset, n);
  storage::LayOver(out, offset, patches);
  return out;
}

// The stored checksum is read as an unsigned binary number of the algorithm's width, in the byte
// order of the side file.
std::uint32_t StoredChecksum(const ChecksumLayout& c, const std::string& bytes) {
  const NumberFormat format{c.algorithm->bytes, false, c.order, Encoding::Binary};
  return static_cast<std::uint32_t>(DecodeNumber(format, bytes).value_or(0));
}

std::string ChecksumBytes(const ChecksumLayout& c, std::uint32_t value) {
  return EncodeNumber({c.algorithm->bytes, false, c.order, Encoding::Binary}, value);
}

// `from` and `to` count from 1 and both belong to the range: 11 to 20 reads 10 bytes at offset 10.
std::string ChecksumData(const ChecksumLayout& c, const storage::FinalBytes& bytes,
                         const std::vector<storage::Patch>& patches) {
  return Overlaid(bytes, patches, c.from - 1, static_cast<std::size_t>(c.to - c.from + 1));
}

}  // namespace

std::vector<EntryShape> EntryShapes() {
  std::vector<EntryShape> shapes;
  for (int i = 1; i <= EntryCount; ++i) shapes.push_back(ShapeOf(i));
  return shapes;
}

void LoadSideFile() {
  State& s = Current();
  // The former side file goes first, so that the return for a missing file leaves plain rows and
  // no old refusal.
  s.side = {};
  s.refusal.clear();
  MakeRows(s);
  const storage::Lookup found = storage::LookUp(SideFileName);
  if (found.found == storage::Found::Missing) return;
  if (found.found == storage::Found::Refused) {
    Refuse(s, std::string(SideFileName) + ": " + found.reason);
    return;
  }
  try {
    storage::SaveFile file(SideFileName);
    const std::int64_t size = file.Version().size;
    // The size is checked before ReadAt, which would otherwise take the whole file into memory.
    if (size > SideFileLimit) {
      Refuse(s, std::string(SideFileName) + ": " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(SideFileLimit) + " a side file may have");
      return;
    }
    // A failure to open or read the file becomes a refusal below instead of reaching the caller.
    Accept(s, file.ReadAt(0, static_cast<std::size_t>(size)));
  } catch (const core::RuntimeFailure& failure) {
    Refuse(s, failure.what());
  }
}

void UseSideFileText(const std::string& text) { Accept(Current(), text); }

const SideFile& Side() { return Current().side; }
const std::string& SideFileRefusal() { return Current().refusal; }

// The rows, made afresh without a side file when the entries changed since
// (a definition loaded by a caller that reads no side file).
std::vector<Row>& Rows() {
  State& s = Current();
  if (s.side.Empty() && s.rows.size() != static_cast<std::size_t>(std::max<int>(0, EntryCount))) MakeRows(s);
  return s.rows;
}

int RowCount() { return static_cast<int>(Rows().size()); }

// The reference lasts until the rows are made again, which a new side file, a refusal in ReadRows
// or a changed EntryCount can bring about.
const Row& RowAt(int row) {
  if (row < 1 || row > RowCount()) {
    core::Fail(core::IndexOutOfRange, "row " + std::to_string(row) + " outside 1.." + std::to_string(RowCount()));
  }
  return Rows()[static_cast<std::size_t>(row - 1)];
}

bool PlainEntry(int entry) {
  const SideFile& side = Current().side;
  return LayoutOf(side.numbers, entry) == nullptr && LayoutOf(side.flags, entry) == nullptr &&
         RecordOf(side, entry) == nullptr;
}

NumberFormat RowFormat(const Row& row) {
  if (row.number != nullptr) {
    // Copied so that the width worked out from the entry's shape can be filled in without changing
    // the side file's layout.
    NumberFormat format = row.number->format;
    format.width = NumberWidth(*row.number, ShapeOf(row.entry));
    return format;
  }
  // As the codec reads a number: one byte unsigned, two or four signed.
  const int width = ValueWidth(EntryMax(row.entry));
  return {width, width > 1, ByteOrder::Little, Encoding::Binary};
}

NumberRange RowRange(const Row& row) {
  // A flag of 3 bits takes 0 to (1 << 3) - 1 = 7.
  if (row.flag != nullptr) return {0, (1 << row.flag->bits.count) - 1};
  const std::int32_t max = EntryMax(row.entry);
  if (row.number == nullptr) return {0, max};  // the dialog's rule: 0..maximum
  const NumberRange type = RangeOf(RowFormat(row));
  // Limits given in the side file come first, then the entry's maximum, then the type. A signed
  // two-byte field with maximum 500 and no limits takes -500 to 500. With a high limit given but
  // no low one, the low end is the type's own, as it is when the maximum is negative.
  const std::int64_t high = row.number->high.value_or(max >= 0 ? std::min<std::int64_t>(max, type.high) : type.high);
  const std::int64_t low =
      row.number->low.value_or(RowFormat(row).isSigned && max >= 0 && !row.number->high ? -high : type.low);
  return {std::max(low, type.low), std::min(high, type.high)};
}

const std::string& RowBytes(int row) {
  // Called for its bounds check, and because it may remake the rows and values, which has to
  // happen before the values are indexed.
  RowAt(row);
  return Current().values[static_cast<std::size_t>(row - 1)].bytes;
}

std::optional<std::int64_t> RowNumber(int row) {
  const Row& r = RowAt(row);
  const std::string& bytes = RowBytes(row);
  if (r.kind == RowKind::Flag) return BitsOf(static_cast<unsigned char>(bytes[0]), r.flag->bits);
  return DecodeNumber(RowFormat(r), bytes);
}

// Named choices win even for a flag of one bit. With three choices, value 2 shows the last one and
// value 3 shows "3".
std::string FlagText(const FlagLayout& flag, std::int64_t value) {
  if (!flag.choices.empty()) {
    return static_cast<std::size_t>(value) < flag.choices.size() ? flag.choices[static_cast<std::size_t>(value)]
                                                                 : std::to_string(value);
  }
  if (flag.bits.count > 1) return std::to_string(value);
  return value != 0 ? "켜짐" : "꺼짐";
}

void SetRowNumber(int row, std::int64_t value) {
  const Row& r = RowAt(row);
  const NumberRange range = RowRange(r);
  // Refused before anything is stored, so a failed call leaves the row as it was.
  if ((r.kind != RowKind::Number && r.kind != RowKind::Flag) || value < range.low || value > range.high) {
    core::Fail(core::BadArgument, "row " + std::to_string(row) + " takes no value " + std::to_string(value));
  }
  RowValue& v = Current().values[static_cast<std::size_t>(row - 1)];
  // A flag changes only its own bits in the byte held here; a number is encoded afresh over its
  // whole field.
  v.bytes = r.kind == RowKind::Flag ? std::string(1, static_cast<char>(WithBits(static_cast<unsigned char>(v.bytes[0]),
                                                                                r.flag->bits, static_cast<int>(value))))
                                    : EncodeNumber(RowFormat(r), value);
  v.changed = true;
}

void SetRowBytes(int row, const std::string& bytes) {
  const Row& r = RowAt(row);
  const std::size_t width = FieldWidthOf(r);
  // Width 0 is a Plain row, whose value lives in the global tables and cannot be set here.
  if (width == 0 || bytes.size() > width) {
    core::Fail(core::BadArgument,
               "row " + std::to_string(row) + " takes no " + std::to_string(bytes.size()) + " bytes");
  }
  RowValue& v = Current().values[static_cast<std::size_t>(row - 1)];
  // Padding to the full width makes the later patch cover the whole field, so no tail of a longer
  // old text stays in the file.
  v.bytes = bytes + std::string(width - bytes.size(), '\0');
  v.changed = true;
}

void ReadRows(storage::SaveFile& file, std::int64_t size) {
  State& s = Current();
  // Without a side file every row is Plain and the global tables hold the values.
  if (s.side.Empty()) return;
  try {
    // Checked before any row is read. A refusal replaces the rows with plain ones, so the loop
    // below must not run after it.
    CheckFitsFile(s.side, EntryShapes(), size);
  } catch (const SideFileError& error) {
    Refuse(s, std::string(SideFileName) + " line " + std::to_string(error.line()) + ": " + error.what() + " (" +
                  file.Shown() + ")");
    return;
  }
  for (std::size_t k = 0; k < s.rows.size(); ++k) {
    const Row& row = s.rows[k];
    // Reading drops changes not yet saved, also for the rows skipped on the next line.
    s.values[k].changed = false;
    if (row.kind == RowKind::Plain || row.kind == RowKind::Reference) continue;
    // Positions count from 1, file offsets from 0.
    s.values[k].bytes = file.ReadAt(row.position - 1, FieldWidthOf(row));
  }
}

void AddRowPatches(std::vector<storage::Patch>& patches, std::vector<int>& entries) {
  const State& s = Current();
  for (std::size_t k = 0; k < s.rows.size(); ++k) {
    // Several flags may share a byte, so a patch made from one row's copy could undo another's
    // change. FinishSave merges them instead.
    if (!s.values[k].changed || s.rows[k].kind == RowKind::Flag) continue;
    patches.push_back({s.rows[k].position - 1, s.values[k].bytes});
    // One entry for each patch, in the same order, so that the two lists stay in step.
    entries.push_back(s.rows[k].entry);
  }
}

std::vector<storage::Patch> FinishSave(const storage::FinalBytes& bytes) {
  const State& s = Current();
  std::vector<storage::Patch> patches;
  for (std::size_t k = 0; k < s.rows.size(); ++k) {
    const Row& row = s.rows[k];
    if (!s.values[k].changed || row.kind != RowKind::Flag) continue;
    // The byte is read through the patches made so far, so flags sharing it add up: if the first
    // turns 0x00 into 0x01, the second starts from 0x01 and may make it 0x03.
    const auto now = static_cast<unsigned char>(Overlaid(bytes, patches, row.position - 1, 1)[0]);
    const int bits = BitsOf(static_cast<unsigned char>(s.values[k].bytes[0]), row.flag->bits);
    patches.push_back({row.position - 1, std::string(1, static_cast<char>(WithBits(now, row.flag->bits, bits)))});
  }
  for (const ChecksumLayout& c : s.side.checksums) {
    // Flags come before checksums because a checksum may cover their bytes. Each one also sees
    // those before it, so a checksum that covers another has to stand after it in the side file.
    patches.push_back({c.at - 1, ChecksumBytes(c, ComputeChecksum(*c.algorithm, ChecksumData(c, bytes, patches)))});
  }
  return patches;
}

// Belongs after a save that succeeded: AddRowPatches and FinishSave skip unchanged rows, so
// clearing the marks too early would keep the changes out of the next save.
void RowsSaved() {
  for (RowValue& v : Current().values) v.changed = false;
}

std::vector<ChecksumState> ChecksumsOf(const storage::FinalBytes& bytes) {
  std::vector<ChecksumState> states;
  for (const ChecksumLayout& c : Current().side.checksums) {
    const std::string stored = bytes(c.at - 1, static_cast<std::size_t>(c.algorithm->bytes));
    // No patches are laid over, so this judges the bytes as given. The layout pointer leads into
    // the side file in force and ends with it.
    states.push_back({&c, StoredChecksum(c, stored), ComputeChecksum(*c.algorithm, ChecksumData(c, bytes, {}))});
  }
  return states;
}

}  // namespace editor
