// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/counts.h"

#include <fstream>
#include <stdexcept>

#include "tools/fontgen/jamo_fit.h"

namespace fontgen {
namespace {

// A conjoining jamo is three UTF-8 bytes E1 84..87 xx (U+1100..U+11FF).
char32_t JamoAt(const std::string& s, std::size_t i) {
  // A jamo cut off by the end of the string gives 0, which lies outside the three ranges below, so
  // callers can look ahead without checking the length.
  if (i + 2 >= s.size() || static_cast<unsigned char>(s[i]) != 0xE1) return 0;
  return 0x1000 + ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) + (static_cast<unsigned char>(s[i + 2]) & 0x3F);
}

bool IsInitial(char32_t c) { return c >= 0x1100 && c <= 0x1112; }
bool IsVowel(char32_t c) { return c >= 0x1161 && c <= 0x1175; }
bool IsFinal(char32_t c) { return c >= 0x11A8 && c <= 0x11C2; }

std::string Utf8Syllable(int s) {
  const char32_t cp = FirstSyllable + static_cast<char32_t>(s);
  return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
          static_cast<char>(0x80 | (cp & 0x3F))};
}

}  // namespace

SyllableCounts CountDictionarySyllables(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  SyllableCounts counts = CountSyllables(in);
  // getline stops the same way at end of file and on a read error; only bad() tells a partial
  // count from a full one.
  if (in.bad()) throw std::runtime_error(path + ": read error");
  return counts;
}

SyllableCounts CountSyllables(std::istream& in) {
  SyllableCounts counts(SyllableCount, 0);
  std::string line;
  while (std::getline(in, line)) {
    // Without a '/', find gives npos and substr keeps the whole line.
    const std::string stem = line.substr(0, line.find('/'));
    for (std::size_t i = 0; i < stem.size();) {
      const char32_t l = JamoAt(stem, i), v = JamoAt(stem, i + 3);
      if (!IsInitial(l) || !IsVowel(v)) {
        // Stepping a single byte is enough to find the next jamo, since 0xE1 is never a
        // continuation byte in UTF-8.
        ++i;
        continue;
      }
      i += 6;
      const char32_t t = JamoAt(stem, i);
      // U+11A7 is one before the first final, so finals give 1..27 and 0 is left to mean none.
      const int final = IsFinal(t) ? static_cast<int>(t - 0x11A7) : 0;
      if (final) i += 3;
      // For 한, l is U+1112, v U+1161 and t U+11AB: (18 * 21 + 0) * 28 + 4 = 10588, and U+AC00 +
      // 10588 is U+D55C.
      ++counts[(static_cast<int>(l - 0x1100) * 21 + static_cast<int>(v - 0x1161)) * 28 + final];
    }
  }
  return counts;
}

void WriteSyllableCounts(const std::string& path, const SyllableCounts& counts, const std::string& source) {
  std::ofstream out(path);
  WriteSyllableCounts(out, counts, source);
  // Closing flushes what is still buffered, so the test after it also catches a failure of the
  // last write.
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot write");
}

void WriteSyllableCounts(std::ostream& out, const SyllableCounts& counts, const std::string& source) {
  out << "# Occurrences of each syllable in the words of " << source << "\n";
  for (int s = 0; s < SyllableCount; ++s) {
    // Syllables left out here come back as 0, because the reader starts from a table of zeros.
    if (counts[s] > 0) out << Utf8Syllable(s) << ' ' << counts[s] << '\n';
  }
}

SyllableCounts ReadSyllableCounts(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot open");
  return ReadSyllableCounts(in, path);
}

SyllableCounts ReadSyllableCounts(std::istream& in, const std::string& path) {
  SyllableCounts counts(SyllableCount, 0);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const auto fail = [&] {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": expected SYLLABLE COUNT");
    };
    if (line.size() < 5 || line[3] != ' ') fail();
    const auto b = [&](int k) { return static_cast<unsigned char>(line[k]); };
    const char32_t cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    // The mask above drops the high bits of the lead byte, so they are tested here.
    if ((b(0) & 0xF0) != 0xE0 || cp < FirstSyllable || cp >= FirstSyllable + SyllableCount) fail();
    std::size_t used = 0;
    long n = 0;
    try {
      n = std::stol(line.substr(4), &used);
    } catch (const std::exception&) {
      // stol throws both for text that is no number and for one too large for a long.
      fail();
    }
    // stol stops quietly at the first character it can't use: "12x" gives used 2 against a length
    // of 3 and is refused.
    if (used != line.size() - 4 || n <= 0) fail();
    // When a syllable is listed twice, the later line replaces the earlier count.
    counts[cp - FirstSyllable] = n;
  }
  return counts;
}

}  // namespace fontgen
