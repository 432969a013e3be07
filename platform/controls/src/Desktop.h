#pragma once
// The GUI thread's shared state of the control layer: windows by handle, top-level windows in
// z-order, their surfaces, capture, focus, the control under the pointer, the pointer and key
// state, mouse hooks and the open popup menu. Internal; GUI thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <canvas/Bitmap32.h>

#include "controls/WinControl.h"

namespace controls {
class TPopupMenu;
}

namespace controls::detail {

struct TMouseHookEntry {
    int Id;
    std::function<bool(UINT Msg, TPoint Screen, HWND Target)> Hook;
};

struct TDesktop {
    std::unordered_map<HWND, TWinControl*> Windows;
    std::vector<TWinControl*> TopLevels; // bottom first
    std::unordered_map<const TWinControl*, canvas::TBitmap32> Surfaces;
    std::map<HDC, std::unique_ptr<canvas::TDC>> WindowDCs;
    HWND Capture = 0;
    HWND Focus = 0;
    TWinControl* Hover = nullptr;
    TPoint Cursor;
    std::array<bool, 256> Keys{};
    std::vector<TMouseHookEntry> MouseHooks;
    int LastHookId = 0;
    TPopupMenu* OpenMenu = nullptr;
    std::vector<HWND> UtilityWindows;
};

TDesktop& Desktop();

TWinControl* FindControl(HWND Handle);
// The top-level window of a control (itself when it has no parent).
TWinControl* TopLevelOf(const TControl* Control);
// The position of a window's top-left pixel on its top-level's surface.
TPoint SurfaceOrigin(const TControl* Control);
// The pixels of the surface where the window may draw: its rectangle within every parent's
// client area, less the windowed siblings above it and above each parent.
canvas::TRegion VisibleWindowRegion(const TWinControl* Control);
// Sends a message, handing a handler's exception to the application.
LRESULT SendTo(TWinControl* Control, UINT Msg, WPARAM WParam, LPARAM LParam);

} // namespace controls::detail
