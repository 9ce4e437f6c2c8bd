// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the side file ZARN.EXT adds to check, dump and set: per-slot
// checksums, the rows of records, and values signed, big-endian, BCD,
// scaled or flags.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zarn {

// One line of zarn check about the side file or a slot's checksums, and
// whether it is a finding (status 1) or only a note.
struct SideLine {
  std::string text;
  bool finding = false;
};
// The side file's refusal, and for every slot whose save file is there,
// whether the side file fits it and each checksum as stored and as the data
// gives it.
std::vector<SideLine> CheckSideFile();

// Whether entries i and j are flags of one byte with bits of their own,
// which a save merges rather than writes one over the other.
bool FlagsOfOneByte(int i, int j);

// The "checksums" of zarn dump for the save file read last.
nlohmann::ordered_json ChecksumsJson(int slot);

// The attributes an entry object of zarn dump carries for `row`: signed,
// order, encoding, bits and record (null where they do not apply), and for
// rows the side file describes, their value.
void AddRowAttributes(nlohmann::ordered_json& e, int row);

// The row that an ENTRY operand of zarn set names, for an entry and a
// record index (0 for an entry in no record), or 0 when the entry's value
// is no row of the side file's.
int RowNamed(int entry, int record);

// Changes a row the side file describes by the dialog's rules, or throws
// std::runtime_error saying which rule `value` breaks. `value` is UTF-8: a
// number, a flag's value, a text (written in Johab) or an item's name.
void SetRowValue(int row, const std::string& value);

}  // namespace zarn
