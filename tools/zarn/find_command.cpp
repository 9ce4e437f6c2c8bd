// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find: candidates for where save files keep a value, as entry lines.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/model/globals.h"
#include "editor/model/scan_state.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/mapped_file.h"
#include "tools/definition_source/johab.h"
#include "tools/zarn/command.h"
#include "tools/zarn/find.h"
#include "tools/zarn/find_extended.h"
#include "tools/zarn/game.h"

namespace zarn {
namespace {

// The numbers start at 256, above the letters 'w', 's', 'm' and 'n', so that both sorts fit one
// switch without clashing.
enum LongOnly { StateOption = 256, Unknown, Increased, Decreased, UnchangedMode, ChangedMode, By };

// Without --state, --changed and --unchanged take two arguments, which
// getopt cannot say: they are taken out of the arguments first. With it they
// say what the value of each plain SAVE did since the save before.
std::vector<char*> TakePairs(int argc, char** argv, FindRequest& request) {
  std::vector<char*> rest;
  bool state = false;
  // This first pass only looks for --state, because it may come after the --changed whose meaning
  // it decides. It stops at "--", after which nothing is an option.
  for (int i = 0; i < argc && !state; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    state = a == "--state" || a.rfind("--state=", 0) == 0;
  }
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      // The "--" goes along with what follows it, so that ParseOptions also sees where the options
      // end.
      rest.insert(rest.end(), argv + i, argv + argc);
      break;
    }
    if (!state && (a == "--changed" || a == "--unchanged")) {
      // Two more arguments must follow: with argc 3, an option at 0 may use 1 and 2, but one at 1
      // has a single argument left and is refused.
      if (i + 2 >= argc) throw UsageError("option '" + a + "' needs two save files");
      (a == "--changed" ? request.changed : request.unchanged).emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
      continue;
    }
    rest.push_back(argv[i]);
  }
  // The closing null keeps the form of an argv; the caller leaves it out of the count.
  rest.push_back(nullptr);
  return rest;
}

bool IsWholeNumber(const std::string& text) {
  try {
    // The conversion is tried only for whether it throws. Its message is dropped, so the name of
    // the value can stay empty.
    WholeNumber(text, "");
    return true;
  } catch (const UsageError&) {
    return false;
  }
}

// What a SAVE operand says: SAVE=VALUE (split at the last '='), a number,
// A..B or a text; a plain SAVE holds the --string text, or its value did
// what `mode` says.
editor::scan::Condition OperandCondition(const std::string& operand, const std::string* text,
                                         const editor::scan::Condition* mode, std::string& file) {
  editor::scan::Condition c;
  // Splitting at the last '=' lets a file name contain one: "a=b=5" is file "a=b" with the value
  // 5.
  const std::size_t eq = operand.rfind('=');
  file = eq == std::string::npos ? operand : operand.substr(0, eq);
  if (file.empty()) throw UsageError("'" + operand + "' names no file");
  if (eq == std::string::npos) {
    if (text != nullptr) return {editor::scan::Test::Text, 0, 0, definition_source::ToJohab(*text)};
    if (mode != nullptr) return *mode;
    throw UsageError("'" + operand + "' has no =VALUE (or give --string TEXT, or a mode such as --increased)");
  }
  const std::string value = operand.substr(eq + 1);
  const std::size_t dots = value.find("..");
  // Both sides must be whole numbers, or the value is taken as a text: "3..7" is a range, "a..b"
  // is four characters to look for. A range such as 5..5 is allowed.
  if (dots != std::string::npos && IsWholeNumber(value.substr(0, dots)) && IsWholeNumber(value.substr(dots + 2))) {
    c.test = editor::scan::Test::Within;
    c.low = WholeNumber(value.substr(0, dots), "the lower end");
    c.high = WholeNumber(value.substr(dots + 2), "the upper end");
    if (c.low > c.high) throw UsageError("the range " + value + " is empty");
  } else if (IsWholeNumber(value)) {
    c.test = editor::scan::Test::Equal;
    c.low = WholeNumber(value, "the value");
    // Four bytes are the widest number searched for, so the value must lie in
    // -2147483648..4294967295, signed and unsigned taken together.
    if (!FitsWidth(c.low, 4)) throw UsageError("the value " + value + " does not fit 4 bytes");
  } else {
    c.test = editor::scan::Test::Text;
    c.text = definition_source::ToJohab(value);
  }
  if (c.test == editor::scan::Test::Text && c.text.empty()) throw UsageError("'" + operand + "' gives an empty text");
  return c;
}

// The steps of the operands, in their order, then the pairs.
std::vector<Step> Steps(const std::vector<std::string>& operands, const std::string* text,
                        const editor::scan::Condition* mode, const FindRequest& pairs,
                        editor::scan::EncodingSet encodings) {
  std::vector<Step> steps;
  bool numbers = false, texts = false;
  for (const std::string& operand : operands) {
    Step step;
    // The call returns the condition and fills in step.file as well. The encodings are the same
    // for every operand and are set afterwards.
    step.condition = OperandCondition(operand, text, mode, step.file);
    step.condition.encodings = encodings;
    const editor::scan::Test t = step.condition.test;
    if (t == editor::scan::Test::Text) {
      texts = true;
    } else if (t != editor::scan::Test::Every && t != editor::scan::Test::Changed &&
               t != editor::scan::Test::Unchanged) {
      numbers = true;
    }
    steps.push_back(std::move(step));
  }
  if (numbers && texts) {
    throw UsageError("the values mix numbers and text; give numbers for every file, or text for every file");
  }
  // The pairs come last, so they narrow what the operands found; when there are no operands, the
  // first pair starts the series.
  AddPairSteps(pairs, encodings, steps);
  return steps;
}

// A save file as the editor finds one: as named, or else looked up in its
// folder as DOS names are (letters in either case).
std::string Located(const std::string& file) {
  if (file == "-" || storage::IsRegularFile(file)) return file;
  const std::size_t slash = file.find_last_of('/');
  // For "/SAVE" the slash is at 0 and the folder must be "/", hence a length of 1; "dir/SAVE"
  // gives "dir" without its slash.
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash == 0 ? 1 : slash);
  // A non-empty answer is taken as a refusal of the folder. The name then goes back as given, so a
  // later error names the file as the user typed it.
  if (!storage::UseGameFolder(folder).empty()) return file;
  const storage::Lookup found = storage::LookUp(file.substr(slash == std::string::npos ? 0 : slash + 1));
  // The folder set above is shared state, so it is reset here, before either return below; `found`
  // already holds the answer.
  storage::UseGameFolder("");
  if (found.found != storage::Found::Yes) return file;
  // The part up to and including the slash is kept as typed, and only the file's own name is
  // replaced by the one found.
  return slash == std::string::npos ? found.path : file.substr(0, slash + 1) + found.path;
}

std::string EntryLine(const std::string& name, const Candidate& c) {
  // The third field is the largest value for a number but the length for a text. Position 17 with
  // width 2 gives "entry: value | 17 | 32767 | 0"; a text of 8 bytes at 40 gives "entry: value |
  // 40 | 8 | 1".
  const char* max = c.width == 1 ? "255" : c.width == 2 ? "32767" : "2147483647";
  return "entry: " + name + " | " + std::to_string(c.pos) + " | " +
         (c.text ? std::to_string(c.width) + " | 1" : std::string(max) + " | 0");
}

// Remarks for values that the editor will show otherwise than the game.
void PrintNotes(const std::vector<Step>& steps, const editor::scan::Tally& tally) {
  // The flags are gathered over all listed places and steps first, so that each remark is printed
  // once at most.
  bool negativeByte = false, unsignedWord = false, unsignedLong = false;
  for (const editor::scan::Listed& c : tally.listed) {
    for (const Step& s : steps) {
      if (s.condition.test != editor::scan::Test::Equal && s.condition.test != editor::scan::Test::Within) continue;
      const std::int64_t low = s.condition.low;
      // A single value is treated as a range of one. The low end decides the negative remark and
      // the high end the other two: 40000 is above 32767, so a 2-byte place brings the remark that
      // it shows as negative.
      const std::int64_t high = s.condition.test == editor::scan::Test::Within ? s.condition.high : low;
      negativeByte = negativeByte || (!c.text && c.width == 1 && low < 0);
      unsignedWord = unsignedWord || (!c.text && c.width == 2 && high > 32767);
      unsignedLong = unsignedLong || (!c.text && c.width == 4 && high > 2147483647);
    }
  }
  if (negativeByte) std::printf("# 1-byte places: the editor shows a negative value v as 256 + v.\n");
  if (unsignedWord) std::printf("# 2-byte places: the editor shows values above 32767 as negative ones.\n");
  if (unsignedLong) std::printf("# 4-byte places: the editor shows values above 2147483647 as negative ones.\n");
  // The remark on string lengths is printed only when the list is complete, not while candidates
  // are still left out.
  if (tally.listed.size() < static_cast<std::size_t>(tally.count)) return;
  for (const editor::scan::Listed& c : tally.listed) {
    if (c.text) {
      std::printf("# The string field may be longer than the text: set its length.\n");
      break;
    }
  }
}

// The entry of the definition beside `save` (if there is one) whose bytes
// a place overlaps, as "N, NAME"; empty for none.
class EntriesBeside {
 public:
  explicit EntriesBeside(const std::string& save) {
    const std::size_t slash = save.rfind('/');
    try {
      // LoadGame fills the editor's own globals, which Covering reads later; this object keeps
      // only whether that worked. Any failure merely leaves out the remarks about entries, and the
      // search result still gets printed.
      LoadGame(slash == std::string::npos ? "." : save.substr(0, slash + 1));
      loaded_ = true;
    } catch (const std::exception&) {
      // No definition beside the save: no entry to name.
    }
  }
  std::string Covering(std::int64_t pos, int width) const {
    // 0 stands both for no definition and for a place that no entry overlaps, and both give an
    // empty string.
    const int e = loaded_ ? editor::EntryCovering(pos, width) : 0;
    if (e == 0) return {};
    return std::to_string(e) + ", " + Readable(Trimmed(editor::EntryName(e)));
  }

 private:
  bool loaded_ = false;
};

}  // namespace

int FindCommand(const Subcommand& sub, int argc, char** argv) {
  // A status of 0 or more means that ChecksumSearch has dealt with the command; a negative one
  // lets the ordinary search go on.
  if (const int status = ChecksumSearch(argc, argv); status >= 0) return status;
  FindRequest pairs;
  // This must come before ParseOptions, where --changed and --unchanged are modes without an
  // argument and would leave A and B behind as plain operands.
  std::vector<char*> args = TakePairs(argc, argv, pairs);
  std::string text, name = "value", state;
  // Kept apart from `text` so that an empty --string still counts as given.
  bool haveText = false;
  std::optional<editor::scan::Condition> mode;
  int widths = 0;
  long long max = 20;
  auto setMode = [&](editor::scan::Test test, std::int64_t by) {
    // A second mode is refused even when it repeats the first, since one mode serves all plain
    // operands.
    if (mode) throw UsageError("give one of --unknown, --increased, --decreased, --unchanged, --changed, --by");
    // The change of --by goes where an Equal condition has its number; the other modes pass 0
    // there.
    mode = editor::scan::Condition{test, by, 0, ""};
  };
  // The count leaves out the null pointer that TakePairs appended.
  const auto operands = ParseOptions(sub, static_cast<int>(args.size()) - 1, args.data(),
                                     {{"width", 'w', true},
                                      {"string", 's', true},
                                      {"max", 'm', true},
                                      {"name", 'n', true},
                                      {"state", StateOption, true},
                                      {"unknown", Unknown, false},
                                      {"increased", Increased, false},
                                      {"decreased", Decreased, false},
                                      {"unchanged", UnchangedMode, false},
                                      {"changed", ChangedMode, false},
                                      {"by", By, true}},
                                     [&](int letter, const char* argument) {
                                       switch (letter) {
                                         case 'w': {
                                           const long long w = WholeNumber(argument, "the width");
                                           if (w != 1 && w != 2 && w != 4)
                                             throw UsageError("the width must be 1, 2 or 4");
                                           // Repeated --width options add up: 1 and 4 give the
                                           // mask 5. 0 remains the sign that none was given.
                                           widths |= static_cast<int>(w);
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
                                         case StateOption:
                                           state = argument;
                                           if (state.empty()) throw UsageError("the state file needs a name");
                                           break;
                                         case Unknown:
                                           return setMode(editor::scan::Test::Every, 0);
                                         case Increased:
                                           return setMode(editor::scan::Test::Increased, 0);
                                         case Decreased:
                                           return setMode(editor::scan::Test::Decreased, 0);
                                         case UnchangedMode:
                                           return setMode(editor::scan::Test::Unchanged, 0);
                                         case ChangedMode:
                                           return setMode(editor::scan::Test::Changed, 0);
                                         case By:
                                           return setMode(editor::scan::Test::By, WholeNumber(argument, "the change"));
                                         default:
                                           // Only 'n' gets here, as every other option has its
                                           // case. A new option without one would overwrite the
                                           // name.
                                           name = argument;
                                       }
                                     });
  // OperandCondition would take the text and silently ignore the mode.
  if (haveText && mode) throw UsageError("--string and a mode such as --increased do not go together");
  // The pairs of --changed/--unchanged A B alone look at one byte a place
  // unless --width says more; anything else at every width.
  const bool anyNumber = std::any_of(operands.begin(), operands.end(),
                                     [](const std::string& o) { return o.find('=') != std::string::npos; }) ||
                         mode.has_value();
  const std::vector<Step> steps = Steps(operands, haveText ? &text : nullptr, mode ? &*mode : nullptr, pairs,
                                        EncodingsOfWidths(widths == 0 && !anyNumber ? 1 : widths));
  if (steps.empty()) {
    throw UsageError("give FILE=VALUE, FILE with --string TEXT, --changed/--unchanged A B, or --state FILE and a mode");
  }
  // '|' separates the fields of an entry line, so one inside the name would shift the fields after
  // it.
  if (name.empty() || name.find('|') != std::string::npos) throw UsageError("the name must be a text without '|'");

  // `mapped` owns the mappings and `files` only views them, so both must last until the encoded
  // candidates are printed at the end. The keys are the names as typed, because the steps look
  // their files up by those and not by what Located returns.
  std::map<std::string, std::unique_ptr<storage::MappedFile>> mapped;
  std::map<std::string, std::string_view> files;
  for (const Step& step : steps) {
    for (const std::string& file : {step.file, step.before}) {
      // A file that several steps name is mapped once. `before` is empty for steps that are not
      // pairs.
      if (file.empty() || mapped.contains(file)) continue;
      auto& m = mapped[file] = std::make_unique<storage::MappedFile>(Located(file));
      files[file] = m->Bytes();
    }
  }
  const FileSizes sizes = SizesOf(files);
  // The candidates of a series belong to the folder its saves are in.
  const std::string identity = storage::RealFolderOf(steps.front().file);
  // Stays empty without --state, or when the state file yields no candidates; RunSteps then starts
  // from the first step.
  std::optional<editor::scan::Candidates> start;
  editor::scan::KeptCandidates kept;
  if (!state.empty()) {
    kept = editor::scan::LoadCandidates(state, identity);
    // Notes go to stderr, which keeps stdout to entry lines and remarks that begin with '#'.
    if (!kept.note.empty()) std::fprintf(stderr, "zarn find: %s\n", kept.note.c_str());
    start = std::move(kept.candidates);
  }
  std::vector<std::string> notes;
  // The encodings beside the finder's own are looked for in the same pass.
  const std::vector<NumberSighting> sightings = NumberSightings(steps);
  std::vector<editor::scan::Sought> encoded = EncodedSought(sightings);
  // RunSteps also fills `encoded` through the pointer, so it has to run before
  // PrintEncodedCandidates reads it.
  const editor::scan::Candidates found = RunSteps(std::move(start), steps, files, notes, &encoded);
  for (const std::string& note : notes) std::fprintf(stderr, "zarn find: %s\n", note.c_str());
  // All the candidates are stored, not just those that --max lists, so the next run narrows the
  // full set.
  if (!state.empty()) editor::scan::SaveCandidates(state, identity, found);

  const editor::scan::Tally tally = editor::scan::Count(found, static_cast<std::size_t>(max));
  std::printf("# %lld candidate%s in %lld bytes\n", static_cast<long long>(tally.count), tally.count == 1 ? "" : "s",
              static_cast<long long>(found.size));
  // `sizes` covers the files of this run alone, while a kept series also rests on earlier saves,
  // so the remark is left out with --state.
  if (sizes.largest != sizes.smallest && state.empty()) {
    std::printf("# The files differ in size: only the first %lld bytes, which all of them have, are searched.\n",
                static_cast<long long>(found.size));
  }
  PrintNotes(steps, tally);
  // The definition is looked for beside the last step's file, which is the B of the last pair when
  // there are pairs.
  const EntriesBeside entries(steps.back().file);
  for (const editor::scan::Listed& c : tally.listed) {
    const std::string covering = entries.Covering(c.pos, c.width);
    // A place already in an entry is remarked on but still listed.
    if (!covering.empty())
      std::printf("# %lld is already in entry %s\n", static_cast<long long>(c.pos), covering.c_str());
    std::printf("%s\n", EntryLine(name, c).c_str());
  }
  // With 57 candidates and 20 listed, the remark says 37 more.
  if (tally.count > static_cast<std::int64_t>(tally.listed.size())) {
    std::printf(
        "# ... and %lld more: give another save file with its value, or --changed/--unchanged, to narrow "
        "them (or --max N to list more)\n",
        static_cast<long long>(tally.count - static_cast<std::int64_t>(tally.listed.size())));
  }
  // PrintEncodedCandidates prints its own list and returns a count, which matters for the status
  // below. Without number sightings it is not called.
  const std::int64_t more =
      sightings.empty() ? 0 : PrintEncodedCandidates(sightings, files, encoded, name, static_cast<std::size_t>(max));
  // Candidates of either sort make the search a success, so a value found only in another encoding
  // still gives StatusDone.
  return tally.count + more > 0 ? StatusDone : StatusFindings;
}

}  // namespace zarn
