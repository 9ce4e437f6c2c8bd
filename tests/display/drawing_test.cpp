// SPDX-License-Identifier: GPL-2.0-or-later
// Pixel rules of the drawing operations, the window scrolls and saving and
// restoring screen rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"

namespace display {
namespace {

using Screen = std::vector<std::uint8_t>;
using PixelRule = std::function<int(int x, int y)>;  // the colour a pixel must have

// Copies the pixels, so drawing afterwards does not alter the picture.
Screen Snapshot() { return Screen(Pixels(), Pixels() + ScreenPixels); }

// A pattern in which every pixel differs from its neighbours, so that a
// pixel moved by one or taken from the wrong place shows.
int Pattern(int x, int y) { return (x * 7 + y * 3 + x / 8 + y / 16) % 16; }

// Paints the value of Pattern at every pixel, so a test can later work out what any pixel held
// without keeping a copy.
void PaintPattern() {
  std::uint8_t* p = MutablePixels();
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) p[y * ScreenWidth + x] = static_cast<std::uint8_t>(Pattern(x, y));
  }
}

// The number of pixels that break the rule; the first few are reported.
int Mismatches(const PixelRule& rule) {
  int bad = 0;
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      const int want = rule(x, y);
      // The count goes up for every wrong pixel, but only because it stands after the comparison
      // and before the limit. Swapping the parts would change the result that callers compare with
      // 0.
      if (GetPixel(x, y) != want && ++bad <= 3) {
        // The conversion to int matters: a colour is a byte and would be printed as a character.
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int(GetPixel(x, y)) << ", want " << want;
      }
    }
  }
  return bad;
}

// Both ends count as inside, matching the drawing calls, whose corners belong to the shape.
bool Within(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Returns 0 when nothing was thrown, so a caller can also ask for success. Exceptions of other
// types pass through and fail the test.
int FailureCodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const core::RuntimeFailure& failure) {
    return failure.code();
  }
  return 0;
}

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBackend(&backend_);
    SetGraphicsMode();
  }
  // Built with an empty script, since these tests read no keys.
  HeadlessBackend backend_{{}};
};

// The rule is asked for every pixel of the screen, so a case also fails on pixels drawn outside
// the shape.
struct DrawCase {
  const char* name;
  std::function<void()> draw;
  PixelRule expected;  // on a black screen
};

TEST_F(DrawingTest, LinesBoxesAndFillsIncludeTheirCornersAndClip) {
  // Corners may come in either order, and both belong to the shape. What lies past an edge is cut
  // off, not moved to the other side: the box from (600, 470) to (700, 500) shows only its left
  // and top lines. Colour 21 is 16 + 5, and its low four bits leave 5.
  const std::vector<DrawCase> cases = {
      {"fill", [] { FillBox(10, 20, 30, 40, 5); },
       [](int x, int y) { return Within(x, 10, 30) && Within(y, 20, 40) ? 5 : 0; }},
      {"fill with swapped corners", [] { FillBox(30, 40, 10, 20, 5); },
       [](int x, int y) { return Within(x, 10, 30) && Within(y, 20, 40) ? 5 : 0; }},
      {"fill of one pixel", [] { FillBox(7, 9, 7, 9, 12); }, [](int x, int y) { return x == 7 && y == 9 ? 12 : 0; }},
      {"fill over the top-left edge", [] { FillBox(-5, -5, 3, 2, 1); },
       [](int x, int y) { return x <= 3 && y <= 2 ? 1 : 0; }},
      {"fill over the bottom-right edge", [] { FillBox(630, 470, 700, 500, 2); },
       [](int x, int y) { return x >= 630 && y >= 470 ? 2 : 0; }},
      {"fill of the whole screen and more", [] { FillBox(-100, -100, 1000, 1000, 15); }, [](int, int) { return 15; }},
      {"fill entirely off the screen", [] { FillBox(-10, -10, -1, -1, 4); }, [](int, int) { return 0; }},
      {"colour keeps its low four bits", [] { FillBox(0, 0, 0, 0, 21); },
       [](int x, int y) { return x == 0 && y == 0 ? 5 : 0; }},
      {"box outline", [] { DrawBox(10, 10, 20, 15, 3); },
       [](int x, int y) {
         // The sides and edges overlap at the corners, so each of the four corner pixels is
         // expected as well.
         const bool side = (x == 10 || x == 20) && Within(y, 10, 15);
         const bool edge = (y == 10 || y == 15) && Within(x, 10, 20);
         return side || edge ? 3 : 0;
       }},
      {"box with swapped corners", [] { DrawBox(20, 15, 10, 10, 3); },
       [](int x, int y) {
         const bool side = (x == 10 || x == 20) && Within(y, 10, 15);
         const bool edge = (y == 10 || y == 15) && Within(x, 10, 20);
         return side || edge ? 3 : 0;
       }},
      {"box of one pixel", [] { DrawBox(5, 5, 5, 5, 9); }, [](int x, int y) { return x == 5 && y == 5 ? 9 : 0; }},
      {"box half off the screen", [] { DrawBox(600, 470, 700, 500, 6); },
       [](int x, int y) { return (x == 600 && y >= 470) || (y == 470 && x >= 600) ? 6 : 0; }},
      {"horizontal line, both ends", [] { DrawLine(3, 4, 9, 4, 7); },
       [](int x, int y) { return y == 4 && Within(x, 3, 9) ? 7 : 0; }},
      {"horizontal line drawn right to left", [] { DrawLine(9, 4, 3, 4, 7); },
       [](int x, int y) { return y == 4 && Within(x, 3, 9) ? 7 : 0; }},
      {"vertical line, both ends", [] { DrawLine(50, 479, 50, 400, 8); },
       [](int x, int y) { return x == 50 && y >= 400 ? 8 : 0; }},
      {"diagonal line", [] { DrawLine(0, 0, 5, 5, 1); }, [](int x, int y) { return x == y && x <= 5 ? 1 : 0; }},
      {"line of one point", [] { DrawLine(639, 479, 639, 479, 2); },
       [](int x, int y) { return x == 639 && y == 479 ? 2 : 0; }},
      {"line clipped at the left", [] { DrawLine(-5, 10, 5, 10, 4); },
       [](int x, int y) { return y == 10 && x <= 5 ? 4 : 0; }},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case drew, as each rule expects 0 outside its own shape.
    SetGraphicsMode();
    c.draw();
    EXPECT_EQ(Mismatches(c.expected), 0);
  }
}

// The line goes 3 columns across and 30 rows down, so it has to step by rows: 31 rows with one
// pixel each. Stepping by columns would leave gaps. Which column the pixels between the ends take
// is left open.
TEST_F(DrawingTest, SteepLineHasOnePixelPerRowAndBothEnds) {
  DrawLine(100, 50, 103, 80, 11);
  for (int y = 0; y < ScreenHeight; ++y) {
    int count = 0;
    // Each comparison adds 1 or 0.
    for (int x = 0; x < ScreenWidth; ++x) count += GetPixel(x, y) == 11;
    EXPECT_EQ(count, Within(y, 50, 80) ? 1 : 0) << "row " << y;
  }
  EXPECT_EQ(GetPixel(100, 50), 11);
  EXPECT_EQ(GetPixel(103, 80), 11);
}

// Graphics mode clears only a screen drawn on since it was last blank: each
// way of drawing, even after a clear, leaves it to clear again.
TEST_F(DrawingTest, GraphicsModeStartsBlackAndEveryDrawingMovesTheFrameVersion) {
  FillBox(0, 0, 639, 479, 9);
  SetGraphicsMode();
  EXPECT_EQ(Mismatches([](int, int) { return 0; }), 0);

  std::vector<std::uint16_t> saved(SavedRectWords(4, 4));
  // The saved rectangle needs a colour, because restoring black onto a black screen would leave
  // nothing to see.
  FillBox(0, 0, 3, 3, 7);
  SaveRect(0, 0, 3, 3, saved);
  const std::vector<std::pair<const char*, std::function<void()>>> drawings = {
      {"line", [] { DrawLine(1, 1, 2, 2, 1); }},
      {"box", [] { DrawBox(1, 1, 2, 2, 1); }},
      {"fill", [] { FillBox(1, 1, 2, 2, 1); }},
      {"scroll up", [] { ScrollWindowUp(0, 0, 1, 1, 1, 1); }},
      {"scroll down", [] { ScrollWindowDown(0, 0, 1, 1, 1, 1); }},
      {"restore", [&saved] { RestoreRect(5, 5, saved); }},
      {"direct pixels", [] { MutablePixels()[0] = 3; }},
      {"pixels of a rectangle",
       [] {
         // The pointer is to the start of the whole screen, not to the rectangle's corner, so the
         // pixel (8, 16) is found at 16 * 640 + 8.
         MutablePixels({8, 16, 23, 31})[16 * 640 + 8] = 1;
       }},
  };
  for (const auto& [name, draw] : drawings) {
    SCOPED_TRACE(name);
    SetGraphicsMode();
    // The second call meets a screen that is already blank. A drawing that did not mark the screen
    // as used after that would survive the next call and be caught below.
    SetGraphicsMode();
    const std::uint64_t before = FrameVersion();
    draw();
    EXPECT_GT(FrameVersion(), before);
    // Without a visible change the check for black afterwards would pass even if nothing had been
    // cleared.
    EXPECT_NE(Snapshot(), Screen(ScreenPixels, 0)) << "the drawing showed";
    SetGraphicsMode();
    EXPECT_EQ(Mismatches([](int, int) { return 0; }), 0);
  }
  const std::uint64_t before = FrameVersion();
  (void)Pixels();
  (void)GetPixel(0, 0);
  EXPECT_EQ(FrameVersion(), before) << "reading the screen is no change";
}

// What a backend that shows the screen sends on: the rectangle of every
// pixel a drawing changed, clipped, and nothing more.
TEST_F(DrawingTest, ChangedRectangleCoversWhatEachDrawingChanged) {
  // A block of 20 by 10 pixels. Restored at x 630 it reaches past the right edge, so the expected
  // change ends at 639 and is 10 rows high.
  std::vector<std::uint16_t> saved(SavedRectWords(20, 10));
  SaveRect(100, 100, 119, 109, saved);
  struct Case {
    const char* name;
    std::function<void()> draw;
    Rect changed;
  };
  // The scroll gives cells, the change gives pixels: columns 3 to 32 become x 24 to 263, rows 6 to
  // 21 become y 96 to 351. Two fills are reported as the one rectangle around both, with the
  // untouched pixels between them. Empty or off-screen rectangles must not stretch it, whether
  // they come before or after a fill, and the extreme corners must be clipped without overflowing.
  const std::vector<Case> cases = {
      {"fill", [] { FillBox(30, 40, 10, 20, 5); }, {10, 20, 30, 40}},
      {"line", [] { DrawLine(50, 7, 3, 9, 5); }, {3, 7, 50, 9}},
      {"box", [] { DrawBox(5, 6, 7, 300, 5); }, {5, 6, 7, 300}},
      {"fill past the edges", [] { FillBox(-5, 470, 700, 600, 5); }, {0, 470, 639, 479}},
      {"fill off the screen", [] { FillBox(-9, -9, -1, -1, 5); }, {}},
      {"restore", [&] { RestoreRect(630, 0, saved); }, {630, 0, 639, 9}},
      {"scroll", [] { ScrollWindowUp(6, 3, 21, 32, 2, 1); }, {24, 96, 263, 351}},
      {"pixels of a rectangle",
       [] {
         MutablePixels({8, 16, 23, 31})[16 * 640 + 8] = 1;
       },
       {8, 16, 23, 31}},
      {"direct pixels", [] { MutablePixels()[0] = 3; }, {0, 0, 639, 479}},
      {"rectangles past every edge beside a fill",
       [] {
         FillBox(10, 10, 20, 20, 1);
         (void)MutablePixels({700, 12, 800, 14});
         (void)MutablePixels({12, 480, 14, 900});
         (void)MutablePixels({-30, 12, -1, 14});
         (void)MutablePixels({12, -30, 14, -1});
       },
       {10, 10, 20, 20}},
      {"empty rectangles beside a fill",
       [] {
         (void)MutablePixels({50, 50, 49, 60});
         FillBox(10, 10, 20, 20, 1);
         (void)MutablePixels({100, 100, 110, 99});
       },
       {10, 10, 20, 20}},
      {"the widest corners",
       [] {
         (void)MutablePixels({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
       },
       {0, 0, 639, 479}},
      {"a rectangle across the right and bottom edges",
       [] {
         (void)MutablePixels({600, 470, 2000, 1000});
       },
       {600, 470, 639, 479}},
      {"two fills",
       [] {
         FillBox(10, 10, 20, 20, 1);
         FillBox(300, 5, 310, 15, 1);
       },
       {10, 5, 310, 20}},
  };
  // The first call in the loop throws away what the set-up or the previous case left. The screen
  // itself is not cleared, since only the reported rectangle counts.
  for (const Case& c : cases) {
    (void)TakeChangedRect();
    c.draw();
    const Rect got = TakeChangedRect();
    EXPECT_EQ(got, c.changed) << c.name << ": got (" << got.x1 << ", " << got.y1 << ")-(" << got.x2 << ", " << got.y2
                              << ")";
    EXPECT_TRUE(TakeChangedRect().Empty()) << c.name << ": taking it forgets it";
  }
  (void)Pixels();
  (void)GetPixel(3, 3);
  EXPECT_TRUE(TakeChangedRect().Empty()) << "reading the screen is no change";
  // Going to graphics mode after drawing is reported as a change of the whole screen.
  SetGraphicsMode();
  EXPECT_EQ(TakeChangedRect(), (Rect{0, 0, 639, 479}));
}

// Scrolls: the window is given in character cells (rows top..bottom,
// columns left..right, from 0); n rows move, the vacated rows take the fill
// colour, everything outside stays exactly as it was.
struct ScrollCase {
  const char* name;
  bool up;
  int top, left, bottom, right, colour, n;
  int moved;  // rows that move: n, or 0 when the whole window is cleared
};

TEST_F(DrawingTest, ScrollsMoveTheWindowAndLeaveTheRestAlone) {
  // Moving by 0 rows, or by as many as the window has, clears it: rows 2 to 5 are four, so n = 4
  // leaves nothing to move. For the same reason a one-row window goes blank with n = 1. The window
  // that runs to row 40 and column 100 is cut to row 29 and column 79.
  const std::vector<ScrollCase> cases = {
      {"up by one", true, 2, 3, 5, 10, 9, 1, 1},
      {"down by one", false, 2, 3, 5, 10, 9, 1, 1},
      {"up by two", true, 1, 0, 6, 79, 4, 2, 2},
      {"down by two", false, 1, 0, 6, 79, 4, 2, 2},
      {"help window up", true, 7, 2, 23, 76, 3, 1, 1},
      {"help window down", false, 6, 2, 22, 76, 3, 1, 1},
      {"entry list up", true, 6, 3, 21, 32, 2, 1, 1},
      {"one-row window up blanks it", true, 4, 0, 4, 79, 3, 1, 0},
      {"one-row window down blanks it", false, 4, 5, 4, 6, 3, 1, 0},
      {"n = 0 clears the window", true, 2, 3, 5, 10, 6, 0, 0},
      {"n = 0 clears the window downwards too", false, 2, 3, 5, 10, 6, 0, 0},
      {"n as large as the window clears it", true, 2, 3, 5, 10, 6, 4, 0},
      {"window past the grid is clipped", true, 27, 75, 40, 100, 5, 1, 1},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the full pattern, since the rule below works out moved pixels from
    // it.
    PaintPattern();
    if (c.up) {
      ScrollWindowUp(c.top, c.left, c.bottom, c.right, c.colour, c.n);
    } else {
      ScrollWindowDown(c.top, c.left, c.bottom, c.right, c.colour, c.n);
    }
    // A cell is 8 pixels wide and 16 high, and the last cell counts whole: columns 3 to 10 are x
    // 24 to 87, rows 2 to 5 are y 32 to 95.
    const int x1 = c.left * 8, x2 = std::min(c.right, 79) * 8 + 7;
    const int y1 = c.top * 16, y2 = std::min(c.bottom, 29) * 16 + 15;
    const int shift = c.moved * 16;
    EXPECT_EQ(Mismatches([&](int x, int y) {
                if (!Within(x, x1, x2) || !Within(y, y1, y2)) return Pattern(x, y);
                if (c.moved == 0) return c.colour;
                // Scrolled up by one, y 32 to 79 shows what stood 16 pixels lower, and 80 to 95
                // takes the colour. The bottom is the clipped one, so a window past the grid fills
                // its last visible row.
                if (c.up) return y <= y2 - shift ? Pattern(x, y + shift) : c.colour;
                // The same downwards: y 48 to 95 shows what stood 16 pixels higher, and 32 to 47
                // takes the colour.
                return y >= y1 + shift ? Pattern(x, y - shift) : c.colour;
              }),
              0);
  }
}

TEST_F(DrawingTest, EmptyOrOffGridScrollWindowsChangeNothing) {
  // Reversed bounds mean an empty window here. They are not swapped as FillBox swaps its corners.
  PaintPattern();
  ScrollWindowUp(5, 5, 4, 10, 1, 1);    // bottom above top
  ScrollWindowDown(3, 10, 6, 9, 1, 1);  // right left of left
  ScrollWindowUp(30, 0, 35, 79, 1, 1);  // below the grid
  EXPECT_EQ(Mismatches(Pattern), 0);
}

TEST_F(DrawingTest, RestoreGivesBackExactlyTheSavedPixels) {
  struct Case {
    const char* name;
    int x1, y1, x2, y2;  // as passed to SaveRect
  };
  // The picker area is 521 by 130 pixels. The last case is 7 pixels wide, so its rows do not fill
  // whole words.
  const std::vector<Case> cases = {
      {"item picker area, the largest", 56, 128, 576, 257},
      {"value dialog", 144, 160, 512, 241},
      {"missing save file message", 23, 207, 609, 257},
      {"corners given bottom-right first", 512, 241, 144, 160},
      {"one pixel", 13, 17, 13, 17},
      {"odd width, not a multiple of the packing", 3, 5, 9, 6},
  };
  // One buffer serves all cases, so words of a larger rectangle stay behind a smaller one.
  // RestoreRect is given no size and must take it from the buffer.
  std::vector<std::uint16_t> buffer(20000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaintPattern();
    SaveRect(c.x1, c.y1, c.x2, c.y2, buffer);
    // The area is covered before restoring, otherwise a restore that did nothing would pass.
    FillBox(0, 0, 639, 479, 0);
    DrawLine(0, 0, 639, 479, 15);  // drawing in between
    // Taken before the restore, as it says what the pixels outside the rectangle must still hold.
    const Screen covered = Snapshot();
    // SaveRect takes its corners in any order, but RestoreRect wants the top-left one, so the test
    // sorts them.
    const int left = std::min(c.x1, c.x2), top = std::min(c.y1, c.y2);
    const int right = std::max(c.x1, c.x2), bottom = std::max(c.y1, c.y2);
    RestoreRect(left, top, buffer);
    EXPECT_EQ(Mismatches([&](int x, int y) {
                return Within(x, left, right) && Within(y, top, bottom) ? Pattern(x, y) : covered[y * 640 + x];
              }),
              0);
  }
}

TEST_F(DrawingTest, TheLargestRectangleFitsTheSharedBufferAndLargerOnesFail) {
  // 521 by 130 is 67730 pixels, so each of the 20000 words has to hold more than three of them.
  EXPECT_LE(SavedRectWords(521, 130), 20000u);
  std::vector<std::uint16_t> shared(20000);
  EXPECT_EQ(FailureCodeOf([&] { SaveRect(0, 0, 639, 479, shared); }), core::IndexOutOfRange);
  // Only one row higher than the picker area, but over the full width of 640, which is already too
  // much for the buffer.
  EXPECT_EQ(FailureCodeOf([&] { SaveRect(0, 0, 639, 130, shared); }), core::IndexOutOfRange);

  // A buffer of exactly the words a rectangle needs holds it; one less fails.
  std::vector<std::uint16_t> exact(SavedRectWords(17, 3));
  // From (1, 1) to (17, 3) is 17 by 3 with both corners counted, the size the buffer was made for.
  EXPECT_EQ(FailureCodeOf([&] { SaveRect(1, 1, 17, 3, exact); }), 0);
  std::vector<std::uint16_t> short_(exact.size() - 1);
  EXPECT_EQ(FailureCodeOf([&] { SaveRect(1, 1, 17, 3, short_); }), core::IndexOutOfRange);
}

TEST_F(DrawingTest, DamagedBuffersFailInsteadOfReadingPastTheirEnd) {
  // One word cannot even hold both the width and the height that a saved rectangle begins with.
  std::vector<std::uint16_t> tiny(1);
  EXPECT_EQ(FailureCodeOf([&] { RestoreRect(0, 0, tiny); }), core::IndexOutOfRange);
  // The size is believable but only two words follow it, so the restore has to check the claim
  // against the buffer's length before it reads any pixels.
  std::vector<std::uint16_t> lying = {640, 480, 0, 0};  // claims a whole screen
  EXPECT_EQ(FailureCodeOf([&] { RestoreRect(0, 0, lying); }), core::IndexOutOfRange);
}

TEST_F(DrawingTest, RectanglesPastTheEdgeSaveAndRestoreOnlyTheScreenPart) {
  PaintPattern();
  std::vector<std::uint16_t> buffer(20000);
  // Of these 20 by 20 pixels only the 10 by 10 in the screen's corner exist. The rest must neither
  // be read on saving nor written on restoring.
  SaveRect(630, 470, 649, 489, buffer);
  FillBox(0, 0, 639, 479, 0);
  RestoreRect(630, 470, buffer);
  // Black everywhere else shows that the part past the edge did not come back in another row.
  EXPECT_EQ(Mismatches([](int x, int y) { return x >= 630 && y >= 470 ? Pattern(x, y) : 0; }), 0);
}

}  // namespace
}  // namespace display
