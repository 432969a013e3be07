/*
 * Draws shapes through a device context onto small bitmaps and compares the result with pictures
 * written as rows of letters, where '.' is white, 'r' red, '#' the black pen and 'b' blue. The
 * table-driven tests give each case a new white 6 by 5 bitmap and a new context, so a pen, brush
 * or clip set in one case can't reach the next. The focus rectangle and the transforms have tests
 * of their own, because they depend on drawing twice or on changing the coordinate system.
 */
#include <canvas/DC.h>

#include <vector>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "PixelRows.h"

namespace canvas {
namespace {

using test::FromRows;
using testing::PixelsMatch;

constexpr TColor Red = RGB(255, 0, 0);
const TBrush RedBrush{Red, TBrushStyle::bsSolid, nullptr};

// Draw is a plain function pointer, so its lambdas can't capture anything. Expected refers to an
// array that lives as long as the table it was written in; a copy of a case kept longer would
// dangle.
struct DrawCase {
    const char* Name;
    void (*Draw)(TDC& DC);
    std::initializer_list<std::string_view> Expected;
};

TEST(DCPrimitives, SystemEdgeRules) {
    const DrawCase Cases[] = {
        {"fill-rect-excludes-right-bottom",
         [](TDC& DC) { DC.FillRect(Rect(1, 1, 4, 3), RedBrush); },
         {"......", ".rrr..", ".rrr..", "......", "......"}},
        {"fill-rect-inverted-draws-nothing",
         [](TDC& DC) {
             DC.FillRect(Rect(4, 3, 1, 1), RedBrush);
             // Zero width, from 2 to 2, must draw nothing, just like the inverted rectangle before
             // it.
             DC.FillRect(Rect(2, 2, 2, 4), RedBrush);
         },
         {"......", "......", "......", "......", "......"}},
        {"frame-rect-one-pixel-inside",
         [](TDC& DC) { DC.FrameRect(Rect(0, 0, 5, 4), RedBrush); },
         {"rrrrr.", "r...r.", "r...r.", "rrrrr.", "......"}},
        {"line-leaves-last-pixel",
         [](TDC& DC) {
             // The end point is left out: x = 0 to 3 are painted and (4, 0) stays white. The
             // upward line likewise paints y = 4, 3, 2, and the diagonal stops at (2, 3).
             DC.MoveTo(0, 0);
             DC.LineTo(4, 0);
             DC.MoveTo(5, 4);
             DC.LineTo(5, 1);
             DC.MoveTo(0, 1);
             DC.LineTo(3, 4);
         },
         {"####..", "#.....", ".#...#", "..#..#", ".....#"}},
        {"rectangle-pen-outline-brush-inside",
         [](TDC& DC) {
             DC.SetBrush(RedBrush);
             // The outline runs along x = 0 and 4 and y = 0 and 3, inside the excluded right and
             // bottom edges, which leaves x 1 to 3 and y 1 to 2 for the brush.
             DC.Rectangle(0, 0, 5, 4);
         },
         {"#####.", "#rrr#.", "#rrr#.", "#####.", "......"}},
        {"rectangle-without-pen-is-one-smaller",
         [](TDC& DC) {
             DC.SetBrush(RedBrush);
             // With no outline to draw, the fill covers x 0 to 3 and y 0 to 2, one column and one
             // row less than the outlined rectangle.
             DC.SetPen({clBlack, 1, TPenStyle::psClear});
             DC.Rectangle(0, 0, 5, 4);
         },
         {"rrrr..", "rrrr..", "rrrr..", "......", "......"}},
        {"polygon-inside-then-outline",
         [](TDC& DC) {
             DC.SetBrush(RedBrush);
             DC.SetPen({clBlack, 1, TPenStyle::psClear});
             const TPoint Square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
             DC.Polygon(Square);
         },
         {"......", ".rrr..", ".rrr..", ".rrr..", "......"}},
        {"hatch-transparent-keeps-gaps",
         [](TDC& DC) {
             DC.SetBkMode(TRANSPARENT);
             DC.FillRect(Rect(0, 0, 6, 5), {Red, TBrushStyle::bsFDiagonal, nullptr});
         },
         {"r.....", ".r....", "..r...", "...r..", "....r."}},
        {"set-pixel",
         [](TDC& DC) {
             EXPECT_EQ(DC.SetPixel(2, 2, Red), Red);
             // x = 6 is one past the last column, so the call reports CLR_INVALID and the picture
             // stays unchanged.
             EXPECT_EQ(DC.SetPixel(6, 2, Red), CLR_INVALID);
             EXPECT_EQ(DC.GetPixel(2, 2), Red);
             EXPECT_EQ(DC.GetPixel(-1, 0), CLR_INVALID);
         },
         {"......", "......", "..r...", "......", "......"}},
    };
    for (const auto& C : Cases) {
        TBitmap32 B(6, 5, 0xFFFFFFFF);
        TDC DC(&B);
        C.Draw(DC);
        EXPECT_TRUE(PixelsMatch(B, FromRows(C.Expected), C.Name));
    }
}

TEST(DCPrimitives, NothingDrawnOutsideClipOrBitmap) {
    const DrawCase Cases[] = {
        {"clip-intersect",
         [](TDC& DC) {
             DC.IntersectClipRect(1, 1, 4, 3);
             DC.FillRect(Rect(-100, -100, 100, 100), RedBrush);
         },
         {"......", ".rrr..", ".rrr..", "......", "......"}},
        {"clip-exclude",
         [](TDC& DC) {
             DC.ExcludeClipRect(1, 1, 5, 4);
             DC.FillRect(Rect(0, 0, 6, 5), RedBrush);
         },
         {"rrrrrr", "r....r", "r....r", "r....r", "rrrrrr"}},
        {"clip-outside-bitmap",
         [](TDC& DC) {
             // The clip and the bitmap have no pixel in common, so the fill, the line and the
             // single pixel must all vanish.
             DC.IntersectClipRect(10, 10, 20, 20);
             DC.FillRect(Rect(0, 0, 6, 5), RedBrush);
             DC.MoveTo(0, 0);
             DC.LineTo(5, 4);
             DC.SetPixel(1, 1, Red);
         },
         {"......", "......", "......", "......", "......"}},
        {"lines-leaving-the-bitmap",
         [](TDC& DC) {
             // A pen three pixels wide centred on y = 2 covers rows 1 to 3. The second line lies
             // wholly far outside and must leave no trace.
             DC.SetPen({Red, 3, TPenStyle::psSolid});
             DC.MoveTo(-50, 2);
             DC.LineTo(50, 2);
             DC.MoveTo(-1000000, -1000000);
             DC.LineTo(-999990, -999990);
         },
         {"......", "rrrrrr", "rrrrrr", "rrrrrr", "......"}},
        {"save-restore-brings-back-clip",
         [](TDC& DC) {
             const int Level = DC.SaveDC();
             DC.IntersectClipRect(0, 0, 1, 1);
             EXPECT_TRUE(DC.RestoreDC(Level));
             EXPECT_FALSE(DC.RestoreDC(Level)) << "a level restores once";
             // Had the one-pixel clip survived the restore, this fill of row 4 would leave no mark
             // at all.
             DC.FillRect(Rect(0, 4, 6, 5), RedBrush);
         },
         {"......", "......", "......", "......", "rrrrrr"}},
        {"select-clip-region-and-none",
         [](TDC& DC) {
             TRegion R(Rect(0, 0, 2, 2));
             R.Union(Rect(4, 3, 6, 5));
             // Two separate rectangles can't be described by one box, hence COMPLEXREGION.
             // GetClipRgn then returns 1 while a clip is selected and 0 once a null region has
             // removed it.
             EXPECT_EQ(DC.SelectClipRgn(&R), COMPLEXREGION);
             TRegion Got;
             EXPECT_EQ(DC.GetClipRgn(Got), 1);
             EXPECT_EQ(Got, R);
             DC.FillRect(Rect(0, 0, 6, 5), RedBrush);
             DC.SelectClipRgn(nullptr);
             EXPECT_EQ(DC.GetClipRgn(Got), 0);
         },
         {"rr....", "rr....", "......", "....rr", "....rr"}},
    };
    for (const auto& C : Cases) {
        TBitmap32 B(6, 5, 0xFFFFFFFF);
        TDC DC(&B);
        C.Draw(DC);
        EXPECT_TRUE(PixelsMatch(B, FromRows(C.Expected), C.Name));
    }
    // A context without a bitmap accepts drawing calls and reports CLR_INVALID when a pixel is
    // read.
    TDC NoBitmap;
    NoBitmap.FillRect(Rect(0, 0, 5, 5), RedBrush);
    NoBitmap.LineTo(5, 5);
    EXPECT_EQ(NoBitmap.GetPixel(0, 0), CLR_INVALID);
}

TEST(DCPrimitives, FocusRectTwiceRestores) {
    TBitmap32 B(7, 5, 0xFF336699);
    const TBitmap32 Before = B;
    TDC DC(&B);
    DC.DrawFocusRect(Rect(0, 0, 7, 5));
    testing::SavePicture(B, "focus-rect");
    EXPECT_EQ(DC.GetPixel(0, 0), RGB(0x33, 0x66, 0x99) ^ 0xFFFFFF) << "even dots invert through white";
    EXPECT_EQ(DC.GetPixel(1, 0), RGB(0x33, 0x66, 0x99)) << "odd dots through black stay";
    EXPECT_EQ(DC.GetPixel(3, 2), RGB(0x33, 0x66, 0x99)) << "inside untouched";
    // The dots are drawn by exclusive or, so an identical second call undoes the first. A
    // different rectangle or dot phase would leave marks behind.
    DC.DrawFocusRect(Rect(0, 0, 7, 5));
    EXPECT_TRUE(PixelsMatch(B, Before, "focus-rect-twice"));
}

TEST(DCPrimitives, QuarterTurnTransforms) {
    TBitmap32 B(6, 5, 0xFFFFFFFF);
    TDC DC(&B);
    // Scaling by 2 is refused, and so is the shear on the next line; the quarter turn below is
    // accepted.
    EXPECT_FALSE(DC.SetWorldTransform({2, 0, 0, 1, 0, 0}));
    EXPECT_FALSE(DC.SetWorldTransform({1, 1, 0, 1, 0, 0}));
    // Clockwise quarter turn about the origin, moved right by 5: x' = -y + 5, y' = x.
    ASSERT_TRUE(DC.SetWorldTransform({0, 1, -1, 0, 5, 0}));
    DC.FillRect(Rect(0, 0, 3, 1), RedBrush); // a row becomes a column at the right
    // The pixel is turned as a unit cell: y from 4 to 5 becomes x' from 1 down to 0, so it lands
    // at (0, 0).
    DC.SetPixel(0, 4, RGB(0, 0, 255));
    // The clip box is reported in logical coordinates. Turning the 6 by 5 bitmap back gives x =
    // y', from 0 to 5, and y = 5 - x', from -1 to 5.
    EXPECT_EQ(DC.GetClipBox(), Rect(0, -1, 5, 5));
    DC.ResetWorldTransform();
    EXPECT_TRUE(PixelsMatch(B, FromRows({"b...r.", "....r.", "....r.", "......", "......"}), "rotated"));
}

} // namespace
} // namespace canvas
