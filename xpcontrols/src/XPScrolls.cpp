/*
 * Implements a scroll bar that works out its own layout, hit testing, auto-repeat and dragging,
 * and leaves the look of shaft, thumb and buttons to DrawShaft, DrawThumb and DrawButton. Geometry
 * turns range, page and position into pixels, and the rectangles used for painting and for the
 * mouse derive from it or from FBtnSize. Mouse presses, the timer and scroll keys end in ScrollBy,
 * which reports through Scroll before it sets the position. Event handlers may destroy the
 * control, so a TAliveToken is checked before members are touched again.
 */
#include "xpcontrols/XPScrolls.h"

#include <algorithm>
#include <limits>

#include <controls/Input.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPScrollResources.h"

namespace xpcontrols {

using namespace controls;
using canvas::TRect;

namespace {

// Number * Numerator / Denominator rounded half away from zero, in 64 bits (128 inside);
// Denominator must not be 0.
std::int64_t MulDiv64(std::int64_t Number, std::int64_t Numerator, std::int64_t Denominator) {
    // Adding half the divisor to the magnitude before the truncating division gives the rounding:
    // 7 * 1 / 2 is (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4. The sign is put back last.
    __int128 Product = static_cast<__int128>(Number) * Numerator;
    bool Negative = (Product < 0) != (Denominator < 0);
    __int128 A = Product < 0 ? -Product : Product;
    __int128 D = Denominator < 0 ? -static_cast<__int128>(Denominator) : Denominator;
    __int128 Q = (A + D / 2) / D;
    return static_cast<std::int64_t>(Negative ? -Q : Q);
}

std::int32_t Clamp32(std::int64_t V) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Must list the same keys as the cases in KeyDown, or a key would scroll without the closing
// scEndScroll from KeyUp.
bool IsScrollKey(int Key) {
    return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_END || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP ||
           Key == VK_RIGHT || Key == VK_DOWN;
}

} // namespace

TCustomXPScrollBar::TCustomXPScrollBar(TComponent* AOwner)
    : TXPCustomControl(AOwner), FTimer(new TTimer(this)), FArrowImage(std::make_unique<canvas::TPicture>()),
      FButtonImage(std::make_unique<TAlphaBitmap>()), FThumbImage(std::make_unique<TAlphaBitmap>()),
      FShaftImage(std::make_unique<TAlphaBitmap>()) {
    SetParentColor(false);
    FBtnSize = GetScrollBarSize();
    TControl::SetBounds(Left(), Top(), 121, FBtnSize);
    FControlStyle = (FControlStyle | csOpaque | csDisplayDragImage) & ~csSetCaption;
    SetTabStop(true);
    FArrowImage->OnChange = [this](canvas::TPicture&) { ImageChanged(); };
    for (TAlphaBitmap* Image : {FButtonImage.get(), FThumbImage.get(), FShaftImage.get()})
        Image->OnChange = [this](canvas::TGraphic&) { ImageChanged(); };
    FTimer->SetEnabled(false);
    FTimer->OnTimer = [this](TComponent*) { TimerTick(); };
}

TCustomXPScrollBar::~TCustomXPScrollBar() = default;

void TCustomXPScrollBar::ImageChanged() {
    if (FLookAndFeel == TXPLookAndFeel::xlfCustom)
        Invalidate();
}

// An inverted range is refused whole, which keeps FMax - FMin + 1 at 1 or more for the division in
// Geometry. Change is called even when only the range moved.
void TCustomXPScrollBar::SetParams(std::int32_t APosition, std::int32_t AMin, std::int32_t AMax) {
    if ((APosition == FPosition && AMin == FMin && AMax == FMax) || AMax < AMin)
        return;
    FMin = AMin;
    FMax = AMax;
    // The highest position still shows a full page: with 0 to 99 and a page of 25 it is 75. The
    // sum is done in 64 bits because FMax - FPageSize + 1 can leave the 32-bit range.
    FUsedMax = Clamp32(static_cast<std::int64_t>(FMax) - FPageSize + 1);
    FPosition = std::min(std::max(APosition, FMin), FUsedMax);
    TAliveToken Alive(*this);
    Change();
    if (Alive.Alive())
        Invalidate();
}

void TCustomXPScrollBar::SetPageSize(std::int32_t Value) {
    Value = Clamp32(std::clamp<std::int64_t>(Value, 0, static_cast<std::int64_t>(FMax) - FMin + 1));
    if (Value == FPageSize)
        return;
    FPageSize = Value;
    FUsedMax = Clamp32(static_cast<std::int64_t>(FMax) - FPageSize + 1);
    Invalidate();
}

void TCustomXPScrollBar::SetKind(TScrollBarKind Value) {
    if (FKind == Value)
        return;
    FKind = Value;
    // Width and Height change places, so the bar turns and keeps its top left corner; the
    // SetBounds override then recomputes the button size.
    if (!Loading())
        SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TCustomXPScrollBar::SetBelongsToControl(bool Value) {
    if (FBelongsToControl == Value)
        return;
    FBelongsToControl = Value;
    // CreateParams reads this flag only while the window is being made, so the window has to be
    // made again.
    RecreateWnd();
}

void TCustomXPScrollBar::SetShowButtons(bool Value) {
    if (FShowButtons == Value)
        return;
    FShowButtons = Value;
    UpdateButtonSize();
}

void TCustomXPScrollBar::SetLookAndFeel(TXPLookAndFeel Value) {
    if (FLookAndFeel == Value)
        return;
    FLookAndFeel = Value;
    UpdateButtonSize();
    Invalidate();
}

void TCustomXPScrollBar::SetButtonColor(canvas::TColor Value) {
    FButtonColor = Value;
    Invalidate();
}

void TCustomXPScrollBar::SetFrameColor(canvas::TColor Value) {
    FFrameColor = Value;
    Invalidate();
}

void TCustomXPScrollBar::SetHotButtonColor(canvas::TColor Value) {
    FHotButtonColor = Value;
    Invalidate();
}

void TCustomXPScrollBar::SetShaftColor(canvas::TColor Value) {
    FShaftColor = Value;
    Invalidate();
}

void TCustomXPScrollBar::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
    TXPCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    UpdateButtonSize();
}

void TCustomXPScrollBar::CreateHandle() {
    TXPCustomControl::CreateHandle();
    // UpdateButtonSize does nothing without a handle, so sizes set earlier take effect here.
    UpdateButtonSize();
}

void TCustomXPScrollBar::CreateParams(TCreateParams& Params) {
    TXPCustomControl::CreateParams(Params);
    if (GetXPDrawMode() == TXPDrawMode::xdmClassic && !FBelongsToControl)
        Params.ExStyle |= WS_EX_STATICEDGE;
}

void TCustomXPScrollBar::RequestAlign() {
    TXPCustomControl::RequestAlign();
    // FKind is written directly, not through SetKind, which would swap Width and Height under the
    // alignment.
    if (Align() == TAlign::alTop || Align() == TAlign::alBottom)
        FKind = TScrollBarKind::sbHorizontal;
    else if (Align() == TAlign::alLeft || Align() == TAlign::alRight)
        FKind = TScrollBarKind::sbVertical;
}

void TCustomXPScrollBar::ChangeScale(std::int32_t M, std::int32_t D) {
    if (!FBelongsToControl)
        TXPCustomControl::ChangeScale(M, D);
}

bool TCustomXPScrollBar::IsCustomLook() const { return FLookAndFeel != TXPLookAndFeel::xlfNative; }

void TCustomXPScrollBar::UpdateButtonSize() {
    if (!HandleAllocated())
        return;
    std::int32_t W = ClientWidth();
    std::int32_t H = ClientHeight();
    // Hidden buttons give up their room, except on a native bar drawn themed. Otherwise a button
    // is as long as the bar is thick, or half the bar's length when two would not fit: 17 wide and
    // 30 high gives 15, 17 wide and 100 high gives 17.
    if (!FShowButtons && (IsCustomLook() || GetXPDrawMode() != TXPDrawMode::xdmThemed))
        FBtnSize = 0;
    else if (FKind == TScrollBarKind::sbVertical)
        FBtnSize = H < 2 * W ? H / 2 : W;
    else
        FBtnSize = W < 2 * H ? W / 2 : H;
    Invalidate();
}

// Offsets are measured along the bar from its start. For a length of 200, buttons of 17, range 0
// to 99 and page 25, the thumb is 25 * 166 / 100 = 42 after rounding. Position 30 puts it at 17 +
// 30 * 124 / 75 = 67, and the top position 75 at 141, where it ends at 183, flush with the end
// button.
TCustomXPScrollBar::TGeometry TCustomXPScrollBar::Geometry() const {
    bool Vertical = FKind == TScrollBarKind::sbVertical;
    TGeometry G{};
    G.Length = Vertical ? ClientHeight() : ClientWidth();
    G.Across = Vertical ? ClientWidth() : ClientHeight();
    G.Button = FBtnSize;
    std::int64_t Range = static_cast<std::int64_t>(FMax) - FMin + 1;
    G.ThumbSize = std::max(MulDiv64(FPageSize, G.Length - 2 * G.Button, Range), G.Across);
    // The page covers the range, which leaves no travel and would make the divisor below zero.
    if (FUsedMax == FMin)
        G.ThumbStart = G.Button;
    else
        G.ThumbStart =
            G.Button + MulDiv64(static_cast<std::int64_t>(FPosition) - FMin, G.Length - 2 * G.Button - G.ThumbSize,
                                static_cast<std::int64_t>(FUsedMax) - FMin);
    return G;
}

TRect TCustomXPScrollBar::AlongBar(std::int64_t From, std::int64_t To) const {
    if (FKind == TScrollBarKind::sbVertical)
        return {0, Clamp32(From), ClientWidth(), Clamp32(To)};
    return {Clamp32(From), 0, Clamp32(To), ClientHeight()};
}

std::int64_t TCustomXPScrollBar::AlongPointer(std::int32_t X, std::int32_t Y) const {
    return FKind == TScrollBarKind::sbVertical ? Y : X;
}

TRect TCustomXPScrollBar::StartButtonRect() const { return AlongBar(0, FBtnSize); }

TRect TCustomXPScrollBar::EndButtonRect() const {
    TGeometry G = Geometry();
    return AlongBar(G.Length - G.Button, G.Length);
}

TRect TCustomXPScrollBar::ThumbRect() const {
    TGeometry G = Geometry();
    return AlongBar(G.ThumbStart, G.ThumbStart + G.ThumbSize);
}

TRect TCustomXPScrollBar::BeforeThumbRect() const {
    TGeometry G = Geometry();
    return AlongBar(G.Button, G.ThumbStart);
}

TRect TCustomXPScrollBar::AfterThumbRect() const {
    TGeometry G = Geometry();
    return AlongBar(G.ThumbStart + G.ThumbSize, G.Length - G.Button);
}

// Finds the element under the pointer and, while a button or shaft press is held, runs or pauses
// the repeat: leaving the pressed rectangle stops the timer, and coming back restarts it with an
// immediate step.
void TCustomXPScrollBar::UpdateHotElement(std::int32_t X, std::int32_t Y) {
    struct TCandidate {
        TXPScrollElem Element;
        TRect Rect;
    };
    // The first match wins. On a very short bar the thumb's minimum length can exceed the track,
    // so the rectangles overlap and the buttons take precedence.
    const TCandidate Candidates[] = {{TXPScrollElem::pseStartButton, StartButtonRect()},
                                     {TXPScrollElem::pseEndButton, EndButtonRect()},
                                     {TXPScrollElem::pseBeforeThumb, BeforeThumbRect()},
                                     {TXPScrollElem::pseAfterThumb, AfterThumbRect()},
                                     {TXPScrollElem::pseThumb, ThumbRect()}};
    HotXPScrollElem = TXPScrollElem::pseNone;
    for (const TCandidate& C : Candidates) {
        if (C.Rect.Contains(X, Y)) {
            HotXPScrollElem = C.Element;
            break;
        }
    }
    Invalidate();
    if (PressedXPScrollElem == TXPScrollElem::pseThumb)
        return;
    bool Repeat = PressedXPScrollElem != TXPScrollElem::pseNone && FGetRectFunc != nullptr &&
                  (this->*FGetRectFunc)().Contains(X, Y);
    FTimer->SetEnabled(Repeat);
    if (!Repeat)
        return;
    TAliveToken Alive(*this);
    TimerTick();
    // Set after the tick because ScrollBy puts the interval to 30: the first repeat waits 200,
    // later ones 30.
    if (Alive.Alive())
        FTimer->SetInterval(200);
}

void TCustomXPScrollBar::UpdateHotElementAtCursor() {
    TPoint P = ScreenToClient(GetCursorPos());
    UpdateHotElement(P.X, P.Y);
}

void TCustomXPScrollBar::TimerTick() { ScrollBy(FTimerCode); }

void TCustomXPScrollBar::ScrollBy(TScrollCode Code) {
    FTimer->SetInterval(30);
    std::int64_t Pos = FPosition;
    switch (Code) {
    case TScrollCode::scLineUp:
        Pos -= FSmallChange;
        break;
    case TScrollCode::scLineDown:
        Pos += FSmallChange;
        break;
    case TScrollCode::scPageUp:
        Pos -= FLargeChange;
        break;
    case TScrollCode::scPageDown:
        Pos += FLargeChange;
        break;
    case TScrollCode::scTop:
        Pos = FMin;
        break;
    case TScrollCode::scBottom:
        Pos = FUsedMax;
        break;
    // Codes such as scTrack, scPosition and scEndScroll ask for no step, so the handler is told
    // the current position.
    default:
        break;
    }
    auto NewPos = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(Pos, FMin), FUsedMax));
    TAliveToken Alive(*this);
    // NewPos goes by reference, so an OnScroll handler can alter the position that SetPosition
    // receives.
    Scroll(Code, NewPos);
    if (Alive.Alive())
        SetPosition(NewPos);
}

void TCustomXPScrollBar::Change() {
    TAliveToken Alive(*this);
    Changed();
    if (Alive.Alive() && OnChange)
        OnChange(this);
}

void TCustomXPScrollBar::Scroll(TScrollCode Code, std::int32_t& Position) {
    if (OnScroll)
        OnScroll(this, Code, Position);
}

void TCustomXPScrollBar::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TAliveToken Alive(*this);
    TXPCustomControl::MouseDown(Button, Shift, X, Y);
    if (!Alive.Alive() || Button != TMouseButton::mbLeft)
        return;
    auto* OwnerControl = dynamic_cast<TWinControl*>(Owner());
    if (FBelongsToControl && OwnerControl != nullptr) {
        if (OwnerControl->CanFocus())
            OwnerControl->SetFocus();
    } else if (CanFocus()) {
        SetFocus();
    }
    // Focus changes can run handlers that destroy this control.
    if (!Alive.Alive())
        return;
    SetMouseCapture(true);
    struct TButtonAction {
        TRect (TCustomXPScrollBar::*Rect)() const;
        TScrollCode Code;
        TXPScrollElem Element;
    };
    static constexpr TButtonAction Actions[] = {
        {&TCustomXPScrollBar::StartButtonRect, TScrollCode::scLineUp, TXPScrollElem::pseStartButton},
        {&TCustomXPScrollBar::EndButtonRect, TScrollCode::scLineDown, TXPScrollElem::pseEndButton},
        {&TCustomXPScrollBar::BeforeThumbRect, TScrollCode::scPageUp, TXPScrollElem::pseBeforeThumb},
        {&TCustomXPScrollBar::AfterThumbRect, TScrollCode::scPageDown, TXPScrollElem::pseAfterThumb}};
    // The thumb is assumed, and stands when none of the four rectangles holds the pointer.
    PressedXPScrollElem = TXPScrollElem::pseThumb;
    for (const TButtonAction& A : Actions) {
        if ((this->*A.Rect)().Contains(X, Y)) {
            FTimerCode = A.Code;
            FGetRectFunc = A.Rect;
            PressedXPScrollElem = A.Element;
            break;
        }
    }
    if (PressedXPScrollElem == TXPScrollElem::pseThumb) {
        TGeometry G = Geometry();
        // Holds the pointer position at which the thumb would touch the start button, which keeps
        // the grab point fixed while dragging: thumb at 67, buttons of 17 and a press at 80 give
        // 30.
        TrackThumbStart = G.Button + AlongPointer(X, Y) - G.ThumbStart;
        TrackThumbSize = G.ThumbSize;
    }
    // Comes last because it reads PressedXPScrollElem and FGetRectFunc to make the first step and
    // start the timer.
    UpdateHotElement(X, Y);
}

void TCustomXPScrollBar::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TAliveToken Alive(*this);
    TXPCustomControl::MouseMove(Shift, X, Y);
    if (!Alive.Alive())
        return;
    UpdateHotElement(X, Y);
    if (!Alive.Alive() || PressedXPScrollElem != TXPScrollElem::pseThumb)
        return;
    TGeometry G = Geometry();
    TrackThumbSize = G.ThumbSize;
    std::int64_t Track = G.Length - (2 * G.Button + G.ThumbSize);
    // Reverses the mapping in Geometry. With a track of 124, FMin 0, FUsedMax 75 and a grab value
    // of 30, the pointer at 110 gives 80 * 75 / 124 = 48. A track of 0 would be a division by
    // zero, so it yields FMin.
    std::int64_t NewPos = Track == 0 ? FMin
                                     : FMin + MulDiv64(AlongPointer(X, Y) - TrackThumbStart,
                                                       static_cast<std::int64_t>(FUsedMax) - FMin, Track);
    std::int32_t Old = FPosition;
    SetPosition(Clamp32(NewPos));
    if (Alive.Alive() && FPosition != Old)
        ScrollBy(TScrollCode::scTrack);
}

void TCustomXPScrollBar::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TAliveToken Alive(*this);
    if (Button == TMouseButton::mbLeft) {
        SetMouseCapture(false);
        // Handlers depend on this order: scPosition closes a drag while the thumb still counts as
        // pressed, then the press is cleared, then scEndScroll follows.
        if (PressedXPScrollElem == TXPScrollElem::pseThumb)
            ScrollBy(TScrollCode::scPosition);
        if (!Alive.Alive())
            return;
        PressedXPScrollElem = TXPScrollElem::pseNone;
        FGetRectFunc = nullptr;
        // With no element pressed this stops the timer and calls no scroll handler.
        UpdateHotElement(X, Y);
        ScrollBy(TScrollCode::scEndScroll);
        if (!Alive.Alive())
            return;
    }
    TXPCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomXPScrollBar::KeyDown(int& Key, TShiftState Shift) {
    switch (Key) {
    case VK_PRIOR:
        ScrollBy(TScrollCode::scPageUp);
        return;
    case VK_NEXT:
        ScrollBy(TScrollCode::scPageDown);
        return;
    case VK_END:
        ScrollBy(TScrollCode::scBottom);
        return;
    case VK_HOME:
        ScrollBy(TScrollCode::scTop);
        return;
    case VK_LEFT:
    case VK_UP:
        ScrollBy(TScrollCode::scLineUp);
        return;
    case VK_RIGHT:
    case VK_DOWN:
        ScrollBy(TScrollCode::scLineDown);
        return;
    default:
        TXPCustomControl::KeyDown(Key, Shift);
    }
}

void TCustomXPScrollBar::KeyUp(int& Key, TShiftState Shift) {
    // Copied first, as the inherited method takes Key by reference and may change it.
    int Pressed = Key;
    TAliveToken Alive(*this);
    TXPCustomControl::KeyUp(Key, Shift);
    if (Alive.Alive() && IsScrollKey(Pressed))
        ScrollBy(TScrollCode::scEndScroll);
}

void TCustomXPScrollBar::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        TXPCustomControl::Dispatch(Message);
        // Tells the dialog manager to leave the arrow keys to this control, added to whatever the
        // inherited answer holds.
        Message.Result |= DLGC_WANTARROWS;
        return;
    // Windows sends this in place of the second button press of a double click, so it is replayed
    // as up and down; the second quick click then counts as a fresh press.
    case WM_LBUTTONDBLCLK: {
        TAliveToken Alive(*this);
        Perform(WM_LBUTTONUP, Message.WParam, Message.LParam);
        if (Alive.Alive())
            Perform(WM_LBUTTONDOWN, Message.WParam, Message.LParam);
        if (Alive.Alive())
            TXPCustomControl::Dispatch(Message);
        return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
        TAliveToken Alive(*this);
        TXPCustomControl::Dispatch(Message);
        if (Alive.Alive())
            UpdateHotElementAtCursor();
        return;
    }
    case CM_ENABLEDCHANGED:
        TXPCustomControl::Dispatch(Message);
        Invalidate();
        return;
    default:
        TXPCustomControl::Dispatch(Message);
    }
}

// Disabled beats pressed and pressed beats hot: 3, 2, 1, and 0 for none of them. A pressed thumb
// in classic mode reports 1 instead of 2.
int TCustomXPScrollBar::ElementState(TXPScrollElem Element) const {
    if (!Enabled())
        return 3;
    if (Element == PressedXPScrollElem)
        return Element == TXPScrollElem::pseThumb && GetXPDrawMode() == TXPDrawMode::xdmClassic ? 1 : 2;
    if (Element == HotXPScrollElem)
        return 1;
    return 0;
}

// Buttons are painted after the thumb, so they cover it where a very short bar makes them overlap,
// in line with the hit test order.
void TCustomXPScrollBar::Paint() {
    bool Vertical = FKind == TScrollBarKind::sbVertical;
    DrawShaft(BeforeThumbRect(), ElementState(TXPScrollElem::pseBeforeThumb));
    DrawShaft(AfterThumbRect(), ElementState(TXPScrollElem::pseAfterThumb));
    DrawThumb(ThumbRect(), ElementState(TXPScrollElem::pseThumb));
    if (FShowButtons) {
        DrawButton(StartButtonRect(), ElementState(TXPScrollElem::pseStartButton), true, Vertical ? 0 : 8);
        DrawButton(EndButtonRect(), ElementState(TXPScrollElem::pseEndButton), false, Vertical ? 4 : 12);
    }
}

} // namespace xpcontrols
