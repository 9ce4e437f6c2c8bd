// SPDX-License-Identifier: GPL-2.0-or-later
// zarn check, zarn dump, zarn set and zarn restore: a game's definition and
// save files through the editor's own loader, codec and value rules.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/runtime.h"
#include "editor/model/codec.h"
#include "editor/model/extended.h"
#include "editor/model/globals.h"
#include "editor/model/value_rules.h"
#include "storage/backups.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/check.h"
#include "tools/zarn/command.h"
#include "tools/zarn/extended_values.h"
#include "tools/zarn/game.h"

namespace zarn {
namespace {

using namespace editor;

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // The cast keeps a byte of 0x80 or more from becoming a negative index where char is signed:
    // 0xB0 gives 'b', then '0'.
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

// A string value without the zero bytes that pad it, as the editor offers it
// for editing.
std::string Unpadded(const std::string& value) {
  // Only the zeros at the end go: "AB\0\0" gives "AB", a zero between other bytes stays, and a
  // value of zeros alone gives "".
  const std::size_t end = value.find_last_not_of('\0');
  return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

// The name of the item the entry browser shows for a stored byte, if there is one.
std::optional<std::string> ItemShown(int entry) {
  // The stored byte counts from 0 and the item table from 1, so byte 0 shows row 1. A byte past
  // the last row has no name, which EntryJson writes as null and the table as "(no item)".
  const int row = static_cast<unsigned char>(ValueItem(entry).str()[0]) + 1;
  if (row > ItemCount) return std::nullopt;
  return Readable(Trimmed(ItemName(row)));
}

// One entry's value as the editor reads it.
nlohmann::ordered_json EntryJson(int i) {
  // An ordered object keeps its keys in the order they are added here, which is the order dump
  // prints them in.
  nlohmann::ordered_json e = {
      {"entry", i}, {"name", Readable(Trimmed(EntryName(i)))}, {"kind", KindName(EntryKind(i))}};
  const int width = EntryWidth(i);
  // An entry that takes no bytes in the save file has no position to tell, so it is null rather
  // than a number.
  e["position"] = width > 0 ? nlohmann::ordered_json(EntryPos(i)) : nlohmann::ordered_json(nullptr);
  e["width"] = width;
  switch (EntryKind(i)) {
    case KindNumber:
      e["value"] = NumberValue(i);
      e["maximum"] = EntryMax(i);
      break;
    case KindString:
      e["value"] = Readable(Unpadded(ValueText(i)));
      // The readable value drops the padding and may hold U+FFFD for bad bytes; the hex digits
      // keep every byte of the text, padding included.
      e["bytes"] = Hex(ValueText(i));
      break;
    case KindItem: {
      e["value"] = static_cast<unsigned char>(ValueItem(i).str()[0]);
      const auto item = ItemShown(i);
      e["item"] = item ? nlohmann::ordered_json(*item) : nlohmann::ordered_json(nullptr);
      break;
    }
    // References and unknown kinds have no value; Shown prints the null as "-".
    default:
      e["value"] = nullptr;
  }
  return e;
}

// One row: its entry's object with the side file's attributes.
nlohmann::ordered_json RowJson(int row) {
  // PrintTable also reads "record", which EntryJson doesn't set, so the objects of a dump have to
  // come through here.
  nlohmann::ordered_json e = EntryJson(RowAt(row).entry);
  AddRowAttributes(e, row);
  return e;
}

// Pads by screen columns, which the caller counts, as printf would count UTF-8 bytes. Two Hangul
// syllables are 6 bytes in UTF-8 but 4 in Johab and 4 columns wide, so a width of 10 needs 6
// blanks. Text already too wide gets none; the comparison also keeps the unsigned difference from
// wrapping around.
std::string Padded(const std::string& utf8, std::size_t columns, std::size_t width) {
  return utf8 + std::string(width > columns ? width - columns : 0, ' ');
}

// A value as the table shows it.
std::string Shown(const nlohmann::ordered_json& e) {
  // Null goes first, since the conversions below would throw on it. After that the side file's
  // "shown" text comes before a scaled value, and both before the plain forms by kind.
  if (e["value"].is_null()) return "-";
  if (e.contains("shown"))
    return std::to_string(e["value"].get<std::int64_t>()) + " (" + e["shown"].get<std::string>() + ")";
  // A scaled value of null falls through to the plain number.
  if (e.contains("scaled") && !e["scaled"].is_null()) {
    return std::to_string(e["value"].get<std::int64_t>()) + " (" + e["scaled"].get<std::string>() + " " +
           e["unit"].get<std::string>() + ")";
  }
  if (e["kind"] == "string") return "\"" + e["value"].get<std::string>() + "\"";
  if (e["kind"] == "item") {
    return std::to_string(e["value"].get<int>()) +
           (e["item"].is_null() ? " (no item)" : " (" + e["item"].get<std::string>() + ")");
  }
  return std::to_string(e["value"].get<std::int64_t>());
}

void PrintTable(const nlohmann::ordered_json& dump) {
  // Starts at the width of the heading "name". The 5 more columns for each entry leave room for a
  // record mark of up to three digits, such as " #123"; a longer one only pushes its own row to
  // the right.
  std::size_t name = 4;
  for (int i = 1; i <= EntryCount; ++i) name = std::max(name, Trimmed(EntryName(i)).size() + 5);
  std::printf("# %s, slot %d: %s\n", dump["title"].get<std::string>().c_str(), dump["slot"].get<int>(),
              dump["file"].get<std::string>().c_str());
  std::printf("#   %s  kind       position  width  value\n", Padded("name", 4, name).c_str());
  for (const nlohmann::ordered_json& e : dump["entries"]) {
    const int i = e["entry"];
    const std::string record = e["record"].is_null() ? "" : " #" + std::to_string(e["record"]["index"].get<int>());
    const std::string position = e["position"].is_null() ? "-" : std::to_string(e["position"].get<std::int64_t>());
    // The columns passed to Padded are the length of the Johab name plus that of the ASCII record
    // mark, not the size of the UTF-8 text that is printed.
    std::printf(
        "%3d %s  %-9s  %-8s  %-5d  %s\n", i,
        Padded(e["name"].get<std::string>() + record, Trimmed(EntryName(i)).size() + record.size(), name).c_str(),
        e["kind"].get<std::string>().c_str(), position.c_str(), e["width"].get<int>(), Shown(e).c_str());
  }
}

// The entry an ENTRY operand names: its number, or its name.
int EntryNamed(const std::string& entry) {
  // Digits alone are taken as the entry's number, so an entry whose name is all digits can be
  // given only by its number.
  if (!entry.empty() && entry.find_first_not_of("0123456789") == std::string::npos) {
    const long long i = WholeNumber(entry, "the entry");
    if (i < 1 || i > EntryCount) {
      throw std::runtime_error("there is no entry " + entry + " (the definition has " + std::to_string(EntryCount) +
                               ")");
    }
    return static_cast<int>(i);
  }
  // The operand is converted once and compared in Johab, with the blanks at the end cut from both
  // sides.
  const std::string johab = Trimmed(definition_source::ToJohab(entry));
  int found = 0;
  for (int i = 1; i <= EntryCount; ++i) {
    if (Trimmed(EntryName(i)) != johab) continue;
    // The loop runs on after a match to notice a second one, so that a shared name never changes
    // whichever entry happens to come first.
    if (found != 0) throw std::runtime_error("several entries are named " + entry + "; give the entry's number");
    found = i;
  }
  if (found == 0) throw std::runtime_error("no entry is named " + entry);
  return found;
}

// Changes the value of `entry` by the value dialog's and the picker's
// rules, or throws saying which rule the value breaks.
void SetValue(int entry, const std::string& value) {
  // Only the editor's tables in memory change here; SetCommand writes them to the save file
  // afterwards. Every message starts with the entry's name, since one command may set several.
  const std::string what = Readable(Trimmed(EntryName(entry))) + ": ";
  switch (EntryKind(entry)) {
    case KindNumber: {
      // Comes before the range text is built, which would otherwise read like "0..-1".
      if (EntryMax(entry) < 0) {
        throw std::runtime_error(what + "the maximum is " + std::to_string(EntryMax(entry)) +
                                 ", so the editor accepts no value");
      }
      const std::string range = " (the editor takes 0.." + std::to_string(EntryMax(entry)) + ")";
      if (!IsDigits(value)) throw std::runtime_error(what + "'" + value + "' is not a number of digits" + range);
      const auto number = NumberWithin(value, EntryMax(entry));
      if (!number) throw std::runtime_error(what + value + " is above the maximum" + range);
      StoreNumber(entry, *number);
      break;
    }
    case KindString: {
      const std::string johab = definition_source::ToJohab(value);
      const int width = ValueFieldWidth(entry);
      // The limit is in Johab bytes, not in those of the UTF-8 operand: a Hangul syllable takes 2
      // here and 3 there, so a field of 10 holds five syllables.
      if (static_cast<int>(johab.size()) > width) {
        throw std::runtime_error(what + "the text is " + std::to_string(johab.size()) +
                                 " bytes in Johab, more than the " + std::to_string(width) + " its field holds");
      }
      ValueText(entry) = johab;
      break;
    }
    case KindItem:
      // Only the editor's own refusal is caught and given the entry's name; an unknown item leaves
      // ItemNamed as a std::runtime_error and passes through unchanged.
      try {
        StoreItemCode(entry, ItemNamed(value));
      } catch (const core::RuntimeFailure& failure) {
        throw std::runtime_error(what + failure.what());
      }
      break;
    case KindReference:
      throw std::runtime_error(what + "a reference, which the editor lists but never changes");
    default:
      throw std::runtime_error(what + "kind " + std::to_string(EntryKind(entry)) + " has no value");
  }
}

// A time in nanoseconds since 1970 as local "YYYY-MM-DD HH:MM:SS".
std::string LocalTime(std::int64_t ns) {
  // Whole seconds only: 1500000000 ns counts as second 1.
  const std::time_t seconds = static_cast<std::time_t>(ns / 1000000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The failure of `action` as the commands report it: its message and code.
template <typename Action>
auto Reported(Action action) -> decltype(action()) {
  // Just core::RuntimeFailure is turned into a message with its code; other exceptions pass
  // through as they are. The action's result is handed back, so a lock, a flag or a status can all
  // be returned through here.
  try {
    return action();
  } catch (const core::RuntimeFailure& failure) {
    throw std::runtime_error(failure.what() + std::string(" (failure ") + std::to_string(failure.code()) + ")");
  }
}

// A question of the save, answered on standard input: y or Y says yes;
// anything else, or nothing to read, says no.
bool AskOnTerminal(storage::Question, const std::string&) {
  // The question goes to standard error, so that standard output holds only the command's results.
  // Only the first character of the answer counts: "yes" agrees, an empty line or the end of input
  // doesn't.
  std::fprintf(stderr, "zarn: go on? (y/N) ");
  std::fflush(stderr);
  char line[16] = {};
  const bool yes = std::fgets(line, sizeof line, stdin) != nullptr && (line[0] == 'y' || line[0] == 'Y');
  if (!yes) std::fprintf(stderr, "\n");
  return yes;
}

}  // namespace

// Prints the notes, then the findings in the definition, then the side file's lines. Notes and
// side lines that are no findings start with "# " and don't count, so two definition findings and
// one in the side file end in "3 findings" and StatusFindings.
int CheckCommand(const Subcommand& sub, int argc, char** argv) {
  bool missingOk = false;
  const auto operands =
      ParseOptions(sub, argc, argv, {{"missing-ok", 'm', false}}, [&](int, const char*) { missingOk = true; });
  if (operands.size() > 1) throw UsageError("only one game");
  const Game game = LoadGame(operands.empty() ? "" : operands[0]);
  RecoverSaves();
  std::vector<Finding> notes;
  // With --missing-ok no list is passed for notes, so `notes` stays empty and none are printed.
  const std::vector<Finding> found = CheckGame(game, missingOk ? nullptr : &notes);
  for (const Finding& n : notes) std::printf("# %s:%d: note: %s\n", game.definition.c_str(), n.line, n.text.c_str());
  for (const Finding& f : found) std::printf("%s:%d: %s\n", game.definition.c_str(), f.line, f.text.c_str());
  std::size_t count = found.size();
  for (const SideLine& line : CheckSideFile()) {
    std::printf("%s%s\n", line.finding ? "" : "# ", line.text.c_str());
    count += line.finding ? 1 : 0;
  }
  if (count == 0) {
    std::printf("# %s: no findings\n", game.definition.c_str());
    return StatusDone;
  }
  std::printf("# %s: %zu finding%s\n", game.definition.c_str(), count, count == 1 ? "" : "s");
  return StatusFindings;
}

// Loads the definition, recovers the saves and reads the slot, in that order, as the values are
// laid out by the definition. Both outputs come from the one object built here, so the table and
// the JSON show the same values.
int DumpCommand(const Subcommand& sub, int argc, char** argv) {
  bool json = false;
  const GameAndSlot where = SplitGameAndSlot(
      ParseOptions(sub, argc, argv, {{"json", 'j', false}}, [&](int, const char*) { json = true; }), false);
  LoadGame(where.game);
  RecoverSaves();
  ReadSlot(where.slot);
  nlohmann::ordered_json dump = {{"title", Readable(GameTitle)},
                                 {"slot", where.slot},
                                 {"file", Readable(SaveName(where.slot))},
                                 {"entries", nlohmann::ordered_json::array()}};
  // Rows count from 1.
  for (int r = 1; r <= RowCount(); ++r) dump["entries"].push_back(RowJson(r));
  // Seen only with --json; PrintTable doesn't print the checksums.
  dump["checksums"] = ChecksumsJson(where.slot);
  if (json) {
    std::printf("%s\n", dump.dump(2).c_str());
  } else {
    PrintTable(dump);
  }
  return StatusDone;
}

// Applies every pair to the tables in memory and writes the file once at the end, so a pair that
// is refused throws before anything is saved, even when the pairs ahead of it were good. Pairs are
// applied from left to right, each starting from the values the earlier ones left.
int SetCommand(const Subcommand& sub, int argc, char** argv) {
  const auto operands = ParseOptions(sub, argc, argv, BackupOptions(), TakeBackupOption);
  const GameAndSlot where = SplitGameAndSlot(operands, true);
  if (where.rest.empty()) throw UsageError("give at least one ENTRY=VALUE");
  LoadGame(where.game);
  RecoverSaves();
  // The save file stays locked from the reading of its values to the end of
  // the save, so that two writers, this and another zarn set or the editor,
  // take turns and neither loses the other's change.
  CheckSlot(where.slot);
  // Held through a pointer so that it can be returned from Reported and stays alive until this
  // function ends, whether by return or by exception.
  const auto lock = Reported([&] { return std::make_unique<storage::SaveLock>(SaveName(where.slot)); });
  storage::SetAsker(AskOnTerminal);
  ReadSlot(where.slot);
  std::vector<std::string> changes;
  for (const std::string& pair : where.rest) {
    // Splits at the first '=', so the value may hold more of them: "5=a=b" sets entry 5 to "a=b".
    const std::size_t eq = pair.find('=');
    // SplitGameAndSlot looks for '=' only up to the first pair; an operand after that may still
    // lack one.
    if (eq == std::string::npos) throw UsageError("'" + pair + "' is not ENTRY=VALUE");
    const std::string named = pair.substr(0, eq);
    // The last '#' starts the record number: "HP#3=10" means entry HP, record 3, value 10. Without
    // a '#' the whole text names the entry and the record is 0.
    const std::size_t hash = named.rfind('#');
    const int entry = EntryNamed(named.substr(0, hash));
    const int record =
        hash == std::string::npos ? 0 : static_cast<int>(WholeNumber(named.substr(hash + 1), "the record"));
    const int row = RowNamed(entry, record);
    // Reads the tables anew at each call, so calling it before and after the change gives the two
    // sides of the "before -> after" line.
    const auto shown = [&] { return Shown(row != 0 ? RowJson(row) : EntryJson(entry)); };
    const std::string before = shown();
    if (row != 0) {
      try {
        // The entry's name is put in front here, as SetValue does for itself in the other branch.
        SetRowValue(row, pair.substr(eq + 1));
      } catch (const std::runtime_error& error) {
        throw std::runtime_error(Readable(Trimmed(EntryName(entry))) + ": " + error.what());
      }
    } else {
      SetValue(entry, pair.substr(eq + 1));
    }
    changes.push_back(Readable(Trimmed(EntryName(entry))) + (record != 0 ? " #" + std::to_string(record) : "") + ": " +
                      before + " -> " + shown());
  }
  // A false result means the file is no longer the one that was read, so the command stops with an
  // error.
  if (!Reported([&] { return WriteValues(where.slot); })) {
    throw std::runtime_error(Readable(SaveName(where.slot)) + " changed on disk while zarn set ran; nothing was saved");
  }
  // Printed only now, after the write, so that no change is reported that wasn't saved.
  for (const std::string& change : changes) std::printf("%s\n", change.c_str());
  std::printf("# saved %s%s\n", Readable(SaveName(where.slot)).c_str(),
              storage::BackupsOn() ? " (backups beside it: zarn restore SLOT --list)" : "");
  return StatusDone;
}

int RestoreCommand(const Subcommand& sub, int argc, char** argv) {
  bool list = false;
  std::optional<long long> from;
  std::vector<Option> options = BackupOptions();
  options.push_back({"list", 'l', false});
  options.push_back({"from", 'f', true});
  // Both sets of options share one callback: 'l' and 'f' are handled here, and every other letter
  // goes to TakeBackupOption.
  const auto operands = ParseOptions(sub, argc, argv, options, [&](int letter, const char* value) {
    if (letter == 'l') list = true;
    if (letter == 'f') from = WholeNumber(value, "--from");
    if (letter != 'l' && letter != 'f') TakeBackupOption(letter, value);
  });
  const GameAndSlot where = SplitGameAndSlot(operands, false);
  if (!where.rest.empty()) throw UsageError("too many operands: give [GAME] SLOT");
  LoadGame(where.game);
  RecoverSaves();
  const std::string& name = SaveName(where.slot);
  // Tests only that the slot has a name. CheckSlot would also refuse a save file that is missing,
  // which is a case where a backup is wanted.
  if (name.empty()) throw std::runtime_error("slot " + std::to_string(where.slot) + " names no save file");
  return Reported([&] {
    const std::vector<storage::Backup> backups = storage::ListBackups(name);
    if (list) {
      for (std::size_t k = 0; k < backups.size(); ++k) {
        // Numbered from 1, as --from takes them. The backups are listed afresh on each run, so a
        // number holds only while the set of backups stays the same.
        std::printf("%zu  %s  %s\n", k + 1, LocalTime(backups[k].modifiedNs).c_str(), backups[k].leaf.c_str());
      }
      return StatusDone;
    }
    if (backups.empty()) throw std::runtime_error(Readable(name) + " has no backup to put back");
    // Tested before 1 is taken off for the index, and with the size cast to a signed type, so that
    // zero and negative numbers are refused as well.
    if (from && (*from < 1 || *from > static_cast<long long>(backups.size()))) {
      throw UsageError("--from must be 1.." + std::to_string(backups.size()) +
                       ", the numbers of 'zarn restore --list'");
    }
    // --from 2 takes backups[1]; without --from it is the first one that --list prints.
    const storage::Backup& chosen = backups[from ? static_cast<std::size_t>(*from - 1) : 0];
    storage::RestoreBackup(name, chosen.leaf);
    std::printf("# restored %s from %s\n", Readable(name).c_str(), chosen.leaf.c_str());
    return StatusDone;
  });
}

}  // namespace zarn
