// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/check.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <stdexcept>

#include "core/characters.h"
#include "editor/model/globals.h"
#include "editor/model/markup_check.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/extended_values.h"

namespace zarn {
namespace {

using namespace editor;

// Where the line fields stand in Game::fields.
constexpr std::size_t FooterField = 2, SaveField = 4, EntryField = 14, HelpField = 114, ItemField = 214;
// Limits in bytes, not characters. Johab writes a Hangul syllable in two bytes, so a limit can
// fall inside one.
constexpr std::size_t NameWidth = 30, LineWidth = 70;

// Runs five passes that append to found_ as they meet trouble, and sorts by line at the end. The
// Game supplies only the raw text and line number of each field; kinds, positions, widths and
// codes come from functions that take no Game. Both must therefore describe the same loaded
// definition, or findings point at wrong lines. The Game is kept by reference and has to outlive
// the object.
class Checker {
 public:
  Checker(const Game& game, std::vector<Finding>* notes) : game_(game), notes_(notes) {}

  std::vector<Finding> Run() {
    Texts();
    Entries();
    Items();
    Help();
    Saves();
    // Stable, so that findings on one line keep the order of the passes: a text fault stays ahead
    // of an overlap. Notes are not sorted; Saves adds them slot by slot.
    std::stable_sort(found_.begin(), found_.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return found_;
  }

 private:
  const LineField& Field(std::size_t index) const { return game_.fields.at(index); }
  int EntryLine(int i) const { return Field(EntryField + static_cast<std::size_t>(i - 1)).line; }
  // An item has five fields in a row, its name and then four description lines: item 1 starts at
  // field 214, item 2 at 219.
  int ItemLine(int k) const { return Field(ItemField + 5 * static_cast<std::size_t>(k - 1)).line; }
  std::string Entry(int i) const { return "entry " + std::to_string(i) + " (" + Readable(Trimmed(EntryName(i))) + ")"; }
  std::string Item(int k) const { return "item " + std::to_string(k) + " (" + Readable(Trimmed(ItemName(k))) + ")"; }

  void Add(int line, const std::string& text) { found_.push_back({line, text}); }

  // Text that is no Johab, and text longer than the editor keeps.
  void Texts() {
    for (const LineField& f : game_.fields) {
      try {
        // Called only for its exception; the converted text is dropped. A bad field gives one
        // finding and the loop goes on.
        definition_source::FromJohab(f.text);
      } catch (const std::invalid_argument& error) {
        Add(f.line, std::string("the text is not Johab: ") + error.what());
      }
    }
    Cut(Field(FooterField), LineWidth, "the footer line");
    for (int i = 1; i <= EntryCount; ++i)
      Cut(Field(EntryField + static_cast<std::size_t>(i - 1)), NameWidth, "the entry name");
    for (int k = 1; k <= ItemCount; ++k) {
      const std::size_t at = ItemField + 5 * static_cast<std::size_t>(k - 1);
      Cut(Field(at), NameWidth, "the item name");
      for (std::size_t d = 1; d <= 4; ++d) Cut(Field(at + d), NameWidth, "the description line");
    }
  }

  void Cut(const LineField& f, std::size_t width, const char* what) {
    if (f.text.size() <= width) return;
    // The text is longer than width here, so a shorter result means that a two-byte character
    // straddled the limit: 29 bytes are left of 30.
    const bool split = core::CutToCharacters(f.text, width).size() < width;
    Add(f.line, std::string(what) + " is " + std::to_string(f.text.size()) +
                    " bytes; the editor keeps only the first " + std::to_string(width) +
                    (split ? ", cutting a Hangul character in half" : ""));
  }

  void Entries() {
    for (int i = 1; i <= EntryCount; ++i) {
      const int kind = EntryKind(i), line = EntryLine(i);
      if (kind < KindNumber || kind > KindItem) {
        Add(line, Entry(i) + " has kind " + std::to_string(kind) + ", which the editor lists but never reads");
      }
      if (kind == KindString && (EntryMax(i) < 0 || EntryMax(i) > 32767)) {
        Add(line, Entry(i) + " is a string of maximum " + std::to_string(EntryMax(i)) +
                      ", outside 0..32767: the editor stops with failure 5 when it reads it");
      }
      // An entry of width 0 takes no bytes, so its position does not matter.
      if (EntryWidth(i) > 0 && EntryPos(i) <= 0) {
        Add(line, Entry(i) + " has position " + std::to_string(EntryPos(i)) +
                      " (positions count from 1): the editor stops with failure 63 when it reads it");
      }
      if (kind == KindItem && ItemCount == 0) Add(line, Entry(i) + " is an item entry, but the item table is empty");
    }
    // Takes each pair once and reports it on the line of the higher-numbered entry. Pairs that
    // FlagsOfOneByte accepts may share their place.
    for (int j = 1; j <= EntryCount; ++j) {
      for (int i = 1; i < j; ++i) {
        if (Bytes(i).empty() || Bytes(j).empty() || FlagsOfOneByte(i, j)) continue;
        // Both ends are inclusive: 33..36 meets 36..37, since 33 <= 37 and 36 <= 36, but it does
        // not meet 37..38.
        if (First(i) <= Last(j) && First(j) <= Last(i)) {
          Add(EntryLine(j), Entry(j) + " at " + Bytes(j) + " overlaps " + Entry(i) + " at " + Bytes(i) +
                                ": saving writes both, the later one last");
        }
      }
    }
  }

  std::int64_t First(int i) const { return EntryPos(i); }
  // Position 33 with width 4 ends at 36. The sum is made in 64 bits because a position near the
  // top of int would overflow.
  std::int64_t Last(int i) const { return std::int64_t{EntryPos(i)} + EntryWidth(i) - 1; }
  // The bytes an entry takes ("bytes 33..36"), or "" when it takes none.
  std::string Bytes(int i) const {
    if (EntryWidth(i) == 0 || EntryPos(i) <= 0) return "";
    return "bytes " + std::to_string(First(i)) + ".." + std::to_string(Last(i));
  }

  void Items() {
    std::map<int, int> rowOfCode;
    for (int k = 1; k <= ItemCount; ++k) {
      const int code = ItemCode(k);
      if (code < 0 || code > 255) {
        Add(ItemLine(k), Item(k) + " has code " + std::to_string(code) + ", which is no byte: choosing it fails");
        // Keeps the code out of rowOfCode, so two rows with code 300 are each reported as no byte
        // and not as repeats.
        continue;
      }
      if (const auto seen = rowOfCode.find(code); seen != rowOfCode.end()) {
        Add(ItemLine(k), Item(k) + " has code " + std::to_string(code) + ", the same as " + Item(seen->second));
      } else if (code != k - 1) {
        // Row k should hold code k - 1. Code 5 in row 3 gives a finding that names the item of row
        // 6, or says "row 6, no item" when the table is shorter; the test on ItemCount keeps
        // Item() within the table.
        Add(ItemLine(k),
            Item(k) + " has code " + std::to_string(code) + " but stands in row " + std::to_string(k) +
                ": the entry browser shows a stored " + std::to_string(code) + " as " +
                (code + 1 <= ItemCount ? Item(code + 1) : "row " + std::to_string(code + 1) + ", no item") +
                " (list the items in code order from 0)");
      }
      // emplace leaves an existing key alone, so a third row with the same code is still compared
      // with the first.
      rowOfCode.emplace(code, k);
    }
  }

  void Help() {
    for (int h = 1; h <= HelpLineCount; ++h) {
      const LineField& f = Field(HelpField + static_cast<std::size_t>(h - 1));
      if (f.text.size() > LineWidth) {
        Add(f.line, "help line " + std::to_string(h) + " is " + std::to_string(f.text.size()) +
                        " bytes, longer than 70: the editor shows the first 70");
      }
      // npos means that no escape is left open. Otherwise the result counts from 0, and the
      // message adds 1.
      const std::size_t at = UnclosedColourEscape(HelpLine(h).str());
      if (at != std::string::npos) {
        Add(f.line, "help line " + std::to_string(h) + ": the colour escape at byte " + std::to_string(at + 1) +
                        " has no f or b to close it and hides the rest of the line");
      }
    }
  }

  void Saves() {
    for (int s = 1; s <= SaveSlots; ++s) {
      const std::string& name = SaveName(s);
      if (name.empty()) continue;
      const LineField& f = Field(SaveField + static_cast<std::size_t>(s - 1));
      const storage::Lookup found = storage::LookUp(name);
      if (found.found == storage::Found::Refused) {
        Add(f.line, "slot " + std::to_string(s) + ": the save file is refused: " + found.reason);
      } else if (found.found == storage::Found::Missing) {
        // The normal state of a slot the game has not saved in yet (the
        // definition's message for empty slots says so to the user).
        if (notes_ != nullptr) {
          notes_->push_back({f.line, "slot " + std::to_string(s) + ": no save file yet: " + found.reason});
        }
      } else {
        SaveContents(name);
      }
    }
  }

  // Entries past the end of a save file, and item bytes that name no item.
  void SaveContents(const std::string& name) {
    storage::SaveFile file(name);
    const std::int64_t size = file.Version().size;
    for (int i = 1; i <= EntryCount; ++i) {
      if (Bytes(i).empty()) continue;
      // In a file of 40 bytes, 37..40 fits and 38..41 does not. This test comes first so that the
      // read below stays within the file.
      if (Last(i) > size) {
        Add(EntryLine(i), Entry(i) + " at " + Bytes(i) + " lies past the end of " + Readable(name) + " (" +
                              std::to_string(size) + " bytes): it reads as 0, and saving makes the file longer");
      } else if (EntryKind(i) == KindItem) {
        // Positions count from 1 and file offsets from 0. The cast keeps bytes above 127 from
        // turning negative where char is signed.
        const auto b = static_cast<unsigned char>(file.ReadAt(EntryPos(i) - 1, 1)[0]);
        // Byte b stands for row b + 1: with 12 items, 0..11 name one and 12 is reported.
        if (b + 1 > ItemCount) {
          Add(EntryLine(i), Entry(i) + " holds the byte " + std::to_string(b) + " in " + Readable(name) +
                                ", which names no item (the table has " + std::to_string(ItemCount) + ")");
        }
      }
    }
  }

  const Game& game_;
  std::vector<Finding>* notes_;
  std::vector<Finding> found_;
};

}  // namespace

std::vector<Finding> CheckGame(const Game& game, std::vector<Finding>* notes) { return Checker(game, notes).Run(); }

}  // namespace zarn
