// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The single-byte font, the symbol page and the KS X 1001 conversion table
// in their stored layouts.
#include <array>
#include <cstdint>

#include "fonts/fonts.h"
#include "tools/fontgen/unifont.h"

namespace fontgen {

std::array<std::uint8_t, fonts::SingleByteFontSize> BuildSingleByteFont(const Unifont& font);
std::array<std::uint8_t, fonts::SymbolPageSize> BuildSymbolPage(const Unifont& font);
// Converts every KS X 1001 Hangul syllable with iconv(3) from EUC-KR to
// JOHAB; throws std::runtime_error if the C library cannot.
std::array<std::uint8_t, fonts::ConversionTableSize> BuildConversionTable();

}  // namespace fontgen
