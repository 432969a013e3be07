/*
 * Gives controls their geometry, inherited colour and font, dragging and message handling. Perform
 * wraps a message and sends it through WindowProc to WndProc, which lets DragMouse take it before
 * Dispatch turns it into virtual calls and events. Property setters store the value and then
 * announce it with a CM_ message, whose handler repaints and, for colour and font, tells the
 * children. Controls without a window depend on their parent for repainting, alignment and mouse
 * capture.
 */
#include "controls/Control.h"

#include <algorithm>
#include <cstdlib>

#include <tuple>

#include "Desktop.h"
#include "controls/FormReader.h"
#include "controls/Input.h"
#include "controls/Menus.h"
#include "controls/WinControl.h"

namespace controls {

namespace {

// V * M / D rounded half away from zero, as the system's MulDiv.
std::int32_t Scale(std::int32_t V, std::int32_t M, std::int32_t D) {
    // A zero divisor leaves the value as it is.
    if (D == 0)
        return V;
    std::int64_t P = static_cast<std::int64_t>(V) * M;
    // Half the divisor is added to the magnitude and the sign put back afterwards: 5 * 3 / 2 gives
    // (15 + 1) / 2 = 8, and -5 gives -8. The product is 64-bit, so it cannot overflow.
    std::int64_t Half = (D < 0 ? -static_cast<std::int64_t>(D) : D) / 2;
    std::int64_t Q =
        ((P < 0) != (D < 0)) ? -((std::llabs(P) + Half) / std::llabs(D)) : (std::llabs(P) + Half) / std::llabs(D);
    return static_cast<std::int32_t>(Q);
}

} // namespace

TShiftState KeysToShiftState(WPARAM Keys) {
    TShiftState S = 0;
    if (Keys & MK_SHIFT)
        S |= ssShift;
    if (Keys & MK_CONTROL)
        S |= ssCtrl;
    if (Keys & MK_LBUTTON)
        S |= ssLeft;
    if (Keys & MK_RBUTTON)
        S |= ssRight;
    if (Keys & MK_MBUTTON)
        S |= ssMiddle;
    // The mouse key flags have no bit for Alt, so it is read from the desktop's key table.
    if (detail::Desktop().Keys[VK_MENU])
        S |= ssAlt;
    return S;
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
    // Messages enter through this replaceable member, so assigning another function intercepts
    // them before WndProc. The lambda holds this, which ties it to this one object.
    WindowProc = [this](TMessage& M) { WndProc(M); };
}

TControl::~TControl() {
    if (FPopupMenu != nullptr)
        RemoveFreeNotification(FPopupMenu);
    if (FParent != nullptr)
        FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
    if (AParent == FParent)
        return;
    if (AParent == this)
        throw std::invalid_argument("A control cannot be its own parent");
    // The old parent lets go before the new one takes the control, so it is never in two child
    // lists. A null parent just detaches it.
    if (FParent != nullptr)
        FParent->RemoveControl(this);
    if (AParent != nullptr)
        AParent->InsertControl(this);
}

void TControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (FConstraints.MaxWidth > 0)
        AWidth = std::min(AWidth, FConstraints.MaxWidth);
    if (FConstraints.MaxHeight > 0)
        AHeight = std::min(AHeight, FConstraints.MaxHeight);
    // Minimums are applied after maximums and win a conflict: width 50 with maximum 40 and minimum
    // 60 ends as 60. A maximum of 0 or less means no limit.
    AWidth = std::max(AWidth, FConstraints.MinWidth);
    AHeight = std::max(AHeight, FConstraints.MinHeight);
    // Compared after clamping, so a request that the constraints reduce to the present bounds
    // causes no repaint or realignment.
    if (std::tie(ALeft, ATop, AWidth, AHeight) == std::tie(FLeft, FTop, FWidth, FHeight))
        return;
    // Invalidated once with the old bounds and once with the new, so that both the uncovered and
    // the newly covered area are repainted.
    InvalidateControl();
    FLeft = ALeft;
    FTop = ATop;
    FWidth = AWidth;
    FHeight = AHeight;
    BoundsChanged();
    InvalidateControl();
    if (FAlign != TAlign::alNone)
        RequestAlign();
}

TRect TControl::ClientRect() const { return {0, 0, FWidth, FHeight}; }

TPoint TControl::ClientOrigin() const {
    if (FParent == nullptr)
        return {FLeft, FTop};
    // Origins add up along the parent chain; without a parent, Left and Top already are screen
    // coordinates.
    TPoint P = FParent->ClientOrigin();
    return {P.X + FLeft, P.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint P) const {
    TPoint O = ClientOrigin();
    return {P.X + O.X, P.Y + O.Y};
}

TPoint TControl::ScreenToClient(TPoint P) const {
    TPoint O = ClientOrigin();
    return {P.X - O.X, P.Y - O.Y};
}

void TControl::SetVisible(bool Value) {
    if (FVisible == Value)
        return;
    // InvalidateControl skips hidden controls outside design mode, so this call does the work when
    // hiding and the one after the change does it when showing.
    InvalidateControl();
    FVisible = Value;
    Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
    InvalidateControl();
    if (FAlign != TAlign::alNone)
        RequestAlign();
}

bool TControl::Showing() const {
    // One hidden ancestor is enough to make the control not showing, whatever its own flag says.
    for (const TControl* C = this; C != nullptr; C = C->FParent)
        if (!C->FVisible)
            return false;
    return true;
}

void TControl::SetEnabled(bool Value) {
    if (FEnabled == Value)
        return;
    FEnabled = Value;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
    // Setting a colour ends inheritance from the parent, even when the colour itself does not
    // change.
    FParentColor = false;
    if (FColor == Value)
        return;
    FColor = Value;
    Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
    FParentColor = Value;
    // Switching inheritance on fetches the parent's colour at once; switching it off keeps the
    // present colour.
    if (Value && FParent != nullptr)
        Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetFont(const canvas::TFont& Value) {
    // As with SetColor, an explicit font ends inheritance before the equality test.
    FParentFont = false;
    if (FFont == Value)
        return;
    FFont = Value;
    Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
    FParentFont = Value;
    if (Value && FParent != nullptr)
        Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetCursor(int Value) {
    if (FCursor == Value)
        return;
    FCursor = Value;
    Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
    if (FPopupMenu != nullptr)
        RemoveFreeNotification(FPopupMenu);
    FPopupMenu = Value;
    if (Value != nullptr)
        FreeNotification(Value);
}

TPopupMenu* TControl::GetPopupMenu() { return FPopupMenu; }

void TControl::SetAlign(TAlign Value) {
    if (FAlign == Value)
        return;
    FAlign = Value;
    RequestAlign();
}

void TControl::SetText(const std::u16string& Value) {
    if (FText == Value)
        return;
    FText = Value;
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::UpdateAnchorRules() {
    if (FParent != nullptr)
        FParent->UpdateControlOriginalParentSize(this, FAnchorParentSize);
}

void TControl::ReadState(TReader& Reader) {
    FControlState |= csReadingState;
    try {
        // The parent comes first, so the data read next is applied to a control that already has
        // its place in the tree.
        if (Reader.Parent() != nullptr)
            SetParent(Reader.Parent());
        TComponent::ReadState(Reader);
    } catch (...) {
        // csReadingState must not outlast the read, so it is cleared on the failure path too.
        FControlState &= ~csReadingState;
        throw;
    }
    FControlState &= ~csReadingState;
}

void TControl::Loaded() {
    TComponent::Loaded();
    UpdateAnchorRules();
}

void TControl::ScaleBy(std::int32_t M, std::int32_t D) { ChangeScale(M, D); }

// Scales what the scaling flags name (all of it outside loading). A size is the scaled far edge
// minus the scaled near edge, so neighbouring controls stay flush; fixed sizes stay.
void TControl::ChangeScale(std::int32_t M, std::int32_t D) {
    if (M == D || D == 0) {
        FScalingFlags = 0;
        return;
    }
    // While loading, only the parts flagged in FScalingFlags are scaled.
    const TScalingFlags Flags = Loading() ? FScalingFlags : (sfLeft | sfTop | sfWidth | sfHeight | sfFont);
    const std::int32_t X = (Flags & sfLeft) ? Scale(FLeft, M, D) : FLeft;
    const std::int32_t Y = (Flags & sfTop) ? Scale(FTop, M, D) : FTop;
    std::int32_t W = FWidth, H = FHeight;
    // With Left 3, Width 5 and a scale of 3 / 2, X becomes 5 and the far edge 8 becomes 12, so W
    // is 7 and a neighbour at 8 also moves to 12. Scaling the width alone would give 8 and overlap
    // it by a pixel.
    if ((Flags & sfWidth) && !(FControlStyle & csFixedWidth))
        W = (Flags & sfLeft) ? Scale(FLeft + FWidth, M, D) - X : Scale(FWidth, M, D);
    if ((Flags & sfHeight) && !(FControlStyle & csFixedHeight))
        H = (Flags & sfTop) ? Scale(FTop + FHeight, M, D) - Y : Scale(FHeight, M, D);
    // Must precede SetBounds, which would otherwise clamp the new size to the old limits. Limits
    // of 0 stay 0 and so remain switched off.
    for (std::int32_t* V : {&FConstraints.MinWidth, &FConstraints.MinHeight, &FConstraints.MaxWidth,
                            &FConstraints.MaxHeight, &FMargins.Left, &FMargins.Top, &FMargins.Right, &FMargins.Bottom})
        *V = Scale(*V, M, D);
    SetBounds(X, Y, W, H);
    if (Flags & (sfLeft | sfWidth))
        FAnchorParentSize.cx = Scale(FAnchorParentSize.cx, M, D);
    if (Flags & (sfTop | sfHeight))
        FAnchorParentSize.cy = Scale(FAnchorParentSize.cy, M, D);
    // An inherited font is left alone, since it comes from the parent through
    // CM_PARENTFONTCHANGED.
    if (!FParentFont && (Flags & sfFont)) {
        canvas::TFont F = FFont;
        F.Height = Scale(F.Height, M, D);
        SetFont(F);
        FParentFont = false;
    }
    // The flags serve one scaling only, so a second call during loading does not scale the same
    // values again.
    FScalingFlags = 0;
}

void TControl::Invalidate() { InvalidateControl(); }

void TControl::Update() {
    if (FParent != nullptr)
        FParent->Update();
}

void TControl::Repaint() {
    // Invalidate only marks the area; Update then asks the parent chain to act on it now.
    Invalidate();
    Update();
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
    TMessage M{Msg, WParam, LParam, 0};
    WindowProc(M);
    return M.Result;
}

void TControl::WndProc(TMessage& Message) {
    // Without csDoubleClicks the second press counts as an ordinary one, so fast clicking yields a
    // Click for each press.
    if (Message.Msg == WM_LBUTTONDBLCLK && (FControlStyle & csDoubleClicks) == 0)
        Message.Msg = WM_LBUTTONDOWN;
    if (DragMouse(Message))
        return;
    Dispatch(Message);
}

void TControl::BeginDrag(bool Immediate, std::int32_t Threshold) {
    if (FDragState == TDragState::Dragging)
        return;
    // A negative threshold selects 5 pixels. The drag stays pending until the mouse has moved that
    // far, unless Immediate starts it here.
    FDragThreshold = Threshold < 0 ? 5 : Threshold;
    FDragStart = GetCursorPos();
    FDragState = TDragState::Pending;
    // Capture keeps mouse messages coming when the pointer leaves the control; EndDrag gives it up
    // again.
    SetMouseCapture(true);
    if (Immediate)
        StartDragging();
}

void TControl::StartDragging() {
    FDragState = TDragState::Dragging;
    if (OnStartDrag)
        OnStartDrag(this);
}

void TControl::EndDrag(bool Drop) {
    if (FDragState == TDragState::None)
        return;
    bool WasDragging = FDragState == TDragState::Dragging;
    // The state is reset before capture is released and the event runs, so a nested EndDrag
    // returns at once and the handler may begin a new drag.
    FDragState = TDragState::None;
    SetMouseCapture(false);
    // A drag that never got past pending ends silently, without OnEndDrag.
    if (!WasDragging || !OnEndDrag)
        return;
    TPoint Screen = GetCursorPos();
    // A cancelled drag, or a drop on no known control, reports a null target and the point 0, 0.
    // Otherwise the point is in the target's client coordinates.
    TComponent* Target = Drop ? detail::FindControl(WindowFromPoint(Screen)) : nullptr;
    TPoint P = Target != nullptr ? static_cast<TControl*>(Target)->ScreenToClient(Screen) : TPoint{};
    OnEndDrag(this, Target, P.X, P.Y);
}

// Returns true when the message belongs to the drag and must not reach Dispatch.
bool TControl::DragMouse(const TMessage& Message) {
    if (Message.Msg == WM_LBUTTONDOWN && FDragMode == TDragMode::dmAutomatic && !Designing() &&
        FDragState == TDragState::None) {
        // Automatic mode starts dragging on the press itself and swallows it, so no MouseDown or
        // Click follows from that press.
        BeginDrag(true);
        return true;
    }
    if (FDragState == TDragState::None)
        return false;
    if (Message.Msg == WM_MOUSEMOVE && FDragState == TDragState::Pending) {
        TPoint P = GetCursorPos();
        // Either axis is enough: with a threshold of 5 and a start at X 100, 104 is still pending
        // and 105 starts the drag. The move is still dispatched.
        if (std::abs(P.X - FDragStart.X) >= FDragThreshold || std::abs(P.Y - FDragStart.Y) >= FDragThreshold)
            StartDragging();
        return false;
    }
    if (Message.Msg == WM_LBUTTONUP) {
        // Read before EndDrag resets the state. A release while pending returns false, so it still
        // works as a normal click.
        bool WasDragging = FDragState == TDragState::Dragging;
        EndDrag(true);
        return WasDragging;
    }
    return FDragState == TDragState::Dragging && Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST;
}

void TControl::Dispatch(TMessage& Message) {
    TShiftState Keys = KeysToShiftState(Message.WParam);
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        if (FControlStyle & csCaptureMouse)
            SetMouseCapture(true);
        // Only arms the click; the matching button release decides whether Click is called.
        if (FControlStyle & csClickEvents)
            FControlState |= csClicked;
        DoMouseDown(Message, TMouseButton::mbLeft, 0);
        return;
    case WM_LBUTTONDBLCLK: {
        // DblClick may run a handler that deletes this control, so the token is asked before any
        // further member is used. This branch does not set csClicked, so the release that follows
        // brings no extra Click.
        TAliveToken Alive(*this);
        if (FControlStyle & csCaptureMouse)
            SetMouseCapture(true);
        if (FControlStyle & csClickEvents)
            DblClick();
        if (Alive.Alive())
            DoMouseDown(Message, TMouseButton::mbLeft, ssDouble);
        return;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        DoMouseDown(Message, TMouseButton::mbRight, Message.Msg == WM_RBUTTONDBLCLK ? ssDouble : 0);
        return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        DoMouseDown(Message, TMouseButton::mbMiddle, Message.Msg == WM_MBUTTONDBLCLK ? ssDouble : 0);
        return;
    case WM_LBUTTONUP: {
        TAliveToken Alive(*this);
        if (FControlStyle & csCaptureMouse)
            SetMouseCapture(false);
        if (FControlState & csClicked) {
            // Cleared before Click runs, so the press is used up even when the release falls
            // outside the client area and cancels the click.
            FControlState &= ~csClicked;
            TPoint P = LParamPoint(Message.LParam);
            if (ClientRect().Contains(P.X, P.Y))
                Click();
        }
        // The click handler may have destroyed the control, in which case MouseUp is left out.
        if (Alive.Alive())
            DoMouseUp(Message, TMouseButton::mbLeft);
        return;
    }
    case WM_RBUTTONUP:
        DoMouseUp(Message, TMouseButton::mbRight);
        return;
    case WM_MBUTTONUP:
        DoMouseUp(Message, TMouseButton::mbMiddle);
        return;
    case WM_MOUSEMOVE:
        MouseMove(Keys, LParamX(Message.LParam), LParamY(Message.LParam));
        return;
    case WM_MOUSEWHEEL: {
        // The high word is a signed distance, so it goes through int16_t: 0xFF88 becomes -120
        // instead of 65416. The low word holds the key flags.
        int Delta = static_cast<std::int16_t>((Message.WParam >> 16) & 0xFFFF);
        if (DoMouseWheel(KeysToShiftState(Message.WParam & 0xFFFF), Delta, LParamPoint(Message.LParam))) {
            Message.Result = 1;
            return;
        }
        // An unhandled wheel message climbs parent by parent until one handles it, and that result
        // is passed back down.
        if (FParent != nullptr)
            Message.Result = FParent->Perform(WM_MOUSEWHEEL, Message.WParam, Message.LParam);
        return;
    }
    case WM_CONTEXTMENU: {
        TPopupMenu* Menu = GetPopupMenu();
        if (Menu != nullptr && Menu->AutoPopup()) {
            TPoint P = LParamPoint(Message.LParam);
            // The menu learns which control opened it before it appears. Without a menu that pops
            // up automatically, the message goes on to DefaultHandler.
            Menu->SetPopupComponent(this);
            Menu->Popup(P.X, P.Y);
            Message.Result = 1;
            return;
        }
        break;
    }
    case CM_MOUSEENTER:
        if (OnMouseEnter)
            OnMouseEnter(this);
        return;
    case CM_MOUSELEAVE:
        if (OnMouseLeave)
            OnMouseLeave(this);
        return;
    case CM_PARENTCOLORCHANGED:
        if (FParentColor && FParent != nullptr) {
            // Assigned directly, because SetColor would switch inheritance off.
            FColor = FParent->Color();
            Perform(CM_COLORCHANGED, 0, 0);
            // Handling CM_COLORCHANGED may have gone through SetColor, which clears the flag, so
            // inheritance is switched on again.
            FParentColor = true;
        }
        return;
    case CM_PARENTFONTCHANGED:
        if (FParentFont && FParent != nullptr) {
            FFont = FParent->Font();
            Perform(CM_FONTCHANGED, 0, 0);
        }
        return;
    case CM_COLORCHANGED:
        Invalidate();
        // Each child that inherits its colour takes the new one and raises CM_COLORCHANGED itself,
        // so the change runs down the tree and stops at children with their own colour.
        SendToChildren(CM_PARENTCOLORCHANGED);
        return;
    case CM_FONTCHANGED:
        Invalidate();
        SendToChildren(CM_PARENTFONTCHANGED);
        return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
        Invalidate();
        return;
    default:
        break;
    }
    DefaultHandler(Message);
}

void TControl::DefaultHandler(TMessage& Message) { std::ignore = Message; }

void TControl::DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Extra) {
    MouseDown(Button, KeysToShiftState(Message.WParam) | Extra, LParamX(Message.LParam), LParamY(Message.LParam));
}

void TControl::DoMouseUp(TMessage& Message, TMouseButton Button) {
    MouseUp(Button, KeysToShiftState(Message.WParam), LParamX(Message.LParam), LParamY(Message.LParam));
}

bool TControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
    // Stays false without a handler, which makes Dispatch offer the message to the parent.
    bool Handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    return Handled;
}

void TControl::RequestAlign() {
    if (FParent != nullptr)
        FParent->AlignControls();
}

void TControl::Click() {
    if (OnClick)
        OnClick(this);
}

void TControl::DblClick() {
    if (OnDblClick)
        OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Changed() {}

void TControl::BoundsChanged() {}

void TControl::InvalidateControl() {
    // A control paints on its parent's area, so its bounds are invalidated there. Hidden controls
    // count only in design mode.
    if (FParent != nullptr && (FVisible || Designing())) {
        TRect R = BoundsRect();
        FParent->InvalidateRect(&R);
    }
}

void TControl::SendToChildren(UINT Msg) {
    auto* Win = dynamic_cast<TWinControl*>(this);
    if (Win == nullptr)
        return;
    // Iterates over a copy, because a child's handler may change the list of controls.
    for (TControl* Child : std::vector<TControl*>(Win->Controls()))
        Child->Perform(Msg, 0, 0);
}

bool TControl::MouseCapture() const {
    // Capture belongs to window handles, so a control without its own window answers false here
    // even while its parent holds capture for it.
    const auto* Win = dynamic_cast<const TWinControl*>(this);
    return Win != nullptr && Win->HandleAllocated() &&
           detail::Desktop().Capture == const_cast<TWinControl*>(Win)->Handle();
}

void TControl::SetMouseCapture(bool Value) {
    auto* Win = dynamic_cast<TWinControl*>(this);
    // A control without a window borrows its parent's handle; with neither, the request is
    // dropped.
    if (Win == nullptr)
        Win = FParent;
    if (Win == nullptr)
        return;
    // Release happens only if the control's own window, or the borrowed parent window, holds
    // capture, so another window's capture is left alone.
    if (Value)
        SetCapture(Win->Handle());
    else if (MouseCapture() || (Win != this && detail::Desktop().Capture == Win->Handle()))
        ReleaseCapture();
}

} // namespace controls
