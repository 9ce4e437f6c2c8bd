// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/codec.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "storage/save_file.h"

namespace editor {
namespace {

// The file offset of a position counted from 1, in 64 bits so that
// position 2^31 - 1 and the bytes after it stay representable.
std::int64_t Offset(const std::string& file, int entry) {
  const std::int32_t pos = EntryPos(entry);
  if (pos <= 0) {
    core::Fail(core::BadPosition, file + ": entry " + std::to_string(entry) + " has position " + std::to_string(pos) +
                                      " (positions count from 1)");
  }
  return static_cast<std::int64_t>(pos) - 1;
}

// A string entry's length: its maximum taken as a 16-bit signed count.
int StringLength(const std::string& file, int entry) {
  const auto n = static_cast<std::int16_t>(EntryMax(entry));
  if (n < 0) {
    core::Fail(core::BadArgument, file + ": string entry " + std::to_string(entry) + " has maximum " +
                                      std::to_string(EntryMax(entry)) + ", which is no length of 0..32767");
  }
  return n;
}

// The zero bytes a string value needs to reach its maximum: worked out in 32
// bits, then taken as a 16-bit signed count.
int StringPadding(const std::string& file, int entry) {
  const std::int32_t length = static_cast<std::int32_t>(ValueText(entry).size());
  const auto k = static_cast<std::int16_t>(EntryMax(entry) - length);
  if (k < 0) {
    core::Fail(core::BadArgument, file + ": string entry " + std::to_string(entry) + " holds " +
                                      std::to_string(length) + " bytes, more than its maximum " +
                                      std::to_string(EntryMax(entry)));
  }
  return k;
}

std::uint32_t FromLittleEndian(const std::string& bytes) {
  std::uint32_t value = 0;
  for (std::size_t b = bytes.size(); b-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[b]);
  }
  return value;
}

std::string ToLittleEndian(std::uint32_t value, int width) {
  std::string bytes(static_cast<std::size_t>(width), '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(value & 0xFF);
    value >>= 8;
  }
  return bytes;
}

void ReadEntry(storage::SaveFile& file, const std::string& name, int entry) {
  switch (EntryKind(entry)) {
    case KindNumber: {
      const int width = ValueWidth(EntryMax(entry));
      const std::string bytes = file.ReadAt(Offset(name, entry), static_cast<std::size_t>(width));
      if (width == 1) {
        ValueByte(entry) = bytes;
      } else if (width == 2) {
        ValueWord(entry) = static_cast<std::int16_t>(FromLittleEndian(bytes));
      } else {
        ValueLong(entry) = static_cast<std::int32_t>(FromLittleEndian(bytes));
      }
      break;
    }
    case KindString: {
      const int n = StringLength(name, entry);
      ValueText(entry) = file.ReadAt(Offset(name, entry), static_cast<std::size_t>(n));
      break;
    }
    case KindItem:
      ValueItem(entry) = file.ReadAt(Offset(name, entry), 1);
      break;
    default:  // references and unknown kinds have no value
      break;
  }
}

// Fails as writing the entry would, without writing anything.
void CheckEntry(const std::string& name, int entry) {
  const int kind = EntryKind(entry);
  if (kind == KindString) StringPadding(name, entry);
  if (kind == KindNumber || kind == KindString || kind == KindItem) Offset(name, entry);
}

// The bytes the entry puts into the file, if any.
void AddPatch(std::vector<storage::Patch>& patches, const std::string& name, int entry) {
  switch (EntryKind(entry)) {
    case KindNumber: {
      const auto value = static_cast<std::uint32_t>(NumberValue(entry));
      patches.push_back({Offset(name, entry), ToLittleEndian(value, ValueWidth(EntryMax(entry)))});
      break;
    }
    case KindString:
      ValueText(entry).append(static_cast<std::size_t>(StringPadding(name, entry)), '\0');
      patches.push_back({Offset(name, entry), ValueText(entry)});
      break;
    case KindItem:
      patches.push_back({Offset(name, entry), ValueItem(entry)});
      break;
    default:
      break;
  }
}

// Refuses a save that would make the file longer than it is by more than
// the growth limit: such a position is a fault of the definition, and
// writing it would fill the disk with zeros.
void CheckGrowth(const std::string& name, const std::vector<storage::Patch>& patches, const std::vector<int>& entries,
                 std::int64_t size) {
  for (std::size_t k = 0; k < patches.size(); ++k) {
    const std::int64_t end = patches[k].offset + static_cast<std::int64_t>(patches[k].bytes.size());
    if (end - size > storage::GrowthLimit) {
      core::Fail(core::SaveGrowsTooMuch, name + ": entry " + std::to_string(entries[k]) + " at position " +
                                             std::to_string(patches[k].offset + 1) + " would make the file of " +
                                             std::to_string(size) + " bytes " + std::to_string(end - size) +
                                             " bytes longer, more than the 1048576 a save may add; nothing written");
    }
  }
}

}  // namespace

int ValueWidth(std::int32_t max) {
  if (max >= 0 && max <= 255) return 1;
  if (max >= 256 && max <= 32767) return 2;
  return 4;
}

int EntryWidth(int entry) {
  switch (EntryKind(entry)) {
    case KindNumber:
      return ValueWidth(EntryMax(entry));
    case KindString:
      return std::max<int>(0, static_cast<std::int16_t>(EntryMax(entry)));
    case KindItem:
      return 1;
    default:
      return 0;
  }
}

int EntryCovering(std::int64_t pos, int width) {
  for (int e = 1; e <= EntryCount; ++e) {
    const std::int64_t at = EntryPos(e), n = EntryWidth(e);
    if (n > 0 && at < pos + width && pos < at + n) return e;
  }
  return 0;
}

std::int32_t NumberValue(int entry) {
  switch (ValueWidth(EntryMax(entry))) {
    case 1:
      return static_cast<unsigned char>(ValueByte(entry).str()[0]);
    case 2:
      return ValueWord(entry);
    default:
      return ValueLong(entry);
  }
}

void ReadValues(int slot) {
  const std::string name = SaveName(slot);
  storage::SaveFile file(name);
  ReadSlot = slot;
  ReadVersion = file.Version();
  for (int i = 1; i <= EntryCount; ++i) ReadEntry(file, name, i);
  ReadRows(file, ReadVersion.size);
}

bool WriteValues(int slot, bool overwriteChanged) {
  const std::string name = SaveName(slot);
  if (!SideFileRefusal().empty()) {
    core::Fail(core::PermissionDenied, name + ": not saved while the side file is refused (" + SideFileRefusal() + ")");
  }
  for (int i = 1; i <= EntryCount; ++i) {
    if (PlainEntry(i)) CheckEntry(name, i);
  }
  const bool known = !overwriteChanged && slot == ReadSlot;
  const storage::FileVersion now = storage::CurrentVersion(name);
  if (known && now != ReadVersion) return false;
  if (!now.present) {
    throw storage::SaveFailure(storage::SaveFailure::Why::Gone, core::FileNotFound,
                               name + ": cannot save: the file is gone");
  }
  std::vector<storage::Patch> patches;
  std::vector<int> entries;
  for (int i = 1; i <= EntryCount; ++i) {
    const std::size_t before = patches.size();
    if (PlainEntry(i)) AddPatch(patches, name, i);
    if (patches.size() > before) entries.push_back(i);
  }
  AddRowPatches(patches, entries);
  CheckGrowth(name, patches, entries, now.size);
  // The storage looks again under the file's lock, right before the new
  // version takes its place: over the version the values came from, or
  // over the one the user agreed to overwrite.
  const auto saved = storage::SavePatchesIfUnchanged(name, patches, known ? ReadVersion : now,
                                                     Side().Empty() ? storage::Finisher{} : FinishSave);
  if (!saved) return false;
  ReadSlot = slot;
  ReadVersion = *saved;
  RowsSaved();
  return true;
}

}  // namespace editor
