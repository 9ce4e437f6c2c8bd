// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/jamo_fit.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <numeric>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "tools/fontgen/strokes.h"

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

bool IsInitial(int g) { return g < MedialIndex(0, 0); }
bool IsMedial(int g) { return g >= MedialIndex(0, 0) && g < FinalIndex(0, 0); }

int InitialSetOf(int g) { return g / 20; }
int MedialSetOf(int g) { return (g - MedialIndex(0, 0)) / 22; }
int FinalSetOf(int g) { return (g - FinalIndex(0, 0)) / 28; }

// Position and set of a glyph as one number: equal for glyphs of one set.
int SetKey(int g) {
  if (IsInitial(g)) return InitialSetOf(g);
  if (IsMedial(g)) return 8 + MedialSetOf(g);
  return 12 + FinalSetOf(g);
}

// The consonants' areas of the 16 x 16 cell, as rows and columns (both
// ends included). The cell is split between the jamo of a syllable: the
// initial owns its area, the final owns its area, and the vowel owns the
// rest. A glyph draws nothing outside what it owns, with one exception: a
// vowel may draw in a consonant's area the pixels of its own strokes that
// every syllable it is used in has (the long stem of ㅏ or ㅘ passing the
// consonant). So no vowel glyph paints a consonant's stroke and no
// consonant glyph carries a piece of a vowel, and each lone jamo, which is
// one glyph alone, shows that jamo only.
struct Rect {
  int row0, row1, col0, col1;
};
using Area = std::vector<Rect>;

//   Initial set 0, beside a vertical vowel:   columns 0..9 of every row
//   Initial set 1, above ㅗ ㅛ ㅡ:              rows 0..8; row 9 columns 0..3 and
//                                             10..15; row 10 columns 10..15
//                                             (the stems of ㅗ ㅛ rise into rows 9
//                                             and 10 at columns 4..9)
//   Initial set 2, above ㅜ ㅠ:                 rows 0..9
//   Initial set 3, with ㅘ ㅙ ㅚ ㅢ:            rows 0..9, columns 0..10
//   Initial set 4, with ㅝ ㅞ ㅟ:               rows 0..9, columns 0..11
//   Initial set 5, vertical vowel and final:  rows 0..9, columns 0..8
//   Initial set 6, horizontal vowel, final:   rows 0..5; row 6 columns 10..15
//   Initial set 7, compound vowel and final:  rows 0..6, columns 0..9
//   Final sets 0..3, under every vowel:       rows 10..15
const Area kInitialArea[8] = {
    {{0, 15, 0, 9}},
    {{0, 8, 0, 15}, {9, 9, 0, 3}, {9, 10, 10, 15}},
    {{0, 9, 0, 15}},
    {{0, 9, 0, 10}},
    {{0, 9, 0, 11}},
    {{0, 9, 0, 8}},
    {{0, 5, 0, 15}, {6, 6, 10, 15}},
    {{0, 6, 0, 9}},
};
const Area kFinalArea[4] = {{{10, 15, 0, 15}}, {{10, 15, 0, 15}}, {{10, 15, 0, 15}}, {{10, 15, 0, 15}}};

bool Inside(const Area& area, int r, int c) {
  for (const Rect& a : area) {
    if (r >= a.row0 && r <= a.row1 && c >= a.col0 && c <= a.col1) return true;
  }
  return false;
}

Rows AreaRows(const Area& a) {
  Rows rows{};
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 16; ++c) {
      if (Inside(a, r, c)) rows[r] |= static_cast<std::uint16_t>(0x8000u >> c);
    }
  }
  return rows;
}

// What one stroke lost, added or doubled costs: more than all the pixels of
// every syllable together, so that no glyph gives up a stroke for pixels.
constexpr double kStrokePenalty = 1e9;

// What each 2 x 2 block of lit pixels that Unifont does not have costs, as
// wrong pixels of its syllable: a stroke drawn two pixels thick reads as a
// heavy stem, so that thinning it is worth a pixel or so more off.
constexpr double kThickPenalty = 2;

// Every syllable counts at least this much, so that the rare ones, which
// the counts do not see at all, still pull their glyphs to their shapes.
constexpr double kFloorWeight = 1;

std::string Utf8(char32_t cp) {
  std::string s;
  s += static_cast<char>(0xE0 | (cp >> 12));
  s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (cp & 0x3F));
  return s;
}

// The fitting state: the glyph bits, which bits each glyph may set, and for
// every syllable its target, weight, the glyphs it is composed of and its
// number of wrong pixels.
class Fitter {
 public:
  Fitter(const Unifont& font, const SyllableCounts& counts)
      : glyph_(kGlyphCount), common_(kGlyphCount), own_(kGlyphCount), allowed_(kGlyphCount), users_(kGlyphCount) {
    for (int s = 0; s < SyllableCount; ++s) {
      target_.push_back(SyllableTarget(font, s).rows);
      targetStrokes_.push_back(Strokes(SyllableTarget(font, s)));
      weight_.push_back(static_cast<double>(counts[s]) + kFloorWeight);
      const hantext::JamoChoice c = hantext::SelectJamoGlyphs(SyllableJohab(s));
      uses_.push_back({InitialIndex(c.initialSet, c.initialGlyph), MedialIndex(c.medialSet, c.medialGlyph),
                       c.hasFinal ? FinalIndex(c.finalSet, c.finalGlyph) : kNoGlyph});
      for (int g : uses_.back()) {
        if (g != kNoGlyph) users_[g].push_back(s);
      }
    }
    mis_.assign(SyllableCount, 0);
    strokes_.assign(SyllableCount, 0);
    for (int g = 0; g < kGlyphCount; ++g) common_[g] = Common(users_[g]);
    for (int g = 0; g < kGlyphCount; ++g) allowed_[g] = users_[g].empty() ? Rows{} : Allowed(g);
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
    Recount();
  }

  // Coordinate descent on the weight of wrong pixels: every row of every
  // glyph in turn takes, bit by bit, the value that is right for the larger
  // weight of the syllables where that bit decides the pixel. Repeats until
  // stable.
  void MinimiseWrongPixels() {
    for (bool changed = true; changed;) {
      changed = false;
      for (int g = 0; g < kGlyphCount; ++g) {
        for (int r = 0; r < 16; ++r) {
          double wantOn[16] = {}, wantOff[16] = {};
          for (int s : users_[g]) {
            const std::uint16_t free = static_cast<std::uint16_t>(~Others(s, g, r));
            ForBits(free & target_[s][r], [&](int b) { wantOn[b] += weight_[s]; });
            ForBits(free & ~target_[s][r], [&](int b) { wantOff[b] += weight_[s]; });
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
    Recount();
  }

  // Coordinate descent on bonus * weight of exact syllables - weight of
  // wrong pixels: flips the single bit of a glyph row that gains most,
  // until no flip gains. A flip may make a frequent syllable exact at the
  // price of a wrong pixel in rarer ones.
  void MaximiseExact(double bonus) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int g = 0; g < kGlyphCount; ++g) {
        for (int r = 0; r < 16; ++r) {
          while (FlipBestBit(g, r, bonus)) changed = true;
        }
      }
    }
  }

  // Local search with larger moves: for each syllable, heaviest first, sets
  // every pixel its glyphs may draw to what the syllable needs, and keeps
  // the change when it lowers the weight of wrong pixels plus bonus times
  // the weight of syllables that are not exact. Single bit flips cannot
  // move a consonant as a whole; this can, so a glyph shared by syllables
  // that want it in two places takes one of the places instead of a blend.
  void MakeSyllablesExact(double bonus, double strokePenalty) {
    std::vector<int> order(SyllableCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight_[a] > weight_[b]; });
    for (int s : order) {
      if (mis_[s] == 0) continue;
      Move move = ExactMove(s);
      const std::vector<int> touched = UsersOf(move);
      const double before = Cost(touched, bonus, strokePenalty);
      for (auto& [g, rows] : move) std::swap(glyph_[g], rows);
      if (Cost(touched, bonus, strokePenalty) < before - 1e-9) {
        Recount(touched);
      } else {
        for (auto& [g, rows] : move) std::swap(glyph_[g], rows);
      }
    }
  }

  // Local search on strokes: every syllable that loses, adds or doubles a
  // stroke, the most frequent first, takes the best of its stroke moves
  // (StrokeMoves), until none helps any syllable. The best move for the
  // strokes is often not the best for the pixels (one glyph row mends many
  // syllables at once where rows of two other glyphs would cost fewer
  // pixels), so then every glyph row changed on the way is tried with its
  // earlier pixels, with the strokes that loses mended through the other
  // glyphs, and kept so when that costs less in all.
  void KeepStrokes(double bonus) {
    const std::vector<Rows> before = glyph_;
    const std::vector<int> order = ByWeight();
    Recount();
    MendAll(order, std::vector<int>(SyllableCount, 0), kNoGlyph, bonus);
    for (int g = 0; g < kGlyphCount; ++g) {
      for (int r = 0; r < 16; ++r) {
        if (glyph_[g][r] == before[g][r]) continue;
        Rows rows = glyph_[g];
        rows[r] = before[g][r];
        TryWithMending(g, rows, order, bonus);
      }
    }
    // A lost stroke may be kept only by changes to glyphs of other
    // syllables (a consonant's stem drawn a row longer, and the bars of the
    // vowels it would then join cut there), which no single move finds: each
    // stroke a KS X 1001 syllable loses is drawn in, whatever that costs at
    // first, with what it breaks mended through the other glyphs. (Over all
    // syllables this takes minutes.)
    for (int s : KsSyllables()) {
      for (const Move& move : DrawLostMoves(s)) {
        if (strokes_[s] == 0) break;
        TryWithMending(move[0].first, move[0].second, order, bonus);
      }
    }
  }

  // Gives glyph g the rows, mends through the other glyphs the strokes that
  // breaks, and keeps all that when going back would cost more.
  void TryWithMending(int g, const Rows& rows, const std::vector<int>& order, double bonus) {
    const std::vector<Rows> saved = glyph_;
    const std::vector<int> savedMis = mis_, savedStrokes = strokes_;
    Move undo{{g, glyph_[g]}};
    glyph_[g] = rows;
    Recount(users_[g]);
    MendAll(order, savedStrokes, g, bonus);
    for (int h = 0; h < kGlyphCount; ++h) {
      if (h != g && glyph_[h] != saved[h]) undo.emplace_back(h, saved[h]);
    }
    if (Gain(undo, bonus) < -1e-9) return;
    glyph_ = saved;
    mis_ = savedMis;
    strokes_ = savedStrokes;
  }

  // Syllables drawn a pixel off, the most frequent first, take every snap
  // move (SnapMoves) that lowers Cost, strokes included, until none does.
  void SnapStrokes(double bonus) {
    const std::vector<int> order = ByWeight();
    for (bool changed = true; changed;) {
      changed = false;
      for (int s : order) {
        if (mis_[s] == 0) continue;
        for (const Move& move : SnapMoves(s)) {
          if (Gain(move, bonus) > 1e-9) {
            Make(move);
            changed = true;
          }
        }
      }
    }
  }

  // Syllables drawn with a stroke two pixels thick where Unifont draws it
  // one pixel thick (a 2 x 2 block of lit pixels that Unifont does not
  // have: a stem drawn beside itself reads as a heavy, blotted stem), the
  // most frequent first, take every thinning move (ThinMoves) that lowers
  // Cost plus kThickPenalty times the weight of each such block, strokes
  // included, until none does.
  void ThinStrokes(double bonus) {
    const std::vector<int> order = ByWeight();
    for (bool changed = true; changed;) {
      changed = false;
      for (int s : order) {
        for (const Move& move : ThinMoves(s)) {
          if (ThinGain(move, bonus) > 1e-9) {
            Make(move);
            changed = true;
          }
        }
      }
    }
  }

  std::vector<int> ByWeight() const {
    std::vector<int> order(SyllableCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight_[a] > weight_[b]; });
    return order;
  }

  // Mends the strokes of the syllables with more stroke errors than
  // `known`, in turn, leaving glyph `frozen` alone, until no move helps any
  // of them.
  void MendAll(const std::vector<int>& syllables, const std::vector<int>& known, int frozen, double bonus) {
    for (bool changed = true; changed;) {
      changed = false;
      for (int s : syllables) {
        if (strokes_[s] > known[s] && MendStrokes(s, frozen, bonus)) changed = true;
      }
    }
  }

  // The same syllables from the most natural glyphs. Which of two glyphs
  // draws a pixel that both could draw is arbitrary to the fit (in 과 the
  // stem of ㅘ may sit in the glyph of ㄱ where both may draw). So every
  // glyph first takes every pixel it may draw without changing a syllable
  // (the pixels that all its syllables have), then, glyph by glyph, drops
  // those outside its own shape that another glyph of each of its syllables
  // also draws.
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

  // The integer program of the exactness bound, in CPLEX LP format: a
  // binary x<g>_<r>_<c> for every pixel a glyph may draw and a binary z<s>
  // for every counted syllable, which can be 1 only when every pixel of s
  // comes out right; the objective is the counted occurrences drawn exactly.
  void WriteExactnessModel(std::ostream& out, const SyllableCounts& counts) const {
    std::set<std::string> pixels;
    std::ostringstream rows;
    int k = 0;
    for (int s = 0; s < SyllableCount; ++s) {
      if (counts[s] == 0) continue;
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
          const std::uint16_t bit = static_cast<std::uint16_t>(0x8000u >> c);
          std::vector<std::string> drawers;
          for (int g : uses_[s]) {
            if (g != kNoGlyph && (allowed_[g][r] & bit)) {
              drawers.push_back("x" + std::to_string(g) + "_" + std::to_string(r) + "_" + std::to_string(c));
            }
          }
          pixels.insert(drawers.begin(), drawers.end());
          if (target_[s][r] & bit) {
            rows << " c" << k++ << ": z" << s;
            for (const std::string& x : drawers) rows << " - " << x;
            rows << (drawers.empty() ? " = 0\n" : " <= 0\n");
          } else {
            for (const std::string& x : drawers) rows << " c" << k++ << ": z" << s << " + " << x << " <= 1\n";
          }
        }
      }
    }
    out << "Maximize\n obj:";
    for (int s = 0; s < SyllableCount; ++s) {
      if (counts[s] > 0) out << " + " << counts[s] << " z" << s;
    }
    out << "\nSubject To\n" << rows.str() << "Binary\n";
    for (const std::string& x : pixels) out << " " << x << "\n";
    for (int s = 0; s < SyllableCount; ++s) {
      if (counts[s] > 0) out << " z" << s << "\n";
    }
    out << "End\n";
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

  // The pixels glyph g may set. A consonant keeps to its area; a vowel
  // keeps out of the areas of the consonants of its syllables except for
  // the strokes common to all of them (and, after ㄱ and ㅋ, to the same
  // vowel after the other consonants too, so that it never takes over a
  // stroke of ㄱ or ㅋ).
  Rows Allowed(int g) const {
    if (IsInitial(g)) return AreaRows(kInitialArea[InitialSetOf(g)]);
    if (!IsMedial(g)) return AreaRows(kFinalArea[FinalSetOf(g)]);
    Rows taken{};
    for (int s : users_[g]) {
      const Rows initial = AreaRows(kInitialArea[InitialSetOf(uses_[s][0])]);
      const Rows final = uses_[s][2] == kNoGlyph ? Rows{} : AreaRows(kFinalArea[FinalSetOf(uses_[s][2])]);
      for (int r = 0; r < 16; ++r) taken[r] |= initial[r] | final[r];
    }
    Rows stroke = common_[g];
    const int set = MedialSetOf(g);
    if (set == 0 || set == 2) {
      const Rows& plain = common_[g + 22];
      for (int r = 0; r < 16; ++r) stroke[r] &= plain[r];
    }
    Rows allowed;
    for (int r = 0; r < 16; ++r) allowed[r] = static_cast<std::uint16_t>(~taken[r] | stroke[r]);
    return allowed;
  }

  // Row r of syllable s composed without glyph g.
  std::uint16_t Others(int s, int g, int r) const {
    std::uint16_t row = 0;
    for (int h : uses_[s]) {
      if (h != kNoGlyph && h != g) row |= glyph_[h][r];
    }
    return row;
  }

  int WrongPixels(int s) const {
    const hantext::Glyph c = Compose(s);
    int n = 0;
    for (int r = 0; r < 16; ++r) n += std::popcount(static_cast<unsigned>(c.rows[r] ^ target_[s][r]));
    return n;
  }

  int StrokeErrorsOf(int s) const { return CompareStrokes(targetStrokes_[s], Compose(s)).Total(); }

  int StrokeErrorsOf(const std::vector<int>& syllables) const {
    int n = 0;
    for (int s : syllables) n += StrokeErrorsOf(s);
    return n;
  }

  // Weight of wrong pixels, bonus times the weight of syllables that are
  // not exact, and strokePenalty for every stroke lost, added or doubled.
  double Cost(const std::vector<int>& syllables, double bonus, double strokePenalty) const {
    double cost = 0;
    for (int s : syllables) {
      const int n = WrongPixels(s);
      cost += weight_[s] * (n + (n > 0 ? bonus : 0));
      if (strokePenalty > 0) cost += strokePenalty * StrokeErrorsOf(s);
    }
    return cost;
  }

  // Counts again the wrong pixels and the stroke errors of the syllables.
  void Recount(const std::vector<int>& syllables) {
    for (int s : syllables) {
      mis_[s] = WrongPixels(s);
      strokes_[s] = StrokeErrorsOf(s);
    }
  }

  void Recount() {
    for (int s = 0; s < SyllableCount; ++s) {
      mis_[s] = WrongPixels(s);
      strokes_[s] = StrokeErrorsOf(s);
    }
  }

  // Cost with stroke errors of the glyphs as last counted.
  double CountedCost(const std::vector<int>& syllables, double bonus) const {
    double cost = 0;
    for (int s : syllables) cost += weight_[s] * (mis_[s] + (mis_[s] > 0 ? bonus : 0)) + kStrokePenalty * strokes_[s];
    return cost;
  }

  // Flips the bit of row r of glyph g that gains most, passing over flips
  // that would lose, add or double a stroke.
  bool FlipBestBit(int g, int r, double bonus) {
    double gain[16] = {};
    for (int s : users_[g]) {
      const std::uint16_t free = static_cast<std::uint16_t>(~Others(s, g, r));
      const std::uint16_t wrong = static_cast<std::uint16_t>(glyph_[g][r] ^ target_[s][r]);
      const double w = weight_[s];
      const double fix = mis_[s] == 1 ? bonus * w : 0;
      const double breaks = mis_[s] == 0 ? bonus * w : 0;
      ForBits(free & wrong, [&](int b) { gain[b] += w + fix; });
      ForBits(free & ~wrong, [&](int b) { gain[b] -= w + breaks; });
    }
    // Only bits the glyph may set can be switched on.
    ForBits(~(allowed_[g][r] | glyph_[g][r]), [&](int b) { gain[b] = 0; });
    std::array<int, 16> order;
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return gain[a] > gain[b]; });
    for (int best : order) {
      if (gain[best] <= 1e-9) return false;
      std::vector<int> affected;
      for (int s : users_[g]) {
        if (!(Others(s, g, r) & Bit(best))) affected.push_back(s);
      }
      int before = 0, after = 0;
      std::vector<int> strokes;
      glyph_[g][r] ^= Bit(best);
      for (int s : affected) {
        before += strokes_[s];
        strokes.push_back(StrokeErrorsOf(s));
        after += strokes.back();
      }
      if (after > before) {
        glyph_[g][r] ^= Bit(best);
        continue;
      }
      for (std::size_t k = 0; k < affected.size(); ++k) {
        const int s = affected[k];
        mis_[s] += ((glyph_[g][r] ^ target_[s][r]) & Bit(best)) ? 1 : -1;
        strokes_[s] = strokes[k];
      }
      return true;
    }
    return false;
  }

  // The pixels of a stroke's run moved to `line`, as glyph rows.
  static Rows Segment(const Stroke& s, int line) {
    Rows rows{};
    if (line < 0 || line > 15) return rows;
    for (int k = s.first; k <= s.last; ++k) {
      if (s.vertical) {
        rows[k] |= static_cast<std::uint16_t>(0x8000u >> line);
      } else {
        rows[line] |= static_cast<std::uint16_t>(0x8000u >> k);
      }
    }
    return rows;
  }

  // Rows of glyph g moved by (dr, dc), kept to what g may draw.
  Rows Shifted(const Rows& rows, int g, int dr, int dc) const {
    Rows out{};
    for (int r = 0; r < 16; ++r) {
      if (r - dr < 0 || r - dr > 15) continue;
      const unsigned row = rows[r - dr];
      out[r] = static_cast<std::uint16_t>((dc >= 0 ? row >> dc : row << -dc) & allowed_[g][r]);
    }
    return out;
  }

  // A change of some glyphs to new rows.
  using Move = std::vector<std::pair<int, Rows>>;

  // Each stroke of Unifont's s that the composition loses, drawn into one of
  // s's glyphs on its own line or one beside it.
  std::vector<Move> DrawLostMoves(int s) const {
    const StrokeSet got = Strokes(Compose(s));
    std::vector<Move> moves;
    for (int g : uses_[s]) {
      if (g == kNoGlyph) continue;
      for (const Stroke& u : targetStrokes_[s]) {
        if (MatchedBy(u, got)) continue;
        for (int line = u.line - 1; line <= u.line + 1; ++line) {
          const Rows seg = Segment(u, line);
          Rows rows;
          for (int r = 0; r < 16; ++r) rows[r] = static_cast<std::uint16_t>(glyph_[g][r] | (seg[r] & allowed_[g][r]));
          if (rows != glyph_[g]) moves.push_back({{g, rows}});
        }
      }
    }
    return moves;
  }

  // The moves that may mend the strokes of syllable s: each lost stroke
  // drawn into one of its glyphs on its own line or one beside it; the part
  // a glyph draws of an added or doubled stroke erased, or moved a line; a
  // glyph moved a row or a column; and all its glyphs set to s's target as
  // MakeSyllablesExact does.
  std::vector<Move> StrokeMoves(int s) const {
    const StrokeSet got = Strokes(Compose(s));
    const StrokeSet& want = targetStrokes_[s];
    std::vector<Move> moves = DrawLostMoves(s);
    const auto add = [&](int g, const Rows& rows) {
      if (rows != glyph_[g]) moves.push_back({{g, rows}});
    };
    for (int g : uses_[s]) {
      if (g == kNoGlyph) continue;
      const Rows& now = glyph_[g];
      for (const Stroke& c : got) {
        if (MatchedBy(c, want) && !Doubles(c, got, want)) continue;
        const Rows seg = Segment(c, c.line);
        Rows part, rest;
        for (int r = 0; r < 16; ++r) {
          part[r] = now[r] & seg[r];
          rest[r] = static_cast<std::uint16_t>(now[r] & ~seg[r]);
        }
        add(g, rest);
        for (int d : {-1, 1}) {
          const Rows moved = Shifted(part, g, c.vertical ? 0 : d, c.vertical ? d : 0);
          Rows rows;
          for (int r = 0; r < 16; ++r) rows[r] = rest[r] | moved[r];
          add(g, rows);
        }
      }
      for (int d : {-1, 1}) {
        add(g, Shifted(now, g, d, 0));
        add(g, Shifted(now, g, 0, d));
      }
    }
    moves.push_back(ExactMove(s));
    return moves;
  }

  // Moves that put the strokes of s on Unifont's lines where they are drawn
  // one line off: for each composed stroke not on the line of a Unifont
  // stroke, each glyph drawing part of it takes s's target on that line and
  // the lines beside it, along the stroke and the Unifont strokes it stands
  // for.
  std::vector<Move> SnapMoves(int s) const {
    const StrokeSet got = Strokes(Compose(s));
    const StrokeSet& want = targetStrokes_[s];
    std::vector<Move> moves;
    for (const Stroke& c : got) {
      Stroke along = c;
      bool onLine = false;
      for (const Stroke& u : want) {
        if (u.vertical != c.vertical || std::abs(u.line - c.line) > 1) continue;
        onLine |= u.line == c.line;
        along.first = std::min(along.first, u.first);
        along.last = std::max(along.last, u.last);
      }
      if (onLine) continue;
      Rows region{};
      for (int line = c.line - 1; line <= c.line + 1; ++line) {
        const Rows seg = Segment(along, line);
        for (int r = 0; r < 16; ++r) region[r] |= seg[r];
      }
      for (int g : uses_[s]) {
        if (g == kNoGlyph) continue;
        Rows rows;
        for (int r = 0; r < 16; ++r) {
          rows[r] =
              static_cast<std::uint16_t>((glyph_[g][r] & ~region[r]) | (target_[s][r] & region[r] & allowed_[g][r]));
        }
        if (rows != glyph_[g]) moves.push_back({{g, rows}});
      }
    }
    return moves;
  }

  // The 2 x 2 blocks of lit pixels of glyph rows that `target` does not
  // have, each as the bit of its top right pixel.
  static Rows NewBlocks(const Rows& rows, const Rows& target) {
    Rows blocks{};
    for (int r = 0; r + 1 < 16; ++r) {
      const unsigned both = rows[r] & rows[r + 1] & (rows[r] >> 1) & (rows[r + 1] >> 1);
      const unsigned had = target[r] & target[r + 1] & (target[r] >> 1) & (target[r + 1] >> 1);
      blocks[r] = static_cast<std::uint16_t>(both & ~had);
    }
    return blocks;
  }

  static int BlockCount(const Rows& blocks) {
    int n = 0;
    for (std::uint16_t row : blocks) n += std::popcount(static_cast<unsigned>(row));
    return n;
  }

  // Moves that thin the strokes of s drawn two pixels thick: for each block
  // NewBlocks finds, each glyph of s drawing in it has one of the block's two
  // columns erased along the rows where both columns are lit, or one of its
  // two rows along the columns where both rows are lit.
  std::vector<Move> ThinMoves(int s) const {
    const Rows got = Compose(s).rows;
    const Rows blocks = NewBlocks(got, target_[s]);
    std::vector<Move> moves;
    std::set<std::pair<int, Rows>> seen;
    const auto add = [&](int g, const Rows& erase) {
      Rows rows = glyph_[g];
      for (int r = 0; r < 16; ++r) rows[r] &= static_cast<std::uint16_t>(~erase[r]);
      if (rows != glyph_[g] && seen.emplace(g, rows).second) moves.push_back({{g, rows}});
    };
    for (int r = 0; r < 15; ++r) {
      ForBits(blocks[r], [&](int b) {
        // The block's left column is bit b + 1, its right one bit b.
        const auto bothLit = [&](int row) { return (got[row] & Bit(b + 1)) && (got[row] & Bit(b)); };
        int top = r, bottom = r + 1;
        while (top > 0 && bothLit(top - 1)) --top;
        while (bottom < 15 && bothLit(bottom + 1)) ++bottom;
        const std::uint16_t both = static_cast<std::uint16_t>(got[r] & got[r + 1]);
        int left = b + 1, right = b;  // bits, leftmost is the highest
        while (left < 15 && (both & Bit(left + 1))) ++left;
        while (right > 0 && (both & Bit(right - 1))) --right;
        std::uint16_t span = 0;
        for (int k = right; k <= left; ++k) span |= Bit(k);
        for (int g : uses_[s]) {
          if (g == kNoGlyph) continue;
          for (int column : {b + 1, b}) {
            Rows erase{};
            for (int row = top; row <= bottom; ++row) erase[row] = Bit(column);
            add(g, erase);
          }
          for (int row : {r, r + 1}) {
            Rows erase{};
            erase[row] = span;
            add(g, erase);
          }
        }
      });
    }
    return moves;
  }

  // Gain as Gain counts it, plus kThickPenalty for every weighted block
  // NewBlocks finds that the move removes.
  double ThinGain(const Move& move, double bonus) {
    const std::vector<int> touched = UsersOf(move);
    const auto thick = [&] {
      double cost = 0;
      for (int s : touched) cost += kThickPenalty * weight_[s] * BlockCount(NewBlocks(Compose(s).rows, target_[s]));
      return cost;
    };
    const double before = thick();
    Move undo;
    for (const auto& [g, rows] : move) {
      undo.emplace_back(g, glyph_[g]);
      glyph_[g] = rows;
    }
    const double after = thick();
    for (const auto& [g, rows] : undo) glyph_[g] = rows;
    return Gain(move, bonus) + before - after;
  }

  // Every glyph of s drawing s's target where it alone may draw, and
  // switched off where s is blank.
  Move ExactMove(int s) const {
    Move move;
    for (int g : uses_[s]) {
      if (g == kNoGlyph) continue;
      Rows rows = glyph_[g];
      for (int r = 0; r < 16; ++r) {
        std::uint16_t sole = allowed_[g][r];
        for (int h : uses_[s]) {
          if (h != kNoGlyph && h != g) sole &= static_cast<std::uint16_t>(~allowed_[h][r]);
        }
        rows[r] = static_cast<std::uint16_t>((rows[r] & ~sole) | (target_[s][r] & sole));
        rows[r] &= static_cast<std::uint16_t>(target_[s][r] | sole);
      }
      move.push_back({g, rows});
    }
    return move;
  }

  std::vector<int> UsersOf(const Move& move) const {
    std::vector<int> touched;
    for (const auto& [g, rows] : move) touched.insert(touched.end(), users_[g].begin(), users_[g].end());
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    return touched;
  }

  // How much the move lowers Cost, stroke errors included.
  double Gain(const Move& move, double bonus) {
    const std::vector<int> touched = UsersOf(move);
    const double before = CountedCost(touched, bonus);
    Move undo;
    for (const auto& [g, rows] : move) {
      undo.emplace_back(g, glyph_[g]);
      glyph_[g] = rows;
    }
    const double after = Cost(touched, bonus, kStrokePenalty);
    // A move changes each glyph once, so the order of undoing is free.
    for (const auto& [g, rows] : undo) glyph_[g] = rows;
    return before - after;
  }

  void Make(const Move& move) {
    for (const auto& [g, rows] : move) glyph_[g] = rows;
    Recount(UsersOf(move));
  }

  // Makes the move of StrokeMoves(s) that lowers Cost most without changing
  // glyph `frozen`, if any does.
  bool MendStrokes(int s, int frozen, double bonus) {
    Move best;
    double most = 1e-9;
    for (const Move& move : StrokeMoves(s)) {
      if (std::any_of(move.begin(), move.end(),
                      [&](const auto& m) { return m.first == frozen && m.second != glyph_[frozen]; }))
        continue;
      const double gain = Gain(move, bonus);
      if (gain > most) {
        most = gain;
        best = move;
      }
    }
    if (!best.empty()) Make(best);
    return !best.empty();
  }

  std::vector<Rows> target_;
  std::vector<StrokeSet> targetStrokes_;
  std::vector<double> weight_;
  std::vector<std::array<int, 3>> uses_;
  std::vector<Rows> glyph_;
  std::vector<Rows> common_;
  std::vector<Rows> own_;
  std::vector<Rows> allowed_;
  std::vector<std::vector<int>> users_;
  std::vector<int> mis_;
  std::vector<int> strokes_;  // stroke errors of every syllable
};

}  // namespace

std::uint16_t SyllableJohab(int s) {
  const int initial = s / 588 + 2;
  const int medial = kMedialCode[(s % 588) / 28];
  const int final = FinalCode(s % 28);
  return static_cast<std::uint16_t>(0x8000 | initial << 10 | medial << 5 | final);
}

std::vector<int> KsSyllables() {
  std::map<std::uint16_t, int> byCode;
  for (int s = 0; s < SyllableCount; ++s) byCode[SyllableJohab(s)] = s;
  std::vector<int> out;
  for (unsigned hi = 0xB0; hi <= 0xC8; ++hi) {
    for (unsigned lo = 0xA1; lo <= 0xFE; ++lo) {
      out.push_back(byCode.at(hantext::ConvertToJohab(static_cast<std::uint16_t>(hi << 8 | lo))));
    }
  }
  return out;
}

std::vector<int> ByFrequency(const SyllableCounts& counts) {
  std::vector<int> order(SyllableCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[a] > counts[b]; });
  return order;
}

bool InitialArea(int set, int r, int c) { return Inside(kInitialArea[set], r, c); }
bool FinalArea(int set, int r, int c) { return Inside(kFinalArea[set], r, c); }

hantext::Glyph WideGlyph(const Unifont& font, char32_t cp) {
  const UnifontGlyph& u = GlyphOf(font, cp, 16);
  hantext::Glyph g;
  std::copy(u.rows, u.rows + 16, g.rows.begin());
  return g;
}

hantext::Glyph SyllableTarget(const Unifont& font, int s) {
  return WideGlyph(font, FirstSyllable + static_cast<char32_t>(s));
}

FitReport MeasureFit(const Unifont& font, const SyllableCounts& counts,
                     const std::function<hantext::Glyph(int)>& compose) {
  FitReport report;
  report.diff.assign(SyllableCount, 0);
  std::vector<int>& diff = report.diff;
  for (int s = 0; s < SyllableCount; ++s) {
    const hantext::Glyph want = SyllableTarget(font, s);
    const hantext::Glyph got = compose(s);
    for (int r = 0; r < 16; ++r) diff[s] += std::popcount(static_cast<unsigned>(want.rows[r] ^ got.rows[r]));
  }
  report.strokes.resize(SyllableCount);
  for (int s = 0; s < SyllableCount; ++s) report.strokes[s] = CompareStrokes(SyllableTarget(font, s), compose(s));
  const auto addStrokes = [&](StrokeFigures& f, int s) {
    f.lost += report.strokes[s].lost > 0;
    f.added += report.strokes[s].added > 0;
    f.doubled += report.strokes[s].doubled > 0;
  };
  for (int s = 0; s < SyllableCount; ++s) addStrokes(report.strokeFigures, s);
  report.exact = static_cast<int>(std::count(diff.begin(), diff.end(), 0));
  report.meanDiff = std::accumulate(diff.begin(), diff.end(), 0.0) / SyllableCount;
  report.maxDiff = *std::max_element(diff.begin(), diff.end());
  double total = 0, exact = 0, pixels = 0;
  for (int s = 0; s < SyllableCount; ++s) {
    total += static_cast<double>(counts[s]);
    exact += diff[s] == 0 ? static_cast<double>(counts[s]) : 0;
    pixels += static_cast<double>(counts[s]) * diff[s];
  }
  report.weightedExact = total > 0 ? exact / total : 0;
  report.weightedMean = total > 0 ? pixels / total : 0;
  const std::vector<int> ks = KsSyllables();
  for (int s : ks) {
    addStrokes(report.ksStrokeFigures, s);
    report.ksExact += diff[s] == 0;
    report.ksMean += diff[s];
    report.ksWorst = std::max(report.ksWorst, diff[s]);
  }
  report.ksMean /= static_cast<double>(ks.size());
  const std::vector<int> order = ByFrequency(counts);
  for (int k = 0; k < FrequentCount; ++k) {
    if (diff[order[k]] > FrequentTolerance) report.frequentOff.push_back(order[k]);
  }
  std::stable_sort(report.frequentOff.begin(), report.frequentOff.end(),
                   [&](int a, int b) { return diff[a] > diff[b]; });
  return report;
}

void PrintFit(const char* title, const FitReport& report) {
  const auto name = [&](int s) { return Utf8(FirstSyllable + static_cast<char32_t>(s)); };
  std::printf("%s:\n", title);
  std::printf("  counted occurrences drawn exactly %.2f%%, mean %.3f differing pixels\n", 100.0 * report.weightedExact,
              report.weightedMean);
  std::printf("  KS X 1001 syllables exact %d of 2350 (%.1f%%), mean %.2f, worst %d\n", report.ksExact,
              100.0 * report.ksExact / 2350, report.ksMean, report.ksWorst);
  std::printf("  %zu of the %d most frequent off by more than %d pixels:", report.frequentOff.size(), FrequentCount,
              FrequentTolerance);
  for (int s : report.frequentOff) std::printf(" %s %d", name(s).c_str(), report.diff[s]);
  std::printf("\n  all %d syllables: %d exact (%.2f%%), mean %.3f differing pixels, max %d\n", SyllableCount,
              report.exact, 100.0 * report.exact / SyllableCount, report.meanDiff, report.maxDiff);
  const StrokeFigures &all = report.strokeFigures, &ks = report.ksStrokeFigures;
  std::printf("  syllables that lose / add / double a stroke: %d / %d / %d (KS X 1001: %d / %d / %d)\n", all.lost,
              all.added, all.doubled, ks.lost, ks.added, ks.doubled);
}

std::array<std::uint8_t, fonts::JamoFontSize> FitJamoFont(const Unifont& font, const SyllableCounts& counts) {
  Fitter fitter(font, counts);
  const auto report = [&](const char* stage) {
    PrintFit(stage, MeasureFit(font, counts, [&](int s) { return fitter.Compose(s); }));
  };
  fitter.StartFromCommonPixels();
  fitter.MinimiseWrongPixels();
  report("fewest wrong pixels");
  // An exact syllable is worth as much as this many of its pixels: enough
  // that a glyph shared by two groups of syllables that want it in two
  // places serves one group exactly rather than both a little wrong.
  constexpr double bonus = 60;
  fitter.MakeSyllablesExact(bonus, 0);
  report("whole syllables");
  fitter.KeepStrokes(bonus);
  report("strokes kept");
  fitter.SnapStrokes(bonus);
  fitter.MakeSyllablesExact(bonus, kStrokePenalty);
  fitter.MaximiseExact(bonus);
  fitter.ThinStrokes(bonus);
  fitter.Canonicalise();
  report("jamo font");
  return fitter.Bytes();
}

void WriteExactnessModel(std::ostream& out, const Unifont& font, const SyllableCounts& counts) {
  Fitter(font, counts).WriteExactnessModel(out, counts);
}

}  // namespace fontgen
