// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/strokes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

namespace fontgen {
namespace {

using Lines = std::array<std::uint16_t, 16>;

// The columns of the glyph as lines: bit 15 of column c is row 0.
Lines Columns(const hantext::Glyph& glyph) {
  Lines columns{};
  for (int r = 0; r < 16; ++r) {
    for (unsigned bits = glyph.rows[r]; bits != 0; bits &= bits - 1) {
      columns[15 - std::countr_zero(bits)] |= static_cast<std::uint16_t>(0x8000u >> r);
    }
  }
  return columns;
}

// The runs of kStrokeLength or more lit pixels of each line, pixel 0 being
// bit 15.
void AddRuns(const Lines& lines, bool vertical, StrokeSet& out) {
  for (int line = 0; line < 16; ++line) {
    auto bits = lines[line];
    int start = 0;
    while (bits != 0) {
      const int skip = std::countl_zero(bits);
      bits = static_cast<std::uint16_t>(bits << skip);
      start += skip;
      const int length = std::countl_one(bits);
      if (length >= kStrokeLength) out.items[out.count++] = {vertical, line, start, start + length - 1};
      bits = static_cast<std::uint16_t>(length == 16 ? 0 : bits << length);
      start += length;
    }
  }
}

int Length(const Stroke& s) { return s.last - s.first + 1; }

int Overlap(const Stroke& a, const Stroke& b) {
  return std::max(0, std::min(a.last, b.last) - std::max(a.first, b.first) + 1);
}

// Whether `other` stands for `s`: same direction, within one line, and
// covering at least two thirds of s.
bool Matches(const Stroke& s, const Stroke& other) {
  return s.vertical == other.vertical && std::abs(s.line - other.line) <= 1 && 3 * Overlap(s, other) >= 2 * Length(s);
}

// b lies on the line after a's and overlaps it by a stroke's length.
bool Pair(const Stroke& a, const Stroke& b) {
  return a.vertical == b.vertical && b.line == a.line + 1 && Overlap(a, b) >= kStrokeLength;
}

bool HasPairOn(const StrokeSet& strokes, bool vertical, int line) {
  for (const Stroke& a : strokes) {
    if (a.vertical != vertical || a.line != line) continue;
    if (std::any_of(strokes.begin(), strokes.end(), [&](const Stroke& b) { return Pair(a, b); })) return true;
  }
  return false;
}

}  // namespace

bool MatchedBy(const Stroke& s, const StrokeSet& others) {
  return std::any_of(others.begin(), others.end(), [&](const Stroke& o) { return Matches(s, o); });
}

bool Doubles(const Stroke& s, const StrokeSet& composed, const StrokeSet& unifont) {
  for (const Stroke& o : composed) {
    if (Pair(s, o) && !HasPairOn(unifont, s.vertical, s.line)) return true;
    if (Pair(o, s) && !HasPairOn(unifont, o.vertical, o.line)) return true;
  }
  return false;
}

StrokeSet Strokes(const hantext::Glyph& glyph) {
  StrokeSet strokes;
  AddRuns(glyph.rows, false, strokes);
  AddRuns(Columns(glyph), true, strokes);
  return strokes;
}

StrokeErrors CompareStrokes(const StrokeSet& unifont, const hantext::Glyph& composed) {
  const StrokeSet got = Strokes(composed);
  StrokeErrors e;
  for (const Stroke& s : unifont) e.lost += !MatchedBy(s, got);
  for (const Stroke& s : got) e.added += !MatchedBy(s, unifont);
  for (const Stroke& a : got) {
    for (const Stroke& b : got) {
      if (Pair(a, b) && !HasPairOn(unifont, a.vertical, a.line)) ++e.doubled;
    }
  }
  return e;
}

StrokeErrors CompareStrokes(const hantext::Glyph& unifont, const hantext::Glyph& composed) {
  return CompareStrokes(Strokes(unifont), composed);
}

}  // namespace fontgen
