// The combo box and its drop-down list: opening and closing, the list's placement and size, its
// hooks and the combo's borrowed keyboard, keys, wheel, type-ahead completion and painting.
#include "xpcontrols/xpdxCombo.h"

#include <algorithm>

#include <controls/Application.h>
#include <controls/ClassicDraw.h>
#include <controls/Input.h>
#include <controls/Metrics.h>
#include <winmsg/timers.h>
#include <winmsg/winmsg.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPEdits2.h"
#include "xpcontrols/XPTextMessages.h"
#include "xpcontrols/XPUtils.h"

namespace xpcontrols {

using canvas::TRect;
using controls::TMessage;

namespace {

constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr controls::UINT WM_KEYFIRST = 0x0100;
constexpr controls::UINT WM_KEYLAST = 0x0109;
constexpr std::int32_t MaxAutoDropWidth = 400;
constexpr std::uint32_t TypeAheadPause = 499;

// The list that is open; one at a time.
TXPDXPopupListBox* OpenList = nullptr;

// Raises a count for the length of a scope and lowers it on every way out, so nested scopes add up
// and a count above zero means at least one is active. Copying is deleted because a copy would
// lower the count a second time without having raised it.
class TCounter {
public:
    explicit TCounter(std::int32_t& Count) : FCount(Count) { ++FCount; }
    ~TCounter() { --FCount; }
    TCounter(const TCounter&) = delete;
    TCounter& operator=(const TCounter&) = delete;

private:
    std::int32_t& FCount;
};

bool IsKeyMessage(controls::UINT Msg) { return Msg >= WM_KEYFIRST && Msg <= WM_KEYLAST; }

// Left and Top are relative to the parent, so they go through its ClientToScreen. A control
// without a parent is taken to hold screen coordinates already.
TRect ScreenRect(controls::TControl& Control) {
    const canvas::TPoint P = Control.Parent() != nullptr
                                 ? Control.Parent()->ClientToScreen({Control.Left(), Control.Top()})
                                 : canvas::TPoint{Control.Left(), Control.Top()};
    return canvas::Bounds(P.X, P.Y, Control.Width(), Control.Height());
}

} // namespace

// The drop-down list.

TXPDXPopupListBox::TXPDXPopupListBox(TXPDXCustomComboBox* ACombo) : TXPListBox(ACombo), FCombo(ACombo) {
    FControlStyle |= controls::csNoDesignVisible;
    SetVisible(false);
    SetTabStop(false);
}

TXPDXPopupListBox::~TXPDXPopupListBox() { RemoveHooks(); }

// Style and ExStyle are assigned rather than or-ed in, so whatever the base class put there is
// dropped. Visibility must then be added back by hand, or a list whose window is recreated while
// shown would come back hidden.
void TXPDXPopupListBox::CreateParams(controls::TCreateParams& Params) {
    TXPListBox::CreateParams(Params);
    Params.Style = controls::WS_CHILD | controls::WS_CLIPCHILDREN | controls::WS_BORDER;
    if (Visible())
        Params.Style |= controls::WS_VISIBLE;
    Params.ExStyle = WS_EX_TOOLWINDOW;
}

// The hooks come off before the window goes, because they forward keys and mouse presses to it.
void TXPDXPopupListBox::DestroyWnd() {
    RemoveHooks();
    TXPListBox::DestroyWnd();
}

// Undoes what the end of Popup set up. Each handle is cleared once released, so the destructor,
// DestroyWnd and Close can all call this in any order, and a call with nothing installed does
// nothing.
void TXPDXPopupListBox::RemoveHooks() {
    if (fOldWindProc) {
        FCombo->WindowProc = std::move(fOldWindProc);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly;
        // otherwise the test above could pass again and overwrite the combo's procedure.
        fOldWindProc = nullptr;
    }
    if (fParentHook != 0) {
        controls::Application().UnhookMainWindow(fParentHook);
        fParentHook = 0;
    }
    if (FMouseHook != 0) {
        controls::RemoveMouseHook(FMouseHook);
        FMouseHook = 0;
    }
    if (OpenList == this)
        OpenList = nullptr;
}

// Takes the combo's font, measures, places and shows the list at the given screen position, and
// installs the hooks last. The font must be set before the hooks: a font change recreates the
// window, and DestroyWnd would take them off again.
void TXPDXPopupListBox::Popup(std::int32_t X, std::int32_t Y) {
    // Another combo's open list is dismissed without accepting its item, which keeps OpenList to a
    // single list.
    if (OpenList != nullptr && OpenList != this)
        OpenList->Close(false);
    canvas::TFont F = FCombo->Font();
    if (FCombo->HotTrack())
        F.Underline = false;
    SetFont(F);
    // The measuring below needs a window and an item height that matches the font just set, so an
    // existing window has its height refreshed and a missing window is created.
    if (HandleAllocated())
        UpdateItemHeight();
    else
        HandleNeeded();

    std::int32_t W = FCombo->Width();
    if (FCombo->AutoDropWidth()) {
        canvas::TCanvas& C = Canvas();
        C.Font() = Font();
        std::int32_t Widest = 0;
        // DT_CALCRECT only measures, and DT_NOPREFIX makes an ampersand count as an ordinary
        // character.
        for (std::int32_t I = 0; I < Count(); ++I) {
            TRect R{0, 0, 0, 0};
            C.DrawText(Items().Strings(I), R, canvas::DT_CALCRECT | canvas::DT_SINGLELINE | canvas::DT_NOPREFIX);
            Widest = std::max(Widest, R.Width());
        }
        if (Count() > FCombo->DropDownCount())
            Widest += GetScrollBarSize();
        // The cap applies to the items' width, not to the result. With a widest text of 130, a
        // scroll bar of 17 and a border of 1, this gives 130 + 17 + 2 + 4 = 153, and a combo 120
        // wide gets a list of 153 + 8 = 161. A combo 500 wide still gets 508.
        Widest = std::min(Widest + 2 * controls::GetSystemMetrics(controls::SM_CXBORDER) + 4, MaxAutoDropWidth);
        W = std::max(Widest, FCombo->Width()) + 8;
    }
    // The width first: whether the horizontal bar shows depends on it.
    SetBounds(Left(), Top(), W, Height());
    // As many rows as there are items, up to DropDownCount: 3 items with a limit of 8 give 3 rows,
    // 20 items give 8. An empty list still gets one row.
    const std::int32_t Rows = std::max(std::min(FCombo->DropDownCount(), Count()), 1);
    // The rows plus the frame the window really has (the emulated look draws a second line
    // inside the border), so the last row is never cut.
    const std::int32_t Frame =
        std::max(Height() - ClientHeight(), 2 * controls::GetSystemMetrics(controls::SM_CYBORDER));
    std::int32_t H = Frame + UsedItemHeight() * Rows;
    if (HorzScrollBar().Visible())
        H += HorzScrollBar().Height();

    // The list is pushed back from the right and bottom edges by just the overhang: X 1800 with W
    // 200 on a monitor ending at 1920 becomes 1720. Near the bottom it slides up by the same rule
    // and may cover the combo instead of opening above it.
    const TRect Monitor = controls::MonitorFromPoint({X, Y}).BoundsRect;
    if (X + W > Monitor.Right)
        X -= X + W - Monitor.Right;
    if (Y + H > Monitor.Bottom)
        Y -= Y + H - Monitor.Bottom;
    SetBounds(X, Y, W, H);
    BringToFront();
    SetVisible(true);
    SetTopIndex(ItemIndex());
    // The message carries a bare pointer, so the string is held in a local that outlives the call.
    const std::u16string Text = FCombo->Text();
    Perform(controls::WM_SETTEXT, 0, reinterpret_cast<controls::LPARAM>(Text.c_str()));

    OpenList = this;
    FMouseHook = controls::AddMouseHook([this](controls::UINT Msg, canvas::TPoint Screen, controls::HWND Target) {
        return MouseHook(Msg, Screen, Target);
    });
    // WM_ACTIVATEAPP with a zero WParam says the application is losing activation, which dismisses
    // the list. The hook returns false whether it closed the list or not.
    fParentHook = controls::Application().HookMainWindow([this](TMessage& Message) {
        if (Message.Msg == controls::WM_ACTIVATEAPP && Message.WParam == 0)
            Close(false);
        return false;
    });
    // From here until the list closes, the combo keeps the focus but its messages pass through
    // ComboWindowProc first. The saved procedure is what PassToCombo calls and what RemoveHooks
    // puts back.
    fOldWindProc = FCombo->WindowProc;
    FCombo->WindowProc = [this](TMessage& Message) { ComboWindowProc(Message); };
}

// Takes the hooks off, hides the list and tells the combo, then either accepts the current item or
// goes back to the one matching the combo's text. The combo can also start the closing through
// SetDroppedDown, so the two call each other; each stops when its own state already says closed.
void TXPDXPopupListBox::Close(bool Success) {
    if (!IsOpen())
        return;
    if (fOldWindProc) {
        FCombo->WindowProc = std::move(fOldWindProc);
        fOldWindProc = nullptr;
    }
    if (fParentHook != 0) {
        controls::Application().UnhookMainWindow(fParentHook);
        fParentHook = 0;
    }
    // Whatever window holds the mouse is told to let go before the list disappears. The combo has
    // its own procedure back by now, so if it is the one holding the mouse it handles the message
    // itself.
    if (const controls::HWND Capture = controls::GetCapture(); Capture != 0)
        winmsg::SendMessage(Capture, controls::WM_CANCELMODE, 0, 0);
    RemoveHooks();
    SetVisible(false);
    // This comes after unhooking and hiding, because SetDroppedDown calls Close again. It also
    // settles the focus, which the Focused test below relies on, and runs the combo's CloseUp.
    FCombo->SetDroppedDown(false);
    if (Success) {
        if (ItemIndex() >= 0)
            FCombo->SetText(Items().Strings(ItemIndex()));
        if (FCombo->FStyle == TXPComboBoxStyle::csDropDown) {
            if (FCombo->Focused())
                FCombo->CreateEditCaret();
            FCombo->SelectAll();
        }
    } else {
        // Moving over the items changes the current one, so a dismissed list has to find its way
        // back to the item that matches the combo's text, or to none. While the count is up,
        // HandleSetText leaves the list's index alone.
        TCounter Quiet(FCombo->FSuppressChange);
        SetItemIndexQuietly(Items().IndexOf(FCombo->Text()));
    }
}

// Stands in for the combo's window procedure while the list is open. Key messages go to the list,
// whose Dispatch keeps the navigation keys and hands the rest back through PassToCombo; other
// messages go straight to the combo.
void TXPDXPopupListBox::ComboWindowProc(TMessage& Message) {
    if (IsKeyMessage(Message.Msg))
        WindowProc(Message);
    else
        PassToCombo(Message);
}

void TXPDXPopupListBox::PassToCombo(TMessage& Message) {
    // A handler may close the list and give the combo its own procedure back meanwhile.
    const std::function<void(TMessage&)> Proc = fOldWindProc ? fOldWindProc : FCombo->WindowProc;
    Proc(Message);
}

// Sees mouse messages while the list is open. A left press or release outside dismisses the list;
// a press inside that was aimed at another window is replayed to the list, and only then is the
// result true.
bool TXPDXPopupListBox::MouseHook(controls::UINT Msg, canvas::TPoint Screen, controls::HWND Target) {
    const TRect Bounds = BoundsRect();
    const bool Inside = Bounds.Contains(Screen.X, Screen.Y);
    if ((Msg == controls::WM_LBUTTONDOWN || Msg == controls::WM_LBUTTONUP) && !Inside) {
        TXPDXCustomComboBox* Combo = FCombo;
        Close(false);
        const TRect ComboRect = ScreenRect(*Combo);
        // Remembers that the closing click fell on the combo itself. DoButtonClick then knows that
        // the click following it should not open the list again. The flags are set after Close,
        // since SetDroppedDown consumes Flag2.
        Combo->Flag1 = ComboRect.Contains(Screen.X, Screen.Y);
        Combo->Flag2 = false;
        return false;
    }
    if (Msg == controls::WM_LBUTTONDOWN && Inside && HandleAllocated() && Target != Handle()) {
        // The press belongs to the list even while another window holds the mouse.
        Perform(controls::WM_LBUTTONDOWN, controls::MK_LBUTTON, controls::PointToLParam(ScreenToClient(Screen)));
        return true;
    }
    return false;
}

bool TXPDXPopupListBox::OnScrollBars(std::int32_t X, std::int32_t Y) {
    return (VertScrollBar().Visible() && VertScrollBar().BoundsRect().Contains(X, Y)) ||
           (HorzScrollBar().Visible() && HorzScrollBar().BoundsRect().Contains(X, Y));
}

// Splits the keys between list and combo. Return, Escape, the paging keys, Home, End, Up and Down
// work the list; Left, Right and anything typed go back to the combo, so text entry and completion
// carry on while the list is open.
void TXPDXPopupListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case controls::WM_KEYDOWN:
    case controls::WM_SYSKEYDOWN:
        switch (static_cast<int>(Message.WParam)) {
        case controls::VK_RETURN:
        case controls::VK_ESCAPE:
        case controls::VK_PRIOR:
        case controls::VK_NEXT:
        case controls::VK_END:
        case controls::VK_HOME:
        case controls::VK_UP:
        case controls::VK_DOWN:
            TXPListBox::Dispatch(Message);
            return;
        default:
            PassToCombo(Message);
            return;
        }
    case controls::WM_KEYUP:
    case controls::WM_SYSKEYUP:
    case controls::WM_CHAR:
    case controls::WM_SYSCHAR:
        PassToCombo(Message);
        return;
    // Claims Return and Escape, so they arrive at KeyDown and close the list instead of being used
    // as dialog keys.
    case controls::CM_WANTSPECIALKEY: {
        const int Key = static_cast<int>(Message.WParam);
        Message.Result = Key == controls::VK_RETURN || Key == controls::VK_ESCAPE ? 1 : 0;
        return;
    }
    // The base class takes the new font in first, as the item height is worked out from it.
    // Recreating the window runs DestroyWnd, which removes any hooks.
    case controls::CM_FONTCHANGED:
        TXPListBox::Dispatch(Message);
        UpdateItemHeight();
        RecreateWnd();
        return;
    default:
        TXPListBox::Dispatch(Message);
    }
}

// Plain Return accepts and plain Escape dismisses; with Shift, Ctrl or Alt held they fall through
// to the base class. Alt with Up or Down also accepts, the same chord that opens the list from the
// combo.
void TXPDXPopupListBox::KeyDown(int& Key, controls::TShiftState Shift) {
    const controls::TShiftState Mods = Shift & (controls::ssShift | controls::ssCtrl | controls::ssAlt);
    if ((Key == controls::VK_RETURN || Key == controls::VK_ESCAPE) && Mods == 0) {
        // Read before Key is cleared, as the outcome depends on which key it was.
        const bool Success = Key == controls::VK_RETURN;
        Key = 0;
        Close(Success);
        return;
    }
    if ((Key == controls::VK_UP || Key == controls::VK_DOWN) && (Shift & controls::ssAlt)) {
        Key = 0;
        Close(true);
        return;
    }
    TXPListBox::KeyDown(Key, Shift);
}

void TXPDXPopupListBox::MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X,
                                  std::int32_t Y) {
    if (Button != controls::TMouseButton::mbLeft || OnScrollBars(X, Y)) {
        TXPListBox::MouseDown(Button, Shift, X, Y);
        return;
    }
    // The focus stays with the combo; the pressed item becomes current.
    TXPCustomControl::MouseDown(Button, Shift, X, Y);
    const std::int32_t Index = ItemAtPos({X, Y}, true);
    if (Index >= 0 && Index < Count())
        SetItemIndexQuietly(Index);
}

// The item under the pointer becomes current without a press, so releasing the button accepts what
// the pointer is over. Positions over a scroll bar or past the last item leave the index as it is.
void TXPDXPopupListBox::MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (!OnScrollBars(X, Y) && ClientRect().Contains(X, Y)) {
        const std::int32_t Index = ItemAtPos({X, Y}, true);
        if (Index >= 0 && Index < Count()) {
            FItemIndexByMouse = true;
            SetItemIndex(Index);
        }
    }
    TXPListBox::MouseMove(Shift, X, Y);
}

void TXPDXPopupListBox::MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X,
                                std::int32_t Y) {
    // The base call can run handlers that destroy the list, so the token is checked before Close
    // touches it.
    controls::TAliveToken Alive(*this);
    TXPListBox::MouseUp(Button, Shift, X, Y);
    if (Alive.Alive() && Button == controls::TMouseButton::mbLeft)
        Close(true);
}

// Carries the list's current item into the combo: the text first, with the count raised so that
// HandleSetText does not write the index back, then one Change and one Select. With no current
// item the text becomes empty.
void TXPDXPopupListBox::Click() {
    {
        TCounter Quiet(FCombo->FSuppressChange);
        const std::int32_t Index = ItemIndex();
        // Calls the base class's SetText by name, since the combo's own version may look the text
        // up and set the list's index again.
        FCombo->TXPDXCustomButtonEdit::SetText(Index >= 0 ? Items().Strings(Index) : std::u16string());
    }
    FCombo->Change();
    FCombo->Select();
}

// The combo box.

TXPDXCustomComboBox::TXPDXCustomComboBox(controls::TComponent* AOwner) : TXPDXCustomButtonEdit(AOwner) {
    FPopupListBox = new TXPDXPopupListBox(this);
    FPopupListBox->Items().SetCaseSensitive(false);
    FButton2 = new TXPDXEditButton(this);
    FButton2->SetVisible(false);
    // Put at the right edge before it is aligned, so that alignment places it to the right of the
    // other button. UpdateButton does the same each time it shows the button.
    FButton2->SetLeft(Width());
    FButton2->SetAlign(controls::TAlign::alRight);
    FButton2->SetParent(this);
    FButton2->OnClick = [this](controls::TComponent* Sender) { Button2Clicked(Sender); };
    UpdateButton();
}

// An open list still has its procedure installed in the combo and callbacks that refer to it, so
// it is closed while the combo can still be used. A closed list makes this a no-op.
TXPDXCustomComboBox::~TXPDXCustomComboBox() { FPopupListBox->Close(false); }

void TXPDXCustomComboBox::CreateHandle() {
    TXPDXCustomButtonEdit::CreateHandle();
    Button().SetWidth(GetScrollBarSize());
    FButton2->SetWidth(GetScrollBarSize());
}

// csSimple is stored as csDropDown. On a change to a list style, text that matches no item is
// cleared, because such a combo shows only items.
void TXPDXCustomComboBox::SetStyle(TXPComboBoxStyle Value) {
    if (Value == TXPComboBoxStyle::csSimple)
        Value = TXPComboBoxStyle::csDropDown;
    FStyle = Value;
    FPopupListBox->SetStyle(Value == TXPComboBoxStyle::csOwnerDrawFixed ? TXPListBoxStyle::lbOwnerDrawFixed
                                                                        : TXPListBoxStyle::lbStandard);
    if (ListStyle()) {
        const std::int32_t Index = Items().IndexOf(Text());
        FPopupListBox->SetItemIndexSilently(Index);
        if (Index < 0)
            TXPDXCustomButtonEdit::SetText(u"");
    }
    Invalidate();
}

void TXPDXCustomComboBox::SetItemIndex(std::int32_t Value) {
    FPopupListBox->SetItemIndexSilently(Value);
    // The index is read back, so the text follows what the list really took rather than what was
    // asked for.
    const std::int32_t Index = FPopupListBox->ItemIndex();
    TXPDXCustomButtonEdit::SetText(Index >= 0 ? Items().Strings(Index) : std::u16string());
}

// Callers may pass an index one past the end. With 5 items and item 4 current, 5 is cut to 4,
// equals the current index and nothing happens. With no items the limit is -1 and the call
// returns.
void TXPDXCustomComboBox::StepItemIndex(std::int32_t Value) {
    Value = std::min(Value, FPopupListBox->Count() - 1);
    if (Value < 0 || Value == FPopupListBox->ItemIndex())
        return;
    FPopupListBox->SetItemIndex(Value);
}

void TXPDXCustomComboBox::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    Items().SetCaseSensitive(Value);
}

void TXPDXCustomComboBox::SetShowButton2(bool Value) {
    FShowButton2 = Value;
    UpdateButton();
    Invalidate();
}

void TXPDXCustomComboBox::SetText(const std::u16string& Value) {
    if (FStyle != TXPComboBoxStyle::csDropDownList) {
        TXPDXCustomButtonEdit::SetText(Value);
        return;
    }
    // The text of a list-only combo is always an item's.
    const std::int32_t Index = Items().IndexOf(Value);
    FPopupListBox->SetItemIndexSilently(Index);
    TXPDXCustomButtonEdit::SetText(Index >= 0 ? Items().Strings(Index) : std::u16string());
}

// Only csDropDown has selectable text. DoMouseWheel calls this for every style and relies on the
// test here.
HRESULT TXPDXCustomComboBox::SelectAll() {
    if (FStyle != TXPComboBoxStyle::csDropDown)
        return S_OK;
    return TXPDXCustomButtonEdit::SelectAll();
}

void TXPDXCustomComboBox::Clear() {
    TXPDXCustomButtonEdit::Clear();
    Items().Clear();
}

void TXPDXCustomComboBox::ClearSelection() {
    FPopupListBox->SetItemIndexSilently(-1);
    TXPDXCustomButtonEdit::ClearSelection();
}

controls::TPopupMenu* TXPDXCustomComboBox::GetPopupMenu() {
    if (FStyle == TXPComboBoxStyle::csDropDown)
        return TXPDXCustomButtonEdit::GetPopupMenu();
    return PopupMenu();
}

void TXPDXCustomComboBox::Button2Clicked(controls::TComponent* Sender) {
    if (OnButton2Click)
        OnButton2Click(Sender);
    else
        DoButton2Click();
}

void TXPDXCustomComboBox::DoButton2Click() {}

void TXPDXCustomComboBox::ClickButton() { Button2Clicked(FButton2); }

// Opens the list unless this click has just closed it. Pressing the combo while the list is open
// makes MouseHook close it and set Flag1; the click then turns Flag1 into Flag2, SetDroppedDown
// reads that as false, and the list stays closed. The next click opens it as usual.
void TXPDXCustomComboBox::DoButtonClick() {
    if (Loading() || ReadOnly())
        return;
    if (Flag1) {
        Flag1 = false;
        Flag2 = true;
    }
    SetDroppedDown(true);
}

void TXPDXCustomComboBox::DropDown() {
    if (OnDropDown)
        OnDropDown(this);
}

void TXPDXCustomComboBox::CloseUp() {
    if (OnCloseUp)
        OnCloseUp(this);
}

void TXPDXCustomComboBox::Select() {
    if (OnSelect)
        OnSelect(this);
}

// Opens or closes the list and keeps FDroppedDown in step. The state is stored before any handler
// or list call, so the nested call made by the list's Close finds nothing left to do.
void TXPDXCustomComboBox::SetDroppedDown(bool Value) {
    // Must come before the list opens, as HotChanged is ignored while it is open.
    HotChanged(false);
    if (Flag2) {
        Flag2 = false;
        Value = false;
    }
    if (Value == FDroppedDown)
        return;
    controls::TAliveToken Alive(*this);
    FDroppedDown = Value;
    if (Value) {
        DropDown();
        // The OnDropDown handler may have destroyed the combo. It runs before Popup, so items it
        // adds are counted and measured.
        if (!Alive.Alive())
            return;
        // The focus goes to the combo, not the list: keys reach the list through the combo's
        // window procedure.
        if (CanFocus() && !Focused())
            SetFocus();
        const TRect Frame = ScreenRect(*this);
        // The list overlaps the combo's lower edge. With the combo's bottom at 100 and an edge
        // height of 2, its top is at 97.
        FPopupListBox->Popup(Frame.Left, Frame.Bottom - (controls::GetSystemMetrics(controls::SM_CYEDGE) + 1));
    } else {
        FPopupListBox->Close(false);
        FPopupListBox->SetTabStop(false);
        // The focus comes back from the list, but is not taken from a window that just got it.
        const controls::HWND Focus = controls::GetFocus();
        const bool ListHadFocus = Focus == 0 || (FPopupListBox->HandleAllocated() && Focus == FPopupListBox->Handle());
        if (ListHadFocus && CanFocus() && !Focused())
            SetFocus();
    }
    Invalidate();
    if (!Value)
        CloseUp();
}

void TXPDXCustomComboBox::UpdateButton() {
    const bool Shown = IsButtonShown(*FButton2, FShowButton2);
    if (Shown != FButton2->Visible()) {
        FButton2->SetLeft(Width());
        FButton2->SetVisible(Shown);
    }
    TXPDXCustomButtonEdit::UpdateButton();
}

canvas::TBitmap& TXPDXCustomComboBox::GetButtonGlyph(TXPDXEditButton& Button) {
    return &Button == &this->Button() ? TXPEditResourceManager::ComboButtonGlyph()
                                      : TXPEditResourceManager::EllipsisGlyph();
}

// Draws only the drop-down button here; the second button is left to the base class.
void TXPDXCustomComboBox::DrawButton(TXPDXEditButton& Button) {
    if (&Button != &this->Button()) {
        TXPDXCustomButtonEdit::DrawButton(Button);
        return;
    }
    // A classic drop-down button: a face column, a raised (or sunken) edge and a triangle.
    canvas::TCanvas& C = Button.Canvas();
    TRect R = Button.ClientRect();
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    C.Brush().Color = canvas::clBtnFace;
    C.FillRect({R.Left, R.Top, R.Left + 1, R.Bottom});
    R.Left += 1;
    const bool Down = Button.State() == controls::TButtonState::bsDown;
    controls::DrawEdge(C.Handle(), R, Down ? controls::EDGE_SUNKEN : controls::EDGE_RAISED,
                       controls::BF_RECT | controls::BF_MIDDLE | controls::BF_ADJUST);
    // The width is made odd so that the tip falls on a centre pixel. A button 17 wide gives 8,
    // then 7, with a height of 4 and points at X, X + 6 and X + 3. A button narrower than 2 gets
    // no triangle.
    std::int32_t W = Button.Width() / 2;
    if (W % 2 == 0)
        --W;
    if (W <= 0)
        return;
    const std::int32_t H = (W + 1) / 2;
    const std::int32_t Shift = Down ? 1 : 0;
    const std::int32_t X = (R.Left + R.Right - W) / 2 + Shift;
    const std::int32_t Y = (R.Top + R.Bottom - H) / 2 + Shift;
    const canvas::TColor Color = canvas::SysColor(Button.Enabled() ? canvas::COLOR_BTNTEXT : canvas::COLOR_GRAYTEXT);
    C.Pen().Color = Color;
    C.Brush().Color = Color;
    const canvas::TPoint Points[] = {{X, Y}, {X + W - 1, Y}, {X + (W - 1) / 2, Y + H - 1}};
    C.Polygon(Points);
}

// Covers both buttons when both are shown, and the second one's bounds alone when the base
// rectangle is empty.
TRect TXPDXCustomComboBox::GetButtonRect() {
    TRect R = TXPDXCustomButtonEdit::GetButtonRect();
    if (FShowButton2 && FButton2->Visible())
        R = R.IsEmpty() ? FButton2->BoundsRect() : canvas::UnionRect(R, FButton2->BoundsRect());
    return R;
}

std::int32_t TXPDXCustomComboBox::GetAutoWidth() {
    std::int32_t W = TXPDXCustomButtonEdit::GetAutoWidth();
    if (HandleAllocated() && FButton2->Visible())
        W += FButton2->Width();
    return W;
}

TRect TXPDXCustomComboBox::GetTextRect() {
    TRect R = TXPDXCustomButtonEdit::GetTextRect();
    if (FShowButton2 && FButton2->Visible())
        R.Right = std::max(R.Left, R.Right - FButton2->Width());
    return R;
}

void TXPDXCustomComboBox::MoveCaretTo(std::int32_t Pos) {
    TXPDXCustomButtonEdit::MoveCaretTo(FStyle == TXPComboBoxStyle::csDropDownList ? 0 : Pos);
}

void TXPDXCustomComboBox::CreateEditCaret() {
    if (FStyle == TXPComboBoxStyle::csDropDown)
        TXPDXCustomButtonEdit::CreateEditCaret();
}

// Hot changes are ignored while the list is open, so moving the pointer from the combo to the list
// does not alter its look.
void TXPDXCustomComboBox::HotChanged(bool Hot) {
    if (!FPopupListBox->IsOpen())
        TXPDXCustomButtonEdit::HotChanged(Hot);
}

void TXPDXCustomComboBox::Invalidate() {
    if (Transparent() && HandleAllocated())
        UpdateButton();
    TXPDXCustomButtonEdit::Invalidate();
}

void TXPDXCustomComboBox::DrawEditText(const TRect& Rect, canvas::TColor BackColor, canvas::TColor TextColor,
                                       canvas::TColor SelBackColor, canvas::TColor SelTextColor) {
    if (!ListStyle() || !Focused() || FDroppedDown) {
        TXPDXCustomButtonEdit::DrawEditText(Rect, BackColor, TextColor, SelBackColor, SelTextColor);
        return;
    }
    // A focused list-only combo shows its text as a selected item with a focus rectangle.
    canvas::TCanvas& C = Canvas();
    const TRect Client = ClientRect();
    if (!Transparent()) {
        C.Brush().Style = canvas::TBrushStyle::bsSolid;
        C.Brush().Color = BackColor;
        C.FillRect(Rect);
    }
    // One pixel is kept free on each side for the focus rectangle, which is this one inflated by
    // 1. If Rect.Top is 0, the top is max(-1, 0) + 1 = 1, so the inflated rectangle still starts
    // inside the client area.
    TRect R{Rect.Left + 1, std::max(Rect.Top - 1, Client.Top) + 1, Rect.Right - 1,
            std::min(Rect.Bottom + 1, Client.Bottom) - 1};
    // The whole font is copied first and its colour set afterwards, as the copy would overwrite
    // the colour.
    C.Font() = Font();
    C.Font().Color = XPSelectionTextColor();
    if (Transparent()) {
        C.Brush().Style = canvas::TBrushStyle::bsClear;
    } else {
        C.Brush().Style = canvas::TBrushStyle::bsSolid;
        C.Brush().Color = XPSelectionColor();
        C.FillRect(R);
    }
    C.TextRect(R, R.Left + 1, Rect.Top, DisplayText());
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    C.DrawFocusRect(canvas::InflateRect(R, 1, 1));
}

void TXPDXCustomComboBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case controls::WM_SETFOCUS:
        TXPDXCustomButtonEdit::Dispatch(Message);
        if (ListStyle())
            Invalidate();
        return;
    // The list closes before the base class handles the loss of focus; it has no use without the
    // keys that come through the combo.
    case controls::WM_KILLFOCUS:
        SetDroppedDown(false);
        TXPDXCustomButtonEdit::Dispatch(Message);
        if (ListStyle())
            Invalidate();
        return;
    case controls::CM_ENABLEDCHANGED:
        TXPDXCustomButtonEdit::Dispatch(Message);
        SetDroppedDown(false);
        // Follows the first button, whose state the base class has just brought up to date, so the
        // order matters.
        FButton2->SetEnabled(Button().Enabled());
        return;
    case controls::CM_WANTSPECIALKEY:
        TXPDXCustomButtonEdit::Dispatch(Message);
        if (FDroppedDown && (static_cast<int>(Message.WParam) == controls::VK_RETURN ||
                             static_cast<int>(Message.WParam) == controls::VK_ESCAPE))
            Message.Result = 1;
        return;
    case controls::WM_SETTEXT:
        HandleSetText(Message);
        return;
    case controls::WM_LBUTTONUP: {
        // A click that closed the list spares only the button click it belongs to.
        controls::TAliveToken Alive(*this);
        TXPDXCustomButtonEdit::Dispatch(Message);
        if (Alive.Alive())
            Flag1 = false;
        return;
    }
    default:
        TXPDXCustomButtonEdit::Dispatch(Message);
    }
}

// A csDropDown combo takes any text. The other styles take only an item's text, stored in the
// item's own spelling, or an empty string; anything else is turned down with the old text kept.
// Finally the list's index is matched to the text, unless a caller holding FSuppressChange looks
// after the index itself.
void TXPDXCustomComboBox::HandleSetText(TMessage& Message) {
    if (FIgnoreSetText > 0)
        return;
    const auto* Raw = reinterpret_cast<const char16_t*>(Message.LParam);
    const std::u16string Value = Raw != nullptr ? std::u16string(Raw) : std::u16string();
    if (Loading() || FStyle == TXPComboBoxStyle::csDropDown || Value.empty()) {
        TXPDXCustomButtonEdit::Dispatch(Message);
    } else {
        const std::int32_t Index = Items().IndexOf(Value);
        Message.Result = 1;
        if (Index < 0)
            return;
        TXPDXCustomButtonEdit::SetText(Items().Strings(Index));
    }
    if (FSuppressChange == 0) {
        // Setting the index may send the combo a text message of its own, which the test at the
        // top then drops.
        TCounter Ignore(FIgnoreSetText);
        FPopupListBox->SetItemIndexSilently(Items().IndexOf(Text()));
    }
}

// Read-only combos keep only caret movement, and only in csDropDown. List styles bypass the edit's
// key handling and turn arrows, Home and End into item steps. In csDropDown the edit goes first,
// then Up and Down step through the items and select the text.
void TXPDXCustomComboBox::KeyDown(int& Key, controls::TShiftState Shift) {
    const bool AltArrow = (Shift & controls::ssAlt) && (Key == controls::VK_UP || Key == controls::VK_DOWN);
    if (ReadOnly()) {
        const bool EditKey = Key == controls::VK_END || Key == controls::VK_HOME || Key == controls::VK_LEFT ||
                             Key == controls::VK_RIGHT || Key == controls::VK_INSERT;
        if (FStyle == TXPComboBoxStyle::csDropDown && EditKey) {
            TXPDXCustomButtonEdit::KeyDown(Key, Shift);
        } else {
            TdxInplaceEdit::KeyDown(Key, Shift);
            Key = 0;
        }
        return;
    }
    if (ListStyle()) {
        TdxInplaceEdit::KeyDown(Key, Shift);
        const std::int32_t Current = FPopupListBox->ItemIndex();
        if (AltArrow) {
            Key = 0;
            ButtonClicked(&Button());
            return;
        }
        // While the list is open, Up, Down, Home and End are taken by the list, but Left and Right
        // still arrive here.
        switch (Key) {
        case controls::VK_END:
            StepItemIndex(FPopupListBox->Count() - 1);
            break;
        case controls::VK_RIGHT:
        case controls::VK_DOWN:
            StepItemIndex(Current + 1);
            break;
        case controls::VK_HOME:
            StepItemIndex(0);
            break;
        case controls::VK_LEFT:
        case controls::VK_UP:
            // With no current item the index is -1, and max(-2, 0) makes the first step back land
            // on item 0.
            StepItemIndex(std::max(Current - 1, 0));
            break;
        default:
            return;
        }
        Key = 0;
        return;
    }
    if (AltArrow) {
        Key = 0;
        ButtonClicked(&Button());
        return;
    }
    TXPDXCustomButtonEdit::KeyDown(Key, Shift);
    // Key is tested after the base call, which may have cleared it.
    if (Key == controls::VK_UP || Key == controls::VK_DOWN) {
        const std::int32_t Current = FPopupListBox->ItemIndex();
        StepItemIndex(Key == controls::VK_UP ? std::max(Current - 1, 0) : Current + 1);
        SelectAll();
    }
}

// With completion on, the base class sees the character first, and the code below decides whether
// it completes an item, is typed as it stands or is dropped. Key is cleared once handled; Tab and
// Escape keep theirs.
void TXPDXCustomComboBox::KeyPress(char16_t& Key) {
    if (ReadOnly() || !FAutoComplete) {
        if (ListStyle()) {
            TdxInplaceEdit::KeyPress(Key);
            Key = 0;
        } else {
            TXPDXCustomButtonEdit::KeyPress(Key);
        }
        return;
    }
    {
        TCounter NoTyping(FSuppressKeyPress);
        TXPDXCustomButtonEdit::KeyPress(Key);
    }
    if (Key == 0)
        return;
    if (ListStyle()) {
        const std::uint32_t Now = winmsg::GetTickCount();
        // A pause of 500 ms or more starts a new search: "n" at 1000 and "e" at 1400 look for
        // "ne", but a key at 1900 starts afresh. The unsigned difference stays right when the tick
        // count wraps.
        if (Now - FLastTime > TypeAheadPause)
            FFilter.clear();
        FLastTime = Now;
    } else {
        FFilter = Text();
        // Completion works only at the end of the text. In "Green" with the caret at 2 and nothing
        // selected, 2 is less than 5, so the character is simply typed; with "een" selected, 2 + 3
        // reaches the end and completion goes on.
        if (SelStart() + SelLength() < static_cast<std::int32_t>(Text().size())) {
            TypeCharacter(Key);
            return;
        }
    }
    if (Key == controls::VK_BACK) {
        if (SelLength() > 0) {
            TXPDXCustomButtonEdit::ClearSelection();
            FPopupListBox->SetItemIndexSilently(-1);
        } else if (!ListStyle() && !Text().empty()) {
            {
                // Deleting and resetting the index happen with the count raised, so the one Change
                // below comes when text, index and filter agree.
                TCounter Quiet(FSuppressChange);
                DeleteBefore();
                FPopupListBox->SetItemIndexSilently(-1);
            }
            FFilter = Text();
            Change();
        } else if (ListStyle()) {
            DropLastCharacter(FFilter);
        }
        Key = 0;
        return;
    }
    if (Key == controls::VK_TAB) {
        if (FAutoDropDown && FDroppedDown)
            SetDroppedDown(false);
        return;
    }
    if (Key == controls::VK_ESCAPE)
        return;
    // Opened before the search, so items added by an OnDropDown handler can be matched.
    if (FAutoDropDown && !FDroppedDown)
        DoButtonClick();
    // The selected tail is normally the earlier completion and is replaced by the key: "Green"
    // with "een" selected and "e" typed gives "Gr" + "e" = "Gre".
    std::u16string Candidate =
        (SelLength() > 0 ? FFilter.substr(0, std::min<std::size_t>(SelStart(), FFilter.size())) : FFilter) + Key;
    // The second half of a pair comes as the next character message.
    winmsg::MSG Next;
    bool Joined = false;
    if (IsHighSurrogate(Key) && HandleAllocated() &&
        winmsg::PeekMessage(&Next, Handle(), controls::WM_CHAR, controls::WM_CHAR, winmsg::PM_NOREMOVE) &&
        IsLowSurrogate(static_cast<char16_t>(Next.wParam))) {
        Candidate += static_cast<char16_t>(Next.wParam);
        Joined = true;
    }
    // A second half that was only peeked at is removed from the queue once a match has used it.
    // Without a match it stays and arrives as its own message.
    if (AutoCompleteText(Candidate)) {
        if (Joined)
            winmsg::PeekMessage(&Next, Handle(), controls::WM_CHAR, controls::WM_CHAR, winmsg::PM_REMOVE);
        Key = 0;
        return;
    }
    // Text that matches nothing is still typed in an editable combo, while csDropDownList ignores
    // the key.
    if (FStyle != TXPComboBoxStyle::csDropDownList)
        TypeCharacter(Key);
    Key = 0;
}

bool TXPDXCustomComboBox::AutoCompleteText(const std::u16string& Value) {
    if (Value.empty()) {
        FPopupListBox->SetItemIndexSilently(-1);
        Change();
        return false;
    }
    std::int32_t Start = FPopupListBox->ItemIndex();
    if (Start == 0 && Items().Strings(0) == Value)
        Start = -1;
    const std::int32_t Found = FPopupListBox->FindPrefix(Value, Start);
    if (Found < 0)
        return false;
    const bool Changed = Found != FPopupListBox->ItemIndex();
    if (ListStyle()) {
        // Stored only on a match, so a mistyped character does not spoil the filter for the next
        // one.
        FFilter = Value;
        if (Changed)
            FPopupListBox->SetItemIndex(Found);
        return true;
    }
    FPopupListBox->SetItemIndexSilently(Found);
    const std::u16string& Item = Items().Strings(Found);
    {
        TCounter Quiet(FSuppressChange);
        // What was typed keeps its own case: "gr" against "Green" becomes "gr" + "een", with 2 as
        // selection start and 3 as length. The min keeps substr from throwing if the item is
        // shorter than Value.
        SetUnicodeText(Value + Item.substr(std::min(Value.size(), Item.size())));
    }
    SetSelStart(static_cast<std::int32_t>(Value.size()));
    SetSelLength(static_cast<std::int32_t>(Text().size() - Value.size()));
    // Reported once, after text and selection are both in place; Select follows only if another
    // item was found.
    Change();
    if (Changed)
        Select();
    return true;
}

void TXPDXCustomComboBox::MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TXPDXCustomButtonEdit::MouseMove(Shift, X, Y);
    if (FStyle != TXPComboBoxStyle::csDropDown && !Designing())
        SetCursor(0);
}

void TXPDXCustomComboBox::DblClick() {
    if (FStyle == TXPComboBoxStyle::csDropDown)
        TXPDXCustomButtonEdit::DblClick();
}

// In list styles a click anywhere on the combo acts like the button. It goes through
// DoButtonClick, so a click that has just closed the list does not reopen it.
void TXPDXCustomComboBox::Click() {
    controls::TAliveToken Alive(*this);
    TXPDXCustomButtonEdit::Click();
    if (Alive.Alive() && ListStyle())
        DoButtonClick();
}

bool TXPDXCustomComboBox::DoMouseWheel(controls::TShiftState Shift, int WheelDelta, canvas::TPoint MousePos) {
    if (ReadOnly())
        return TXPDXCustomButtonEdit::DoMouseWheel(Shift, WheelDelta, MousePos);
    if (FPopupListBox->IsOpen()) {
        // The wheel message wants its delta in the high word. Going through 16 bits first keeps
        // the sign from spreading: -120 becomes 0xFF88 and then 0xFF880000.
        FPopupListBox->Perform(controls::WM_MOUSEWHEEL,
                               static_cast<controls::WPARAM>(static_cast<std::uint16_t>(WheelDelta)) << 16,
                               controls::PointToLParam(MousePos));
        return true;
    }
    if (WheelDelta == 0)
        return true;
    const std::int32_t Current = FPopupListBox->ItemIndex();
    // With the list closed, each message moves one item whatever the size of its delta, forward
    // for a negative one. StepItemIndex stops it at the last item and max at the first.
    StepItemIndex(WheelDelta < 0 ? Current + 1 : std::max(Current - 1, 0));
    SelectAll();
    return true;
}

} // namespace xpcontrols
