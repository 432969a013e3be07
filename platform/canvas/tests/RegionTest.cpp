/*
 * Checks region arithmetic by drawing a region into a field of characters and comparing it with
 * the same shape written as a condition on X and Y. The outcome therefore does not depend on how a
 * region is split into rectangles; that they do not overlap is checked separately.
 */
#include <canvas/Region.h>

#include <gtest/gtest.h>

namespace canvas {
namespace {

// Pixels of a region inside a 20 x 20 field as a string of '#' and '.', for comparison.
std::string Picture(const TRegion& R) {
    std::string Out;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            Out += R.Contains(X, Y) ? '#' : '.';
    return Out;
}

std::string Picture(bool (*Inside)(int X, int Y)) {
    std::string Out;
    for (int Y = 0; Y < 20; ++Y)
        for (int X = 0; X < 20; ++X)
            Out += Inside(X, Y) ? '#' : '.';
    return Out;
}

TEST(Region, ArithmeticMatchesPixelSets) {
    TRegion R(Rect(2, 2, 12, 12));
    R.Exclude(Rect(5, 5, 8, 8));
    R.Union(Rect(10, 10, 15, 15));
    R.Intersect(Rect(3, 0, 20, 14));
    R.Exclude(Rect(0, 0, 0, 0)); // empty: nothing removed
    // The lambda captures nothing, so it converts to the function pointer that the second Picture
    // takes.
    EXPECT_EQ(Picture(R), Picture([](int X, int Y) {
                  const bool InFirst = X >= 2 && X < 12 && Y >= 2 && Y < 12 && !(X >= 5 && X < 8 && Y >= 5 && Y < 8);
                  const bool InSecond = X >= 10 && X < 15 && Y >= 10 && Y < 15;
                  return (InFirst || InSecond) && X >= 3 && Y < 14;
              }));
    for (std::size_t I = 0; I < R.Rects().size(); ++I)
        for (std::size_t J = I + 1; J < R.Rects().size(); ++J)
            EXPECT_TRUE(IntersectRect(R.Rects()[I], R.Rects()[J]).IsEmpty()) << "rectangles overlap";
    // Left 3 and bottom 14 come from the intersection, top 2 from the first square and right 15
    // from the added one.
    EXPECT_EQ(R.BoundsRect(), Rect(3, 2, 15, 14));
}

TEST(Region, DegenerateRectangles) {
    // No width, no height, then left and right swapped, then top and bottom swapped: all count as
    // empty.
    const TRect Cases[] = {Rect(5, 5, 5, 9), Rect(5, 5, 9, 5), Rect(9, 5, 5, 9), Rect(5, 9, 9, 5)};
    for (const TRect& C : Cases) {
        EXPECT_TRUE(TRegion(C).IsEmpty());
        TRegion R(Rect(0, 0, 10, 10));
        R.Union(C);
        R.Exclude(C);
        EXPECT_EQ(R, TRegion(Rect(0, 0, 10, 10)));
        R.Intersect(C);
        EXPECT_TRUE(R.IsEmpty());
    }
    TRegion Split(Rect(0, 0, 4, 4));
    // The right edge is exclusive, so the two squares touch at X = 4 without sharing a pixel.
    Split.Union(Rect(4, 0, 8, 4));
    EXPECT_EQ(Split, TRegion(Rect(0, 0, 8, 4))) << "equality compares pixels, not rectangle lists";
    EXPECT_FALSE(Split == TRegion(Rect(0, 0, 8, 5)));
}

} // namespace
} // namespace canvas
