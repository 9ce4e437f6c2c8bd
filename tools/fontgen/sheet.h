// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A PNG picture of the built-in fonts as the program draws them, for looking
// at: every composed syllable, the lone jamo, the symbol page and the
// single-byte font.
#include <string>

#include "tools/fontgen/unifont.h"

namespace fontgen {

// Syllable pixels that Unifont has and the composition lacks are red, those
// it adds are blue; Unifont's compatibility jamo are shown under the lone
// jamo. Throws std::runtime_error when the file cannot be written.
void WriteSheet(const std::string& path, const Unifont& unifont);

}  // namespace fontgen
