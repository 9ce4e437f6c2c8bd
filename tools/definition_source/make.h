// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Writes a definition file (ZARN.CFG) from a readable source in UTF-8.
//
// The source has one record per line, a keyword, a colon and the fields;
// blank lines and lines starting with '#' are skipped; LF or CR LF ends a
// line.
//
//   header: TEXT      first line (not shown by the editor)
//   title:  TEXT      the game's title
//   footer: TEXT      the footer line, at most 70 bytes
//   nosave: TEXT      the message for a missing save file
//   save:   NAME      a save-file name, up to 10 lines, in slot order
//   entry:  NAME | POSITION | MAXIMUM | KIND      up to 100 lines
//   help:   TEXT      a help line with its markup, at most 70 bytes, up to 100
//   item:   CODE | NAME | LINE 1 | LINE 2 | LINE 3 | LINE 4   up to 256
//   unused-item-code: 0 | row   the code of the item records not listed:
//                     0 (the default), or the row's code in code order
//   as-written: BYTES after any record of ZARN.CFG (a text record, entry or
//                     item): the record's exact bytes, escaped as
//                     tools/definition_source/as_written.h says; they must read, as the
//                     editor reads them, as what the record says (its texts
//                     as ShownText shows them), and are then written in place
//                     of make's own form, without make's other checks
//   trailing: BYTES   bytes after the last section, which the editor does not
//                     read
//   side:   LINE      a line of the side file ZARN.EXT (editor/model/side_file.h),
//                     taken as it stands, in order
//
// For text records one blank after the colon is dropped and the rest taken
// as it stands; the fields of entry and item records are trimmed of blanks,
// and a field in double quotes is taken without them, blanks included.
// Refused by name and line, for they do not show in an editor: a UTF-8
// byte-order mark, a tab after the colon or at a field's end, and a second
// header, title, footer, nosave or unused-item-code record. The
// name "" marks an unused record, written as it stands; the editor lists no
// entry or item after it, so no named record may follow.
// Text is converted to Johab as tools/definition_source/johab.h describes.
// KIND is 0 number, 1 string, 2 reference, 3 item; CODE is 0..255.
//
// The output is the definition in the Johab code with CR LF line ends, every
// section filled to its fixed size with empty records, every number on a
// line of its own: 514 lines, and 1536 more for the item section, which is
// written when some entry is of kind 3.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace definition_source {

// Throws std::invalid_argument naming `sourceName`, the line and what is
// wrong.
std::string MakeDefinition(std::string_view source, const std::string& sourceName);

// The side file of the same source: its side: lines, each ended by LF
// (empty when the source has none), with the source line of each and the
// kind, position and maximum of each entry, for checking the side file
// against the definition before it is written.
struct SideSource {
  std::string text;
  std::vector<int> sourceLines;
  std::vector<std::array<std::int32_t, 3>> entries;
};

// The definition file and the side file of one source, read once. Throws
// as MakeDefinition.
struct Made {
  std::string definition;
  SideSource side;
};
Made Make(std::string_view source, const std::string& sourceName);

}  // namespace definition_source
