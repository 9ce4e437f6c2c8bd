// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The way back from a definition file (ZARN.CFG) to its readable source, in
// the format that MakeDefinition reads (tools/definition_source/make.h).
#include <string>
#include <string_view>

namespace definition_source {

// The UTF-8 source of `definition`, laid out and commented for people, such
// that MakeDefinition of it gives `definition` again byte for byte. Records
// that MakeDefinition would not write so (other line ends, numbers in
// another form, text that is not Johab, records after the first empty one,
// fields longer than the editor keeps, values make refuses) are followed by
// their exact bytes (as-written:). A definition the editor does not read is
// refused: throws std::invalid_argument "NAME:LINE: why", naming the line
// where the editor's reader stops, with the likely causes of a file made on
// another system on further lines.
std::string UnmakeDefinition(std::string_view definition, const std::string& name);

// The side: records that give back the side file `side` (ZARN.EXT beside
// the definition) through make byte for byte: one a line, in its order,
// after a comment; "" for an empty side file, which make does not write. A
// side file that side: records cannot give back is refused: throws
// std::invalid_argument "NAME:LINE: why" for a line that ends in CR LF or
// starts with a tab, and for a last line without its line end.
std::string UnmakeSideFile(std::string_view side, const std::string& name);

}  // namespace definition_source
