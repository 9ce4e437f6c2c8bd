// SPDX-License-Identifier: GPL-2.0-or-later
#include "fonts/fonts.h"

#include <stdexcept>
#include <string>

namespace fonts::data {
// Arrays of unknown bound: their length isn't known here at compile time, so each comes with a
// size that Checked compares at run time.
extern const std::uint8_t jamo_font[];
extern const std::size_t jamo_font_size;
extern const std::uint8_t symbol_page[];
extern const std::size_t symbol_page_size;
extern const std::uint8_t single_byte_font[];
extern const std::size_t single_byte_font_size;
extern const std::uint8_t conversion_table[];
extern const std::size_t conversion_table_size;
}  // namespace fonts::data

namespace fonts {
namespace {

// The embedded files are checked once against their fixed layouts, so a
// damaged font file is reported instead of being read past its end.
template <std::size_t N>
std::span<const std::uint8_t, N> Checked(const std::uint8_t* bytes, std::size_t size, const char* name) {
  if (size != N) {
    throw std::length_error(std::string("fonts/") + name + ": " + std::to_string(size) + " bytes, expected " +
                            std::to_string(N));
  }
  // A span of fixed extent N requires exactly N elements, which the check above ensures. It views
  // the embedded bytes without copying them.
  return std::span<const std::uint8_t, N>(bytes, N);
}

}  // namespace

// The static runs the check on the first call only. If it throws, the static stays uninitialised
// and the next call checks again.
std::span<const std::uint8_t, JamoFontSize> JamoFont() {
  static const auto font = Checked<JamoFontSize>(data::jamo_font, data::jamo_font_size, "jamo.fnt");
  return font;
}

std::span<const std::uint8_t, SymbolPageSize> SymbolPage() {
  static const auto font = Checked<SymbolPageSize>(data::symbol_page, data::symbol_page_size, "symbol.fnt");
  return font;
}

// SingleByteGlyph indexes this with 16 * c: code 255 starts at 4080 and its 16 rows end exactly at
// 4096.
std::span<const std::uint8_t, SingleByteFontSize> SingleByteFont() {
  static const auto font =
      Checked<SingleByteFontSize>(data::single_byte_font, data::single_byte_font_size, "single.fnt");
  return font;
}

// ConvertToJohab's highest index is 24 * 94 + 93 = 2349, so its entry takes bytes 4698 and 4699,
// the last two of the table.
std::span<const std::uint8_t, ConversionTableSize> ConversionTable() {
  static const auto table =
      Checked<ConversionTableSize>(data::conversion_table, data::conversion_table_size, "ks2johab.tbl");
  return table;
}

}  // namespace fonts
