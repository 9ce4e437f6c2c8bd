// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Records kept as they were written: a definition that make would not have
// written so (numbers on one line, signs, leading zeros, other line ends,
// bytes that are not Johab, values make refuses) is still one the editor
// reads, and its source says each such record with the exact bytes after
// it (as-written:), and the bytes the editor never reads at the end
// (trailing:).
#include <string>
#include <string_view>

namespace definition_source {

// The bytes as one line of source: printable ASCII as it is, a backslash
// as \\, CR as \r, LF as \n, a tab as \t, any other byte (and a blank at the
// end) as \xNN.
std::string EscapedBytes(std::string_view bytes);

// The way back; throws std::invalid_argument for an escape it does not know.
std::string UnescapedBytes(std::string_view text);

// A field's text as a record of an as-written definition shows it: Johab in
// UTF-8, with U+FFFD for each byte that is no Johab character, control byte
// or '|' (which separates fields).
std::string ShownText(std::string_view johab);

}  // namespace definition_source
