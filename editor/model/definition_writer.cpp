// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/model/definition_writer.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "editor/model/globals.h"

namespace editor {
namespace {

// Builds and edits definition text as CR LF lines at fixed positions: title twice, footer, no-save
// text, ten slot lines, 100 four-line entry records and 100 help lines. FirstTextsTitled converts
// the stock texts, and FirstDefinition lays them out with unused records. WithEntry finds a record
// again purely by counting lines, so a change to the layout in one must be made in the other.
constexpr std::size_t HeaderLines = 4;
constexpr std::size_t FirstEntryLine = HeaderLines + SaveSlots;  // from 0
constexpr std::size_t EntryRecordLines = 4;

void Line(std::string& out, std::string_view text) {
  out += text;
  out += "\r\n";
}

// The number must reach the end of the text, so "12 " and "12,3" fail, as do an empty line, a lone
// minus and a value too large for long long.
bool IsWholeNumber(std::string_view text) {
  long long v = 0;
  const char* begin = text.data() + (!text.empty() && text[0] == '-' ? 1 : 0);
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), v);
  return !text.empty() && begin != text.data() + text.size() && error == std::errc() &&
         end == text.data() + text.size();
}

}  // namespace

FirstTexts FirstTextsTitled(std::string title, ToJohabConverter toJohab) {
  FirstTexts texts{std::move(title), toJohab(FirstFooterText), toJohab(FirstNoSaveText), {}};
  for (const char* line : FinderHelpLines) texts.help.push_back(toJohab(line));
  return texts;
}

std::string FirstDefinition(const FirstTexts& texts, const std::vector<std::string>& saves) {
  std::string out;
  Line(out, texts.title);
  Line(out, texts.title);
  Line(out, texts.footer);
  Line(out, texts.nosave);
  for (std::size_t s = 0; s < static_cast<std::size_t>(SaveSlots); ++s) Line(out, s < saves.size() ? saves[s] : "");
  // An unused record is an empty name and three zeros; the empty name is what WithEntry searches
  // for.
  for (int i = 0; i < MaxEntries; ++i) out += "\r\n0\r\n0\r\n0\r\n";
  // Missing help lines are written empty and those past 100 dropped, so the line count stays
  // fixed, as with the slots above.
  for (std::size_t h = 0; h < 100; ++h) Line(out, h < texts.help.size() ? texts.help[h] : "");
  return out;
}

std::string WithEntry(std::string_view definition, const NewEntry& entry) {
  // The starts of the lines that hold the entry records.
  std::vector<std::size_t> starts{0};
  // 14 + 400 + 1 = 415 starts for 414 lines: the extra one marks where entry 100 ends, which
  // line() and the final splice need.
  const std::size_t wanted = FirstEntryLine + EntryRecordLines * MaxEntries + 1;
  for (std::size_t at = 0; starts.size() < wanted;) {
    const std::size_t end = definition.find("\r\n", at);
    if (end == std::string_view::npos) throw std::invalid_argument("the definition ends before its last entry");
    at = end + 2;
    starts.push_back(at);
  }
  auto line = [&](std::size_t k) { return definition.substr(starts[k], starts[k + 1] - 2 - starts[k]); };
  for (int i = 0; i < MaxEntries; ++i) {
    const std::size_t first = FirstEntryLine + EntryRecordLines * static_cast<std::size_t>(i);
    // The numbers are checked before the name, since fields sharing a line would shift the records
    // and put the entry in the wrong place. Records after the first unused one are not checked.
    for (std::size_t k = 1; k < EntryRecordLines; ++k) {
      if (!IsWholeNumber(line(first + k))) {
        throw std::invalid_argument("entry " + std::to_string(i + 1) +
                                    " is not written with each number on a line of its own");
      }
    }
    // Only a wholly empty name marks a record as unused; one made of blanks counts as taken.
    if (!line(first).empty()) continue;
    std::string record;
    Line(record, entry.name);
    Line(record, std::to_string(entry.pos));
    Line(record, std::to_string(entry.max));
    Line(record, std::to_string(entry.kind));
    std::string out(definition.substr(0, starts[first]));
    out += record;
    out += definition.substr(starts[first + EntryRecordLines]);
    return out;
  }
  throw std::invalid_argument("the definition has 100 entries, as many as the format holds");
}

}  // namespace editor
