#pragma once
// Painting of windowed controls. Each top-level window owns a surface, a canvas bitmap of its
// size; a window paints its part through a device context whose origin is its client area (or
// its window rectangle for GetWindowDC) and whose clipping is its visible area (within its
// parents, less windowed siblings above it, less its children when it has WS_CLIPCHILDREN)
// and, for WM_PAINT, its update region. WM_NCPAINT, WM_ERASEBKGND and WM_PAINT come when the
// queue is otherwise empty (ProcessMessages) or from Update. GUI thread only.

#include <canvas/Bitmap32.h>

#include "controls/Messages.h"

namespace controls {

class TWinControl;

// A device context over the whole window (frame included), until ReleaseDC; nullptr for an
// unknown window. While a TPrintRedirect for the window is alive on this thread, the print
// context instead (ReleaseDC leaves that one alone).
HDC GetWindowDC(HWND Window);
void ReleaseDC(HWND Window, HDC DC);

// Points GetWindowDC for one window at a caller's context on the calling thread for its life.
class TPrintRedirect {
public:
    TPrintRedirect(HWND Window, HDC DC);
    ~TPrintRedirect();
    TPrintRedirect(const TPrintRedirect&) = delete;
    TPrintRedirect& operator=(const TPrintRedirect&) = delete;

private:
    HWND FWindow;
    HDC FPrevious;
};

// Paints what is pending in every window (top-level windows in z-order, parents first).
void PaintPending();
// Paints what is pending in one window and its children.
void PaintPendingOf(TWinControl& Control);

// The surface of a control's top-level window (nullptr without a window).
const canvas::TBitmap32* WindowSurface(const TWinControl& Control);
// A copy of the window's pixels (frame included) from its top-level's surface.
canvas::TBitmap32 CaptureWindow(TWinControl& Control);

} // namespace controls
