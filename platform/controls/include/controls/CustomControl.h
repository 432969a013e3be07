#pragma once
// A windowed control that draws itself: Paint draws the client area on Canvas, the context of
// the paint in progress (WM_PAINT or WM_PRINT) with its origin at the client area's top-left
// pixel. Outside painting, Canvas is a fresh context on the window's client area. GUI thread.

#include <memory>

#include "controls/WinControl.h"

namespace controls {

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    canvas::TDC& Canvas();

protected:
    virtual void Paint();
    void PaintWindow(HDC DC) override;

private:
    HDC FCanvas = nullptr;
    std::unique_ptr<canvas::TDC> FIdleCanvas;
};

} // namespace controls
