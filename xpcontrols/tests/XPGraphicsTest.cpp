/*
 * Checks the drawing helpers by their pixels: the tests paint into small bitmaps in memory through
 * a device context and compare the result with computed colours, with the source image or with a
 * second picture made by simpler means. Gradients, nine-part skins and transparent bitmaps are
 * held against numbers worked out from the coordinates. Captions are held against text that
 * DrawExpected puts out with the context's own calls, in the font from Courier, so no glyph shapes
 * are stored. Bitmaps start in a plain colour that the drawing does not use, so that a stray or
 * missing pixel shows.
 */
#include <xpcontrols/XPGraphics.h>

#include <gtest/gtest.h>

#include <canvas/Bitmap.h>
#include <canvas/testing/Pictures.h>
#include <xpcontrols/SmoothText.h>

namespace xpcontrols {
namespace {

using canvas::TBitmap32;
using canvas::TDC;

TEST(XPGraphics, LinearGradientsExact) {
    TBitmap32 B(5, 3, 0xFFFFFFFF);
    TDC DC(&B);
    TImgLibManager::DrawGradient(DC, canvas::Rect(0, 0, 5, 3), canvas::RGB(0, 0, 0), canvas::RGB(255, 100, 10), true);
    canvas::testing::SavePicture(B, "horizontal");
    // Per channel start + round(x * (end - start) / 4).
    const canvas::TColor Row[5] = {canvas::RGB(0, 0, 0), canvas::RGB(64, 25, 3), canvas::RGB(128, 50, 5),
                                   canvas::RGB(191, 75, 8), canvas::RGB(255, 100, 10)};
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            EXPECT_EQ(DC.GetPixel(X, Y), Row[X]) << X << "," << Y;

    TBitmap32 V(2, 3, 0xFFFFFFFF);
    TDC VDC(&V);
    DrawGradientRect(VDC, canvas::Rect(0, 0, 2, 3), canvas::RGB(200, 0, 0), canvas::RGB(0, 0, 200), false);
    // Row 1 of 3 is halfway down: red falls from 200 to 100 while blue rises from 0 to 100.
    EXPECT_EQ(VDC.GetPixel(1, 1), canvas::RGB(100, 0, 100));

    TBitmap32 One(1, 1, 0xFFFFFFFF);
    TDC OneDC(&One);
    // With a width of 1 the divisor, width less one, is zero, so this case cannot go through the
    // usual formula.
    DrawGradientRect(OneDC, canvas::Rect(0, 0, 1, 1), canvas::RGB(9, 9, 9), canvas::clWhite, true);
    EXPECT_EQ(OneDC.GetPixel(0, 0), canvas::RGB(9, 9, 9)) << "one pixel across takes the start colour";

    const TBitmap32 Before = B;
    // The first rectangle has no width, the second has its right edge left of its left one, and
    // the third its bottom above its top.
    for (const canvas::TRect& R : {canvas::Rect(2, 2, 2, 3), canvas::Rect(3, 0, 1, 3), canvas::Rect(0, 3, 5, 0)}) {
        DrawGradientRect(DC, R, canvas::clBlack, canvas::clBlack, true);
        TImgLibManager::DrawBiGradient(DC, R, canvas::clWhite, canvas::clBlack, 0, 1, 1, 0);
    }
    EXPECT_EQ(B, Before) << "empty and inverted rectangles draw nothing";
}

TEST(XPGraphics, FourCornerGradient) {
    TBitmap32 B(3, 3, 0xFFFFFFFF);
    TDC DC(&B);
    // The last four numbers are the corners' shares of the second colour, beginning with 0 at the
    // top left and ending with 0.5 at the bottom right. There red is 200 - 0.5 * 200 = 100 and
    // blue 200 - 0.5 * 100 = 150.
    TImgLibManager::DrawBiGradient(DC, canvas::Rect(0, 0, 3, 3), canvas::RGB(200, 200, 200), canvas::RGB(0, 0, 100), 0,
                                   1, 1, 0.5f);
    canvas::testing::SavePicture(B, "bigradient");
    EXPECT_EQ(DC.GetPixel(0, 0), canvas::RGB(200, 200, 200));
    EXPECT_EQ(DC.GetPixel(2, 0), canvas::RGB(0, 0, 100));
    EXPECT_EQ(DC.GetPixel(0, 2), canvas::RGB(0, 0, 100));
    EXPECT_EQ(DC.GetPixel(2, 2), canvas::RGB(100, 100, 150));
    // Centre: left 0.5, right 0.75, share 0.625.
    EXPECT_EQ(DC.GetPixel(1, 1), canvas::RGB(75, 75, 138));
}

// A 6 by 6 image in which no two pixels are alike: red grows by 40 with X and green by 40 with Y,
// up to 200, so each pixel tells where it came from. It is fully opaque, which lets the alpha and
// the plain drawing share one expected picture.
TBitmap32 Skin() {
    TBitmap32 S(6, 6);
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 6; ++X)
            S.SetPixel(X, Y, 0xFF000000u | (X * 40 << 16) | (Y * 40 << 8) | 0x80);
    return S;
}

TEST(XPGraphics, NineGrid) {
    for (bool Alpha : {false, true}) {
        TBitmap32 Source = Skin();
        TBitmap32 Same(8, 8, 0xFFFFFFFF);
        TDC DC(&Same);
        // The destination is as large as the source, so all nine parts must land one to one, moved
        // by (1, 1). The white border of one pixel around it shows any drawing outside.
        DrawNineGrid(canvas::Rect(1, 1, 7, 7), canvas::Rect(2, 2, 4, 4), canvas::Rect(0, 0, 6, 6), Alpha, Source, DC);
        TBitmap32 Expected(8, 8, 0xFFFFFFFF);
        for (int Y = 0; Y < 6; ++Y)
            for (int X = 0; X < 6; ++X)
                Expected.SetPixel(X + 1, Y + 1, Source.Pixel(X, Y));
        EXPECT_TRUE(canvas::testing::PixelsMatch(Same, Expected, Alpha ? "same-size-alpha" : "same-size"));
    }

    TBitmap32 Source = Skin();
    TBitmap32 Wide(14, 8, 0xFFFFFFFF);
    TDC DC(&Wide);
    DrawNineGrid(canvas::Rect(1, 1, 13, 7), canvas::Rect(2, 2, 4, 4), canvas::Rect(0, 0, 6, 6), false, Source, DC);
    canvas::testing::SavePicture(Wide, "stretched");
    // The destination ends before (13, 7), so (12, 6) is its last pixel and must show the last
    // pixel of the source, although the picture is stretched from 6 to 12 across.
    EXPECT_EQ(Wide.Pixel(12, 6), Source.Pixel(5, 5)) << "corners keep their size";
    EXPECT_EQ(Wide.Pixel(1, 1), Source.Pixel(0, 0));

    // Margins wider than the destination: nothing outside it.
    TBitmap32 Small(10, 10, 0xFFFFFFFF);
    TDC SmallDC(&Small);
    DrawNineGrid(canvas::Rect(4, 4, 6, 6), canvas::Rect(3, 3, 3, 3), canvas::Rect(0, 0, 6, 6), false, Source, SmallDC);
    canvas::testing::SavePicture(Small, "margins-too-wide");
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 10; ++X)
            if (!canvas::Rect(4, 4, 6, 6).Contains(X, Y)) {
                ASSERT_EQ(Small.Pixel(X, Y), 0xFFFFFFFFu) << X << "," << Y;
            }
    canvas::TRegion None;
    // GetClipRgn answers 0 when the context has no clip region of its own, which is how it was
    // before the call.
    EXPECT_EQ(SmallDC.GetClipRgn(None), 0) << "the clip is given back";
}

TEST(XPGraphics, TransparentBitmaps) {
    TBitmap32 Image(3, 2);
    const canvas::TPixel Magenta = 0xFFFF00FF, Red = 0xFFFF0000;
    // With three pixels to a row, odd and even positions form a chequerboard: red, magenta, red
    // above magenta, red, magenta. A shift by one pixel in either direction therefore changes the
    // picture.
    for (int I = 0; I < 6; ++I)
        Image.SetPixel(I % 3, I / 3, I % 2 ? Magenta : Red);
    TDC Src(&Image);

    TBitmap32 Plain(3, 2, 0xFF00FF00);
    TDC PlainDC(&Plain);
    DrawTransparentBitmap(PlainDC, 0, 0, 3, 2, Src, 0, 0, canvas::RGB(255, 0, 255));
    // Magenta is the transparent colour, so the green background stays at the odd positions.
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(Plain.Pixel(I % 3, I / 3), I % 2 ? 0xFF00FF00u : Red) << I;

    TBitmap32 Stretched(6, 4, 0xFF00FF00);
    TDC StretchedDC(&Stretched);
    StretchTransparentBitmap(StretchedDC, 0, 0, 6, 4, Src, 0, 0, 3, 2, canvas::RGB(255, 0, 255));
    canvas::testing::SavePicture(Stretched, "stretched-transparent");
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
            // Each source pixel covers a block of 2 by 2. For example (5, 3) gives 1 * 3 + 2 = 5,
            // a magenta pixel, so green is expected there.
            const int I = (Y / 2) * 3 + X / 2;
            // Only the colour bits are compared here; the alpha byte is left out, unlike in the
            // drawing at the original size.
            EXPECT_EQ(Stretched.Pixel(X, Y) & 0xFFFFFF, (I % 2 ? 0xFF00FF00u : Red) & 0xFFFFFF) << X << "," << Y;
        }
    // Black is a context's default text colour, so a stretch that changes it on the way has to put
    // it back.
    EXPECT_EQ(StretchedDC.GetTextColor(), canvas::clBlack);
}

// A graphic whose emptiness and size are set by the test.
class TSizedGraphic : public canvas::TGraphic {
public:
    // Emptiness is stored apart from the size so that the two can disagree: a graphic may say it
    // is not empty and still be 0 wide.
    TSizedGraphic(bool IsEmpty, std::int32_t W, std::int32_t H) : FEmpty(IsEmpty), FWidth(W), FHeight(H) {}
    const char* ClassName() const override { return "TSizedGraphic"; }
    canvas::TGraphicClass GraphicClass() const override { return nullptr; }
    void Draw(canvas::TCanvas&, const canvas::TRect&) override {}
    void SetWidth(std::int32_t Value) override { FWidth = Value; }
    void SetHeight(std::int32_t Value) override { FHeight = Value; }
    void LoadFromStream(std::istream&) override {}
    void SaveToStream(std::ostream&) override {}

protected:
    bool GetEmpty() const override { return FEmpty; }
    std::int32_t GetWidth() const override { return FWidth; }
    std::int32_t GetHeight() const override { return FHeight; }

private:
    bool FEmpty;
    std::int32_t FWidth, FHeight;
};

TEST(XPGraphics, IsGraphicEmpty) {
    EXPECT_TRUE(IsGraphicEmpty(nullptr));
    // The graphic's own emptiness wins over a size of 5x5, a zero on either side makes it empty
    // whatever it says, and 1x1 is the smallest size that counts as something.
    const struct {
        bool Empty;
        std::int32_t W, H;
        bool Expected;
    } Cases[] = {{true, 5, 5, true}, {false, 0, 5, true}, {false, 5, 0, true}, {false, 1, 1, false}};
    for (const auto& C : Cases) {
        TSizedGraphic G(C.Empty, C.W, C.H);
        EXPECT_EQ(IsGraphicEmpty(&G), C.Expected) << C.Empty << " " << C.W << "x" << C.H;
    }
    canvas::TBitmap Bitmap;
    EXPECT_TRUE(IsGraphicEmpty(&Bitmap));
    // A real bitmap with a height but no width must count as empty as well.
    Bitmap.SetSize(0, 4);
    EXPECT_TRUE(IsGraphicEmpty(&Bitmap));
    Bitmap.SetSize(2, 4);
    EXPECT_FALSE(IsGraphicEmpty(&Bitmap));
}

constexpr canvas::TPixel White = 0xFFFFFFFF;
// Differs from the colour of the Courier font, so the captions drawn with it show that the colour
// passed in is used and not the font's.
constexpr canvas::TColor Ink = 0x00602010;

canvas::TFont Courier() {
    canvas::TFont F;
    F.Name = "Courier New";
    // As in a GDI font description, a negative height sets the size of the characters and not of
    // the whole text cell. The tests therefore measure the block with GetTextExtentPoint and do
    // not assume 13.
    F.Height = -13;
    F.Color = 0x000000C0;
    return F;
}

// The text drawn by the context itself in Block, as the caption should have drawn it.
void DrawExpected(TDC& DC, canvas::TRect Block, std::u16string_view Text, canvas::TColor Color,
                  const canvas::TRect* Clip = nullptr) {
    // The state is saved and put back around the drawing, because the emboss test calls this twice
    // on one context: a clip left behind would cut the second text too.
    const int Saved = DC.SaveDC();
    if (Clip)
        DC.IntersectClipRect(Clip->Left - 1, Clip->Top - 1, Clip->Right + 1, Clip->Bottom + 1);
    DC.SetFont(Courier());
    // Without this the text would fill its background, and the second of two overlapping texts
    // would wipe out the first.
    DC.SetBkMode(canvas::TRANSPARENT);
    DC.SetTextColor(Color);
    DC.DrawText(Text, Block, canvas::DT_SINGLELINE);
    DC.RestoreDC(Saved);
}

TEST(XPGraphics, CaptionPlacementWithTheContextsText) {
    // One pixel is enough, since this bitmap is only there to give the measuring context something
    // to work on.
    TBitmap32 Probe(1, 1);
    TDC ProbeDC(&Probe);
    ProbeDC.SetFont(Courier());
    const canvas::TSize Text = ProbeDC.GetTextExtentPoint(u"AbC");
    const canvas::TRect R{6, 5, 86, 45};
    using enum TAlignment;
    using enum TTextLayout;
    // Three cases take each horizontal and each vertical placement once, not all nine pairs. X and
    // Y are the expected top left of the text: a text 24 wide would be centred at 6 + (80 - 24) /
    // 2 = 34.
    const struct {
        TAlignment A;
        TTextLayout L;
        std::int32_t X, Y;
    } Cases[] = {
        {taLeftJustify, tlTop, R.Left, R.Top},
        {taRightJustify, tlCenter, R.Right - Text.cx, R.Top + (R.Height() - Text.cy) / 2},
        {taCenter, tlBottom, R.Left + (R.Width() - Text.cx) / 2, R.Bottom - Text.cy},
    };
    for (const auto& C : Cases) {
        const std::string Name =
            "caption-gdi-" + std::to_string(static_cast<int>(C.A)) + std::to_string(static_cast<int>(C.L));
        SCOPED_TRACE(Name);
        TBitmap32 Actual(100, 50, White), Expected(100, 50, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        DrawCaptionGDI(DC, R, u"AbC", Courier(), Ink, C.A, C.L, 0, TEllipsisPosition::epNone);
        DrawExpected(ExpectedDC, canvas::Bounds(C.X, C.Y, Text.cx, Text.cy), u"AbC", Ink);
        EXPECT_TRUE(canvas::testing::PixelsMatch(Actual, Expected, Name));
    }

    // A block taller than the rectangle stays at its top whatever the layout; the clip keeps the
    // drawing within the rectangle enlarged by 1, unless told not to clip.
    const canvas::TRect Small{10, 10, 20, 14};
    for (bool NoClip : {false, true}) {
        TBitmap32 Actual(100, 50, White), Expected(100, 50, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        // The bottom layout is asked for on purpose: a block 16 high would begin at 14 - 16 = -2
        // by the usual sum, while the expected picture begins at the rectangle's top, 10.
        DrawCaptionGDI(DC, Small, u"Clipped", Courier(), Ink, taLeftJustify, tlBottom, NoClip ? dcfNoClipping : 0,
                       TEllipsisPosition::epNone);
        DrawExpected(ExpectedDC, canvas::Bounds(Small.Left, Small.Top, 200, 50), u"Clipped", Ink,
                     NoClip ? nullptr : &Small);
        EXPECT_TRUE(
            canvas::testing::PixelsMatch(Actual, Expected, NoClip ? "caption-gdi-no-clip" : "caption-gdi-clipped"));
    }
}

TEST(XPGraphics, CaptionEmbossFocusAndStateKept) {
    const canvas::TRect R{4, 4, 90, 30};
    TBitmap32 Actual(100, 40, White), Expected(100, 40, White);
    TDC DC(&Actual), ExpectedDC(&Expected);
    // A colour and a font that the caption itself does not use, so the checks after the call can
    // tell whether the context was given back as it was.
    DC.SetTextColor(canvas::TColor{0x123456});
    DC.SetFont(canvas::TFont{});
    DrawCaptionGDI(DC, R, u"Off", Courier(), Ink, TAlignment::taLeftJustify, TTextLayout::tlTop,
                   dcfSunkenDisabled | dcfFocusRect, TEllipsisPosition::epNone);
    EXPECT_EQ(DC.GetTextColor(), canvas::TColor{0x123456});
    EXPECT_EQ(DC.Font(), canvas::TFont{});
    canvas::TRegion Clip;
    EXPECT_EQ(DC.GetClipRgn(Clip), 0);

    // The highlight is drawn first, one pixel right and down, and the shadow over it. The order
    // matters where the two overlap: the shadow has to win.
    DrawExpected(ExpectedDC, canvas::Bounds(R.Left + 1, R.Top + 1, 200, 50), u"Off", canvas::clBtnHighlight, &R);
    DrawExpected(ExpectedDC, canvas::Bounds(R.Left, R.Top, 200, 50), u"Off", canvas::clBtnShadow, &R);
    ExpectedDC.SetFont(Courier());
    const canvas::TSize Block = ExpectedDC.GetTextExtentPoint(u"Off");
    ExpectedDC.SetTextColor(canvas::clBlack);
    ExpectedDC.SetBkColor(canvas::clWhite);
    // The focus rectangle goes around the measured text, one pixel out on each side, and not
    // around the whole of R.
    ExpectedDC.DrawFocusRect(canvas::InflateRect(canvas::Bounds(R.Left, R.Top, Block.cx, Block.cy), 1, 1));
    EXPECT_TRUE(canvas::testing::PixelsMatch(Actual, Expected, "caption-gdi-embossed-focus"));

    // No focus rectangle around an empty caption.
    TBitmap32 Blank(100, 40, White);
    TDC BlankDC(&Blank);
    // The block of an empty text, enlarged by 1 on each side, would still be 2 pixels wide, so a
    // focus rectangle would show here unless it is left out explicitly.
    DrawCaptionGDI(BlankDC, R, u"", Courier(), Ink, TAlignment::taCenter, TTextLayout::tlCenter, dcfFocusRect,
                   TEllipsisPosition::epNone);
    EXPECT_TRUE(canvas::testing::PixelsMatch(Blank, TBitmap32(100, 40, White), "caption-gdi-empty-focus"));
}

// Turned captions are the flat caption turned a quarter into the rectangle.
TEST(XPGraphics, VerticalCaptionIsTheFlatOneTurned) {
    TBitmap32 Probe(1, 1);
    TDC ProbeDC(&Probe);
    ProbeDC.SetFont(Courier());
    const canvas::TSize Text = ProbeDC.GetTextExtentPoint(u"AbC");
    // The sides are swapped, width from the text's height and height from its width, so the turned
    // text fills the rectangle exactly and the alignment cannot move it.
    const canvas::TRect R{10, 6, 10 + Text.cy, 6 + Text.cx};
    TBitmap32 Flat(Text.cx, Text.cy, White);
    TDC FlatDC(&Flat);
    DrawExpected(FlatDC, Flat.BoundsRect(), u"AbC", Ink);
    for (bool Clockwise : {true, false}) {
        const char* Name = Clockwise ? "caption-gdi-vertical-cw" : "caption-gdi-vertical-ccw";
        TBitmap32 Actual(60, 60, White), Expected(60, 60, White);
        TDC DC(&Actual);
        DrawCaptionGDI(DC, R, u"AbC", Courier(), Ink, TAlignment::taLeftJustify, TTextLayout::tlTop,
                       dcfVertical | (Clockwise ? dcfVertClockwise : 0), TEllipsisPosition::epNone);
        for (std::int32_t Y = 0; Y < Text.cy; ++Y)
            for (std::int32_t X = 0; X < Text.cx; ++X) {
                // Clockwise, the flat picture's top left pixel lands in the top right corner and
                // its rows run downwards; the other way it lands in the bottom left corner and
                // they run upwards. The - 1 is there because Right and Bottom lie just outside the
                // rectangle.
                if (Clockwise)
                    Expected.SetPixel(R.Right - 1 - Y, R.Top + X, Flat.Pixel(X, Y));
                else
                    Expected.SetPixel(R.Left + Y, R.Bottom - 1 - X, Flat.Pixel(X, Y));
            }
        EXPECT_TRUE(canvas::testing::PixelsMatch(Actual, Expected, Name));
    }
}

TEST(XPGraphics, CaptionColourAndRenderer) {
    const canvas::TRect R{3, 3, 90, 30};
    canvas::TFont Font = Courier();
    // Zero and dcfSmoothText must lead DrawCaption to different renderers, and each pass calls the
    // expected one directly for comparison.
    for (TXPDrawCaptionFlags Smooth : {TXPDrawCaptionFlags{0}, dcfSmoothText}) {
        const std::string Name = Smooth ? "caption-smooth" : "caption-gdi";
        // Default is drawn with clDefault, Given with the font's colour passed in, and Direct by
        // the renderer itself. Default equal to Given shows that clDefault means the font's
        // colour; Given equal to Direct shows which renderer was chosen.
        TBitmap32 Default(100, 40, White), Given(100, 40, White), Direct(100, 40, White);
        TDC DefaultDC(&Default), GivenDC(&Given), DirectDC(&Direct);
        canvas::TCanvas DefaultCanvas, GivenCanvas, DirectCanvas;
        DefaultCanvas.SetHandle(&DefaultDC);
        GivenCanvas.SetHandle(&GivenDC);
        DirectCanvas.SetHandle(&DirectDC);
        DrawCaption(DefaultCanvas, R, u"Text", Font, canvas::clDefault, TAlignment::taLeftJustify, TTextLayout::tlTop,
                    Smooth, TEllipsisPosition::epNone, 100);
        DrawCaption(GivenCanvas, R, u"Text", Font, Font.Color, TAlignment::taLeftJustify, TTextLayout::tlTop, Smooth,
                    TEllipsisPosition::epNone, 100);
        if (Smooth)
            SmoothTextOut(DirectCanvas, R, u"Text", Font, Font.Color, TAlignment::taLeftJustify, TTextLayout::tlTop,
                          Smooth, TEllipsisPosition::epNone, 100);
        else
            DrawCaptionGDI(DirectDC, R, u"Text", Font, Font.Color, TAlignment::taLeftJustify, TTextLayout::tlTop, 0,
                           TEllipsisPosition::epNone);
        EXPECT_TRUE(canvas::testing::PixelsMatch(Default, Given, Name + "-default-colour"));
        EXPECT_TRUE(canvas::testing::PixelsMatch(Given, Direct, Name + "-renderer"));
        // Three blank pictures would also match each other, so this makes sure that something was
        // drawn.
        EXPECT_FALSE(Given == TBitmap32(100, 40, White));
    }
}

} // namespace
} // namespace xpcontrols
