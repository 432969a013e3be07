#pragma once
// A windowed control that draws itself: Paint draws the client area on Canvas, over the context
// of the paint in progress (WM_PAINT or WM_PRINT) with its origin at the client area's top-left
// pixel. Outside painting, Canvas is a fresh context on the window's client area. GUI thread.

#include <memory>

#include <canvas/Canvas.h>

#include "controls/WinControl.h"

namespace controls {

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    canvas::TCanvas& Canvas();

protected:
    virtual void Paint();
    void PaintWindow(HDC DC) override;

private:
    canvas::TCanvas FCanvas;
    bool FPainting = false;
    std::unique_ptr<canvas::TDC> FIdleDC;
};

} // namespace controls
