// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel tests of the panels, frames, cell placement and window scrolls.
#include "widgets/panels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "fonts/fonts.h"
#include "hantext/text.h"

namespace {

using Screen = std::vector<std::uint8_t>;

Screen Snapshot() { return Screen(display::Pixels(), display::Pixels() + display::ScreenPixels); }

// Every character cell gets its own colour, and pixels within a cell vary,
// so a moved or overwritten pixel shows.
void PaintPattern() {
  std::uint8_t* p = display::MutablePixels();
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) p[y * 640 + x] = static_cast<std::uint8_t>((x / 8 * 3 + y / 16 * 5 + x + y) % 16);
  }
}

struct Rect {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Counts pixels that differ from `before`, inside and outside a rectangle.
struct Changes {
  int inside = 0, outside = 0;
};

Changes ChangesAgainst(const Screen& before, const Rect& r) {
  Changes c;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (display::GetPixel(x, y) != before[y * 640 + x]) ++(r.Contains(x, y) ? c.inside : c.outside);
    }
  }
  return c;
}

class PanelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display::UseBackend(&backend_);
    display::SetGraphicsMode();
    hantext::ResetTextState();
  }
  display::HeadlessBackend backend_{{}};
};

TEST_F(PanelsTest, FillCellsCoversFromCornerCellToCornerCell) {
  struct Case {
    int c1, r1, c2, r2;
    Rect covered;
  };
  const Case cases[] = {
      {2, 5, 80, 25, {8, 64, 632, 384}},
      {2, 2, 80, 4, {8, 16, 632, 48}},
      {1, 1, 81, 31, {0, 0, 639, 479}},  // the corner past the screen is clipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c1 << "," << c.r1 << " - " << c.c2 << "," << c.r2);
    display::FillBox(0, 0, 639, 479, 1);
    widgets::FillCells(c.c1, c.r1, c.c2, c.r2, 9);
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(display::GetPixel(x, y), c.covered.Contains(x, y) ? 9 : 1) << "x " << x << ", y " << y;
      }
    }
  }
}

TEST_F(PanelsTest, FillPixelsIncludesBothCorners) {
  display::FillBox(0, 0, 639, 479, 1);
  const Screen before = Snapshot();
  widgets::FillPixels(10, 20, 10, 21, 4);
  const Changes c = ChangesAgainst(before, {10, 20, 10, 21});
  EXPECT_EQ(c.inside, 2);
  EXPECT_EQ(c.outside, 0);
}

// Colours A and B of a style; 7 marks a pixel the frame must not touch.
constexpr int kUntouched = 7;

struct Pixel {
  int dx, dy;   // relative to the corner named by `fromRight`/`fromBottom`
  bool right;   // dx counts from x2 instead of x1
  bool bottom;  // dy counts from y2 instead of y1
  char colour;  // 'A', 'B' or '-' for untouched
};

void ExpectFramePixels(int style, int a, int b, const std::vector<Pixel>& pixels) {
  const Rect box{100, 100, 200, 150};
  display::FillBox(0, 0, 639, 479, kUntouched);
  widgets::FramePixels(box.x1, box.y1, box.x2, box.y2, style);
  for (const auto& p : pixels) {
    const int x = (p.right ? box.x2 : box.x1) + p.dx;
    const int y = (p.bottom ? box.y2 : box.y1) + p.dy;
    const int expected = p.colour == 'A' ? a : p.colour == 'B' ? b : kUntouched;
    EXPECT_EQ(display::GetPixel(x, y), expected) << "style " << style << ", pixel (" << x << ", " << y << ")";
  }
}

TEST_F(PanelsTest, DoubleLineCornersComeOutInDrawingOrder) {
  const std::vector<Pixel> corners = {
      {-1, -1, false, false, 'A'},                               // outer top-left
      {-1, 1, false, true, 'A'},                                 // outer bottom-left stays A
      {1, -1, true, false, 'B'},                                 // outer top-right becomes B
      {1, 1, true, true, 'B'},                                   // outer bottom-right
      {0, 1, false, true, 'B'},                                  // outer bottom line
      {1, 0, true, false, 'B'},                                  // outer right line
      {0, -1, false, false, 'A'},                                // outer top line
      {-1, 0, false, false, 'A'},                                // outer left line
      {3, 3, false, false, 'B'},                                 // inner top-left
      {-3, 3, true, false, 'B'},                                 // inner top-right
      {3, -3, false, true, 'B'},                                 // inner bottom-left
      {-3, -3, true, true, 'A'},                                 // inner bottom-right stays A
      {-3, 0, true, false, '-'},                                 // between the lines
      {0, 0, false, false, '-'},   {4, 4, false, false, '-'},    // inside the inner line
      {-2, -2, true, true, '-'},   {-2, -1, false, false, '-'},  // outside the outer line
      {2, 2, true, true, '-'},
  };
  ExpectFramePixels(3, 15, 0, corners);
  ExpectFramePixels(4, 0, 15, corners);
}

TEST_F(PanelsTest, BevelEdgesAreTwoPixelsWideWithTheBottomPairBelowTheBox) {
  const std::vector<Pixel> pixels = {
      {0, 0, false, false, 'A'},  {1, 1, false, false, 'A'},  // top-left, both rows
      {0, 0, false, true, 'A'},                               // left line reaches y2
      {1, 0, false, true, 'B'},                               // bottom pair starts at x1 + 1 on y2
      {0, 1, false, true, 'B'},   {0, 1, true, true, 'B'},    // row y2 + 1 spans x1..x2
      {0, 0, true, false, 'B'},                               // top-right corner becomes B
      {-1, 1, true, false, 'B'},  {-1, 0, true, false, 'A'},  // second right column from y1 + 1
      {1, -1, false, true, 'A'},  {2, 2, false, false, '-'},  {-2, -1, true, true, '-'},  // inside the edges
      {0, 2, false, true, '-'},   {1, 0, true, true, '-'},  // below and right of the frame
      {0, -1, false, false, '-'}, {-1, 0, false, false, '-'},
  };
  ExpectFramePixels(1, 15, 0, pixels);
  ExpectFramePixels(2, 0, 15, pixels);
}

TEST_F(PanelsTest, BevelAroundTheFooterPutsItsDarkPairOnRows468And469) {
  display::FillBox(0, 0, 639, 479, kUntouched);
  widgets::FillPixels(8, 400, 632, 468, 3);
  widgets::FramePixels(8, 400, 632, 468, 1);
  for (int x = 9; x <= 632; ++x) {
    EXPECT_EQ(display::GetPixel(x, 468), 0) << x;
    EXPECT_EQ(display::GetPixel(x, 469), 0) << x;
    EXPECT_EQ(display::GetPixel(x, 470), kUntouched) << x;
  }
  EXPECT_EQ(display::GetPixel(8, 469), 0);
  EXPECT_EQ(display::GetPixel(8, 468), 15);
}

TEST_F(PanelsTest, DoubleLineFrameOfCellsLiesExactlyOnItsOuterRectangle) {
  PaintPattern();
  const Screen before = Snapshot();
  const Rect outer{23, 207, 609, 257};
  std::vector<std::uint16_t> saved(display::SavedRectWords(outer.x2 - outer.x1 + 1, outer.y2 - outer.y1 + 1));
  display::SaveRect(outer.x1, outer.y1, outer.x2, outer.y2, saved);
  widgets::FrameCells(4, 14, 77, 17, 3);
  const Changes c = ChangesAgainst(before, outer);
  EXPECT_GT(c.inside, 0);
  EXPECT_EQ(c.outside, 0);
  // Its outer line runs along all four edges of the rectangle.
  for (int x = outer.x1; x <= outer.x2; ++x) {
    EXPECT_EQ(display::GetPixel(x, outer.y1), x == outer.x2 ? 0 : 15) << x;
    EXPECT_EQ(display::GetPixel(x, outer.y2), x == outer.x1 ? 15 : 0) << x;
  }
  for (int y = outer.y1; y <= outer.y2; ++y) {
    EXPECT_EQ(display::GetPixel(outer.x1, y), 15) << y;
    EXPECT_EQ(display::GetPixel(outer.x2, y), 0) << y;
  }
  display::RestoreRect(outer.x1, outer.y1, saved);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PanelsTest, UnknownFrameStyleDrawsNothing) {
  PaintPattern();
  const Screen before = Snapshot();
  for (int style : {0, 5, -1}) widgets::FramePixels(100, 100, 200, 150, style);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(PanelsTest, LocateCellPutsTheTextPositionAtTheCellsTopLeft) {
  struct Case {
    int c, r, x, y;
  };
  for (const Case& k : {Case{1, 1, 0, 0}, Case{3, 24, 16, 368}, Case{80, 30, 632, 464}}) {
    widgets::LocateCell(k.c, k.r);
    EXPECT_EQ(hantext::GetTextX(), k.x);
    EXPECT_EQ(hantext::GetTextY(), k.y);
  }
}

TEST_F(PanelsTest, PrintAtTakesTheRowFirst) {
  display::FillBox(0, 0, 639, 479, kUntouched);
  hantext::SetOpaqueBackground(1);
  widgets::PrintAt(24, 3, 14, 2, "A");
  const std::uint8_t* glyph = fonts::SingleByteFont().data() + 16 * 'A';
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inCell = x >= 16 && x < 24 && y >= 368 && y < 384;
      const int expected = !inCell ? kUntouched : (glyph[y - 368] & (0x80 >> (x - 16))) ? 14 : 2;
      ASSERT_EQ(display::GetPixel(x, y), expected) << "x " << x << ", y " << y;
    }
  }
  EXPECT_EQ(hantext::GetTextY(), 384);  // one line below, as after any PrintText
}

// The windows of the program's own callers, in the BIOS's 0-based rows and
// columns.
struct ScrollCase {
  const char* caller;
  bool up;
  int top, left, bottom, right, colour;
};

TEST_F(PanelsTest, ScrollsMoveTheWindowOneRowAndFillTheVacatedRow) {
  const ScrollCase cases[] = {
      {"entry list up", true, 6, 3, 21, 32, 2},
      {"entry list down", false, 6, 3, 21, 32, 2},
      {"help up", true, 7, 2, 23, 76, 3},
      {"help down", false, 6, 2, 22, 76, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caller);
    PaintPattern();
    const Screen before = Snapshot();
    if (c.up) {
      widgets::ScrollUp(c.top, c.left, c.bottom, c.right, c.colour, 1);
    } else {
      widgets::ScrollDown(c.top, c.left, c.bottom, c.right, c.colour, 1);
    }
    const Rect window{8 * c.left, 16 * c.top, 8 * c.right + 7, 16 * c.bottom + 15};
    const int vacatedTop = c.up ? window.y2 - 15 : window.y1;
    int wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        int expected = before[y * 640 + x];
        if (window.Contains(x, y)) {
          if (y >= vacatedTop && y < vacatedTop + 16) {
            expected = c.colour;
          } else {
            expected = before[(c.up ? y + 16 : y - 16) * 640 + x];
          }
        }
        if (display::GetPixel(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
