// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Finding where a save file keeps a value: the positions at which every
// given save file holds the value the user saw in the game, narrowed by
// what changed or stayed the same between two saves. The search itself is
// the game model's (editor/model/scan.h); this is the toolkit's series of
// steps over it.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/scan.h"

namespace zarn {

// A save file and the value it holds: a number, or a text (Johab bytes).
struct Sighting {
  std::string file;
  bool text = false;
  std::int64_t number = 0;
  std::string johab;
};

struct FindRequest {
  std::vector<Sighting> sightings;
  // Pairs of files whose bytes at a candidate must differ / be equal.
  std::vector<std::pair<std::string, std::string>> changed, unchanged;
  // The number widths to try, a mask of 1, 2 and 4; 0 for all of them (or
  // 1 byte alone when there is no number to look for).
  int widths = 0;
};

// A place: position counted from 1, width in bytes, and whether it holds
// text (then `width` is the longest text's length).
using Candidate = editor::scan::Listed;

struct FindResult {
  std::int64_t count = 0;
  std::vector<Candidate> listed;  // the first ones in position order
  std::int64_t searched = 0;      // bytes searched: the shortest file's size
  bool sizesDiffer = false;
};

// `files` holds the bytes of every file the request names. Lists at most
// `limit` candidates and counts all of them.
FindResult Find(const FindRequest& request, const std::map<std::string, std::string>& files, std::size_t limit);

// Whether `value` fits `width` bytes as a signed or an unsigned number.
bool FitsWidth(std::int64_t value, int width);

// One step of a series of saves: a file and what its value does there;
// `before` names the file it is compared with (a pair), or is empty for
// the step before it.
struct Step {
  std::string file;
  editor::scan::Condition condition;
  std::string before;
};

// Appends the steps of the pairs of --changed and --unchanged A B, each B
// compared with its A: first every changed pair, then every unchanged one.
void AddPairSteps(const FindRequest& pairs, editor::scan::EncodingSet encodings, std::vector<Step>& steps);

// The sizes of the shortest and the longest of `files` (SIZE_MAX and 0 for
// no file).
struct FileSizes {
  std::size_t smallest = SIZE_MAX, largest = 0;
};
FileSizes SizesOf(const std::map<std::string, std::string_view>& files);

// Runs the steps over `start` (none: from the first step's file). A step
// that compares with nothing before it starts the series instead, and a
// text after numbers (or numbers after a text) starts it afresh; `notes`
// says so, in English. The byte strings of `also` are looked for in the
// first step's file, in the same pass as its own value when the series
// starts from it.
editor::scan::Candidates RunSteps(std::optional<editor::scan::Candidates> start, const std::vector<Step>& steps,
                                  const std::map<std::string, std::string_view>& files, std::vector<std::string>& notes,
                                  std::vector<editor::scan::Sought>* also = nullptr);

// The encodings of a width mask (0: all of them).
editor::scan::EncodingSet EncodingsOfWidths(int widths);

}  // namespace zarn
