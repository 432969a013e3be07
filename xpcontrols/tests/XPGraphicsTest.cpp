#include <xpcontrols/XPGraphics.h>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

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
    EXPECT_EQ(VDC.GetPixel(1, 1), canvas::RGB(100, 0, 100));

    TBitmap32 One(1, 1, 0xFFFFFFFF);
    TDC OneDC(&One);
    DrawGradientRect(OneDC, canvas::Rect(0, 0, 1, 1), canvas::RGB(9, 9, 9), canvas::clWhite, true);
    EXPECT_EQ(OneDC.GetPixel(0, 0), canvas::RGB(9, 9, 9)) << "one pixel across takes the start colour";

    const TBitmap32 Before = B;
    for (const canvas::TRect& R : {canvas::Rect(2, 2, 2, 3), canvas::Rect(3, 0, 1, 3), canvas::Rect(0, 3, 5, 0)}) {
        DrawGradientRect(DC, R, canvas::clBlack, canvas::clBlack, true);
        TImgLibManager::DrawBiGradient(DC, R, canvas::clWhite, canvas::clBlack, 0, 1, 1, 0);
    }
    EXPECT_EQ(B, Before) << "empty and inverted rectangles draw nothing";
}

TEST(XPGraphics, FourCornerGradient) {
    TBitmap32 B(3, 3, 0xFFFFFFFF);
    TDC DC(&B);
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
    EXPECT_EQ(SmallDC.GetClipRgn(None), 0) << "the clip is given back";
}

TEST(XPGraphics, TransparentBitmaps) {
    TBitmap32 Image(3, 2);
    const canvas::TPixel Magenta = 0xFFFF00FF, Red = 0xFFFF0000;
    for (int I = 0; I < 6; ++I)
        Image.SetPixel(I % 3, I / 3, I % 2 ? Magenta : Red);
    TDC Src(&Image);

    TBitmap32 Plain(3, 2, 0xFF00FF00);
    TDC PlainDC(&Plain);
    DrawTransparentBitmap(PlainDC, 0, 0, 3, 2, Src, 0, 0, canvas::RGB(255, 0, 255));
    for (int I = 0; I < 6; ++I)
        EXPECT_EQ(Plain.Pixel(I % 3, I / 3), I % 2 ? 0xFF00FF00u : Red) << I;

    TBitmap32 Stretched(6, 4, 0xFF00FF00);
    TDC StretchedDC(&Stretched);
    StretchTransparentBitmap(StretchedDC, 0, 0, 6, 4, Src, 0, 0, 3, 2, canvas::RGB(255, 0, 255));
    canvas::testing::SavePicture(Stretched, "stretched-transparent");
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 6; ++X) {
            const int I = (Y / 2) * 3 + X / 2;
            EXPECT_EQ(Stretched.Pixel(X, Y) & 0xFFFFFF, (I % 2 ? 0xFF00FF00u : Red) & 0xFFFFFF) << X << "," << Y;
        }
    EXPECT_EQ(StretchedDC.GetTextColor(), canvas::clBlack);
}

} // namespace
} // namespace xpcontrols
