/*
 * Draws small bitmaps onto each other through device contexts and compares the results with pixels
 * worked out by hand or by a plain formula. The first tests cover raster operations, masks,
 * stretching and blending on a few chosen pixels. The last two run over a range of widths, so that
 * grouped pixels, leftover pixels, clipped runs and untouched margins are all met, with expected
 * values computed channel by channel from the source and the earlier destination. A context draws
 * into the bitmap it was given, so the results are read from that bitmap.
 */
#include <canvas/DC.h>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "PixelRows.h"

namespace canvas {
namespace {

using test::FromRows;
using testing::PixelsMatch;

TEST(DCBlits, RasterOperations) {
    // The pairs are chosen so the operations tell apart: red and green share no channel, so AND
    // gives black and OR gives yellow; blue and yellow are complements, so AND gives black and OR
    // gives white.
    const TBitmap32 Src = FromRows({"r#.b"}), Dst = FromRows({"g.#y"});
    const struct {
        const char* Name;
        TRop Rop;
        TBitmap32 Expected;
    } Cases[] = {
        {"srccopy", SRCCOPY, FromRows({"r#.b"})},
        {"srcand", SRCAND, FromRows({"####"})},
        {"srcpaint", SRCPAINT, FromRows({"y..."})},
        {"dstinvert-keeps-source-unused", DSTINVERT,
         [] {
             // The inversion covers all 32 bits, so the expected alpha turns from 255 to 0 as
             // well.
             TBitmap32 B = FromRows({"g.#y"});
             for (std::int32_t X = 0; X < 4; ++X)
                 B.SetPixel(X, 0, ~B.Pixel(X, 0));
             return B;
         }()},
    };
    for (const auto& C : Cases) {
        // Fresh copies for each case, since the blit changes its destination.
        TBitmap32 S = Src, D = Dst;
        TDC SrcDC(&S), DstDC(&D);
        ASSERT_TRUE(DstDC.BitBlt(0, 0, 4, 1, &SrcDC, 0, 0, C.Rop)) << C.Name;
        EXPECT_TRUE(PixelsMatch(D, C.Expected, C.Name));
    }
    TBitmap32 D = Dst;
    TDC DstDC(&D);
    // A missing source, a zero width and a negative width are refused by the return value, not by
    // an exception.
    EXPECT_FALSE(DstDC.BitBlt(0, 0, 4, 1, nullptr, 0, 0, SRCCOPY)) << "a source operation needs a source";
    EXPECT_FALSE(DstDC.BitBlt(0, 0, 0, 1, &DstDC, 0, 0, SRCCOPY));
    EXPECT_FALSE(DstDC.BitBlt(0, 0, -3, 1, &DstDC, 0, 0, SRCCOPY));
}

// The mask of a transparent colour, then the mask blit and the three-step blit, as the controls
// draw a bitmap with a transparent colour: both must keep the destination under that colour.
TEST(DCBlits, MonochromeMaskAndTransparentCopies) {
    const TBitmap32 Image = FromRows({"rrbb", "rggb", "bbbb"});
    const TBitmap32 Back = FromRows({"yyyy", "####", "...."});
    const TBitmap32 Expected = FromRows({"rryy", "rgg#", "...."});
    TBitmap32 Src = Image;
    TDC SrcDC(&Src);

    TBitmap32 Mask(4, 3);
    Mask.SetMonochrome(true);
    TDC MaskDC(&Mask);
    // On a copy from colour to monochrome, source pixels of the source context's background colour
    // turn white and the others black. With blue set here, the row "rrbb" gives the mask "##..".
    SrcDC.SetBkColor(RGB(0, 0, 255));
    ASSERT_TRUE(MaskDC.BitBlt(0, 0, 4, 3, &SrcDC, 0, 0, SRCCOPY));
    TBitmap32 ExpectedMask = FromRows({"##..", "###.", "...."});
    ExpectedMask.SetMonochrome(true);
    EXPECT_TRUE(PixelsMatch(Mask, ExpectedMask, "mask"));

    TBitmap32 Masked = Back;
    TDC MaskedDC(&Masked);
    // The first operation of the pair applies where the mask is white and the second where it is
    // black. Expected shows the result: the destination stays under white, and SRCCOPY brings in
    // the image under black.
    ASSERT_TRUE(MaskedDC.MaskBlt(0, 0, 4, 3, SrcDC, 0, 0, Mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
    EXPECT_TRUE(PixelsMatch(Masked, Expected, "mask-blt"));

    TBitmap32 ThreeStep = Back;
    TDC ThreeDC(&ThreeStep);
    // A monochrome source is drawn with its black in the text colour and its white in the
    // background colour, so these two settings let the mask through unchanged for the AND.
    ThreeDC.SetTextColor(clBlack);
    ThreeDC.SetBkColor(clWhite);
    // Under white the two XORs cancel and leave the destination; under black the AND clears the
    // pixel and the second XOR puts the source there. For yellow under blue: FFFF00 ^ 0000FF =
    // FFFFFF, the white mask keeps it, and ^ 0000FF gives FFFF00 again.
    ThreeDC.BitBlt(0, 0, 4, 3, &SrcDC, 0, 0, SRCINVERT);
    ThreeDC.BitBlt(0, 0, 4, 3, &MaskDC, 0, 0, SRCAND);
    ThreeDC.BitBlt(0, 0, 4, 3, &SrcDC, 0, 0, SRCINVERT);
    EXPECT_TRUE(PixelsMatch(ThreeStep, Expected, "three-step"));

    TBitmap32 Keyed = Back;
    TDC KeyedDC(&Keyed);
    ASSERT_TRUE(KeyedDC.TransparentBlt(0, 0, 4, 3, SrcDC, 0, 0, 4, 3, RGB(0, 0, 255)));
    EXPECT_TRUE(PixelsMatch(Keyed, Expected, "transparent-blt"));
}

TEST(DCBlits, StretchModes) {
    TBitmap32 Src(4, 2);
    const TPixel Values[] = {0xFF000000, 0xFF040404, 0xFFFFFFFF, 0xFF808080,
                             0xFF020202, 0xFF060606, 0xFF000000, 0xFF808080};
    // Fills two rows of four, so each half of the source is one 2 x 2 block.
    for (int I = 0; I < 8; ++I)
        Src.SetPixel(I % 4, I / 4, Values[I]);
    TDC SrcDC(&Src);

    TBitmap32 Half(2, 1);
    TDC HalfDC(&Half);
    HalfDC.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(HalfDC.StretchBlt(0, 0, 2, 1, &SrcDC, 0, 0, 4, 2, SRCCOPY));
    // Area averages: (0 + 4 + 2 + 6) / 4 = 3; (255 + 128 + 0 + 128) / 4 = 127.75, rounded.
    EXPECT_EQ(Half.Pixel(0, 0), 0xFF030303u);
    EXPECT_EQ(Half.Pixel(1, 0), 0xFF808080u);

    TBitmap32 Near(2, 1);
    TDC NearDC(&Near);
    NearDC.SetStretchBltMode(COLORONCOLOR);
    ASSERT_TRUE(NearDC.StretchBlt(0, 0, 2, 1, &SrcDC, 0, 0, 4, 2, SRCCOPY));
    // One source pixel is taken whole, with no averaging. The centre of the first output pixel,
    // 0.5, falls on 1.0 in both source directions, which selects pixel (1, 1) with value 6.
    EXPECT_EQ(Near.Pixel(0, 0), 0xFF060606u);
    EXPECT_EQ(Near.Pixel(1, 0), 0xFF808080u);

    TBitmap32 Big(8, 4);
    TDC BigDC(&Big);
    BigDC.SetStretchBltMode(HALFTONE);
    ASSERT_TRUE(BigDC.StretchBlt(0, 0, 8, 4, &SrcDC, 0, 0, 4, 2, SRCCOPY));
    testing::SavePicture(Big, "doubled");
    // Output (5, 1) comes from source (5 / 2, 1 / 2) = (2, 0), and (7, 3) from (3, 1): enlarging
    // by a whole factor mixes no neighbours, even in HALFTONE mode.
    EXPECT_EQ(Big.Pixel(5, 1), Src.Pixel(2, 0)) << "doubling repeats each pixel";
    EXPECT_EQ(Big.Pixel(7, 3), Src.Pixel(3, 1));
}

TEST(DCBlits, AlphaBlend) {
    TBitmap32 Src(3, 1);
    Src.SetPixel(0, 0, 0xFF0000FF); // opaque blue
    Src.SetPixel(1, 0, 0x80000080); // half-transparent blue, premultiplied
    Src.SetPixel(2, 0, 0x00000000); // transparent
    TDC SrcDC(&Src);
    // Worked for the half-transparent pixel over red. Per pixel: 255 - 128 = 127, so red is 0x7F,
    // blue 0x80 and alpha 0x80 + 0x7F = 0xFF. Constant only: the source scales to 0x40000040 and
    // the destination still keeps 127 parts, giving 0xBF7F0040. Both: the scaled alpha 64 leaves
    // 191 parts, giving 0xFFBF0040.
    const struct {
        const char* Name;
        TBlendFunction Blend;
        TPixel Expected[3];
    } Cases[] = {
        {"per-pixel", {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}, {0xFF0000FF, 0xFF7F0080, 0xFFFF0000}},
        {"constant-half", {AC_SRC_OVER, 0, 128, 0}, {0xFF7F0080, 0xBF7F0040, 0x7F7F0000}},
        {"per-pixel-and-constant", {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, {0xFF7F0080, 0xFFBF0040, 0xFFFF0000}},
    };
    for (const auto& C : Cases) {
        TBitmap32 Dst(3, 1, 0xFFFF0000); // opaque red
        TDC DstDC(&Dst);
        ASSERT_TRUE(DstDC.AlphaBlend(0, 0, 3, 1, SrcDC, 0, 0, 3, 1, C.Blend)) << C.Name;
        for (int X = 0; X < 3; ++X)
            EXPECT_EQ(Dst.Pixel(X, 0), C.Expected[X])
                << C.Name << " pixel " << X << std::hex << " got " << Dst.Pixel(X, 0);
    }
    TBitmap32 Dst(3, 1);
    TDC DstDC(&Dst);
    const TBlendFunction Blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // Columns 1 to 3 are asked for and the bitmap ends at column 2. A source area must fit,
    // whereas a destination area outside is merely clipped away and counts as success.
    EXPECT_FALSE(DstDC.AlphaBlend(0, 0, 3, 1, SrcDC, 1, 0, 3, 1, Blend)) << "source area leaves the bitmap";
    EXPECT_FALSE(DstDC.AlphaBlend(0, 0, 3, 1, SrcDC, 0, 0, 0, 1, Blend));
    EXPECT_TRUE(DstDC.AlphaBlend(-10, -10, 3, 1, SrcDC, 0, 0, 3, 1, Blend)) << "destination outside: nothing drawn";
}

// Channel by channel: a pixel of four bytes from a function of the byte position.
template <typename F>
TPixel PerChannel(F Fn) {
    TPixel Out = 0;
    for (int C = 0; C < 32; C += 8)
        Out |= static_cast<TPixel>(Fn(C)) << C;
    return Out;
}

std::uint32_t Byte(TPixel P, int Shift) { return (P >> Shift) & 0xFF; }

// A premultiplied-looking source, with some colours above their alpha, and a varied destination.
TPixel SourceAt(std::int32_t I) {
    // Every fifth index has green at 255 whatever its alpha, which drives the sum past 255 and
    // exercises the clamp. Index 0 gives 0x0B00FF00: green 255 with alpha 11.
    const std::uint32_t A = (I * 37 + 11) % 256, C = (I * 53) % 256;
    return (A << 24) | ((C * A / 255) << 16) | (((I % 5 == 0) ? 255u : C / 2 * A / 255) << 8) | (I % 7 == 0 ? C : 0);
}
// Each step adds 1 to red, 3 to green and 5 to blue, so for the small indexes used here
// neighbouring pixels differ in all three colours.
TPixel DestAt(std::int32_t I) { return 0x80000000u | static_cast<TPixel>(I * 0x010305 + 0x203040); }

TEST(DCBlits, WholeRowsMatchThePixelArithmetic) {
    // Every width around the four-pixel step, in place and through a stretch tile, clipped.
    for (std::int32_t W = 1; W <= 11; ++W) {
        // Drawing starts at column 1 in both bitmaps, and the destination has a spare column on
        // each side that must come out unchanged.
        TBitmap32 Src(W + 1, 2), Dst(W + 2, 2);
        for (std::int32_t Y = 0; Y < 2; ++Y)
            for (std::int32_t X = 0; X < Src.Width(); ++X)
                Src.SetPixel(X, Y, SourceAt(X + 13 * Y));
        for (std::int32_t Y = 0; Y < 2; ++Y)
            for (std::int32_t X = 0; X < Dst.Width(); ++X)
                Dst.SetPixel(X, Y, DestAt(X + 7 * Y));
        const TBitmap32 Before = Dst;
        TDC SrcDC(&Src), DstDC(&Dst);
        TRegion Clip(Rect(0, 0, W + 2, 2));
        // Takes one pixel out of the second row, which leaves a run on either side of it. With W =
        // 9 the hole is column 5, between columns 1 to 4 and 6 to 9.
        Clip.Exclude(Rect(W / 2 + 1, 1, W / 2 + 2, 2));
        DstDC.SelectClipRgn(&Clip);
        ASSERT_TRUE(DstDC.AlphaBlend(1, 0, W, 2, SrcDC, 1, 0, W, 2, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
        for (std::int32_t Y = 0; Y < 2; ++Y)
            for (std::int32_t X = 0; X < Dst.Width(); ++X) {
                // Pixels outside the blit or in the hole of the clip must keep their earlier
                // value.
                TPixel Want = Before.Pixel(X, Y);
                if (X >= 1 && X <= W && Clip.Contains(X, Y)) {
                    const TPixel S = Src.Pixel(X, Y), D = Before.Pixel(X, Y);
                    const std::uint32_t Inverse = 255 - (S >> 24);
                    Want = PerChannel([&](int C) {
                        // Adding half the divisor rounds D * Inverse / 255 to the nearest integer
                        // by another route than Div255. For D = 48 and Inverse = 244: (23424 +
                        // 255) / 510 = 46.
                        return std::min<std::uint32_t>(Byte(S, C) + (2 * Byte(D, C) * Inverse + 255) / 510, 255);
                    });
                }
                ASSERT_EQ(Dst.Pixel(X, Y), Want) << "width " << W << " at " << X << "," << Y;
            }

        // Doubled by the nearest pixel, then blended: the same arithmetic on the repeated pixels.
        TBitmap32 Wide(2 * W, 1, 0xFF102030);
        TDC WideDC(&Wide);
        WideDC.SetStretchBltMode(COLORONCOLOR);
        ASSERT_TRUE(WideDC.AlphaBlend(0, 0, 2 * W, 1, SrcDC, 0, 0, W, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
        for (std::int32_t X = 0; X < 2 * W; ++X) {
            // Output columns 0 and 1 repeat source column 0, 2 and 3 repeat column 1, and so on.
            const TPixel S = Src.Pixel(X / 2, 0);
            const std::uint32_t Inverse = 255 - (S >> 24);
            const TPixel Want = PerChannel([&](int C) {
                return std::min<std::uint32_t>(Byte(S, C) + (2 * Byte(0xFF102030, C) * Inverse + 255) / 510, 255);
            });
            ASSERT_EQ(Wide.Pixel(X, 0), Want) << "doubled width " << W << " at " << X;
        }
    }
}

TEST(DCBlits, HalvingAveragesEachBlockExactly) {
    for (std::int32_t W = 1; W <= 9; ++W)
        for (std::int32_t H = 1; H <= 2; ++H) {
            // The source has an extra first row and column, and the blit starts at (1, 1), so the
            // blocks begin at odd positions and an offset that gets lost would show.
            TBitmap32 Src(2 * W + 1, 2 * H + 1);
            for (std::int32_t Y = 0; Y < Src.Height(); ++Y)
                for (std::int32_t X = 0; X < Src.Width(); ++X)
                    Src.SetPixel(X, Y, SourceAt(X * 3 + Y * 29) ^ DestAt(Y));
            TBitmap32 Dst(W + 1, H, 0xFF0000FF);
            TDC SrcDC(&Src), DstDC(&Dst);
            DstDC.SetStretchBltMode(HALFTONE);
            ASSERT_TRUE(DstDC.StretchBlt(1, 0, W, H, &SrcDC, 1, 1, 2 * W, 2 * H, SRCCOPY));
            for (std::int32_t Y = 0; Y < H; ++Y) {
                // The column left of the blit must keep its fill.
                ASSERT_EQ(Dst.Pixel(0, Y), 0xFF0000FFu);
                for (std::int32_t X = 0; X < W; ++X) {
                    const TPixel A = Src.Pixel(1 + 2 * X, 1 + 2 * Y), B = Src.Pixel(2 + 2 * X, 1 + 2 * Y),
                                 C = Src.Pixel(1 + 2 * X, 2 + 2 * Y), D = Src.Pixel(2 + 2 * X, 2 + 2 * Y);
                    // Adding 2 before dividing by 4 rounds halves up, as HalvePixel does. Widths
                    // up to 9 take in two groups of four and one pixel over.
                    const TPixel Want =
                        PerChannel([&](int K) { return (Byte(A, K) + Byte(B, K) + Byte(C, K) + Byte(D, K) + 2) / 4; });
                    ASSERT_EQ(Dst.Pixel(X + 1, Y), Want) << W << "x" << H << " at " << X << "," << Y;
                }
            }
        }
}

} // namespace
} // namespace canvas
