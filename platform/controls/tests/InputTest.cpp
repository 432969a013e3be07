// The input driver: mouse routing, hooks, enter and leave, clicks, focus and dialog keys,
// typed text, context menus, deactivation, timers and controls destroyed by their own handlers.
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include <canvas/testing/Pictures.h>

#include "controls/Caret.h"
#include "controls/Clipboard.h"
#include "controls/GraphicControl.h"
#include "controls/Metrics.h"
#include "controls/Menus.h"
#include "controls/Timer.h"

namespace controls::testing {
namespace {

using InputTest = ControlsTest;

TEST_F(InputTest, MouseGoesToTheTopmostEnabledVisibleWindowOrTheCapture) {
    TCustomForm* Form = NewForm({100, 100, 200, 100});
    auto* Left = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    auto* Covered = NewChild<TRecordingControl>(Form, {100, 0, 50, 50});
    // Created last with the same bounds as Covered, so it lies on top and takes the first move
    // even though that move is aimed through Covered.
    auto* Cover = NewChild<TRecordingControl>(Form, {100, 0, 50, 50});
    ProcessMessages();
    Driver.MouseMove(At(Covered, 5, 5));
    EXPECT_EQ(Cover->Count(WM_MOUSEMOVE), 1);
    EXPECT_EQ(Covered->Count(WM_MOUSEMOVE), 0);
    Cover->SetEnabled(false);
    Driver.MouseMove(At(Covered, 6, 6));
    EXPECT_EQ(Covered->Count(WM_MOUSEMOVE), 1) << "a disabled window is passed over";
    // With Cover hidden, the point used for the move and the release lies over Covered, so Left
    // can get those messages only by holding the capture.
    Cover->SetVisible(false);
    // Pressing captures (csCaptureMouse): the move outside still reaches the control.
    Driver.MouseDown(TMouseButton::mbLeft, At(Left, 5, 5));
    EXPECT_EQ(GetCapture(), Left->Handle());
    Driver.MouseMove(At(Covered, 7, 7));
    // Exactly one: the press at a new place sends Left no WM_MOUSEMOVE of its own, so the count is
    // the captured move alone.
    EXPECT_EQ(Left->Count(WM_MOUSEMOVE), 1);
    Driver.MouseUp(TMouseButton::mbLeft, At(Covered, 7, 7));
    // The release ends the capture, yet the release message itself still goes to Left, the control
    // that was pressed.
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_EQ(Left->Count(WM_LBUTTONUP), 1);
}

TEST_F(InputTest, EnterAndLeaveFollowThePointerAndHooksComeFirst) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* A = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    auto* B = NewChild<TRecordingControl>(Form, {60, 0, 50, 50});
    ProcessMessages();
    Driver.MouseMove(At(A, 1, 1));
    // A second move inside A must not count as another enter; only the step across to B gives A
    // its leave and B its enter.
    Driver.MouseMove(At(A, 2, 2));
    Driver.MouseMove(At(B, 1, 1));
    EXPECT_EQ(A->Count(CM_MOUSEENTER), 1);
    EXPECT_EQ(A->Count(CM_MOUSELEAVE), 1);
    EXPECT_EQ(B->Count(CM_MOUSEENTER), 1);
    std::vector<UINT> Hooked;
    // A hook sees the message before its target does, and returning true keeps it from the target.
    // This one returns true only for a press on B.
    int Id = AddMouseHook([&](UINT Msg, TPoint, HWND Target) {
        Hooked.push_back(Msg);
        return Msg == WM_LBUTTONDOWN && Target == B->Handle();
    });
    Driver.Click(At(B, 3, 3));
    // The hook refers to the locals Hooked and B, so it must be removed before they go out of
    // scope.
    RemoveMouseHook(Id);
    // The click gives the hook a press and a release and no move. Swallowing the press does not
    // hold back the release.
    EXPECT_EQ(Hooked, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(B->Count(WM_LBUTTONDOWN), 0) << "swallowed by the hook";
    EXPECT_EQ(B->Count(WM_LBUTTONUP), 1);
}

TEST_F(InputTest, ClicksAndDoubleClicksByControlStyle) {
    struct Case {
        const char* Name;
        TControlStyle Style;
        // The counts expected after one double click, which is two presses and two releases.
        int Clicks, DoubleClicks;
    };
    // With csDoubleClicks the second press becomes OnDblClick, giving 1 and 1. Without it both
    // presses are plain clicks, giving 2 and 0. Without csClickEvents neither event fires, even
    // though csDoubleClicks is set.
    const Case Cases[] = {{"both", csClickEvents | csDoubleClicks | csCaptureMouse, 1, 1},
                          {"no-double-clicks", csClickEvents | csCaptureMouse, 2, 0},
                          {"no-click-events", csDoubleClicks | csCaptureMouse, 0, 0}};
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto* Control = new TRecordingControl(Form);
        Control->SetControlStyle(C.Style);
        Control->SetBounds(0, 0, 50, 50);
        Control->SetParent(Form);
        int Clicks = 0, Doubles = 0;
        Control->OnClick = [&](TComponent*) { ++Clicks; };
        Control->OnDblClick = [&](TComponent*) { ++Doubles; };
        Driver.DoubleClick(At(Control, 5, 5));
        EXPECT_EQ(Clicks, C.Clicks);
        EXPECT_EQ(Doubles, C.DoubleClicks);
        // A release outside the control is no click.
        Driver.MouseDown(TMouseButton::mbLeft, At(Control, 5, 5));
        // At x = 80 the release is beyond the control's width of 50. The capture still brings the
        // message to the control, so it has to compare the position with its bounds before it
        // counts a click.
        Driver.MouseUp(TMouseButton::mbLeft, At(Control, 80, 5));
        EXPECT_EQ(Clicks, C.Clicks);
        // The next round puts its control at the same bounds, and these handlers refer to this
        // round's Clicks and Doubles, so the control is deleted before the round ends.
        delete Control;
    }
}

TEST_F(InputTest, SpecialKeysReachOnlyControlsThatAskAndTabMovesTheFocus) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* First = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    auto* Second = NewChild<TRecordingControl>(Form, {60, 0, 50, 50});
    First->SetTabStop(true);
    Second->SetTabStop(true);
    // Only Second asks for the arrow keys. That is why VK_DOWN moves the focus away from First,
    // while VK_LEFT later arrives at Second as a key.
    Second->DlgCode = DLGC_WANTARROWS;
    First->SetFocus();
    std::vector<std::string> Order;
    // Both handlers write to one list, so it shows the order as well as the calls: the old
    // control's exit comes before the new control's enter.
    First->OnExit = [&](TComponent*) { Order.push_back("exit first"); };
    Second->OnEnter = [&](TComponent*) { Order.push_back("enter second"); };
    Driver.PressKey(VK_DOWN);
    EXPECT_EQ(First->Count(WM_KEYDOWN), 0) << "arrows not asked for move the focus instead";
    EXPECT_EQ(GetFocus(), Second->Handle());
    EXPECT_EQ(Order, (std::vector<std::string>{"exit first", "enter second"}));
    int Seen = 0;
    Second->OnKeyDown = [&](TComponent*, int& Key, TShiftState) { Seen = Key; };
    Driver.PressKey(VK_LEFT);
    EXPECT_EQ(Seen, VK_LEFT);
    EXPECT_EQ(GetFocus(), Second->Handle());
    // DLGC_WANTARROWS covers the arrows and not Tab, so Tab still moves on from Second, which is
    // the last tab stop.
    Driver.PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), First->Handle()) << "Tab wraps round the tab stops";
    // A second way to claim a key: the control is asked with CM_WANTSPECIALKEY, one key at a time,
    // and a result of 1 brings that key to it as WM_KEYDOWN. Here only VK_RETURN is claimed.
    First->OnMessage = [](TMessage& M) {
        if (M.Msg == CM_WANTSPECIALKEY && M.WParam == static_cast<WPARAM>(VK_RETURN))
            M.Result = 1;
    };
    Driver.PressKey(VK_RETURN);
    // The count covers the whole test, so 1 also shows that the earlier VK_DOWN never reached
    // First as a key message.
    EXPECT_EQ(First->Count(WM_KEYDOWN), 1);
    // Shift is held down around the Tab because the direction is taken from the key state at the
    // time Tab is pressed.
    Driver.KeyDown(VK_SHIFT);
    Driver.PressKey(VK_TAB);
    Driver.KeyUp(VK_SHIFT);
    EXPECT_EQ(GetFocus(), Second->Handle()) << "Shift+Tab goes back";
}

TEST_F(InputTest, TypedTextIsQueuedWholeAndAltMakesSystemKeys) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Edit = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    Edit->SetFocus();
    std::u16string Typed;
    bool FoundNext = false;
    Edit->OnKeyPress = [&](TComponent*, char16_t& Key) {
        Typed += Key;
        // The peek is made during the first character. It can succeed only if the rest of the text
        // is already in the queue. PM_NOREMOVE leaves the message there, so the handler still
        // receives it afterwards and Typed stays complete.
        winmsg::MSG Next;
        if (Typed.size() == 1)
            FoundNext = winmsg::PeekMessage(&Next, Edit->Handle(), WM_CHAR, WM_CHAR, winmsg::PM_NOREMOVE);
    };
    // Three characters but four UTF-16 units: the last lies beyond the first plane and arrives as
    // two halves in two OnKeyPress calls, which Typed joins again.
    Driver.Type(u"h\u00e9\U0001F600");
    EXPECT_EQ(Typed, u"h\u00e9\U0001F600");
    EXPECT_TRUE(FoundNext) << "a handler peeking for the next character finds it";
    EXPECT_EQ(GetKeyState(VK_MENU), 0);
    Driver.KeyDown(VK_MENU);
    // GetKeyState reports a held key through its high bit, so the value is negative while Alt is
    // down and 0 before.
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    Driver.PressKey('F');
    Driver.KeyUp(VK_MENU);
    // Two system keys: Alt itself and the F pressed while it is held. Neither may also arrive as a
    // plain WM_KEYDOWN.
    EXPECT_EQ(Edit->Count(WM_SYSKEYDOWN), 2);
    EXPECT_EQ(Edit->Count(WM_KEYDOWN), 0);
}

TEST_F(InputTest, RightClickOpensThePopupMenuAndItsItemActsOnItsTarget) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Control = NewChild<TRecordingControl>(Form, {10, 10, 50, 50});
    auto* Menu = new TPopupMenu(Form);
    auto* Item = new TMenuItem(Menu);
    Item->SetCaption(u"&Do");
    Menu->Items().Add(Item);
    auto* Line = new TMenuItem(Menu);
    // The caption "-" makes this item a separator. It still takes an index: Item is 0 and Line is
    // 1.
    Line->SetCaption(u"-");
    Menu->Items().Add(Line);
    std::vector<TComponent*> Targets;
    Item->OnClick = [&](TMenuItem*, TComponent* Target) { Targets.push_back(Target); };
    Control->SetPopupMenu(Menu);
    Driver.Click(At(Control, 5, 5), TMouseButton::mbRight);
    // An assertion that stops the test, since the checks below read the open menu.
    ASSERT_EQ(OpenPopupMenu(), Menu);
    EXPECT_EQ(Menu->PopupComponent(), Control);
    EXPECT_EQ(Menu->PopupPoint(), At(Control, 5, 5));
    // Set while the menu is already open; the click below still passes it, so the target is read
    // when the item is clicked.
    Item->SetTarget(Control);
    // A click on an item runs its handler and closes the menu, so the repeated call finds none
    // open and returns false.
    EXPECT_TRUE(ClickOpenMenuItem(0));
    EXPECT_EQ(OpenPopupMenu(), nullptr);
    EXPECT_FALSE(ClickOpenMenuItem(0)) << "nothing open";
    // The target goes while the menu is open: the click acts on nothing, not on freed memory.
    Menu->Popup(0, 0);
    // Deleting the control clears the item's reference to it at once, while the menu is open.
    // Otherwise the click would hand the handler a dangling pointer.
    delete Control;
    EXPECT_EQ(Item->Target(), nullptr);
    EXPECT_TRUE(ClickOpenMenuItem(0));
    // One entry for each click that ran the handler: the first with the live control, the second
    // with null after it was deleted.
    EXPECT_EQ(Targets, (std::vector<TComponent*>{Control, nullptr}));
    Menu->Popup(0, 0);
    // The menu has items 0 and 1, so index 5 names nothing and the result is false although a menu
    // was opened.
    EXPECT_FALSE(ClickOpenMenuItem(5));
    Menu->Popup(0, 0);
    // The result is true because the item exists, but no handler runs, so Targets keeps its two
    // entries.
    EXPECT_TRUE(ClickOpenMenuItem(1)) << "a separator does nothing";
    EXPECT_EQ(Targets.size(), 2u);
}

TEST_F(InputTest, FailingMenuCommandGoesToTheApplication) {
    // The menu has no owner and lives on the stack; its item is owned by the menu and goes with
    // it.
    TPopupMenu Menu(nullptr);
    auto* Item = new TMenuItem(&Menu);
    Menu.Items().Add(Item);
    Item->OnClick = [](TMenuItem*, TComponent*) { throw std::runtime_error("Cannot open clipboard"); };
    int Errors = 0;
    Application().OnException = [&](std::exception_ptr) { ++Errors; };
    Menu.Popup(1, 1);
    // The exception must not come out of this call, or the test would fail here. It goes to
    // OnException once, and the click still counts as done.
    EXPECT_TRUE(ClickOpenMenuItem(0));
    EXPECT_EQ(Errors, 1);
}

TEST_F(InputTest, DeactivationCancelsCaptureAndTellsTheHooks) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Control = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    std::vector<WPARAM> Activations;
    // The hook records the WParam of WM_ACTIVATEAPP and returns false for every message, so it
    // handles none of them itself.
    int Hook = Application().HookMainWindow([&](TMessage& M) {
        if (M.Msg == WM_ACTIVATEAPP)
            Activations.push_back(M.WParam);
        return false;
    });
    // Pressing gives Control the capture, which is the state that deactivation has to undo. No
    // release follows, so only the deactivation can clear it.
    Driver.MouseDown(TMouseButton::mbLeft, At(Control, 1, 1));
    EXPECT_EQ(GetCapture(), Control->Handle());
    Driver.DeactivateApplication();
    // The control that holds the capture is told with WM_CANCELMODE, so it can drop whatever it
    // was doing with the mouse.
    EXPECT_EQ(Control->Count(WM_CANCELMODE), 1);
    EXPECT_EQ(GetCapture(), 0u);
    EXPECT_FALSE(Application().Active());
    Driver.ActivateApplication();
    // Removed before Activations goes out of scope, because the hook writes to it.
    Application().UnhookMainWindow(Hook);
    // First 0 for the deactivation, then 1 for the activation.
    EXPECT_EQ(Activations, (std::vector<WPARAM>{0, 1}));
}

TEST_F(InputTest, TimersRunOnTheManualClockAndMayStopOrFreeThemselves) {
    // Has no owner. The last handler deletes it, so the test has no delete of its own.
    auto* Repeating = new TTimer(nullptr);
    Repeating->SetInterval(100);
    int Ticks = 0;
    Repeating->OnTimer = [&](TComponent*) { ++Ticks; };
    // An interval of 100 in a wait of 350 gives ticks at 100, 200 and 300; the remaining 50 is too
    // short for a fourth.
    Driver.Wait(350);
    EXPECT_EQ(Ticks, 3);
    Repeating->OnTimer = [&](TComponent* Sender) {
        ++Ticks;
        static_cast<TTimer*>(Sender)->SetEnabled(false);
    };
    // Three more ticks would fit into this wait. Only one is counted, because the handler disables
    // the timer during the first.
    Driver.Wait(300);
    EXPECT_EQ(Ticks, 4) << "disabled in its own handler";
    Repeating->OnTimer = [&](TComponent* Sender) {
        ++Ticks;
        // The closure is a member of the timer it deletes, so the counting is done first and
        // nothing follows the delete.
        delete Sender;
    };
    // The timer was left disabled by the previous handler and has to be switched on again. The
    // wait has room for three ticks, and the timer must not run again after the one that frees it.
    Repeating->SetEnabled(true);
    Driver.Wait(300);
    EXPECT_EQ(Ticks, 5) << "freed in its own handler";
}

TEST_F(InputTest, ControlFreedInItsOwnClickHandlerAndInputForGoneWindows) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Control = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    Control->SetFocus();
    Control->OnClick = [](TComponent* Sender) { delete Sender; };
    // Read before the click, because Control no longer exists afterwards and only the handle value
    // can still be used.
    HWND Handle = Control->Handle();
    // A plain point, not one worked out from the control: form and control both start at 0, 0, so
    // it lies inside the control and can be used again after the control is gone.
    Driver.Click({5, 5});
    EXPECT_FALSE(winmsg::IsWindow(Handle));
    EXPECT_EQ(Form->ControlCount(), 0);
    // The focus becomes 0 and does not pass to the form.
    EXPECT_EQ(GetFocus(), 0u);
    // Input aimed at the gone window goes nowhere.
    Driver.PressKey('A');
    Driver.Type(u"x");
    // Posting to a destroyed window reports failure and queues nothing.
    EXPECT_FALSE(winmsg::PostMessage(Handle, WM_KEYDOWN, 'A', 0));
    // The same point now lies over the bare form, and the click must pass without touching the
    // freed control.
    Driver.Click({5, 5});
}

} // namespace
} // namespace controls::testing

namespace controls::testing {
namespace {

using GraphicControlTest = ControlsTest;

TEST_F(GraphicControlTest, SpeedButtonIsPaintedByItsParentAndClickedThroughIt) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Panel = NewChild<TRecordingControl>(Form, {10, 10, 100, 60}, canvas::RGB(255, 255, 255));
    auto* Button = new TSpeedButton(Panel);
    Button->SetBounds(10, 10, 30, 20);
    Button->SetParent(Panel);
    int Clicks = 0, Enters = 0, Leaves = 0;
    Button->OnClick = [&](TComponent*) { ++Clicks; };
    Button->OnMouseEnter = [&](TComponent*) { ++Enters; };
    Button->OnMouseLeave = [&](TComponent*) { ++Leaves; };
    ProcessMessages();
    canvas::testing::SavePicture(*WindowSurface(*Form), "speed-button-up");
    // The middle of the button in form coordinates: panel offset 10 plus button offset 10 plus
    // half of its 30 by 20 size gives (35, 30).
    EXPECT_EQ(PixelAt(*Form, 10 + 10 + 15, 10 + 10 + 10), canvas::ColorToRGB(canvas::clBtnFace));
    // The point (15, 15) is inside the panel but short of the button, which starts at 20, so it
    // shows the panel's white.
    EXPECT_EQ(PixelAt(*Form, 10 + 5, 10 + 5), canvas::RGB(255, 255, 255));
    // The button has no window of its own, so the input is aimed at the panel. Panel point (20,
    // 20) is inside the button, which spans 10 to 40 across and 10 to 30 down.
    Driver.MouseMove(At(Panel, 20, 20));
    EXPECT_TRUE(Button->MouseInControl());
    Driver.MouseDown(TMouseButton::mbLeft, At(Panel, 20, 20));
    EXPECT_EQ(Button->State(), TButtonState::bsDown);
    EXPECT_EQ(Panel->Count(WM_LBUTTONDOWN), 1) << "through the parent's window";
    // Still over the panel but outside the button, so the release must bring the button up again
    // without a click.
    Driver.MouseMove(At(Panel, 80, 50));
    Driver.MouseUp(TMouseButton::mbLeft, At(Panel, 80, 50));
    EXPECT_EQ(Clicks, 0) << "released outside";
    EXPECT_EQ(Button->State(), TButtonState::bsUp);
    Driver.Click(At(Panel, 15, 15));
    EXPECT_EQ(Clicks, 1);
    // Outside the panel as well, which begins at 10, 10. The pointer has been on the button twice,
    // for the first press and for the click, so enters and leaves both come to 2.
    Driver.MouseMove({0, 0});
    EXPECT_EQ(Enters, 2);
    EXPECT_EQ(Leaves, 2);
    Button->SetEnabled(false);
    EXPECT_EQ(Button->State(), TButtonState::bsDisabled);
    // A disabled button ignores the click although the panel beneath the pointer is enabled.
    Driver.Click(At(Panel, 15, 15));
    EXPECT_EQ(Clicks, 1);
}

TEST_F(GraphicControlTest, AutomaticDragStartsAtPressAndDropsOnTheControlUnderThePointer) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Source = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    auto* Target = NewChild<TRecordingControl>(Form, {100, 0, 50, 50});
    std::vector<std::string> Events;
    TComponent* DroppedOn = nullptr;
    Source->OnStartDrag = [&](TComponent*) { Events.push_back("start"); };
    // X is relative to the control dropped on: Target starts at 100 on the form, yet the drop at
    // its point 7 reports 7.
    Source->OnEndDrag = [&](TComponent*, TComponent* On, std::int32_t X, std::int32_t) {
        Events.push_back("end at " + std::to_string(X));
        DroppedOn = On;
    };
    // With dmAutomatic the press itself starts the drag, with no move needed, and the control
    // still gets its WM_LBUTTONDOWN.
    Source->SetDragMode(TDragMode::dmAutomatic);
    Driver.MouseDown(TMouseButton::mbLeft, At(Source, 5, 5));
    EXPECT_TRUE(Source->Dragging());
    EXPECT_EQ(Source->Count(WM_LBUTTONDOWN), 1);
    Driver.MouseMove(At(Target, 7, 7));
    Driver.MouseUp(TMouseButton::mbLeft, At(Target, 7, 7));
    EXPECT_FALSE(Source->Dragging());
    EXPECT_EQ(Events, (std::vector<std::string>{"start", "end at 7"}));
    EXPECT_EQ(DroppedOn, Target);
    // A drag that waits for the threshold: a move of 2 pixels is not one, 5 is.
    Source->SetDragMode(TDragMode::dmManual);
    Events.clear();
    Source->OnMouseDown = [&](TComponent*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
        // Passing false makes the drag wait for the pointer to travel, so Dragging stays false
        // after the press.
        Source->BeginDrag(false);
    };
    Driver.MouseDown(TMouseButton::mbLeft, At(Source, 10, 10));
    // The distance is counted from the press at x = 10: 12 is 2 pixels away and starts nothing, 15
    // is 5 away and starts the drag.
    Driver.MouseMove(At(Source, 12, 10));
    EXPECT_FALSE(Source->Dragging());
    Driver.MouseMove(At(Source, 15, 10));
    EXPECT_TRUE(Source->Dragging());
    // Cancelling still fires OnEndDrag, but with no control and an X of 0, whatever the pointer's
    // position.
    Source->EndDrag(false);
    EXPECT_EQ(Events, (std::vector<std::string>{"start", "end at 0"}));
    EXPECT_EQ(DroppedOn, nullptr) << "cancelled";
    // Releases the button pressed above, so that the driver does not end the test with it held.
    Driver.MouseUp(TMouseButton::mbLeft, At(Source, 15, 10));
}

} // namespace
} // namespace controls::testing

namespace controls::testing {
namespace {

using WheelAndImeTest = ControlsTest;

TEST_F(WheelAndImeTest, WheelGoesToTheFocusAndUpToAParentThatHandlesIt) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Panel = NewChild<TRecordingControl>(Form, {0, 0, 100, 100});
    auto* Inner = NewChild<TRecordingControl>(Panel, {0, 0, 50, 50});
    Inner->SetFocus();
    std::vector<int> PanelDeltas;
    // Inner has no wheel handler, so the message it receives goes on to its parent. Setting
    // Handled marks it as dealt with there.
    Panel->OnMouseWheel = [&](TComponent*, TShiftState, int Delta, TPoint Pos, bool& Handled) {
        PanelDeltas.push_back(Delta);
        EXPECT_EQ(Pos, At(Inner, 3, 3));
        Handled = true;
    };
    // One notch of a standard wheel is 120; the minus sign means it is turned towards the user.
    Driver.Wheel(At(Inner, 3, 3), -120);
    EXPECT_EQ(Inner->Count(WM_MOUSEWHEEL), 1);
    EXPECT_EQ(PanelDeltas, std::vector<int>{-120});
    EXPECT_EQ(GetWheelScrollLines(), 3);
}

TEST_F(WheelAndImeTest, CompositionResultReachesTheFocusedControlAndCaretKeepsItsState) {
    TCustomForm* Form = NewForm({0, 0, 200, 100});
    auto* Edit = NewChild<TRecordingControl>(Form, {0, 0, 50, 50});
    Edit->SetFocus();
    std::u16string Seen;
    Edit->OnMessage = [&](TMessage& M) {
        // GCS_RESULTSTR in LParam marks the message that carries finished text, and the text is
        // fetched while that message is being handled.
        if (M.Msg == WM_IME_COMPOSITION && (M.LParam & GCS_RESULTSTR))
            Seen = ImeResult();
    };
    Driver.Compose(u"\u65e5\u672c");
    EXPECT_EQ(Seen, u"\u65e5\u672c");
    EXPECT_FALSE(CreateCaret(0xFFFFFF, 1, 10)) << "no such window";
    ASSERT_TRUE(CreateCaret(Edit->Handle(), 1, 13));
    // A new caret starts hidden and appears only after ShowCaret.
    EXPECT_FALSE(Caret().Visible());
    ShowCaret(Edit->Handle());
    SetCaretPos(4, 2);
    EXPECT_TRUE(Caret().Visible());
    EXPECT_EQ(Caret().Position, (TPoint{4, 2}));
    // A window of 0 is accepted here and hides the current caret.
    HideCaret(0);
    EXPECT_FALSE(Caret().Visible());
    EXPECT_TRUE(DestroyCaret());
    // With the caret destroyed there is nothing to move, so the call reports failure.
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(WheelAndImeTest, ClipboardHeldByAnotherMakesCommandsFail) {
    Clipboard().SetAsText(u"abc");
    EXPECT_TRUE(Clipboard().HasFormat(CF_UNICODETEXT));
    // Setting text once offers it in both the Unicode and the plain text format.
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard().AsText(), u"abc");
    Clipboard().SetHeldByOther(true);
    EXPECT_THROW(Clipboard().SetAsText(u"x"), EClipboardException);
    EXPECT_THROW(Clipboard().AsText(), EClipboardException);
    // The hold is lifted before the text is read back, since reading throws too while another
    // holds the clipboard.
    Clipboard().SetHeldByOther(false);
    EXPECT_EQ(Clipboard().AsText(), u"abc") << "nothing changed by the failed command";
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
}

} // namespace
} // namespace controls::testing
