// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The built-in bitmap fonts and the KS X 1001 to Johab table, embedded from
// the files of this folder at build time.
#include <cstddef>
#include <cstdint>
#include <span>

namespace fonts {

// 360 jamo glyphs of 32 bytes: initial sets 0..7 (20 glyphs each), medial
// sets 0..3 (22 each), final sets 0..3 (28 each); glyph 0 of a set is blank.
inline constexpr std::size_t JamoFontSize = 11520;
inline constexpr std::size_t InitialSetOffset(int set) { return 640u * set; }
inline constexpr std::size_t MedialSetOffset(int set) { return 5120u + 704u * set; }
inline constexpr std::size_t FinalSetOffset(int set) { return 7936u + 896u * set; }

// 128 glyphs of 32 bytes: glyph n pictures the two-byte code 0xD480 + n.
inline constexpr std::size_t SymbolPageSize = 4096;
// 256 glyphs of 16 bytes, one per byte code.
inline constexpr std::size_t SingleByteFontSize = 4096;
// 2350 two-byte Johab codes (high byte first), one per KS X 1001 syllable
// in code order.
inline constexpr std::size_t ConversionTableSize = 4700;

std::span<const std::uint8_t, JamoFontSize> JamoFont();
std::span<const std::uint8_t, SymbolPageSize> SymbolPage();
std::span<const std::uint8_t, SingleByteFontSize> SingleByteFont();
std::span<const std::uint8_t, ConversionTableSize> ConversionTable();

}  // namespace fonts
