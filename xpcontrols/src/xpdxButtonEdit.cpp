// The button edit and its embedded button: showing rules, Ctrl+Enter, the button's frame and
// glyph halves, and the text area kept clear of the button.
#include "xpcontrols/xpdxButtonEdit.h"

#include <canvas/Bitmap.h>
#include <controls/ClassicDraw.h>
#include <controls/Input.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPEdits2.h"

namespace xpcontrols {

using canvas::TRect;
using controls::TMessage;

TXPDXEditButton::TXPDXEditButton(controls::TComponent* AOwner) : controls::TSpeedButton(AOwner) {
    SetWidth(GetEditButtonWidth());
}

// Drawing is left to the parent edit; under any other parent nothing is painted.
void TXPDXEditButton::Paint() {
    if (auto* Edit = dynamic_cast<TXPDXCustomButtonEdit*>(Parent()))
        Edit->DrawButton(*this);
}

void TXPDXEditButton::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case controls::CM_MOUSEENTER:
    case controls::CM_MOUSELEAVE:
        // FHot has to be current before UpdateButton, because a transparent edit keeps the button
        // visible while the button itself is hot.
        FHot = Message.Msg == controls::CM_MOUSEENTER;
        controls::TSpeedButton::Dispatch(Message);
        Invalidate();
        if (auto* Edit = dynamic_cast<TXPDXCustomButtonEdit*>(Parent()))
            Edit->UpdateButton();
        return;
    case controls::CM_ENABLEDCHANGED:
        controls::TSpeedButton::Dispatch(Message);
        // DrawButton takes the inactive flag from State(), so the state must follow Enabled().
        SetState(Enabled() ? controls::TButtonState::bsUp : controls::TButtonState::bsDisabled);
        Invalidate();
        return;
    default:
        controls::TSpeedButton::Dispatch(Message);
    }
}

void TXPDXEditButton::MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X,
                                std::int32_t Y) {
    controls::TAliveToken Alive(*this);
    controls::TSpeedButton::MouseDown(Button, Shift, X, Y);
    if (!Alive.Alive())
        return;
    // Puts the focus in the edit, which also keeps the button of a transparent edit showing after
    // the pointer leaves.
    if (Button == controls::TMouseButton::mbLeft && Parent() != nullptr && Parent()->CanFocus())
        Parent()->SetFocus();
    Invalidate();
}

TXPDXCustomButtonEdit::TXPDXCustomButtonEdit(controls::TComponent* AOwner) : TCustomXPDXEdit(AOwner) {
    SetWidth(145);
    // The edit is both owner and parent: the button's Paint and Dispatch find it through Parent().
    FButton = new TXPDXEditButton(this);
    FButton->SetAlign(controls::TAlign::alRight);
    FButton->SetParent(this);
    FButton->OnClick = [this](controls::TComponent* Sender) { ButtonClicked(Sender); };
}

void TXPDXCustomButtonEdit::SetShowButton(bool Value) {
    if (Value == FShowButton)
        return;
    FShowButton = Value;
    UpdateButton();
    Invalidate();
}

void TXPDXCustomButtonEdit::SetTransparent(bool Value) {
    TCustomXPDXEdit::SetTransparent(Value);
    if (HandleAllocated())
        UpdateButton();
}

// An assigned OnButtonClick replaces DoButtonClick; they do not both run.
void TXPDXCustomButtonEdit::ButtonClicked(controls::TComponent* Sender) {
    if (OnButtonClick)
        OnButtonClick(Sender);
    else
        DoButtonClick();
}

void TXPDXCustomButtonEdit::DoButtonClick() {}

void TXPDXCustomButtonEdit::ClickButton() { ButtonClicked(FButton); }

std::int32_t TXPDXCustomButtonEdit::GetAutoWidth() {
    std::int32_t W = TCustomXPDXEdit::GetAutoWidth();
    if (HandleAllocated() && FButton->Visible())
        W += FButton->Width();
    return W;
}

// A plain edit shows the button whenever Show is set. A transparent one shows it only at design
// time, with focus, or with the pointer over the edit or the button. The csNoDesignVisible style
// is kept opposite to the result, so a call changes the button as well as answering.
bool TXPDXCustomButtonEdit::IsButtonShown(TXPDXEditButton& Button, bool Show) {
    const bool Shown = Show && (!Transparent() || Designing() || Focused() || Hot() || Button.Hot());
    const controls::TControlStyle Style = Button.ControlStyle();
    Button.SetControlStyle(Shown ? Style & ~controls::csNoDesignVisible : Style | controls::csNoDesignVisible);
    return Shown;
}

void TXPDXCustomButtonEdit::UpdateButton() { FButton->SetVisible(IsButtonShown(*FButton, FShowButton)); }

canvas::TBitmap& TXPDXCustomButtonEdit::GetButtonGlyph(TXPDXEditButton&) {
    return TXPEditResourceManager::EllipsisGlyph();
}

TRect TXPDXCustomButtonEdit::GetButtonRect() {
    return FShowButton ? FButton->BoundsRect() : TCustomXPDXEdit::GetButtonRect();
}

TRect TXPDXCustomButtonEdit::GetTextRect() {
    TRect R = TCustomXPDXEdit::GetTextRect();
    // The max keeps an edit narrower than its button from getting a rectangle of negative width.
    // With Right 140, a button of 17 and a border of 1 the text ends at 123.
    if (FShowButton && FButton->Visible())
        R.Right = std::max(R.Left, R.Right - (FButton->Width() + 1 - FBorderSize));
    return R;
}

void TXPDXCustomButtonEdit::PaintEdit() {
    // A transparent edit draws no separator, only its text.
    if (Transparent()) {
        UpdateButton();
        TCustomXPDXEdit::PaintEdit();
        return;
    }
    canvas::TCanvas& C = Canvas();
    C.Pen().Color = UseColor() ? Color() : Enabled() ? XPWindowColor() : XPDisabledColor();
    // One vertical line per border pixel, going left from the button: Left 125 and a border of 2
    // fill columns 124 and 123.
    for (std::int32_t I = 0; I < FBorderSize; ++I) {
        C.MoveTo(FButton->Left() - 1 - I, 0);
        C.LineTo(FButton->Left() - 1 - I, ClientHeight());
    }
    TCustomXPDXEdit::PaintEdit();
}

void TXPDXCustomButtonEdit::DrawButton(TXPDXEditButton& Button) {
    std::uint32_t Flags = controls::DFCS_BUTTONPUSH | controls::DFCS_ADJUSTRECT;
    if (Button.Hot())
        Flags |= controls::DFCS_HOT;
    if (Button.State() == controls::TButtonState::bsDown)
        Flags |= controls::DFCS_PUSHED;
    if (Button.State() == controls::TButtonState::bsDisabled)
        Flags |= controls::DFCS_INACTIVE;
    // DFCS_ADJUSTRECT makes DrawFrameControl shrink R to the inside of the frame, so the glyph is
    // centred in what is left.
    TRect R = Button.ClientRect();
    controls::DrawFrameControl(Button.Canvas().Handle(), R, controls::DFC_BUTTON, Flags);
    DrawButtonGlyph(Button, R);
}

void TXPDXCustomButtonEdit::DrawButtonGlyph(TXPDXEditButton& Button, const TRect& Rect) {
    canvas::TBitmap& Glyph = GetButtonGlyph(Button);
    canvas::TBitmap32& Image = Glyph.Image();
    // The glyph image holds two cells side by side, enabled on the left and disabled on the right.
    // An image under two pixels wide gives a cell of 0 and is skipped.
    const std::int32_t CellWidth = Image.Width() / 2;
    if (CellWidth <= 0 || Image.Height() <= 0)
        return;
    const bool Down = Button.State() == controls::TButtonState::bsDown;
    // Centred, and moved one pixel right and down while pressed: edges 2 and 18 with a cell of 8
    // give 6, or 7 when down.
    const std::int32_t X = (Rect.Left + Rect.Right - CellWidth) / 2 + (Down ? 1 : 0);
    const std::int32_t Y = (Rect.Top + Rect.Bottom - Image.Height()) / 2 + (Down ? 1 : 0);
    // The first pixel of the last row sets the colour that is left out, so a glyph must have
    // background there.
    const canvas::TColor Transparent = canvas::PixelToColor(Image.Pixel(0, Image.Height() - 1));
    canvas::TDC Source(&Image);
    Button.Canvas().Handle().TransparentBlt(X, Y, CellWidth, Image.Height(), Source, Button.Enabled() ? 0 : CellWidth,
                                            0, CellWidth, Image.Height(), Transparent);
}

void TXPDXCustomButtonEdit::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case controls::CM_ENABLEDCHANGED:
        TCustomXPDXEdit::Dispatch(Message);
        FButton->SetEnabled(Enabled());
        return;
    case controls::CM_MOUSEENTER:
    case controls::CM_MOUSELEAVE:
        TCustomXPDXEdit::Dispatch(Message);
        // Inherited handling goes first because UpdateButton reads Hot(), which that handling may
        // just have changed.
        UpdateButton();
        Invalidate();
        return;
    case controls::CM_WANTSPECIALKEY:
        TCustomXPDXEdit::Dispatch(Message);
        // A negative key state means Ctrl is down. Result 1 claims Enter for this edit, so that it
        // can arrive in KeyDown and is not spent on a dialog's default button.
        if (static_cast<int>(Message.WParam) == controls::VK_RETURN && controls::GetKeyState(controls::VK_CONTROL) < 0)
            Message.Result = 1;
        return;
    case controls::WM_SETFOCUS:
    case controls::WM_KILLFOCUS:
        TCustomXPDXEdit::Dispatch(Message);
        UpdateButton();
        return;
    default:
        TCustomXPDXEdit::Dispatch(Message);
    }
}

void TXPDXCustomButtonEdit::KeyDown(int& Key, controls::TShiftState Shift) {
    TCustomXPDXEdit::KeyDown(Key, Shift);
    // Ctrl must be held with neither Shift nor Alt. Key is cleared before the click, so the
    // keystroke is consumed whatever the click handler does.
    if (Key == controls::VK_RETURN &&
        (Shift & (controls::ssShift | controls::ssCtrl | controls::ssAlt)) == controls::ssCtrl) {
        Key = 0;
        ClickButton();
    }
}

} // namespace xpcontrols
