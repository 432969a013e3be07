// The list box: construction, properties, layout and scroll bars, the current and top rows, hit
// testing and its window messages.
#include <algorithm>
#include <climits>

#include <controls/Input.h>
#include <controls/Metrics.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPLists.h"
#include "xpcontrols/XPTextMessages.h"

namespace xpcontrols {

using canvas::TRect;
using controls::TMessage;

namespace {

// Row and pixel arithmetic is done in 64 bits and brought back through here, so an overflow
// saturates instead of wrapping: 3,000,000,000 becomes 2,147,483,647.
std::int32_t Clamp32(std::int64_t V) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(V, INT32_MIN, INT32_MAX));
}

// Raises the change-suppression counter for its lifetime.
class TSuppressChange {
public:
    // A counter rather than a flag lets guards nest: the inner one leaving takes 2 to 1, and
    // changes stay suppressed until the outer one ends. The counter is held by reference, so it
    // must outlive the guard.
    explicit TSuppressChange(std::int32_t& Counter) : FCounter(Counter) { ++FCounter; }
    ~TSuppressChange() { --FCounter; }
    TSuppressChange(const TSuppressChange&) = delete;
    TSuppressChange& operator=(const TSuppressChange&) = delete;

private:
    std::int32_t& FCounter;
};

} // namespace

TCustomXPListBox::TCustomXPListBox(controls::TComponent* AOwner) : TXPCustomControl(AOwner) {
    FControlStyle |= controls::csClickEvents | controls::csDoubleClicks;
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
    SetColor(canvas::clWindow);
    FItems = new TXPListBoxStrings(this);
    FItems->OnChange = [this](controls::TStringList*) { SelectionChanged(); };

    // Both bars start hidden. The update methods show them once there is a window and a layout to
    // judge by.
    auto MakeBar = [this](TScrollBarKind Kind) {
        auto* Bar = new TCustomXPScrollBar(this);
        Bar->SetKind(Kind);
        Bar->SetBelongsToControl(true);
        Bar->SetTabStop(false);
        Bar->SetVisible(false);
        return Bar;
    };
    FVertScrollBar = MakeBar(TScrollBarKind::sbVertical);
    FVertScrollBar->SetParent(this);
    FVertScrollBar->SetAlign(controls::TAlign::alRight);
    FVertScrollBar->SetSmallChange(1);
    // Each bar position is one row here. SetTopIndex writes the position back through
    // UpdateVertScrollBarRange, and its test for an unchanged value ends any echo through this
    // handler.
    FVertScrollBar->OnChange = [this](controls::TComponent*) {
        if (!ColumnMode())
            SetTopIndex(FVertScrollBar->Position());
    };
    FHorzScrollBar = MakeBar(TScrollBarKind::sbHorizontal);
    FHorzScrollBar->SetSmallChange(4);
    FHorzScrollBar->SetLargeChange(40);
    FHorzScrollBar->SetAlign(controls::TAlign::alClient);
    // In column mode the bar counts columns, so with 4 rows to a column position 2 means top row
    // 8. Otherwise it counts pixels of horizontal shift.
    FHorzScrollBar->OnChange = [this](controls::TComponent*) {
        if (ColumnMode())
            SetTopIndex(Clamp32(static_cast<std::int64_t>(FHorzScrollBar->Position()) * FColumnCount));
        else
            SetHorzDelta(FHorzScrollBar->Position());
    };
    const controls::TControlStyle PartStyle = controls::csNoDesignVisible;
    // The horizontal bar sits in a bottom panel beside a corner piece as wide as the vertical bar,
    // so it stops short of the place where the two bars would meet.
    FBottomPanel = new TXPNonScaledControl(this);
    FBottomPanel->SetControlStyle((FBottomPanel->ControlStyle() & ~controls::csAcceptsControls) | PartStyle);
    FBottomPanel->SetParent(this);
    FBottomPanel->SetAlign(controls::TAlign::alBottom);
    FBottomPanel->SetHeight(FHorzScrollBar->Height());
    FCorner = new TXPNonScaledControl(this);
    FCorner->SetControlStyle((FCorner->ControlStyle() & ~controls::csAcceptsControls) | PartStyle);
    FCorner->SetParent(FBottomPanel);
    FCorner->SetAlign(controls::TAlign::alRight);
    FCorner->SetWidth(FVertScrollBar->Width());
    // The horizontal bar gets its parent only now because the panel did not exist when the bar was
    // made. The panel's height was taken from it above.
    FHorzScrollBar->SetParent(FBottomPanel);

    FScrollTimer = new controls::TTimer(this);
    FScrollTimer->SetEnabled(false);
    // The cursor is read afresh on each tick, so selection can go on while the mouse is held
    // still. Hits outside are allowed, so a cursor below the rows gives an index further down and
    // DragSelect can move on.
    FScrollTimer->OnTimer = [this](controls::TComponent*) {
        const canvas::TPoint P = ScreenToClient(controls::GetCursorPos());
        DragSelect(HitTest(P.X - GetItemsRect().Left, P.Y - GetItemsRect().Top, true));
    };
}

// The bars and the timer are owned components and are not deleted here, yet their handlers capture
// this list. They are cut first so that none can run into a half-destroyed object. The strings
// have no such owner and are deleted by hand.
TCustomXPListBox::~TCustomXPListBox() {
    FVertScrollBar->OnChange = nullptr;
    FHorzScrollBar->OnChange = nullptr;
    FScrollTimer->OnTimer = nullptr;
    FItems->OnChange = nullptr;
    delete FItems;
    FItems = nullptr;
}

// Properties.

void TCustomXPListBox::SetItems(const controls::TStringList& Value) {
    FItems->Assign(Value);
    ItemsChanged();
}

// In single selection the selection is the current row, so clearing goes through SetItemIndex. In
// multiple selection only the marks are removed and the current row stays current.
void TCustomXPListBox::ClearSelection() {
    if (!FMultiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (std::int32_t I = 0; I < Count(); ++I)
        FItems->Item(I).SetSelected(false);
    Invalidate();
}

void TCustomXPListBox::SelectAll() {
    if (!FMultiSelect)
        return;
    for (std::int32_t I = 0; I < Count(); ++I)
        FItems->Item(I).SetSelected(true);
    Invalidate();
}

// In single selection the answer is -1, not 0 or 1, so callers must not take it for a number of
// rows. The count is made by walking all rows on each call.
std::int32_t TCustomXPListBox::SelCount() const {
    if (!FMultiSelect)
        return -1;
    std::int32_t N = 0;
    for (std::int32_t I = 0; I < Count(); ++I)
        N += FItems->Item(I).Selected() ? 1 : 0;
    return N;
}

bool TCustomXPListBox::Selected(std::int32_t Index) const {
    return Index >= 0 && Index < Count() && FItems->Item(Index).Selected();
}

void TCustomXPListBox::SetSelected(std::int32_t Index, bool Value) {
    if (Index < 0 || Index >= Count())
        return;
    FItems->Item(Index).SetSelected(Value);
    if (FMultiSelect)
        InvalidateItem(Index);
}

bool TCustomXPListBox::Checked(std::int32_t Index) const {
    return Index >= 0 && Index < Count() && FItems->Item(Index).Checked();
}

void TCustomXPListBox::SetChecked(std::int32_t Index, bool Value) {
    SetState(Index, Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
}

TCheckBoxState TCustomXPListBox::State(std::int32_t Index) const {
    return Index >= 0 && Index < Count() ? FItems->Item(Index).State() : TCheckBoxState::cbUnchecked;
}

// An index out of range is ignored without an event. For a valid one OnClickCheck is raised even
// if the state is the same as before, and also when the change comes from code, so a handler that
// calls back here must guard against recursion.
void TCustomXPListBox::SetState(std::int32_t Index, TCheckBoxState Value) {
    if (Index < 0 || Index >= Count())
        return;
    FItems->Item(Index).SetState(Value);
    InvalidateItem(Index);
    if (FUseCheckBoxes)
        DoClickCheck();
}

void TCustomXPListBox::SetAlphaNumericSorting(bool Value) {
    if (Value == FAlphaNumericSorting)
        return;
    FAlphaNumericSorting = Value;
    if (FItems->Sorted()) {
        // Sorting is switched off and on again to have the rows sorted anew, since the sorted flag
        // itself has not changed.
        FItems->SetSorted(false);
        FItems->SetSorted(true);
    }
    Invalidate();
}

void TCustomXPListBox::SetBorderStyle(TBorderStyle Value) {
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // The border is chosen in CreateParams, so an existing window has to be made again to show the
    // new one.
    if (HandleAllocated())
        RecreateWnd();
}

void TCustomXPListBox::SetColumns(std::uint32_t Value) {
    if (Value == FColumns)
        return;
    // The count is later cast to a signed 32-bit divisor in ItemWidth, so it is capped where that
    // cast stays positive.
    FColumns = std::min<std::uint32_t>(Value, INT32_MAX);
    // Columns scroll by whole columns through the top row, so a pixel shift left from the plain
    // list would misplace them.
    if (FColumns != 0)
        FHorzDelta = 0;
    UpdateItemHeight();
    ItemsChanged();
    Invalidate();
}

void TCustomXPListBox::SetItemHeight(std::int32_t Value) {
    if (Value == FItemHeight)
        return;
    FItemHeight = Value;
    UpdateItemHeight();
    Invalidate();
}

void TCustomXPListBox::SetMultiSelect(bool Value) {
    if (Value == FMultiSelect)
        return;
    FMultiSelect = Value;
    if (!Value) {
        // Going back to single selection keeps at most one mark, that of the current row. With no
        // current row every mark goes.
        for (std::int32_t I = 0; I < Count(); ++I)
            FItems->Item(I).SetSelected(I == FItemIndex);
        Invalidate();
    }
}

void TCustomXPListBox::SetScrollBars(TXPScrollStyle Value) {
    if (Value == FScrollBars)
        return;
    FScrollBars = Value;
    // Visibility comes before range, because showing or hiding a bar changes the visible area from
    // which the page sizes are taken.
    UpdateVertScrollBarVisible();
    UpdateVertScrollBarRange();
    UpdateHorzScrollBarVisible();
    UpdateHorzScrollBarRange();
    if (ColumnMode())
        InvalidateFrom(FTopIndex);
}

void TCustomXPListBox::SetSorted(bool Value) {
    FItems->SetSorted(Value);
    Invalidate();
}

void TCustomXPListBox::SetStyle(TXPListBoxStyle Value) {
    if (Value == FStyle)
        return;
    FStyle = Value;
    UpdateItemHeight();
    Invalidate();
}

void TCustomXPListBox::SetUseCheckBoxes(bool Value) {
    if (Value == FUseCheckBoxes)
        return;
    FUseCheckBoxes = Value;
    // Check boxes can make the rows both taller and wider, so the height is worked out again
    // before the widths and bars.
    UpdateItemHeight();
    ItemsChanged();
    InvalidateFrom(FTopIndex);
}

void TCustomXPListBox::ChangeScale(std::int32_t M, std::int32_t D) {
    TXPCustomControl::ChangeScale(M, D);
    // Adding D / 2 rounds to the nearest pixel: height 15 scaled by 120/96 gives (1800 + 48) / 96
    // = 19, where plain division would give 18.
    if (D > 0 && M > 0)
        SetItemHeight(Clamp32((static_cast<std::int64_t>(FItemHeight) * M + D / 2) / D));
}

// Virtual parts.

void TCustomXPListBox::DoClickCheck() {
    if (OnClickCheck)
        OnClickCheck(this);
}

std::int32_t TCustomXPListBox::GetCheckBoxAreaWidth() { return FUseCheckBoxes ? GetCheckBoxSize().cx + 2 : 0; }

canvas::TColor TCustomXPListBox::GetBackgroundColor() { return Enabled() ? XPWindowColor() : XPDisabledColor(); }

// With no current row, or on the first, the result is 0. The next index may equal Count(), which
// SetItemIndex brings back to the last row.
std::int32_t TCustomXPListBox::GetPriorItemIndex() { return std::max(FItemIndex - 1, 0); }

std::int32_t TCustomXPListBox::GetNextItemIndex() { return FItemIndex + 1; }

// Outside classic mode the frame takes one more pixel on each side. The rectangle is changed in
// place before the inherited WM_NCCALCSIZE handling sees it.
void TCustomXPListBox::AdjustNonClientRect(TRect& Rect) {
    if (GetXPDrawMode() != TXPDrawMode::xdmClassic)
        Rect = canvas::InflateRect(Rect, -1, -1);
}

// Without themes there is no list-box border part to draw: the other modes leave the frame as
// it is and report it handled.
bool TCustomXPListBox::PaintXPBorder() { return GetXPDrawMode() != TXPDrawMode::xdmClassic; }

void TCustomXPListBox::AdjustItemHeight(std::int32_t&) {}

TRect TCustomXPListBox::GetItemsRect() { return ClientRect(); }

canvas::TSize TCustomXPListBox::GetCheckBoxSize() { return {GetCheckMarkSize(), GetCheckMarkSize()}; }

// DT_CALCRECT only measures and draws nothing, and DT_NOPREFIX makes ampersands count as ordinary
// characters. The canvas font is used as it stands, so callers must set it first.
std::int32_t TCustomXPListBox::GetItemTextWidth(std::int32_t Index) {
    TRect R{0, 0, 0, 0};
    Canvas().DrawText(FItems->Strings(Index), R, canvas::DT_CALCRECT | canvas::DT_SINGLELINE | canvas::DT_NOPREFIX);
    return R.Width();
}

std::int32_t TCustomXPListBox::GetTextHeight() {
    canvas::TTextMetric Metric;
    Canvas().Handle().GetTextMetrics(Metric);
    return Metric.tmHeight;
}

void TCustomXPListBox::SelectionChanged() {
    if (OnSelectionChanged)
        OnSelectionChanged(this);
}

// Layout.

void TCustomXPListBox::UpdateItemHeight() {
    // The layout methods do nothing without a window, as they need its canvas and client size.
    // CreateHandle runs them once it exists, so properties set earlier take effect then.
    if (!HandleAllocated())
        return;
    std::int32_t Height;
    if (FStyle == TXPListBoxStyle::lbStandard) {
        // In the standard style this is only a lower bound that the text height raises below, and
        // FItemHeight plays no part. The other styles use FItemHeight as given, subject to
        // AdjustItemHeight.
        if (!FUseCheckBoxes)
            Height = 1;
        else if (GetXPDrawMode() != TXPDrawMode::xdmClassic)
            Height = GetCheckBoxSize().cy + 3;
        else
            Height = GetCheckBoxCellSize().cy;
    } else {
        Height = FItemHeight;
    }
    AdjustItemHeight(Height);
    Canvas().Font() = Font();
    if (FStyle == TXPListBoxStyle::lbStandard)
        Height = std::max(Height, GetTextHeight());
    // Rows are divided by the height everywhere: never below one pixel.
    FUsedItemHeight = std::max(Height, 1);
    UpdateVisibleCount();
}

void TCustomXPListBox::UpdateVisibleCount() {
    if (!HandleAllocated())
        return;
    // Only whole rows count: 97 pixels at 16 a row give 6. At least one row is kept even in an
    // area of no height, so that paging and column arithmetic have something to work with.
    const std::int32_t Rows = std::max(FVisibleAreaSize.cy / FUsedItemHeight, 1);
    if (ColumnMode()) {
        FColumnCount = Rows;
        // Five rows in three columns make 15 visible items, filled down each column first.
        FVisibleCount = Clamp32(static_cast<std::int64_t>(FColumns) * Rows);
    } else {
        FColumnCount = 0;
        FVisibleCount = Rows;
    }
    UpdateVertScrollBarRange();
}

void TCustomXPListBox::UpdateVisibleHeight() {
    if (!HandleAllocated())
        return;
    std::int32_t H = GetItemsRect().Height();
    // The height depends on the horizontal bar, and the row count that follows from it decides on
    // the vertical bar. The order here must stay: height, count, visibility, range.
    if (FHorzScrollBar->Visible())
        H -= FHorzScrollBar->Height();
    FVisibleAreaSize.cy = std::max(H, 0);
    UpdateVisibleCount();
    UpdateVertScrollBarVisible();
    UpdateVertScrollBarRange();
}

void TCustomXPListBox::UpdateVisibleWidth() {
    if (!HandleAllocated())
        return;
    std::int32_t W = GetItemsRect().Width();
    if (FVertScrollBar->Visible())
        W -= FVertScrollBar->Width();
    FVisibleAreaSize.cx = std::max(W, 0);
    UpdateHorzScrollBarVisible();
    UpdateHorzScrollBarRange();
}

void TCustomXPListBox::ItemsChanged() {
    UpdateItemsAreaWidth();
    UpdateVertScrollBarVisible();
    UpdateVertScrollBarRange();
    if (ColumnMode()) {
        UpdateHorzScrollBarVisible();
        UpdateHorzScrollBarRange();
    }
}

void TCustomXPListBox::UpdateItemsAreaWidth() {
    if (!HandleAllocated())
        return;
    if (ColumnMode()) {
        FItemsAreaWidth = ItemWidth();
    } else {
        // A negative width means not yet known, both for the whole list and for a single row. Rows
        // measured before keep their width, so only new or reset ones cost a call to the canvas.
        if (FWidestText < 0) {
            Canvas().Font() = Font();
            std::int32_t Widest = 0;
            for (std::int32_t I = 0; I < Count(); ++I) {
                if (FItems->Strings(I).empty())
                    continue;
                TXPListItem& Item = FItems->Item(I);
                if (Item.TextWidth < 0)
                    Item.TextWidth = GetItemTextWidth(I);
                Widest = std::max(Widest, Item.TextWidth);
            }
            FWidestText = Widest;
        }
        // A widest text of 90 with a check box area of 15 gives 90 + 4 + 15 = 109 pixels.
        FItemsAreaWidth = Clamp32(static_cast<std::int64_t>(FWidestText) + 4 + GetCheckBoxAreaWidth());
    }
    UpdateHorzScrollBarVisible();
    UpdateHorzScrollBarRange();
}

void TCustomXPListBox::NoteItemAdded(std::int32_t Index) {
    // While the widest text is unknown there is nothing to keep up to date, as
    // UpdateItemsAreaWidth will measure the rows anyway. Once it is known, a new row can only
    // raise it, which saves a pass over the list.
    if (FWidestText < 0 || !HandleAllocated() || FItems->Strings(Index).empty())
        return;
    TXPListItem& Item = FItems->Item(Index);
    if (Item.TextWidth < 0) {
        Canvas().Font() = Font();
        Item.TextWidth = GetItemTextWidth(Index);
    }
    FWidestText = std::max(FWidestText, Item.TextWidth);
}

// In column mode the visible width is shared out in whole pixels. Otherwise a row is as wide as
// the widest item if the style permits horizontal scrolling, but never narrower than the visible
// area.
std::int32_t TCustomXPListBox::ItemWidth() const {
    if (ColumnMode())
        return FVisibleAreaSize.cx / static_cast<std::int32_t>(FColumns);
    switch (FScrollBars) {
    case TXPScrollStyle::pssHorizontal:
    case TXPScrollStyle::pssBoth:
    case TXPScrollStyle::pssAuto:
    case TXPScrollStyle::pssAutoHorizontal:
        if (FItemsAreaWidth >= FVisibleAreaSize.cx)
            return FItemsAreaWidth;
        break;
    default:
        break;
    }
    return FVisibleAreaSize.cx;
}

// Rounds up: 10 items in columns of 4 rows need 9 / 4 + 1 = 3 columns.
std::int32_t TCustomXPListBox::ColumnsNeeded() const { return (Count() - 1) / std::max(FColumnCount, 1) + 1; }

void TCustomXPListBox::UpdateVertScrollBarVisible() {
    if (!HandleAllocated())
        return;
    bool Show = false;
    if (!ColumnMode()) {
        switch (FScrollBars) {
        case TXPScrollStyle::pssVertical:
        case TXPScrollStyle::pssBoth:
            Show = true;
            break;
        case TXPScrollStyle::pssAuto:
        case TXPScrollStyle::pssAutoVertical:
            Show = Count() > FVisibleCount;
            break;
        default:
            break;
        }
    }
    // The corner follows the vertical bar even when the bar itself does not change, so it is set
    // before the early return.
    FCorner->SetVisible(Show);
    if (Show == FVertScrollBar->Visible())
        return;
    FVertScrollBar->SetVisible(Show);
    // A vertical bar narrows the area, which may call for the horizontal bar, which lowers the
    // area and leads back here. The chain of calls ends when a bar already has the wanted
    // visibility.
    UpdateVisibleWidth();
}

void TCustomXPListBox::UpdateHorzScrollBarVisible() {
    if (!HandleAllocated())
        return;
    bool Show = false;
    switch (FScrollBars) {
    case TXPScrollStyle::pssHorizontal:
    case TXPScrollStyle::pssBoth:
        Show = true;
        break;
    case TXPScrollStyle::pssAuto:
    case TXPScrollStyle::pssAutoHorizontal:
        Show = ColumnMode() ? static_cast<std::int64_t>(FColumns) < ColumnsNeeded()
                            : FVisibleAreaSize.cx < FItemsAreaWidth;
        break;
    default:
        break;
    }
    FBottomPanel->SetVisible(Show);
    if (Show == FHorzScrollBar->Visible())
        return;
    FHorzScrollBar->SetVisible(Show);
    // With the bar gone the user could not scroll back, so the rows return to the left edge.
    if (!Show)
        FHorzDelta = 0;
    UpdateVisibleHeight();
}

void TCustomXPListBox::UpdateVertScrollBarRange() {
    if (!HandleAllocated() || ColumnMode())
        return;
    // The page is cleared first so that the new range is not set with the old page in force. For
    // an empty list it stays at 0.
    FVertScrollBar->SetPageSize(0);
    if (Count() == 0)
        return;
    FVertScrollBar->SetParams(FTopIndex, 0, Count() - 1);
    // Ten items with 4 rows visible give the range 0 to 9, a page of 4 and a large change of 3, so
    // one row stays in view from page to page.
    const std::int32_t Page = std::min(FVisibleCount, Count() - 1);
    FVertScrollBar->SetPageSize(Page);
    FVertScrollBar->SetLargeChange(static_cast<std::int16_t>(std::clamp(Page - 1, 0, INT16_MAX)));
}

void TCustomXPListBox::UpdateHorzScrollBarRange() {
    if (!HandleAllocated())
        return;
    FHorzScrollBar->SetPageSize(0);
    if (FItemsAreaWidth == 0)
        return;
    if (!ColumnMode()) {
        FHorzScrollBar->SetParams(FHorzDelta, 0, FItemsAreaWidth - 1);
        FHorzScrollBar->SetPageSize(std::min(FVisibleAreaSize.cx, FItemsAreaWidth - 1));
        return;
    }
    if (Count() == 0)
        return;
    // Here the units are columns: top row 8 with 4 rows to a column is position 2. The page is the
    // number of columns shown at once.
    FHorzScrollBar->SetParams(FTopIndex / std::max(FColumnCount, 1), 0, ColumnsNeeded() - 1);
    FHorzScrollBar->SetPageSize(Clamp32(std::min<std::int64_t>(FColumns, Count() - 1)));
    FHorzScrollBar->SetLargeChange(static_cast<std::int16_t>(std::clamp(FHorzScrollBar->PageSize() - 1, 0, INT16_MAX)));
}

void TCustomXPListBox::RefreshAll(std::int32_t RepaintFrom) {
    ItemsChanged();
    InvalidateFrom(RepaintFrom);
}

void TCustomXPListBox::SetHorzDelta(std::int32_t Value) {
    // The shift ends where the right edge of the widest row meets the edge of the area: 300 pixels
    // of items in 120 visible allow at most 180.
    const std::int32_t Limit = ColumnMode() ? 0 : std::max(FItemsAreaWidth - FVisibleAreaSize.cx, 0);
    Value = std::clamp(Value, 0, Limit);
    if (Value == FHorzDelta)
        return;
    // The field is set before the bar, so if moving the bar calls its handler, the second call
    // finds the value unchanged and returns.
    FHorzDelta = Value;
    FHorzScrollBar->SetPosition(Value);
    InvalidateFrom(FTopIndex);
}

// Rows.

void TCustomXPListBox::SetTopIndex(std::int32_t Value) {
    if (ColumnMode()) {
        const std::int32_t Rows = std::max(FColumnCount, 1);
        // The last page is counted in whole columns. With 10 items, 4 rows and 2 columns, 3 * 4 -
        // 8 = 4 is the furthest top row, and a request for 7 ends there.
        const std::int64_t Limit =
            std::max<std::int64_t>(static_cast<std::int64_t>(ColumnsNeeded()) * Rows - FVisibleCount, 0);
        Value = Clamp32(std::min<std::int64_t>(Value, Limit));
        // The top row must start a column, as ItemOrigin and HitTest count columns from it.
        // Division and multiplication round 6 down to 4.
        Value = Value / Rows * Rows;
    } else {
        Value = Clamp32(std::min<std::int64_t>(Value, static_cast<std::int64_t>(Count()) - FVisibleCount));
    }
    // With fewer items than visible rows the limit above is negative, so zero is applied last.
    Value = std::max(Value, 0);
    if (Value == FTopIndex)
        return;
    FTopIndex = Value;
    UpdateVertScrollBarRange();
    if (ColumnMode())
        UpdateHorzScrollBarRange();
    InvalidateFrom(FTopIndex);
}

void TCustomXPListBox::SetItemIndex(std::int32_t Value) {
    // With the mouse button held a negative index means the first row, so dragging above the list
    // does not drop the current one. On an empty list the next test still turns it into -1.
    if (Value < 0)
        Value = FMouseDown ? 0 : -1;
    if (Value >= Count())
        Value = Count() - 1;
    if (Value == FItemIndex) {
        FItemIndexByMouse = false;
        return;
    }
    const std::int32_t Old = FItemIndex;
    FItemIndex = Value;
    if (!FMultiSelect) {
        // The old row may have been removed since it became current, so it is checked against the
        // count before being touched.
        if (Old >= 0 && Old < Count())
            FItems->Item(Old).SetSelected(false);
        if (Value >= 0)
            FItems->Item(Value).SetSelected(true);
    }
    if (Value == -1 || (Value >= FTopIndex && Value < static_cast<std::int64_t>(FTopIndex) + FVisibleCount)) {
        InvalidateItem(Old);
        InvalidateItem(Value);
        UpdateVertScrollBarRange();
        if (ColumnMode())
            UpdateHorzScrollBarRange();
    } else if (FItemIndexByMouse) {
        // A row chosen by mouse is not scrolled into view here. The rows from the upper of the two
        // downwards are repainted instead.
        InvalidateFrom(std::min(Old, Value));
    } else {
        InvalidateItem(Old);
        InvalidateItem(Value);
        // Moving down puts the new row last in view: row 12 with 5 visible gives top row 8. Moving
        // up, or in column mode, SetTopIndex takes the row itself and rounds it to its column.
        if (Value >= FTopIndex && !ColumnMode() && FVisibleCount > 0)
            SetTopIndex(Value + 1 - FVisibleCount);
        else
            SetTopIndex(Value);
    }
    // Click is raised only for a real row, outside SetItemIndexQuietly and not for a mouse choice.
    // The mouse flag serves for one call, so both ways out clear it.
    if (Value != -1 && FSuppressChange == 0 && !FItemIndexByMouse)
        Click();
    FItemIndexByMouse = false;
}

void TCustomXPListBox::SetItemIndexQuietly(std::int32_t Value) {
    TSuppressChange Quiet(FSuppressChange);
    SetItemIndex(Value);
}

canvas::TPoint TCustomXPListBox::ItemOrigin(std::int32_t Index) {
    const TRect Items = GetItemsRect();
    const std::int64_t Offset = static_cast<std::int64_t>(Index) - FTopIndex;
    if (ColumnMode()) {
        const std::int32_t Rows = std::max(FColumnCount, 1);
        // Rows before the top must round towards the column on the left. With 4 rows and top row
        // 8, index 5 has offset -3, which gives column -1 and row 1, where plain division would
        // give column 0 and row -3.
        const std::int64_t Column = Offset >= 0 ? Offset / Rows : -((-Offset + Rows - 1) / Rows);
        return {Clamp32(Items.Left + Column * ItemWidth()),
                Clamp32(Items.Top + (Offset - Column * Rows) * FUsedItemHeight)};
    }
    return {Items.Left - FHorzDelta, Clamp32(Items.Top + Offset * FUsedItemHeight)};
}

// The rectangle covers the item's text part, starting to the right of the check box. It is not
// clipped to the view, so a row scrolled out has a rectangle outside it, and an invalid index
// gives an empty one.
TRect TCustomXPListBox::ItemRect(std::int32_t Index) {
    if (Index < 0 || Index >= Count())
        return {};
    const canvas::TPoint P = ItemOrigin(Index);
    return {Clamp32(static_cast<std::int64_t>(P.X) + GetCheckBoxAreaWidth()), P.Y,
            Clamp32(static_cast<std::int64_t>(P.X) + ItemWidth()),
            Clamp32(static_cast<std::int64_t>(P.Y) + FUsedItemHeight)};
}

std::int32_t TCustomXPListBox::HitTest(std::int32_t X, std::int32_t Y, bool AllowOutside) {
    // An item of no width is never under a point.
    const std::int32_t Width = ItemWidth();
    if (Width <= 0)
        return -1;
    const std::int64_t H = FUsedItemHeight;
    if (ColumnMode()) {
        const std::int64_t Rows = std::max(FColumnCount, 1);
        if (Y < 0)
            return FTopIndex - 1;
        // A point below the rows gives the first index after the visible columns, and one above
        // them the index before the top row. Such results, -1 included, may not be valid rows, so
        // callers must check them.
        if (!AllowOutside && Y >= Rows * H)
            return Clamp32(FTopIndex + static_cast<std::int64_t>(FColumns) * Rows);
        // With items 60 wide and 16 high, 4 rows and top row 8, the point (130, 35) is in column 2
        // and row 2: 2 * 4 + 2 + 8 = 18.
        return Clamp32((X / Width) * Rows + Y / H + FTopIndex);
    }
    if (!AllowOutside && Y < 0)
        return FTopIndex - 1;
    // One row more than the whole visible ones is accepted, since a partly shown last row can be
    // hit too. Near the end the items decide: with 20 items and top row 17 only 3 rows count.
    if (!AllowOutside &&
        Y >= std::min<std::int64_t>(static_cast<std::int64_t>(FVisibleCount) + 1, Count() - FTopIndex) * H)
        return -1;
    return Clamp32(Y / H + FTopIndex);
}

std::int32_t TCustomXPListBox::ItemAtPos(canvas::TPoint Pos, bool Existing) {
    const TRect Items = GetItemsRect();
    return HitTest(Pos.X - Items.Left, Pos.Y - Items.Top, !Existing);
}

void TCustomXPListBox::InvalidateItem(std::int32_t Index) {
    if (!HandleAllocated() || Index < 0 || Index >= Count())
        return;
    const canvas::TPoint P = ItemOrigin(Index);
    const TRect Items = GetItemsRect();
    TRect R = ColumnMode()
                  ? canvas::Bounds(P.X, P.Y, ItemWidth(), FUsedItemHeight)
                  : TRect{Items.Left, P.Y, Items.Right, Clamp32(static_cast<std::int64_t>(P.Y) + FUsedItemHeight)};
    // Rows out of view above or below ask for no repaint, so callers may pass any index, old, new
    // or -1.
    if (R.Bottom <= Items.Top || R.Top >= Items.Bottom)
        return;
    InvalidateRect(&R);
}

void TCustomXPListBox::InvalidateFrom(std::int32_t Index) {
    if (!HandleAllocated())
        return;
    // Columns run side by side, so a strip from one row downwards would miss later columns. The
    // whole control is repainted then, as it is when the start is at or above the top row.
    if (ColumnMode() || Index <= FTopIndex) {
        Invalidate();
        return;
    }
    const TRect Items = GetItemsRect();
    const canvas::TPoint P = ItemOrigin(Index);
    if (P.Y >= Items.Bottom)
        return;
    TRect R{Items.Left, P.Y, Items.Right, Items.Bottom};
    InvalidateRect(&R);
}

void TCustomXPListBox::SetHotIndex(std::int32_t Value) {
    if (Value == FHotIndex)
        return;
    const std::int32_t Old = FHotIndex;
    FHotIndex = Value;
    InvalidateItem(Old);
    InvalidateItem(Value);
}

// Window.

void TCustomXPListBox::CreateParams(controls::TCreateParams& Params) {
    TXPCustomControl::CreateParams(Params);
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetXPDrawMode() != TXPDrawMode::xdmClassic)
            Params.Style |= controls::WS_BORDER;
        else
            Params.ExStyle |= controls::WS_EX_CLIENTEDGE;
    }
    // Keeps this window's painting off the scroll bars and the bottom panel, which are its
    // children.
    Params.Style |= controls::WS_CLIPCHILDREN;
}

void TCustomXPListBox::CreateHandle() {
    // The window must exist first, as each of the steps below returns at once without a handle.
    TXPCustomControl::CreateHandle();
    UpdateVisibleWidth();
    UpdateVisibleHeight();
    UpdateItemHeight();
    ItemsChanged();
}

void TCustomXPListBox::WndProc(TMessage& Message) {
    // In automatic drag mode the press is handled here and the drag starts on the first move.
    if ((Message.Msg == controls::WM_LBUTTONDOWN || Message.Msg == controls::WM_LBUTTONDBLCLK) &&
        DragMode() == controls::TDragMode::dmAutomatic && !Designing() && !Dragging()) {
        FControlState |= controls::csLButtonDown;
        Dispatch(Message);
        return;
    }
    TXPCustomControl::WndProc(Message);
}

void TCustomXPListBox::Dispatch(TMessage& Message) {
    switch (Message.Msg) {
    case controls::WM_NCCALCSIZE:
        if (Message.LParam != 0)
            AdjustNonClientRect(*reinterpret_cast<TRect*>(Message.LParam));
        break;
    case controls::WM_NCPAINT:
        if (PaintXPBorder())
            return;
        break;
    case controls::WM_SIZE:
        // The inherited handling comes first so that the layout below works from the new size.
        TXPCustomControl::Dispatch(Message);
        UpdateItemHeight();
        UpdateVisibleWidth();
        UpdateVisibleHeight();
        return;
    case controls::WM_GETDLGCODE:
        TXPCustomControl::Dispatch(Message);
        // Without these flags a dialog would take the arrow keys to move the focus instead of
        // passing them to the list.
        Message.Result |= controls::DLGC_WANTARROWS | controls::DLGC_WANTCHARS;
        return;
    case controls::WM_GETTEXTLENGTH:
        FText = FItemIndex >= 0 && FItemIndex < Count() ? FItems->Strings(FItemIndex) : std::u16string();
        Message.Result = static_cast<controls::LRESULT>(FText.size());
        return;
    case controls::WM_GETTEXT:
        AnswerGetText(FText, Message);
        return;
    case controls::WM_SETTEXT: {
        const auto* Text = reinterpret_cast<const char16_t*>(Message.LParam);
        SetItemIndex(Text != nullptr ? FItems->IndexOf(Text) : -1);
        Message.Result = 1;
        return;
    }
    case controls::WM_SETFOCUS:
    case controls::WM_KILLFOCUS:
        TXPCustomControl::Dispatch(Message);
        // The row that shows the focus is repainted, or the top row if none is current. Update
        // then paints at once instead of waiting for the next paint message.
        if (FItemIndex >= 0)
            InvalidateItem(FItemIndex);
        else
            InvalidateItem(FTopIndex);
        Update();
        return;
    case controls::CM_FONTCHANGED:
        TXPCustomControl::Dispatch(Message);
        // The stored widths belong to the old font. Both the row widths and the widest text must
        // be dropped before UpdateItemsAreaWidth, or it would go on using the old values.
        for (std::int32_t I = 0; I < Count(); ++I)
            FItems->Item(I).TextWidth = -1;
        ForgetWidestText();
        UpdateItemHeight();
        UpdateItemsAreaWidth();
        Invalidate();
        return;
    case controls::CM_ENABLEDCHANGED:
        TXPCustomControl::Dispatch(Message);
        Invalidate();
        FVertScrollBar->SetEnabled(Enabled());
        FHorzScrollBar->SetEnabled(Enabled());
        return;
    case controls::CM_MOUSELEAVE:
        TXPCustomControl::Dispatch(Message);
        // The setter is used so that the row losing the highlight is repainted.
        SetHotIndex(-1);
        FLightedIndex = -1;
        return;
    default:
        break;
    }
    TXPCustomControl::Dispatch(Message);
}

} // namespace xpcontrols
