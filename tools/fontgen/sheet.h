// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A PNG picture of the built-in fonts as the program draws them, for looking
// at: the most frequent syllables large, every composed syllable, the lone
// jamo, the symbol page and the single-byte font.
#include <string>

#include "tools/fontgen/jamo_fit.h"
#include "tools/fontgen/unifont.h"

namespace fontgen {

// Syllable pixels that Unifont has and the composition lacks are red, those
// it adds are blue; a syllable that loses a stroke has a pink background,
// one that doubles a stroke a yellow one, one that adds a stroke a pale
// blue one (strokes.h). Unifont's compatibility jamo are shown under the lone
// jamo. The FrequentCount most frequent syllables by `counts` come first,
// each composed and, to its right, as Unifont draws it, three times the
// size. Throws std::runtime_error when the file cannot be written.
void WriteSheet(const std::string& path, const Unifont& unifont, const SyllableCounts& counts);

}  // namespace fontgen
