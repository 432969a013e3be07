// Windowed controls: creation parameters, the frame, message dispatch, painting into the
// surface with clipping, WM_PRINT, bounds, exceptions in handlers and system-colour changes.
#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "ControlsFixture.h"
#include "controls/ClassicDraw.h"

namespace controls::testing {
namespace {

// Gives a control whose window carries the extra style bits passed in, so one class serves the
// frame cases and the print test. The override is not in force while the base constructor runs, so
// the bits count for a window created after construction.
class TFramedControl : public TRecordingControl {
public:
    TFramedControl(TComponent* AOwner, std::uint32_t AStyle, std::uint32_t AExStyle)
        : TRecordingControl(AOwner), Style(AStyle), ExStyle(AExStyle) {}
    std::uint32_t Style, ExStyle;

protected:
    // The base fills Params first and the bits are OR-ed in afterwards. In the reverse order, a
    // plain assignment to Style in the base would wipe them out.
    void CreateParams(TCreateParams& Params) override {
        TRecordingControl::CreateParams(Params);
        Params.Style |= Style;
        Params.ExStyle |= ExStyle;
    }
};

using WindowTest = ControlsTest;

// Each style adds its own width to the frame and the widths add up: in the "all" case 1 for the
// border, 2 for the client edge and 1 for the static edge make 4.
TEST_F(WindowTest, FrameWidthFollowsTheBorderStyles) {
    struct Case {
        const char* Name;
        std::uint32_t Style, ExStyle;
        std::int32_t Frame;
    };
    const Case Cases[] = {{"none", 0, 0, 0},
                          {"border", WS_BORDER, 0, 1},
                          {"client-edge", 0, WS_EX_CLIENTEDGE, 2},
                          {"static-edge", 0, WS_EX_STATICEDGE, 1},
                          {"all", WS_BORDER, WS_EX_CLIENTEDGE | WS_EX_STATICEDGE, 4}};
    TCustomForm* Form = NewForm({100, 100, 300, 200});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Each case has a new child, since the styles are handed over through its constructor. It
        // is deleted at the end of the round so that the next one stands alone at the same place.
        auto* Child = NewChild<TFramedControl>(Form, {10, 10, 40, 30}, C.Style, C.ExStyle);
        ProcessMessages();
        // The frame is taken off both sides: with a frame of 4 the 40 by 30 window keeps a client
        // area of 32 by 22, which starts at (4, 4) in the window.
        EXPECT_EQ(Child->ClientRect(), canvas::Rect(0, 0, 40 - 2 * C.Frame, 30 - 2 * C.Frame));
        EXPECT_EQ(Child->ClientOffset(), (TPoint{C.Frame, C.Frame}));
        canvas::TBitmap32 Shot = CaptureWindow(*Child);
        canvas::testing::SavePicture(Shot, std::string("frame-") + C.Name);
        // The client area is painted red; the frame is not.
        EXPECT_EQ(canvas::PixelToColor(Shot.Pixel(C.Frame, C.Frame)), canvas::RGB(255, 0, 0));
        // Without a frame, pixel (0, 0) belongs to the client area and is red, so the check would
        // fail for "none".
        if (C.Frame > 0) {
            EXPECT_NE(canvas::PixelToColor(Shot.Pixel(0, 0)), canvas::RGB(255, 0, 0));
        }
        EXPECT_GE(Child->Count(WM_NCPAINT), 1);
        delete Child;
    }
}

// A message reaches the replacement whether it comes by Perform, by SendMessage or from the queue.
// What the replacement does not hand on never reaches the control's own counter.
TEST_F(WindowTest, ReplacedWindowProcSeesMessagesFirstAndSendGoesThroughTheQueueLayer) {
    TCustomForm* Form = NewForm({0, 0, 200, 200});
    auto* Child = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    std::vector<UINT> Seen;
    // Keeps the former procedure so that the replacement can pass on what it does not answer;
    // without that call the control would stop handling its other messages.
    auto Original = Child->WindowProc;
    Child->WindowProc = [&](TMessage& M) {
        Seen.push_back(M.Msg);
        if (M.Msg == WM_USER + 5) {
            M.Result = 42;
            return;
        }
        Original(M);
    };
    EXPECT_EQ(Child->Perform(WM_USER + 5, 0, 0), 42);
    EXPECT_EQ(winmsg::SendMessage(Child->Handle(), WM_USER + 5, 0, 0), 42);
    // A posted message gives its sender no result and waits for the loop. It then runs through the
    // replacement and Original, so the control counts it once.
    winmsg::PostMessage(Child->Handle(), WM_USER + 6, 0, 0);
    ProcessMessages();
    EXPECT_EQ(Child->Count(WM_USER + 6), 1);
    EXPECT_EQ(Child->Count(WM_USER + 5), 0) << "the replacement answered it";
    // One entry comes from Perform and one from SendMessage; the message was recorded before it
    // was answered.
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), WM_USER + 5), 2);
}

TEST_F(WindowTest, ChildrenPaintOverTheFormAndOnlyTheInvalidPartIsRepainted) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    // Below covers 10 to 50 and Above 30 to 70 in both directions, so they overlap from 30 to 50.
    // Pixel (35, 35) lies in the overlap, (15, 15) in Below alone and (5, 5) in neither.
    auto* Below = NewChild<TRecordingControl>(Form, {10, 10, 40, 40}, canvas::RGB(255, 0, 0));
    auto* Above = NewChild<TRecordingControl>(Form, {30, 30, 40, 40}, canvas::RGB(0, 0, 255));
    ProcessMessages();
    canvas::testing::SavePicture(*WindowSurface(*Form), "two-children");
    EXPECT_EQ(PixelAt(*Form, 5, 5), canvas::ColorToRGB(canvas::clBtnFace));
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(*Form, 35, 35), canvas::RGB(0, 0, 255)) << "the later child is on top";
    // The counts are taken after the first painting, so the checks below measure just what the
    // later Invalidate causes.
    int BelowPaints = Below->Paints;
    int AbovePaints = Above->Paints;
    Below->Fill = canvas::RGB(0, 255, 0);
    Below->Invalidate();
    ProcessMessages();
    EXPECT_EQ(Below->Paints, BelowPaints + 1);
    EXPECT_EQ(Above->Paints, AbovePaints);
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::RGB(0, 255, 0));
    EXPECT_EQ(PixelAt(*Form, 35, 35), canvas::RGB(0, 0, 255)) << "clipped by the sibling above";
    // Painting waits for an empty queue, or Update.
    Below->Fill = canvas::RGB(255, 255, 0);
    Below->Invalidate();
    // No message has been processed since Invalidate, so the surface must still show the green of
    // the previous painting. Update then paints without a run of the loop.
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::RGB(0, 255, 0));
    Below->Update();
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::RGB(255, 255, 0));
}

TEST_F(WindowTest, HidingAChildUncoversTheParent) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Child = NewChild<TRecordingControl>(Form, {10, 10, 40, 40});
    ProcessMessages();
    Child->SetVisible(false);
    ProcessMessages();
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::ColorToRGB(canvas::clBtnFace));
    // The child is moved while hidden. Shown again it covers 50 to 70 across and 10 to 30 down, so
    // (55, 15) turns red while its old place at (15, 15) must keep the form's colour.
    Child->SetBounds(50, 10, 20, 20);
    Child->SetVisible(true);
    ProcessMessages();
    EXPECT_EQ(PixelAt(*Form, 55, 15), canvas::RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(*Form, 15, 15), canvas::ColorToRGB(canvas::clBtnFace));
}

// WM_PRINT's default handling paints the client area into the context given; bad parameters
// paint nothing and do not fail.
TEST_F(WindowTest, PrintPaintsIntoTheGivenContextByFlags) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    // The client edge is 2 wide, so the client area of this 20 by 20 window runs from 2 to 18.
    // Pixel (10, 10) therefore tells about the client area and (0, 0) about the frame.
    auto* Child = NewChild<TFramedControl>(Form, {10, 10, 20, 20}, 0, WS_EX_CLIENTEDGE);
    ProcessMessages();
    struct Case {
        const char* Name;
        LPARAM Flags;
        bool Client, Frame;
    };
    const Case Cases[] = {{"client", PRF_CLIENT, true, false},
                          {"frame", PRF_NONCLIENT, false, true},
                          {"both", PRF_CLIENT | PRF_NONCLIENT, true, true},
                          {"unknown-flags", 0x7000, false, false},
                          {"nothing", 0, false, false}};
    // The background has to differ from both the client and the frame colour, because any pixel
    // that is no longer white counts as painted.
    const canvas::TPixel White = 0xFFFFFFFF;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new bitmap for each case keeps the painting of one from passing for that of the next.
        canvas::TBitmap32 Target(20, 20, White);
        canvas::TDC DC(&Target);
        Child->Perform(WM_PRINT, reinterpret_cast<WPARAM>(&DC), C.Flags);
        canvas::testing::SavePicture(Target, std::string("print-") + C.Name);
        EXPECT_EQ(Target.Pixel(10, 10) != White, C.Client);
        EXPECT_EQ(Target.Pixel(0, 0) != White, C.Frame);
    }
    // Both drawing flags are set, so the missing context is what stops the painting here.
    EXPECT_EQ(Child->Perform(WM_PRINT, 0, PRF_CLIENT | PRF_NONCLIENT), 0) << "no context";
    Child->SetVisible(false);
    canvas::TBitmap32 Target(20, 20, White);
    canvas::TDC DC(&Target);
    // PRF_CLIENT alone asks for the client area, as in the first case; the visibility flag
    // together with the hidden state must hold it back.
    Child->Perform(WM_PRINT, reinterpret_cast<WPARAM>(&DC), PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(Target.Pixel(10, 10), White) << "hidden and asked to check";
}

TEST_F(WindowTest, NegativeSizesCountAsZeroAndTheSurfaceFollowsTheForm) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Child = NewChild<TRecordingControl>(Form, {0, 0, 10, 10});
    Child->SetBounds(5, 5, -20, -1);
    EXPECT_EQ(Child->Width(), 0);
    EXPECT_EQ(Child->Height(), 0);
    // Runs the loop while the child has no area, so an empty window goes through painting too.
    ProcessMessages();
    // The width grows from 100 to 150 and the height shrinks from 80 to 60, so the surface has to
    // follow in both directions.
    Form->SetBounds(0, 0, 150, 60);
    ProcessMessages();
    EXPECT_EQ(WindowSurface(*Form)->Width(), 150);
    EXPECT_EQ(WindowSurface(*Form)->Height(), 60);
}

TEST_F(WindowTest, HandlerExceptionReachesTheApplicationAndTheLoopGoesOn) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Child = NewChild<TRecordingControl>(Form, {0, 0, 10, 10});
    std::vector<std::string> Errors;
    Application().OnException = [&](std::exception_ptr E) {
        try {
            // An exception_ptr cannot be read directly; rethrowing it inside the try is how the
            // handler gets at the message text.
            std::rethrow_exception(E);
        } catch (const std::exception& X) {
            Errors.emplace_back(X.what());
        }
    };
    Child->OnMessage = [](TMessage& M) {
        if (M.Msg == WM_USER + 1)
            throw std::runtime_error("handler failed");
    };
    // Both messages are queued before the loop runs. The first one throws, so the second is
    // handled only if the loop survives the exception.
    winmsg::PostMessage(Child->Handle(), WM_USER + 1, 0, 0);
    winmsg::PostMessage(Child->Handle(), WM_USER + 2, 0, 0);
    ProcessMessages();
    EXPECT_EQ(Errors, std::vector<std::string>{"handler failed"});
    EXPECT_EQ(Child->Count(WM_USER + 2), 1);
}

TEST_F(WindowTest, RecreatingTheWindowKeepsChildrenAndDropsMessagesOfTheOldOne) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Panel = NewChild<TRecordingControl>(Form, {0, 0, 60, 60});
    auto* Inner = NewChild<TRecordingControl>(Panel, {5, 5, 10, 10});
    HWND Old = Panel->Handle();
    // The message is still in the queue when the window is recreated, and it is addressed to the
    // old handle. The new window must not receive it.
    winmsg::PostMessage(Old, WM_USER + 3, 0, 0);
    Panel->RecreateWnd();
    ProcessMessages();
    EXPECT_NE(Panel->Handle(), Old);
    EXPECT_FALSE(winmsg::IsWindow(Old));
    EXPECT_TRUE(Inner->HandleAllocated());
    EXPECT_EQ(Panel->Count(WM_USER + 3), 0);
    // The point lies inside both Panel and Inner. Red there shows that the recreated windows were
    // painted again, since the bare form has another colour.
    EXPECT_EQ(PixelAt(*Form, 6, 6), canvas::RGB(255, 0, 0));
}

TEST_F(WindowTest, SystemColourChangeReachesTopLevelAndUtilityWindows) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Child = NewChild<TRecordingControl>(Form, {0, 0, 10, 10});
    int Utility = 0;
    // The comparison yields 0 or 1, so the sum counts the notifications this window hears.
    HWND H = AllocateHWnd([&](TMessage& M) { Utility += M.Msg == WM_SYSCOLORCHANGE; });
    int FormHeard = 0;
    auto Original = Form->WindowProc;
    Form->WindowProc = [&](TMessage& M) {
        FormHeard += M.Msg == WM_SYSCOLORCHANGE;
        Original(M);
    };
    // System colours are shared state that outlives this test, so the old value is kept and put
    // back at the end.
    TColor Before = canvas::SystemColor(canvas::COLOR_BTNFACE);
    int Index = canvas::COLOR_BTNFACE;
    TColor NewColor = canvas::RGB(1, 2, 3);
    SetSysColors(1, &Index, &NewColor);
    EXPECT_EQ(canvas::SystemColor(canvas::COLOR_BTNFACE), NewColor);
    // The loop is not run between the change and these checks, so both windows must have been told
    // before SetSysColors came back.
    EXPECT_EQ(FormHeard, 1);
    EXPECT_EQ(Utility, 1);
    EXPECT_EQ(Child->Count(WM_SYSCOLORCHANGE), 0);
    // Restoring the colour is another change and may notify again, so it comes after the counts
    // are checked.
    SetSysColors(1, &Index, &Before);
    DeallocateHWnd(H);
}

TEST_F(WindowTest, ParentColourAndFontReachChildrenThatFollowTheParent) {
    TCustomForm* Form = NewForm({0, 0, 100, 80});
    auto* Follows = NewChild<TRecordingControl>(Form, {0, 0, 10, 10});
    auto* Own = NewChild<TRecordingControl>(Form, {0, 0, 10, 10});
    Follows->SetParentColor(true);
    // A colour of its own ends any following of the parent, which is why the form's later colour
    // does not reach this child.
    Own->SetColor(canvas::RGB(9, 9, 9));
    canvas::TFont Big;
    Big.Height = -20;
    // The form changes after the children are set up, so the new colour and font have to be passed
    // down to existing children.
    Form->SetColor(canvas::RGB(1, 1, 1));
    Form->SetFont(Big);
    EXPECT_EQ(Follows->Color(), canvas::RGB(1, 1, 1));
    EXPECT_EQ(Own->Color(), canvas::RGB(9, 9, 9));
    EXPECT_EQ(Follows->Font().Height, -20);
}

} // namespace
} // namespace controls::testing

namespace controls::testing {
namespace {

using AlignTest = ControlsTest;

TEST_F(AlignTest, AlignedChildrenShareTheClientAreaInsideThePadding) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Panel = NewChild<TRecordingControl>(Form, {0, 0, 100, 80});
    // The order is left, top, right, bottom. In a panel of 100 by 80 this leaves 2 to 96 across
    // and 3 to 75 down for the children.
    Panel->Padding() = {2, 3, 4, 5};
    auto* Top = NewChild<TRecordingControl>(Panel, {0, 0, 10, 10});
    auto* Left = NewChild<TRecordingControl>(Panel, {0, 0, 20, 10});
    auto* Rest = NewChild<TRecordingControl>(Panel, {0, 0, 10, 10});
    // Top takes 10 rows, 3 to 13. Left takes 20 columns of what remains, 2 to 22, and Rest gets
    // the remainder. The bounds are checked without running the loop, so alignment must happen
    // within these calls.
    Top->SetAlign(TAlign::alTop);
    Left->SetAlign(TAlign::alLeft);
    Rest->SetAlign(TAlign::alClient);
    EXPECT_EQ(Top->BoundsRect(), canvas::Rect(2, 3, 96, 13));
    EXPECT_EQ(Left->BoundsRect(), canvas::Rect(2, 13, 22, 75));
    EXPECT_EQ(Rest->BoundsRect(), canvas::Rect(22, 13, 96, 75));
    Panel->SetBounds(0, 0, 120, 80);
    EXPECT_EQ(Rest->BoundsRect(), canvas::Rect(22, 13, 116, 75)) << "realigned on resize";
    // A hidden child takes no space, so Left moves up from 13 to the padding edge at 3. Rest now
    // covers (22, 3) to (116, 75), the starting point for the scaling below.
    Top->SetVisible(false);
    EXPECT_EQ(Left->BoundsRect(), canvas::Rect(2, 3, 22, 75));
    // The plain rescale: position, size and an own font by M / D.
    canvas::TFont F;
    F.Height = -10;
    // Without this the panel's alignment would still govern the bounds and the scaled ones could
    // not stand.
    Rest->SetAlign(TAlign::alNone);
    Rest->SetFont(F);
    Rest->ScaleBy(3, 2);
    // From left 22, top 3, width 94 and height 72, times 3 / 2: left is 33, top 4.5 rounds to 5,
    // the width is 141 and the height 108. The right edge is 33 + 141 = 174, the bottom 5 + 108 =
    // 113.
    EXPECT_EQ(Rest->BoundsRect(), canvas::Rect(33, 5, 174, 113)) << "rounded as MulDiv";
    EXPECT_EQ(Rest->Font().Height, -15);
}

} // namespace
} // namespace controls::testing
