// SPDX-License-Identifier: GPL-2.0-or-later
// The committed font files are exactly what the generator makes from the
// installed GNU Unifont.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/fonts.h"
#include "hantext/glyph.h"
#include "tools/fontgen/counts.h"
#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/unifont.h"

namespace {

constexpr const char* kUnifont = "/usr/share/unifont/unifont.hex";

std::vector<char> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Generator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kUnifont)) GTEST_SKIP() << kUnifont << " not installed";
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-fontgen-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  int Run(const std::string& args) {
    const std::string command = std::string(ZARN_FONTGEN) + " " + args + " > " + (dir_ / "log").string();
    return std::system(command.c_str());
  }
  std::filesystem::path dir_;
};

TEST_F(Generator, RegeneratedFilesEqualTheCommittedOnes) {
  ASSERT_EQ(Run(dir_.string()), 0) << "zarn-fontgen failed";
  for (const char* name : {"jamo.fnt", "symbol.fnt", "single.fnt", "ks2johab.tbl"}) {
    const std::vector<char> made = ReadAll(dir_ / name);
    const std::vector<char> committed = ReadAll(std::filesystem::path(ZARN_SOURCE_DIR) / "fonts" / name);
    ASSERT_FALSE(committed.empty()) << name;
    EXPECT_TRUE(made == committed) << "fonts/" << name
                                   << " differs from the generator's output; run zarn-fontgen fonts";
  }
}

TEST_F(Generator, CountsTableIsWhatTheDictionaryGives) {
  if (!std::filesystem::exists(ZARN_KOREAN_DICTIONARY)) GTEST_SKIP() << ZARN_KOREAN_DICTIONARY << " not installed";
  const auto made = dir_ / "counts.txt";
  ASSERT_EQ(Run(std::string("--dictionary ") + ZARN_KOREAN_DICTIONARY + " --count-syllables " + made.string()), 0);
  const std::vector<char> committed =
      ReadAll(std::filesystem::path(ZARN_SOURCE_DIR) / "tools" / "fontgen" / "syllable-counts.txt");
  ASSERT_FALSE(committed.empty());
  EXPECT_TRUE(ReadAll(made) == committed) << "tools/fontgen/syllable-counts.txt differs; run zarn-fontgen "
                                             "--count-syllables tools/fontgen/syllable-counts.txt";
}

// A malformed counts table stops the generator with the file and line.
TEST_F(Generator, MalformedCountsAreReportedByLine) {
  const char* cases[] = {"가 12x\n", "가12\n", "a 12\n", "가 0\n", "가 -3\n", "ㄱ 5\n", "가 \n"};
  for (const char* line : cases) {
    SCOPED_TRACE(line);
    const auto table = dir_ / "bad.txt";
    std::ofstream(table) << "# comment\n\xea\xb0\x81 7\n" << line;
    const auto err = dir_ / "err";
    EXPECT_EQ(Run("--counts " + table.string() + " --sheet " + (dir_ / "s.png").string() + " 2>" + err.string()), 256);
    const std::vector<char> text = ReadAll(err);
    EXPECT_NE(std::string(text.begin(), text.end()).find("bad.txt:3:"), std::string::npos);
  }
}

// The committed font is one solution of the bound's integer program: with
// its pixels and z = 1 for its exact syllables every constraint holds, and
// the objective is the occurrences it draws exactly. A model that left out
// a glyph's pixels, or mixed up which glyphs a syllable uses, fails here.
TEST_F(Generator, BoundModelAdmitsTheCommittedFont) {
  const auto lp = dir_ / "bound.lp";
  ASSERT_EQ(Run("--bound-model " + lp.string()), 0);
  std::ifstream in(lp);
  const auto font = fonts::JamoFont();
  const auto value = [&](const std::string& name, const std::set<long>& exact) -> long {
    if (name[0] == 'z') return exact.contains(std::stol(name.substr(1))) ? 1 : 0;
    int g, r, c;
    EXPECT_EQ(std::sscanf(name.c_str(), "x%d_%d_%d", &g, &r, &c), 3) << name;
    return (font[32 * g + 2 * r + c / 8] >> (7 - c % 8)) & 1;
  };
  std::string line, objective;
  std::getline(in, line);
  ASSERT_EQ(line, "Maximize");
  std::getline(in, objective);
  // Exact syllables: every syllable named in the objective whose composed
  // glyph is Unifont's.
  const fontgen::Unifont unifont = fontgen::ReadUnifont(kUnifont);
  std::set<long> exact;
  long total = 0, drawn = 0;
  std::istringstream terms(objective.substr(objective.find(':') + 1));
  for (std::string plus, weight, z; terms >> plus >> weight >> z;) {
    const int s = std::stoi(z.substr(1));
    hantext::Glyph g{};
    hantext::ComposeGlyph(fontgen::SyllableJohab(s), g);
    total += std::stol(weight);
    if (g.rows == fontgen::SyllableTarget(unifont, s).rows) {
      exact.insert(s);
      drawn += std::stol(weight);
    }
  }
  EXPECT_EQ(total, 334555);
  std::getline(in, line);
  ASSERT_EQ(line, "Subject To");
  int constraints = 0;
  while (std::getline(in, line) && line != "Binary") {
    std::istringstream row(line);
    std::string label, name;
    row >> label;
    long sum = 0;
    for (int k = 1; row >> name;) {
      if (name == "+" || name == "-") {
        k = name == "+" ? 1 : -1;
        continue;
      }
      if (name == "<=" || name == "=") {
        long bound;
        row >> bound;
        EXPECT_TRUE(name == "=" ? sum == bound : sum <= bound) << line;
        break;
      }
      sum += k * value(name, exact);
      k = 1;
    }
    ++constraints;
  }
  EXPECT_GT(constraints, 100000);
  EXPECT_GT(drawn, 0.89 * total);
}

TEST_F(Generator, SheetIsAPngOfAllSyllables) {
  const auto path = dir_ / "sheet.png";
  ASSERT_EQ(Run("--sheet " + path.string()), 0) << "zarn-fontgen --sheet failed";
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
  const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  // 16-pixel cells: every one of the 11172 syllables needs a cell, and
  // the 300 frequent ones three times larger, each beside Unifont's.
  EXPECT_GE((width / 16) * (height / 16), 11172 + 300 * 2 * 9);
  // The first line of the frequent section: the 16 most frequent syllables,
  // each 48 pixels square and composed, then at 52 pixels to its right as
  // Unifont draws it; 112 pixels from one pair to the next. Composed pixels
  // that Unifont lacks, or the other way round, are coloured, not black.
  const auto at = [&](int x, int y) {
    const png_byte* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return p[0] == 255 && p[1] == 255 && p[2] == 255 ? 'w' : p[0] == 0 && p[1] == 0 && p[2] == 0 ? 'k' : 'c';
  };
  const fontgen::Unifont unifont = fontgen::ReadUnifont(kUnifont);
  const std::vector<int> order = fontgen::ByFrequency(
      fontgen::ReadSyllableCounts(std::string(ZARN_SOURCE_DIR) + "/tools/fontgen/syllable-counts.txt"));
  for (int k = 0; k < 16; ++k) {
    hantext::Glyph got{};
    hantext::ComposeGlyph(fontgen::SyllableJohab(order[k]), got);
    const hantext::Glyph want = fontgen::SyllableTarget(unifont, order[k]);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const bool g = (got.rows[r] >> (15 - c)) & 1, w = (want.rows[r] >> (15 - c)) & 1;
        const char composed = g && w ? 'k' : g || w ? 'c' : 'w';
        ASSERT_EQ(at(112 * k + 3 * c + 1, 3 * r + 1), composed) << "pair " << k << " row " << r << " column " << c;
        ASSERT_EQ(at(112 * k + 52 + 3 * c + 1, 3 * r + 1), w ? 'k' : 'w') << "pair " << k << " row " << r;
      }
    }
  }
}

TEST_F(Generator, MissingUnifontIsReportedByName) {
  EXPECT_NE(Run("--unifont " + (dir_ / "none.hex").string() + " " + dir_.string() + " 2>" + (dir_ / "err").string()),
            0);
  const std::vector<char> err = ReadAll(dir_ / "err");
  EXPECT_NE(std::string(err.begin(), err.end()).find("none.hex"), std::string::npos);
}

}  // namespace
