// SPDX-License-Identifier: GPL-2.0-or-later
// Narrowing like a value scanner, against a search that looks at every
// position and encoding the plain way, on random series of saves; the kept
// candidates written and read back between the steps; state files that are
// damaged, of another game or missing; runs of differing bytes.
#include "editor/model/scan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "editor/model/scan_state.h"
#include "tests/zarn/files.h"

namespace editor::scan {
void PrintTo(const Listed& l, std::ostream* os) { *os << l.pos << "/" << l.width << (l.text ? "t" : ""); }
}  // namespace editor::scan

namespace {

namespace fs = std::filesystem;
using editor::scan::Condition;
using Mode = editor::scan::Test;

Condition C(Mode test, std::int64_t low = 0, std::int64_t high = 0, std::string text = "") {
  Condition c;
  c.test = test;
  c.low = low;
  c.high = high;
  c.text = std::move(text);
  return c;
}

// The number at `p` read the plain way: bytes least significant first,
// then the sign bit carried up.
std::int64_t Plain(const std::string& f, std::size_t p, int width, bool isSigned) {
  std::int64_t v = 0;
  for (int k = 0; k < width; ++k) v += static_cast<std::int64_t>(static_cast<unsigned char>(f[p + k])) << (8 * k);
  if (isSigned && v >= (std::int64_t{1} << (8 * width - 1))) v -= std::int64_t{1} << (8 * width);
  return v;
}

bool Meets(const Condition& c, std::int64_t before, std::int64_t now) {
  switch (c.test) {
    case Mode::Equal:
      return now == c.low;
    case Mode::Within:
      return c.low <= now && now <= c.high;
    case Mode::Increased:
      return now > before;
    case Mode::Decreased:
      return now < before;
    case Mode::Unchanged:
      return now == before;
    case Mode::Changed:
      return now != before;
    case Mode::By:
      return now - before == c.low;
    default:
      return true;
  }
}

// Every (position, encoding) that meets every step, the plain way; listed
// as (position from 1, width) once per width.
std::vector<editor::scan::Listed> Plainly(const std::vector<std::string>& files, const std::vector<Condition>& steps) {
  std::size_t n = files[0].size();
  std::set<std::pair<std::size_t, int>> alive;
  for (std::size_t p = 0; p < n; ++p) {
    for (int e = 0; e < editor::scan::EncodingCount; ++e) alive.insert({p, e});
  }
  for (std::size_t s = 0; s < steps.size(); ++s) {
    n = std::min(n, files[s].size());
    std::erase_if(alive, [&](const std::pair<std::size_t, int>& a) {
      const editor::scan::Encoding& enc = editor::scan::Encodings[a.second];
      const auto w = static_cast<std::size_t>(enc.width);
      if (a.first + w > n) return true;
      const std::int64_t now = Plain(files[s], a.first, enc.width, enc.isSigned);
      const std::int64_t before = s == 0 ? now : Plain(files[s - 1], a.first, enc.width, enc.isSigned);
      return !Meets(steps[s], before, now);
    });
  }
  std::set<std::pair<std::size_t, int>> widths;
  for (const auto& [p, e] : alive) widths.insert({p, editor::scan::Encodings[e].width});
  std::vector<editor::scan::Listed> out;
  out.reserve(widths.size());
  for (const auto& [p, w] : widths) out.push_back({static_cast<std::int64_t>(p) + 1, w, false});
  return out;
}

class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zarn-scan-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// Series of four saves of few distinct bytes (so that values repeat and
// change often) and of many, each step checked against the plain search,
// once in memory and once through a state file written and read between
// the steps.
TEST_F(Scan, EveryModeAgreesWithThePlainSearchOnRandomSeries) {
  std::mt19937 random(11);
  const std::vector<std::vector<Condition>> series = {
      {C(Mode::Every), C(Mode::Increased), C(Mode::Decreased), C(Mode::Unchanged)},
      {C(Mode::Every), C(Mode::Changed), C(Mode::By, 1), C(Mode::Within, -3, 3)},
      {C(Mode::Equal, 1), C(Mode::Unchanged), C(Mode::Increased), C(Mode::Changed)},
      {C(Mode::Within, 0, 2), C(Mode::By, -1), C(Mode::Equal, 0), C(Mode::Decreased)},
      {C(Mode::Equal, -1), C(Mode::Changed), C(Mode::Within, 200, 70000), C(Mode::Unchanged)},
  };
  for (const unsigned alphabet : {2u, 3u, 256u}) {
    for (const auto& steps : series) {
      std::vector<std::string> files;
      std::string f(3000, '\0');
      for (char& c : f) c = static_cast<char>(random() % alphabet);
      for (int s = 0; s < 4; ++s) {
        // Each save changes a quarter of the bytes of the one before; the
        // third is shorter.
        for (char& c : f) {
          if (random() % 4 == 0) c = static_cast<char>(random() % alphabet);
        }
        files.push_back(s == 2 ? f.substr(0, 2900) : f);
      }
      for (const bool kept : {false, true}) {
        std::optional<editor::scan::Candidates> c;
        std::optional<editor::scan::KeptCandidates> file;
        for (std::size_t s = 0; s < steps.size(); ++s) {
          c = c ? editor::scan::Narrow(*c, files[s], steps[s]) : editor::scan::Start(files[s], steps[s]);
          if (kept) {
            editor::scan::SaveCandidates(Path("state"), "game", *c);
            file.emplace(editor::scan::LoadCandidates(Path("state"), "game"));
            ASSERT_TRUE(file->candidates) << file->note;
            c = std::move(file->candidates);
          }
          const std::vector<Condition> upTo(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(s) + 1);
          const std::vector<editor::scan::Listed> expected = Plainly(files, upTo);
          const editor::scan::Tally tally = editor::scan::Count(*c, 1u << 20);
          ASSERT_EQ(tally.count, static_cast<std::int64_t>(expected.size()))
              << "alphabet " << alphabet << ", step " << s << (kept ? ", kept" : "");
          ASSERT_EQ(tally.listed, expected) << "alphabet " << alphabet << ", step " << s;
          // Listing only the first few still counts them all.
          const editor::scan::Tally few = editor::scan::Count(*c, 7);
          ASSERT_EQ(few.count, tally.count) << "alphabet " << alphabet << ", step " << s;
          ASSERT_EQ(few.listed,
                    std::vector<editor::scan::Listed>(
                        expected.begin(), expected.begin() + std::min<std::ptrdiff_t>(7, std::ssize(expected))));
        }
      }
    }
  }
}

// A text is found where it is, and then where each later save holds its
// own text; bytes compared as changed or unchanged over the longest text.
TEST_F(Scan, TextsNarrowByEachSavesOwnText) {
  std::string a(200, '.'), b(200, '.'), c(200, '.');
  a.replace(10, 4, "Aria");
  a.replace(50, 4, "Aria");
  b.replace(10, 6, "Tobias");
  b.replace(50, 4, "Aria");
  c = b;
  c[15] = '!';
  editor::scan::Candidates found = editor::scan::Start(a, C(Mode::Text, 0, 0, "Aria"));
  EXPECT_EQ(editor::scan::Count(found, 10).listed, (std::vector<editor::scan::Listed>{{11, 4, true}, {51, 4, true}}));
  // Text places are kept in a state file as number places are.
  editor::scan::SaveCandidates(Path("text"), "game", found);
  editor::scan::KeptCandidates kept = editor::scan::LoadCandidates(Path("text"), "game");
  ASSERT_TRUE(kept.candidates) << kept.note;
  EXPECT_EQ(editor::scan::Count(*kept.candidates, 10).listed, editor::scan::Count(found, 10).listed);
  found = editor::scan::Narrow(*kept.candidates, b, C(Mode::Text, 0, 0, "Tobias"));
  EXPECT_EQ(editor::scan::Count(found, 10).listed, (std::vector<editor::scan::Listed>{{11, 6, true}}));
  EXPECT_EQ(editor::scan::Count(editor::scan::Narrow(found, c, C(Mode::Changed)), 10).count, 1);
  EXPECT_EQ(editor::scan::Count(editor::scan::Narrow(found, c, C(Mode::Unchanged)), 10).count, 0);
}

// A state file that cannot be trusted is set aside beside itself with a
// note and gives no candidates; a missing one gives none and no note.
TEST_F(Scan, AStateFileThatIsDamagedOrForeignIsSetAside) {
  const std::string save(1000, '\x07');
  editor::scan::SaveCandidates(Path("good"), "my game", editor::scan::Start(save, C(Mode::Equal, 7)));
  const std::string good = zarn_test::Slurp(Path("good"));
  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x10;
  std::string otherVersion = good;
  otherVersion[8] = 9;
  const struct {
    const char* what;
    std::string bytes;
    const char* identity;
    const char* because;
  } cases[] = {
      {"empty", "", "my game", "no file of candidates"},
      {"garbage", "not a state file at all, just words", "my game", "no file of candidates"},
      {"cut short", good.substr(0, good.size() - 20), "my game", "damaged"},
      {"one bit flipped", flipped, "my game", "damaged"},
      {"another version", otherVersion, "my game", "damaged"},
      {"another game", good, "your game", "another game"},
  };
  for (const auto& c : cases) {
    zarn_test::Spit(Path("state"), c.bytes);
    const editor::scan::KeptCandidates kept = editor::scan::LoadCandidates(Path("state"), c.identity);
    EXPECT_FALSE(kept.candidates) << c.what;
    EXPECT_NE(kept.note.find(c.because), std::string::npos) << c.what << ": " << kept.note;
    EXPECT_NE(kept.note.find("state.bad"), std::string::npos) << kept.note;
    EXPECT_FALSE(fs::exists(Path("state"))) << c.what;
    EXPECT_EQ(zarn_test::Slurp(Path("state.bad")), c.bytes) << c.what;
  }
  const editor::scan::KeptCandidates missing = editor::scan::LoadCandidates(Path("nothing"), "my game");
  EXPECT_FALSE(missing.candidates);
  EXPECT_TRUE(missing.note.empty());
  const editor::scan::KeptCandidates kept = editor::scan::LoadCandidates(Path("good"), "my game");
  ASSERT_TRUE(kept.candidates);
  // Every byte holds 7 in one byte; no two of them hold 7 in two.
  EXPECT_EQ(editor::scan::Count(*kept.candidates, 0).count, 1000);
}

// Runs planted in a file: at the start, in the middle, two bytes apart,
// at the very end, and a longer second file.
// Every start of each string the plain way, at most cap + 1 of them.
std::vector<std::uint64_t> PlainStarts(const std::string& hay, const std::string& needle, std::size_t cap) {
  std::vector<std::uint64_t> starts;
  for (std::size_t p = 0; !needle.empty() && p + needle.size() <= hay.size() && starts.size() <= cap; ++p) {
    if (hay.compare(p, needle.size(), needle) == 0) starts.push_back(p);
  }
  return starts;
}

TEST(FindEach, FindsEveryStringOfOnePassAsThePlainSearchDoes) {
  std::mt19937 random(9);
  // Files around the sizes of a block (16 or 32 starts) and of a group of
  // eight blocks (128 or 256), over alphabets of 2 and 4 bytes so that first and last bytes
  // agree often and the strings are found often, near both ends too.
  for (const std::size_t size : {0, 1, 7, 31, 32, 33, 40, 127, 128, 129, 160, 255, 256, 257, 300, 600, 5000}) {
    for (const unsigned alphabet : {2u, 4u}) {
      std::string hay(size, '\0');
      for (char& c : hay) c = static_cast<char>('a' + random() % alphabet);
      // One string, two, and more than one pass takes (16), of lengths 1
      // to 9 (and one empty, one longer than the file), each with a cap.
      for (const std::size_t count : {1u, 2u, 5u, 19u}) {
        std::vector<editor::scan::Sought> sought;
        for (std::size_t k = 0; k < count; ++k) {
          std::string bytes(k == 3 ? 0 : k == 4 ? size + 1 : 1 + random() % 9, '\0');
          for (char& c : bytes) c = static_cast<char>('a' + random() % alphabet);
          const std::size_t caps[] = {0, 1, 3, 40, SIZE_MAX};
          sought.push_back({bytes, caps[random() % std::size(caps)], {}});
        }
        editor::scan::FindEach(hay, sought);
        for (const editor::scan::Sought& s : sought) {
          EXPECT_EQ(s.starts, PlainStarts(hay, s.bytes, s.cap))
              << "size " << size << ", " << count << " strings, '" << s.bytes << "', cap " << s.cap;
        }
      }
    }
  }
}

TEST(FindEach, StartLooksForMoreStringsInItsOwnPass) {
  std::mt19937 random(10);
  std::string hay(3000, '\0');
  for (char& c : hay) c = static_cast<char>(random() % 3);
  const std::vector<std::string> more = {std::string("\x01\x02", 2), std::string("\x00\x00\x01", 3)};
  for (const Condition& c : {C(Mode::Equal, 0x0201), C(Mode::Text, 0, 0, std::string("\x02\x00\x01", 3)),
                             C(Mode::Within, 1, 2), C(Mode::Every)}) {
    std::vector<editor::scan::Sought> also = {{more[0], SIZE_MAX, {}}, {more[1], SIZE_MAX, {}}};
    const editor::scan::Tally with = editor::scan::Count(editor::scan::Start(hay, c, &also), SIZE_MAX);
    EXPECT_EQ(with.listed, editor::scan::Count(editor::scan::Start(hay, c), SIZE_MAX).listed);
    for (std::size_t k = 0; k < more.size(); ++k) EXPECT_EQ(also[k].starts, PlainStarts(hay, more[k], SIZE_MAX));
  }
}

TEST(DifferingRuns, FindsPlantedRuns) {
  std::mt19937 random(5);
  std::string a(5000, '\0');
  for (char& c : a) c = static_cast<char>(random());
  std::string b = a;
  const std::vector<editor::scan::Run> planted = {{0, 3}, {100, 1}, {103, 70}, {4097, 64}, {4999, 1}};
  for (const editor::scan::Run& r : planted) {
    for (std::uint64_t p = r.pos; p < r.pos + r.length; ++p) b[p] = static_cast<char>(~b[p]);
  }
  auto same = [](const std::vector<editor::scan::Run>& x, const std::vector<editor::scan::Run>& y) {
    return std::equal(
        x.begin(), x.end(), y.begin(), y.end(),
        [](const editor::scan::Run& l, const editor::scan::Run& r) { return l.pos == r.pos && l.length == r.length; });
  };
  EXPECT_TRUE(same(editor::scan::DifferingRuns(a, b), planted));
  EXPECT_TRUE(editor::scan::DifferingRuns(a, a).empty());
  std::vector<editor::scan::Run> longer = planted;
  longer.back().length += 10;  // the extra bytes join the run at the end
  EXPECT_TRUE(same(editor::scan::DifferingRuns(a, b + std::string(10, 'x')), longer));
  std::vector<editor::scan::Run> shorter(planted.begin(), planted.end() - 1);
  shorter.push_back({4900, 100});
  EXPECT_TRUE(same(editor::scan::DifferingRuns(a.substr(0, 4900), b), shorter));
}

}  // namespace
