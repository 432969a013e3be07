// The scroll bar driven through the input driver and the manual clock: range and page rules,
// geometry, the timed repeat and a pointer leaving the element, thumb tracking, keys, the widest
// range, each look's painting, and bars destroyed by their own handlers.
#include <gtest/gtest.h>

#include <climits>

#include <canvas/Bitmap.h>
#include <canvas/testing/Pictures.h>
#include <controls/Painting.h>

#include "XPControlsFixture.h"
#include "xpcontrols/XPControlsLibrary.h"
#include "xpcontrols/XPScrollResources.h"
#include "xpcontrols/XPScrolls.h"

namespace xpcontrols {
namespace {

using controls::TMouseButton;
using TCode = TScrollCode;

// Fixture shared by the tests below. NewBar builds a bar on its own form and installs a recording
// OnScroll handler; a test then drives the bar through Driver and compares Codes and Positions
// with what it expects. A test that assigns its own OnScroll replaces the recorder, so both lists
// stop growing from then on.
class XPScrollBarTest : public testing::XPStartedFixture {
protected:
    // Width and Height are the outer size. In the classic look a static edge takes one pixel on
    // each side, so the default 121 x 17 bar has a client area of 119 x 15.
    TCustomXPScrollBar* NewBar(std::int32_t Width = 121, std::int32_t Height = 17,
                               TScrollBarKind Kind = TScrollBarKind::sbHorizontal) {
        // The form is 40 pixels larger each way and the bar sits at (10, 10), which leaves room
        // around the bar for the pointer to be on the form but off the bar.
        controls::TCustomForm* Form = NewForm(Width + 40, Height + 40);
        auto* Bar = new TCustomXPScrollBar(Form);
        // The kind has to be set before the bounds: changing it swaps width and height, so a
        // vertical bar given 17 x 121 first would end up 121 x 17.
        Bar->SetKind(Kind);
        Bar->SetBounds(10, 10, Width, Height);
        Bar->SetParent(Form);
        // Pos is passed by reference and is the position the bar proposes. The recorder copies it
        // and leaves it alone, so recording does not alter the scroll.
        Bar->OnScroll = [this](controls::TComponent*, TScrollCode Code, std::int32_t& Pos) {
            Codes.push_back(Code);
            Positions.push_back(Pos);
        };
        // Handles the messages queued by creating and parenting the bar, so that a test starts
        // from a settled window.
        controls::ProcessMessages();
        return Bar;
    }

    // Middle of a client rectangle in screen coordinates, which is what the driver takes. Halves
    // are cut off: the end button (104, 0, 119, 15) gives client point (111, 7). The result is a
    // snapshot; the thumb and the track parts move when the bar scrolls, so their centres must be
    // computed again after a step.
    static canvas::TPoint Centre(TCustomXPScrollBar* Bar, const canvas::TRect& R) {
        return Bar->ClientToScreen({(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
    }

    // Filled in step with Positions, one entry in each per scroll call. Tests that clear only
    // Codes between phases break that pairing, so indexes may be compared across the two lists
    // only when neither has been cleared.
    std::vector<TScrollCode> Codes;
    std::vector<std::int32_t> Positions;
};

// Pins the starting values the other tests rely on. UsedMax is the largest position that can be
// reached, Max - PageSize + 1, so a page of 1 gives 100 - 1 + 1 = 100.
TEST_F(XPScrollBarTest, NewBarDefaults) {
    TCustomXPScrollBar* Bar = NewBar();
    EXPECT_EQ(Bar->Width(), 121);
    EXPECT_EQ(Bar->Height(), 17);
    EXPECT_EQ(Bar->Kind(), TScrollBarKind::sbHorizontal);
    EXPECT_TRUE(Bar->TabStop());
    EXPECT_EQ(Bar->Position(), 0);
    EXPECT_EQ(Bar->Min(), 0);
    EXPECT_EQ(Bar->Max(), 100);
    EXPECT_EQ(Bar->PageSize(), 1);
    EXPECT_EQ(Bar->UsedMax(), 100);
    EXPECT_TRUE(Bar->ControlStyle() & controls::csOpaque);
    EXPECT_FALSE(Bar->ControlStyle() & controls::csSetCaption);
    EXPECT_TRUE(Bar->WindowParams().ExStyle & controls::WS_EX_STATICEDGE) << "classic mode";
    // The reply is masked, so the check holds whatever other dialog code bits the bar returns.
    EXPECT_EQ(Bar->Perform(controls::WM_GETDLGCODE, 0, 0) & controls::DLGC_WANTARROWS, controls::DLGC_WANTARROWS);
    Bar->SetBelongsToControl(true);
    EXPECT_FALSE(Bar->WindowParams().ExStyle & controls::WS_EX_STATICEDGE);
}

// The rows run on one bar and each starts from the state the previous one left, so their order is
// part of the test.
TEST_F(XPScrollBarTest, SetParamsAndPageSizeRules) {
    TCustomXPScrollBar* Bar = NewBar();
    int Changes = 0;
    Bar->OnChange = [&](controls::TComponent*) { ++Changes; };
    struct Case {
        const char* Name;
        std::int32_t Pos, Min, Max;
        std::int32_t WantPos, WantMin, WantMax;
        int WantChanges;
    };
    // A maximum below the minimum is refused as a whole: the position stays 0 as well. 500 is cut
    // to 100. "below-range" counts one change only because the row before it left the position at
    // 100; after "same-values" it would count none. "new-range" alters position, minimum and
    // maximum together and still raises a single event.
    const Case Cases[] = {{"max-below-min", 5, 10, 0, 0, 0, 100, 0},
                          {"same-values", 0, 0, 100, 0, 0, 100, 0},
                          {"above-range", 500, 0, 100, 100, 0, 100, 1},
                          {"below-range", -5, 0, 100, 0, 0, 100, 1},
                          {"new-range", 3, 2, 50, 3, 2, 50, 1}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Changes = 0;
        Bar->SetParams(C.Pos, C.Min, C.Max);
        EXPECT_EQ(Bar->Position(), C.WantPos);
        EXPECT_EQ(Bar->Min(), C.WantMin);
        EXPECT_EQ(Bar->Max(), C.WantMax);
        EXPECT_EQ(Changes, C.WantChanges);
    }
    // Back to 0..100, since the last row left the range at 2..50 and the page limits below depend
    // on it.
    Bar->SetParams(0, 0, 100);
    struct PageCase {
        std::int32_t Page, Want;
    };
    // The page is held between 0 and the number of positions, 100 - 0 + 1 = 101. The three rows
    // therefore give a UsedMax of 101, 0 and 91.
    for (PageCase P : {PageCase{-5, 0}, PageCase{1000, 101}, PageCase{10, 10}}) {
        SCOPED_TRACE(P.Page);
        Changes = 0;
        Bar->SetPageSize(P.Page);
        EXPECT_EQ(Bar->PageSize(), P.Want);
        EXPECT_EQ(Bar->UsedMax(), 100 - P.Want + 1);
        EXPECT_EQ(Changes, 0) << "a page change raises no change event";
    }
    // 91 is UsedMax for the page of 10 left by the loop: the last page covers 91 to 100. Max
    // itself is out of reach while the page is larger than 1.
    Bar->SetPosition(91);
    Bar->SetFocus();
    Driver.PressKey(controls::VK_DOWN);
    EXPECT_EQ(Bar->Position(), 91) << "a line down from the largest position stays";
}

// The expected numbers follow from the client length: 119 less two buttons of 15 leaves a track of
// 89 pixels, from 15 to 104. The thumb gets the page's share of that track and moves in what
// remains.
TEST_F(XPScrollBarTest, GeometryOfButtonsTrackAndThumb) {
    // Classic: a static edge of 1, so the client area is 119 x 15 and the buttons 15 long.
    TCustomXPScrollBar* Bar = NewBar();
    EXPECT_EQ(Bar->ButtonSize(), 15);
    EXPECT_EQ(Bar->StartButtonRect(), canvas::Rect(0, 0, 15, 15));
    EXPECT_EQ(Bar->EndButtonRect(), canvas::Rect(104, 0, 119, 15));
    Bar->SetParams(0, 0, 0);
    EXPECT_EQ(Bar->ThumbRect().Left, 15) << "max = min: the thumb sits after the start button";
    // The page is still 1, so its share of 89 pixels over 1001 positions is below one pixel and
    // the minimum length of 15 applies.
    Bar->SetParams(0, 0, 1000);
    EXPECT_EQ(Bar->ThumbRect().Width(), 15) << "a thumb shorter than the bar is thick is as long as it is thick";
    // 0..99 is 100 positions, so a page of 50 is exactly half the range and shows how the half
    // pixel is rounded.
    Bar->SetParams(0, 0, 99);
    Bar->SetPageSize(50);
    EXPECT_EQ(Bar->ThumbRect(), canvas::Rect(15, 0, 60, 15)); // 50 * 89 / 100 = 44.5 -> 45
    EXPECT_EQ(Bar->BeforeThumbRect(), canvas::Rect(15, 0, 15, 15));
    EXPECT_EQ(Bar->AfterThumbRect(), canvas::Rect(60, 0, 104, 15));
    // UsedMax is 99 - 50 + 1 = 50. At that position the thumb must touch the end button with no
    // gap left by rounding.
    Bar->SetPosition(Bar->UsedMax());
    EXPECT_EQ(Bar->ThumbRect().Right, 104);
    // Changing the kind swaps width and height.
    Bar->SetKind(TScrollBarKind::sbVertical);
    EXPECT_EQ(Bar->Width(), 17);
    EXPECT_EQ(Bar->Height(), 121);
    EXPECT_EQ(Bar->StartButtonRect(), canvas::Rect(0, 0, 15, 15));
    // A bar shorter than two buttons splits its length between them.
    Bar->SetBounds(10, 10, 17, 20);
    // The static edge leaves 18 of the 20 pixels, and each button takes half of them instead of
    // the usual 15.
    EXPECT_EQ(Bar->ButtonSize(), 9);
    Bar->SetShowButtons(false);
    EXPECT_EQ(Bar->ButtonSize(), 0) << "hidden buttons outside the theme look";
}

// The thumb and track arithmetic in 64 bits: the widest range places and tracks the thumb.
TEST_F(XPScrollBarTest, WidestRangeKeepsTheThumbInsideTheTrack) {
    TCustomXPScrollBar* Bar = NewBar();
    // This range holds 2^32 positions, so Max - Min does not fit in 32 signed bits.
    Bar->SetParams(0, INT_MIN, INT_MAX);
    Bar->SetPageSize(INT_MAX);
    EXPECT_EQ(Bar->PageSize(), INT_MAX);
    // INT_MAX - INT_MAX + 1 = 1. The position of 0 set above is one step short of that, far less
    // than a pixel, so the thumb is drawn at the very end.
    EXPECT_EQ(Bar->UsedMax(), 1);
    canvas::TRect Thumb = Bar->ThumbRect();
    EXPECT_EQ(Thumb.Right, 104) << "half the range shown, at the end";
    // The page is one position less than half the range, so its share of 89 pixels is just under
    // 44.5 and rounds down to 44, where an exact half rounds up to 45.
    EXPECT_EQ(Thumb.Width(), 44);
    // A page of 1 brings UsedMax back to INT_MAX; with the large page the position could not go
    // past 1.
    Bar->SetPageSize(1);
    Bar->SetPosition(INT_MIN);
    EXPECT_EQ(Bar->ThumbRect().Left, 15);
    Bar->SetPosition(INT_MAX);
    EXPECT_EQ(Bar->ThumbRect().Right, 104);
    // Dragging the thumb from one end to the other covers the whole range.
    Bar->SetPosition(INT_MIN);
    // The press is on the thumb, so the moves that follow drag it. Both targets, 200 and -200, lie
    // far beyond the 119 pixel client area, so the position has to be held at the ends of the
    // range.
    Driver.MouseDown(TMouseButton::mbLeft, Centre(Bar, Bar->ThumbRect()));
    Driver.MouseMove(Bar->ClientToScreen({200, 7}));
    EXPECT_EQ(Bar->Position(), INT_MAX);
    Driver.MouseMove(Bar->ClientToScreen({-200, 7}));
    EXPECT_EQ(Bar->Position(), INT_MIN);
    Driver.MouseUp(TMouseButton::mbLeft, Bar->ClientToScreen({-200, 7}));
}

// The clock moves only through Driver.Wait here, so the times are exact. Steps fall at 0, 200,
// 230, 260 and 290 ms after the press; waiting 199 and then 1 shows that the step comes neither
// early nor late.
TEST_F(XPScrollBarTest, HeldButtonRepeatsAfter200ThenEvery30AndStopsOffTheButton) {
    TCustomXPScrollBar* Bar = NewBar();
    // One point serves the whole test because the buttons, unlike the thumb, stay in place as the
    // position changes.
    canvas::TPoint OnEnd = Centre(Bar, Bar->EndButtonRect());
    Driver.MouseDown(TMouseButton::mbLeft, OnEnd);
    EXPECT_EQ(Bar->Position(), 1) << "once at press";
    EXPECT_EQ(Bar->PressedElement(), TXPScrollElem::pseEndButton);
    EXPECT_EQ(controls::GetFocus(), Bar->Handle());
    Driver.Wait(199);
    EXPECT_EQ(Bar->Position(), 1);
    Driver.Wait(1);
    EXPECT_EQ(Bar->Position(), 2) << "again after 200 ms";
    Driver.Wait(29);
    EXPECT_EQ(Bar->Position(), 2);
    Driver.Wait(1);
    EXPECT_EQ(Bar->Position(), 3);
    Driver.Wait(60);
    EXPECT_EQ(Bar->Position(), 5) << "then every 30 ms";
    // Off the button (still on the bar): no more steps, still pressed.
    Driver.MouseMove(Centre(Bar, Bar->StartButtonRect()));
    // Leaving the button stops the timer but does not end the press: PressedElement still names
    // the end button, which is what lets the scroll resume when the pointer comes back.
    EXPECT_FALSE(Bar->RepeatTimerEnabled());
    Driver.Wait(300);
    EXPECT_EQ(Bar->Position(), 5);
    EXPECT_EQ(Bar->PressedElement(), TXPScrollElem::pseEndButton);
    // Back on it: one step at once and the 200 ms delay again.
    Driver.MouseMove(OnEnd);
    EXPECT_EQ(Bar->Position(), 6);
    Driver.Wait(199);
    EXPECT_EQ(Bar->Position(), 6);
    Driver.Wait(1);
    EXPECT_EQ(Bar->Position(), 7);
    Driver.MouseUp(TMouseButton::mbLeft, OnEnd);
    EXPECT_FALSE(Bar->RepeatTimerEnabled());
    EXPECT_EQ(Bar->PressedElement(), TXPScrollElem::pseNone);
    EXPECT_EQ(Codes.back(), TCode::scEndScroll);
    // Seven steps in all: five during the first hold, one on coming back to the button and one 200
    // ms later.
    EXPECT_EQ(std::count(Codes.begin(), Codes.end(), TCode::scLineDown), 7);
    // Longer than the first delay, so a timer left running after the release would show up as an
    // eighth step.
    Driver.Wait(300);
    EXPECT_EQ(Bar->Position(), 7);
}

// Each click is a press and a release with no wait between them, so it gives one step followed by
// scEndScroll.
TEST_F(XPScrollBarTest, TrackPagesUntilReleasedAndStartButtonStepsBack) {
    TCustomXPScrollBar* Bar = NewBar();
    Bar->SetLargeChange(10);
    Driver.Click(Centre(Bar, Bar->AfterThumbRect()));
    EXPECT_EQ(Bar->Position(), 10);
    EXPECT_EQ(Codes, (std::vector<TCode>{TCode::scPageDown, TCode::scEndScroll}));
    Codes.clear();
    // This click depends on the page down before it: at position 0 the part before the thumb is
    // empty. At 10 the thumb has moved about 7 pixels, which leaves something to hit.
    Driver.Click(Centre(Bar, Bar->BeforeThumbRect()));
    EXPECT_EQ(Bar->Position(), 0);
    Driver.Click(Centre(Bar, Bar->StartButtonRect()));
    EXPECT_EQ(Bar->Position(), 0);
    // The start button reports scLineUp even though the bar is already at its minimum and the
    // position stays 0.
    EXPECT_EQ(Codes, (std::vector<TCode>{TCode::scPageUp, TCode::scEndScroll, TCode::scLineUp, TCode::scEndScroll}));
}

// With 0..89 and a page of 1 the thumb has its minimum length of 15, and dragging converts pixels
// along the bar into positions.
TEST_F(XPScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    TCustomXPScrollBar* Bar = NewBar();
    Bar->SetParams(0, 0, 89);
    canvas::TPoint Start = Centre(Bar, Bar->ThumbRect());
    Driver.MouseDown(TMouseButton::mbLeft, Start);
    EXPECT_EQ(Bar->PressedElement(), TXPScrollElem::pseThumb);
    // The thumb follows pointer moves, so pressing it must not start the repeat timer used by the
    // buttons.
    EXPECT_FALSE(Bar->RepeatTimerEnabled());
    Driver.MouseMove({Start.X + 10, Start.Y});
    Driver.MouseMove({Start.X + 10, Start.Y + 30}); // off the bar: tracking goes on
    Driver.MouseMove({Start.X + 1000, Start.Y});
    Driver.MouseUp(TMouseButton::mbLeft, {Start.X + 1000, Start.Y});
    // Three moves give only two scTrack calls, because the second one changes the pointer across
    // the bar and not along it. The release then reports scPosition before scEndScroll.
    EXPECT_EQ(Codes, (std::vector<TCode>{TCode::scTrack, TCode::scTrack, TCode::scPosition, TCode::scEndScroll}));
    // The track is 89 - 15 = 74 pixels long for 89 positions.
    EXPECT_EQ(Positions[0], 12);
    EXPECT_EQ(Bar->Position(), 89);
}

// The arrows of both axes work on this horizontal bar: left and up step back, right and down step
// forward.
TEST_F(XPScrollBarTest, KeysStepAndEndTheScroll) {
    TCustomXPScrollBar* Bar = NewBar();
    Bar->SetParams(50, 0, 100);
    Bar->SetLargeChange(20);
    Bar->SetFocus();
    struct Case {
        int Key;
        std::int32_t From, Want;
        TCode Code;
    };
    // Page keys move by the large change of 20, so 50 becomes 30 or 70. The code in the 'A' row is
    // not compared, since a key the bar does not handle must produce no scroll call at all.
    const Case Cases[] = {{controls::VK_PRIOR, 50, 30, TCode::scPageUp},
                          {controls::VK_NEXT, 50, 70, TCode::scPageDown},
                          {controls::VK_HOME, 50, 0, TCode::scTop},
                          {controls::VK_END, 50, 100, TCode::scBottom},
                          {controls::VK_LEFT, 50, 49, TCode::scLineUp},
                          {controls::VK_UP, 50, 49, TCode::scLineUp},
                          {controls::VK_RIGHT, 50, 51, TCode::scLineDown},
                          {controls::VK_DOWN, 50, 51, TCode::scLineDown},
                          {'A', 50, 50, TCode::scEndScroll}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Key);
        Bar->SetPosition(C.From);
        // Cleared after the position is put back, so the list holds only what the key press
        // causes.
        Codes.clear();
        Driver.PressKey(C.Key);
        EXPECT_EQ(Bar->Position(), C.Want);
        if (C.Key == 'A')
            EXPECT_TRUE(Codes.empty());
        else
            EXPECT_EQ(Codes, (std::vector<TCode>{C.Code, TCode::scEndScroll}));
    }
    EXPECT_EQ(controls::GetFocus(), Bar->Handle()) << "arrows stay with the bar";
}

TEST_F(XPScrollBarTest, HandlerMayChangeThePositionOrDestroyTheBar) {
    TCustomXPScrollBar* Bar = NewBar();
    // A line down from 0 proposes 1. The value the handler writes into Pos is the one the bar
    // takes.
    Bar->OnScroll = [](controls::TComponent*, TScrollCode, std::int32_t& Pos) { Pos = 42; };
    Bar->SetFocus();
    Driver.PressKey(controls::VK_DOWN);
    EXPECT_EQ(Bar->Position(), 42);
    // The bar is deleted inside its own scroll call, while the mouse press is still being handled.
    // The code running after the handler must therefore not touch the bar's members.
    Bar->OnScroll = [](controls::TComponent* Sender, TScrollCode Code, std::int32_t&) {
        if (Code == TScrollCode::scLineDown)
            delete Sender;
    };
    // Fetched before the press, because Bar is dangling once the press returns and only the form
    // can still be asked.
    controls::TCustomForm* Form = Forms.back().get();
    Driver.MouseDown(TMouseButton::mbLeft, Centre(Bar, Bar->EndButtonRect()));
    EXPECT_EQ(Form->ControlCount(), 0);
    // Passes the 200 ms delay and several 30 ms intervals, so a repeat timer that outlived the bar
    // would fire here.
    Driver.Wait(300);
    Driver.MouseUp(TMouseButton::mbLeft, {0, 0});
}

TEST_F(XPScrollBarTest, HotAndPressedFollowThePointerAndDoubleClickPressesAgain) {
    TCustomXPScrollBar* Bar = NewBar();
    Driver.MouseMove(Centre(Bar, Bar->ThumbRect()));
    EXPECT_EQ(Bar->HotElement(), TXPScrollElem::pseThumb);
    Driver.MouseMove(Centre(Bar, Bar->EndButtonRect()));
    EXPECT_EQ(Bar->HotElement(), TXPScrollElem::pseEndButton);
    Driver.MouseMove({0, 0});
    EXPECT_EQ(Bar->HotElement(), TXPScrollElem::pseNone) << "leaving the bar";
    Driver.DoubleClick(Centre(Bar, Bar->EndButtonRect()));
    // Three presses land on the end button, one line each, so the position goes from 0 to 3.
    EXPECT_EQ(Bar->Position(), 3) << "the click, then an up and down, then the double click's own press";
    EXPECT_EQ(Bar->PressedElement(), TXPScrollElem::pseNone);
}

// Each look painted to a picture; the pixels that tell the looks apart are checked.
TEST_F(XPScrollBarTest, EachLookPaintsItsElements) {
    struct Case {
        const char* Name;
        bool Emulated;
        TXPLookAndFeel Look;
    };
    // The look depends on two settings. With xlfNative, the reported system version 10.0 gives the
    // classic drawing and 5.0 the emulated theme; xlfCustom uses the bar's own colours.
    const Case Cases[] = {{"classic", false, TXPLookAndFeel::xlfNative},
                          {"emulated", true, TXPLookAndFeel::xlfNative},
                          {"custom", false, TXPLookAndFeel::xlfCustom}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        controls::SetOSVersion(C.Emulated ? controls::TOSVersion{5, 0} : controls::TOSVersion{10, 0});
        for (TScrollBarKind Kind : {TScrollBarKind::sbHorizontal, TScrollBarKind::sbVertical}) {
            bool Vertical = Kind == TScrollBarKind::sbVertical;
            TCustomXPScrollBar* Bar = Vertical ? NewBar(17, 121, Kind) : NewBar(121, 17, Kind);
            Bar->SetLookAndFeel(C.Look);
            // The three colours are set in each case, but the shaft colour is expected on screen
            // only in the custom look.
            Bar->SetShaftColor(canvas::RGB(200, 230, 200));
            Bar->SetButtonColor(canvas::RGB(120, 160, 220));
            Bar->SetFrameColor(canvas::RGB(20, 40, 80));
            // Position 30 with a page of 20 leaves track on both sides of the thumb, so the part
            // after it has a middle to sample.
            Bar->SetParams(30, 0, 100);
            Bar->SetPageSize(20);
            controls::ProcessMessages();
            canvas::TBitmap32 Shot = controls::CaptureWindow(*Bar);
            std::string Name = std::string(C.Name) + (Vertical ? "-vertical" : "-horizontal");
            canvas::testing::SavePicture(Shot, Name);
            // The capture covers the whole window while the element rectangles are in client
            // coordinates, so this offset is added to each sampled point.
            canvas::TPoint Offset = Bar->ClientOffset();
            canvas::TRect Shaft = Bar->AfterThumbRect();
            canvas::TColor ShaftPixel = canvas::PixelToColor(
                Shot.Pixel(Offset.X + (Shaft.Left + Shaft.Right) / 2, Offset.Y + (Shaft.Top + Shaft.Bottom) / 2));
            // The emulated look is compared with one pixel of the horizontal shaft picture for
            // both kinds. The classic track mixes two colours, and either may fall on the sampled
            // point.
            if (C.Look == TXPLookAndFeel::xlfCustom)
                EXPECT_EQ(ShaftPixel, canvas::RGB(200, 230, 200));
            else if (C.Emulated)
                EXPECT_EQ(ShaftPixel, canvas::PixelToColor(xpscrolls::TResourceManager::ShaftHorizontal().Pixel(8, 8)));
            else
                EXPECT_TRUE(ShaftPixel == canvas::ColorToRGB(canvas::clBtnFace) ||
                            ShaftPixel == canvas::ColorToRGB(canvas::clBtnHighlight))
                    << "the classic track pattern";
            // Pressing the track after the thumb: black in the classic look.
            Driver.MouseDown(TMouseButton::mbLeft, Centre(Bar, Bar->AfterThumbRect()));
            controls::ProcessMessages();
            Shot = controls::CaptureWindow(*Bar);
            canvas::testing::SavePicture(Shot, Name + "-pressed-track");
            // Read again because the press pages the bar, which moves the thumb and with it the
            // middle of the track after it.
            Shaft = Bar->AfterThumbRect();
            ShaftPixel = canvas::PixelToColor(
                Shot.Pixel(Offset.X + (Shaft.Left + Shaft.Right) / 2, Offset.Y + (Shaft.Top + Shaft.Bottom) / 2));
            if (!C.Emulated && C.Look == TXPLookAndFeel::xlfNative) {
                EXPECT_EQ(ShaftPixel, canvas::clBlack);
            }
            Driver.MouseUp(TMouseButton::mbLeft, {0, 0});
            Bar->SetEnabled(false);
            controls::ProcessMessages();
            canvas::testing::SavePicture(controls::CaptureWindow(*Bar), Name + "-disabled");
            // Destroys the form and its bar before the next pass creates its own; Bar must not be
            // used after this.
            Forms.clear();
        }
    }
}

TEST_F(XPScrollBarTest, CustomLookDrawsTheCallersImagesAndArrowStrip) {
    TCustomXPScrollBar* Bar = NewBar(121, 17);
    Bar->SetLookAndFeel(TXPLookAndFeel::xlfCustom);
    // A shaft image of four 17 x 17 cells, one colour per state.
    TAlphaBitmap& Shaft = Bar->ShaftImage();
    Shaft.SetWidth(17);
    Shaft.SetHeight(68);
    // Listed in cell order from the top of the image; cell 0 is the state of an element at rest.
    const canvas::TColor StateColours[] = {canvas::RGB(250, 0, 0), canvas::RGB(0, 250, 0), canvas::RGB(0, 0, 250),
                                           canvas::RGB(90, 90, 90)};
    for (int State = 0; State < 4; ++State)
        for (int Y = 0; Y < 17; ++Y)
            for (int X = 0; X < 17; ++X)
                Shaft.ScanLine(State * 17 + Y)[X] = canvas::RgbToPixel(StateColours[State]);
    // The pixels were written straight through ScanLine, so the image is told once, after the last
    // of them.
    Shaft.Changed();
    // An arrow strip of 16 square cells of 5 pixels, cell i in grey level 10 * i.
    auto Strip = std::make_unique<canvas::TBitmap>(80, 5);
    // Grey levels run from 0 to 150 in steps of 10, so a sampled level divided by 10 names the
    // cell that was drawn.
    for (int Cell = 0; Cell < 16; ++Cell)
        for (int Y = 0; Y < 5; ++Y)
            for (int X = 0; X < 5; ++X)
                Strip->Image().SetPixel(Cell * 5 + X, Y,
                                        canvas::RgbToPixel(canvas::RGB(Cell * 10, Cell * 10, Cell * 10)));
    // Ownership of the strip passes to the image; Strip is empty afterwards.
    Bar->ArrowImage().SetGraphic(std::move(Strip));
    controls::ProcessMessages();
    canvas::TBitmap32 Shot = controls::CaptureWindow(*Bar);
    canvas::testing::SavePicture(Shot, "custom-images");
    canvas::TPoint O = Bar->ClientOffset();
    canvas::TRect After = Bar->AfterThumbRect();
    EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(O.X + (After.Left + After.Right) / 2, O.Y + 7)), StateColours[0]);
    // The start button of a horizontal bar is "left": cell 8 + state 0.
    canvas::TRect Start = Bar->StartButtonRect();
    EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(O.X + (Start.Left + Start.Right) / 2, O.Y + 7)), canvas::RGB(80, 80, 80));
    canvas::TRect End = Bar->EndButtonRect();
    // Level 120 is cell 12: the arrows take four cells each, one per state, and "right" follows
    // "left", which starts at cell 8.
    EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(O.X + (End.Left + End.Right) / 2, O.Y + 7)), canvas::RGB(120, 120, 120));
}

TEST_F(XPScrollBarTest, ClassicTrackFollowsTheSystemColours) {
    TCustomXPScrollBar* Bar = NewBar(121, 17);
    controls::ProcessMessages();
    // System colours are shared beyond this test, so the old values are kept and put back at the
    // end. The checks in between are EXPECT, which carry on after a failure, so the restoring call
    // is still reached.
    canvas::TColor OldFace = canvas::SystemColor(canvas::COLOR_BTNFACE);
    canvas::TColor OldLight = canvas::SystemColor(canvas::COLOR_BTNHIGHLIGHT);
    const int Indexes[] = {canvas::COLOR_BTNFACE, canvas::COLOR_BTNHIGHLIGHT};
    const canvas::TColor Colours[] = {canvas::RGB(10, 100, 10), canvas::RGB(100, 10, 10)};
    controls::SetSysColors(2, Indexes, Colours);
    Bar->Invalidate();
    controls::ProcessMessages();
    canvas::TBitmap32 Shot = controls::CaptureWindow(*Bar);
    canvas::testing::SavePicture(Shot, "classic-after-colour-change");
    canvas::TPoint O = Bar->ClientOffset();
    canvas::TRect After = Bar->AfterThumbRect();
    // Two neighbouring pixels of one row must show the two colours. Either order is accepted,
    // because only the alternation matters and not which colour comes first.
    canvas::TColor A = canvas::PixelToColor(Shot.Pixel(O.X + After.Left + 10, O.Y + 5));
    canvas::TColor B = canvas::PixelToColor(Shot.Pixel(O.X + After.Left + 11, O.Y + 5));
    EXPECT_TRUE((A == Colours[0] && B == Colours[1]) || (A == Colours[1] && B == Colours[0]));
    EXPECT_EQ(XPSelectionColor(), canvas::SysColor(canvas::COLOR_HIGHLIGHT));
    // Same order as Indexes, since SetSysColors pairs the two arrays by position.
    const canvas::TColor Old[] = {OldFace, OldLight};
    controls::SetSysColors(2, Indexes, Old);
}

} // namespace
} // namespace xpcontrols
