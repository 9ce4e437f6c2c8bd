// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The Johab character walk (core/characters.h) under the text library's
// names.
#include "core/characters.h"

namespace hantext {

using core::CharacterLength;
using core::CutToCharacters;
using core::IsLeadByte;

}  // namespace hantext
