// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The text output library: one global Text position, two colours and a few
// flags, and PrintText, which draws Johab byte strings glyph by glyph
// straight into the 640 x 480 screen. Also three operations on a single
// character cell, used by the line editor for its block cursor.
//
// The Text position is an offset (y * 80 + x div 8, 16-bit unsigned: the
// byte column of a 640-pixel row where the next glyph starts) and a shift
// (x mod 8, 0..7). Every byte of a string takes 8 pixels of width. Nothing
// is clipped: a glyph reaching past x = 639 continues at the left edge one
// pixel row lower, and pixels past the last screen row are dropped. All
// offset arithmetic is 16-bit unsigned, so positions outside the screen wrap
// as the formulas give them.
#include <string_view>

#include "core/tables.h"

namespace hantext {

// Draws the text at the Text position: bytes below 0x80 (or every byte in
// single-byte mode) as 8-pixel glyphs, a byte of 0x80 or more together with
// the next byte as one 16-pixel two-byte code; a lead byte at the very end is
// drawn as a blank 8-pixel cell. Afterwards the Text position moves 16 pixel
// rows down, unless the Keep-position flag is set.
void PrintText(std::string_view text);
// PrintText, with the pixels of the text's cells (8 per byte, 16 rows, from
// the Text position) then combined with the foreground colour by
// exclusive-or, as FillCell with op 3 does to a cell: the highlight of text
// still being typed.
void PrintHighlighted(std::string_view text);
// The drawing of text under composition in one call: the colours become
// foreground and background (as SetTextColours), the effect set empty,
// the text is printed highlighted from pixel (x, y), and the Text position
// goes back to the byte column and row it had before (as remembered with
// GetTextX and GetTextY and set again with SetTextPosition, so its shift
// becomes 0).
// The text is at most two bytes, passed in a register.
void PrintHighlightedAt(int y, int x, int foreground, int background, core::ShortString<2> text);

// Text position := pixel (x, y); row first.
void SetTextPosition(int y, int x);
// Colours use their low 4 bits; a background of -1 thus paints colour 15.
void SetTextColours(int foreground, int background);
// Empties the effect set, then adds one effect per recognised letter, in
// either case: B bold (each glyph pixel also drawn one pixel to its right),
// U underline (the bottom glyph row fully set). Other letters are ignored.
void SetTextEffects(std::string_view letters);

// Pixel x of byte column n and pixel y of text row n.
constexpr int ColumnToX(int n) { return n * 8; }
constexpr int RowToY(int n) { return n * 16; }
// The pixel x of the Text position's byte column (the shift is not
// included) and its pixel row.
int GetTextX();
int GetTextY();

// Flags: 0 is off, anything else on.
void SetKeepPosition(int flag);
// Converts two-byte codes from KS X 1001 to Johab before drawing.
void SetCodeConversion(int flag);
// Draws every byte as a one-byte character.
void SetSingleByteMode(int flag);
// Paints the whole glyph cell: 0-bits in the background colour.
void SetOpaqueBackground(int flag);

// Cell operations. y is the top pixel row of the cell, col its byte column;
// wide non-zero takes col and col + 1 (16 x 16 pixels), else col alone
// (8 x 16). They ignore and keep the Text position and the flags.
//
// Each pixel becomes p op f, f the foreground colour (only the low 2 bits
// of op count).
enum CellOp : int { CellReplace = 0, CellAnd = 1, CellOr = 2, CellExclusiveOr = 3 };
void FillCell(int y, int col, int wide, int op);
// Copies the cell into the one Cell buffer (a narrow save keeps its right
// half) and back.
void SaveCell(int y, int col, int wide);
void RestoreCell(int y, int col, int wide);

// Restores the start-up values of the whole state: position (0, 0),
// colours 7 on 0, every flag off, no effects, Cell buffer cleared.
void ResetTextState();

}  // namespace hantext
