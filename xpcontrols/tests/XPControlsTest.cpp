// Drawing mode, shared colours and metrics; the control base's custom message, erase-free
// background and printing of its frame into a caller's context.
#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>
#include <controls/Forms.h>
#include <controls/Input.h>
#include <controls/Metrics.h>
#include <controls/Painting.h>
#include <tessaly/HighDPI.h>
#include <winmsg/timers.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPControls.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "XPControlsFixture.h"

namespace xpcontrols {
namespace {

using testing::XPFixture;
using XPControlUtilsTest = XPFixture;

// Covers both inputs of the drawing mode: emulation needs a version before 5.1 and the preference
// switched on. The emulated mode has fixed colour values, while the classic mode passes on the
// system colours.
TEST_F(XPControlUtilsTest, DrawModeAndColoursByVersionAndPreference) {
    struct Case {
        const char* Name;
        controls::TOSVersion Version;
        bool Luna;
        TXPDrawMode Mode;
        canvas::TColor Selection, Window, DisabledFrame;
    };
    const canvas::TColor Highlight = canvas::SysColor(canvas::COLOR_HIGHLIGHT);
    const Case Cases[] = {
        {"default-version", {10, 0}, true, TXPDrawMode::xdmClassic, Highlight, canvas::clWindow, canvas::clBtnShadow},
        {"xp", {5, 1}, true, TXPDrawMode::xdmClassic, Highlight, canvas::clWindow, canvas::clBtnShadow},
        {"pre-xp-with-luna", {5, 0}, true, TXPDrawMode::xdmEmulated, 0xC56A31, 0xFFFFFF, 0xBFC3C4},
        {"pre-xp-without-luna",
         {4, 10},
         false,
         TXPDrawMode::xdmClassic,
         Highlight,
         canvas::clWindow,
         canvas::clBtnShadow},
    };
    // The order inside the loop matters: the version and preference must be set before
    // UpdateXPColors, which refreshes the shared colours for the mode then in force. Without that
    // call the getters could still answer for the previous case.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        controls::SetOSVersion(C.Version);
        SetUseLunaPreference(C.Luna);
        EXPECT_EQ(GetXPDrawMode(), C.Mode);
        UpdateXPColors();
        EXPECT_EQ(XPSelectionColor(), C.Selection);
        EXPECT_EQ(XPWindowColor(), C.Window);
        EXPECT_EQ(XPDisabledFrameColor(), C.DisabledFrame);
        EXPECT_EQ(XPSelectionTextColor(),
                  C.Mode == TXPDrawMode::xdmEmulated ? 0xFFFFFF : canvas::SysColor(canvas::COLOR_HIGHLIGHTTEXT));
        EXPECT_EQ(XPDisabledColor(), C.Mode == TXPDrawMode::xdmEmulated ? 0xEDF1F1 : canvas::clBtnHighlight);
    }
}

// Metrics at start by resolution and mode, kept when the mode changes afterwards.
TEST_F(XPControlUtilsTest, MetricsAtStartAreKept) {
    struct Case {
        const char* Name;
        int PixelsPerInch;
        bool Emulated;
        int ScrollBar, CheckMark, EditButton;
    };
    // At 144 pixels per inch the check mark and edit button double (13 to 26, 19 to 38) instead of
    // growing by 1.5. The scroll bar doubles only in emulated mode, 17 to 34, and stays 17 in
    // classic mode.
    const Case Cases[] = {{"classic-96", 96, false, 17, 13, 19},
                          {"classic-144", 144, false, 17, 26, 38},
                          {"emulated-96", 96, true, 17, 13, 19},
                          {"emulated-144", 144, true, 34, 26, 38}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        tessaly::SetScreenPixelsPerInch(C.PixelsPerInch);
        controls::SetOSVersion(C.Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
        SetUseLunaPreference(true);
        // Must follow the resolution, version and preference, because the sizes are computed here
        // from the values current at this moment.
        InitXPMetrics();
        EXPECT_EQ(GetScrollBarSize(), C.ScrollBar);
        EXPECT_EQ(GetCheckMarkSize(), C.CheckMark);
        EXPECT_EQ(GetEditButtonWidth(), C.EditButton);
        EXPECT_EQ(GetCheckBoxCellSize(), (canvas::TSize{13, 13}));
        // Flips the version to the one that gives the opposite mode, without another
        // InitXPMetrics. In the emulated-144 case a recomputed scroll bar would drop from 34 to
        // 17.
        controls::SetOSVersion(C.Emulated ? controls::TOSVersion{10, 0} : controls::TOSVersion{5, 0});
        EXPECT_EQ(GetScrollBarSize(), C.ScrollBar) << "not recomputed when the mode changes";
    }
}

// A control with a solid green client area and a magenta frame, so that one pixel at the corner
// and one in the middle tell which part was painted. It also counts its paints.
class TQueryingControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        Canvas().Brush().Color = canvas::RGB(0, 200, 0);
        Canvas().FillRect(ClientRect());
    }
    void CreateParams(controls::TCreateParams& Params) override {
        TXPCustomControl::CreateParams(Params);
        Params.ExStyle |= controls::WS_EX_CLIENTEDGE;
    }
    // Its own frame painting, through the window's context: only the library's printing sends
    // it into a print context.
    void Dispatch(controls::TMessage& Message) override {
        // Only the frame message is taken over; all others must reach the base class, which
        // handles printing, erasing and the custom state message tested below.
        if (Message.Msg != controls::WM_NCPAINT) {
            TXPCustomControl::Dispatch(Message);
            return;
        }
        controls::HDC DC = controls::GetWindowDC(Handle());
        canvas::TBrush Frame;
        Frame.Color = FrameColor;
        DC->FrameRect({0, 0, Width(), Height()}, Frame);
        controls::ReleaseDC(Handle(), DC);
    }

public:
    static constexpr canvas::TColor FrameColor = canvas::RGB(255, 0, 255);
};

using XPCustomControlTest = XPFixture;

TEST_F(XPCustomControlTest, CustomStateMessageByWParam) {
    controls::TCustomForm* Form = NewForm();
    auto* Control = new TQueryingControl(Form);
    Control->SetBounds(0, 0, 30, 30);
    Control->SetParent(Form);
    struct Case {
        controls::WPARAM WParam;
        controls::LRESULT Result;
    };
    // Zero is the answer for the values 1 to 3 and for 0 as well.
    for (Case C : {Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{0, 0}}) {
        SCOPED_TRACE(C.WParam);
        EXPECT_EQ(Control->Perform(XPM_CUSTOMSTATE, C.WParam, 0), C.Result);
    }
    // By Windows convention a nonzero answer says that the background is dealt with, so no default
    // erase follows.
    EXPECT_EQ(Control->Perform(controls::WM_ERASEBKGND, 0, 0), 1);
    EXPECT_TRUE(Control->ControlStyle() & controls::csDisplayDragImage);
    EXPECT_FALSE(Control->SmoothDraw());
}

TEST_F(XPCustomControlTest, PrintPaintsTheFrameOnlyWithTheNonClientFlag) {
    controls::TCustomForm* Form = NewForm();
    auto* Control = new TQueryingControl(Form);
    Control->SetBounds(5, 5, 20, 20);
    Control->SetParent(Form);
    controls::ProcessMessages();
    struct Case {
        const char* Name;
        controls::LPARAM Flags;
        bool Visible;
        controls::LRESULT Result;
        bool Frame, Client;
    };
    // The result reports the frame, not the client area: client-only printing paints and still
    // answers 0. The visibility flag matters only for a hidden control, which is printed when the
    // flag is absent.
    const Case Cases[] = {
        {"client-only", controls::PRF_CLIENT, true, 0, false, true},
        {"frame-and-client", controls::PRF_CLIENT | controls::PRF_NONCLIENT, true, 1, true, true},
        {"frame-twice-in-a-row", controls::PRF_NONCLIENT, true, 1, true, false},
        {"hidden-checked", controls::PRF_CHECKVISIBLE | controls::PRF_NONCLIENT | controls::PRF_CLIENT, false, 0, false,
         false},
        {"hidden-unchecked", controls::PRF_NONCLIENT, false, 1, true, false},
        {"unknown-flags", 0x70000, true, 0, false, false},
    };
    const canvas::TPixel White = 0xFFFFFFFF;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Control->SetVisible(C.Visible);
        // A fresh white picture for each case, so that any pixel that is not white comes from this
        // print alone.
        canvas::TBitmap32 Target(20, 20, White);
        canvas::TDC DC(&Target);
        EXPECT_EQ(Control->Perform(controls::WM_PRINT, reinterpret_cast<controls::WPARAM>(&DC), C.Flags), C.Result);
        canvas::testing::SavePicture(Target, std::string("print-") + C.Name);
        EXPECT_EQ(canvas::PixelToColor(Target.Pixel(0, 0)) == TQueryingControl::FrameColor, C.Frame);
        EXPECT_EQ(Target.Pixel(10, 10) != White, C.Client);
        EXPECT_FALSE(Control->ControlState() & controls::csPaintCopy);
        // SaveDC answers the number of the state it saves, so 1 means that the print left no saved
        // state behind; one forgotten restore would give 2. The next line takes this probe's own
        // state off again.
        EXPECT_EQ(DC.SaveDC(), 1) << "the context's saved states are balanced";
        DC.RestoreDC(1);
    }
    // No context at all: nothing painted, no failure.
    Control->SetVisible(true);
    EXPECT_EQ(Control->Perform(controls::WM_PRINT, 0, controls::PRF_NONCLIENT | controls::PRF_CLIENT), 0);
}

TEST_F(XPCustomControlTest, NothingIsErasedAndNonScaledControlsKeepTheirSize) {
    controls::TCustomForm* Form = NewForm();
    auto* Control = new TQueryingControl(Form);
    Control->SetBounds(0, 0, 20, 20);
    Control->SetParent(Form);
    auto* Fixed = new TXPNonScaledControl(Form);
    Fixed->SetBounds(30, 0, 20, 10);
    Fixed->SetParent(Form);
    controls::ProcessMessages();
    // A single pass of the message loop must lead to exactly one paint.
    EXPECT_EQ(Control->Paints, 1);
    // Both controls get the same factor of 3/2. The ordinary one grows from 20 by 20 to 30 by 30,
    // while the other keeps its size and also its left edge, which would otherwise move from 30 to
    // 45.
    Fixed->ScaleBy(3, 2);
    Control->ScaleBy(3, 2);
    EXPECT_EQ(Fixed->BoundsRect(), canvas::Bounds(30, 0, 20, 10));
    EXPECT_EQ(Control->BoundsRect(), canvas::Bounds(0, 0, 30, 30));
}

} // namespace
} // namespace xpcontrols

namespace xpcontrols {
namespace {

using XPFixtureStart = testing::XPFixture;

// Uses the plain fixture because the started one calls StartXPControls itself and then sets the
// preference to true, which would hide the value that starting leaves. FinishXPControls therefore
// has to be called here.
TEST_F(XPFixtureStart, StartReadsTheHostPreferenceOnce) {
    // Set to true first, so that the false found afterwards can only come from starting the
    // library.
    SetUseLunaPreference(true);
    StartXPControls();
    EXPECT_FALSE(UseLunaPreference()) << "no host export counts as false";
    // With the preference on, version 5.0 would give the emulated mode; the classic answer shows
    // that the value left by starting is really used.
    controls::SetOSVersion({5, 0});
    EXPECT_EQ(GetXPDrawMode(), TXPDrawMode::xdmClassic);
    FinishXPControls();
}

} // namespace
} // namespace xpcontrols
