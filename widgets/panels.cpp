// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/panels.h"

#include "display/display.h"
#include "hantext/text.h"

namespace widgets {
namespace {

// Draws filled boxes and 3-D frames, places text and scrolls windows. The cell functions turn
// column and row into pixels and hand over to the pixel functions, which pass the work to the
// display library. No state is kept here, but printing leaves the text library's position and
// colours changed.
int CellX(int c) { return 8 * c - 8; }
int CellY(int r) { return 16 * r - 16; }

struct FrameColours {
  int a, b;
};

// Colour A lights the top and left (bevel) or the outer line (double line).
FrameColours ColoursOf(int style) { return style == 1 || style == 3 ? FrameColours{15, 0} : FrameColours{0, 15}; }

void DrawBevel(int x1, int y1, int x2, int y2, FrameColours k) {
  display::DrawLine(x1, y1, x1, y2, k.a);
  display::DrawLine(x1 + 1, y1, x1 + 1, y2 - 1, k.a);
  display::DrawLine(x1, y1, x2, y1, k.a);
  display::DrawLine(x1, y1 + 1, x2 - 1, y1 + 1, k.a);
  // Drawn after the A edges, so the shared pixels (x2, y1) and (x2 - 1, y1 + 1) end as B.
  display::DrawLine(x2, y1, x2, y2, k.b);
  display::DrawLine(x2 - 1, y1 + 1, x2 - 1, y2, k.b);
  display::DrawLine(x1 + 1, y2, x2, y2, k.b);
  display::DrawLine(x1, y2 + 1, x2, y2 + 1, k.b);
}

// The order matters: the outer line's bottom-left corner stays A and its
// top-right corner becomes B; of the inner line's corners only the
// bottom-right one stays A.
void DrawDoubleLine(int x1, int y1, int x2, int y2, FrameColours k) {
  display::DrawBox(x1 - 1, y1 - 1, x2 + 1, y2 + 1, k.a);
  display::DrawLine(x1, y2 + 1, x2 + 1, y2 + 1, k.b);
  display::DrawLine(x2 + 1, y1 - 1, x2 + 1, y2 + 1, k.b);
  display::DrawBox(x1 + 3, y1 + 3, x2 - 3, y2 - 3, k.a);
  // The inner line has its colours the other way round, B at left and top, so it looks sunken
  // where the outer line looks raised.
  display::DrawLine(x1 + 3, y1 + 3, x1 + 3, y2 - 3, k.b);
  display::DrawLine(x1 + 3, y1 + 3, x2 - 3, y1 + 3, k.b);
}

}  // namespace

void FillCells(int c1, int r1, int c2, int r2, int colour) {
  // The second cell adds only its top-left pixel: cells (1, 1) to (11, 3) fill x 0..80 and y
  // 0..32.
  FillPixels(CellX(c1), CellY(r1), CellX(c2), CellY(r2), colour);
}

void FrameCells(int c1, int r1, int c2, int r2, int style) {
  FramePixels(CellX(c1), CellY(r1), CellX(c2), CellY(r2), style);
}

void FillPixels(int x1, int y1, int x2, int y2, int colour) { display::FillBox(x1, y1, x2, y2, colour); }

void FramePixels(int x1, int y1, int x2, int y2, int style) {
  if (style == 1 || style == 2) {
    DrawBevel(x1, y1, x2, y2, ColoursOf(style));
  } else if (style == 3 || style == 4) {
    DrawDoubleLine(x1, y1, x2, y2, ColoursOf(style));
  }
}

// The text library takes y before x: column 5, row 2 becomes y 16, x 32.
void LocateCell(int c, int r) { hantext::SetTextPosition(CellY(r), CellX(c)); }

void PrintAt(int r, int c, int foreground, int background, std::string_view text) {
  LocateCell(c, r);
  hantext::SetTextColours(foreground, background);
  hantext::PrintText(text);
}

void ScrollUp(int top, int left, int bottom, int right, int colour, int n) {
  // These rows and columns count from 0, so row 5 of PrintAt is row 4 here.
  display::ScrollWindowUp(top, left, bottom, right, colour, n);
}

void ScrollDown(int top, int left, int bottom, int right, int colour, int n) {
  display::ScrollWindowDown(top, left, bottom, right, colour, n);
}

}  // namespace widgets
