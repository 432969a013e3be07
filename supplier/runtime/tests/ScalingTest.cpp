/*
 * Checks the screen scale factor, the rounding in MulDiv, the scaled sizes of TScaleManager and
 * the texts of connection codes. The screen resolution is global, so the test that changes it sets
 * it back to 96.
 */
#include <gtest/gtest.h>

#include "tessaly/HighDPI.h"
#include "tessaly/ScaleManager.h"
#include "tessaly/Workspace.h"

namespace tessaly {
namespace {

TEST(HighDPI, ScaleFromTheScreenSetting) {
    // Has to come before the first SetScreenPixelsPerInch call.
    EXPECT_EQ(GetScreenPixelsPerInch(), 96); // no display: normal resolution
    struct Case {
        int ppi;
        int factor;
        const char* suffix;
    };
    // The step to factor 2 lies at 144, so 143 still gives 1.
    for (const auto& c : {Case{96, 1, ""}, Case{143, 1, ""}, Case{144, 2, "_x2"}, Case{192, 2, "_x2"}}) {
        SetScreenPixelsPerInch(c.ppi);
        EXPECT_EQ(IsHighDPI(), c.factor == 2);
        EXPECT_EQ(HighDPIScaleFactor(), c.factor);
        EXPECT_EQ(HighDPIResourceSuffix(), c.suffix);
    }
    SetScreenPixelsPerInch(96);
}

TEST(HighDPI, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, result;
    };
    // 5*3/2 is 7.5 and gives 8, and -7.5 gives -8. A zero divisor gives -1. 2000000000*2 does not
    // fit in 32 bits, so the product needs a wider type.
    for (const auto& c : {Case{40, 26, 13, 80}, Case{5, 3, 2, 8}, Case{-5, 3, 2, -8}, Case{7, 1, 2, 4},
                          Case{1, 1, 3, 0}, Case{10, 1, 0, -1}, Case{2000000000, 2, 4, 1000000000}, Case{5, 3, -2, -8}})
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST(HighDPI, ScalingCounter) {
    EXPECT_FALSE(IsScalingControls());
    {
        TScalingControlsScope outer;
        // The scopes nest: scaling ends only when the outer one is gone too.
        TScalingControlsScope inner;
        EXPECT_TRUE(IsScalingControls());
    }
    EXPECT_FALSE(IsScalingControls());
}

TEST(ScaleManager, ScalesMetricsButNotFontSizes) {
    TScaleManager m;
    // 26 over 13 doubles the sizes, so the header height goes from 40 to 80.
    m.SetTextHeights(26, 13);
    EXPECT_EQ(m.FGroupHeaderHeight, 80);
    EXPECT_EQ(m.FGroupPanelWidth, 360);
    EXPECT_EQ(m.FGroupLabelHeight, 48);
    EXPECT_EQ(m.FRevHeaderWidthDelta, 60);
    EXPECT_EQ(m.FRevDescTop, 82);
    EXPECT_EQ(m.FGroupLabelSize, 10);
    EXPECT_EQ(m.FRevDescSize, 7);
    m.SetTextHeights(26, 0); // unknown design height: defaults
    EXPECT_EQ(m.FGroupHeaderHeight, 40);
    EXPECT_EQ(m.FRevDescTop, 41);
    // The shared manager is untouched by changes to m.
    EXPECT_EQ(ScaleManager().FGroupHeaderHeight, 40);
}

TEST(Workspace, ConnectionCodesBothWays) {
    // Relies on the codes being numbered without gaps.
    for (int i = eCC_PinInput; i <= eCC_UnConnected; ++i) {
        const auto code = static_cast<TConnectionCode>(i);
        EXPECT_EQ(ConnectionCodeFromText(ConnectionCodeText(code)), code);
    }
    EXPECT_EQ(ConnectionCodeText(eCC_PinHiZ), "PNZ");
    EXPECT_EQ(ConnectionCodeFromText("SEB"), eCC_SheetEntryBidirectional);
    EXPECT_FALSE(ConnectionCodeFromText("seb"));
    EXPECT_FALSE(ConnectionCodeFromText(""));
}

} // namespace
} // namespace tessaly
