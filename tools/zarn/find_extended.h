// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What zarn find adds for values beyond the definition's own rule: places
// where every save holds its number highest byte first or as packed BCD,
// and, given two saves, where a checksum of the side file's kinds lives.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/checksum.h"
#include "editor/model/number_format.h"
#include "editor/model/scan.h"
#include "tools/zarn/find.h"

namespace zarn {

// A place that holds every number sighting in `format`.
struct EncodedCandidate {
  std::int64_t pos = 0;  // from 1
  editor::NumberFormat format;
};

// A save file and the number it holds.
struct NumberSighting {
  std::string file;
  std::int64_t number = 0;
};

// The sightings of steps that each give a file's exact number (FILE=VALUE);
// none for any other series.
std::vector<NumberSighting> NumberSightings(const std::vector<Step>& steps);

// The byte strings FindEncoded looks for in the first sighting's file: the
// first number in each encoding that keeps every sighting's number, each
// string once.
std::vector<editor::scan::Sought> EncodedSought(const std::vector<NumberSighting>& sightings);

// Every place, big-endian (2 and 4 bytes) or BCD (1, 2 and 4 bytes, either
// byte order), at which every file holds its number. `searched` holds the
// starts of EncodedSought(sightings) in the first file when they were found
// already (in the pass of the finder's own search); without it they are
// looked for here.
std::vector<EncodedCandidate> FindEncoded(const std::vector<NumberSighting>& sightings,
                                          const std::map<std::string, std::string_view>& files,
                                          const std::vector<editor::scan::Sought>* searched = nullptr);

// The source lines for a candidate: its entry line and, as a comment, the
// side: line that says how the number is stored.
std::vector<std::string> EncodedLines(const std::string& name, const EncodedCandidate& c);

// Prints the candidates of FindEncoded after the finder's own, at most
// `limit` of them, and returns how many there are.
std::int64_t PrintEncodedCandidates(const std::vector<NumberSighting>& sightings,
                                    const std::map<std::string, std::string_view>& files,
                                    const std::vector<editor::scan::Sought>& searched, const std::string& name,
                                    std::size_t limit);

// A checksum that both saves carry right.
struct ChecksumGuess {
  const editor::ChecksumAlgorithm* algorithm = nullptr;
  std::int64_t from = 0, to = 0, at = 0;  // from 1, `to` inclusive
  editor::ByteOrder order = editor::ByteOrder::Little;
};

// The bytes of the two saves that are searched at most.
inline constexpr std::size_t ChecksumSearchLimit = 1024 * 1024;

// The bytes that the search of blocks further in runs through at most, for
// each algorithm and save (see GuessChecksums).
inline constexpr std::size_t InnerBlockBudget = std::size_t{1} << 22;

// What a checksum search found, and how far it looked: blocks were tried
// from `starts` of the `places` a block can start at (for the algorithm
// that got least far).
struct ChecksumsFound {
  std::vector<ChecksumGuess> guesses;
  std::size_t starts = 0, places = 0;
};

// Tries every algorithm on two saves of one length, stored at a place where
// their bytes differ (in either byte order), over a block that ends just
// before that place or begins just after it. The blocks are tried from each
// place a block can start at, in turn: the first byte of the file, then just
// after each place where the saves differ, then every other byte, the
// starts after the first one until `budget` bytes are run through for the
// algorithm. Keeps the ones both saves match, the CRCs first. Throws std::runtime_error for saves of different
// lengths or longer than ChecksumSearchLimit.
ChecksumsFound GuessChecksums(const std::string& a, const std::string& b, std::size_t budget = InnerBlockBudget);

// The side: line of a guess.
std::string ChecksumLine(const ChecksumGuess& guess);

// zarn find --checksum A B: prints the guesses as side: lines; status 1
// when there is none. `args` are the operands after "find"; returns -1 when
// they hold no --checksum.
int ChecksumSearch(int argc, char** argv);

}  // namespace zarn
