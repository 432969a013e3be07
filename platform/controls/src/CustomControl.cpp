/*
 * Supplies a canvas for controls that draw themselves. During PaintWindow the canvas is bound to
 * the paint DC; at other times Canvas builds a DC onto the window's bitmap.
 */
#include "controls/CustomControl.h"

#include "Desktop.h"
#include "controls/Painting.h"

#include <utility>

namespace controls {

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() = default;

canvas::TCanvas& TCustomControl::Canvas() {
    if (FPainting)
        return FCanvas;
    // Each call outside painting replaces the previous DC, so a handle kept from an earlier call
    // is no longer valid.
    FIdleDC = std::make_unique<canvas::TDC>();
    HDC Window = HandleAllocated() ? GetWindowDC(Handle()) : nullptr;
    if (Window != nullptr) {
        FIdleDC->SelectBitmap(Window->Bitmap());
        canvas::TRegion Clip;
        if (Window->GetClipRgn(Clip) == 1)
            FIdleDC->SelectClipRgn(&Clip);
        canvas::TXForm X = Window->GetWorldTransform();
        // Shifts the origin from the window's corner to its client area; the clip below is then
        // given in client coordinates and keeps drawing off the frame.
        X.Dx += ClientOffset().X;
        X.Dy += ClientOffset().Y;
        FIdleDC->SetWorldTransform(X);
        FIdleDC->IntersectClipRect(0, 0, ClientWidth(), ClientHeight());
        ReleaseDC(Handle(), Window);
    }
    FCanvas.SetHandle(FIdleDC.get());
    return FCanvas;
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
    // Makes Canvas return the paint canvas while Paint runs, and remembers the former value for
    // restoring.
    bool WasPainting = std::exchange(FPainting, true);
    int Saved = DC->SaveDC();
    FCanvas.SetHandle(DC);
    FCanvas.Font() = Font();
    try {
        Paint();
    } catch (...) {
        // The same clean-up as on success: the DC regains its saved state and the canvas drops a
        // DC it does not own.
        DC->RestoreDC(Saved);
        FCanvas.SetHandle(nullptr);
        FPainting = WasPainting;
        throw;
    }
    DC->RestoreDC(Saved);
    FCanvas.SetHandle(nullptr);
    FPainting = WasPainting;
}

} // namespace controls
