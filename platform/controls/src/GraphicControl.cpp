/*
 * Draws controls that have no window of their own on a device context lent by the caller, and
 * implements a push button on that basis. Mouse and enabled messages change the button's state, a
 * change asks for a repaint, and Paint turns the state into frame flags.
 */
#include "controls/GraphicControl.h"

#include "controls/ClassicDraw.h"

namespace controls {

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

void TGraphicControl::PaintTo(HDC DC) {
    // The context belongs to the caller, so its settings are saved and restored, and the canvas
    // lets go of it on both ways out. Otherwise it would keep pointing to a context that may be
    // gone by the next paint.
    int Saved = DC->SaveDC();
    FCanvas.SetHandle(DC);
    FCanvas.Font() = Font();
    try {
        Paint();
    } catch (...) {
        FCanvas.SetHandle(nullptr);
        DC->RestoreDC(Saved);
        throw;
    }
    FCanvas.SetHandle(nullptr);
    DC->RestoreDC(Saved);
}

void TGraphicControl::Paint() {}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetBounds(0, 0, 23, 22);
    FControlStyle = csCaptureMouse | csDoubleClicks;
}

void TSpeedButton::SetState(TButtonState Value) {
    // An unchanged state causes no repaint.
    if (FState == Value)
        return;
    FState = Value;
    Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
    FFlat = Value;
    Invalidate();
}

void TSpeedButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        FMouseInControl = true;
        Invalidate();
        break;
    case CM_MOUSELEAVE:
        FMouseInControl = false;
        Invalidate();
        break;
    case CM_ENABLEDCHANGED:
        // Disabling also ends a press in progress: MouseUp finds the state is not bsDown and does
        // not click.
        FState = Enabled() ? TButtonState::bsUp : TButtonState::bsDisabled;
        break;
    default:
        break;
    }
    TGraphicControl::Dispatch(Message);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    // The inherited method may run a handler that destroys the button, so the token is asked
    // before any member is touched again.
    TAliveToken Alive(*this);
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Alive.Alive() && Button == TMouseButton::mbLeft && Enabled())
        SetState(TButtonState::bsDown);
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TAliveToken Alive(*this);
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (!Alive.Alive() || Button != TMouseButton::mbLeft || FState != TButtonState::bsDown)
        return;
    // Released before the click, and nothing is touched after Click, so its handler may delete the
    // button. Letting go outside the button raises it without a click.
    SetState(TButtonState::bsUp);
    if (ClientRect().Contains(X, Y))
        Click();
}

void TSpeedButton::Paint() {
    std::uint32_t Flags = DFCS_BUTTONPUSH;
    // Pressed comes before disabled and disabled before hot, so at most one of these flags is set.
    if (FState == TButtonState::bsDown)
        Flags |= DFCS_PUSHED;
    else if (FState == TButtonState::bsDisabled)
        Flags |= DFCS_INACTIVE;
    else if (FMouseInControl)
        Flags |= DFCS_HOT;
    // A flat button shows its frame only while the pointer is over it or it is not in the up
    // state.
    if (FFlat && !FMouseInControl && FState == TButtonState::bsUp)
        Flags |= DFCS_FLAT;
    TRect R = ClientRect();
    DrawFrameControl(Canvas().Handle(), R, DFC_BUTTON, Flags);
}

} // namespace controls
