// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/extended_values.h"

#include <cstdio>
#include <stdexcept>

#include "core/runtime.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "storage/game_folder.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/game.h"

namespace zarn {
namespace {

using namespace editor;

// The `*` takes its width from 2 * bytes, two digits a byte, so leading zeros stay: Hex(10, 2)
// gives 0x000A. A value too large for `bytes` is not cut but prints more digits.
std::string Hex(std::uint32_t value, int bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", 2 * bytes, value);
  return text;
}

std::string PositionHex(std::int64_t position) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(position));
  return text;
}

// The returned function holds `file` by reference, so the SaveFile must outlive it.
storage::FinalBytes Reader(storage::SaveFile& file) {
  return [&file](std::int64_t offset, std::size_t n) { return file.ReadAt(offset, n); };
}

const char* OrderName(ByteOrder order) { return order == ByteOrder::Big ? "big" : "little"; }

std::string HexBytes(const std::string& bytes) {
  std::string out;
  // Without the cast a byte of 0x80 or more could turn negative and widen to 0xFFFFFF80 where char
  // is signed. substr(2) drops the 0x, so the bytes run together as in B0A1.
  for (const char c : bytes) out += Hex(static_cast<unsigned char>(c), 1).substr(2);
  return out;
}

// A flag value as given to zarn set: a number, a choice, or on/off.
std::int64_t FlagValue(const Row& row, const std::string& value) {
  const FlagLayout& flag = *row.flag;
  // Choices are tried before numbers, so a choice whose name is itself a number wins: with the
  // choices "1" and "2", the value "1" gives 0, its index.
  for (std::size_t k = 0; k < flag.choices.size(); ++k) {
    if (flag.choices[k] == value) return static_cast<std::int64_t>(k);
  }
  // Only a flag of a single bit without named choices takes on and off; for others the words go on
  // to ParseNumber.
  if (flag.choices.empty() && row.flag->bits.count == 1) {
    if (value == "on" || value == "켜짐") return 1;
    if (value == "off" || value == "꺼짐") return 0;
  }
  const NumberRange range = RowRange(row);
  const auto number = ParseNumber(value, range.low, range.high);
  if (!number) {
    throw std::runtime_error("'" + value + "' is no value of the flag (0.." + std::to_string(range.high) +
                             (flag.choices.empty() ? ", on or off" : " or a choice's name") + ")");
  }
  return *number;
}

}  // namespace

std::vector<SideLine> CheckSideFile() {
  std::vector<SideLine> lines;
  // A refused side file ends the check with this one finding; no slot is looked at.
  if (!SideFileRefusal().empty()) {
    lines.push_back({SideFileRefusal(), true});
    return lines;
  }
  if (Side().Empty()) return lines;
  for (int s = 1; s <= SaveSlots; ++s) {
    const std::string& name = SaveName(s);
    // A slot without a name or without a file is passed over and adds no line, not even a note.
    if (name.empty() || storage::LookUp(name).found != storage::Found::Yes) continue;
    const std::string slot = "slot " + std::to_string(s) + ": ";
    storage::SaveFile file(name);
    try {
      // The fit is checked before the checksums are read. When it throws, the slot gets one
      // finding, its checksums are skipped and the loop goes on with the next slot.
      CheckFitsFile(Side(), EntryShapes(), file.Version().size);
    } catch (const SideFileError& error) {
      lines.push_back({std::string(SideFileName) + " line " + std::to_string(error.line()) + ": " + slot +
                           error.what() + " (" + Readable(name) + ")",
                       true});
      continue;
    }
    for (const ChecksumState& c : ChecksumsOf(Reader(file))) {
      const int bytes = c.layout->algorithm->bytes;
      const std::string at = "the checksum at " + PositionHex(c.layout->at);
      if (c.stored == c.computed) {
        lines.push_back({slot + at + " (" + std::string(c.layout->algorithm->name) + " of " +
                             std::to_string(c.layout->from) + ".." + std::to_string(c.layout->to) +
                             ") is right: " + Hex(c.stored, bytes),
                         false});
      } else {
        // Only a checksum that differs counts as a finding; one that matches was added above as a
        // note.
        lines.push_back(
            {slot + at + " is " + Hex(c.stored, bytes) + ", the data gives " + Hex(c.computed, bytes), true});
      }
    }
  }
  return lines;
}

bool FlagsOfOneByte(int i, int j) {
  const FlagLayout* a = nullptr;
  const FlagLayout* b = nullptr;
  for (const FlagLayout& f : Side().flags) {
    if (f.entry == i) a = &f;
    if (f.entry == j) b = &f;
  }
  // A null pointer means that entry is not a flag. Two flags can share a byte only where their
  // entries have the same position.
  if (a == nullptr || b == nullptr || EntryPos(i) != EntryPos(j)) return false;
  // The mask has `count` ones moved up by `low`: bits 2 to 4 have low 2 and count 3, so (8 - 1) <<
  // 2 = 0x1C. A flag at bit 0 (mask 0x01) shares no bit with it, and the function answers true.
  const int maskA = ((1 << a->bits.count) - 1) << a->bits.low, maskB = ((1 << b->bits.count) - 1) << b->bits.low;
  return (maskA & maskB) == 0;
}

nlohmann::ordered_json ChecksumsJson(int slot) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  // With no checksum described, the save file is not opened at all and the list stays an empty
  // array.
  if (Side().checksums.empty()) return list;
  storage::SaveFile file(SaveName(slot));
  for (const ChecksumState& c : ChecksumsOf(Reader(file))) {
    list.push_back({{"algorithm", c.layout->algorithm->name},
                    {"from", c.layout->from},
                    {"to", c.layout->to},
                    {"at", c.layout->at},
                    {"width", c.layout->algorithm->bytes},
                    {"order", OrderName(c.layout->order)},
                    {"stored", c.stored},
                    {"computed", c.computed}});
  }
  return list;
}

void AddRowAttributes(nlohmann::ordered_json& e, int row) {
  const Row& r = RowAt(row);
  // A plain row counts as a number too when the definition says so, so it gets its sign, order and
  // encoding although its value is not written here.
  const bool number = r.kind == RowKind::Number || (r.kind == RowKind::Plain && EntryKind(r.entry) == KindNumber);
  const NumberFormat format = RowFormat(r);
  e["signed"] = number ? nlohmann::ordered_json(format.isSigned) : nullptr;
  e["order"] = number ? nlohmann::ordered_json(OrderName(format.order)) : nullptr;
  e["encoding"] = number ? nlohmann::ordered_json(format.encoding == Encoding::Bcd ? "bcd" : "binary") : nullptr;
  // `high` is the last bit of the flag, not one past it: low 2 and count 3 give high 4.
  e["bits"] = r.kind == RowKind::Flag ? nlohmann::ordered_json{{"low", r.flag->bits.low},
                                                               {"high", r.flag->bits.low + r.flag->bits.count - 1}}
                                      : nullptr;
  e["record"] = r.record != 0 ? nlohmann::ordered_json{{"index", r.record}, {"count", r.records}} : nullptr;
  // The attributes above apply to every kind of row; those below would need the side file's
  // description, which a plain row lacks.
  if (r.kind == RowKind::Plain) return;
  e["position"] = r.kind == RowKind::Reference ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.position);
  e["width"] = static_cast<int>(RowBytes(row).size());
  switch (r.kind) {
    case RowKind::Number: {
      const auto value = RowNumber(row);
      const NumberRange range = RowRange(r);
      e["value"] = value ? nlohmann::ordered_json(*value) : nullptr;
      e["minimum"] = range.low;
      e["maximum"] = range.high;
      // A ratio of one with no unit changes nothing, so `scaled` and `unit` are then left out
      // rather than set to null.
      if (r.number != nullptr && (r.number->scaleNumerator != r.number->scaleDenominator || !r.number->unit.empty())) {
        e["scaled"] =
            value ? nlohmann::ordered_json(ScaledText(*value, r.number->scaleNumerator, r.number->scaleDenominator))
                  : nullptr;
        e["unit"] = r.number->unit;
      }
      break;
    }
    case RowKind::Flag: {
      e["kind"] = "flag";
      const std::int64_t value = *RowNumber(row);
      e["value"] = value;
      e["shown"] = FlagText(*r.flag, value);
      break;
    }
    case RowKind::String: {
      const std::string& bytes = RowBytes(row);
      // Only the NULs at the end are padding; those inside the text stay. "AB\0\0" has its last
      // other byte at 1 and gives "AB"; a field of NULs alone gives npos and so an empty text.
      // `bytes` still shows the whole field.
      const std::size_t end = bytes.find_last_not_of('\0');
      e["value"] = Readable(end == std::string::npos ? std::string() : bytes.substr(0, end + 1));
      e["bytes"] = HexBytes(bytes);
      break;
    }
    case RowKind::Item: {
      const auto code = static_cast<unsigned char>(RowBytes(row)[0]);
      e["value"] = code;
      // Codes count from 0 and items from 1, so code 0 is item 1. A code past the last item keeps
      // its number in `value` and has null for a name.
      e["item"] = code + 1 <= ItemCount ? nlohmann::ordered_json(Readable(Trimmed(ItemName(code + 1)))) : nullptr;
      break;
    }
    default:
      e["value"] = nullptr;
  }
}

int RowNamed(int entry, int record) {
  for (int row = 1; row <= RowCount(); ++row) {
    const Row& r = RowAt(row);
    if (r.entry != entry) continue;
    // A plain row is found but is not the side file's, so 0 tells the caller to change it as an
    // ordinary entry.
    if (r.record == record) return r.kind == RowKind::Plain ? 0 : row;
    // The entry has rows, but in records: record 0 cannot say which one is meant.
    if (record == 0) {
      throw std::runtime_error("entry " + std::to_string(entry) + " is in a record of " + std::to_string(r.records) +
                               ": give ENTRY#N, N from 1");
    }
  }
  // Reached when no row matched. A record beyond the last one ends here as an error, while an
  // entry with no row at all and record 0 gives 0.
  if (record != 0)
    throw std::runtime_error("entry " + std::to_string(entry) + " has no record " + std::to_string(record));
  return 0;
}

void SetRowValue(int row, const std::string& value) {
  const Row& r = RowAt(row);
  // Each case checks the value before it calls a setter, so a value refused here leaves the row
  // unchanged.
  switch (r.kind) {
    case RowKind::Number: {
      const NumberRange range = RowRange(r);
      const auto number = ParseNumber(value, range.low, range.high);
      if (!number) {
        throw std::runtime_error("'" + value + "' is no number in " + std::to_string(range.low) + ".." +
                                 std::to_string(range.high));
      }
      SetRowNumber(row, *number);
      break;
    }
    case RowKind::Flag:
      SetRowNumber(row, FlagValue(r, value));
      break;
    case RowKind::String: {
      const std::string johab = definition_source::ToJohab(value);
      // The length counts after conversion: a Hangul syllable takes three bytes in UTF-8 but two
      // in Johab, so the length of `value` would refuse texts that fit.
      if (johab.size() > RowBytes(row).size()) {
        throw std::runtime_error("the text is " + std::to_string(johab.size()) + " bytes in Johab, more than the " +
                                 std::to_string(RowBytes(row).size()) + " its field holds");
      }
      SetRowBytes(row, johab);
      break;
    }
    case RowKind::Item: {
      const int code = ItemCode(ItemNamed(value));
      // The cast below keeps only the low byte, so without this check code 256 would be stored as
      // 0, another item.
      if (code < 0 || code > 255) throw std::runtime_error("the item's code " + std::to_string(code) + " is no byte");
      SetRowBytes(row, std::string(1, static_cast<char>(code)));
      break;
    }
    default:
      throw std::runtime_error("a reference, which the editor lists but never changes");
  }
}

}  // namespace zarn
