// Scaling by a form's measured text height against its design text height.
#include <gtest/gtest.h>

#include <stdexcept>

#include <tessaly/HighDPI.h>
#include <tessaly/ScaleManager.h>

#include "XPControlsFixture.h"
#include "xpcontrols/FormScaling.h"

namespace xpcontrols {
namespace {

using FormScalingTest = testing::XPFixture;

// Fails its scale change after noting whether a scaling operation was counted.
class TFailingControl : public controls::TControl {
public:
    using TControl::TControl;
    bool SawScaling = false;
    // The flag is stored before the throw, so the test can tell that scaling was under way and
    // that the failure came from inside it.
    void ChangeScale(std::int32_t, std::int32_t) override {
        SawScaling = tessaly::IsScalingControls();
        throw std::runtime_error("cannot scale");
    }
};

TEST_F(FormScalingTest, ControlsAndMetricsScaleByTheMeasuredToTheDesignHeight) {
    controls::TCustomForm* Form = NewForm();
    int Current = 0, Design = 0;
    ASSERT_TRUE(GetFormTextHeights(Form, Current, Design));
    ASSERT_GT(Current, 0);
    EXPECT_EQ(Design, Form->DesignTextHeight());

    // Equal heights leave values as they are.
    Form->DesignTextHeight() = Current;
    EXPECT_EQ(ScaleByFormFont(Form, 40), 40);
    tessaly::TScaleManager Manager;
    Form->DesignTextHeight() = 0;
    SetParentForm(Manager, Form);
    EXPECT_EQ(Manager.FGroupHeaderHeight, 40) << "a zero design height scales nothing";
    EXPECT_EQ(ScaleByFormFont(Form, 40), 40);
    EXPECT_EQ(ScaleByFormFont(nullptr, 40), 40);

    Form->DesignTextHeight() = Current * 2;
    // 40 * Current / (2 * Current) = 20, whatever height the font measures.
    EXPECT_EQ(ScaleByFormFont(Form, 40), 20);
    SetParentForm(Manager, Form);
    EXPECT_EQ(Manager.FGroupHeaderHeight, 20);
    EXPECT_EQ(Manager.FGroupLabelSize, 10) << "font sizes keep their defaults";
    SetParentForm(Manager, nullptr);
    EXPECT_EQ(Manager.FGroupHeaderHeight, 40) << "back to the defaults";

    auto* Control = new controls::TControl(Form);
    Control->SetBounds(11, 4, 15, 10);
    Form->DesignTextHeight() = Current * 2;
    ScaleControlsByForm(Form, {Control, nullptr});
    // Edges are scaled, not sizes: left 11 becomes 6 and right 26 becomes 13, so the width is 7,
    // where scaling 15 by itself would round to 8. Vertically 4 becomes 2 and 14 becomes 7, a
    // height of 5. The null entry in the list is skipped.
    EXPECT_EQ(Control->BoundsRect(), canvas::Bounds(6, 2, 7, 5));
    EXPECT_FALSE(tessaly::IsScalingControls());

    auto* Failing = new TFailingControl(Form);
    // The exception must pass through to the caller unchanged.
    EXPECT_THROW(ScaleControlsByForm(Form, {Failing}), std::runtime_error);
    EXPECT_TRUE(Failing->SawScaling);
    EXPECT_FALSE(tessaly::IsScalingControls()) << "the count drops also on failure";
}

} // namespace
} // namespace xpcontrols
