// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The side file in force for the loaded definition, and the rows it makes:
// the list the screens and tools show, in which a record entry stands once
// for each of its records. Without a side file row i is entry i, and every
// value lives in the global value tables as the definition alone has it.
// Values of rows the side file describes live here, as their field's bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/side_file.h"
#include "storage/save_file.h"

namespace editor {

// Reads ZARN.EXT from the game folder, if there is one, against the loaded
// definition, and makes the rows. A side file that cannot be read or is
// refused leaves the definition alone in force: SideFileRefusal says why.
void LoadSideFile();

// Puts `side` in force as if read from a file (for tests and tools that
// hold the text already); a refusal is kept as LoadSideFile keeps it.
void UseSideFileText(const std::string& text);

// The side file in force (empty when there is none or it was refused).
const SideFile& Side();
// Why the side file is not in force, as "ZARN.EXT line N: ...", or "" when
// it is in force or absent. While it is set, no save is written.
const std::string& SideFileRefusal();
// What follows the refusal where it is said.
inline constexpr const char* SideFileRefusedNote = "; the entries of ZARN.CFG alone are shown, and nothing is saved";

enum class RowKind { Plain, Number, Flag, String, Item, Reference };

struct Row {
  int entry = 0;
  int record = 0;             // 1..records, or 0 when the entry is in no record
  int records = 0;            // the record's count
  std::int64_t position = 0;  // from 1, of this record's field
  RowKind kind = RowKind::Plain;
  const NumberLayout* number = nullptr;
  const FlagLayout* flag = nullptr;
  const RecordLayout* recordLayout = nullptr;
};

int RowCount();
const Row& RowAt(int row);  // 1..RowCount; failure 9 outside

// The entry shapes of the loaded definition, entry i at [i - 1].
std::vector<EntryShape> EntryShapes();

// Whether the global value tables hold `entry`'s value (no side file line
// describes it and it is in no record).
bool PlainEntry(int entry);

// The encoding of a number row, and the values that may be typed into it.
NumberFormat RowFormat(const Row& row);
NumberRange RowRange(const Row& row);

// A row's value: the bytes of its field, as read or as changed since.
const std::string& RowBytes(int row);
// A number row's value, or a flag's bits; none when its bytes hold no
// number of its encoding (a BCD nibble above 9).
std::optional<std::int64_t> RowNumber(int row);
// The text a flag row's value is shown as, in UTF-8: its choice when the
// side file names them, the number for a flag of several bits, else 켜짐
// (on) or 꺼짐 (off).
std::string FlagText(const FlagLayout& flag, std::int64_t value);
// Changes a number row (within RowRange) or a flag row (within its bits).
void SetRowNumber(int row, std::int64_t value);
// Changes the bytes of a row's field (at most its width: padded with zero
// bytes): a string row's text, an item row's byte, or any row's field as
// RowBytes gave it before (which is how a change is taken back).
void SetRowBytes(int row, const std::string& bytes);

// For the codec: reads every row the side file describes from `file`
// (whose size is `size`), first checking that the side file's fields fit
// it; a side file that does not fit this file is refused as above.
void ReadRows(storage::SaveFile& file, std::int64_t size);
// The patches of the rows changed since they were read, bits of a byte
// excepted (see FinishSave), each with its entry in `entries`.
void AddRowPatches(std::vector<storage::Patch>& patches, std::vector<int>& entries);
// The patches worked out inside the save from the file as the other
// patches leave it: changed flags into their byte, then each checksum in
// the order of the side file.
std::vector<storage::Patch> FinishSave(const storage::FinalBytes& bytes);
// Marks every row unchanged, after a save.
void RowsSaved();

// A checksum of a save file as stored and as its data gives it.
struct ChecksumState {
  const ChecksumLayout* layout = nullptr;
  std::uint32_t stored = 0;
  std::uint32_t computed = 0;
};
// Every checksum of the side file over the bytes of a save file.
std::vector<ChecksumState> ChecksumsOf(const storage::FinalBytes& bytes);

}  // namespace editor
