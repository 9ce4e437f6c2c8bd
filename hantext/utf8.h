// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Conversion between UTF-8 and the Johab code for the characters this
// program's text uses: ASCII (every byte 0x00..0x7F, backslash included),
// the 11,172 Hangul syllables U+AC00..U+D7A3 and the Hangul compatibility
// jamo U+3131..U+3163. A consonant jamo becomes a lone initial (fill vowel
// and fill final, e.g. U+3131 -> 0x8841), or a lone final when it cannot
// begin a syllable (U+3133 -> 0x8444); a vowel jamo has fill initial and
// final (U+314F -> 0x8461). Anything else throws std::invalid_argument naming
// the offending character and its byte offset.
#include <string>
#include <string_view>

namespace hantext {

std::string Utf8ToJohab(std::string_view utf8);
std::string JohabToUtf8(std::string_view johab);

// The same for text from outside (file names, a definition's title): each
// character that has no code on the other side, and each malformed byte,
// becomes `mark` instead of an exception.
std::string Utf8ToJohabReplacing(std::string_view utf8, char mark = '?');

// A file or folder name from the disk in UTF-8: as it is when it is UTF-8,
// else read as CP949 (the code in which Korean DOS and Windows wrote names,
// EUC-KR included) when it is that throughout, else as it is.
std::string NameToUtf8(std::string_view bytes);
std::string JohabToUtf8Replacing(std::string_view johab, char mark = '?');

}  // namespace hantext
