// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Reading and writing entry values in a save file. Each entry occupies a
// fixed place in the file: its position (counted from 1) gives the first
// byte, its kind and maximum give the width. Nothing else in the file is
// changed, and the file is open only inside one call.
#include <cstdint>

namespace editor {

// The width in bytes of a numeric entry, by its maximum alone: 1 for 0..255,
// 2 for 256..32767, 4 for anything else (negative or above 32767).
int ValueWidth(std::int32_t max);

// The value of numeric entry `entry` from the table its width selects: the
// byte as 0..255, or the signed 16- or 32-bit number.
std::int32_t NumberValue(int entry);

// The bytes an entry takes in the save file: by the width rule above for
// numbers, the maximum as a 16-bit count for strings, 1 for items, and 0
// for references and other kinds, which the editor never reads.
int EntryWidth(int entry);

// The first entry whose bytes overlap the `width` bytes from position `pos`
// (counted from 1), or 0 for none.
int EntryCovering(std::int64_t pos, int width);

// Fills the value table of every entry 1..EntryCount from the save file of
// `slot` (1..10). Bytes past the end of the file read as zero.
void ReadValues(int slot);

// Writes the value of every entry 1..EntryCount into the save file of
// `slot`, in index order, padding string values with zero bytes to their
// full length (the padded value stays in ValueText). Every entry is checked
// before the first byte is written, so a bad position (failure 63), an
// over-long string (failure 5) or a position that would make the file longer
// by more than the growth limit (SaveGrowsTooMuch) leaves the file as it
// was; the save itself is one transaction (storage::SavePatches).
// When the file changed on disk since ReadValues read it (another file, size,
// modification or change time) and `overwriteChanged` is false, nothing is
// written and the result is false; with `overwriteChanged`, the same when
// it changes again while it is saved; otherwise the result is true.
// storage::SaveFailure when the save fails: the file is as it was and the
// values stay as they are, so the save may be tried again.
bool WriteValues(int slot, bool overwriteChanged = false);

}  // namespace editor
