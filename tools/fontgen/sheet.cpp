// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/sheet.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

#include "hantext/glyph.h"
#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/strokes.h"

namespace fontgen {
namespace {

// Paints five sections from top to bottom on one white RGB canvas in memory, then writes the whole
// canvas as a PNG. WriteSheet adds up the total height first and then moves y down by the same
// amounts, section by section. Drawing does no clipping, so the two must agree. Glyphs leave their
// unlit pixels untouched, so a background has to be filled before the glyph on it is drawn.
constexpr int kColumns = 112;  // 16-pixel cells per line: four syllable groups of 28 finals
constexpr int kGap = 8;        // blank pixels between the sections
constexpr int kLarge = 3;      // scale of the frequent syllables
constexpr int kPairs = 16;     // frequent syllables per line
// Two glyphs of 48 pixels, 4 between them and 12 after make 112. Sixteen pairs then take 1792
// pixels, exactly the canvas width of 16 * kColumns, so a larger kLarge or kPairs needs a wider
// canvas.
constexpr int kPairWidth = 2 * 16 * kLarge + 4 + 12;
constexpr int kPairHeight = 16 * kLarge + 8;

struct Colour {
  std::uint8_t r, g, b;
};
constexpr Colour kInk{0, 0, 0};
constexpr Colour kMissing{230, 0, 0};
constexpr Colour kExtra{0, 90, 255};
// Backgrounds of syllables that lose, double or add a stroke (the first
// that applies).
constexpr Colour kLostStroke{255, 190, 190};
constexpr Colour kDoubledStroke{255, 235, 120};
constexpr Colour kAddedStroke{190, 225, 255};

class Canvas {
 public:
  // Every byte starts at 255, which makes the canvas white. A pixel is three bytes, and rows
  // follow each other without padding.
  Canvas(int width, int height) : width_(width), height_(height), rgb_(3u * width * height, 255) {}

  // Callers must keep x and y inside the canvas, since the index is not checked: an x past the
  // right edge would land in the next row.
  void Plot(int x, int y, Colour c) {
    std::uint8_t* p = &rgb_[3u * (static_cast<std::size_t>(y) * width_ + x)];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
  }

  // One counter walks the rectangle row by row. With width 48, k = 50 gives column 2 of row 1.
  void Fill(int x, int y, int width, int height, Colour c) {
    for (int k = 0; k < width * height; ++k) Plot(x + k % width, y + k / width, c);
  }

  // Draws `got` with each pixel scale x scale, and where `want` is given
  // marks the pixels that differ.
  void Draw16(int x, int y, const hantext::Glyph& got, const hantext::Glyph* want, int scale = 1) {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const bool g = got.rows[r] & (0x8000u >> c);
        // Without `want`, w copies g, so each lit pixel counts as agreed and is drawn in kInk.
        const bool w = want ? (want->rows[r] & (0x8000u >> c)) != 0 : g;
        if (!g && !w) continue;
        const Colour colour = g && w ? kInk : g ? kExtra : kMissing;
        // Paints one glyph pixel as a block. At scale 3, k = 5 is offset 2 across and 1 down.
        for (int k = 0; k < scale * scale; ++k) Plot(x + scale * c + k % scale, y + scale * r + k / scale, colour);
      }
    }
  }

  // `rows` must point to 16 bytes, one per row from the top, with bit 7 as the leftmost pixel.
  void Draw8(int x, int y, const std::uint8_t* rows) {
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (rows[r] & (0x80u >> c)) Plot(x + c, y + r, kInk);
      }
    }
  }

  void Save(const std::string& path) const {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) throw std::runtime_error(path + ": cannot create");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error callbacks set, libpng reports a failure in the calls below by jumping back
    // here, where setjmp then returns non-zero. The jump does not run destructors, so keep objects
    // that need them out of the code from here to the end. Testing info first keeps png_jmpbuf
    // away from a null png.
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      throw std::runtime_error(path + ": cannot write PNG");
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height_; ++y) {
      png_write_row(png, &rgb_[3u * static_cast<std::size_t>(y) * width_]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> rgb_;
};

hantext::Glyph Composed(std::uint16_t code) {
  hantext::Glyph g{};
  hantext::ComposeGlyph(code, g);
  return g;
}

// Syllable s composed beside Unifont's `want`, on a background that marks
// a stroke lost, doubled or added.
void DrawSyllable(Canvas& canvas, int x, int y, int s, const hantext::Glyph& want, int scale) {
  const hantext::Glyph got = Composed(SyllableJohab(s));
  const StrokeErrors e = CompareStrokes(want, got);
  // A syllable whose pixels differ but whose strokes all match keeps a white background; only its
  // differing pixels are coloured.
  if (e.Total() > 0) {
    canvas.Fill(x, y, 16 * scale, 16 * scale, e.lost ? kLostStroke : e.doubled ? kDoubledStroke : kAddedStroke);
  }
  canvas.Draw16(x, y, got, &want, scale);
}

// Compatibility jamo of the 19 initials, 21 vowels and 27 finals, in the
// order of the lone jamo line.
std::vector<char32_t> CompatibilityJamo() {
  constexpr char32_t kInitials[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141, 0x3142, 0x3143, 0x3145,
                                      0x3146, 0x3147, 0x3148, 0x3149, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
  std::vector<char32_t> cps(kInitials, kInitials + 19);
  for (char32_t v = 0x314F; v <= 0x3163; ++v) cps.push_back(v);
  // The range holds 30 consonants. The three skipped here occur only as initials, which leaves the
  // 27 finals.
  for (char32_t f = 0x3131; f <= 0x314E; ++f) {
    if (f != 0x3138 && f != 0x3143 && f != 0x3149) cps.push_back(f);
  }
  return cps;
}

// The lone jamo: each jamo with fill codes in the other two positions.
std::vector<std::uint16_t> LoneJamoCodes() {
  std::vector<std::uint16_t> codes;
  // A Johab code is bit 15 followed by three 5-bit fields: initial, vowel, final. The fill codes
  // are 1, 2 and 1. For i = 2 this gives 0x8000 + 0x0800 + 0x40 + 1 = 0x8841.
  for (int i = 2; i <= 20; ++i) codes.push_back(static_cast<std::uint16_t>(0x8000 | i << 10 | 2 << 5 | 1));
  for (int v = 0; v < 21; ++v) {
    const std::uint16_t syllable = SyllableJohab(28 * v);  // 가, 개, ... with the vowel v
    // Johab vowel codes have gaps, so the field is cut out of a real syllable instead of being
    // counted up. 가 is 0x8861, its vowel field is 0x0060, and the lone vowel becomes 0x8461.
    codes.push_back(static_cast<std::uint16_t>(0x8000 | 1 << 10 | (syllable & 0x03E0) | 1));
  }
  // Starts at 1 because 0 means no final.
  for (int t = 1; t < 28; ++t) {
    const std::uint16_t syllable = SyllableJohab(t);  // 각, 갂, ... with the final t
    codes.push_back(static_cast<std::uint16_t>(0x8000 | 1 << 10 | 2 << 5 | (syllable & 0x1F)));
  }
  return codes;
}

}  // namespace

void WriteSheet(const std::string& path, const Unifont& unifont, const SyllableCounts& counts) {
  // Rounds up, so that a partly filled last line still gets its room.
  const int syllableLines = (SyllableCount + kColumns - 1) / kColumns;
  const int frequentLines = (FrequentCount + kPairs - 1) / kPairs;
  // The terms follow the order of the sections, and each 32 is two lines of 16-pixel glyphs. A
  // change to a section's height must be made here and in its step of y.
  const int height = kPairHeight * frequentLines + kGap + 32 + kGap + 32 + kGap + 32 + kGap + 16 * syllableLines;
  Canvas canvas(16 * kColumns, height);

  int y = 0;
  // Must hold at least FrequentCount syllable numbers, as the loop indexes it without a check.
  const std::vector<int> frequent = ByFrequency(counts);
  for (int k = 0; k < FrequentCount; ++k) {
    const int s = frequent[k];
    const int x = kPairWidth * (k % kPairs);
    const int top = y + kPairHeight * (k / kPairs);
    const hantext::Glyph want = SyllableTarget(unifont, s);
    DrawSyllable(canvas, x, top, s, want, kLarge);
    canvas.Draw16(x + 16 * kLarge + 4, top, want, nullptr, kLarge);
  }
  y += kPairHeight * frequentLines + kGap;

  const std::vector<std::uint16_t> lone = LoneJamoCodes();
  const std::vector<char32_t> compat = CompatibilityJamo();
  // Both lists have 19 + 21 + 27 = 67 entries in the same order, so one index puts each jamo above
  // its Unifont counterpart.
  for (std::size_t k = 0; k < lone.size(); ++k) {
    canvas.Draw16(16 * static_cast<int>(k), y, Composed(lone[k]), nullptr);
    canvas.Draw16(16 * static_cast<int>(k), y + 16, WideGlyph(unifont, compat[k]), nullptr);
  }
  y += 32 + kGap;

  for (int n = 0; n < 128; ++n) {
    // The 128 codes 0xD480 to 0xD4FF are drawn 64 to a line; n = 70 lands in column 6 of the
    // second line.
    canvas.Draw16(16 * (n % 64), y + 16 * (n / 64), Composed(static_cast<std::uint16_t>(0xD480 + n)), nullptr);
  }
  y += 32 + kGap;

  for (int c = 0; c < 256; ++c) {
    canvas.Draw8(8 * (c % 128), y + 16 * (c / 128), hantext::SingleByteGlyph(static_cast<std::uint8_t>(c)));
  }
  y += 32 + kGap;

  for (int s = 0; s < SyllableCount; ++s) {
    const hantext::Glyph want = SyllableTarget(unifont, s);
    // 112 is a multiple of 28, so syllables in one column share their final: s = 3 and s = 115
    // both stand in column 3.
    DrawSyllable(canvas, 16 * (s % kColumns), y + 16 * (s / kColumns), s, want, 1);
  }
  canvas.Save(path);
}

}  // namespace fontgen
