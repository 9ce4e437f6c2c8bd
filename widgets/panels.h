// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Panels in cell or pixel coordinates, 3-D frames, text placed at a cell,
// and scrolling of a window of character cells.
//
// Cell (c, r), column 1..80 and row 1..30 of 8 x 16 pixel cells, has its
// top-left pixel at (8c - 8, 16r - 16); column 81 and row 31 lie just past
// the screen. A box given by two cells runs from the top-left pixel of the
// first to that of the second, both included.
//
// Frame styles: 1 raised bevel, 2 sunken bevel, 3 double line raised
// outside, 4 double line sunken outside. A frame is drawn over what is
// there; fill the box first.
#include <string_view>

namespace widgets {

void FillCells(int c1, int r1, int c2, int r2, int colour);
void FrameCells(int c1, int r1, int c2, int r2, int style);
void FillPixels(int x1, int y1, int x2, int y2, int colour);
// A bevel (styles 1, 2) draws two-pixel edges: left, right and top inside
// the box, the bottom pair on rows y2 and y2 + 1. The double line (styles
// 3, 4) draws one line one pixel outside the box and one three pixels inside.
// Any other style draws nothing.
void FramePixels(int x1, int y1, int x2, int y2, int style);

// Puts the text library's position at the top-left pixel of cell (c, r).
void LocateCell(int c, int r);
// Prints text at cell column c of row r in the given colours; the row
// comes first.
void PrintAt(int r, int c, int foreground, int background, std::string_view text);

// Scroll a window of character cells, rows top..bottom and columns
// left..right counted from 0, by n rows, filling the vacated rows with the
// colour.
void ScrollUp(int top, int left, int bottom, int right, int colour, int n);
void ScrollDown(int top, int left, int bottom, int right, int colour, int n);

}  // namespace widgets
