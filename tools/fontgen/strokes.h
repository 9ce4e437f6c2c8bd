// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Strokes of a 16 x 16 syllable and how a composed syllable keeps, adds or
// doubles Unifont's: what a reader sees, where a pixel count does not (a
// bar one row off reads right; a missing bar makes another syllable).
#include <array>

#include "hantext/glyph.h"

namespace fontgen {

// A stroke is a run of at least kStrokeLength lit pixels in one row
// (horizontal) or one column (vertical).
inline constexpr int kStrokeLength = 6;

struct Stroke {
  bool vertical;
  int line;         // the row of a horizontal stroke, the column of a vertical one
  int first, last;  // its first and last pixel along the line, both included
};

// The strokes of one glyph: at most two runs of kStrokeLength fit in one
// line of 16 pixels, so 64 at most.
struct StrokeSet {
  std::array<Stroke, 64> items;
  int count = 0;
  const Stroke* begin() const { return items.data(); }
  const Stroke* end() const { return items.data() + count; }
};

// Every stroke of the glyph, each the whole run: horizontal ones first,
// then vertical ones, each by line and then from the top or the left.
StrokeSet Strokes(const hantext::Glyph& glyph);

// How the strokes of a composed syllable compare with Unifont's, each a
// number of strokes (or of pairs).
//   lost:    Unifont strokes the composition does not keep. A stroke is kept
//            when the composition has one of the same direction within one
//            line of it that overlaps at least two thirds of its length.
//   added:   composed strokes that no Unifont stroke matches in that way
//            (within one line, covering two thirds of the composed stroke).
//   doubled: pairs of composed strokes on adjacent lines overlapping by at
//            least kStrokeLength pixels where Unifont has no such pair on
//            those two lines.
struct StrokeErrors {
  int lost = 0, added = 0, doubled = 0;
  int Total() const { return lost + added + doubled; }
  bool operator==(const StrokeErrors&) const = default;
};

// Whether one of `others` stands for s: same direction, within one line,
// covering at least two thirds of s.
bool MatchedBy(const Stroke& s, const StrokeSet& others);

// Whether s makes a doubled pair with another of `composed`, on the line
// before or after it, where Unifont has no pair on those lines.
bool Doubles(const Stroke& s, const StrokeSet& composed, const StrokeSet& unifont);

StrokeErrors CompareStrokes(const StrokeSet& unifont, const hantext::Glyph& composed);
StrokeErrors CompareStrokes(const hantext::Glyph& unifont, const hantext::Glyph& composed);

}  // namespace fontgen
