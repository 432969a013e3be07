/*
 * Keeps the keyboard, mouse, focus and capture state of the control layer and simulates user input
 * on it. TInputDriver updates the shared TDesktop, posts the matching window message and then runs
 * ProcessMessages, so its effects are handled before the call returns. ProcessMessages offers keys
 * to the form as dialog keys before dispatching them, and paints when the queue is empty. Handlers
 * can destroy windows at almost any step, so code here looks handles up again or holds a
 * TAliveToken after sending a message.
 */
#include "controls/Input.h"

#include <utility>

#include "Desktop.h"
#include "controls/Application.h"
#include "controls/Caret.h"
#include "controls/Painting.h"
#include "controls/WinControl.h"

namespace controls {

using detail::Desktop;
using detail::FindControl;

namespace {

// Finds the innermost enabled window at a screen point. Outside the client area, for example on a
// border, the window itself is the answer. Children are tried from the last to the first, so the
// later of two overlapping siblings wins; hidden, disabled or handleless ones are passed over and
// the point falls to what lies behind.
TWinControl* Deepest(TWinControl* W, TPoint Screen) {
    TPoint P = W->ScreenToClient(Screen);
    if (!W->ClientRect().Contains(P.X, P.Y))
        return W;
    const auto& Children = W->Controls();
    for (auto It = Children.rbegin(); It != Children.rend(); ++It) {
        auto* C = dynamic_cast<TWinControl*>(*It);
        if (C == nullptr || !C->Visible() || !C->Enabled() || !C->HandleAllocated())
            continue;
        if (C->BoundsRect().Contains(P.X, P.Y))
            return Deepest(C, Screen);
    }
    return W;
}

bool IsArrow(int Key) { return Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN; }

// Tab, arrows, Enter and Escape that the focused control does not ask for go to its form as a
// dialog key; answers true when the message was taken that way.
bool HandleDialogKey(const winmsg::MSG& Msg) {
    if (Msg.message != WM_KEYDOWN && Msg.message != WM_SYSKEYDOWN)
        return false;
    int Key = static_cast<int>(Msg.wParam);
    if (Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE && !IsArrow(Key))
        return false;
    TWinControl* C = FindControl(Msg.hwnd);
    if (C == nullptr)
        return false;
    // Both questions put to the control run its handlers, which may destroy it. The key then
    // counts as taken, so that it is not dispatched to a window that no longer exists.
    TAliveToken Alive(*C);
    LRESULT Code = detail::SendTo(C, WM_GETDLGCODE, Msg.wParam, 0);
    if (!Alive.Alive())
        return true;
    bool Wants = (Code & DLGC_WANTALLKEYS) != 0 || (Key == VK_TAB && (Code & DLGC_WANTTAB) != 0) ||
                 (IsArrow(Key) && (Code & DLGC_WANTARROWS) != 0);
    // A control that did not claim the key through its dialog code gets a second chance to ask for
    // this particular key.
    if (!Wants)
        Wants = detail::SendTo(C, CM_WANTSPECIALKEY, Msg.wParam, 0) != 0;
    if (Wants || !Alive.Alive())
        return !Alive.Alive();
    TWinControl* Top = detail::TopLevelOf(C);
    if (Top != nullptr)
        detail::SendTo(Top, CM_DIALOGKEY, Msg.wParam, 0);
    return true;
}

// Builds the MK_ flags from the current key table. The driver updates the table before posting, so
// a button-down message includes its own button and a button-up message does not.
WPARAM MouseKeys() {
    const auto& K = Desktop().Keys;
    WPARAM W = 0;
    if (K[VK_LBUTTON])
        W |= MK_LBUTTON;
    if (K[VK_RBUTTON])
        W |= MK_RBUTTON;
    if (K[VK_MBUTTON])
        W |= MK_MBUTTON;
    if (K[VK_SHIFT])
        W |= MK_SHIFT;
    if (K[VK_CONTROL])
        W |= MK_CONTROL;
    return W;
}

int ButtonKey(TMouseButton B) {
    return B == TMouseButton::mbLeft ? VK_LBUTTON : B == TMouseButton::mbRight ? VK_RBUTTON : VK_MBUTTON;
}

// Relies on the Windows numbering, where the messages of each button lie three apart:
// WM_LBUTTONDOWN 0x0201 leads to WM_RBUTTONDOWN 0x0204 and WM_MBUTTONDOWN 0x0207.
UINT ButtonMessage(TMouseButton B, UINT Left) {
    return B == TMouseButton::mbLeft ? Left : B == TMouseButton::mbRight ? Left + 3 : Left + 6;
}

} // namespace

HWND SetCapture(HWND Window) {
    // The new owner is stored before the old one is told, so its handler already sees the new
    // state. Setting the same window again sends nothing.
    HWND Previous = std::exchange(Desktop().Capture, Window);
    if (Previous != 0 && Previous != Window)
        if (TWinControl* C = FindControl(Previous))
            detail::SendTo(C, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(Window));
    return Previous;
}

bool ReleaseCapture() {
    // Cleared before the notification, so a handler that calls ReleaseCapture again finds nothing
    // to release and the calls do not recurse.
    HWND Previous = std::exchange(Desktop().Capture, 0);
    if (Previous != 0)
        if (TWinControl* C = FindControl(Previous))
            detail::SendTo(C, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return Desktop().Capture; }

HWND GetFocus() { return Desktop().Focus; }

// Moves the focus in a fixed order: CM_EXIT to the old control, CM_ENTER to the new one, then the
// stored focus changes, then WM_KILLFOCUS and WM_SETFOCUS. During the first two GetFocus still
// answers the old window. A window that is unknown or cannot take the focus is refused with 0 and
// nothing changes.
HWND SetFocus(HWND Window) {
    TWinControl* Next = FindControl(Window);
    if (Window != 0 && (Next == nullptr || !Next->CanFocus()))
        return 0;
    HWND Previous = Desktop().Focus;
    if (Previous == Window)
        return Previous;
    if (TWinControl* Old = FindControl(Previous))
        detail::SendTo(Old, CM_EXIT, 0, 0);
    // Looked up anew after each message, because the handler before may have destroyed the window.
    if ((Next = FindControl(Window)) != nullptr)
        detail::SendTo(Next, CM_ENTER, 0, 0);
    // If the target vanished during CM_EXIT or CM_ENTER, the focus ends up nowhere rather than on
    // a dead handle.
    Desktop().Focus = FindControl(Window) != nullptr ? Window : 0;
    if (TWinControl* Old = FindControl(Previous))
        detail::SendTo(Old, WM_KILLFOCUS, Window, 0);
    if ((Next = FindControl(Window)) != nullptr)
        detail::SendTo(Next, WM_SETFOCUS, Previous, 0);
    return Previous;
}

std::int16_t GetKeyState(int VirtualKey) {
    if (VirtualKey < 0 || VirtualKey > 255)
        return 0;
    // A pressed key sets the top bit, which makes the result negative; callers test for < 0.
    return Desktop().Keys[static_cast<std::size_t>(VirtualKey)] ? static_cast<std::int16_t>(0x8000) : 0;
}

std::int16_t GetAsyncKeyState(int VirtualKey) { return GetKeyState(VirtualKey); }

TPoint GetCursorPos() { return Desktop().Cursor; }

// Goes from the topmost window down. A hidden or disabled top-level window is skipped, so a window
// beneath it can be hit; 0 means there is none.
HWND WindowFromPoint(TPoint Screen) {
    const auto& Tops = Desktop().TopLevels;
    for (auto It = Tops.rbegin(); It != Tops.rend(); ++It) {
        TWinControl* W = *It;
        if (!W->Visible() || !W->Enabled() || !W->BoundsRect().Contains(Screen.X, Screen.Y))
            continue;
        return Deepest(W, Screen)->Handle();
    }
    return 0;
}

int AddMouseHook(TMouseHook Hook) {
    // Numbers start at 1, so 0 is not handed out as an id.
    int Id = ++Desktop().LastHookId;
    Desktop().MouseHooks.push_back({Id, std::move(Hook)});
    return Id;
}

void RemoveMouseHook(int Id) {
    std::erase_if(Desktop().MouseHooks, [Id](const detail::TMouseHookEntry& E) { return E.Id == Id; });
}

// Runs until the queue is empty and painting has added nothing to it. The first look leaves the
// message in the queue so that painting can go ahead of a timer.
void ProcessMessages() {
    // Bounded, so a handler that keeps posting cannot hold a test forever.
    for (int Round = 0; Round < 100000; ++Round) {
        winmsg::MSG Msg;
        if (!winmsg::PeekMessage(&Msg, 0, 0, 0, winmsg::PM_NOREMOVE)) {
            PaintPending();
            if (!winmsg::PeekMessage(&Msg, 0, 0, 0, winmsg::PM_NOREMOVE))
                return;
            continue;
        }
        if (Msg.message == WM_TIMER)
            PaintPending(); // painting comes before timers
        // The message is fetched again because painting in between may have changed the queue.
        if (!winmsg::PeekMessage(&Msg, 0, 0, 0, winmsg::PM_REMOVE))
            continue;
        // WM_QUIT is dropped here and does not end the loop.
        if (Msg.message == winmsg::WM_QUIT || HandleDialogKey(Msg))
            continue;
        winmsg::DispatchMessage(&Msg);
    }
}

// Common path of all simulated mouse input: move the cursor, update the hover, choose the target,
// ask the hooks, then post the message and process it.
void TInputDriver::PostMouse(UINT Msg, TPoint Screen, WPARAM Extra) {
    auto& D = Desktop();
    D.Cursor = Screen;
    HWND Under = WindowFromPoint(Screen);
    TWinControl* NewHover = FindControl(Under);
    if (NewHover != D.Hover) {
        // Hover is switched before the messages go out, so handlers see the new state. The entered
        // control is looked up once more, since the handler for leaving may have destroyed it.
        TWinControl* Old = std::exchange(D.Hover, NewHover);
        if (Old != nullptr)
            detail::SendTo(Old, CM_MOUSELEAVE, 0, 0);
        if (NewHover != nullptr && FindControl(Under) == NewHover)
            detail::SendTo(NewHover, CM_MOUSEENTER, 0, 0);
    }
    // Captured input goes to the capturing window wherever the pointer is. The wheel goes to the
    // focused window instead, if there is one.
    HWND Target = D.Capture != 0 && FindControl(D.Capture) != nullptr ? D.Capture : Under;
    if (Msg == WM_MOUSEWHEEL && D.Focus != 0 && FindControl(D.Focus) != nullptr)
        Target = D.Focus;
    // Works on a copy, so hooks may add or remove hooks while it runs; such changes count from the
    // next mouse message. The first hook to answer true swallows the message.
    for (const auto& Entry : std::vector<detail::TMouseHookEntry>(D.MouseHooks)) {
        if (Entry.Hook(Msg, Screen, Target)) {
            ProcessMessages();
            return;
        }
    }
    TWinControl* C = FindControl(Target);
    if (C != nullptr) {
        // Wheel messages carry screen coordinates, the other mouse messages client coordinates of
        // the target.
        LPARAM Pos = Msg == WM_MOUSEWHEEL ? PointToLParam(Screen) : PointToLParam(C->ScreenToClient(Screen));
        winmsg::PostMessage(Target, Msg, MouseKeys() | Extra, Pos);
        // Posted behind the button-up message, so the control handles the release before its
        // context menu is requested.
        if (Msg == WM_RBUTTONUP)
            winmsg::PostMessage(Target, WM_CONTEXTMENU, Target, PointToLParam(Screen));
    }
    ProcessMessages();
}

void TInputDriver::MouseMove(TPoint Screen) { PostMouse(WM_MOUSEMOVE, Screen); }

void TInputDriver::MouseDown(TMouseButton Button, TPoint Screen) {
    // Set before posting so that MouseKeys reports the button as down.
    Desktop().Keys[static_cast<std::size_t>(ButtonKey(Button))] = true;
    PostMouse(ButtonMessage(Button, WM_LBUTTONDOWN), Screen);
}

void TInputDriver::MouseUp(TMouseButton Button, TPoint Screen) {
    Desktop().Keys[static_cast<std::size_t>(ButtonKey(Button))] = false;
    PostMouse(ButtonMessage(Button, WM_LBUTTONUP), Screen);
}

void TInputDriver::Click(TPoint Screen, TMouseButton Button) {
    MouseDown(Button, Screen);
    MouseUp(Button, Screen);
}

void TInputDriver::DoubleClick(TPoint Screen) {
    Click(Screen);
    // Determined after the first click, whose handlers may have moved, closed or opened windows or
    // taken the capture.
    HWND Target = Desktop().Capture != 0 ? Desktop().Capture : WindowFromPoint(Screen);
    TWinControl* C = FindControl(Target);
    bool DoubleClicks = C != nullptr && (C->WindowParams().WindowClassStyle & CS_DBLCLKS) != 0;
    // Set by hand because this step bypasses MouseDown. A window without CS_DBLCLKS gets a second
    // plain button-down message, as on Windows.
    Desktop().Keys[VK_LBUTTON] = true;
    PostMouse(DoubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, Screen);
    MouseUp(TMouseButton::mbLeft, Screen);
}

void TInputDriver::Wheel(TPoint Screen, int Delta) {
    // The delta travels in the high word. Narrowing to 16 bits first keeps the sign from
    // spreading: 120 gives 0x00780000 and -120 gives 0xFF880000.
    PostMouse(WM_MOUSEWHEEL, Screen, static_cast<WPARAM>(static_cast<std::uint16_t>(Delta)) << 16);
}

void TInputDriver::PostKey(UINT Msg, int VirtualKey) {
    HWND Target = Desktop().Focus;
    // Without a focused window the key goes nowhere, but waiting messages are still processed.
    if (Target == 0 || FindControl(Target) == nullptr) {
        ProcessMessages();
        return;
    }
    // The key itself is tested too, since KeyUp has already cleared Alt in the table when its
    // release is posted.
    bool Alt = Desktop().Keys[VK_MENU] || VirtualKey == VK_MENU;
    if (Alt && (Msg == WM_KEYDOWN || Msg == WM_KEYUP))
        Msg = Msg == WM_KEYDOWN ? WM_SYSKEYDOWN : WM_SYSKEYUP;
    winmsg::PostMessage(Target, Msg, static_cast<WPARAM>(VirtualKey), 1);
    ProcessMessages();
}

void TInputDriver::KeyDown(int VirtualKey) {
    // Keeps the index inside the 256 entries of the key table.
    if (VirtualKey < 0 || VirtualKey > 255)
        return;
    PostKey(WM_KEYDOWN, VirtualKey);
    Desktop().Keys[static_cast<std::size_t>(VirtualKey)] = true;
}

void TInputDriver::KeyUp(int VirtualKey) {
    if (VirtualKey < 0 || VirtualKey > 255)
        return;
    Desktop().Keys[static_cast<std::size_t>(VirtualKey)] = false;
    PostKey(WM_KEYUP, VirtualKey);
}

void TInputDriver::PressKey(int VirtualKey) {
    KeyDown(VirtualKey);
    KeyUp(VirtualKey);
}

// Posts characters directly, without key-down or key-up messages. All of them go to the window
// focused at the start, one message per UTF-16 unit, so a character outside the basic plane takes
// two.
void TInputDriver::Type(const std::u16string& Text) {
    HWND Target = Desktop().Focus;
    if (Target != 0 && FindControl(Target) != nullptr) {
        UINT Msg = Desktop().Keys[VK_MENU] ? WM_SYSCHAR : WM_CHAR;
        for (char16_t Unit : Text)
            winmsg::PostMessage(Target, Msg, Unit, 1);
    }
    ProcessMessages();
}

void TInputDriver::Compose(const std::u16string& Text) {
    // Stored before the message is posted, so the result is in place when the message is handled.
    SetImeResult(Text);
    HWND Target = Desktop().Focus;
    if (Target != 0 && FindControl(Target) != nullptr)
        winmsg::PostMessage(Target, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    ProcessMessages();
}

void TInputDriver::Wait(std::uint32_t Milliseconds) {
    ProcessMessages();
    // The clock moves in steps of one millisecond with messages processed after each, so what
    // falls due at 10 is handled before the clock reads 11. One large step would lose that order.
    for (std::uint32_t I = 0; I < Milliseconds; ++I) {
        winmsg::AdvanceManualClock(1);
        ProcessMessages();
    }
}

void TInputDriver::DeactivateApplication() {
    // The capturing control is told to cancel first, while the application still counts as active.
    if (HWND Capture = Desktop().Capture; Capture != 0)
        if (TWinControl* C = FindControl(Capture))
            detail::SendTo(C, WM_CANCELMODE, 0, 0);
    Application().SetActive(false);
    TMessage M{WM_ACTIVATEAPP, 0, 0, 0};
    Application().RunMainWindowHooks(M);
    for (TWinControl* Top : std::vector<TWinControl*>(Desktop().TopLevels))
        if (FindControl(Top->Handle()) == Top)
            detail::SendTo(Top, WM_ACTIVATEAPP, 0, 0);
    ProcessMessages();
}

void TInputDriver::ActivateApplication() {
    Application().SetActive(true);
    TMessage M{WM_ACTIVATEAPP, 1, 0, 0};
    Application().RunMainWindowHooks(M);
    for (TWinControl* Top : std::vector<TWinControl*>(Desktop().TopLevels))
        if (FindControl(Top->Handle()) == Top)
            detail::SendTo(Top, WM_ACTIVATEAPP, 1, 0);
    ProcessMessages();
}

void TInputDriver::Reset() {
    // Keys are cleared first, so the control losing the capture sees no button held. Cursor,
    // hover, focus and hooks are not reset here.
    Desktop().Keys.fill(false);
    ReleaseCapture();
    ProcessMessages();
}

} // namespace controls
