// The list box's painting: background, rows in the three selection colours, check boxes in the
// classic and emulated looks, the focus rectangle and the owner-draw event.
#include <algorithm>
#include <optional>

#include <controls/ClassicDraw.h>

#include "xpcontrols/WinXPButtons.h"
#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPGraphics.h"
#include "xpcontrols/XPLists.h"
#include "xpcontrols/XPUtils.h"

namespace xpcontrols {

using canvas::TRect;

// Paints the box in two layers: first the areas that no row covers, then the rows from FTopIndex
// on, clipped to the items rectangle. PaintItem sends a row either to the built-in drawing or to
// the owner-draw event, and drops indexes outside the list. Rows fill their own background, which
// is why PaintBackground leaves their space untouched. Hot, pressed, selected and current states
// are read from fields that the input code keeps, so a state change shows once the row is
// repainted.
void TCustomXPListBox::Paint() {
    PaintBackground();
    canvas::TDC& DC = Canvas().Handle();
    std::optional<canvas::TRegion> Saved;
    PushClipRect(DC, GetItemsRect(), Saved, false);
    // One row past the full ones, for the partly visible row.
    const std::int64_t Last = FTopIndex + std::min<std::int64_t>(FVisibleCount, Count() - FTopIndex);
    for (std::int64_t I = FTopIndex; I <= Last; ++I)
        PaintItem(static_cast<std::int32_t>(I));
    PopClipRect(DC, Saved);
}

void TCustomXPListBox::PaintItem(std::int32_t Index) {
    if (Index < 0 || Index >= Count() || ItemWidth() <= 0)
        return;
    // Column mode and design time use the built-in drawing whatever the style, so the event is not
    // raised there.
    if (ColumnMode() || FStyle == TXPListBoxStyle::lbStandard || Designing())
        DrawItem(Index);
    else
        DoDrawItem(Index);
}

void TCustomXPListBox::PaintBackground() {
    canvas::TCanvas& C = Canvas();
    const TRect Items = GetItemsRect();
    // Counts the rows in the tallest column on show, and is held at 0 when the top index lies past
    // the end. With 4 items left and a row height of 16, H is 64 and the strip below starts 64
    // under Items.Top.
    const std::int64_t Rows = std::max<std::int64_t>(
        std::min<std::int64_t>(ColumnMode() ? FColumnCount : FVisibleCount, Count() - FTopIndex), 0);
    const std::int64_t H = Rows * FUsedItemHeight;
    C.Brush().Color = GetBackgroundColor();
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    const bool LastShown = static_cast<std::int64_t>(Count()) - FTopIndex <= FVisibleCount;
    // When more items follow in a single-column list, the partly visible row covers the bottom, so
    // no strip is filled.
    if (ColumnMode() || LastShown) {
        const std::int32_t Top = static_cast<std::int32_t>(std::min<std::int64_t>(Items.Top + H, Items.Bottom));
        C.FillRect({Items.Left, Top, Items.Left + FVisibleAreaSize.cx, Items.Bottom});
    }
    if (ColumnMode()) {
        const std::int32_t Width = ItemWidth();
        if (Count() > FTopIndex) {
            // The last column may be shorter than the others. The space under its final item and
            // the space to its right are filled separately, as the strip above covers just what
            // lies below the tallest column.
            const canvas::TPoint P = ItemOrigin(Count() - 1);
            C.FillRect({P.X, P.Y + FUsedItemHeight, P.X + Width, Items.Bottom});
            C.FillRect({P.X + Width, Items.Top, Items.Right, Items.Bottom});
        } else {
            C.FillRect(Items);
        }
    }
    // With no current item, a focused box shows its focus on the place of the first row, provided
    // the list is not scrolled.
    if (Focused() && FItemIndex < 0 && FTopIndex == 0) {
        const canvas::TPoint P = ItemOrigin(0);
        const std::int32_t Width = std::min(ItemWidth(), FVisibleAreaSize.cx);
        C.DrawFocusRect(canvas::Bounds(P.X, P.Y, Width, FUsedItemHeight));
    }
}

// Draws the check box, then the row to its right. An index outside the list gets a plain
// background without box or text.
void TCustomXPListBox::DrawItem(std::int32_t Index) {
    canvas::TCanvas& C = Canvas();
    const bool Valid = Index >= 0 && Index < Count();
    if (FUseCheckBoxes && Valid)
        DrawCheckBox(Index);
    const canvas::TPoint P = ItemOrigin(Index);
    TRect R = canvas::Bounds(P.X, P.Y, ItemWidth(), FUsedItemHeight);
    R.Left += GetCheckBoxAreaWidth();
    const bool Sel = Valid && FItems->Item(Index).Selected();
    canvas::TColor Back;
    canvas::TColor Text;
    // Disabled rows use one pair of colours and swap it for selected ones, so the selection stays
    // visible.
    if (!Enabled()) {
        Back = Sel ? XPDisabledFrameColor() : XPDisabledColor();
        Text = Sel ? XPDisabledColor() : XPDisabledFrameColor();
    } else if (Sel) {
        Back = XPSelectionColor();
        Text = XPSelectionTextColor();
    } else {
        Back = XPWindowColor();
        Text = Font().Color;
    }
    C.Brush().Color = Back;
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    C.FillRect(R);
    C.Font() = Font();
    C.Font().Color = Text;
    if (Valid) {
        TRect TextRect = R;
        TextRect.Left += 2;
        if (ColumnMode())
            TextRect.Right -= 2;
        DrawItemText(Index, TextRect);
    }
    if (Focused() && Index == FItemIndex) {
        TRect Focus = R;
        // A row can be wider than the view, so the frame's width is limited to that of the visible
        // area.
        Focus.Right = std::min(Focus.Right, Focus.Left + FVisibleAreaSize.cx);
        C.DrawFocusRect(Focus);
    }
}

void TCustomXPListBox::DrawItemText(std::int32_t Index, const TRect& Rect) {
    canvas::TCanvas& C = Canvas();
    DrawCaption(C, Rect, FItems->Strings(Index), C.Font(), C.Font().Color, TAlignment::taLeftJustify,
                TTextLayout::tlCenter, dcfNoPrefix, TEllipsisPosition::epNone, 100);
}

// Without a handler the row stays unpainted. The rectangle covers the full item width including
// the check box area, and no box is drawn here, so the handler paints both from the state bits.
// The focused bit marks the current item even when the box lacks the focus.
void TCustomXPListBox::DoDrawItem(std::int32_t Index) {
    if (!OnDrawItem)
        return;
    const canvas::TPoint P = ItemOrigin(Index);
    TOwnerDrawState State = 0;
    if (Selected(Index))
        State |= odSelected;
    if (!Enabled())
        State |= odDisabled;
    if (Checked(Index))
        State |= odChecked;
    if (Index == FItemIndex)
        State |= odFocused;
    if (Index == FHotIndex)
        State |= odHotLight;
    OnDrawItem(this, Index, canvas::Bounds(P.X, P.Y, ItemWidth(), FUsedItemHeight), State);
}

void TCustomXPListBox::DrawCheckBox(std::int32_t Index) {
    canvas::TCanvas& C = Canvas();
    const canvas::TPoint P = ItemOrigin(Index);
    C.Brush().Color = GetBackgroundColor();
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    C.FillRect(canvas::Bounds(P.X, P.Y, GetCheckBoxAreaWidth(), FUsedItemHeight));
    // The area has been filled by now, so an index outside the list leaves an empty cell.
    if (Index < 0 || Index >= Count())
        return;
    const TCheckBoxState Check = FItems->Item(Index).State();
    // Disabled wins over pressed, and pressed over hot. The result is the row's place within a
    // group of four in the image.
    const int Element = !Enabled() ? 3 : Index == FPressedIndex ? 2 : Index == FHotIndex ? 1 : 0;
    if (GetXPDrawMode() == TXPDrawMode::xdmClassic) {
        const canvas::TSize Cell = GetCheckBoxCellSize();
        TRect R = canvas::Bounds(P.X + 1, P.Y + (FUsedItemHeight - Cell.cy) / 2, Cell.cx, Cell.cy);
        std::uint32_t Flags = controls::DFCS_BUTTONCHECK | controls::DFCS_ADJUSTRECT;
        if (Index == FHotIndex)
            Flags |= controls::DFCS_HOT;
        if (Index == FPressedIndex)
            Flags |= controls::DFCS_PUSHED;
        // Grayed is shown as a checked box in its inactive look, the same flags a disabled checked
        // box gets.
        if (!Enabled() || Check == TCheckBoxState::cbGrayed)
            Flags |= controls::DFCS_INACTIVE;
        if (Check != TCheckBoxState::cbUnchecked)
            Flags |= controls::DFCS_CHECKED;
        controls::DrawFrameControl(C.Handle(), R, controls::DFC_BUTTON, Flags);
        return;
    }
    // The image is a column of square cells of its own width; each is stretched to the size
    // the metrics ask for, which grows with the resolution while the image does not.
    const TAlphaImage& Image = winxpbuttons::CheckBoxImage();
    const auto CellSide = static_cast<std::int32_t>(Image.Width());
    // Image rows come in groups of four per check state: element 2 with a check value of 1 is row
    // 6. With cells of 13 it starts at 78 and needs an image at least 91 high; a shorter image
    // draws nothing.
    const int Row = Element + 4 * static_cast<int>(Check);
    if (CellSide <= 0 || static_cast<std::int64_t>(Row + 1) * CellSide > static_cast<std::int64_t>(Image.Height()))
        return;
    const std::int32_t Side = GetCheckMarkSize();
    canvas::TBitmap32 Cells = Image.Bits();
    // The box is centred in the row's height: a row of 20 and a side of 13 put it 3 below the top.
    DrawNineGrid(canvas::Bounds(P.X, P.Y + (FUsedItemHeight - Side) / 2, Side, Side), {0, 0, CellSide, CellSide},
                 canvas::Bounds(0, Row * CellSide, CellSide, CellSide), true, Cells, C.Handle());
}

} // namespace xpcontrols
