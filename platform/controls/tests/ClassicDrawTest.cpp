// The classic looks: edges and frame controls in the system colours, and the check-box bitmap.
#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "controls/ClassicDraw.h"
#include "controls/Metrics.h"

namespace controls {
namespace {

// Draws edges, frame controls and the check-box bitmap into small in-memory bitmaps and reads
// single pixels back through a device context. Expected colours are looked up by system colour
// index, not written out as values. Rectangles passed for drawing are also checked afterwards,
// because some flags make the call shrink them. Bad kinds, states, identifiers and empty
// rectangles must be reported through the return value.
TColor Sys(int Index) { return canvas::SystemColor(Index); }

TEST(ClassicDrawTest, EdgesUseTheSystemColoursOfEachRing) {
    struct Case {
        const char* Name;
        std::uint32_t Edge;
        TColor OuterTopLeft, InnerTopLeft, InnerBottomRight, OuterBottomRight;
    };
    const Case Cases[] = {
        {"raised", EDGE_RAISED, Sys(22), Sys(canvas::COLOR_BTNHIGHLIGHT), Sys(canvas::COLOR_BTNSHADOW), Sys(21)},
        {"sunken", EDGE_SUNKEN, Sys(canvas::COLOR_BTNSHADOW), Sys(21), Sys(22), Sys(canvas::COLOR_BTNHIGHLIGHT)},
        {"etched", EDGE_ETCHED, Sys(canvas::COLOR_BTNSHADOW), Sys(canvas::COLOR_BTNHIGHLIGHT),
         Sys(canvas::COLOR_BTNSHADOW), Sys(canvas::COLOR_BTNHIGHLIGHT)}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        canvas::TBitmap32 B(10, 10, 0xFF123456);
        canvas::TDC DC(&B);
        TRect R{0, 0, 10, 10};
        EXPECT_TRUE(DrawEdge(DC, R, C.Edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
        // BF_ADJUST takes two one-pixel rings off each side, so the 10 by 10 square leaves 6 by 6
        // starting at (2, 2).
        EXPECT_EQ(R, canvas::Rect(2, 2, 8, 8));
        // Row 5 crosses the left rings at x 0 and 1 and the right rings at x 8 and 9, clear of the
        // corners.
        EXPECT_EQ(DC.GetPixel(0, 5), C.OuterTopLeft);
        EXPECT_EQ(DC.GetPixel(1, 5), C.InnerTopLeft);
        EXPECT_EQ(DC.GetPixel(8, 5), C.InnerBottomRight);
        EXPECT_EQ(DC.GetPixel(9, 5), C.OuterBottomRight);
        EXPECT_EQ(DC.GetPixel(5, 5), Sys(canvas::COLOR_BTNFACE));
    }
    canvas::TBitmap32 B(4, 4);
    canvas::TDC DC(&B);
    // Right and bottom lie before left and top, so there is no area to draw and the call must
    // return false.
    TRect Empty{3, 3, 1, 1};
    EXPECT_FALSE(DrawEdge(DC, Empty, EDGE_RAISED, BF_RECT));
}

TEST(ClassicDrawTest, FrameControlsByKindAndState) {
    canvas::TBitmap32 B(17 * 4, 17 * 3, 0xFFFFFFFF);
    canvas::TDC DC(&B);
    const std::uint32_t Arrows[] = {DFCS_SCROLLUP, DFCS_SCROLLDOWN, DFCS_SCROLLLEFT, DFCS_SCROLLRIGHT};
    const std::uint32_t States[] = {0, DFCS_PUSHED, DFCS_INACTIVE};
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 4; ++Col) {
            TRect R = canvas::Bounds(Col * 17, Row * 17, 17, 17);
            EXPECT_TRUE(DrawFrameControl(DC, R, DFC_SCROLL, Arrows[Col] | States[Row]));
        }
    canvas::testing::SavePicture(B, "scroll-arrows");
    // The arrow's tip is in the button text colour when active, shadow when inactive.
    auto Darkest = [&](int Col, int Row) {
        int Count = 0;
        // Looks at the inner 11 by 11 pixels of a 17-pixel cell, leaving out three on each side so
        // that the button's border is not counted.
        for (int Y = 3; Y < 14; ++Y)
            for (int X = 3; X < 14; ++X)
                Count += DC.GetPixel(Col * 17 + X, Row * 17 + Y) == Sys(canvas::COLOR_BTNTEXT);
        return Count;
    };
    EXPECT_GT(Darkest(0, 0), 0);
    EXPECT_EQ(Darkest(0, 2), 0);
    TRect R{0, 0, 20, 20};
    EXPECT_TRUE(DrawFrameControl(DC, R, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT));
    EXPECT_EQ(R, canvas::Rect(2, 2, 18, 18));
    TRect Bad{0, 0, 20, 20};
    // An unknown kind and an unknown scroll state both have to fail.
    EXPECT_FALSE(DrawFrameControl(DC, Bad, 99, 0));
    EXPECT_FALSE(DrawFrameControl(DC, Bad, DFC_SCROLL, 7));
}

TEST(ClassicDrawTest, CheckBoxBitmapHasFourByThreeCellsOfThirteen) {
    canvas::TBitmap32 B = LoadSystemBitmap(OBM_CHECKBOXES);
    canvas::testing::SavePicture(B, "check-boxes");
    EXPECT_EQ(B.Width() / 4, 13);
    EXPECT_EQ(B.Height() / 3, 13);
    canvas::TDC DC(&B);
    // Unchecked cell: window colour inside; checked cell: the mark in the window text colour.
    EXPECT_EQ(DC.GetPixel(6, 6), Sys(canvas::COLOR_WINDOW));
    bool Marked = false;
    // The second cell starts at x 13, so 15 to 23 is its inside without two pixels on either side.
    // One matching pixel is enough.
    for (int Y = 2; Y < 11; ++Y)
        for (int X = 15; X < 24; ++X)
            Marked |= DC.GetPixel(X, Y) == Sys(canvas::COLOR_WINDOWTEXT);
    EXPECT_TRUE(Marked);
    EXPECT_TRUE(LoadSystemBitmap(12345).Empty());
    EXPECT_FALSE(ThemeServicesEnabled());
    EXPECT_EQ(GetSystemMetrics(SM_CXHSCROLL), 17);
    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
}

} // namespace
} // namespace controls
