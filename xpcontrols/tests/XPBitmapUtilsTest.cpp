/*
 * Checks two operations that change a bitmap in place, using tiny pictures whose expected pixels
 * can be worked out by hand. Making a background transparent is checked to the exact pixel value,
 * blurring by comparing brightness levels or by matching with a tolerance of 1.
 */
#include <xpcontrols/XPBitmapUtils.h>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

namespace xpcontrols {
namespace {

TEST(XPBitmapUtils, MakeBackgroundTransparent) {
    canvas::TBitmap32 B(4, 1);
    B.SetPixel(0, 0, 0xFFFFFFFF); // the background
    B.SetPixel(1, 0, 0xFF000000); // black: far from white
    // The blue channel is 255 - 155 = 100 away from white, which becomes the alpha. Red and green
    // turn into 255 * 100 / 255 = 100 (0x64), blue into 155 * 100 / 255 = 60 (0x3C), rounded down.
    B.SetPixel(2, 0, 0xFFFFFF9B); // blue 100 below: alpha 100, colours scaled
    // The original alpha 0x12 plays no part in the result.
    B.SetPixel(3, 0, 0x12FEFEFE); // 3 away in all: alpha 3
    MakeBackgroundTransparent(B, canvas::clWhite);
    canvas::testing::SavePicture(B, "background");
    EXPECT_EQ(B.Pixel(0, 0), 0x00000000u);
    EXPECT_EQ(B.Pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(B.Pixel(2, 0), 0x6464643Cu);
    EXPECT_EQ(B.Pixel(3, 0), 0x03020202u);
}

TEST(XPBitmapUtils, BlurSpreadsAndKeepsFlatAreas) {
    canvas::TBitmap32 Flat(8, 8, 0xFF808080);
    BlurBitmap(Flat, 2);
    EXPECT_TRUE(canvas::testing::PixelsMatch(Flat, canvas::TBitmap32(8, 8, 0xFF808080), "flat", 1))
        << "a flat area stays (within truncation)";

    canvas::TBitmap32 Dot(21, 21, 0xFF000000);
    Dot.SetPixel(10, 10, 0xFFFFFFFF);
    canvas::TBitmap32 Same = Dot;
    BlurBitmap(Same, 0);
    BlurBitmap(Same, -1);
    EXPECT_EQ(Same, Dot) << "no radius, no blur";
    // A fractional radius must work too.
    BlurBitmap(Dot, 1.5);
    canvas::testing::SavePicture(Dot, "dot");
    const auto Level = [&](int X, int Y) { return Dot.Pixel(X, Y) & 0xFF; };
    EXPECT_LT(Level(10, 10), 255u);
    EXPECT_GT(Level(10, 10), Level(11, 10));
    EXPECT_GT(Level(11, 10), Level(12, 10));
    EXPECT_EQ(Level(11, 10), Level(9, 10)) << "symmetric";
    EXPECT_EQ(Level(10, 11), Level(11, 10)) << "rows and columns alike";
    EXPECT_EQ(Level(0, 0), 0u) << "far corners untouched";
    EXPECT_EQ(Dot.Pixel(10, 10) >> 24, 0xFFu) << "alpha blurred alike (all opaque)";

    // The radius is far larger than the picture, so nearly all samples fall outside it.
    canvas::TBitmap32 Edge(3, 1, 0xFFFFFFFF);
    BlurBitmap(Edge, 50);
    EXPECT_TRUE(canvas::testing::PixelsMatch(Edge, canvas::TBitmap32(3, 1, 0xFFFFFFFF), "edge", 1))
        << "edge pixels repeat: nothing darkens beyond truncation";
}

} // namespace
} // namespace xpcontrols
