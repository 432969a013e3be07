// The list box's input: mouse selection with drag-scrolling, check-box clicks, the wheel, the
// navigation keys and type-ahead search.
#include <algorithm>

#include <controls/Input.h>
#include <controls/Metrics.h>
#include <controls/TextCase.h>
#include <winmsg/timers.h>
#include <winmsg/winmsg.h>

#include "xpcontrols/XPLists.h"
#include "xpcontrols/XPTextMessages.h"

namespace xpcontrols {

using controls::TShiftState;

// Turns mouse, wheel and keyboard input into changes of the current item, the selected rows and
// the check states. A press sets FSelStartIndex, the fixed end of a range, and FPredIndex, the row
// last reached; drags and Shift with navigation keys then reshape the selection between those two
// and the new row. FSelState carries the state set by the press into the drag that follows. A
// check box is marked pressed on the way down and toggled on release. Typed characters gather in
// FFilter, which is searched for as a prefix from the current item onwards.
bool TCustomXPListBox::OnCheckBoxColumn(std::int32_t X) {
    if (!FUseCheckBoxes)
        return false;
    X -= GetItemsRect().Left;
    const std::int32_t Area = GetCheckBoxAreaWidth();
    if (ColumnMode()) {
        const std::int32_t Width = ItemWidth();
        return Width > 0 && X >= 0 && X % Width < Area;
    }
    return X < Area - FHorzDelta;
}

// With grayed allowed the cycle is unchecked, grayed, checked, unchecked; without it, grayed is
// skipped. An item that is already grayed still moves on to checked in either case.
void TCustomXPListBox::ToggleCheckState(std::int32_t Index) {
    TCheckBoxState Next = TCheckBoxState::cbChecked;
    switch (State(Index)) {
    case TCheckBoxState::cbUnchecked:
        Next = FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
        break;
    case TCheckBoxState::cbChecked:
        Next = TCheckBoxState::cbUnchecked;
        break;
    case TCheckBoxState::cbGrayed:
        Next = TCheckBoxState::cbChecked;
        break;
    }
    SetState(Index, Next);
}

void TCustomXPListBox::MouseDown(controls::TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TXPCustomControl::MouseDown(Button, Shift, X, Y);
    // Set before the early returns below, so a press on a scroll bar or a check box also counts as
    // a held button in MouseMove until MouseUp clears it.
    FMouseDown = true;
    if (CanFocus() && !Focused())
        SetFocus();
    const canvas::TPoint P{X, Y};
    if ((FVertScrollBar->Visible() && FVertScrollBar->BoundsRect().Contains(P.X, P.Y)) ||
        (FBottomPanel->Visible() && FBottomPanel->BoundsRect().Contains(P.X, P.Y)))
        return;
    const canvas::TRect Items = GetItemsRect();
    const std::int32_t Row = HitTest(X - Items.Left, Y - Items.Top, false);
    // A press in the check column leaves the current item and the selection alone. It records the
    // row so that DrawCheckBox shows it pressed; the state changes in MouseUp.
    if (OnCheckBoxColumn(X)) {
        FPressedIndex = Row;
        InvalidateItem(Row);
        return;
    }
    // A press below the last row keeps the current item, and the selection code that follows then
    // works on that item. The flag tells KeyDown that the current item came from the mouse, which
    // holds back its Click.
    if (Row >= 0 && Row < Count()) {
        FItemIndexByMouse = true;
        SetItemIndex(Row);
    }
    // Shift in a multi-select box keeps the old anchor, so the range grows from where it began;
    // any other press moves the anchor to the current item.
    if (!(FMultiSelect && (Shift & controls::ssShift)))
        FSelStartIndex = FItemIndex;
    FPredIndex = FItemIndex;
    // Ctrl without Shift, or a multi-select box without extended selection, changes this one row
    // and leaves the others as they are. The new state is kept in FSelState for DragSelect to
    // spread.
    if (((Shift & controls::ssCtrl) && !(Shift & controls::ssShift)) || (FMultiSelect && !FExtendedSelect)) {
        FSelState = FMultiSelect ? !Selected(FItemIndex) : true;
        SetSelected(FItemIndex, FSelState);
        return;
    }
    // A plain press leaves just the current row selected, then Shift adds the range in either
    // direction: anchor 5 and a press on row 2 select rows 2 to 5.
    for (std::int32_t I = 0; I < Count(); ++I)
        FItems->Item(I).SetSelected(I == FItemIndex);
    FSelState = true;
    if ((Shift & controls::ssShift) && FSelStartIndex >= 0 && FItemIndex >= 0)
        for (std::int32_t I = std::min(FSelStartIndex, FItemIndex); I <= std::max(FSelStartIndex, FItemIndex); ++I)
            FItems->Item(I).SetSelected(true);
    Invalidate();
}

void TCustomXPListBox::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
    TXPCustomControl::MouseMove(Shift, X, Y);
    const canvas::TRect Items = GetItemsRect();
    std::int32_t Hot = -1;
    if (ClientRect().Contains(X, Y)) {
        Hot = HitTest(X - Items.Left, Y - Items.Top, false);
        if (Hot >= Count())
            Hot = -1;
    }
    // Hot tracking runs before the button test, so it works with no button held. Points outside
    // the client area or past the last item give -1.
    SetHotIndex(Hot);
    if (!FMouseDown)
        return;
    if (DragMode() == controls::TDragMode::dmAutomatic) {
        BeginDrag(false);
        return;
    }
    const canvas::TPoint P{X, Y};
    if ((FVertScrollBar->Visible() && FVertScrollBar->BoundsRect().Contains(P.X, P.Y)) ||
        (FHorzScrollBar->Visible() && FBottomPanel->BoundsRect().Contains(P.X, P.Y)))
        return;
    const canvas::TRect Client = ClientRect();
    // Distance is how far the pointer lies above or below the client area, and 0 inside it. The
    // added 1 makes the first pixel below count, since Bottom itself is already outside. With
    // Bottom at 200 and Y at 260 it is 61, which selects the 75 interval.
    const std::int32_t Distance = Y < Client.Top ? Client.Top - Y : Y >= Client.Bottom ? Y - Client.Bottom + 1 : 0;
    FScrollTimer->SetInterval(Distance > 100 ? 25 : Distance > 50 ? 75 : 300);
    FScrollTimer->SetEnabled(Distance > 0);
    DragSelect(HitTest(X - Items.Left, Y - Items.Top, false));
}

// Extends a drag to Row. The selection is reworked just when the row differs from FPredIndex, but
// the current item is set on each call with a row of 0 or more.
void TCustomXPListBox::DragSelect(std::int32_t Row) {
    FLightedIndex = Row;
    if (Row < 0)
        return;
    if (Row != FPredIndex) {
        const std::int32_t Last = Count() - 1;
        if (!FMultiSelect) {
            for (std::int32_t I = 0; I < Count(); ++I)
                FItems->Item(I).SetSelected(I == FItemIndex);
        } else if (FExtendedSelect) {
            // Takes its ends in either order and clips them to existing items, because the hit row
            // can lie past the last item and FPredIndex can be -1.
            auto Range = [Last](std::int32_t A, std::int32_t B, auto Apply) {
                for (std::int32_t I = std::max(std::min(A, B), 0); I <= std::min(std::max(A, B), Last); ++I)
                    Apply(I);
            };
            // Flipping the rows between the last position and the new one drops those the pointer
            // has backed away from; the second pass then gives the anchor range FSelState. With
            // anchor 2, a selecting drag to 5 and back to 4 flips 4 and 5 off, then sets 2 to 4
            // on, leaving 5 off.
            Range(FPredIndex, Row,
                  [this](std::int32_t I) { FItems->Item(I).SetSelected(!FItems->Item(I).Selected()); });
            Range(FSelStartIndex, Row, [this](std::int32_t I) { FItems->Item(I).SetSelected(FSelState); });
            Invalidate();
        }
        FPredIndex = Row;
    }
    SetItemIndex(Row);
}

void TCustomXPListBox::MouseUp(controls::TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
    FMouseDown = false;
    const std::int32_t Pressed = FPressedIndex;
    // Cleared before the repaint is requested, so that DrawCheckBox no longer finds this row
    // pressed.
    FPressedIndex = -1;
    InvalidateItem(Pressed);
    if (OnCheckBoxColumn(X)) {
        const canvas::TRect Items = GetItemsRect();
        const std::int32_t Row = HitTest(X - Items.Left, Y - Items.Top, false);
        if (Row >= 0 && Row < Count())
            ToggleCheckState(Row);
    }
    FScrollTimer->SetEnabled(false);
    TXPCustomControl::MouseUp(Button, Shift, X, Y);
}

bool TCustomXPListBox::DoMouseWheel(TShiftState Shift, int WheelDelta, canvas::TPoint MousePos) {
    bool Handled = false;
    if (OnMouseWheel)
        OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    // Division drops part notches: a delta of 60 gives 0 and scrolls nothing, yet is still
    // reported as handled.
    const int Notches = WheelDelta / 120;
    if (Handled || Notches == 0)
        return true;
    std::int64_t Lines;
    if ((Shift & (controls::ssShift | controls::ssCtrl | controls::ssAlt)) == controls::ssCtrl)
        Lines = FVisibleCount - 1;
    else
        Lines = ColumnMode() ? 1 : controls::GetWheelScrollLines();
    if (ColumnMode())
        Lines *= FColumnCount;
    // A positive delta scrolls towards the start: 240 with 3 lines lowers the top index by 6. The
    // 64-bit result is clamped before the cast so that it cannot wrap.
    const std::int64_t Top = FTopIndex - Notches * Lines;
    SetTopIndex(static_cast<std::int32_t>(std::clamp<std::int64_t>(Top, INT32_MIN, INT32_MAX)));
    // Scrolling puts another row under a pointer that has not moved, so the lighted and hot rows
    // are worked out again. MousePos is in screen coordinates and is converted first.
    const canvas::TPoint P = ScreenToClient(MousePos);
    const canvas::TRect Items = GetItemsRect();
    std::int32_t Row = ClientRect().Contains(P.X, P.Y) ? HitTest(P.X - Items.Left, P.Y - Items.Top, false) : -1;
    if (Row >= Count())
        Row = -1;
    FLightedIndex = Row;
    SetHotIndex(Row);
    return true;
}

// Moves the current item first, then fits the selection to it. For a multi-select box,
// FSuppressChange is raised during the work and one Click follows at the end, unless the mouse set
// the current item.
void TCustomXPListBox::KeyDown(int& Key, TShiftState Shift) {
    TXPCustomControl::KeyDown(Key, Shift);
    const bool Multi = FMultiSelect;
    if (Multi)
        ++FSuppressChange;
    bool Handled = true;
    try {
        switch (Key) {
        case controls::VK_SPACE:
            if (FUseCheckBoxes && FItemIndex >= 0)
                SetChecked(FItemIndex, !Checked(FItemIndex));
            if (!FExtendedSelect && FItemIndex >= 0)
                SetSelected(FItemIndex, !Selected(FItemIndex));
            break;
        case controls::VK_PRIOR:
            // A page keeps one row of overlap: from item 20 with 10 visible rows, this goes to 11
            // and page down goes to 29.
            SetItemIndex(std::max(FItemIndex - FVisibleCount + 1, 0));
            break;
        case controls::VK_NEXT:
            // The sum is made in 64 bits because a large index plus the page could overflow 32
            // bits.
            SetItemIndex(static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(FItemIndex) + FVisibleCount - 1, INT32_MAX)));
            break;
        case controls::VK_END:
            SetItemIndex(Count() - 1);
            break;
        case controls::VK_HOME:
            SetItemIndex(0);
            break;
        case controls::VK_LEFT:
            SetItemIndex(std::max(FItemIndex - FColumnCount, 0));
            break;
        case controls::VK_UP:
            SetItemIndex(GetPriorItemIndex());
            break;
        case controls::VK_RIGHT:
            SetItemIndex(static_cast<std::int32_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(FItemIndex) + FColumnCount, INT32_MAX)));
            break;
        case controls::VK_DOWN:
            SetItemIndex(GetNextItemIndex());
            break;
        default:
            Handled = false;
            break;
        }
        if (Handled) {
            const std::int32_t Last = Count() - 1;
            if (!FMultiSelect || !(Shift & controls::ssShift)) {
                // Without extended selection the keys move the current item and leave the selected
                // flags to the space bar.
                if (FExtendedSelect)
                    for (std::int32_t I = 0; I <= Last; ++I)
                        FItems->Item(I).SetSelected(I == FItemIndex);
                FSelStartIndex = FItemIndex;
            } else if (FExtendedSelect) {
                // The span just travelled is cleared before the anchor range is set, so moving
                // back shrinks the range. With anchor 2, going from 5 to 4 clears 4 and 5, then
                // selects 2 to 4.
                for (std::int32_t I = std::max(std::min(FPredIndex, FItemIndex), 0);
                     I <= std::min(std::max(FPredIndex, FItemIndex), Last); ++I)
                    FItems->Item(I).SetSelected(false);
                for (std::int32_t I = std::max(std::min(FSelStartIndex, FItemIndex), 0);
                     I <= std::min(std::max(FSelStartIndex, FItemIndex), Last); ++I)
                    FItems->Item(I).SetSelected(true);
            }
            if (FMultiSelect)
                Invalidate();
            FPredIndex = FItemIndex;
        }
    } catch (...) {
        if (Multi)
            FSuppressChange = 0;
        throw;
    }
    if (Multi) {
        FSuppressChange = 0;
        if (Handled && FItemIndex >= 0 && !FItemIndexByMouse)
            Click();
    }
}

// Looks after Start first, then wraps round to Start itself: with 6 items and Start 3 the order is
// 4, 5, 0, 1, 2, 3. With Shorten, a failed round drops the last character and tries again until
// something matches or the prefix is empty. Case is ignored; -1 means no match.
std::int32_t TCustomXPListBox::SearchPrefix(std::u16string Prefix, std::int32_t Start, bool Shorten) const {
    while (!Prefix.empty()) {
        const std::u16string Lower = controls::LowerCaseText(Prefix);
        auto Matches = [&](std::int32_t I) {
            const std::u16string& S = FItems->Strings(I);
            return S.size() >= Prefix.size() &&
                   controls::LowerCaseText(std::u16string_view(S).substr(0, Prefix.size())) == Lower;
        };
        for (std::int32_t I = Start + 1; I < Count(); ++I)
            if (Matches(I))
                return I;
        for (std::int32_t I = 0; Start >= 0 && I <= Start && I < Count(); ++I)
            if (Matches(I))
                return I;
        if (!Shorten)
            break;
        DropLastCharacter(Prefix);
    }
    return -1;
}

void TCustomXPListBox::KeyPress(char16_t& Key) {
    TXPCustomControl::KeyPress(Key);
    if (!FAutoComplete || Key == 0)
        return;
    const std::uint32_t Now = winmsg::GetTickCount();
    // Unsigned subtraction gives the right gap even when the tick count has wrapped to zero. After
    // a long enough pause, typing starts a new prefix.
    if (Now - FLastTime >= FAutoCompleteDelay)
        FFilter.clear();
    FLastTime = Now;
    if (Key == controls::VK_BACK) {
        DropLastCharacter(FFilter);
    } else {
        FFilter += Key;
        // The second half of a pair comes as the next character message: joined here.
        winmsg::MSG Next;
        // The next message is first looked at without removal and taken off the queue just when it
        // is a low surrogate, so an unrelated character stays for its own KeyPress.
        if (IsHighSurrogate(Key) && HandleAllocated() &&
            winmsg::PeekMessage(&Next, Handle(), controls::WM_CHAR, controls::WM_CHAR, winmsg::PM_NOREMOVE) &&
            IsLowSurrogate(static_cast<char16_t>(Next.wParam)) &&
            winmsg::PeekMessage(&Next, Handle(), controls::WM_CHAR, controls::WM_CHAR, winmsg::PM_REMOVE))
            FFilter += static_cast<char16_t>(Next.wParam);
    }
    if (FFilter.empty()) {
        SetItemIndexQuietly(0);
        Click();
    } else {
        const std::int32_t Found = SearchPrefix(FFilter, FItemIndex);
        if (Found >= 0) {
            if (FMultiSelect)
                for (std::int32_t I = 0; I < Count(); ++I)
                    FItems->Item(I).SetSelected(false);
            SetItemIndexQuietly(Found);
            // The match becomes the anchor, so a later Shift range starts from it.
            FSelStartIndex = Found;
            if (FMultiSelect) {
                FItems->Item(Found).SetSelected(true);
                Invalidate();
            }
            Click();
        }
    }
    // Other characters are consumed here, found or not; these three keep their value for whoever
    // handles the key next.
    if (Key != controls::VK_BACK && Key != controls::VK_RETURN && Key != controls::VK_ESCAPE)
        Key = 0;
}

} // namespace xpcontrols
