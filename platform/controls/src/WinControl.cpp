/*
 * Implements controls that own a window: handle creation and destruction, the child list, layout,
 * focus, message routing, painting and printing. StaticWndProc passes window messages to
 * WindowProc; Dispatch handles them or forwards mouse input to graphic children, and
 * DefaultHandler supplies the standard frame, erase and print behaviour. Creation registers the
 * control in the shared desktop state, and DestroyWnd removes it again. FParams keeps the styles
 * of the live window, FClientArea its inner rectangle, and FUpdateRgn the area still to be
 * painted.
 */
#include "controls/WinControl.h"

#include <algorithm>
#include <utility>

#include "Desktop.h"
#include "controls/Application.h"
#include "controls/ClassicDraw.h"
#include "controls/Forms.h"
#include "controls/GraphicControl.h"
#include "controls/Input.h"
#include "controls/ModelRoutines.h"
#include "controls/Painting.h"

namespace controls {

namespace {

// The frame's width on each side from the border styles.
std::int32_t FrameWidth(const TCreateParams& P) {
    // The styles add up: a border with a client edge takes 1 + 2 = 3 pixels on each side.
    std::int32_t W = 0;
    if (P.Style & WS_BORDER)
        W += 1;
    if (P.ExStyle & WS_EX_CLIENTEDGE)
        W += 2;
    if (P.ExStyle & WS_EX_STATICEDGE)
        W += 1;
    return W;
}

} // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
    // Set first, because it keeps Handle from creating a new window and RemoveControl from sending
    // change messages during the teardown.
    SetComponentState(csDestroying, true);
    // A replaced WindowProc may belong to code already gone; the last messages go to our own.
    WindowProc = [this](TMessage& M) { WndProc(M); };
    // The loop ends only because a deleted child takes itself out of FControls, so the last
    // element is read anew on each turn.
    while (!FControls.empty()) {
        TControl* Last = FControls.back();
        delete Last;
    }
    DestroyHandle();
}

HWND TWinControl::Handle() {
    // During destruction the result may be 0, since no new window is made then.
    if (FHandle == 0 && !Destroying())
        CreateHandle();
    return FHandle;
}

void TWinControl::CreateHandle() {
    if (FHandle == 0)
        CreateWnd();
}

void TWinControl::CreateParams(TCreateParams& Params) {
    Params = {};
    Params.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (Parent() != nullptr)
        Params.Style |= WS_CHILD;
    if (FTabStop)
        Params.Style |= WS_TABSTOP;
    if (!Enabled())
        Params.Style |= WS_DISABLED;
    if (Visible())
        Params.Style |= WS_VISIBLE;
    Params.WindowClassStyle = CS_VREDRAW | CS_HREDRAW;
    if (FControlStyle & csDoubleClicks)
        Params.WindowClassStyle |= CS_DBLCLKS;
    Params.Bounds = BoundsRect();
}

void TWinControl::CreateWnd() {
    if (Parent() != nullptr)
        Parent()->HandleNeeded();
    // The result is kept in FParams because invalidation, frame drawing and the painter read the
    // styles from there later.
    CreateParams(FParams);
    FHandle = winmsg::CreateMessageWindow(&StaticWndProc, this);
    if (FHandle == 0)
        throw std::runtime_error("Error creating window");
    auto& D = detail::Desktop();
    D.Windows[FHandle] = this;
    // Only a control without a parent gets a drawing surface; its descendants draw on that one at
    // an offset.
    if (Parent() == nullptr) {
        D.TopLevels.push_back(this);
        D.Surfaces[this] = canvas::TBitmap32(Width(), Height(), canvas::RgbToPixel(canvas::clBlack));
    }
    // Must come before InvalidateRect, which clips to ClientRect, and that reads FClientArea as
    // soon as a handle exists.
    UpdateClientArea();
    FFrameNeeded = true;
    InvalidateRect(nullptr);
    detail::SendTo(this, WM_CREATE, 0, 0);
    for (TControl* Child : std::vector<TControl*>(FControls))
        if (auto* W = dynamic_cast<TWinControl*>(Child))
            W->HandleNeeded();
}

void TWinControl::DestroyWnd() {
    // Child windows go first, while this control's window and surface still exist.
    for (TControl* Child : FControls)
        if (auto* W = dynamic_cast<TWinControl*>(Child))
            W->DestroyHandle();
    HWND H = FHandle;
    // Sent while the handle is still registered, so a handler can use the window for the last
    // time.
    detail::SendTo(this, WM_DESTROY, 0, 0);
    auto& D = detail::Desktop();
    // The desktop must not keep capture, focus or hover pointing at a window that is about to
    // vanish.
    if (D.Capture == H)
        D.Capture = 0;
    if (D.Focus == H)
        D.Focus = 0;
    if (D.Hover == this)
        D.Hover = nullptr;
    D.Windows.erase(H);
    std::erase(D.TopLevels, this);
    D.Surfaces.erase(this);
    winmsg::DestroyWindow(H);
    FHandle = 0;
    FUpdateRgn = {};
}

void TWinControl::DestroyHandle() {
    if (FHandle == 0)
        return;
    FControlState |= csDestroyingHandle;
    DestroyWnd();
    FControlState &= ~csDestroyingHandle;
}

void TWinControl::RecreateWnd() {
    // Without a handle there is nothing to rebuild; the next CreateWnd calls CreateParams afresh
    // anyway.
    if (FHandle == 0)
        return;
    DestroyHandle();
    CreateHandle();
}

LRESULT TWinControl::StaticWndProc(HWND, UINT message, WPARAM wParam, LPARAM lParam, void* user) {
    auto* Self = static_cast<TWinControl*>(user);
    TMessage M{message, wParam, lParam, 0};
    // An exception from a handler stops here and goes to the application, so it does not unwind
    // through the message dispatcher. The result set so far is still returned.
    try {
        Self->WindowProc(M);
    } catch (...) {
        Application().HandleException(std::current_exception());
    }
    return M.Result;
}

void TWinControl::BringToFront() {
    if (Parent() == nullptr) {
        auto& Tops = detail::Desktop().TopLevels;
        if (std::find(Tops.begin(), Tops.end(), this) != Tops.end()) {
            std::erase(Tops, this);
            Tops.push_back(this);
        }
        return;
    }
    // The end of the list is the front: PaintControls draws it last and ForwardMouse tests it
    // first.
    auto& Siblings = Parent()->FControls;
    std::erase(Siblings, static_cast<TControl*>(this));
    Siblings.push_back(this);
    Parent()->Invalidate();
}

// Goes through the replaceable table; its default entry, DefaultInsertControl, leads back to
// DoInsertControl.
void TWinControl::InsertControl(TControl* AControl) { ModelRoutines().InsertControl(*this, AControl); }

void TWinControl::DefaultInsertControl(TWinControl& Parent, TControl* AControl) { Parent.DoInsertControl(AControl); }

void TWinControl::DoInsertControl(TControl* AControl) {
    if (AControl == nullptr || ContainsControl(AControl))
        return;
    if (auto* W = dynamic_cast<TWinControl*>(AControl); W != nullptr) {
        // Walks up from this control, which also catches inserting a control into itself. The
        // check comes before any change, so a refused insert leaves both controls as they were.
        for (TWinControl* P = this; P != nullptr; P = P->Parent())
            if (P == W)
                throw std::invalid_argument("A control cannot be a parent of its own parent");
        // A window made under other circumstances does not fit here: the WS_CHILD style and the
        // ownership of a surface depend on having a parent. A new one is created below if this
        // control has a handle.
        W->DestroyHandle();
    }
    FControls.push_back(AControl);
    AControl->FParent = this;
    // FParent is already set, so a handler of these messages can read the new parent's colour and
    // font.
    if (AControl->ParentColor())
        AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    if (AControl->ParentFont())
        AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
    if (auto* W = dynamic_cast<TWinControl*>(AControl); W != nullptr && FHandle != 0)
        W->HandleNeeded();
    AControl->Invalidate();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
    AControl->UpdateAnchorRules();
    if (AControl->Align() != TAlign::alNone)
        AlignControls();
}

void TWinControl::RemoveControl(TControl* AControl) {
    if (!ContainsControl(AControl))
        return;
    AControl->Invalidate();
    if (auto* W = dynamic_cast<TWinControl*>(AControl))
        W->DestroyHandle();
    std::erase(FControls, AControl);
    AControl->FParent = nullptr;
    // With LParam 0 the message makes Dispatch forget the child as pressed or hovered control. A
    // control being destroyed needs neither this nor a new layout.
    if (!Destroying()) {
        Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
        if (AControl->Align() != TAlign::alNone)
            AlignControls();
    }
}

bool TWinControl::ContainsControl(const TControl* Control) const {
    return std::find(FControls.begin(), FControls.end(), Control) != FControls.end();
}

TRect TWinControl::ClientRect() const {
    // FClientArea is not valid before the window exists, so the size is worked out from fresh
    // parameters. A width of 100 with a border and client edge gives 100 - 2 * 3 = 94.
    if (FHandle == 0) {
        TCreateParams P;
        const_cast<TWinControl*>(this)->CreateParams(P);
        std::int32_t F = FrameWidth(P);
        return {0, 0, std::max(0, Width() - 2 * F), std::max(0, Height() - 2 * F)};
    }
    return {0, 0, FClientArea.Width(), FClientArea.Height()};
}

void TWinControl::UpdateClientArea() {
    TRect R = {0, 0, Width(), Height()};
    // The handler shrinks R in place through the pointer in LParam; DefaultHandler takes off the
    // frame width on each side.
    TMessage M{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&R), 0};
    WindowProc(M);
    // A frame wider than the control would turn the rectangle inside out. With width 4 and a frame
    // of 3, the sides land at 3 and 1, and Right is raised to 3 for an empty area.
    if (R.Right < R.Left)
        R.Right = R.Left;
    if (R.Bottom < R.Top)
        R.Bottom = R.Top;
    FClientArea = R;
}

void TWinControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
    TControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TWinControl::BoundsChanged() {
    if (FHandle == 0)
        return;
    // The surface must match the new size before the repaint requested below; a child has none of
    // its own.
    if (Parent() == nullptr)
        detail::Desktop().Surfaces[this].SetSize(Width(), Height());
    UpdateClientArea();
    FFrameNeeded = true;
    InvalidateRect(nullptr);
    detail::SendTo(this, WM_SIZE, 0, MakeLParam(ClientWidth(), ClientHeight()));
    AlignControls();
}

void TWinControl::SetParent(TWinControl* AParent) { TControl::SetParent(AParent); }

int TWinControl::TabOrder() const {
    if (Parent() == nullptr)
        return -1;
    int Index = 0;
    // Counts just the windowed siblings. After a graphic control and one windowed control, the
    // next windowed control has order 1.
    for (TControl* C : Parent()->Controls()) {
        if (C == this)
            return Index;
        if (dynamic_cast<TWinControl*>(C) != nullptr)
            ++Index;
    }
    return -1;
}

bool TWinControl::Focused() const { return FHandle != 0 && detail::Desktop().Focus == FHandle; }

bool TWinControl::CanFocus() const {
    // One hidden or disabled ancestor is enough to rule out focus.
    for (const TControl* C = this; C != nullptr; C = C->Parent())
        if (!C->Visible() || !C->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus() {
    // Checked before Handle(), so a refused call does not create a window.
    if (!CanFocus())
        throw std::runtime_error("Cannot focus a disabled or invisible window");
    controls::SetFocus(Handle());
}

void TWinControl::Invalidate() { InvalidateRect(nullptr); }

void TWinControl::InvalidateControl() {
    TControl::InvalidateControl();
    if (FHandle != 0)
        InvalidateRect(nullptr);
}

// R is in client coordinates and null stands for the whole client area. Nothing is painted here;
// the area is added to FUpdateRgn until the painter picks it up.
void TWinControl::InvalidateRect(const TRect* R) {
    if (FHandle == 0)
        return;
    TRect Area = ClientRect();
    if (R != nullptr)
        Area = canvas::IntersectRect(Area, *R);
    if (Area.IsEmpty())
        return;
    FUpdateRgn.Union(Area);
    FEraseNeeded = true;
    // With this style the painter leaves children out of the clip, so their pixels survive.
    // Without it the parent draws over them, and the overlapped parts must be invalidated too.
    if ((FParams.Style & WS_CLIPCHILDREN) != 0)
        return;
    for (TControl* Child : FControls) {
        auto* W = dynamic_cast<TWinControl*>(Child);
        if (W == nullptr || !W->Visible())
            continue;
        TRect Overlap = canvas::IntersectRect(Area, W->BoundsRect());
        if (Overlap.IsEmpty())
            continue;
        TPoint O = W->ClientOffset();
        // Converts from this client area to the child's. For a child at left 20 with a client
        // offset of 2, x = 30 becomes 30 - 20 - 2 = 8.
        TRect Inside = canvas::OffsetRect(Overlap, -W->Left() - O.X, -W->Top() - O.Y);
        W->InvalidateRect(&Inside);
        W->FFrameNeeded = true;
    }
}

void TWinControl::Update() {
    if (FHandle != 0)
        PaintPendingOf(*this);
}

void TWinControl::EnableAlign() {
    // Nested DisableAlign calls are counted: only the last EnableAlign runs the layout, and a
    // surplus one does nothing.
    if (FAlignLevel > 0 && --FAlignLevel == 0)
        AlignControls();
}

void TWinControl::UpdateControlOriginalParentSize(TControl* AControl, canvas::TSize& Size) {
    // DesignSize packs the width in the low 16 bits and the height in the high 16. The value
    // 0x00C80140 yields 320 by 200, and the 16-bit casts restore a sign.
    const std::int32_t DesignWidth = static_cast<std::int16_t>(DesignSize() & 0xFFFF);
    const std::int32_t DesignHeight = static_cast<std::int16_t>((DesignSize() >> 16) & 0xFFFF);
    // The stored design size wins while forms are scaled, and the real size counts outside
    // reading. When reading a control in design mode outside scaling, the caller's Size is kept
    // and just loses the padding.
    if (DesignSize() != 0 && ModelRoutines().FormScalingRunning())
        Size = {DesignWidth, DesignHeight};
    else if ((FControlState & csReadingState) == 0)
        Size = FHandle != 0 ? canvas::TSize{ClientRect().Right, ClientRect().Bottom} : canvas::TSize{Width(), Height()};
    else if (AControl == nullptr || !AControl->Designing())
        Size = {DesignWidth, DesignHeight};
    Size.cx -= FPadding.Left + FPadding.Right;
    Size.cy -= FPadding.Top + FPadding.Bottom;
}

void TWinControl::ReadState(TReader& Reader) {
    // Holds the layout back until all properties and children are read. The catch block undoes it
    // too, or alignment would stay off after a failed read.
    DisableAlign();
    try {
        TControl::ReadState(Reader);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
    if (Parent() != nullptr)
        Perform(CM_PARENTCTL3DCHANGED, 0, 0);
    // A form records its client size and other controls their full size;
    // UpdateControlOriginalParentSize unpacks the value later.
    const bool IsForm = dynamic_cast<TCustomForm*>(this) != nullptr;
    const std::int32_t W = IsForm ? ClientWidth() : Width();
    const std::int32_t H = IsForm ? ClientHeight() : Height();
    DesignSize() = static_cast<std::int32_t>((static_cast<std::uint32_t>(W) & 0xFFFF) |
                                             ((static_cast<std::uint32_t>(H) & 0xFFFF) << 16));
}

void TWinControl::AlignControls() {
    if (FAlignLevel > 0)
        return;
    TRect Area = ClientRect();
    Area = {Area.Left + FPadding.Left, Area.Top + FPadding.Top, Area.Right - FPadding.Right,
            Area.Bottom - FPadding.Bottom};
    // The pass order decides who gets the corners: top and bottom take the full width before left
    // and right share what remains. In 200 by 100, a top control of height 20 and a left one of
    // width 50 leave the client control 150 by 80 at (50, 20).
    for (TAlign Pass : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* C : std::vector<TControl*>(FControls)) {
            if (C->Align() != Pass || !C->Visible())
                continue;
            switch (Pass) {
            case TAlign::alTop:
                C->SetBounds(Area.Left, Area.Top, Area.Width(), C->Height());
                // The height is read after SetBounds, so the area shrinks by what the control
                // really took.
                Area.Top += C->Height();
                break;
            case TAlign::alBottom:
                C->SetBounds(Area.Left, Area.Bottom - C->Height(), Area.Width(), C->Height());
                Area.Bottom -= C->Height();
                break;
            case TAlign::alLeft:
                C->SetBounds(Area.Left, Area.Top, C->Width(), Area.Height());
                Area.Left += C->Width();
                break;
            case TAlign::alRight:
                C->SetBounds(Area.Right - C->Width(), Area.Top, C->Width(), Area.Height());
                Area.Right -= C->Width();
                break;
            default:
                // The area is not reduced here, so several client-aligned controls all receive the
                // same rectangle.
                C->SetBounds(Area.Left, Area.Top, Area.Width(), Area.Height());
                break;
            }
        }
    }
}

void TWinControl::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case CM_VISIBLECHANGED:
    case CM_ENABLEDCHANGED:
        if (FHandle != 0) {
            // Keeps the stored styles in step with the control without recreating its window.
            FParams.Style = Visible() ? (FParams.Style | WS_VISIBLE) : (FParams.Style & ~WS_VISIBLE);
            FParams.Style = Enabled() ? (FParams.Style & ~WS_DISABLED) : (FParams.Style | WS_DISABLED);
            // A hidden or disabled window must not go on receiving keys or captured mouse input.
            if ((!Visible() || !Enabled()) && detail::Desktop().Focus == FHandle)
                controls::SetFocus(0);
            if ((!Visible() || !Enabled()) && detail::Desktop().Capture == FHandle)
                ReleaseCapture();
        }
        Invalidate();
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
        // True means a handler set the key to zero, which ends the processing of the message.
        if (DoKeyMessage(Message))
            return;
        break;
    case CM_ENTER:
        DoEnter();
        return;
    case CM_EXIT:
        DoExit();
        return;
    case WM_PAINT: {
        // Printing passes its context in WParam, while PaintOne sends zero and sets FPaintDC. With
        // neither, nothing is drawn.
        HDC DC = Message.WParam != 0 ? reinterpret_cast<HDC>(Message.WParam) : FPaintDC;
        if (DC != nullptr) {
            TAliveToken Alive(*this);
            PaintWindow(DC);
            if (Alive.Alive())
                PaintControls(DC);
        }
        return;
    }
    case CM_MOUSELEAVE:
        // The graphic child under the mouse has no window to notice the departure, so it is told
        // from here.
        SetMouseControl(nullptr);
        break;
    case CM_CONTROLCHANGE:
        if (Message.LParam == 0) {
            // This pointer is only compared and not followed, so the state of the removed control
            // does not matter.
            auto* Removed = reinterpret_cast<TControl*>(Message.WParam);
            if (FPressedControl == Removed)
                FPressedControl = nullptr;
            if (FMouseControl == Removed)
                FMouseControl = nullptr;
        }
        return;
    default:
        // The wheel is not forwarded to graphic children; this control handles it itself.
        if (Message.Msg >= WM_MOUSEFIRST && Message.Msg <= WM_MOUSELAST && Message.Msg != WM_MOUSEWHEEL &&
            ForwardMouse(Message))
            return;
        break;
    }
    TControl::Dispatch(Message);
}

void TWinControl::PaintControls(HDC DC) {
    for (TControl* Child : std::vector<TControl*>(FControls)) {
        auto* G = dynamic_cast<TGraphicControl*>(Child);
        if (G == nullptr || !G->Visible() || !ContainsControl(G))
            continue;
        int Saved = DC->SaveDC();
        canvas::TXForm X = DC->GetWorldTransform();
        // The child's offset is scaled by the current transform: at (10, 5) and a scale of 2, the
        // origin moves by 20 and 10.
        X.Dx += G->Left() * X.M11 + G->Top() * X.M21;
        X.Dy += G->Left() * X.M12 + G->Top() * X.M22;
        DC->SetWorldTransform(X);
        DC->IntersectClipRect(0, 0, G->Width(), G->Height());
        try {
            G->PaintTo(DC);
        } catch (...) {
            // The context belongs to the caller, so its origin and clip are put back even when a
            // child fails to paint.
            DC->RestoreDC(Saved);
            throw;
        }
        DC->RestoreDC(Saved);
    }
}

void TWinControl::SetMouseControl(TControl* Control) {
    if (FMouseControl == Control)
        return;
    // Stored before the messages go out, so a nested call from a handler sees the new state.
    TControl* Old = std::exchange(FMouseControl, Control);
    if (Old != nullptr)
        Old->Perform(CM_MOUSELEAVE, 0, 0);
    // The leave handler may have changed or removed the control; enter is sent only if it is still
    // the current one.
    if (Control != nullptr && FMouseControl == Control)
        Control->Perform(CM_MOUSEENTER, 0, 0);
}

bool TWinControl::ForwardMouse(TMessage& Message) {
    TPoint P = LParamPoint(Message.LParam);
    TControl* Under = nullptr;
    // Searched from the end, since the last child is drawn on top. Hidden and disabled controls
    // let the mouse through to what lies below.
    for (auto It = FControls.rbegin(); It != FControls.rend(); ++It) {
        auto* G = dynamic_cast<TGraphicControl*>(*It);
        if (G != nullptr && G->Visible() && G->Enabled() && G->BoundsRect().Contains(P.X, P.Y)) {
            Under = G;
            break;
        }
    }
    TAliveToken Alive(*this);
    SetMouseControl(Under);
    // This control no longer exists; true keeps Dispatch from touching it again.
    if (!Alive.Alive())
        return true;
    // A pressed control keeps receiving the mouse until the left button is released, even outside
    // its bounds.
    TControl* Target = FPressedControl != nullptr ? FPressedControl : Under;
    if (Target == nullptr)
        return false;
    UINT Msg = Message.Msg;
    if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK)
        FPressedControl = Target;
    // The point becomes relative to the target: (30, 12) over a child at (25, 10) arrives as (5,
    // 2).
    TMessage Forwarded{Msg, Message.WParam, MakeLParam(P.X - Target->Left(), P.Y - Target->Top()), 0};
    TAliveToken TargetAlive(*Target);
    Target->WindowProc(Forwarded);
    // The release is sent first, so its handler still sees the press. If that handler chose
    // another pressed control while the target lives on, the choice is kept.
    if (Alive.Alive() && Msg == WM_LBUTTONUP && (FPressedControl == Target || !TargetAlive.Alive()))
        FPressedControl = nullptr;
    Message.Result = Forwarded.Result;
    return true;
}

bool TWinControl::DoKeyMessage(TMessage& Message) {
    TShiftState Shift = KeysToShiftState(0);
    // GetKeyState is negative while the key is held down.
    if (GetKeyState(VK_SHIFT) < 0)
        Shift |= ssShift;
    if (GetKeyState(VK_CONTROL) < 0)
        Shift |= ssCtrl;
    if (Message.Msg == WM_CHAR) {
        auto Key = static_cast<char16_t>(Message.WParam);
        KeyPress(Key);
        if (Key == 0)
            return true;
        // A handler may replace the character; writing it back lets the later processing see the
        // new one.
        Message.WParam = Key;
        return false;
    }
    int Key = static_cast<int>(Message.WParam);
    if (Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN)
        KeyDown(Key, Shift);
    else
        KeyUp(Key, Shift);
    if (Key == 0)
        return true;
    Message.WParam = static_cast<WPARAM>(Key);
    return false;
}

void TWinControl::KeyDown(int& Key, TShiftState Shift) {
    if (OnKeyDown)
        OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(int& Key, TShiftState Shift) {
    if (OnKeyUp)
        OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(char16_t& Key) {
    if (OnKeyPress)
        OnKeyPress(this, Key);
}

void TWinControl::DoEnter() {
    if (OnEnter)
        OnEnter(this);
}

void TWinControl::DoExit() {
    if (OnExit)
        OnExit(this);
}

void TWinControl::Changed() {}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_NCCALCSIZE:
        if (Message.LParam != 0) {
            auto* R = reinterpret_cast<TRect*>(Message.LParam);
            std::int32_t F = FrameWidth(FParams);
            *R = canvas::InflateRect(*R, -F, -F);
        }
        Message.Result = 0;
        return;
    case WM_NCPAINT:
        DefaultNCPaint();
        return;
    // Fills the client area with the control's own colour; the result 1 reports the background as
    // erased.
    case WM_ERASEBKGND:
        if (Message.WParam != 0) {
            auto* DC = reinterpret_cast<HDC>(Message.WParam);
            canvas::TBrush B;
            B.Color = canvas::ColorToRGB(Color());
            DC->FillRect(ClientRect(), B);
        }
        Message.Result = 1;
        return;
    case WM_PRINT:
        DefaultPrint(Message);
        return;
    case WM_GETDLGCODE:
        Message.Result = 0;
        return;
    case WM_CANCELMODE:
        if (FHandle != 0 && GetCapture() == FHandle)
            ReleaseCapture();
        return;
    case WM_CONTEXTMENU:
        // The request climbs from parent to parent until one handles it, and that result travels
        // back down.
        if (Parent() != nullptr)
            Message.Result = detail::SendTo(Parent(), WM_CONTEXTMENU, Message.WParam, Message.LParam);
        return;
    default:
        TControl::DefaultHandler(Message);
    }
}

void TWinControl::DefaultNCPaint() {
    if (FHandle == 0 || FrameWidth(FParams) == 0)
        return;
    // While DefaultPrint holds a redirect, this returns the print context, so one routine draws
    // the frame for both screen and paper.
    HDC DC = GetWindowDC(FHandle);
    if (DC == nullptr)
        return;
    TRect R{0, 0, Width(), Height()};
    if (FParams.Style & WS_BORDER) {
        canvas::TBrush B;
        B.Color = canvas::ColorToRGB(canvas::clWindowFrame);
        DC->FrameRect(R, B);
        // Each part of the frame shrinks R, so the next is drawn inside it; BF_ADJUST does this
        // for the edges.
        R = canvas::InflateRect(R, -1, -1);
    }
    if (FParams.ExStyle & WS_EX_CLIENTEDGE) {
        DrawEdge(*DC, R, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    if (FParams.ExStyle & WS_EX_STATICEDGE)
        DrawEdge(*DC, R, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    ReleaseDC(FHandle, DC);
}

void TWinControl::DefaultPrint(TMessage& Message) {
    auto* DC = reinterpret_cast<HDC>(Message.WParam);
    if (DC == nullptr || FHandle == 0)
        return;
    LPARAM Flags = Message.LParam;
    if ((Flags & PRF_CHECKVISIBLE) && !Visible())
        return;
    if (Flags & PRF_NONCLIENT) {
        // The redirect must last just for the frame; it ends with this block, before the client
        // area is printed.
        TPrintRedirect Redirect(FHandle, DC);
        DefaultNCPaint();
    }
    if ((Flags & (PRF_CLIENT | PRF_ERASEBKGND)) == 0)
        return;
    int Saved = DC->SaveDC();
    canvas::TXForm X = DC->GetWorldTransform();
    // The frame was drawn from the window's corner, while client drawing and child positions count
    // from the client area's corner.
    X.Dx += FClientArea.Left * X.M11 + FClientArea.Top * X.M21;
    X.Dy += FClientArea.Left * X.M12 + FClientArea.Top * X.M22;
    DC->SetWorldTransform(X);
    TRect C = ClientRect();
    DC->IntersectClipRect(C.Left, C.Top, C.Right, C.Bottom);
    if (Flags & PRF_ERASEBKGND)
        detail::SendTo(this, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    if (Flags & PRF_CLIENT)
        detail::SendTo(this, WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    if (Flags & PRF_CHILDREN) {
        for (TControl* Child : std::vector<TControl*>(FControls)) {
            auto* W = dynamic_cast<TWinControl*>(Child);
            if (W == nullptr || !W->Visible() || !W->HandleAllocated())
                continue;
            // Saved for each child, so the offsets and clips of siblings do not add up.
            int Level = DC->SaveDC();
            canvas::TXForm Y = DC->GetWorldTransform();
            Y.Dx += W->Left() * Y.M11 + W->Top() * Y.M21;
            Y.Dy += W->Left() * Y.M12 + W->Top() * Y.M22;
            DC->SetWorldTransform(Y);
            DC->IntersectClipRect(0, 0, W->Width(), W->Height());
            // The child's visibility was tested above, so that flag is dropped; the rest pass on
            // and print its whole subtree.
            detail::SendTo(W, WM_PRINT, reinterpret_cast<WPARAM>(DC), Flags & ~PRF_CHECKVISIBLE);
            DC->RestoreDC(Level);
        }
    }
    DC->RestoreDC(Saved);
}

} // namespace controls
