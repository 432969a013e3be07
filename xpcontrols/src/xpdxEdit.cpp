// The single-line edit: text storage with one level of undo, selection and caret, scrolling,
// typing, input-method results, the clipboard commands, words, the menu and painting.
#include "xpcontrols/xpdxEdit.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <controls/Caret.h>
#include <controls/Clipboard.h>
#include <controls/Input.h>
#include <controls/Metrics.h>
#include <controls/TextCase.h>
#include <supplier/OleErrors.h>
#include <winmsg/winmsg.h>

#include "xpcontrols/OemCodePage.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPTextMessages.h"
#include "xpcontrols/XPUtils.h"

namespace xpcontrols {

using canvas::TRect;
using controls::TMessage;

namespace {

// Holds the text as UTF-16 units in FText and draws from FDisplayText, a copy of equal length that
// holds mask characters when a password character is set, so one index serves both. Typing,
// input-method results and pastes end in InsertText, and deletions end in RemoveText; both store
// through SetEditText, which also keeps the undo text. Keys and the mouse move the caret through
// MoveCaretTo, which drops or extends the selection and then calls SetCaret to scroll. FSelBegin
// is the fixed end of a selection and FSelEnd the moving one, so FSelEnd may be the smaller.
// FFirstChar is the first visible index, from which painting and hit testing measure.
constexpr int crIBeam = -4;

// Control characters become spaces and halves of no pair become U+FFFD, so inserted text never
// holds a broken character.
std::u16string CleanInsertion(std::u16string_view S) {
    std::u16string Out(S);
    for (std::size_t I = 0; I < Out.size(); ++I) {
        const char16_t C = Out[I];
        // Units are replaced one for one, so the length stays the same: a CR LF becomes two
        // spaces. A proper pair is stepped over whole, or its second half would be judged alone on
        // the next turn.
        if (C < 0x20)
            Out[I] = u' ';
        else if (IsHighSurrogate(C) && I + 1 < Out.size() && IsLowSurrogate(Out[I + 1]))
            ++I;
        else if (IsHighSurrogate(C) || IsLowSurrogate(C))
            Out[I] = 0xFFFD;
    }
    return Out;
}

// Sets a flag for the length of a scope and puts back its former value, also when an exception
// leaves the scope. Because the old value is restored rather than false, uses can nest.
class TFlag {
public:
    explicit TFlag(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TFlag() { FFlag = FOld; }
    TFlag(const TFlag&) = delete;
    TFlag& operator=(const TFlag&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

} // namespace

// ClearUndo comes last, so the edit starts with nothing to undo and with the next text change due
// to save its starting text.
TCustomXPDXEdit::TCustomXPDXEdit(controls::TComponent* AOwner) : TdxInplaceEdit(AOwner) {
    FControlStyle = (FControlStyle | controls::csClickEvents | controls::csDoubleClicks) & ~controls::csOpaque;
    SetBounds(Left(), Top(), 121, 21);
    SetParentColor(false);
    SetColor(canvas::clWindow);
    SetTabStop(true);
    SetParentFont(true);
    ClearUndo();
}

// Text storage.

void TCustomXPDXEdit::SetEditText(std::u16string S) {
    // The conversion comes first, so that the comparison below sees the text that would really be
    // stored.
    if (FOEMConvert)
        S = OemRoundTrip(S);
    if (S == FText)
        return;
    // The old text is saved only when a save is due, so a run of edits is undone as one: typing b
    // and c after "a" leaves "a" in FUndoText while FText becomes "abc".
    if (FNeedSaveUndo) {
        FUndoText = FText;
        FNeedSaveUndo = false;
    }
    FText = std::move(S);
    FCanUndo = true;
    // The mask has one character per UTF-16 unit, which keeps caret and selection indices valid in
    // both strings.
    FDisplayText = FPasswordChar != 0 ? std::u16string(FText.size(), FPasswordChar) : FText;
}

void TCustomXPDXEdit::SetUnicodeText(const std::u16string& Value) {
    const std::u16string Old = FText;
    SetEditText(Value);
    // The stored text is compared, not Value, because the OEM conversion may turn a different
    // Value into the text already there. Undo stays possible here; SetText is the variant that
    // forgets it.
    if (FText == Old)
        return;
    TextChanged();
    Invalidate();
}

void TCustomXPDXEdit::TextChanged() {
    // InsertText and RemoveText raise this flag while they set caret, selection and scroll
    // position themselves; running on would overwrite those.
    if (FInTextChanging)
        return;
    SetFirstChar(0);
    MoveCaretTo(Length());
    Change();
}

void TCustomXPDXEdit::SetText(const std::u16string& Value) {
    SetUnicodeText(Value);
    // Text set by the program becomes the new starting point, so the user can't undo back past it.
    ClearUndo();
}

void TCustomXPDXEdit::SetCharCase(TEditCharCase Value) {
    if (Value == FCharCase)
        return;
    FCharCase = Value;
    // Text already present is converted once here; InsertText converts what is added later. The
    // remaining case setting leaves the text as it is.
    if (Value == TEditCharCase::ecUpperCase)
        SetEditText(controls::UpperCaseText(FText));
    else if (Value == TEditCharCase::ecLowerCase)
        SetEditText(controls::LowerCaseText(FText));
    Invalidate();
}

void TCustomXPDXEdit::SetPasswordChar(char16_t Value) {
    if (Value == FPasswordChar)
        return;
    FPasswordChar = Value;
    // Only the displayed copy is rebuilt. FText keeps the real characters, so clearing the
    // password character shows them again.
    FDisplayText = FPasswordChar != 0 ? std::u16string(FText.size(), FPasswordChar) : FText;
    Invalidate();
}

void TCustomXPDXEdit::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (Value)
        FontChanged();
}

void TCustomXPDXEdit::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // The border is an extended window style chosen in CreateParams, so an existing window has to
    // be created anew to show the change.
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomXPDXEdit::FontChanged() {
    canvas::TCanvas& C = Canvas();
    C.Font() = Font();
    // Without a window only the canvas font is set; CreateWnd calls this again, and the height is
    // fitted then.
    if (!HandleAllocated())
        return;
    C.TextWidth(u"");
    canvas::TTextMetric Metric;
    C.Handle().GetTextMetrics(Metric);
    FFontHeight = Metric.tmHeight;
    // The edge counts only under the condition in which CreateParams adds it, once for the top and
    // once for the bottom.
    const std::int32_t Edge = FTransparent || FBorderStyle != TBorderStyle::bsSingle
                                  ? 0
                                  : 2 * controls::GetSystemMetrics(controls::SM_CYEDGE);
    // With a border size of 1, a font height of 13 and an edge of 2 pixels this gives 2 + 13 + 2 +
    // 4 = 21.
    const std::int32_t Needed = 2 * FBorderSize + FFontHeight + 2 + Edge;
    // With automatic sizing off the height still grows when the font needs more room, but it never
    // shrinks.
    if (FAutoSize || Height() < Needed)
        SetHeight(Needed);
    Invalidate();
}

std::int32_t TCustomXPDXEdit::GetAutoWidth() {
    if (!HandleAllocated())
        return Width();
    canvas::TCanvas& C = Canvas();
    C.Font() = Font();
    std::int32_t W = C.TextWidth(FDisplayText) + 2 * FBorderSize;
    if (!FDisplayText.empty()) {
        canvas::TTextMetric Metric;
        C.Handle().GetTextMetrics(Metric);
        std::u16string_view Last(FDisplayText);
        // PriorStep from the end finds where the last character starts, so Last holds two units
        // for a surrogate pair and one otherwise.
        Last = Last.substr(static_cast<std::size_t>(PriorStep(Length())));
        // A pair is joined into its code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600.
        const char32_t Code = Last.size() == 2 ? 0x10000 + ((Last[0] - 0xD800) << 10) + (Last[1] - 0xDC00) : Last[0];
        std::vector<canvas::TABC> Widths;
        // C is the space to the right of the glyph and is negative when the glyph reaches past its
        // advance width, so subtracting a C of -2 adds 2 pixels. Other fonts report such an excess
        // as tmOverhang.
        if (Metric.TrueType && C.Handle().GetCharABCWidths(Code, Code, Widths) && !Widths.empty())
            W -= Widths[0].C;
        else
            W += Metric.tmOverhang;
    }
    if (FBorderStyle == TBorderStyle::bsSingle)
        W += 2 * FBorderSize;
    return W;
}

void TCustomXPDXEdit::Invalidate() {
    // A transparent edit does not fill the margins around its text, so what lies behind has to be
    // repainted as well.
    if (FTransparent && HandleAllocated())
        RedrawBehind();
    TdxInplaceEdit::Invalidate();
}

void TCustomXPDXEdit::RedrawBehind() {
    controls::TWinControl* P = Parent();
    if (P == nullptr || !P->HandleAllocated())
        return;
    // The parent paints its background under the edit first, then the windows it holds there.
    const TRect Area = BoundsRect();
    P->InvalidateRect(&Area);
    for (controls::TControl* C : P->Controls()) {
        auto* W = dynamic_cast<controls::TWinControl*>(C);
        if (W == nullptr || W == this || !W->Visible() || !W->HandleAllocated())
            continue;
        const TRect Common = canvas::IntersectRect(Area, W->BoundsRect());
        if (Common.IsEmpty())
            continue;
        const canvas::TPoint Offset = W->ClientOffset();
        // Common is in the parent's coordinates; taking off the sibling's position and its client
        // offset gives the sibling's own. With Common at 50, the sibling at 40 and an offset of 2,
        // the left edge becomes 8.
        const TRect Inside = canvas::OffsetRect(Common, -W->Left() - Offset.X, -W->Top() - Offset.Y);
        W->InvalidateRect(&Inside);
    }
}

void TCustomXPDXEdit::CreateParams(controls::TCreateParams& Params) {
    TdxInplaceEdit::CreateParams(Params);
    if (FBorderStyle == TBorderStyle::bsSingle && !FTransparent)
        Params.ExStyle |= controls::WS_EX_CLIENTEDGE;
}

void TCustomXPDXEdit::CreateWnd() {
    TdxInplaceEdit::CreateWnd();
    // SetCaret does not scroll while there is no window, so the stored caret position is applied
    // again now that widths can be measured.
    SetCaret(FCaretPos);
    FontChanged();
}

void TCustomXPDXEdit::SetTransparent(bool Value) {
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomXPDXEdit::SetHotTrack(bool Value) {
    FHotTrack = Value;
    HotChanged(false);
}

void TCustomXPDXEdit::HotChanged(bool Hot) {
    if (!FTransparent || !FHotTrack)
        return;
    canvas::TFont F = Font();
    // An unchanged underline returns early, which spares a needless font change and the work that
    // follows one.
    if (F.Underline == Hot)
        return;
    F.Underline = Hot;
    SetFont(F);
}

void TCustomXPDXEdit::SetUseColor(bool Value) {
    FUseColor = Value;
    Invalidate();
}

void TCustomXPDXEdit::Change() {
    // While the control is loading or changes are suppressed, the modified mark stays untouched
    // and OnChange is not called.
    if (Loading() || FSuppressChange > 0)
        return;
    SetModified(true);
    if (OnChange)
        OnChange(this);
}

void TCustomXPDXEdit::ClearUndo() {
    FUndoText.clear();
    FCanUndo = false;
    // The next change of text then saves the text it started from.
    FNeedSaveUndo = true;
}

void TCustomXPDXEdit::Clear() { SetEditText(u""); }

void TCustomXPDXEdit::ClearSelection() { DoDeleteSelection(); }

void TCustomXPDXEdit::InsertText(std::u16string S) {
    // An empty insertion stops here, so pasting nothing leaves the selected text in place.
    if (FReadOnly || S.empty())
        return;
    {
        TFlag Changing(FInTextChanging);
        // Deletion and insertion are done on a copy and stored with one SetEditText call, so
        // replacing a selection counts as one change for undo.
        std::u16string T = FText;
        const std::int32_t Caret = SelStart();
        T.erase(static_cast<std::size_t>(Caret), static_cast<std::size_t>(SelLength()));
        S = CleanInsertion(S);
        // The limit applies after the selection is gone: with a limit of 10, 8 units present and 3
        // of them selected, 5 remain and there is room for 5 more.
        if (FMaxLength > 0 && T.size() + S.size() > static_cast<std::size_t>(FMaxLength)) {
            // No room below the limit; a cut never leaves half a pair.
            std::size_t Room = T.size() < static_cast<std::size_t>(FMaxLength) ? FMaxLength - T.size() : 0;
            // Room is smaller than S.size() here, so the index is valid. S has been cleaned
            // already, so a high half in the last place begins a pair whose second half would be
            // cut off.
            if (Room > 0 && IsHighSurrogate(S[Room - 1]))
                --Room;
            S.resize(Room);
        }
        if (FCharCase == TEditCharCase::ecUpperCase)
            S = controls::UpperCaseText(S);
        else if (FCharCase == TEditCharCase::ecLowerCase)
            S = controls::LowerCaseText(S);
        // True when the view starts at the caret and no text follows it, so that nothing before
        // the caret is visible. The view is then moved back to show as much preceding text as
        // fits.
        const bool AtEnd = FFirstChar == Caret && static_cast<std::size_t>(Caret) == T.size();
        T.insert(static_cast<std::size_t>(Caret), S);
        SetEditText(T);
        // S is counted after cutting and case conversion, since either may have changed its
        // length.
        FCaretPos = Caret + static_cast<std::int32_t>(S.size());
        FSelBegin = FSelEnd = FCaretPos;
        if (AtEnd)
            ScrollCaretToRightEdge();
        else
            SetFirstChar(std::min(FFirstChar, Length()));
    }
    SetCaret(FCaretPos);
    Invalidate();
    Change();
}

void TCustomXPDXEdit::RemoveText(std::int32_t From, std::int32_t Count) {
    {
        TFlag Changing(FInTextChanging);
        std::u16string T = FText;
        // From must lie within the text, because erase throws beyond its end. The read-only check
        // is left to the callers.
        T.erase(static_cast<std::size_t>(From), static_cast<std::size_t>(Count));
        // The positions move to From before the shorter text is stored, so none of them points
        // past its end.
        FSelBegin = FSelEnd = FCaretPos = From;
        SetEditText(T);
        // When the removal starts at or before the first visible character, the text before the
        // caret would be hidden, so the view moves back.
        if (FFirstChar >= From)
            ScrollCaretToRightEdge();
        SetCaret(From);
    }
    Invalidate();
    Change();
}

void TCustomXPDXEdit::DeleteBefore() {
    if (FReadOnly || FCaretPos == 0)
        return;
    // PriorStep decides how much one key press removes: two units for a pair it finds in
    // FDisplayText, otherwise one.
    const std::int32_t From = PriorStep(FCaretPos);
    RemoveText(From, FCaretPos - From);
}

void TCustomXPDXEdit::DeleteAfter() {
    if (FReadOnly || FCaretPos >= Length())
        return;
    RemoveText(FCaretPos, NextStep(FCaretPos) - FCaretPos);
}

void TCustomXPDXEdit::DoDeleteSelection() {
    // Cut, delete and the backspace key over a selection all come through here, so this check
    // keeps them from changing a read-only edit.
    if (FReadOnly || SelLength() == 0)
        return;
    RemoveText(SelStart(), SelLength());
}

// Selection and caret.

std::int32_t TCustomXPDXEdit::PriorStep(std::int32_t Pos) const {
    if (Pos <= 0)
        return 0;
    // Positions lie between units. In a text of one letter followed by a surrogate pair, the step
    // back from 3 leads to 1 and from there to 0.
    if (Pos >= 2 && IsLowSurrogate(FDisplayText[Pos - 1]) && IsHighSurrogate(FDisplayText[Pos - 2]))
        return Pos - 2;
    return Pos - 1;
}

std::int32_t TCustomXPDXEdit::NextStep(std::int32_t Pos) const {
    if (Pos >= Length())
        return Length();
    // The mirror of PriorStep: in a letter followed by a pair, the step from 1 leads to 3. The
    // bound is tested first, so the second unit is read only when it exists.
    if (Pos + 1 < Length() && IsHighSurrogate(FDisplayText[Pos]) && IsLowSurrogate(FDisplayText[Pos + 1]))
        return Pos + 2;
    return Pos + 1;
}

void TCustomXPDXEdit::SetSelStart(std::int32_t Value) {
    Value = std::clamp(Value, 0, Length());
    if (Value == SelStart() && SelLength() == 0)
        return;
    // With this flag set, MoveCaretTo takes its extending path whatever the state of the Shift
    // key.
    TFlag Selecting(FMouseSelect);
    FSelBegin = FSelEnd = Value;
    MoveCaretTo(Value);
    // MoveCaretTo may have stepped back from the middle of a pair, so the empty selection follows
    // the caret rather than Value.
    FSelBegin = FSelEnd = FCaretPos;
    Invalidate();
}

void TCustomXPDXEdit::SetSelLength(std::int32_t Value) {
    Value = std::clamp(Value, 0, Length() - SelStart());
    if (Value == SelLength())
        return;
    // After a backward selection the caret is at the lower end, which becomes the new start: begin
    // 8, end and caret 3, Value 2 gives 3 to 5.
    if (FSelEnd < FSelBegin)
        FSelBegin = FCaretPos;
    FSelEnd = FSelBegin + Value;
    // An end that falls inside a pair moves on by one unit, so the pair is selected whole.
    if (FSelEnd < Length() && FSelEnd > 0 && IsLowSurrogate(FDisplayText[FSelEnd]) &&
        IsHighSurrogate(FDisplayText[FSelEnd - 1]))
        ++FSelEnd;
    Invalidate();
}

HRESULT TCustomXPDXEdit::SelectAll() {
    FSelBegin = 0;
    FSelEnd = Length();
    // SetCaret leaves the selection alone, whereas MoveCaretTo would collapse it when Shift is up.
    SetCaret(FSelEnd);
    Invalidate();
    return S_OK;
}

void TCustomXPDXEdit::MoveCaretTo(std::int32_t Pos) {
    Pos = std::clamp(Pos, 0, Length());
    // A position inside a pair moves to the pair's start.
    if (Pos > 0 && Pos < Length() && IsLowSurrogate(FDisplayText[Pos]) && IsHighSurrogate(FDisplayText[Pos - 1]))
        --Pos;
    // A negative result means that the key is down at this moment. A mouse drag extends the
    // selection in the same way.
    const bool Extend = controls::GetAsyncKeyState(controls::VK_SHIFT) < 0 || FMouseSelect;
    if (!Extend && (FSelBegin != Pos || FSelEnd != Pos)) {
        FSelBegin = FSelEnd = Pos;
        Invalidate();
    }
    // This test follows the selection step, so a plain move to the caret's own place still drops
    // the selection, as when End is pressed after everything was selected.
    if (Pos == FCaretPos) {
        PlaceScreenCaret();
        return;
    }
    if (Extend) {
        // FSelBegin stays as the anchor; moving left past it makes FSelEnd the smaller of the two.
        FSelEnd = Pos;
        Invalidate();
    }
    SetCaret(Pos);
}

std::int32_t TCustomXPDXEdit::TextWidth(std::int32_t From, std::int32_t To) {
    From = std::clamp(From, 0, Length());
    To = std::clamp(To, 0, Length());
    if (To <= From)
        return 0;
    // The font is set for each measurement, which also resets the canvas font's colour;
    // DrawEditText depends on that order.
    Canvas().Font() = Font();
    return Canvas().TextWidth(std::u16string_view(FDisplayText).substr(From, To - From));
}

void TCustomXPDXEdit::SetCaret(std::int32_t Pos) {
    // The position is stored unchecked, so callers pass one within the text. The selection is not
    // touched.
    FCaretPos = Pos;
    if (HandleAllocated()) {
        // A caret left of the view becomes its first character. One beyond the right edge scrolls
        // until it is just inside, and otherwise the view stays still.
        if (Pos < FFirstChar)
            SetFirstChar(Pos);
        else if (TextWidth(FFirstChar, Pos) > GetTextRect().Width())
            ScrollCaretToRightEdge();
    }
    PlaceScreenCaret();
}

void TCustomXPDXEdit::ScrollCaretToRightEdge() {
    if (!HandleAllocated())
        return;
    const std::int32_t Width = GetTextRect().Width();
    std::int32_t First = FCaretPos;
    // Walks back from the caret while the text still fits. With characters 10 wide, a width of 55
    // and the caret at 20, it stops at 15, since 50 fits and 60 does not. Text that fits whole
    // starts at 0.
    while (First > 0 && TextWidth(PriorStep(First), FCaretPos) <= Width)
        First = PriorStep(First);
    SetFirstChar(First);
}

void TCustomXPDXEdit::SetFirstChar(std::int32_t Value) {
    Value = std::clamp(Value, 0, Length());
    if (Value == FFirstChar)
        return;
    FFirstChar = Value;
    Invalidate();
}

void TCustomXPDXEdit::PlaceScreenCaret() {
    // The system caret is shared by the windows of a thread, so moving it without the focus would
    // disturb another control.
    if (!HandleAllocated() || !Focused())
        return;
    const TRect R = GetTextRect();
    controls::SetCaretPos(R.Left + TextWidth(FFirstChar, std::max(FCaretPos, FFirstChar)), R.Top);
}

std::int32_t TCustomXPDXEdit::CharAt(std::int32_t X) {
    std::int32_t Pos = FFirstChar;
    // X is relative to the text's left edge, and the boundary nearest to it is wanted. With
    // characters 10 wide, 4 gives the place before the first visible one and 6 the place after it.
    // Past the end of the text the result is Length().
    if (X >= 0) {
        std::int32_t Left = X;
        while (Pos < Length()) {
            const std::int32_t Next = NextStep(Pos);
            const std::int32_t W = TextWidth(Pos, Next);
            if (W / 2 >= Left)
                break;
            Left -= W;
            Pos = Next;
        }
        return Pos;
    }
    // Left of the text the walk goes back into the hidden part, so a drag past the left edge
    // scrolls: with characters 10 wide, -12 gives one position before FFirstChar.
    std::int32_t Left = -X;
    while (Pos > 0) {
        const std::int32_t Prior = PriorStep(Pos);
        const std::int32_t W = TextWidth(Prior, Pos);
        if (W / 2 >= Left)
            break;
        Left -= W;
        Pos = Prior;
    }
    return Pos;
}

void TCustomXPDXEdit::CreateEditCaret() {
    const TRect R = GetTextRect();
    controls::CreateCaret(Handle(), 1, R.Height());
    // A new caret is hidden, so it is put in place before it is shown.
    PlaceScreenCaret();
    controls::ShowCaret(Handle());
}

void TCustomXPDXEdit::DestroyEditCaret() {
    controls::HideCaret(Handle());
    controls::DestroyCaret();
}

// An empty rectangle stands for no button area, and PaintEdit then leaves the clipping alone.
TRect TCustomXPDXEdit::GetButtonRect() { return {}; }

void TCustomXPDXEdit::CancelMouseSelect() { FMouseSelect = false; }

// Scrolling, hit testing and painting all measure against this rectangle, so they agree on where
// the text lies.
TRect TCustomXPDXEdit::GetTextRect() { return canvas::InflateRect(ClientRect(), -FBorderSize, -FBorderSize); }

// Commands.

HRESULT TCustomXPDXEdit::Guarded(void (TCustomXPDXEdit::*Action)()) {
    // Any exception becomes E_FAIL, so none leaves the command methods; the key handlers pass the
    // result on to OleCheck.
    try {
        (this->*Action)();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

void TCustomXPDXEdit::DoCopy() {
    // With a password character set nothing is copied, so the hidden text does not reach the
    // clipboard this way.
    if (FPasswordChar != 0 || SelLength() == 0)
        return;
    controls::Clipboard().SetAsText(SelText());
}

void TCustomXPDXEdit::DoCut() {
    DoCopy();
    // In a read-only edit the deletion does nothing, so cutting there works as copying.
    DoDeleteSelection();
}

void TCustomXPDXEdit::DoPaste() {
    std::u16string Text = controls::Clipboard().AsText();
    // The clipboard's text ends at its first zero.
    Text.resize(std::char_traits<char16_t>::length(Text.c_str()));
    // InsertText replaces the selection and turns line breaks into spaces, so several lines arrive
    // as one.
    InsertText(Text);
}

HRESULT TCustomXPDXEdit::Undo() {
    if (!CanUndo())
        return S_OK;
    // Forces SetEditText to save the present text while it restores the old one. The two change
    // places, so a second undo brings back the undone text.
    FNeedSaveUndo = true;
    SetEditText(FUndoText);
    // SetEditText has cleared the flag; setting it again makes the next edit save the restored
    // text as its own starting point.
    FNeedSaveUndo = true;
    TextChanged();
    Invalidate();
    SelectAll();
    return S_OK;
}

HRESULT TCustomXPDXEdit::CutToClipboard() { return Guarded(&TCustomXPDXEdit::DoCut); }
HRESULT TCustomXPDXEdit::CopyToClipboard() { return Guarded(&TCustomXPDXEdit::DoCopy); }
HRESULT TCustomXPDXEdit::PasteFromClipboard() { return Guarded(&TCustomXPDXEdit::DoPaste); }
HRESULT TCustomXPDXEdit::DeleteSelection() { return Guarded(&TCustomXPDXEdit::DoDeleteSelection); }

controls::TPopupMenu* TCustomXPDXEdit::GetPopupMenu() {
    if (PopupMenu() != nullptr)
        return PopupMenu();
    using M = TXPEditResourceManager;
    // These items belong to the resource manager and not to this edit, so target and enabled state
    // are set on every call.
    for (controls::TMenuItem* Item : {&M::MenuItemUndo(), &M::MenuItemCut(), &M::MenuItemCopy(), &M::MenuItemPaste(),
                                      &M::MenuItemDelete(), &M::MenuItemSelectAll()})
        Item->SetTarget(this);
    const bool HasSelection = SelLength() > 0;
    M::MenuItemUndo().SetEnabled(CanUndo());
    M::MenuItemCut().SetEnabled(HasSelection);
    M::MenuItemCopy().SetEnabled(HasSelection);
    M::MenuItemDelete().SetEnabled(HasSelection);
    M::MenuItemPaste().SetEnabled(controls::Clipboard().HasFormat(controls::CF_UNICODETEXT) ||
                                  controls::Clipboard().HasFormat(controls::CF_TEXT));
    // Disabled when all is selected already, and also for an empty text, where both numbers are 0.
    M::MenuItemSelectAll().SetEnabled(SelLength() != Length());
    return &M::StandardEditPopupMenu();
}

// Words: runs of characters other than the space.
void TCustomXPDXEdit::SelectWordAt(std::int32_t Pos) {
    // The displayed text is searched, so a masked text without spaces counts as a single word and
    // shows nothing of where the real words end.
    const std::u16string& T = FDisplayText;
    const std::int32_t N = Length();
    auto Space = [&](std::int32_t I) { return T[I] == u' '; };
    std::int32_t Start = -1, End = -1;
    // Finds the last word that ends at or before P and returns false if only spaces come before
    // it. In "ab  cd", position 3 gives 0 to 2.
    auto WordEndingBefore = [&](std::int32_t P) {
        std::int32_t E = P;
        while (E > 0 && Space(E - 1))
            --E;
        if (E == 0)
            return false;
        std::int32_t S = E;
        while (S > 0 && !Space(S - 1))
            --S;
        Start = S;
        End = E;
        return true;
    };
    // A position at the end takes the last word, so 6 in "ab  cd" gives 4 to 6. Empty text also
    // comes here and selects nothing.
    if (Pos >= N) {
        if (!WordEndingBefore(N))
            return;
    } else if (!Space(Pos)) {
        Start = End = Pos;
        while (Start > 0 && !Space(Start - 1))
            --Start;
        while (End < N && !Space(End))
            ++End;
    } else if (!WordEndingBefore(Pos)) {
        // Only spaces lie before Pos, so the first word after them is taken: position 0 in "  ab"
        // gives 2 to 4.
        Start = Pos;
        while (Start < N && Space(Start))
            ++Start;
        if (Start == N)
            return;
        End = Start;
        while (End < N && !Space(End))
            ++End;
    }
    FSelBegin = Start;
    FSelEnd = End;
    SetCaret(End);
    Invalidate();
}

// Input.

void TCustomXPDXEdit::KeyDown(int& Key, controls::TShiftState Shift) {
    TdxInplaceEdit::KeyDown(Key, Shift);
    const bool Ctrl = (Shift & controls::ssCtrl) != 0;
    const bool ShiftHeld = (Shift & controls::ssShift) != 0;
    switch (Key) {
    case controls::VK_BACK:
        // Plain backspace is handled as a character in TypeCharacter; deleting here too would
        // remove twice.
        if (Shift & controls::ssAlt)
            supplier::OleCheck(Undo());
        return;
    case controls::VK_END:
        MoveCaretTo(Length());
        break;
    case controls::VK_HOME:
        MoveCaretTo(0);
        break;
    case controls::VK_LEFT:
        if (!Ctrl) {
            MoveCaretTo(PriorStep(FCaretPos));
        } else {
            // Spaces are skipped first and then the word, so the caret lands on a word's start: in
            // "ab  cd" it goes from 6 to 4 and from 4 to 0.
            std::int32_t P = FCaretPos;
            while (P > 0 && FDisplayText[P - 1] == u' ')
                --P;
            while (P > 0 && FDisplayText[P - 1] != u' ')
                --P;
            MoveCaretTo(P);
        }
        break;
    case controls::VK_RIGHT:
        if (!Ctrl) {
            MoveCaretTo(NextStep(FCaretPos));
        } else {
            // Here the word is skipped first and then the spaces, which again ends at a word's
            // start: in "ab  cd" from 0 to 4.
            std::int32_t P = FCaretPos;
            while (P < Length() && FDisplayText[P] != u' ')
                ++P;
            while (P < Length() && FDisplayText[P] == u' ')
                ++P;
            MoveCaretTo(P);
        }
        break;
    case controls::VK_INSERT:
        if (ShiftHeld)
            supplier::OleCheck(PasteFromClipboard());
        else if (Ctrl)
            supplier::OleCheck(CopyToClipboard());
        break;
    case controls::VK_DELETE:
        if (ShiftHeld)
            supplier::OleCheck(CutToClipboard());
        else if (SelLength() > 0)
            supplier::OleCheck(DeleteSelection());
        else
            DeleteAfter();
        break;
    default:
        break;
    }
}

void TCustomXPDXEdit::KeyPress(char16_t& Key) {
    TdxInplaceEdit::KeyPress(Key);
    if (FSuppressKeyPress > 0)
        return;
    // The inherited handler got Key by reference; if it set Key to 0, TypeCharacter does nothing.
    TypeCharacter(Key);
}

void TCustomXPDXEdit::TypeCharacter(char16_t& Key) {
    if (Key == 0)
        return;
    if (FImeCount > 0) {
        // The characters announcing an input-method result: the whole result goes in after the
        // last of them.
        FImeCount -= 2;
        // The count starts at twice the number of units and falls by 2 per character: a result of
        // three units runs 6, 4, 2, 0, and at 0 the stored string is inserted whole.
        if (FImeCount <= 0) {
            FImeCount = 0;
            std::u16string Result;
            Result.swap(FImeStr);
            InsertText(Result);
        }
        Key = 0;
        return;
    }
    const char16_t C = Key;
    // The first half waits for the second, because CleanInsertion would turn halves inserted
    // singly into U+FFFD.
    if (IsHighSurrogate(C)) {
        FPendingHigh = C;
        return;
    }
    const char16_t High = FPendingHigh;
    // Whatever comes next ends the wait: a low half completes the pair, and any other character
    // drops the waiting half. A low half with none waiting is ignored.
    FPendingHigh = 0;
    if (IsLowSurrogate(C)) {
        if (High != 0)
            InsertText(std::u16string{High, C});
        return;
    }
    // Control codes follow the letter's place in the alphabet, so 3, 22, 24 and 26 are Ctrl with
    // C, V, X and Z.
    switch (C) {
    case 3:
        supplier::OleCheck(CopyToClipboard());
        break;
    case controls::VK_BACK:
        if (SelLength() > 0)
            supplier::OleCheck(DeleteSelection());
        else
            DeleteBefore();
        break;
    case 22:
        supplier::OleCheck(PasteFromClipboard());
        break;
    case 24:
        supplier::OleCheck(CutToClipboard());
        break;
    case 26:
        supplier::OleCheck(Undo());
        break;
    default:
        // Remaining control codes, such as Tab and Enter, insert nothing.
        if (C >= 0x20)
            InsertText(std::u16string(1, C));
        break;
    }
}

void TCustomXPDXEdit::MouseDown(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X,
                                std::int32_t Y) {
    TdxInplaceEdit::MouseDown(Button, Shift, X, Y);
    if (Button != controls::TMouseButton::mbMiddle && !Focused() && CanFocus())
        SetFocus();
    const TRect R = GetTextRect();
    // The second press of a double click starts no drag, since DblClick selects a word instead.
    if (Button != controls::TMouseButton::mbLeft || (Shift & controls::ssDouble) || !R.Contains(X, Y))
        return;
    // The caret moves before FMouseSelect is set, so a plain click drops the old selection and
    // sets the new anchor; the other way round it would extend.
    MoveCaretTo(CharAt(X - R.Left));
    // Capture keeps mouse moves coming when the pointer leaves the edit, which lets a drag scroll
    // the text.
    SetMouseCapture(true);
    FMouseSelect = true;
}

void TCustomXPDXEdit::MouseMove(controls::TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TdxInplaceEdit::MouseMove(Shift, X, Y);
    if (FMouseSelect)
        MoveCaretTo(CharAt(X - GetTextRect().Left));
    if (!Designing())
        SetCursor(GetTextRect().Contains(X, Y) ? crIBeam : 0);
}

void TCustomXPDXEdit::MouseUp(controls::TMouseButton Button, controls::TShiftState Shift, std::int32_t X,
                              std::int32_t Y) {
    // The drag ends before the inherited handler runs, so a caret move made from there no longer
    // extends the selection.
    SetMouseCapture(false);
    CancelMouseSelect();
    TdxInplaceEdit::MouseUp(Button, Shift, X, Y);
}

void TCustomXPDXEdit::DblClick() {
    TdxInplaceEdit::DblClick();
    // This event carries no coordinates, so the pointer's current position is used.
    const canvas::TPoint P = ScreenToClient(controls::GetCursorPos());
    const TRect R = GetTextRect();
    if (R.Contains(P.X, P.Y))
        SelectWordAt(CharAt(P.X - R.Left));
}

void TCustomXPDXEdit::Dispatch(TMessage& Message) {
    // Cases that return choose their own order around the inherited handler; those that break
    // reach it at the end.
    switch (Message.Msg) {
    case controls::WM_GETDLGCODE:
        TdxInplaceEdit::Dispatch(Message);
        // The flags are added after the inherited handler has set its result. They keep a dialog
        // from taking arrow keys and characters for its own navigation.
        Message.Result |= controls::DLGC_WANTARROWS | controls::DLGC_WANTCHARS;
        return;
    case controls::WM_GETTEXT:
        AnswerGetText(FText, Message);
        return;
    case controls::WM_GETTEXTLENGTH:
        Message.Result = static_cast<controls::LRESULT>(FText.size());
        return;
    case controls::WM_SETTEXT: {
        const auto* Text = reinterpret_cast<const char16_t*>(Message.LParam);
        // A null pointer counts as empty text. SetText also clears the undo state.
        SetText(Text != nullptr ? std::u16string(Text) : std::u16string());
        Message.Result = 1;
        return;
    }
    case controls::WM_IME_COMPOSITION:
        if (Message.LParam & controls::GCS_RESULTSTR) {
            FImeStr = controls::ImeResult();
            // The length is capped before doubling, so the count can't overflow 32 bits.
            FImeCount = static_cast<std::int32_t>(std::min<std::size_t>(FImeStr.size(), INT32_MAX / 2)) * 2;
            // As the system does: one character message per unit announces the result.
            for (char16_t C : FImeStr)
                winmsg::PostMessage(Handle(), controls::WM_CHAR, C, 0);
        }
        TdxInplaceEdit::Dispatch(Message);
        return;
    case controls::WM_SETFOCUS:
        TdxInplaceEdit::Dispatch(Message);
        // The selection's colours may depend on the focus, so gaining or losing it calls for a
        // repaint.
        Invalidate();
        CreateEditCaret();
        return;
    case controls::WM_KILLFOCUS:
        DestroyEditCaret();
        TdxInplaceEdit::Dispatch(Message);
        Invalidate();
        return;
    case controls::WM_CANCELMODE:
        TdxInplaceEdit::Dispatch(Message);
        // A cancelled mode may bring no button release, so the drag is ended here as well.
        CancelMouseSelect();
        return;
    case controls::CM_ENTER:
        // When the focus comes from a mouse press with capture, selecting everything would undo
        // the caret position just clicked.
        if (!FAutoSelect || (controls::GetKeyState(controls::VK_LBUTTON) < 0 && MouseCapture()))
            ScrollCaretToRightEdge();
        else
            SelectAll();
        break;
    case controls::CM_MOUSEENTER:
    case controls::CM_MOUSELEAVE:
        FHot = Message.Msg == controls::CM_MOUSEENTER;
        HotChanged(FHot);
        break;
    case controls::CM_ENABLEDCHANGED:
        TdxInplaceEdit::Dispatch(Message);
        Invalidate();
        return;
    case controls::CM_FONTCHANGED:
        TdxInplaceEdit::Dispatch(Message);
        FontChanged();
        return;
    case controls::WM_SIZE:
        TdxInplaceEdit::Dispatch(Message);
        // The width has changed, so the first visible character is worked out again from the
        // caret.
        ScrollCaretToRightEdge();
        return;
    default:
        break;
    }
    TdxInplaceEdit::Dispatch(Message);
}

// Painting.

void TCustomXPDXEdit::Paint() { PaintEdit(); }

void TCustomXPDXEdit::PaintEdit() {
    const bool ShowSelection = Focused() || !FHideSelection;
    canvas::TColor Back = FUseColor ? Color() : XPWindowColor();
    canvas::TColor Text = Font().Color;
    // Without a visible selection these equal the normal colours, so the selected part is drawn
    // like the rest.
    canvas::TColor SelBack = Back, SelText = Text;
    if (!Enabled()) {
        Back = XPWindowColor();
        Text = XPDisabledFrameColor();
        // A disabled edit shows its selection by exchanging its text and background colours.
        SelBack = ShowSelection ? Text : Back;
        SelText = ShowSelection ? Back : Text;
    } else if (ShowSelection) {
        SelBack = XPSelectionColor();
        SelText = XPSelectionTextColor();
    }
    canvas::TCanvas& C = Canvas();
    std::optional<canvas::TRegion> Saved;
    const TRect Buttons = GetButtonRect();
    if (!Buttons.IsEmpty())
        PushClipRect(C.Handle(), Buttons, Saved, true);
    const TRect Client = ClientRect();
    const TRect Text_ = GetTextRect();
    // Only the four strips around the text are filled. DrawEditText paints the text rectangle
    // itself, so no pixel there is cleared first and drawn again.
    if (!FTransparent) {
        C.Brush().Color = Back;
        C.Brush().Style = canvas::TBrushStyle::bsSolid;
        C.FillRect({Client.Left, Client.Top, Client.Right, Text_.Top});
        C.FillRect({Client.Left, Text_.Bottom, Client.Right, Client.Bottom});
        C.FillRect({Client.Left, Text_.Top, Text_.Left, Text_.Bottom});
        C.FillRect({Text_.Right, Text_.Top, Client.Right, Text_.Bottom});
    }
    if (!Buttons.IsEmpty())
        PopClipRect(C.Handle(), Saved);
    DrawEditText(Text_, Back, Text, SelBack, SelText);
}

void TCustomXPDXEdit::DrawEditText(const TRect& Rect, canvas::TColor BackColor, canvas::TColor TextColor,
                                   canvas::TColor SelBackColor, canvas::TColor SelTextColor) {
    canvas::TCanvas& C = Canvas();
    C.Font() = Font();
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    // The visible characters: those that fit and a partly visible last one.
    std::int32_t Last = FFirstChar;
    // Stops at the first character that reaches the right edge: with characters 10 wide and a
    // width of 55, six are taken and the sixth is cut.
    while (Last < Length() && TextWidth(FFirstChar, Last) < Rect.Width())
        Last = NextStep(Last);
    // Both ends are limited to the visible range, so a selection of 2 to 8 with 5 to 11 visible is
    // drawn as 5 to 8, and one out of view becomes empty.
    const std::int32_t SelFrom = std::clamp(SelStart(), FFirstChar, Last);
    const std::int32_t SelTo = std::clamp(SelStart() + SelLength(), FFirstChar, Last);
    std::int32_t X = Rect.Left;
    auto Segment = [&](std::int32_t From, std::int32_t To, canvas::TColor Back, canvas::TColor Fore) {
        if (To <= From || X >= Rect.Right)
            return;
        // TextWidth resets the canvas font, so it has to run before the segment's text colour is
        // set.
        const std::int32_t W = TextWidth(From, To);
        C.Brush().Color = Back;
        C.Font().Color = Fore;
        const TRect R{X, Rect.Top, std::min(X + W, Rect.Right), Rect.Bottom};
        C.TextRect(R, X, Rect.Top, std::u16string_view(FDisplayText).substr(From, To - From));
        X += W;
    };
    Segment(FFirstChar, SelFrom, BackColor, TextColor);
    Segment(SelFrom, SelTo, SelBackColor, SelTextColor);
    Segment(SelTo, Last, BackColor, TextColor);
    // Fills what is left after short or empty text; without this, old characters would stay
    // visible.
    if (X < Rect.Right) {
        C.Brush().Color = BackColor;
        C.FillRect({X, Rect.Top, Rect.Right, Rect.Bottom});
    }
}

} // namespace xpcontrols
