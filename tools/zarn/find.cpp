// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/zarn/find.h"

#include <algorithm>

namespace zarn {

// The range joins the signed and the unsigned one: for one byte it is -128..255, for two
// -32768..65535. `width` must be from 1 to 7, as the shift for 8 bytes would exceed the 64 bits.
bool FitsWidth(std::int64_t value, int width) {
  const int bits = 8 * width;
  return value >= -(std::int64_t{1} << (bits - 1)) && value < (std::int64_t{1} << bits);
}

editor::scan::EncodingSet EncodingsOfWidths(int widths) {
  if (widths == 0) return editor::scan::EveryEncoding;
  editor::scan::EncodingSet set = 0;
  // Each width is also its own bit in the mask: 5 selects 1 and 4 bytes. Other bits are ignored.
  for (int width : {1, 2, 4}) {
    if ((widths & width) != 0) set |= editor::scan::EncodingsOfWidth(width);
  }
  return set;
}

void AddPairSteps(const FindRequest& pairs, editor::scan::EncodingSet encodings, std::vector<Step>& steps) {
  for (const auto& [a, b] : pairs.changed) steps.push_back({b, {editor::scan::Test::Changed, 0, 0, "", encodings}, a});
  for (const auto& [a, b] : pairs.unchanged)
    steps.push_back({b, {editor::scan::Test::Unchanged, 0, 0, "", encodings}, a});
}

FileSizes SizesOf(const std::map<std::string, std::string_view>& files) {
  // The starting values, SIZE_MAX and 0, let the first file replace both.
  FileSizes sizes;
  for (const auto& [name, bytes] : files) {
    sizes.smallest = std::min(sizes.smallest, bytes.size());
    sizes.largest = std::max(sizes.largest, bytes.size());
  }
  return sizes;
}

editor::scan::Candidates RunSteps(std::optional<editor::scan::Candidates> start, const std::vector<Step>& steps,
                                  const std::map<std::string, std::string_view>& files, std::vector<std::string>& notes,
                                  std::vector<editor::scan::Sought>* also) {
  // An empty optional means that no series has started; a set one may still hold no candidates,
  // after a step ruled them all out.
  std::optional<editor::scan::Candidates> c = std::move(start);
  for (const Step& step : steps) {
    const std::string_view now = files.at(step.file);
    const std::string_view before = step.before.empty() ? std::string_view() : files.at(step.before);
    const editor::scan::Condition& cond = step.condition;
    // A pair that leads the series first takes every place in its `before` file, then goes on to
    // Narrow below within the same turn, so its own test is applied too.
    if (!c && !step.before.empty()) {
      c = editor::scan::Start(before, {editor::scan::Test::Every, 0, 0, "", cond.encodings});
    }
    if (!c) {
      if (editor::scan::Compares(cond.test))
        notes.push_back(step.file + ": nothing before it to compare with; it starts");
      c = editor::scan::Start(now, cond, &step == &steps.front() ? also : nullptr);
      // Start has looked for the strings of `also` in this pass; clearing the pointer keeps
      // FindEach below from doing it again.
      if (&step == &steps.front()) also = nullptr;
      continue;
    }
    const bool text = cond.test == editor::scan::Test::Text;
    const bool bytesOnly = cond.test == editor::scan::Test::Changed || cond.test == editor::scan::Test::Unchanged;
    // Changed and Unchanged compare bytes alone and so follow a text as well as a number. This
    // block only adds the note; the same Narrow call runs either way.
    if (cond.test != editor::scan::Test::Every && (text ? !c->text : c->text && !bytesOnly)) {
      notes.push_back(step.file + (text ? ": a text after numbers" : ": a number after a text") +
                      "; the search starts afresh");
    }
    c = editor::scan::Narrow(*c, now, cond, before);
  }
  // Still set when the first step did not go through Start with its own value: with candidates
  // handed in as `start`, or with a leading pair. The first file then needs a pass of its own.
  if (also != nullptr && !steps.empty()) editor::scan::FindEach(files.at(steps.front().file), *also);
  return c ? std::move(*c) : editor::scan::Candidates{};
}

FindResult Find(const FindRequest& request, const std::map<std::string, std::string>& files, std::size_t limit) {
  const editor::scan::EncodingSet encodings =
      EncodingsOfWidths(request.widths == 0 && request.sightings.empty() ? 1 : request.widths);
  std::vector<Step> steps;
  for (const Sighting& s : request.sightings) {
    editor::scan::Condition cond{s.text ? editor::scan::Test::Text : editor::scan::Test::Equal, s.number, 0, s.johab,
                                 encodings};
    steps.push_back({s.file, cond, ""});
  }
  AddPairSteps(request, encodings, steps);
  std::map<std::string, std::string_view> views;
  for (const Step& step : steps) {
    for (const std::string& name : {step.file, step.before}) {
      // The views point into the strings of `files` without copying them, and a file named by
      // several steps is entered once.
      if (!name.empty()) views.emplace(name, files.at(name));
    }
  }
  FindResult result;
  // Without steps there are no files, and SizesOf would give SIZE_MAX as the bytes searched.
  if (steps.empty()) return result;
  std::vector<std::string> notes;
  // RunSteps needs somewhere to put its notes; FindResult has no field for them, so they are
  // dropped here.
  const editor::scan::Tally tally = editor::scan::Count(RunSteps(std::nullopt, steps, views, notes), limit);
  result.count = tally.count;
  result.listed = tally.listed;
  const FileSizes sizes = SizesOf(views);
  result.searched = static_cast<std::int64_t>(sizes.smallest);
  result.sizesDiffer = sizes.largest != sizes.smallest;
  return result;
}

}  // namespace zarn
