// The button edit: when its button shows, Ctrl+Enter and clicks reaching the handler, the text
// kept clear of the button, and the glyph half painted for the enabled and disabled states.
#include <gtest/gtest.h>

#include <canvas/Bitmap.h>
#include <controls/Painting.h>

#include "XPControlsFixture.h"
#include "xpcontrols/XPEdits2.h"
#include "xpcontrols/xpdxButtonEdit.h"

namespace xpcontrols {
namespace {

// Supplies a form with the button edit and a second edit that serves as another place for the
// focus. The started fixture allows the emulated look, but the default version still gives classic
// drawing.
class XPDXButtonEditTest : public testing::XPStartedFixture {
protected:
    // Both edits are created with the form as their owner and are not deleted here, so the
    // returned pointer and Other are valid only until Forms is cleared. The message loop runs once
    // so that layout and painting have settled before a test looks.
    TXPDXButtonEdit* NewEdit() {
        controls::TCustomForm* Form = NewForm(300, 120);
        auto* Edit = new TXPDXButtonEdit(Form);
        Edit->SetBounds(10, 10, 145, 21);
        Edit->SetParent(Form);
        Edit->OnButtonClick = [this](controls::TComponent* Sender) { Clicked.push_back(Sender); };
        Other = new TXPDXEdit(Form);
        Other->SetBounds(10, 60, 80, 21);
        Other->SetParent(Form);
        controls::ProcessMessages();
        return Edit;
    }
    // The sender of each button click, in order.
    std::vector<controls::TComponent*> Clicked;
    TXPDXEdit* Other = nullptr;
};

TEST_F(XPDXButtonEditTest, ButtonShowsUnlessATransparentEditIsIdle) {
    struct Case {
        const char* Name;
        bool Transparent, Focused, Hot, ShowButton, Shown;
    };
    // The opaque-hidden case sets focus and hover together to show that a button switched off
    // stays hidden whatever else holds.
    const Case Cases[] = {
        {"opaque", false, false, false, true, true},           {"opaque-hidden", false, true, true, false, false},
        {"transparent-idle", true, false, false, true, false}, {"transparent-focused", true, true, false, true, true},
        {"transparent-hot", true, false, true, true, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TXPDXButtonEdit* Edit = NewEdit();
        Edit->SetShowButton(C.ShowButton);
        Edit->SetTransparent(C.Transparent);
        if (C.Focused)
            Edit->SetFocus();
        // A point near the left edge, over the text and away from the button: hovering anywhere on
        // the edit counts.
        if (C.Hot)
            Driver.MouseMove(Edit->ClientToScreen({5, 5}));
        controls::ProcessMessages();
        EXPECT_EQ(Edit->Button().Visible(), C.Shown);
        // The design-time flag must go along with the visibility: present while the button is
        // hidden, absent while it shows.
        EXPECT_EQ((Edit->Button().ControlStyle() & controls::csNoDesignVisible) == 0, C.Shown);
        Forms.clear();
    }
}

TEST_F(XPDXButtonEditTest, CtrlEnterAndClicksReachTheHandler) {
    TXPDXButtonEdit* Edit = NewEdit();
    Edit->SetFocus();
    Driver.PressKey(controls::VK_RETURN);
    EXPECT_TRUE(Clicked.empty()) << "Enter alone";
    // Ctrl stays down across the next two presses of Enter, so the only difference between the
    // refused and the accepted one is Shift.
    Driver.KeyDown(controls::VK_CONTROL);
    Driver.KeyDown(controls::VK_SHIFT);
    Driver.PressKey(controls::VK_RETURN);
    Driver.KeyUp(controls::VK_SHIFT);
    EXPECT_TRUE(Clicked.empty()) << "Ctrl+Shift+Enter";
    Driver.PressKey(controls::VK_RETURN);
    Driver.KeyUp(controls::VK_CONTROL);
    ASSERT_EQ(Clicked.size(), 1u);
    // The handler gets the button as its sender, not the edit.
    EXPECT_EQ(Clicked[0], &Edit->Button());
    // Takes the focus away first; otherwise the focus check after the click would hold without the
    // click doing anything.
    Other->SetFocus();
    const canvas::TRect B = Edit->Button().BoundsRect();
    Driver.Click(Edit->ClientToScreen({(B.Left + B.Right) / 2, (B.Top + B.Bottom) / 2}));
    EXPECT_EQ(Clicked.size(), 2u);
    EXPECT_TRUE(Edit->Focused()) << "pressing the button focuses the edit";
    // With no handler set, clicking must simply do nothing, so the count stays at 2.
    Edit->OnButtonClick = nullptr;
    Edit->ClickButton();
    EXPECT_EQ(Clicked.size(), 2u);
}

TEST_F(XPDXButtonEditTest, TextStopsBeforeTheButton) {
    TXPDXButtonEdit* Edit = NewEdit();
    // Two hundred wide letters overflow the edit's 145 pixels many times, so text would cover the
    // button if it were not held back.
    Edit->SetText(std::u16string(200, u'M'));
    Edit->SetFocus();
    controls::ProcessMessages();
    const canvas::TBitmap32 Shot = controls::CaptureWindow(*Edit);
    // The capture covers the whole window while the button's bounds are in client coordinates;
    // this offset converts between them.
    const canvas::TPoint O = Edit->ClientOffset();
    const canvas::TRect B = Edit->Button().BoundsRect();
    // Left of the button: the separator line in the window colour, not text.
    EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(O.X + B.Left - 1, O.Y + B.Top + 5)), canvas::ColorToRGB(XPWindowColor()));
}

// The glyph image holds two cells side by side, the left for the enabled and the right for the
// disabled button. The expected pixels are read from the shared image itself, so the test does not
// depend on what the glyph looks like.
TEST_F(XPDXButtonEditTest, DisabledButtonDrawsTheRightHalfOfTheGlyph) {
    TXPDXButtonEdit* Edit = NewEdit();
    canvas::TBitmap32& Glyph = TXPEditResourceManager::EllipsisGlyph().Image();
    const std::int32_t Cell = Glyph.Width() / 2;
    // The bottom left pixel names the transparent colour for both halves.
    const canvas::TColor Transparent = canvas::PixelToColor(Glyph.Pixel(0, Glyph.Height() - 1));
    for (bool Enabled : {true, false}) {
        SCOPED_TRACE(Enabled);
        Edit->SetEnabled(Enabled);
        controls::ProcessMessages();
        const canvas::TBitmap32 Shot = controls::CaptureWindow(*Edit);
        const canvas::TPoint O = Edit->ClientOffset();
        canvas::TRect R = Edit->Button().BoundsRect();
        R = canvas::InflateRect(R, -2, -2); // inside the push-button frame
        // The cell is centred in what is left inside the frame, with the same rounding down as the
        // drawing; an offset of one pixel would fail the comparison.
        const std::int32_t X0 = (R.Left + R.Right - Cell) / 2;
        const std::int32_t Y0 = (R.Top + R.Bottom - Glyph.Height()) / 2;
        // Where the half is transparent the button's face shows; elsewhere the glyph's pixel.
        const canvas::TColor Face = canvas::PixelToColor(Shot.Pixel(O.X + R.Left, O.Y + R.Top));
        // Counts the glyph's visible pixels, so that a completely transparent half cannot pass by
        // matching the face everywhere.
        int Compared = 0;
        for (std::int32_t Y = 0; Y < Glyph.Height(); ++Y)
            for (std::int32_t X = 0; X < Cell; ++X) {
                const canvas::TColor Want = canvas::PixelToColor(Glyph.Pixel((Enabled ? 0 : Cell) + X, Y));
                Compared += Want != Transparent;
                EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(O.X + X0 + X, O.Y + Y0 + Y)),
                          Want == Transparent ? Face : Want)
                    << X << "," << Y;
            }
        EXPECT_GT(Compared, 0);
    }
}

} // namespace
} // namespace xpcontrols
