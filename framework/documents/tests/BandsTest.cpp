// How bands flow: "float:left;" and "clear:both;" as a table over the content layout, the view
// mode, columns and the band kind.
#include <ombrel/WebBands.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(BandFlow, FloatAndClearAsATable) {
    using L = TContentLayout;
    using V = TPageViewMode;
    struct Case {
        L Layout;
        V View;
        bool MultiColumn, Detail, FirstColumn;
        bool Float, Clear;
    } Cases[] = {
        {L::clHorizontal, V::vmSingle, true, true, true, true, true},
        {L::clHorizontal, V::vmSingle, true, true, false, true, false},
        {L::clHorizontalFixed, V::vmContinuous, false, true, true, false, false},
        {L::clHorizontal, V::vmSingle, false, false, false, false, true},
        {L::clHorizontalFixed, V::vmSingle, true, false, false, false, true},
        {L::clVertical, V::vmContinuous, true, true, true, false, false},
        {L::clVertical, V::vmSingle, true, false, false, false, true},
        {L::clVerticalFixed, V::vmSingle, false, false, false, false, false},
        {L::clFlow, V::vmSingle, true, true, true, false, false},
        {L::clFlow, V::vmSingle, false, false, false, false, false},
        {L::clFlow, V::vmContinuous, false, true, true, true, false},
        {L::clFlow, V::vmContinuousEditable, false, true, false, true, false},
        {L::clFlow, V::vmContinuousEditable, false, false, false, false, true},
        {static_cast<L>(9), V::vmContinuous, true, false, true, false, false},
    };
    for (const Case& C : Cases) {
        const TBandFlow F = BandFlow(C.Layout, C.View, C.MultiColumn, C.Detail, C.FirstColumn);
        const auto Title = ::testing::Message()
                           << "layout " << int(C.Layout) << " view " << int(C.View) << " multi " << C.MultiColumn
                           << " detail " << C.Detail << " first " << C.FirstColumn;
        EXPECT_EQ(F.Float, C.Float) << Title;
        EXPECT_EQ(F.Clear, C.Clear) << Title;
    }
}

} // namespace
} // namespace ombrel
