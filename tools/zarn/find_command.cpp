// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find: candidates for where save files keep a value, as entry lines.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "storage/files.h"
#include "storage/game_folder.h"
#include "tools/cfgmake/johab.h"
#include "tools/zarn/command.h"
#include "tools/zarn/find.h"

namespace zarn {
namespace {

enum LongOnly { Changed = 256, Unchanged };

// --changed and --unchanged take two arguments, which getopt cannot say:
// they are taken out of the arguments first.
std::vector<char*> TakePairs(int argc, char** argv, FindRequest& request) {
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      rest.insert(rest.end(), argv + i, argv + argc);
      break;
    }
    if (a == "--changed" || a == "--unchanged") {
      if (i + 2 >= argc) throw UsageError("option '" + a + "' needs two save files");
      (a == "--changed" ? request.changed : request.unchanged).emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
      continue;
    }
    rest.push_back(argv[i]);
  }
  rest.push_back(nullptr);
  return rest;
}

bool IsWholeNumber(const std::string& text) {
  try {
    WholeNumber(text, "");
    return true;
  } catch (const UsageError&) {
    return false;
  }
}

// FILE=VALUE operands (split at the last '='), and FILE operands that hold
// the --string text.
void Sightings(const std::vector<std::string>& operands, const std::string* text, FindRequest& request) {
  bool numbers = false, texts = false;
  for (const std::string& operand : operands) {
    Sighting s;
    const std::size_t eq = operand.rfind('=');
    if (eq == std::string::npos) {
      if (text == nullptr) throw UsageError("'" + operand + "' has no =VALUE (or give --string TEXT)");
      s.file = operand;
      s.text = true;
      s.johab = cfgmake::ToJohab(*text);
    } else {
      s.file = operand.substr(0, eq);
      const std::string value = operand.substr(eq + 1);
      s.text = !IsWholeNumber(value);
      if (s.text) {
        s.johab = cfgmake::ToJohab(value);
      } else {
        s.number = WholeNumber(value, "the value");
        if (!FitsWidth(s.number, 4)) throw UsageError("the value " + value + " does not fit 4 bytes");
      }
    }
    if (s.file.empty()) throw UsageError("'" + operand + "' names no file");
    if (s.text && s.johab.empty()) throw UsageError("'" + operand + "' gives an empty text");
    (s.text ? texts : numbers) = true;
    request.sightings.push_back(std::move(s));
  }
  if (numbers && texts) {
    throw UsageError("the values mix numbers and text; give numbers for every file, or text for every file");
  }
}

// A save file as the editor finds one: as named, or else looked up in its
// folder as DOS names are (letters in either case).
std::string Located(const std::string& file) {
  if (file == "-" || storage::IsRegularFile(file)) return file;
  const std::size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  if (!storage::UseGameFolder(folder).empty()) return file;
  const storage::Lookup found = storage::LookUp(file.substr(slash == std::string::npos ? 0 : slash + 1));
  storage::UseGameFolder("");
  if (found.found != storage::Found::Yes) return file;
  return slash == std::string::npos ? found.path : file.substr(0, slash + 1) + found.path;
}

std::string EntryLine(const std::string& name, const Candidate& c) {
  const char* max = c.width == 1 ? "255" : c.width == 2 ? "32767" : "2147483647";
  return "entry: " + name + " | " + std::to_string(c.pos) + " | " +
         (c.text ? std::to_string(c.width) + " | 1" : std::string(max) + " | 0");
}

// Remarks for values that the editor will show otherwise than the game.
void PrintNotes(const FindRequest& request, const FindResult& result) {
  bool negativeByte = false, unsignedWord = false, unsignedLong = false;
  for (const Candidate& c : result.listed) {
    for (const Sighting& s : request.sightings) {
      negativeByte = negativeByte || (!c.text && c.width == 1 && s.number < 0);
      unsignedWord = unsignedWord || (!c.text && c.width == 2 && s.number > 32767);
      unsignedLong = unsignedLong || (!c.text && c.width == 4 && s.number > 2147483647);
    }
  }
  if (negativeByte) std::printf("# 1-byte places: the editor shows a negative value v as 256 + v.\n");
  if (unsignedWord) std::printf("# 2-byte places: the editor shows values above 32767 as negative ones.\n");
  if (unsignedLong) std::printf("# 4-byte places: the editor shows values above 2147483647 as negative ones.\n");
  if (result.listed.size() < static_cast<std::size_t>(result.count)) return;
  for (const Candidate& c : result.listed) {
    if (c.text) {
      std::printf("# The string field may be longer than the text: set its length.\n");
      break;
    }
  }
}

}  // namespace

int FindCommand(const Subcommand& sub, int argc, char** argv) {
  FindRequest request;
  std::vector<char*> args = TakePairs(argc, argv, request);
  std::string text, name = "value";
  bool haveText = false;
  long long max = 20;
  const auto operands =
      ParseOptions(sub, static_cast<int>(args.size()) - 1, args.data(),
                   {{"width", 'w', true}, {"string", 's', true}, {"max", 'm', true}, {"name", 'n', true}},
                   [&](int letter, const char* argument) {
                     switch (letter) {
                       case 'w': {
                         const long long w = WholeNumber(argument, "the width");
                         if (w != 1 && w != 2 && w != 4) throw UsageError("the width must be 1, 2 or 4");
                         request.widths |= static_cast<int>(w);
                         break;
                       }
                       case 's':
                         text = argument;
                         haveText = true;
                         break;
                       case 'm':
                         max = WholeNumber(argument, "the maximum");
                         if (max < 1) throw UsageError("the maximum must be 1 or more");
                         break;
                       default:
                         name = argument;
                     }
                   });
  Sightings(operands, haveText ? &text : nullptr, request);
  if (request.sightings.empty() && request.changed.empty() && request.unchanged.empty()) {
    throw UsageError("give FILE=VALUE, FILE with --string TEXT, or --changed/--unchanged A B");
  }
  if (name.empty() || name.find('|') != std::string::npos) throw UsageError("the name must be a text without '|'");

  std::map<std::string, std::string> files;
  auto load = [&](const std::string& file) {
    if (!files.contains(file)) files.emplace(file, ReadInput(Located(file)));
  };
  for (const Sighting& s : request.sightings) load(s.file);
  for (const auto& [a, b] : request.changed) load(a), load(b);
  for (const auto& [a, b] : request.unchanged) load(a), load(b);

  const FindResult result = Find(request, files, static_cast<std::size_t>(max));
  std::printf("# %lld candidate%s in %lld bytes\n", static_cast<long long>(result.count), result.count == 1 ? "" : "s",
              static_cast<long long>(result.searched));
  if (result.sizesDiffer) {
    std::printf("# The files differ in size: only the first %lld bytes, which all of them have, are searched.\n",
                static_cast<long long>(result.searched));
  }
  PrintNotes(request, result);
  for (const Candidate& c : result.listed) std::printf("%s\n", EntryLine(name, c).c_str());
  if (result.count > static_cast<std::int64_t>(result.listed.size())) {
    std::printf(
        "# ... and %lld more: give another save file with its value, or --changed/--unchanged, to narrow "
        "them (or --max N to list more)\n",
        static_cast<long long>(result.count - static_cast<std::int64_t>(result.listed.size())));
  }
  return result.count > 0 ? StatusDone : StatusFindings;
}

}  // namespace zarn
