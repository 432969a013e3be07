// Scaling a control by a multiplier and divisor.
#include <gtest/gtest.h>

#include "controls/Control.h"

namespace controls {
namespace {

// The position, size and anchor parent size expected after one ChangeScale.
struct TScaled {
    std::int32_t Left, Top, Width, Height;
    canvas::TSize AnchorParentSize;
};

TEST(ScalingTest, EdgesScaleSoNeighboursStayFlushAndFlagsSayWhatScalesWhileLoading) {
    struct {
        const char* what;
        std::int32_t M, D;
        bool loading;
        TScalingFlags flags;
        TControlStyle style;
        // Outside loading the edges are scaled, not the width. For 3/2 the left 11 becomes 16.5,
        // rounded to 17, and the right edge 26 becomes 39, so the width is 22. Scaled alone, as in
        // "loading, width only", 15 gives 22.5, rounded to 23.
        TScaled expected;
    } cases[] = {
        {"all flags outside loading", 3, 2, false, 0, 0, {17, 6, 22, 15, {150, 60}}},
        {"fixed width and height", 3, 2, false, 0, csFixedWidth | csFixedHeight, {17, 6, 15, 10, {150, 60}}},
        {"equal multiplier and divisor", 7, 7, false, 0, 0, {11, 4, 15, 10, {100, 40}}},
        {"zero divisor", 3, 0, false, 0, 0, {11, 4, 15, 10, {100, 40}}},
        {"loading, left only", 3, 2, true, sfLeft, 0, {17, 4, 15, 10, {150, 40}}},
        {"loading, width only", 3, 2, true, sfWidth, 0, {11, 4, 23, 10, {150, 40}}},
        {"loading, top and height", 3, 2, true, sfTop | sfHeight, 0, {11, 6, 15, 15, {100, 60}}},
        {"loading, no flags", 3, 2, true, 0, 0, {11, 4, 15, 10, {100, 40}}},
        {"shrinking", 1, 2, false, 0, 0, {6, 2, 7, 5, {50, 20}}},
    };
    for (const auto& c : cases) {
        TControl control(nullptr);
        control.SetBounds(11, 4, 15, 10);
        // Scales by axis: while loading, sfLeft or sfWidth turns the 100 into 150, and sfTop or
        // sfHeight turns the 40 into 60.
        control.AnchorParentSize() = {100, 40};
        control.SetControlStyle(c.style);
        control.SetComponentState(csLoading, c.loading);
        // Outside loading sfFont is added, so there is a flag for ChangeScale to clear in those
        // rows too, even when the factor is 1 or the divisor is 0.
        control.SetScalingFlags(c.flags | (c.loading ? 0 : sfFont));
        control.ChangeScale(c.M, c.D);
        EXPECT_EQ(control.Left(), c.expected.Left) << c.what;
        EXPECT_EQ(control.Top(), c.expected.Top) << c.what;
        EXPECT_EQ(control.Width(), c.expected.Width) << c.what;
        EXPECT_EQ(control.Height(), c.expected.Height) << c.what;
        EXPECT_EQ(control.AnchorParentSize(), c.expected.AnchorParentSize) << c.what;
        EXPECT_EQ(control.ScalingFlags(), 0u) << c.what;
    }
}

TEST(ScalingTest, ConstraintsMarginsAndAnOwnFontScaleWithTheControl) {
    TControl own(nullptr);
    canvas::TFont font = own.Font();
    font.Height = -12;
    own.SetFont(font);
    // In order: least width, least height, greatest width, greatest height; 0 stands for no limit
    // and must stay 0.
    own.Constraints() = {10, 20, 100, 0};
    own.Margins() = {2, 3, 4, 5};
    own.SetBounds(0, 0, 40, 30);
    own.ChangeScale(3, 2);
    EXPECT_EQ(own.Font().Height, -18);
    // SetFont gave the control a font of its own, which is why ChangeScale may change it.
    EXPECT_FALSE(own.ParentFont());
    EXPECT_EQ(own.Constraints().MinWidth, 15);
    EXPECT_EQ(own.Constraints().MinHeight, 30);
    EXPECT_EQ(own.Constraints().MaxWidth, 150);
    EXPECT_EQ(own.Constraints().MaxHeight, 0) << "no limit stays no limit";
    EXPECT_EQ(own.Margins().Left, 3);
    // 5 times 3/2 is 7.5, and the half rounds up to 8.
    EXPECT_EQ(own.Margins().Bottom, 8);

    TControl loading(nullptr);
    loading.SetFont(font);
    loading.SetComponentState(csLoading, true);
    loading.SetScalingFlags(sfLeft);
    loading.ChangeScale(3, 2);
    EXPECT_EQ(loading.Font().Height, -12) << "no font flag while loading";

    TControl inherits(nullptr);
    // The default height is read, not assumed, so the check holds for whatever font the control
    // starts with.
    const std::int32_t height = inherits.Font().Height;
    inherits.ChangeScale(3, 2);
    EXPECT_TRUE(inherits.ParentFont());
    EXPECT_EQ(inherits.Font().Height, height) << "a parent's font is the parent's to scale";
}

} // namespace
} // namespace controls
