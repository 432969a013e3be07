/*
 * Checks the size rules of the bitmap, what a resize keeps, and the reduction to black and white.
 * Each test builds small bitmaps and reads single pixels back, so the expected values can be
 * followed by hand.
 */
#include <canvas/Bitmap32.h>

#include <gtest/gtest.h>

namespace canvas {
namespace {

TEST(Bitmap32, SizeLimitRefusesBeforeAllocating) {
    // The cases sit on both sides of two limits: 16384 per side, and 25,000,000 pixels, which 5000
    // x 5000 just meets. The width 1 << 40 would become 0 if it were cut to 32 bits, and would
    // then pass.
    const struct {
        std::int64_t W, H;
        bool Allowed;
    } Cases[] = {
        {0, 0, true},      {1, 1, true},       {16384, 1, true},      {16385, 1, false},
        {1, 16385, false}, {5000, 5000, true}, {5000, 5001, false},   {16384, 16384, false},
        {-1, 10, false},   {10, -1, false},    {1LL << 40, 1, false},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(TBitmap32::SizeAllowed(C.W, C.H), C.Allowed) << C.W << "x" << C.H;
        // The constructor takes 32-bit sizes, so the larger width is tried on SizeAllowed alone;
        // the negative ones do reach the constructor.
        if (C.W <= INT32_MAX && C.H <= INT32_MAX && !C.Allowed) {
            EXPECT_THROW(TBitmap32(static_cast<std::int32_t>(C.W), static_cast<std::int32_t>(C.H)), EOutOfResources);
        }
    }
    TBitmap32 B(4, 4, 0xFF112233);
    EXPECT_THROW(B.SetSize(20000, 2), EOutOfResources);
    EXPECT_EQ(B.Width(), 4) << "a refused size leaves the bitmap as it was";
    EXPECT_EQ(B.Pixel(3, 3), 0xFF112233u);
}

TEST(Bitmap32, ResizeKeepsTheOverlap) {
    TBitmap32 B(3, 2, 0);
    B.SetPixel(2, 1, 7);
    B.SetPixel(0, 0, 5);
    // The third argument fills only the pixels gained by growing.
    B.SetSize(4, 3, 9);
    EXPECT_EQ(B.Pixel(0, 0), 5u);
    EXPECT_EQ(B.Pixel(2, 1), 7u);
    EXPECT_EQ(B.Pixel(3, 0), 9u);
    EXPECT_EQ(B.Pixel(0, 2), 9u);
    B.SetSize(1, 1);
    EXPECT_EQ(B.Pixel(0, 0), 5u);
    // One zero side makes the whole bitmap empty, so the height reads 0 and not 7.
    B.SetSize(0, 7);
    EXPECT_TRUE(B.Empty());
    EXPECT_EQ(B.Height(), 0);
}

TEST(Bitmap32, MonochromeKeepsOnlyWhite) {
    TBitmap32 B(3, 1);
    // The top byte plays no part in the test for white: 0x00FFFFFF becomes opaque white, while
    // 0xFFFEFFFF, one step short in red, becomes black.
    B.SetPixel(0, 0, 0x00FFFFFF);
    B.SetPixel(1, 0, 0xFFFEFFFF);
    B.SetPixel(2, 0, 0xFF000000);
    B.SetMonochrome(true);
    EXPECT_EQ(B.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(B.Pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(B.Pixel(2, 0), 0xFF000000u);
}

} // namespace
} // namespace canvas
