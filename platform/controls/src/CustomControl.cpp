#include "controls/CustomControl.h"

#include "Desktop.h"
#include "controls/Painting.h"

namespace controls {

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}

TCustomControl::~TCustomControl() = default;

canvas::TDC& TCustomControl::Canvas() {
    if (FCanvas != nullptr)
        return *FCanvas;
    FIdleCanvas = std::make_unique<canvas::TDC>();
    HDC Window = HandleAllocated() ? GetWindowDC(Handle()) : nullptr;
    if (Window != nullptr) {
        const canvas::TBitmap32* Surface = WindowSurface(*this);
        FIdleCanvas->SelectBitmap(const_cast<canvas::TBitmap32*>(Surface));
        canvas::TRegion Clip;
        if (Window->GetClipRgn(Clip) == 1)
            FIdleCanvas->SelectClipRgn(&Clip);
        canvas::TXForm X = Window->GetWorldTransform();
        X.Dx += ClientOffset().X;
        X.Dy += ClientOffset().Y;
        FIdleCanvas->SetWorldTransform(X);
        FIdleCanvas->IntersectClipRect(0, 0, ClientWidth(), ClientHeight());
        ReleaseDC(Handle(), Window);
    }
    return *FIdleCanvas;
}

void TCustomControl::Paint() {}

void TCustomControl::PaintWindow(HDC DC) {
    HDC Previous = FCanvas;
    FCanvas = DC;
    int Saved = DC->SaveDC();
    DC->SetFont(Font());
    try {
        Paint();
    } catch (...) {
        DC->RestoreDC(Saved);
        FCanvas = Previous;
        throw;
    }
    DC->RestoreDC(Saved);
    FCanvas = Previous;
}

} // namespace controls
