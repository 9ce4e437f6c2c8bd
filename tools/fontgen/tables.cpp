// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/fontgen/tables.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace fontgen {
namespace {

// The pictures of the control codes 1..8 and 14..31 and of 127, as the PC
// shows them.
struct PictureCode {
  // Slot of the font that the picture fills; its 16 bytes start at 16 * code.
  std::uint8_t code;
  // Unicode character whose glyph is copied there. It must be 8 pixels wide in Unifont, or GlyphOf
  // throws.
  char32_t cp;
};
// Codes 9 to 13 have no entry, so their glyphs stay blank.
constexpr PictureCode kControlPictures[] = {
    {1, 0x263A},  {2, 0x263B},  {3, 0x2665},  {4, 0x2666},  {5, 0x2663},  {6, 0x2660},   {7, 0x2022},
    {8, 0x25D8},  {14, 0x266B}, {15, 0x263C}, {16, 0x25BA}, {17, 0x25C4}, {18, 0x2195},  {19, 0x203C},
    {20, 0x00B6}, {21, 0x00A7}, {22, 0x25AC}, {23, 0x21A8}, {24, 0x2191}, {25, 0x2193},  {26, 0x2192},
    {27, 0x2190}, {28, 0x221F}, {29, 0x2194}, {30, 0x25B2}, {31, 0x25BC}, {127, 0x2302},
};

// How an 8 pixel wide sign fills a 16 pixel cell: Stretch widens it so that
// lines keep their thickness and still reach the cell's edges (box drawing,
// half blocks), Tile repeats it (shading patterns), Centre pads both sides.
// Signs that Unifont draws 16 wide are taken as they are.
enum class Fit { Stretch, Tile, Centre, Wide };

// The glyph number is not stored: it is the entry's position in kSymbols plus one.
struct Sign {
  char32_t cp;
  // Also fixes the width asked of Unifont: 16 pixels for Wide, 8 for the others. A sign with the
  // wrong kind makes GlyphOf throw.
  Fit fit;
};

constexpr auto S = Fit::Stretch;
constexpr auto T = Fit::Tile;
constexpr auto C = Fit::Centre;
constexpr auto W = Fit::Wide;

// Symbol page glyphs 1..125 (glyph 0, 126 and 127 stay blank).
constexpr Sign kSymbols[] = {
    // ─ │ ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼
    {0x2500, S},
    {0x2502, S},
    {0x250C, S},
    {0x2510, S},
    {0x2514, S},
    {0x2518, S},
    {0x251C, S},
    {0x2524, S},
    {0x252C, S},
    {0x2534, S},
    {0x253C, S},
    // ━ ┃ ┏ ┓ ┗ ┛ ┣ ┫ ┳ ┻ ╋
    {0x2501, S},
    {0x2503, S},
    {0x250F, S},
    {0x2513, S},
    {0x2517, S},
    {0x251B, S},
    {0x2523, S},
    {0x252B, S},
    {0x2533, S},
    {0x253B, S},
    {0x254B, S},
    // ═ ║ ╔ ╗ ╚ ╝ ╠ ╣ ╦ ╩ ╬
    {0x2550, S},
    {0x2551, S},
    {0x2554, S},
    {0x2557, S},
    {0x255A, S},
    {0x255D, S},
    {0x2560, S},
    {0x2563, S},
    {0x2566, S},
    {0x2569, S},
    {0x256C, S},
    // ░ ▒ ▓ █ ▀ ▄ ▌ ▐
    {0x2591, T},
    {0x2592, T},
    {0x2593, T},
    {0x2588, S},
    {0x2580, S},
    {0x2584, S},
    {0x258C, S},
    {0x2590, S},
    // ■ □ ▪ ▫ ▲ △ ▶ ▷ ▼ ▽ ◀ ◁ ◆ ◇ ○ ●
    {0x25A0, C},
    {0x25A1, C},
    {0x25AA, C},
    {0x25AB, C},
    {0x25B2, C},
    {0x25B3, C},
    {0x25B6, C},
    {0x25B7, C},
    {0x25BC, C},
    {0x25BD, C},
    {0x25C0, C},
    {0x25C1, C},
    {0x25C6, C},
    {0x25C7, C},
    {0x25CB, C},
    {0x25CF, C},
    // ◎ ◈ ▣ ★ ☆
    {0x25CE, C},
    {0x25C8, C},
    {0x25A3, C},
    {0x2605, C},
    {0x2606, C},
    // ← ↑ → ↓ ↔ ↕ ⇒ ⇔
    {0x2190, C},
    {0x2191, C},
    {0x2192, C},
    {0x2193, C},
    {0x2194, C},
    {0x2195, C},
    {0x21D2, C},
    {0x21D4, C},
    // ♠ ♤ ♥ ♡ ♦ ♢ ♣ ♧
    {0x2660, C},
    {0x2664, C},
    {0x2665, C},
    {0x2661, C},
    {0x2666, C},
    {0x2662, C},
    {0x2663, C},
    {0x2667, C},
    // ♩ ♪ ♫ ♬ ☎ ☏ ☜ ☞ ♨ ☀ ☁ ☂
    {0x2669, C},
    {0x266A, C},
    {0x266B, C},
    {0x266C, C},
    {0x260E, C},
    {0x260F, C},
    {0x261C, C},
    {0x261E, C},
    {0x2668, C},
    {0x2600, C},
    {0x2601, C},
    {0x2602, C},
    // ※ ° ℃ ± × ÷ ≠ ≤ ≥ ∞ ∴ ♂ ♀
    {0x203B, C},
    {0x00B0, C},
    {0x2103, C},
    {0x00B1, C},
    {0x00D7, C},
    {0x00F7, C},
    {0x2260, C},
    {0x2264, C},
    {0x2265, C},
    {0x221E, C},
    {0x2234, C},
    {0x2642, C},
    {0x2640, C},
    // ✓ ✗ ☐ ☑ ☒ ⚠
    {0x2713, W},
    {0x2717, W},
    {0x2610, W},
    {0x2611, W},
    {0x2612, W},
    {0x26A0, W},
    // 【 】 《 》 「 」
    {0x3010, W},
    {0x3011, W},
    {0x300A, W},
    {0x300B, W},
    {0x300C, W},
    {0x300D, W},
    // ① .. ⑩
    {0x2460, W},
    {0x2461, W},
    {0x2462, W},
    {0x2463, W},
    {0x2464, W},
    {0x2465, W},
    {0x2466, W},
    {0x2467, W},
    {0x2468, W},
    {0x2469, W},
};
// Entry n becomes glyph n + 1, so inserting or removing a sign renumbers those after it. This
// catches a changed count, but not two signs that have swapped places.
static_assert(std::size(kSymbols) == 125, "symbol page glyphs 1..125");

// Source column of each of the 16 columns for Fit::Stretch: the centre
// columns 3..5, where box-drawing lines run, stay one pixel wide.
constexpr int kStretchColumn[16] = {0, 0, 1, 1, 1, 2, 2, 3, 4, 5, 6, 6, 6, 7, 7, 7};

// Turns one Unifont row into a 16-pixel row, bit 15 leftmost in both. For the 8-pixel kinds the
// pixels are expected in bits 15..8.
std::uint16_t WidenRow(std::uint16_t row8, Fit fit) {
  const unsigned bits = row8 >> 8;
  switch (fit) {
    case Fit::Tile:
      // Repeats the eight pixels in both halves, so a pattern runs on across the cell: 0xAA
      // becomes 0xAAAA.
      return static_cast<std::uint16_t>(bits << 8 | bits);
    case Fit::Centre:
      // Leaves four blank pixels on each side: 0xFF becomes 0x0FF0.
      return static_cast<std::uint16_t>(bits << 4);
    case Fit::Stretch: {
      // Each target column looks up its source column. A vertical line in source column 4 (0x08)
      // is picked up only by target column 8 and gives 0x0080, still one pixel wide. Source
      // columns 0 and 7 feed the outer target columns, so a full row 0xFF becomes 0xFFFF and joins
      // the next cell. A right half 0x0F becomes 0x00FF.
      unsigned out = 0;
      for (int c = 0; c < 16; ++c) {
        if (bits & (0x80u >> kStretchColumn[c])) out |= 0x8000u >> c;
      }
      return static_cast<std::uint16_t>(out);
    }
    // A 16-pixel row already fills the cell and is returned unchanged below.
    case Fit::Wide:
      break;
  }
  return row8;
}

}  // namespace

// Stores 16 bytes per code, one per row from the top. The array starts zeroed, so codes that are
// never put, such as 0 and the space, stay blank.
std::array<std::uint8_t, fonts::SingleByteFontSize> BuildSingleByteFont(const Unifont& font) {
  std::array<std::uint8_t, fonts::SingleByteFontSize> bytes{};
  const auto put = [&](int code, char32_t cp) {
    // Insisting on width 8 means the low byte of each row is empty, so the shift below loses no
    // pixels.
    const UnifontGlyph& g = GlyphOf(font, cp, 8);
    for (int r = 0; r < 16; ++r) bytes[16 * code + r] = static_cast<std::uint8_t>(g.rows[r] >> 8);
  };
  // For these characters the code and the Unicode code point are the same number.
  for (int c = 33; c <= 126; ++c) put(c, static_cast<char32_t>(c));
  for (const PictureCode& p : kControlPictures) put(p.code, p.cp);
  return bytes;
}

// Stores 32 bytes per glyph, two per row with the left half first. The first sign starts at byte
// 32, which leaves glyph 0 blank, and the last, glyph 125, ends at byte 4031.
std::array<std::uint8_t, fonts::SymbolPageSize> BuildSymbolPage(const Unifont& font) {
  std::array<std::uint8_t, fonts::SymbolPageSize> bytes{};
  for (std::size_t n = 0; n < std::size(kSymbols); ++n) {
    const Sign& sign = kSymbols[n];
    const UnifontGlyph& g = GlyphOf(font, sign.cp, sign.fit == Fit::Wide ? 16 : 8);
    for (int r = 0; r < 16; ++r) {
      const std::uint16_t row = WidenRow(g.rows[r], sign.fit);
      bytes[32 * (n + 1) + 2 * r] = static_cast<std::uint8_t>(row >> 8);
      bytes[32 * (n + 1) + 2 * r + 1] = static_cast<std::uint8_t>(row & 0xFF);
    }
  }
  return bytes;
}

std::array<std::uint8_t, fonts::ConversionTableSize> BuildConversionTable() {
  // The arguments are the target first, then the source. Failure is reported as the value -1, not
  // as a null pointer.
  iconv_t cd = iconv_open("JOHAB", "EUC-KR");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv_open(JOHAB, EUC-KR): ") + std::strerror(errno));
  }
  std::array<std::uint8_t, fonts::ConversionTableSize> bytes{};
  // Counts across both loops: 25 first bytes times 94 second bytes make 2350 entries. A code's
  // entry is (first - 0xB0) * 94 + (second - 0xA1), so 0xB1A2 is entry 95 and fills bytes 190 and
  // 191.
  std::size_t entry = 0;
  for (unsigned first = 0xB0; first <= 0xC8; ++first) {
    for (unsigned second = 0xA1; second <= 0xFE; ++second, ++entry) {
      char in[2] = {static_cast<char>(first), static_cast<char>(second)};
      char out[4];
      // iconv moves the pointers and lowers the counts it is given, so all four are set afresh for
      // each syllable.
      char* inPtr = in;
      char* outPtr = out;
      std::size_t inLeft = 2, outLeft = sizeof out;
      // Of the 4 bytes of room exactly 2 must remain. This also refuses a conversion that succeeds
      // with a one-byte or longer result, which would not fit the fixed two-byte entries.
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || outLeft != 2) {
        // The descriptor has no destructor, so it has to be closed by hand before the throw.
        iconv_close(cd);
        char code[8];
        std::snprintf(code, sizeof code, "%02X%02X", first, second);
        throw std::runtime_error(std::string("iconv: EUC-KR ") + code + " has no two-byte JOHAB code");
      }
      // The Johab lead byte is stored first, whatever the byte order of the machine.
      bytes[2 * entry] = static_cast<std::uint8_t>(out[0]);
      bytes[2 * entry + 1] = static_cast<std::uint8_t>(out[1]);
    }
  }
  iconv_close(cd);
  return bytes;
}

}  // namespace fontgen
