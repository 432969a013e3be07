#pragma once
// Pointer, keyboard, capture and focus of the GUI thread, and the input driver that tests use
// in place of a person. The driver moves the pointer, presses buttons and keys at screen points
// and types text: it posts the messages to the thread's queue and pumps it (so a handler that
// peeks for a following character finds it). Mouse messages go to the capture window, else to
// the topmost enabled visible window under the point, after the thread's mouse hooks; the
// window under the pointer hears CM_MOUSEENTER and CM_MOUSELEAVE. Keys go to the focused
// window; Tab, arrows, Enter and Escape only when it asks for them (WM_GETDLGCODE or
// CM_WANTSPECIALKEY), else to its form as dialog keys. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "controls/Control.h"

namespace controls {

class TWinControl;

HWND SetCapture(HWND Window); // answers the previous capture window
bool ReleaseCapture();        // sends WM_CAPTURECHANGED to the window that had it
HWND GetCapture();
HWND GetFocus();
// Moves the focus: CM_EXIT to the control losing it, CM_ENTER to the one getting it, then
// WM_KILLFOCUS and WM_SETFOCUS. A window that is gone or hidden or disabled is refused (0).
HWND SetFocus(HWND Window);
// High bit set while down, as the system answers.
std::int16_t GetKeyState(int VirtualKey);
std::int16_t GetAsyncKeyState(int VirtualKey);
TPoint GetCursorPos();
// The topmost enabled visible window under a screen point (0 when none).
HWND WindowFromPoint(TPoint Screen);

// A mouse hook sees every mouse message first; answering true swallows it.
using TMouseHook = std::function<bool(UINT Msg, TPoint Screen, HWND Target)>;
int AddMouseHook(TMouseHook Hook);
void RemoveMouseHook(int Id);

// Handles what the queue holds (exceptions of handlers go to the application), paints when the
// queue is empty and lets due timers run after that; returns when nothing is left.
void ProcessMessages();

class TInputDriver {
public:
    void MouseMove(TPoint Screen);
    void MouseDown(TMouseButton Button, TPoint Screen);
    void MouseUp(TMouseButton Button, TPoint Screen);
    void Click(TPoint Screen, TMouseButton Button = TMouseButton::mbLeft);
    // Down, up, double click (a plain down for a window class without CS_DBLCLKS), up.
    void DoubleClick(TPoint Screen);
    void Wheel(TPoint Screen, int Delta);
    void KeyDown(int VirtualKey);
    void KeyUp(int VirtualKey);
    void PressKey(int VirtualKey);
    // One WM_CHAR per UTF-16 unit, all posted before the queue is pumped.
    void Type(const std::u16string& Text);
    // Sets the input-method result and sends WM_IME_COMPOSITION (GCS_RESULTSTR) to the focus.
    void Compose(const std::u16string& Text);
    // Moves the manual clock forward and pumps, so due timers run.
    void Wait(std::uint32_t Milliseconds);
    // Sends WM_CANCELMODE to the capture window and WM_ACTIVATEAPP (0) to every top-level
    // window and the main-window hooks; Activate sends WM_ACTIVATEAPP (1).
    void DeactivateApplication();
    void ActivateApplication();
    // Releases every key and button still down (a test's clean start).
    void Reset();

private:
    void PostMouse(UINT Msg, TPoint Screen, WPARAM Extra = 0);
    void PostKey(UINT Msg, int VirtualKey);
};

} // namespace controls
