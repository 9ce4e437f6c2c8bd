// SPDX-License-Identifier: GPL-2.0-or-later
// Finding where save files keep a value: widths, signs, text, narrowing by
// more files and by changes, files of different sizes, counts and caps.
#include "tools/zarn/find.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace zarn {

// Checks Find against small in-memory save files, handed over as a map from name to bytes, so no
// test touches the disk. File builds a save with known bytes at known places, Number and Text
// state what a save holds, and the result is compared as an exact list, ordered by position and
// then by width. The last test uses random bytes instead and takes its expected list from
// EveryPlace, a plain scan independent of Find's own search. PrintTo stands in the candidate's own
// namespace, outside the unnamed one, because googletest finds it there by argument-dependent
// lookup when it prints a mismatch.
void PrintTo(const Candidate& c, std::ostream* os) {
  *os << (c.text ? "text" : "number") << " at " << c.pos << ", " << c.width << " bytes";
}

namespace {

// A file of `size` bytes 0xEE with `bytes` placed at `pos` (counted from 1).
std::string File(std::size_t size, const std::vector<std::pair<std::size_t, std::string>>& placed) {
  // The filler is a byte that none of the searched values contains, so a value is not continued by
  // its surroundings: 64 00 at 30 is followed by EE EE and cannot pass for 100 in 4 bytes.
  std::string f(size, '\xEE');
  // Replacing as many bytes as are placed keeps the size, provided they end within the file; bytes
  // running past its end would lengthen it. Positions start at 1, as 0 would wrap around and make
  // replace throw.
  for (const auto& [pos, bytes] : placed) f.replace(pos - 1, bytes.size(), bytes);
  return f;
}

Sighting Number(const std::string& file, std::int64_t value) { return {file, false, value, ""}; }
Sighting Text(const std::string& file, const std::string& johab) { return {file, true, 0, johab}; }

TEST(Find, ListsEveryWidthThatHoldsTheValueInEveryFile) {
  // Values with zero bytes are given an explicit length, since a string built from the bare
  // literal would stop at the first zero.
  const std::map<std::string, std::string> files = {
      {"a", File(64, {{10, std::string("\x64\x00\x00\x00", 4)}, {30, std::string("\x64\x00", 2)}, {50, "\x64"}})},
      {"b", File(64, {{10, std::string("\x2C\x01\x00\x00", 4)}, {30, std::string("\x2C\x01", 2)}, {50, "\x65"}})},
      {"neg", File(64, {{5, "\xFF\xFF"}, {20, "\x9C"}})},
      {"big", File(64, {{40, std::string("\x40\x9C", 2)}})},  // 40000 in 2 bytes
  };
  const struct {
    const char* what;
    FindRequest request;
    std::vector<Candidate> expected;
  } cases[] = {
      {"100 in one file: 1, 2 and 4 bytes at 10, 1 and 2 at 30, 1 at 50",
       {{Number("a", 100)}, {}, {}, 0},
       {{10, 1}, {10, 2}, {10, 4}, {30, 1}, {30, 2}, {50, 1}}},
      {"100 then 300: the 1-byte places fall away",
       {{Number("a", 100), Number("b", 300)}, {}, {}, 0},
       {{10, 2}, {10, 4}, {30, 2}}},
      {"--width 4 alone", {{Number("a", 100), Number("b", 300)}, {}, {}, 4}, {{10, 4}}},
      {"-1 is FF in one byte and FF FF in two", {{Number("neg", -1)}, {}, {}, 0}, {{5, 1}, {5, 2}, {6, 1}}},
      {"-100 is 9C in one byte", {{Number("neg", -100)}, {}, {}, 1}, {{20, 1}}},
      {"40000 fits 2 bytes unsigned, not 1", {{Number("big", 40000)}, {}, {}, 0}, {{40, 2}}},
      {"a value beyond 4 bytes is nowhere", {{Number("a", 1LL << 33)}, {}, {}, 0}, {}},
  };
  for (const auto& c : cases) {
    const FindResult result = Find(c.request, files, 100);
    EXPECT_EQ(result.listed, c.expected) << c.what;
    // Holds because the cap of 100 is above every expected list; the count itself is not capped.
    EXPECT_EQ(result.count, static_cast<std::int64_t>(c.expected.size())) << c.what;
  }
}

TEST(Find, FindsTextAndNarrowsItByEachFilesOwnText) {
  const std::string hanbyeol = "\xD0\x65\xA5\xA9";  // 한별 in Johab
  const std::map<std::string, std::string> files = {
      {"a", File(100, {{5, hanbyeol}, {60, hanbyeol}, {80, "Hero"}})},
      {"b", File(100, {{5, hanbyeol}, {60, "Tori"}, {80, "Hero"}})},
  };
  EXPECT_EQ(Find({{Text("a", hanbyeol)}, {}, {}, 0}, files, 10).listed,
            (std::vector<Candidate>{{5, 4, true}, {60, 4, true}}));
  EXPECT_EQ(Find({{Text("a", hanbyeol), Text("b", hanbyeol)}, {}, {}, 0}, files, 10).listed,
            (std::vector<Candidate>{{5, 4, true}}));
  // Each file is searched for its own text at a shared position: at 60 the first save has the
  // Johab name and the second has Tori, while 5 and 80 fail in one of them.
  EXPECT_EQ(Find({{Text("a", hanbyeol), Text("b", "Tori")}, {}, {}, 0}, files, 10).listed,
            (std::vector<Candidate>{{60, 4, true}}));
  EXPECT_EQ(Find({{Text("a", "Hero")}, {}, {{"a", "b"}}, 0}, files, 10).listed,
            (std::vector<Candidate>{{80, 4, true}}));
  EXPECT_EQ(Find({{Text("a", "Nobody")}, {}, {}, 0}, files, 10).count, 0);
}

TEST(Find, NarrowsByWhatChangedOrStayedBetweenTwoSaves) {
  const std::map<std::string, std::string> files = {
      {"a", File(16, {{3, "\x01"}, {9, std::string("\x05\x00", 2)}})},
      {"b", File(16, {{3, "\x02"}, {9, std::string("\x05\x00", 2)}})},
  };
  // Without a value: every byte that changed, or at each width.
  EXPECT_EQ(Find({{}, {{"a", "b"}}, {}, 0}, files, 10).listed, (std::vector<Candidate>{{3, 1}}));
  // The one changed byte at 3 lies in two overlapping pairs, bytes 2-3 and bytes 3-4, so both
  // starts are listed.
  EXPECT_EQ(Find({{}, {{"a", "b"}}, {}, 2}, files, 10).listed, (std::vector<Candidate>{{2, 2}, {3, 2}}));
  // With a value: 5 at 9 stayed the same; at 10 and beyond nothing is 5.
  EXPECT_EQ(Find({{Number("a", 5)}, {}, {{"a", "b"}}, 0}, files, 10).listed, (std::vector<Candidate>{{9, 1}, {9, 2}}));
  EXPECT_EQ(Find({{Number("a", 5)}, {{"a", "b"}}, {}, 0}, files, 10).count, 0);
  // Of 16 single bytes just the one at 3 differs, which leaves 15 unchanged.
  EXPECT_EQ(Find({{}, {}, {{"a", "b"}}, 1}, files, 100).count, 15);
}

TEST(Find, SearchesOnlyWhatTheShortestFileHolds) {
  const std::map<std::string, std::string> files = {
      {"short", File(12, {{11, std::string("\x07\x00", 2)}})},
      {"long", File(40, {{11, std::string("\x07\x00\x00\x00", 4)}, {30, "\x07"}})},
  };
  const FindResult result = Find({{Number("short", 7), Number("long", 7)}, {}, {}, 0}, files, 10);
  EXPECT_TRUE(result.sizesDiffer);
  EXPECT_EQ(result.searched, 12);
  // 4 bytes at 11 would run past the end of the short file.
  EXPECT_EQ(result.listed, (std::vector<Candidate>{{11, 1}, {11, 2}}));
}

TEST(Find, CountsAllCandidatesAndListsOnlyTheFirst) {
  const std::map<std::string, std::string> files = {{"zeros", std::string(5000, '\0')}};
  const FindResult result = Find({{Number("zeros", 0)}, {}, {}, 0}, files, 25);
  // A width w fits at 5000 - w + 1 positions, for widths 1, 2 and 4.
  EXPECT_EQ(result.count, 5000 + 4999 + 4997);
  ASSERT_EQ(result.listed.size(), 25u);
  EXPECT_EQ(result.listed[0], (Candidate{1, 1}));
  // Each position gives three candidates here, so the first 24 entries cover positions 1 to 8 and
  // the 25th is the 1-byte one at 9.
  EXPECT_EQ(result.listed[24], (Candidate{9, 1}));
}

// Places found by looking at every position and width, the plain way.
std::vector<Candidate> EveryPlace(const FindRequest& r, const std::map<std::string, std::string>& files) {
  // A request must name at least one file in its sightings or changed pairs, or the size stays at
  // this maximum. Unchanged pairs and text are not looked at, so requests compared with this scan
  // must not use them.
  std::size_t size = SIZE_MAX;
  for (const Sighting& s : r.sightings) size = std::min(size, files.at(s.file).size());
  for (const auto& [a, b] : r.changed) size = std::min({size, files.at(a).size(), files.at(b).size()});
  std::vector<Candidate> out;
  for (std::size_t p = 0; p < size; ++p) {
    for (int w : {1, 2, 4}) {
      // The widths are a bit mask whose bits equal the widths themselves. Zero means all three
      // when a value is given, but single bytes alone when there are just changes to go by.
      if (r.widths != 0 ? !(r.widths & w) : (r.sightings.empty() && w != 1)) continue;
      if (p + static_cast<std::size_t>(w) > size) continue;
      bool keep = true;
      for (const Sighting& s : r.sightings) {
        std::uint64_t v = 0;
        // Reads lowest byte first by starting at the highest: 2C 01 gives 1, then 1 * 256 + 44 =
        // 300.
        for (int k = w - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(files.at(s.file)[p + k]);
        const std::uint64_t mask = (std::uint64_t{1} << (8 * w)) - 1;
        // Masking lets negative numbers match their two's complement bytes, -1 being FFFF in two.
        // The width check must go with it: 257 masked to one byte is 1 and would match wrongly.
        keep = keep && FitsWidth(s.number, w) && v == (static_cast<std::uint64_t>(s.number) & mask);
      }
      for (const auto& [a, b] : r.changed) keep = keep && files.at(a).compare(p, w, files.at(b), p, w) != 0;
      if (keep) out.push_back({static_cast<std::int64_t>(p) + 1, w});
    }
  }
  return out;
}

// Files of few distinct bytes (where a value's byte is everywhere) and of
// many: both ways of searching give what looking at every place gives.
TEST(Find, AgreesWithLookingAtEveryPlaceForCommonAndRareBytes) {
  // The fixed seed gives the same files on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const int alphabet : {2, 3, 256}) {
    std::map<std::string, std::string> files;
    for (const char* name : {"a", "b", "c"}) {
      std::string f(4000, '\0');
      for (char& c : f) c = static_cast<char>(random() % static_cast<unsigned>(alphabet));
      files[name] = f;
    }
    // Requests that name this shorter file must stop at 3900 bytes, the others at 4000.
    files["b"].resize(3900);
    const std::vector<FindRequest> requests = {
        {{Number("a", 0)}, {}, {}, 0},   {{Number("a", 1), Number("b", 1)}, {}, {}, 0},
        {{Number("a", 257)}, {}, {}, 2}, {{Number("a", 0), Number("c", 0)}, {{"a", "b"}}, {}, 0},
        {{}, {{"a", "c"}}, {}, 0},       {{}, {{"b", "c"}}, {}, 4},
    };
    for (const FindRequest& r : requests) {
      const std::vector<Candidate> expected = EveryPlace(r, files);
      // The cap exceeds the 12000 places that 4000 positions at three widths can give, so the
      // whole list is compared.
      const FindResult result = Find(r, files, 1u << 20);
      EXPECT_EQ(result.count, static_cast<std::int64_t>(expected.size())) << alphabet;
      EXPECT_EQ(result.listed, expected) << alphabet;
    }
  }
}

}  // namespace
}  // namespace zarn
