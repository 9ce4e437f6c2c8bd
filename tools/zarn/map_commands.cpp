// SPDX-License-Identifier: GPL-2.0-or-later
// zarn diff and zarn init: comparing two saves byte by byte, and a first
// definition for a game that has none.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "editor/model/scan.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/mapped_file.h"
#include "storage/output.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/command.h"
#include "tools/zarn/game.h"

namespace zarn {
namespace {

// Compares two saves byte by byte, and writes a first definition for a game folder that has none.
// The comparison gets its runs of differing bytes from the scan model and prints one line for
// each, asking Covering for the entries if a definition could be loaded. The first definition is
// built from the folder's own name and the save names in operand order. The game chosen is shared
// state outside these functions, so it has to be loaded or selected before entries, the folder
// name or the definition are looked up.
std::string Position(std::uint64_t pos, bool hex) {
  char text[32];
  if (hex) {
    // Hex positions count from 0 and decimal ones from 1: the byte at offset 15 prints as 0xf or
    // as 16.
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(pos));
  } else {
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(pos + 1));
  }
  return text;
}

// The entries whose bytes a run overlaps, and how many of its bytes no
// entry covers.
std::string Covering(const editor::scan::Run& run) {
  std::string named;
  // Runs count from 0 but entries from 1, hence the shift; end is exclusive. A run at offset 9 of
  // length 4 gives first 10 and end 14, so an entry at 12 of width 4 covers bytes 12 and 13 and
  // leaves 2 uncovered.
  const auto first = static_cast<std::int64_t>(run.pos) + 1, end = first + static_cast<std::int64_t>(run.length);
  std::vector<bool> covered(run.length, false);
  for (int e = 1; e <= editor::EntryCount; ++e) {
    const std::int64_t at = editor::EntryPos(e), n = EntryWidth(e);
    // Merely touching is no overlap: an entry at 6 of width 4 stops before 10, so a run starting
    // at 10 skips it.
    if (n <= 0 || at >= end || at + n <= first) continue;
    named +=
        (named.empty() ? "entry " : ", entry ") + std::to_string(e) + " " + Readable(Trimmed(editor::EntryName(e)));
    // Clamping to the run keeps the index inside covered. Entries that overlap each other set the
    // same flags, so a shared byte is counted once.
    for (std::int64_t p = std::max(at, first); p < std::min(at + n, end); ++p)
      covered[static_cast<std::size_t>(p - first)] = true;
  }
  const auto none = static_cast<std::size_t>(std::count(covered.begin(), covered.end(), false));
  if (named.empty()) return "covered by none";
  if (none == 0) return named;
  return named + "; " + std::to_string(none) + " byte" + (none == 1 ? "" : "s") + " covered by none";
}

// A file or folder name in Johab; one that has no Johab spelling keeps its
// ASCII bytes, with '?' for each other byte.
std::string ToJohabReplacing(const std::string& utf8) {
  try {
    return definition_source::ToJohab(utf8);
  } catch (const std::invalid_argument&) {
    std::string out;
    // The replacement goes byte by byte, so a Hangul syllable of three UTF-8 bytes becomes three
    // '?'.
    for (const char c : utf8) out += (static_cast<unsigned char>(c) & 0x80) != 0 ? '?' : c;
    return out;
  }
}

}  // namespace

int DiffCommand(const Subcommand& sub, int argc, char** argv) {
  bool hex = false;
  const auto operands = ParseOptions(sub, argc, argv, {{"hex", 'x', false}}, [&](int, const char*) { hex = true; });
  if (operands.size() < 2 || operands.size() > 3) throw UsageError("give two save files and perhaps GAME");
  const storage::MappedFile a(operands[0]), b(operands[1]);
  bool entries = false;
  try {
    LoadGame(operands.size() == 3 ? operands[2] : "");
    entries = true;
  } catch (const std::runtime_error& why) {
    // A GAME named by the user must load, so its error goes on up. Without one, the comparison
    // still runs and only the entry names are left out.
    if (operands.size() == 3) throw;
  }
  const std::vector<editor::scan::Run> runs = editor::scan::DifferingRuns(a.Bytes(), b.Bytes());
  std::uint64_t bytes = 0;
  for (const editor::scan::Run& r : runs) bytes += r.length;
  std::printf("# %zu run%s, %llu byte%s differ (%s: %zu bytes, %s: %zu bytes)\n", runs.size(),
              runs.size() == 1 ? "" : "s", static_cast<unsigned long long>(bytes), bytes == 1 ? "" : "s",
              operands[0].c_str(), a.Bytes().size(), operands[1].c_str(), b.Bytes().size());
  if (!entries) std::printf("# no definition here: the runs are not matched with entries\n");
  for (const editor::scan::Run& r : runs) {
    std::string line = Position(r.pos, hex);
    // The end shown is the last differing byte itself: offset 9 with length 4 prints 10..13, or
    // 0x9..0xc in hex.
    if (r.length > 1) line += ".." + Position(r.pos + r.length - 1, hex);
    line += " (" + std::to_string(r.length) + (r.length == 1 ? " byte)" : " bytes)");
    if (entries) line += ": " + Covering(r);
    std::printf("%s\n", line.c_str());
  }
  // The exit status lets a script tell equal saves from differing ones.
  return runs.empty() ? StatusDone : StatusFindings;
}

int InitCommand(const Subcommand& sub, int argc, char** argv) {
  std::vector<std::string> operands = ParseOptions(sub, argc, argv, {}, [](int, const char*) {});
  std::string game;
  // GAME is optional and comes first: a first operand that is not a regular file, even one that
  // does not exist, is taken as the game folder.
  if (!operands.empty() && !storage::IsRegularFile(operands.front())) {
    game = operands.front();
    operands.erase(operands.begin());
  }
  if (operands.empty()) throw UsageError("name the save files, one for each slot");
  if (operands.size() > static_cast<std::size_t>(editor::SaveSlots)) throw UsageError("at most 10 save files");
  if (!game.empty()) {
    // Failure comes back as text rather than as an exception; an empty string means the folder is
    // in use.
    const std::string why = storage::UseGameFolder(game);
    if (!why.empty()) throw std::runtime_error(why);
  }
  const std::string& folder = storage::GameFolderName();
  const storage::Lookup existing = storage::LookUp(storage::DefinitionName);
  // Any result but Missing stops here, before the write below could replace a definition.
  if (existing.found != storage::Found::Missing) {
    throw std::runtime_error(folder + " has a definition already (" +
                             (existing.path.empty() ? storage::DefinitionName : existing.path) +
                             "); it is left as it is");
  }
  std::vector<std::string> saves;
  for (const std::string& operand : operands) {
    // A save named with its folder is named in the definition as inside it.
    const std::string name = operand.substr(operand.rfind('/') + 1);
    // A missing save only warns and still gets its slot. The lookup uses the name as typed, before
    // its conversion to Johab.
    if (storage::FileMissing(name))
      std::fprintf(stderr, "zarn init: %s is not in %s (yet)\n", name.c_str(), folder.c_str());
    saves.push_back(ToJohabReplacing(name));
  }
  const std::string real = storage::RealFolderOf(folder + "/.");
  const std::string title = real.substr(real.rfind('/') + 1);
  const editor::FirstTexts texts = editor::FirstTextsTitled(ToJohabReplacing(title), definition_source::ToJohab);
  const std::string path = folder + "/" + storage::DefinitionName;
  storage::WriteWholeFile(path, editor::FirstDefinition(texts, saves));
  std::printf("wrote %s: %zu slot%s, no entries yet (find them with F3 in zarnedit, or zarn find --state)\n",
              path.c_str(), saves.size(), saves.size() == 1 ? "" : "s");
  return StatusDone;
}

}  // namespace zarn
