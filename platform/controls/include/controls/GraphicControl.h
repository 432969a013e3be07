#pragma once
// Controls without a window of their own: the windowed parent paints them after itself (in
// z-order, each clipped to its bounds) and passes them the mouse messages over them (the one
// pressed keeps them until the button is released), with CM_MOUSEENTER and CM_MOUSELEAVE as
// the pointer crosses them. TSpeedButton is the class library's flat-capable button of that
// kind: up, down while pressed, disabled; a release over it clicks. GUI thread only.

#include <canvas/Canvas.h>

#include "controls/Control.h"

namespace controls {

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);

    // The canvas of the paint in progress, origin at the control's top-left pixel.
    canvas::TCanvas& Canvas() { return FCanvas; }
    // Paints into DC, whose origin is already at the control.
    void PaintTo(HDC DC);

protected:
    virtual void Paint();

private:
    canvas::TCanvas FCanvas;
};

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

class TSpeedButton : public TGraphicControl {
public:
    explicit TSpeedButton(TComponent* AOwner);

    TButtonState State() const { return FState; }
    void SetState(TButtonState Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool MouseInControl() const { return FMouseInControl; }

protected:
    void Dispatch(TMessage& Message) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) override;
    // A push-button frame: raised when up, pushed when down, inactive when disabled.
    void Paint() override;

    TButtonState FState = TButtonState::bsUp;

private:
    bool FFlat = false;
    bool FMouseInControl = false;
};

} // namespace controls
