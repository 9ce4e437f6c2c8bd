// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/jamo_fit.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <numeric>
#include <string>

namespace fontgen {
namespace {

using Rows = std::array<std::uint16_t, 16>;

constexpr int kGlyphCount = static_cast<int>(fonts::JamoFontSize / 32);
constexpr int kNoGlyph = -1;

// Johab medial codes of the 21 vowels in Unicode order.
constexpr std::array<int, 21> kMedialCode = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                             18, 19, 20, 21, 22, 23, 26, 27, 28, 29};

// Johab final code of Unicode final index t (0 none, 1..27; Johab skips 18).
int FinalCode(int t) { return t == 0 ? 1 : t <= 16 ? t + 1 : t + 2; }

// Glyph numbers across the whole font, in storage order.
int InitialIndex(int set, int glyph) { return static_cast<int>(fonts::InitialSetOffset(set) / 32) + glyph; }
int MedialIndex(int set, int glyph) { return static_cast<int>(fonts::MedialSetOffset(set) / 32) + glyph; }
int FinalIndex(int set, int glyph) { return static_cast<int>(fonts::FinalSetOffset(set) / 32) + glyph; }

bool IsMedial(int g) { return g >= MedialIndex(0, 0) && g < FinalIndex(0, 0); }

// Position and set of a glyph as one number: equal for glyphs of one set.
int SetKey(int g) {
  if (g < MedialIndex(0, 0)) return (g - InitialIndex(0, 0)) / 20;
  if (!IsMedial(g)) return 12 + (g - FinalIndex(0, 0)) / 28;
  return 8 + (g - MedialIndex(0, 0)) / 22;
}

// The rows above the horizontal strokes of ㅗ- and ㅜ-like vowels, where the
// initial consonant stands.
constexpr int kInitialRows = 6;

std::string Utf8(char32_t cp) {
  std::string s;
  s += static_cast<char>(0xE0 | (cp >> 12));
  s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

// The fitting state: the glyph bits, which bits each glyph may set, and for
// every syllable its target, the glyphs it is composed of and its number of
// wrong pixels.
class Fitter {
 public:
  explicit Fitter(const Unifont& font)
      : glyph_(kGlyphCount), common_(kGlyphCount), own_(kGlyphCount), allowed_(kGlyphCount), users_(kGlyphCount) {
    for (int s = 0; s < SyllableCount; ++s) {
      target_.push_back(SyllableTarget(font, s).rows);
      const hantext::JamoChoice c = hantext::SelectJamoGlyphs(SyllableJohab(s));
      uses_.push_back({InitialIndex(c.initialSet, c.initialGlyph), MedialIndex(c.medialSet, c.medialGlyph),
                       c.hasFinal ? FinalIndex(c.finalSet, c.finalGlyph) : kNoGlyph});
      for (int g : uses_.back()) {
        if (g != kNoGlyph) users_[g].push_back(s);
      }
    }
    mis_.assign(SyllableCount, 0);
    for (int g = 0; g < kGlyphCount; ++g) {
      common_[g] = Common(users_[g]);
      allowed_[g].fill(users_[g].empty() ? 0 : 0xFFFF);
      // Unifont places the initial differently in some contexts that share
      // one stored initial (ㅘ- and ㅝ-like vowels with a final). A pixel fit
      // would then paint the consonant strokes that most initials have there
      // into the vowel glyph, smearing every consonant that lacks them; so a
      // vowel draws nothing beside the initial but the pixels that all its
      // syllables have (its own vertical strokes).
      if (IsMedial(g)) {
        for (int r = 0; r < kInitialRows; ++r) allowed_[g][r] &= common_[g][r];
      }
    }
  }

  // Each glyph starts as its own shape: the pixels that all syllables using
  // it share, less those that all syllables using another glyph of the same
  // set share (the other jamo of the syllable supply those).
  void StartFromCommonPixels() {
    for (int g = 0; g < kGlyphCount; ++g) {
      std::vector<int> context;
      for (int h = 0; h < kGlyphCount; ++h) {
        if (h != g && SetKey(h) == SetKey(g)) context.insert(context.end(), users_[h].begin(), users_[h].end());
      }
      const Rows shared = Common(context);
      for (int r = 0; r < 16; ++r) {
        own_[g][r] = static_cast<std::uint16_t>(common_[g][r] & ~shared[r] & allowed_[g][r]);
      }
    }
    glyph_ = own_;
    // A vowel used only after ㄱ and ㅋ (Medial sets 0 and 2) shares their
    // common strokes with every one of its syllables; its own shape is what
    // it has in common with the same vowel after the other consonants.
    for (int set : {0, 2}) {
      for (int v = 1; v < 22; ++v) {
        const int g = MedialIndex(set, v);
        const int h = MedialIndex(set + 1, v);
        for (int r = 0; r < 16; ++r) own_[g][r] &= own_[h][r];
      }
    }
    RecountWrongPixels();
  }

  // Coordinate descent on the number of wrong pixels: every row of every
  // glyph in turn takes, bit by bit, the value that is right for more of the
  // syllables where that bit decides the pixel. Repeats until stable.
  void MinimiseWrongPixels() {
    for (bool changed = true; changed;) {
      changed = false;
      for (int g = 0; g < kGlyphCount; ++g) {
        for (int r = 0; r < 16; ++r) {
          int wantOn[16] = {}, wantOff[16] = {};
          for (int s : users_[g]) {
            const std::uint16_t free = static_cast<std::uint16_t>(~Others(s, g, r));
            ForBits(free & target_[s][r], [&](int b) { ++wantOn[b]; });
            ForBits(free & ~target_[s][r], [&](int b) { ++wantOff[b]; });
          }
          std::uint16_t row = glyph_[g][r];
          for (int b = 0; b < 16; ++b) {
            if (wantOn[b] > wantOff[b] && (allowed_[g][r] & Bit(b))) row |= Bit(b);
            if (wantOn[b] < wantOff[b]) row &= static_cast<std::uint16_t>(~Bit(b));
          }
          if (row != glyph_[g][r]) {
            glyph_[g][r] = row;
            changed = true;
          }
        }
      }
    }
    RecountWrongPixels();
  }

  // Coordinate descent on weight * exact syllables - wrong pixels: flips the
  // single bit of a glyph row that gains most, until no flip gains. A flip
  // may make several syllables exact at the price of a few wrong pixels
  // elsewhere.
  void MaximiseExact(int weight) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int g = 0; g < kGlyphCount; ++g) {
        for (int r = 0; r < 16; ++r) {
          while (FlipBestBit(g, r, weight)) changed = true;
        }
      }
    }
  }

  // The same syllables from the most natural glyphs. Which of two glyphs
  // draws a pixel that both could draw is arbitrary to the fit (in 과 the
  // bar of ㅘ may sit in the glyph of ㄱ). So every glyph first takes every
  // pixel it may draw without changing a syllable (the pixels that all its
  // syllables have), then, glyph by glyph, drops those outside its own shape
  // that another glyph of each of its syllables also draws.
  void Canonicalise() {
    std::vector<Rows> composite(SyllableCount);
    for (int s = 0; s < SyllableCount; ++s) composite[s] = Compose(s).rows;
    for (int g = 0; g < kGlyphCount; ++g) {
      for (int r = 0; r < 16; ++r) {
        std::uint16_t row = allowed_[g][r];
        for (int s : users_[g]) row &= composite[s][r];
        glyph_[g][r] = row;
      }
    }
    // Vowels first, so that a pixel both a vowel and its consonant may draw
    // stays with the one whose shape it belongs to.
    std::vector<int> order(kGlyphCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_partition(order.begin(), order.end(), IsMedial);
    for (int g : order) {
      for (int r = 0; r < 16; ++r) {
        std::uint16_t removable = static_cast<std::uint16_t>(glyph_[g][r] & ~own_[g][r]);
        for (int s : users_[g]) removable &= Others(s, g, r);
        glyph_[g][r] &= static_cast<std::uint16_t>(~removable);
      }
    }
  }

  hantext::Glyph Compose(int s) const {
    hantext::Glyph out{};
    for (int g : uses_[s]) {
      if (g == kNoGlyph) continue;
      for (int r = 0; r < 16; ++r) out.rows[r] |= glyph_[g][r];
    }
    return out;
  }

  std::array<std::uint8_t, fonts::JamoFontSize> Bytes() const {
    std::array<std::uint8_t, fonts::JamoFontSize> bytes{};
    for (int g = 0; g < kGlyphCount; ++g) {
      for (int r = 0; r < 16; ++r) {
        bytes[32 * g + 2 * r] = static_cast<std::uint8_t>(glyph_[g][r] >> 8);
        bytes[32 * g + 2 * r + 1] = static_cast<std::uint8_t>(glyph_[g][r] & 0xFF);
      }
    }
    return bytes;
  }

 private:
  static std::uint16_t Bit(int b) { return static_cast<std::uint16_t>(1u << b); }

  template <typename F>
  static void ForBits(unsigned bits, F f) {
    for (bits &= 0xFFFF; bits != 0; bits &= bits - 1) f(std::countr_zero(bits));
  }

  Rows Common(const std::vector<int>& syllables) const {
    Rows rows;
    rows.fill(0xFFFF);
    for (int s : syllables) {
      for (int r = 0; r < 16; ++r) rows[r] &= target_[s][r];
    }
    return rows;
  }

  // Row r of syllable s composed without glyph g.
  std::uint16_t Others(int s, int g, int r) const {
    std::uint16_t row = 0;
    for (int h : uses_[s]) {
      if (h != kNoGlyph && h != g) row |= glyph_[h][r];
    }
    return row;
  }

  void RecountWrongPixels() {
    for (int s = 0; s < SyllableCount; ++s) {
      const hantext::Glyph c = Compose(s);
      mis_[s] = 0;
      for (int r = 0; r < 16; ++r) mis_[s] += std::popcount(static_cast<unsigned>(c.rows[r] ^ target_[s][r]));
    }
  }

  bool FlipBestBit(int g, int r, int weight) {
    int gain[16] = {};
    for (int s : users_[g]) {
      const std::uint16_t free = static_cast<std::uint16_t>(~Others(s, g, r));
      const std::uint16_t wrong = static_cast<std::uint16_t>(glyph_[g][r] ^ target_[s][r]);
      const int fixBonus = mis_[s] == 1 ? weight : 0;
      const int breakCost = mis_[s] == 0 ? weight : 0;
      ForBits(free & wrong, [&](int b) { gain[b] += 1 + fixBonus; });
      ForBits(free & ~wrong, [&](int b) { gain[b] -= 1 + breakCost; });
    }
    // Only bits the glyph may set can be switched on.
    ForBits(~(allowed_[g][r] | glyph_[g][r]), [&](int b) { gain[b] = 0; });
    const int best = static_cast<int>(std::max_element(gain, gain + 16) - gain);
    if (gain[best] <= 0) return false;
    glyph_[g][r] ^= Bit(best);
    for (int s : users_[g]) {
      if (Others(s, g, r) & Bit(best)) continue;
      mis_[s] += ((glyph_[g][r] ^ target_[s][r]) & Bit(best)) ? 1 : -1;
    }
    return true;
  }

  std::vector<Rows> target_;
  std::vector<std::array<int, 3>> uses_;
  std::vector<Rows> glyph_;
  std::vector<Rows> common_;
  std::vector<Rows> own_;
  std::vector<Rows> allowed_;
  std::vector<std::vector<int>> users_;
  std::vector<int> mis_;
};

}  // namespace

std::uint16_t SyllableJohab(int s) {
  const int initial = s / 588 + 2;
  const int medial = kMedialCode[(s % 588) / 28];
  const int final = FinalCode(s % 28);
  return static_cast<std::uint16_t>(0x8000 | initial << 10 | medial << 5 | final);
}

hantext::Glyph WideGlyph(const Unifont& font, char32_t cp) {
  const UnifontGlyph& u = GlyphOf(font, cp, 16);
  hantext::Glyph g;
  std::copy(u.rows, u.rows + 16, g.rows.begin());
  return g;
}

hantext::Glyph SyllableTarget(const Unifont& font, int s) {
  return WideGlyph(font, FirstSyllable + static_cast<char32_t>(s));
}

FitReport MeasureFit(const Unifont& font, const std::function<hantext::Glyph(int)>& compose) {
  std::vector<int> diff(SyllableCount);
  for (int s = 0; s < SyllableCount; ++s) {
    const hantext::Glyph want = SyllableTarget(font, s);
    const hantext::Glyph got = compose(s);
    for (int r = 0; r < 16; ++r) diff[s] += std::popcount(static_cast<unsigned>(want.rows[r] ^ got.rows[r]));
  }
  FitReport report;
  report.exact = static_cast<int>(std::count(diff.begin(), diff.end(), 0));
  report.meanDiff = std::accumulate(diff.begin(), diff.end(), 0.0) / SyllableCount;
  report.maxDiff = *std::max_element(diff.begin(), diff.end());
  std::vector<int> order(SyllableCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return diff[a] > diff[b]; });
  for (int k = 0; k < 12; ++k) {
    report.worst.push_back(order[k]);
    report.worstDiff.push_back(diff[order[k]]);
  }
  return report;
}

void PrintFit(const char* title, const FitReport& report) {
  std::printf("%s: %d of %d syllables exact (%.2f%%), mean %.3f differing pixels, max %d\n", title, report.exact,
              SyllableCount, 100.0 * report.exact / SyllableCount, report.meanDiff, report.maxDiff);
  std::printf("  worst:");
  for (std::size_t k = 0; k < report.worst.size(); ++k) {
    const int s = report.worst[k];
    std::printf(" %s(%04X)=%d", Utf8(FirstSyllable + static_cast<char32_t>(s)).c_str(), SyllableJohab(s),
                report.worstDiff[k]);
  }
  std::printf("\n");
}

std::array<std::uint8_t, fonts::JamoFontSize> FitJamoFont(const Unifont& font) {
  Fitter fitter(font);
  const auto report = [&](const char* stage) {
    PrintFit(stage, MeasureFit(font, [&](int s) { return fitter.Compose(s); }));
  };
  fitter.StartFromCommonPixels();
  report("common pixels");
  fitter.MinimiseWrongPixels();
  report("fewest wrong pixels");
  fitter.MaximiseExact(4);
  fitter.Canonicalise();
  report("jamo font");
  return fitter.Bytes();
}

}  // namespace fontgen
