// The class library's canvas over a bitmap: objects handed to the context when changed, change
// events, copy modes and font sizes.

#include <canvas/Bitmap.h>
#include <canvas/Canvas.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "PixelRows.h"

namespace canvas {
namespace {

using test::FromRows;
using testing::PixelsMatch;

constexpr TPixel White = 0xFFFFFFFF;

// Pixels of B other than Background.
int Inked(const TBitmap32& B, TPixel Background) {
    // Compares whole pixels, so one that differs only in alpha counts too.
    int N = 0;
    for (std::int32_t Y = 0; Y < B.Height(); ++Y)
        for (std::int32_t X = 0; X < B.Width(); ++X)
            N += B.Pixel(X, Y) != Background;
    return N;
}

bool HasPixel(const TBitmap32& B, TPixel P) {
    for (std::int32_t Y = 0; Y < B.Height(); ++Y)
        for (std::int32_t X = 0; X < B.Width(); ++X)
            if (B.Pixel(X, Y) == P)
                return true;
    return false;
}

TEST(Canvas, FontPointSizes) {
    // The values fit 96 pixels to the inch: points are -Height * 72 / 96, rounded. -11 gives 8.25,
    // so 8; -13 gives 9.75, so 10. A positive height gives a negative size.
    const struct {
        std::int32_t Height, Points;
    } Cases[] = {{-11, 8}, {-13, 10}, {-16, 12}, {-12, 9}, {0, 0}, {16, -12}, {-1, 1}};
    for (const auto& C : Cases) {
        TFont F;
        F.Height = C.Height;
        EXPECT_EQ(F.Size(), C.Points) << C.Height;
    }
    // The way back rounds as well: 8 points are 10.67 pixels, so -11, and 10 points are 13.33, so
    // -13.
    const struct {
        std::int32_t Points, Height;
    } Back[] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}, {0, 0}, {-12, 16}};
    for (const auto& C : Back) {
        TFont F;
        F.SetSize(C.Points);
        EXPECT_EQ(F.Height, C.Height) << C.Points;
    }
    TFont Red;
    Red.Color = RGB(255, 0, 0);
    EXPECT_TRUE(Red.SameFace(TFont{})) << "the colour is not part of the face";
    EXPECT_FALSE(Red == TFont{});
}

TEST(Canvas, ObjectsReachTheContextWhenChanged) {
    TBitmap Bitmap(60, 24);
    TCanvas& C = Bitmap.Canvas();
    C.Brush().Color = clWhite;
    C.FillRect(Bitmap.Image().BoundsRect());
    C.Font().Name = "Courier New";
    C.Font().Height = -16;
    C.Font().Color = RGB(255, 0, 0);
    // Changed after the fill above, so any blue in the picture must come from behind the text.
    C.Brush().Color = RGB(0, 0, 255);
    C.TextOut(0, 0, u"Ab");
    testing::SavePicture(Bitmap.Image(), "opaque-text");
    EXPECT_TRUE(HasPixel(Bitmap.Image(), 0xFFFF0000)) << "the font's colour is the text colour";
    EXPECT_TRUE(HasPixel(Bitmap.Image(), 0xFF0000FF)) << "a solid brush fills behind the text";
    EXPECT_EQ(C.PenPos(), (TPoint{C.TextWidth(u"Ab"), 0})) << "the pen moves to the text's end";

    // A direct call on the context holds until the brush changes again.
    C.FillRect(Bitmap.Image().BoundsRect());
    // Filling with the white brush hands it to the context. Without a use of the brush here, the
    // next TextOut would still have a changed brush to hand over, and that would replace the mode
    // set below.
    C.Brush().Color = clWhite;
    C.FillRect(Bitmap.Image().BoundsRect());
    C.Handle().SetBkMode(TRANSPARENT);
    C.TextOut(0, 0, u"Ab");
    EXPECT_EQ(C.Handle().GetBkMode(), TRANSPARENT);
    // The change alone does not reach the context; the TextOut that follows hands the brush over.
    C.Brush().Color = RGB(0, 255, 0);
    C.TextOut(0, 0, u"Ab");
    EXPECT_TRUE(HasPixel(Bitmap.Image(), 0xFF00FF00)) << "the changed brush is handed over with an opaque mode";

    // Wipes the green left by the last text, so the check below sees only what the clear brush
    // draws.
    C.Brush().Color = clWhite;
    C.FillRect(Bitmap.Image().BoundsRect());
    C.Brush().Style = TBrushStyle::bsClear;
    C.TextOut(0, 0, u"Ab");
    EXPECT_FALSE(HasPixel(Bitmap.Image(), 0xFF00FF00));
    EXPECT_EQ(C.Handle().GetBkMode(), TRANSPARENT) << "any brush but a solid one draws text transparently";
    testing::SavePicture(Bitmap.Image(), "transparent-text");
}

TEST(Canvas, ChangeEventsSurroundEachDrawing) {
    TBitmap Bitmap(4, 4);
    TCanvas& C = Bitmap.Canvas();
    std::vector<std::string> Events;
    // Both handlers record the colour of pixel (1, 1) at the moment they are called, which shows
    // whether the drawing had already happened. White without alpha is 0xFFFFFF = 16777215.
    C.OnChanging = [&] { Events.push_back("changing:" + std::to_string(Bitmap.Image().Pixel(1, 1) & 0xFFFFFF)); };
    C.OnChange = [&] { Events.push_back("change:" + std::to_string(Bitmap.Image().Pixel(1, 1) & 0xFFFFFF)); };
    C.Brush().Color = clWhite;
    C.FillRect(Rect(0, 0, 4, 4));
    EXPECT_EQ(Events, (std::vector<std::string>{"changing:0", "change:16777215"}));
    Events.clear();
    C.TextExtent(u"x");
    C.Pixel(0, 0);
    EXPECT_TRUE(Events.empty()) << "measuring and reading change nothing";

    int BitmapChanges = 0;
    TBitmap Other(4, 4);
    Other.OnChange = [&](TGraphic&) { ++BitmapChanges; };
    // Two drawing calls give two events: Rectangle reports once although it draws an outline and a
    // filling.
    Other.Canvas().SetPixel(0, 0, clWhite);
    Other.Canvas().Rectangle(0, 0, 3, 3);
    EXPECT_EQ(BitmapChanges, 2) << "a bitmap's canvas changes the bitmap";
    EXPECT_TRUE(Other.Modified());
}

TEST(Canvas, CopyRectUsesTheCopyMode) {
    const TBitmap32 Source = FromRows({"r#", ".b"});
    // With white 0xFFFFFFFF and red 0xFFFF0000, AND gives red and OR gives white. XOR gives
    // 0x0000FFFF, the same as the inverted source, because the operations work on the alpha byte
    // too. WHITENESS does not depend on the source.
    const struct {
        TCopyMode Mode;
        TPixel Expected; // over a white destination, from the red source pixel
    } Cases[] = {{SRCCOPY, 0xFFFF0000},   {SRCAND, 0xFFFF0000},     {SRCPAINT, 0xFFFFFFFF},
                 {SRCINVERT, 0x0000FFFF}, {NOTSRCCOPY, 0x0000FFFF}, {WHITENESS, 0xFFFFFFFF}};
    for (const auto& Case : Cases) {
        TBitmap From(2, 2), To(4, 4);
        From.Image() = Source;
        To.Image().FillAll(White);
        To.Canvas().SetCopyMode(Case.Mode);
        // The destination starts at (1, 1), so the red pixel at source (0, 0) lands there, and (0,
        // 0) must stay white.
        To.Canvas().CopyRect(Rect(1, 1, 3, 3), From.Canvas(), Rect(0, 0, 2, 2));
        EXPECT_EQ(To.Image().Pixel(1, 1), Case.Expected) << std::hex << Case.Mode;
        EXPECT_EQ(To.Image().Pixel(0, 0), White) << "outside the destination rectangle";
    }
    TBitmap From(2, 2), To(4, 4);
    From.Image() = Source;
    To.Canvas().CopyRect(Rect(0, 0, 4, 4), From.Canvas(), Rect(0, 0, 2, 2));
    // A 2 x 2 source over 4 x 4 makes each source pixel a block of four.
    EXPECT_TRUE(PixelsMatch(To.Image(), FromRows({"rr##", "rr##", "..bb", "..bb"}), "copy-stretched"));
}

TEST(Canvas, WithoutAContextDrawingRaises) {
    // A canvas made alone has no context and raises on drawing, until SetHandle gives it one.
    TCanvas C;
    EXPECT_FALSE(C.HandleAllocated());
    EXPECT_THROW(C.FillRect(Rect(0, 0, 1, 1)), EInvalidGraphicOperation);
    TBitmap32 B(3, 3, White);
    TDC DC(&B);
    C.SetHandle(&DC);
    C.Brush().Color = clBlack;
    C.FillRect(Rect(0, 0, 2, 2));
    // The rectangle's right and bottom edges are not painted, so (0, 0, 2, 2) covers 2 x 2 = 4
    // pixels.
    EXPECT_EQ(Inked(B, White), 4);
    EXPECT_EQ(C.ClipRect(), Rect(0, 0, 3, 3));
}

TEST(Canvas, TextRectFillsWithTheBrushAndClips) {
    for (const bool Clear : {false, true}) {
        TBitmap Bitmap(40, 24);
        Bitmap.Image().FillAll(White);
        TCanvas& C = Bitmap.Canvas();
        C.Font().Name = "Courier New";
        C.Font().Height = -16;
        C.Brush().Color = RGB(0, 0, 255);
        C.Brush().Style = Clear ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
        const TRect R = Rect(4, 2, 12, 20);
        // The text starts at (0, 0), above and to the left of the rectangle, so without clipping
        // its ink could fall outside.
        C.TextRect(R, 0, 0, u"W.W.");
        testing::SavePicture(Bitmap.Image(), Clear ? "textrect-clear" : "textrect");
        int Outside = 0;
        for (std::int32_t Y = 0; Y < 24; ++Y)
            for (std::int32_t X = 0; X < 40; ++X)
                Outside += !R.Contains(X, Y) && Bitmap.Image().Pixel(X, Y) != White;
        EXPECT_EQ(Outside, 0) << "text and fill stay inside the rectangle";
        // The last pixel inside the rectangle, as Right and Bottom are exclusive. It shows the
        // brush alone: blue when solid, untouched white when clear.
        EXPECT_EQ(Bitmap.Image().Pixel(R.Right - 1, R.Bottom - 1), Clear ? White : 0xFF0000FFu);
        // The rectangle has 8 x 18 = 144 pixels. A solid brush must colour more than 100 of them,
        // while with a clear one any ink at all proves that text was drawn.
        EXPECT_GT(Inked(Bitmap.Image(), White), Clear ? 0 : 100);
    }
}

} // namespace
} // namespace canvas
