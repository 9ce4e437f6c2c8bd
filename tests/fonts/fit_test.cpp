// SPDX-License-Identifier: GPL-2.0-or-later
// How well the committed jamo font reproduces Unifont's syllables, weighted
// by the committed syllable counts, and the areas its glyphs keep to.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <string_view>

#include "fonts/fonts.h"
#include "hantext/glyph.h"
#include "tools/fontgen/counts.h"
#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/strokes.h"
#include "tools/fontgen/unifont.h"

namespace {

constexpr const char* kUnifont = "/usr/share/unifont/unifont.hex";
const std::string kCounts = std::string(ZARN_SOURCE_DIR) + "/tools/fontgen/syllable-counts.txt";

class CommittedFont : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kUnifont)) return;
    unifont_ = new fontgen::Unifont(fontgen::ReadUnifont(kUnifont));
    counts_ = new fontgen::SyllableCounts(fontgen::ReadSyllableCounts(kCounts));
  }
  static void TearDownTestSuite() {
    delete unifont_;
    delete counts_;
  }
  void SetUp() override {
    if (!unifont_) GTEST_SKIP() << kUnifont << " not installed";
  }
  static fontgen::Unifont* unifont_;
  static fontgen::SyllableCounts* counts_;
};
fontgen::Unifont* CommittedFont::unifont_ = nullptr;
fontgen::SyllableCounts* CommittedFont::counts_ = nullptr;

hantext::Glyph Composed(std::uint16_t code) {
  hantext::Glyph g{};
  hantext::ComposeGlyph(code, g);
  return g;
}

hantext::Glyph Stored(std::size_t offset) {
  hantext::Glyph g;
  const auto font = fonts::JamoFont();
  for (int r = 0; r < 16; ++r)
    g.rows[r] = static_cast<std::uint16_t>(font[offset + 2 * r] << 8 | font[offset + 2 * r + 1]);
  return g;
}

bool Lit(const hantext::Glyph& g, int r, int c) { return (g.rows[r] >> (15 - c)) & 1; }

// The figures the fit reached when the font was made: a font that falls
// below them has lost ground (the selection rules and the areas keep the
// fit from the targets; see the README's Fonts section).
TEST_F(CommittedFont, FiguresReachWhatTheFitMeasured) {
  const fontgen::FitReport r =
      fontgen::MeasureFit(*unifont_, *counts_, [](int s) { return Composed(fontgen::SyllableJohab(s)); });
  EXPECT_GE(r.weightedExact, 0.8924);
  EXPECT_LE(r.weightedMean, 0.697);
  EXPECT_GE(r.ksExact, 1911);
  EXPECT_LE(r.ksWorst, 52);
  EXPECT_LE(r.frequentOff.size(), 10u);
  EXPECT_LE(r.meanDiff, 7.04);
  EXPECT_GE(r.exact, 7999);
}

// The strokes of all 11,172 syllables: no more syllables lose, add or
// double a stroke than when the font was made. The fit reached no doubled
// stroke anywhere; of the syllables that still lose one, 38 (11 of them in
// KS X 1001) cannot keep theirs under the selection rules, and of the KS
// X 1001 syllables that add one, 쿤 큔 퀀 퀸 cannot but add it while 쿡 큘 퀄
// 퀵 and the like keep theirs (README, Fonts).
TEST_F(CommittedFont, StrokesReachWhatTheFitMeasured) {
  const fontgen::FitReport r =
      fontgen::MeasureFit(*unifont_, *counts_, [](int s) { return Composed(fontgen::SyllableJohab(s)); });
  EXPECT_LE(r.strokeFigures.lost, 57);
  EXPECT_LE(r.strokeFigures.added, 45);
  EXPECT_EQ(r.strokeFigures.doubled, 0);
  EXPECT_LE(r.ksStrokeFigures.lost, 11);
  EXPECT_LE(r.ksStrokeFigures.added, 5);
  EXPECT_EQ(r.ksStrokeFigures.doubled, 0);
}

// Words whose syllables once read as others because a vowel's bar was
// missing (윙크 read 잉크, 쉰다 신다): every syllable keeps, adds and doubles
// no stroke.
TEST_F(CommittedFont, WordsKeepEveryStroke) {
  const char32_t* words[] = {U"윙크", U"쉰다", U"뒷면", U"웹",   U"윗옷", U"귓속", U"휩쓸다",
                             U"뛴다", U"웬일", U"뉜다", U"쉽다", U"원",   U"뭘",   U"귀"};
  for (const char32_t* word : words) {
    for (const char32_t* c = word; *c; ++c) {
      const int s = static_cast<int>(*c - fontgen::FirstSyllable);
      const fontgen::StrokeErrors e =
          fontgen::CompareStrokes(fontgen::SyllableTarget(*unifont_, s), Composed(fontgen::SyllableJohab(s)));
      EXPECT_EQ(e, fontgen::StrokeErrors{})
          << "syllable U+" << std::hex << static_cast<unsigned>(*c) << std::dec << ": lost " << e.lost << ", added "
          << e.added << ", doubled " << e.doubled;
    }
  }
}

// Syllables whose stems or consonants were once drawn two pixels thick (the
// ㅋ of 콩 and 퀀 with a second stem beside its own, blotted 뭘 and 튄): none
// has a 2 x 2 block of lit pixels that Unifont's syllable does not have.
TEST_F(CommittedFont, StrokesAreDrawnOnePixelThick) {
  const auto block = [](const hantext::Glyph& g, int r, int c) {
    return Lit(g, r, c) && Lit(g, r, c + 1) && Lit(g, r + 1, c) && Lit(g, r + 1, c + 1);
  };
  for (const char32_t c : std::u32string_view(U"콩클큰쿤쿡큘퀀퀸뭘쥔뤘붤튄뉜")) {
    const int s = static_cast<int>(c - fontgen::FirstSyllable);
    const hantext::Glyph want = fontgen::SyllableTarget(*unifont_, s);
    const hantext::Glyph got = Composed(fontgen::SyllableJohab(s));
    for (int r = 0; r < 15; ++r) {
      for (int k = 0; k < 15; ++k) {
        EXPECT_FALSE(block(got, r, k) && !block(want, r, k))
            << "syllable U+" << std::hex << static_cast<unsigned>(c) << std::dec << " row " << r << " column " << k;
      }
    }
  }
}

// Each glyph draws only in the area its jamo owns: initials and finals in
// their set's area; vowels outside the areas of every consonant they are
// composed with, save for strokes that all their syllables have.
TEST_F(CommittedFont, EveryGlyphKeepsToItsArea) {
  struct Use {
    hantext::Glyph common;
    std::array<std::uint16_t, 16> taken{};
    bool used = false;
  };
  std::array<std::array<Use, 22>, 4> medial{};
  for (int s = 0; s < fontgen::SyllableCount; ++s) {
    const hantext::JamoChoice c = hantext::SelectJamoGlyphs(fontgen::SyllableJohab(s));
    Use& u = medial[c.medialSet][c.medialGlyph];
    const hantext::Glyph target = fontgen::SyllableTarget(*unifont_, s);
    if (!u.used) u.common.rows.fill(0xFFFF);
    u.used = true;
    for (int r = 0; r < 16; ++r) {
      u.common.rows[r] &= target.rows[r];
      for (int col = 0; col < 16; ++col) {
        const bool taken =
            fontgen::InitialArea(c.initialSet, r, col) || (c.hasFinal && fontgen::FinalArea(c.finalSet, r, col));
        if (taken) u.taken[r] |= static_cast<std::uint16_t>(0x8000u >> col);
      }
    }
  }
  // A consonant glyph: nothing lit outside the area of its set.
  const auto keepsTo = [](const char* what, int set, std::size_t offset, int glyphs, bool (*area)(int, int, int)) {
    for (int g = 1; g < glyphs; ++g) {
      const hantext::Glyph glyph = Stored(offset + 32u * g);
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
          EXPECT_FALSE(Lit(glyph, r, c) && !area(set, r, c))
              << what << " set " << set << " glyph " << g << " row " << r << " column " << c;
        }
      }
    }
  };
  for (int set = 0; set < 8; ++set) keepsTo("initial", set, fonts::InitialSetOffset(set), 20, fontgen::InitialArea);
  for (int set = 0; set < 4; ++set) {
    keepsTo("final", set, fonts::FinalSetOffset(set), 28, fontgen::FinalArea);
    for (int g = 1; g < 22; ++g) {
      const Use& u = medial[set][g];
      ASSERT_TRUE(u.used);
      const hantext::Glyph glyph = Stored(fonts::MedialSetOffset(set) + 32u * g);
      for (int r = 0; r < 16; ++r) {
        const auto stray = static_cast<std::uint16_t>(glyph.rows[r] & u.taken[r] & ~u.common.rows[r]);
        EXPECT_EQ(stray, 0) << "medial set " << set << " glyph " << g << " row " << r << " draws in a consonant's area";
      }
    }
  }
}

// The areas split the cell: for each initial set and final set, no pixel
// belongs to both, so no stroke can be claimed by two jamo.
TEST(JamoAreas, InitialAndFinalAreasDoNotOverlap) {
  for (int i = 5; i < 8; ++i) {
    for (int f = 0; f < 4; ++f) {
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
          EXPECT_FALSE(fontgen::InitialArea(i, r, c) && fontgen::FinalArea(f, r, c))
              << "initial set " << i << " final set " << f << " row " << r << " column " << c;
        }
      }
    }
  }
}

}  // namespace
