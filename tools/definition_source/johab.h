// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text of definition sources: UTF-8 in the source, Johab in ZARN.CFG.
//
// ASCII bytes (0x00..0x7F) stay as they are in both directions, so that the
// backslash of the help markup stays a backslash. Every other character goes
// through the C library's iconv and its JOHAB character set: the KS X 1001
// repertoire in Johab, that is every Hangul syllable and jamo, the Hanja and
// the symbols. Errors throw std::invalid_argument saying what is wrong and
// at which byte offset of the text.
#include <string>
#include <string_view>

namespace definition_source {

std::string ToJohab(std::string_view utf8);
std::string FromJohab(std::string_view johab);

}  // namespace definition_source
