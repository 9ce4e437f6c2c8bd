// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// How often each Hangul syllable occurs in the words of a hunspell
// dictionary, and the table of those counts that the jamo fit reads.
#include <iosfwd>
#include <string>
#include <vector>

namespace fontgen {

// Occurrences of syllable U+AC00 + s at index s, for all 11,172 syllables.
using SyllableCounts = std::vector<long>;

// Counts the syllables of every word of a hunspell .dic file (the stem
// before any '/'), written as conjoining jamo: each initial followed by a
// vowel, and the final after them when there is one, is one syllable.
// Throws std::runtime_error naming the file when it cannot be read.
SyllableCounts CountDictionarySyllables(const std::string& path);
SyllableCounts CountSyllables(std::istream& in);

// The table: a comment line, then one line "syllable count" (UTF-8) for
// every syllable that occurs, in code order.
void WriteSyllableCounts(const std::string& path, const SyllableCounts& counts, const std::string& source);
void WriteSyllableCounts(std::ostream& out, const SyllableCounts& counts, const std::string& source);
// Throws std::runtime_error naming the file (`path` for a stream) and line
// of a malformed table.
SyllableCounts ReadSyllableCounts(const std::string& path);
SyllableCounts ReadSyllableCounts(std::istream& in, const std::string& path);

}  // namespace fontgen
