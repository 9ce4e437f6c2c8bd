// SPDX-License-Identifier: GPL-2.0-or-later
#include "hantext/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "display/display.h"
#include "hantext/glyph.h"

namespace hantext {
namespace {

constexpr std::uint32_t kRowBytes = display::ScreenWidth / 8;  // byte columns per pixel row
constexpr std::uint16_t kTextLine = 16 * kRowBytes;            // one text line down
constexpr std::uint32_t kScreenPixels = display::ScreenPixels;
constexpr std::uint32_t kRowPixels = display::ScreenWidth;

// Whether a run of `width` pixels and 16 rows starting at pixel index `at`
// ends on the screen.
constexpr bool RunOnScreen(std::uint32_t at, std::uint32_t width) {
  return at + 15 * kRowPixels + width <= kScreenPixels;
}

enum Effect : std::uint8_t { kBold = 1, kUnderline = 2 };

struct TextState {
  std::uint16_t offset = 0;
  std::uint8_t shift = 0;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  std::uint8_t keepPosition = 0;
  std::uint8_t opaque = 0;
  std::uint8_t codeConversion = 0;
  std::uint8_t singleByte = 0;
  std::uint8_t effects = 0;
  // Left and right 8 x 16 halves, row by row.
  std::array<std::array<std::uint8_t, 8 * 16>, 2> cell{};
};

TextState state;

// The 8 pixels of a glyph byte as a mask in screen order: byte k of the
// mask (in memory) is 0xFF when bit 7 - k of the glyph byte is set. Byte k
// in memory holds bits 8k..8k+7 on the little-endian machines the program
// is built for (and not every standard library has std::bit_cast yet).
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint64_t, 256> MakePixelMasks() {
  std::array<std::uint64_t, 256> masks{};
  for (unsigned bits = 0; bits < 256; ++bits) {
    for (unsigned k = 0; k < 8; ++k) {
      if (bits & (0x80u >> k)) masks[bits] |= std::uint64_t{0xFF} << (8 * k);
    }
  }
  return masks;
}

constexpr std::array<std::uint64_t, 256> kPixelMasks = MakePixelMasks();

// The colours of one PrintText call, each in all 8 bytes of a word.
struct Pen {
  std::uint64_t foreground;
  std::uint64_t background;
  bool opaque;
};

constexpr std::uint64_t Spread(std::uint8_t colour) { return 0x0101010101010101ull * (colour & 15u); }

Pen CurrentPen() { return Pen{Spread(state.foreground), Spread(state.background), state.opaque != 0}; }

// The pixels of one glyph row: 8 in a 64-bit word for a one-byte glyph, 16
// in a 16-byte vector (a compiler extension that GCC and Clang share and
// that needs no particular instruction set) for a two-byte one.
using SixteenPixels = std::uint64_t __attribute__((vector_size(16)));
template <int Bytes>
using RowPixels = std::conditional_t<Bytes == 2, SixteenPixels, std::uint64_t>;

// A colour spread over a row's pixels.
template <int Bytes>
RowPixels<Bytes> RowOf(std::uint64_t spread) {
  if constexpr (Bytes == 2) {
    return SixteenPixels{spread, spread};
  } else {
    return spread;
  }
}

// The mask of glyph row r in screen order, each pixel's byte 0xFF where its
// bit is set, from the glyph's bytes in memory: row r is bytes 2r (its
// right 8 pixels) and 2r + 1 (its left 8 pixels) on a little-endian machine.
template <int Bytes>
RowPixels<Bytes> RowMask(const std::uint8_t* bytes, int r) {
  if constexpr (Bytes == 2) {
    return SixteenPixels{kPixelMasks[bytes[2 * r + 1]], kPixelMasks[bytes[2 * r]]};
  } else {
    return kPixelMasks[bytes[2 * r + 1]];
  }
}

// The masks of a glyph's rows, row by row, from its bytes.
template <int Bytes>
auto MasksOf(const Glyph& glyph) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(glyph.rows.data());
  return [bytes](int r) { return RowMask<Bytes>(bytes, r); };
}

// A glyph of Bytes bytes per row that lies wholly on the screen, from its
// top-left pixel p, its row masks given by masks(r): each row in one
// operation, the foreground where a bit is set and the background (or,
// without the Opaque flag, what was there) elsewhere.
template <int Bytes, bool Opaque, class Masks>
[[gnu::always_inline]] inline void DrawWholeGlyph(std::uint8_t* p, Masks masks, const Pen& pen) {
  using Row = RowPixels<Bytes>;
  const Row foreground = RowOf<Bytes>(pen.foreground), background = RowOf<Bytes>(pen.background);
  const Row difference = foreground ^ background;
#pragma GCC unroll 16
  for (int r = 0; r < 16; ++r, p += kRowPixels) {
    const Row mask = masks(r);
    Row pixels;
    if constexpr (Opaque) {
      pixels = background ^ (difference & mask);
    } else {
      std::memcpy(&pixels, p, sizeof pixels);
      pixels ^= (pixels ^ foreground) & mask;
    }
    std::memcpy(p, &pixels, sizeof pixels);
  }
}

// A glyph reaching past the end of the screen, pixel by pixel; the pixels
// past the end are dropped.
void DrawClippedGlyph(std::uint8_t* screen, std::uint32_t at, const Glyph& glyph, int bytes, const Pen& pen) {
  const std::uint32_t width = 8u * bytes;
  for (std::uint32_t r = 0; r < 16; ++r, at += kRowPixels) {
    for (std::uint32_t k = 0; k < width && at + k < kScreenPixels; ++k) {
      if (glyph.rows[r] & (0x8000u >> k)) {
        screen[at + k] = static_cast<std::uint8_t>(pen.foreground);
      } else if (pen.opaque) {
        screen[at + k] = static_cast<std::uint8_t>(pen.background);
      }
    }
  }
}

void ApplyEffects(Glyph& glyph, int bytes) {
  if (state.effects & kBold) {
    for (auto& row : glyph.rows) row = static_cast<std::uint16_t>(row | row >> 1);
  }
  if (state.effects & kUnderline) glyph.rows[15] = bytes == 2 ? 0xFFFF : 0xFF00;
}

// Draws a glyph of 1 or 2 bytes per row (bit 15 of a row leftmost) with its
// top-left pixel at offset o, shift s. The screen is one run of 640-pixel
// rows, so pixel index o * 8 + s is that pixel, and a glyph reaching past
// x = 639 simply continues on the next row.
void DrawGlyph(std::uint8_t* screen, std::uint16_t o, Glyph& glyph, int bytes, const Pen& pen) {
  if (state.effects) ApplyEffects(glyph, bytes);
  const std::uint32_t at = o * 8u + state.shift;
  if (!RunOnScreen(at, 8u * bytes)) {
    DrawClippedGlyph(screen, at, glyph, bytes, pen);
  } else if (bytes == 2) {
    pen.opaque ? DrawWholeGlyph<2, true>(screen + at, MasksOf<2>(glyph), pen)
               : DrawWholeGlyph<2, false>(screen + at, MasksOf<2>(glyph), pen);
  } else {
    pen.opaque ? DrawWholeGlyph<1, true>(screen + at, MasksOf<1>(glyph), pen)
               : DrawWholeGlyph<1, false>(screen + at, MasksOf<1>(glyph), pen);
  }
}

// A glyph of Bytes bytes a row without effects that lies wholly on the
// screen, from its top-left pixel p, straight from its row masks.
template <int Bytes, class Masks>
void DrawPlainGlyph(std::uint8_t* p, Masks masks, const Pen& pen) {
  pen.opaque ? DrawWholeGlyph<Bytes, true>(p, masks, pen) : DrawWholeGlyph<Bytes, false>(p, masks, pen);
}

// Whether a glyph of `bytes` bytes a row at offset o is drawn straight from
// its masks (DrawPlainGlyph) rather than through DrawGlyph.
bool IsPlain(std::uint16_t o, int bytes) { return !state.effects && RunOnScreen(o * 8u + state.shift, 8u * bytes); }

void DrawOneByte(std::uint8_t* screen, std::uint16_t o, std::uint8_t c, const Pen& pen) {
  const std::uint8_t* bits = SingleByteGlyph(c);
  if (IsPlain(o, 1)) {
    DrawPlainGlyph<1>(
        screen + o * 8u + state.shift, [bits](int r) { return kPixelMasks[bits[r]]; }, pen);
    return;
  }
  Glyph glyph;
  for (int r = 0; r < 16; ++r) glyph.rows[r] = static_cast<std::uint16_t>(bits[r] << 8);
  DrawGlyph(screen, o, glyph, 1, pen);
}

// The glyphs of the two-byte codes drawn last, one entry for each value of
// a hash of the code, with the masks of their rows: typing draws the same
// few syllables over and over, and composing one from its jamo and making
// its masks are a good part of drawing it. Codes that draw nothing are not
// kept (ComposeGlyph tells them quickly). 1024 entries (292 KB) hold 97 %
// of the syllables drawn while a dictionary's words are typed, 256 held
// 90 %; composing a code again costs more than drawing it from here.
constexpr std::size_t kCachedGlyphs = 1024;
struct GlyphCache {
  std::array<std::uint32_t, kCachedGlyphs> keys{};  // the code + 0x10000, 0 for none
  std::array<Glyph, kCachedGlyphs> glyphs{};
  std::array<std::array<SixteenPixels, 16>, kCachedGlyphs> masks{};
};
GlyphCache glyphCache;

constexpr std::size_t CacheSlot(std::uint16_t code) { return (code * 0x9E37u >> 8) % kCachedGlyphs; }

// Composes the glyph of a code into its cache entry; its slot, or -1 for a
// code that draws nothing.
[[gnu::noinline]] std::ptrdiff_t ComposeIntoCache(std::uint16_t code) {
  const std::size_t slot = CacheSlot(code);
  Glyph& glyph = glyphCache.glyphs[slot];
  if (!ComposeGlyph(code, glyph)) {
    glyphCache.keys[slot] = 0;
    return -1;
  }
  const auto masks = MasksOf<2>(glyph);
  for (int r = 0; r < 16; ++r) glyphCache.masks[slot][r] = masks(r);
  glyphCache.keys[slot] = code + 0x10000u;
  return static_cast<std::ptrdiff_t>(slot);
}

// The cache slot of a two-byte code (after any conversion), or -1 for a
// code that draws nothing.
inline std::ptrdiff_t SlotOf(std::uint16_t code) {
  const std::size_t slot = CacheSlot(code);
  if (glyphCache.keys[slot] == code + 0x10000u) return static_cast<std::ptrdiff_t>(slot);
  return ComposeIntoCache(code);
}

void DrawTwoByte(std::uint8_t* screen, std::uint16_t o, std::uint16_t code, const Pen& pen) {
  if (state.codeConversion) code = ConvertToJohab(code);
  const std::ptrdiff_t slot = SlotOf(code);
  if (slot < 0) return;
  if (IsPlain(o, 2)) {
    const auto& masks = glyphCache.masks[slot];
    DrawPlainGlyph<2>(
        screen + o * 8u + state.shift, [&masks](int r) { return masks[r]; }, pen);
    return;
  }
  Glyph glyph = glyphCache.glyphs[slot];
  DrawGlyph(screen, o, glyph, 2, pen);
}

// The rectangle of pixels that a run of 16 rows lying on the screen touches:
// its columns when it stays on its rows, whole rows when it continues on
// the next row.
inline display::Rect OnScreenRunRect(std::uint32_t at, std::uint32_t width) {
  const auto y = static_cast<int>(at / kRowPixels), x = static_cast<int>(at % kRowPixels);
  if (x + width <= kRowPixels) return {x, y, x + static_cast<int>(width) - 1, y + 15};
  return {0, y, display::ScreenWidth - 1, static_cast<int>((at + width - 1) / kRowPixels) + 15};
}

// The rectangle of pixels that a run may touch: everything when it reaches
// past the end of the screen.
display::Rect RunRect(std::uint32_t at, std::uint32_t width) {
  if (!RunOnScreen(at, width)) return {0, 0, display::ScreenWidth - 1, display::ScreenHeight - 1};
  return OnScreenRunRect(at, width);
}

// The blank of the single-byte font sets no pixel, so a run of blanks is a
// box of the background colour (or nothing without the Opaque flag).
bool BlankIsEmpty() {
  static const bool empty = [] {
    const std::uint8_t* bits = SingleByteGlyph(' ');
    return std::all_of(bits, bits + 16, [](std::uint8_t b) { return b == 0; });
  }();
  return empty;
}

// Paints `count` blank cells at offset o as one box of 16 rows, when they
// lie wholly on the screen; false where glyphs must draw them.
bool FillBlanks(std::uint8_t* screen, std::uint16_t o, std::size_t count, const Pen& pen) {
  const std::uint32_t at = o * 8u + state.shift, width = static_cast<std::uint32_t>(8 * count);
  if (state.effects || !BlankIsEmpty() || o + count > 0xFFFF || !RunOnScreen(at, width)) {
    return false;
  }
  if (!pen.opaque) return true;
  // Painted as glyphs are, a column of 16 rows at a time with one store a
  // row of 16 pixels (8 for the last column of an odd count): a call to
  // fill each row of the box costs more than the row.
  const SixteenPixels background{pen.background, pen.background};
  std::uint8_t* column = screen + at;
  for (std::uint8_t* const end = column + width; column + 16 <= end; column += 16) {
#pragma GCC unroll 16
    for (std::uint32_t r = 0; r < 16; ++r) std::memcpy(column + r * kRowPixels, &background, 16);
  }
  if (count % 2 != 0) {
#pragma GCC unroll 16
    for (std::uint32_t r = 0; r < 16; ++r) std::memcpy(column + r * kRowPixels, &pen.background, 8);
  }
  return true;
}

void DrawText(std::string_view text) {
  std::uint8_t* screen = display::MutablePixels(RunRect(state.offset * 8u + state.shift, 8u * text.size()));
  const Pen pen = CurrentPen();
  std::uint16_t o = state.offset;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b == ' ') {
      const std::size_t run = std::min(text.find_first_not_of(' ', i), text.size()) - i;
      if (FillBlanks(screen, o, run, pen)) {
        o = static_cast<std::uint16_t>(o + run);
        i += run;
        continue;
      }
    }
    if (state.singleByte || b < 0x80) {
      DrawOneByte(screen, o, b, pen);
      o = static_cast<std::uint16_t>(o + 1);
      i += 1;
    } else if (i + 1 == text.size()) {
      DrawOneByte(screen, o, ' ', pen);
      o = static_cast<std::uint16_t>(o + 1);
      i += 1;
    } else {
      DrawTwoByte(screen, o, static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(text[i + 1])), pen);
      o = static_cast<std::uint16_t>(o + 2);
      i += 2;
    }
  }
}

// Pixel index of the top-left pixel of byte column col at pixel row y, with
// the same 16-bit offset arithmetic as the Text position.
std::uint32_t CellStart(int y, int col) {
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(y) * kRowBytes + static_cast<std::uint16_t>(col)) * 8u;
}

// Calls f(pixel index, index within a cell half) for every on-screen pixel
// of the 8 x 16 cell half whose top-left pixel index is `start`.
template <class F>
void ForEachHalfPixel(std::uint32_t start, F f) {
  for (std::uint32_t r = 0; r < 16; ++r) {
    for (std::uint32_t k = 0; k < 8; ++k) {
      const std::uint32_t at = start + r * kRowPixels + k;
      if (at < kScreenPixels) f(at, r * 8 + k);
    }
  }
}

// Whether a cell of `halves` 8-pixel halves from `start` lies wholly on the
// screen, so that it can be handled 8 pixels at a time.
bool WholeCell(std::uint32_t start, int halves) { return RunOnScreen(start, 8u * halves); }

// The pixels a cell operation may touch, for the window to send on.
display::Rect CellRect(std::uint32_t start, int halves) { return RunRect(start, 8u * halves); }

inline std::uint64_t Load8(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline void Store8(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

// One operation over 8 pixels at a time: the rows of a whole cell, halves
// side by side.
template <class Op>
void CombineWholeCell(std::uint8_t* p, int halves, Op op) {
  for (int r = 0; r < 16; ++r, p += kRowPixels) {
    for (int h = 0; h < halves; ++h) Store8(p + 8 * h, op(Load8(p + 8 * h)));
  }
}

std::uint8_t Combine(std::uint8_t p, std::uint8_t f, int op) {
  switch (op & 3) {
    case CellReplace:
      return f;
    case CellAnd:
      return p & f;
    case CellOr:
      return p | f;
    default:
      return p ^ f;
  }
}

// Combines `halves` 8 x 16 cell halves side by side, from pixel index
// `start`, with the foreground colour (FillCell's operation).
void CombineCell(std::uint32_t start, int halves, int op) {
  std::uint8_t* screen = display::MutablePixels(CellRect(start, halves));
  const auto f = static_cast<std::uint8_t>(state.foreground & 15);
  if (!WholeCell(start, halves)) {
    const auto fill = [&](std::uint32_t at, std::uint32_t) { screen[at] = Combine(screen[at], f, op); };
    for (int h = 0; h < halves; ++h) ForEachHalfPixel(start + 8u * h, fill);
    return;
  }
  const std::uint64_t f8 = Spread(f);
  std::uint8_t* p = screen + start;
  switch (op & 3) {
    case CellReplace:
      CombineWholeCell(p, halves, [f8](std::uint64_t) { return f8; });
      break;
    case CellAnd:
      CombineWholeCell(p, halves, [f8](std::uint64_t v) { return v & f8; });
      break;
    case CellOr:
      CombineWholeCell(p, halves, [f8](std::uint64_t v) { return v | f8; });
      break;
    default:
      CombineWholeCell(p, halves, [f8](std::uint64_t v) { return v ^ f8; });
      break;
  }
}

// A two-byte character painted opaque, wholly on the screen and without
// effects, and then combined with the foreground colour by exclusive-or, is
// the same glyph painted in both colours exclusive-or the foreground: drawn
// so in one pass, from pixel index `at`, with changed() the rectangle it
// covers. False, drawing nothing, for every other text, and for a code that
// draws no glyph (its cell is combined all the same).
template <class Text, class Changed>
[[gnu::always_inline]] inline bool DrawHighlightedGlyph(const Text& text, std::uint32_t at, Changed changed) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80 || (state.singleByte | state.effects) || !state.opaque || !RunOnScreen(at, 16)) return false;
  auto code = static_cast<std::uint16_t>(lead << 8 | static_cast<std::uint8_t>(text[1]));
  if (state.codeConversion) code = ConvertToJohab(code);
  const std::ptrdiff_t slot = SlotOf(code);
  if (slot < 0) return false;
  // The foreground exclusive-or itself is 0.
  const Pen pen{0, Spread(state.background ^ state.foreground), true};
  const auto& masks = glyphCache.masks[slot];
  DrawWholeGlyph<2, true>(
      display::MutablePixels(changed()) + at, [&masks](int r) { return masks[r]; }, pen);
  return true;
}

// PrintHighlighted's drawing; the Text position stays where it is.
[[gnu::always_inline]] inline void DrawHighlighted(std::string_view text) {
  const std::uint32_t at = state.offset * 8u + state.shift;
  if (text.size() == 2 && DrawHighlightedGlyph(text, at, [at] { return OnScreenRunRect(at, 16); })) return;
  if (text.empty()) return;
  DrawText(text);
  CombineCell(at, static_cast<int>(text.size()), CellExclusiveOr);
}

void MoveTextPosition() {
  if (!state.keepPosition) state.offset = static_cast<std::uint16_t>(state.offset + kTextLine);
}

}  // namespace

void PrintText(std::string_view text) {
  if (!text.empty()) DrawText(text);
  MoveTextPosition();
}

void PrintHighlighted(std::string_view text) {
  DrawHighlighted(text);
  MoveTextPosition();
}

namespace {

// PrintHighlightedAt for the texts and places its one-pass route leaves:
// through the Text position, as PrintHighlighted draws.
[[gnu::noinline]] void PrintHighlightedThroughPosition(int y, int x, core::ShortString<2> text) {
  const std::uint16_t offset = state.offset;
  SetTextPosition(y, x);
  DrawHighlighted(text);
  state.offset = offset;
  state.shift = 0;
}

}  // namespace

void PrintHighlightedAt(int y, int x, int foreground, int background, core::ShortString<2> text) {
  SetTextColours(foreground, background);
  state.effects = 0;
  // Two cells wholly on the screen: the pixel index and the changed
  // rectangle come straight from x and y (the Text position would give the
  // same index, and is left as it was).
  const bool onScreen =
      static_cast<unsigned>(x) <= display::ScreenWidth - 16u && static_cast<unsigned>(y) <= display::ScreenHeight - 16u;
  const auto at = static_cast<std::uint32_t>(y) * kRowPixels + static_cast<std::uint32_t>(x);
  const auto cells = [x, y] { return display::Rect{x, y, x + 15, y + 15}; };
  if (onScreen && text.size() == 2 && DrawHighlightedGlyph(text, at, cells)) {
    state.shift = 0;
    return;
  }
  PrintHighlightedThroughPosition(y, x, text);
}

void SetTextPosition(int y, int x) {
  const auto ux = static_cast<std::uint16_t>(x);
  state.offset = static_cast<std::uint16_t>(static_cast<std::uint16_t>(y) * kRowBytes + ux / 8u);
  state.shift = static_cast<std::uint8_t>(ux % 8u);
}

void SetTextColours(int foreground, int background) {
  state.foreground = static_cast<std::uint8_t>(foreground);
  state.background = static_cast<std::uint8_t>(background);
}

void SetTextEffects(std::string_view letters) {
  state.effects = 0;
  for (char letter : letters) {
    if (letter == 'B' || letter == 'b') state.effects |= kBold;
    if (letter == 'U' || letter == 'u') state.effects |= kUnderline;
  }
}

int GetTextX() { return static_cast<int>(state.offset % kRowBytes) * 8; }
int GetTextY() { return static_cast<int>(state.offset / kRowBytes); }

void SetKeepPosition(int flag) { state.keepPosition = static_cast<std::uint8_t>(flag); }
void SetCodeConversion(int flag) { state.codeConversion = static_cast<std::uint8_t>(flag); }
void SetSingleByteMode(int flag) { state.singleByte = static_cast<std::uint8_t>(flag); }
void SetOpaqueBackground(int flag) { state.opaque = static_cast<std::uint8_t>(flag); }

void FillCell(int y, int col, int wide, int op) { CombineCell(CellStart(y, col), wide ? 2 : 1, op); }

void SaveCell(int y, int col, int wide) {
  const std::uint8_t* screen = display::Pixels();
  const std::uint32_t start = CellStart(y, col);
  const int halves = wide ? 2 : 1;
  const bool whole = WholeCell(start, halves);
  for (int half = 0; half < halves; ++half) {
    auto& buffer = state.cell[half];
    const std::uint32_t from = start + 8u * half;
    if (whole) {
      for (std::uint32_t r = 0; r < 16; ++r) std::memcpy(&buffer[r * 8], screen + from + r * kRowPixels, 8);
    } else {
      buffer.fill(0);
      ForEachHalfPixel(from, [&](std::uint32_t at, std::uint32_t i) { buffer[i] = screen[at]; });
    }
  }
}

void RestoreCell(int y, int col, int wide) {
  const std::uint32_t start = CellStart(y, col);
  const int halves = wide ? 2 : 1;
  std::uint8_t* screen = display::MutablePixels(CellRect(start, halves));
  const bool whole = WholeCell(start, halves);
  for (int half = 0; half < halves; ++half) {
    const auto& buffer = state.cell[half];
    const std::uint32_t to = start + 8u * half;
    if (whole) {
      for (std::uint32_t r = 0; r < 16; ++r) std::memcpy(screen + to + r * kRowPixels, &buffer[r * 8], 8);
    } else {
      ForEachHalfPixel(to, [&](std::uint32_t at, std::uint32_t i) { screen[at] = buffer[i]; });
    }
  }
}

void ResetTextState() { state = TextState{}; }

}  // namespace hantext
