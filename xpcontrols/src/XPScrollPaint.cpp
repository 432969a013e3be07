// The scroll bar's three looks: classic frame controls, the emulated look from the library's
// bitmaps, and the custom look from colours or the caller's images.
#include <algorithm>

#include <controls/ClassicDraw.h>

#include "xpcontrols/XPControlUtils.h"
#include "xpcontrols/XPGraphics.h"
#include "xpcontrols/XPScrollResources.h"
#include "xpcontrols/XPScrolls.h"
#include "xpcontrols/XPUtils.h"

namespace xpcontrols {

using canvas::TColor;
using canvas::TRect;
using xpscrolls::TResourceManager;

namespace {

// States run from 0 to 3 and serve both as cell numbers in the images and as an index into the
// frame flags: 1 is hot, 2 pressed and 3 disabled.
constexpr int StateDisabled = 3;

std::uint32_t FrameStateFlag(int State) {
    // The order of the table must match the state numbers. A state outside it is brought to the
    // nearest end, so the lookup stays within the array.
    static constexpr std::uint32_t Flags[] = {0, controls::DFCS_HOT, controls::DFCS_PUSHED, controls::DFCS_INACTIVE};
    return Flags[std::clamp(State, 0, 3)];
}

TColor Or(TColor Value, TColor Default) { return Value == canvas::clDefault ? Default : Value; }

// The custom look's colours of a button or thumb in a state (defaults for clDefault).
void UseButtonColours(canvas::TCanvas& C, int State, TColor Button, TColor Hot, TColor Frame) {
    bool Disabled = State == StateDisabled;
    // Hot and pressed share one colour here, as any state other than 0 and disabled takes the Hot
    // one. When disabled, the caller's colours are ignored.
    C.Brush().Color = Disabled     ? XPDisabledColor()
                      : State == 0 ? Or(Button, canvas::clBtnFace)
                                   : Or(Hot, canvas::clBtnHighlight);
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
    C.Pen().Color = Disabled ? XPDisabledFrameColor() : Or(Frame, canvas::clBtnShadow);
}

// A pen line along each of the two long edges of R.
void LongEdgeLines(canvas::TCanvas& C, const TRect& R, bool Vertical) {
    if (Vertical) {
        C.MoveTo(R.Left, R.Top);
        C.LineTo(R.Left, R.Bottom);
        // The right and bottom edges of a rectangle lie just outside it, so the last line inside
        // is one pixel back.
        C.MoveTo(R.Right - 1, R.Top);
        C.LineTo(R.Right - 1, R.Bottom);
    } else {
        C.MoveTo(R.Left, R.Top);
        C.LineTo(R.Right, R.Top);
        C.MoveTo(R.Left, R.Bottom - 1);
        C.LineTo(R.Right, R.Bottom - 1);
    }
}

// Cell Row of a column of cells of CellW x CellH, nine-grid stretched into R; Fixed holds the
// widths of the fixed left, top, right and bottom edges.
void NineGridCell(canvas::TDC& DC, const TRect& R, canvas::TBitmap32& Cells, std::int32_t CellW, std::int32_t CellH,
                  int Row, const TRect& Fixed) {
    // An empty target or a missing bitmap draws nothing, so callers need not test for either.
    if (R.IsEmpty() || Cells.Empty())
        return;
    // The nine-grid takes its right and bottom edges as positions inside the cell.
    TRect Margins{Fixed.Left, Fixed.Top, CellW - Fixed.Right, CellH - Fixed.Bottom};
    // For row 2 of 17 x 17 cells with fixed edges of 5, the margins are 5, 5, 12, 12 and the cell
    // starts 34 pixels down the bitmap.
    DrawNineGrid(R, Margins, canvas::Bounds(0, Row * CellH, CellW, CellH), false, Cells, DC);
}

// Glyph Column of a row of square glyphs, drawn centred in R leaving out its top-left colour.
void CentredGlyph(canvas::TDC& DC, const TRect& R, canvas::TBitmap32& Glyphs, std::int32_t Side, int Column) {
    if (R.IsEmpty() || Glyphs.Empty())
        return;
    canvas::TDC Source(&Glyphs);
    // The colour is read from the first glyph of the row and applies to all columns, so each glyph
    // has to use the same background.
    TColor Transparent = canvas::PixelToColor(Glyphs.Pixel(0, 0));
    // A glyph of side 9 in a button 17 wide starts (17 - 9) / 2 = 4 pixels in.
    DrawTransparentBitmap(DC, R.Left + (R.Width() - Side) / 2, R.Top + (R.Height() - Side) / 2, Side, Side, Source,
                          Column * Side, 0, Transparent);
}

} // namespace

// An image from the caller wins over the custom colours, and the custom look wins over the drawing
// mode. Each of these branches returns, so what follows them is the classic look alone.
void TCustomXPScrollBar::DrawShaft(const TRect& Rect, int State) {
    if (Rect.IsEmpty())
        return;
    canvas::TCanvas& C = Canvas();
    bool Vertical = FKind == TScrollBarKind::sbVertical;
    // Only the two long edges keep a fixed pixel. Along its length the shaft stretches freely and
    // has no border at its ends, where it meets the buttons and the thumb.
    TRect AcrossMargins = Vertical ? TRect{1, 0, 1, 0} : TRect{0, 1, 0, 1};
    if (IsCustomLook()) {
        if (!FShaftImage->Empty()) {
            canvas::TBitmap32 Cells = FShaftImage->Bits();
            NineGridCell(C.Handle(), Rect, Cells, 17, 17, State, AcrossMargins);
            return;
        }
        bool Disabled = State == StateDisabled;
        C.Brush().Color = Disabled ? XPDisabledColor() : Or(FShaftColor, canvas::clWindow);
        C.Brush().Style = canvas::TBrushStyle::bsSolid;
        C.Pen().Color = Disabled ? XPDisabledFrameColor() : Or(FFrameColor, canvas::clBtnShadow);
        C.FillRect(Rect);
        LongEdgeLines(C, Rect, Vertical);
        return;
    }
    if (GetXPDrawMode() == TXPDrawMode::xdmEmulated) {
        NineGridCell(C.Handle(), Rect,
                     Vertical ? TResourceManager::ShaftVertical() : TResourceManager::ShaftHorizontal(), 17, 17, State,
                     AcrossMargins);
        return;
    }
    // In the classic look a pressed part of the shaft turns solid black, and other states,
    // disabled included, get the pattern.
    if (State == 2) {
        C.Brush().Color = canvas::clBlack;
        C.Brush().Style = canvas::TBrushStyle::bsSolid;
    } else {
        C.Brush().Style = canvas::TBrushStyle::bsPattern;
        C.Brush().Pattern = std::make_shared<const canvas::TBitmap32>(TResourceManager::ScrollPattern().Bits());
    }
    C.FillRect(Rect);
    // The canvas brush is shared with the drawing that follows, so the pattern is released and the
    // solid style put back.
    C.Brush().Pattern.reset();
    C.Brush().Style = canvas::TBrushStyle::bsSolid;
}

void TCustomXPScrollBar::DrawThumb(const TRect& Rect, int State) {
    if (Rect.IsEmpty())
        return;
    canvas::TCanvas& C = Canvas();
    bool Vertical = FKind == TScrollBarKind::sbVertical;
    if (IsCustomLook()) {
        if (!FThumbImage->Empty()) {
            canvas::TBitmap32 Cells = FThumbImage->Bits();
            // Thumb cells are 15 across and 22 along the bar, so width and height change places
            // with the direction. Edges of 5 keep the corners unstretched at any thumb length.
            NineGridCell(C.Handle(), Rect, Cells, Vertical ? 15 : 22, Vertical ? 22 : 15, State, {5, 5, 5, 5});
            return;
        }
        UseButtonColours(C, State, FButtonColor, FHotButtonColor, FFrameColor);
        // A line along each long edge, a framed rectangle inside them.
        LongEdgeLines(C, Rect, Vertical);
        C.Rectangle(Vertical ? canvas::InflateRect(Rect, -1, 0) : canvas::InflateRect(Rect, 0, -1));
        return;
    }
    if (GetXPDrawMode() == TXPDrawMode::xdmEmulated) {
        NineGridCell(C.Handle(), Rect,
                     Vertical ? TResourceManager::ThumbVertical() : TResourceManager::ThumbHorizontal(),
                     Vertical ? 15 : 22, Vertical ? 22 : 15, State, {5, 5, 5, 5});
        // The gripper goes on after the thumb, as the nine-grid would cover it. It has a glyph for
        // each state.
        CentredGlyph(C.Handle(), Rect,
                     Vertical ? TResourceManager::ThumbGripperVertical() : TResourceManager::ThumbGripperHorizontal(),
                     8, State);
        return;
    }
    if (State == StateDisabled) {
        // A disabled classic thumb is painted as shaft, so it blends in and the bar seems to have
        // none.
        DrawShaft(Rect, State);
        return;
    }
    TRect R = Rect;
    controls::DrawFrameControl(C.Handle(), R, controls::DFC_BUTTON, controls::DFCS_BUTTONPUSH | FrameStateFlag(State));
}

void TCustomXPScrollBar::DrawButton(const TRect& Rect, int State, bool, int ArrowOffset) {
    if (Rect.IsEmpty())
        return;
    canvas::TCanvas& C = Canvas();
    // Arrow glyphs come in groups of four states for each direction. Offset 8 with state 1 picks
    // cell 9, the hot glyph of the third direction.
    int ArrowCell = State + ArrowOffset;
    if (IsCustomLook()) {
        if (!FButtonImage->Empty()) {
            canvas::TBitmap32 Cells = FButtonImage->Bits();
            NineGridCell(C.Handle(), Rect, Cells, 17, 17, State, {5, 5, 5, 5});
        } else {
            UseButtonColours(C, State, FButtonColor, FHotButtonColor, FFrameColor);
            C.Rectangle(Rect);
        }
        canvas::TGraphic* Arrow = FArrowImage->Graphic();
        // Without an arrow image the custom button is still drawn, only with no arrow on it.
        if (Arrow != nullptr && !Arrow->Empty()) {
            // The longer side tells which way the strip runs, and the shorter one is the side of a
            // square cell. A square image counts as a vertical strip.
            bool Horizontal = Arrow->Width() > Arrow->Height();
            std::int32_t Side = Horizontal ? Arrow->Height() : Arrow->Width();
            std::int32_t X = Rect.Left + (Rect.Width() - Side) / 2;
            std::int32_t Y = Rect.Top + (Rect.Height() - Side) / 2;
            std::optional<canvas::TRegion> Saved;
            // The strip drawn so that only the arrow's cell shows, within the button.
            PushClipRect(C.Handle(), canvas::IntersectRect(Rect, canvas::Bounds(X, Y, Side, Side)), Saved, false);
            // The strip is moved back by the cells before the wanted one. With side 9, cell 5 and
            // X at 104 it starts at 59, so that cell 5 falls on 104 to 113, inside the clip.
            std::int32_t StripX = Horizontal ? X - ArrowCell * Side : X;
            std::int32_t StripY = Horizontal ? Y : Y - ArrowCell * Side;
            C.Draw(StripX, StripY, *Arrow);
            // The clip has to be undone before returning, or later drawing on this canvas would be
            // confined to the arrow's square.
            PopClipRect(C.Handle(), Saved);
        }
        return;
    }
    if (GetXPDrawMode() == TXPDrawMode::xdmEmulated) {
        NineGridCell(C.Handle(), Rect, TResourceManager::Arrows(), 17, 17, State, {5, 5, 5, 5});
        CentredGlyph(C.Handle(), Rect, TResourceManager::ArrowGlyphs(), 9, ArrowCell);
        return;
    }
    // The order must match the arrow offsets: 0 is up, 4 down, 8 left and 12 right, so dividing by
    // 4 gives the index.
    static constexpr std::uint32_t Parts[] = {controls::DFCS_SCROLLUP, controls::DFCS_SCROLLDOWN,
                                              controls::DFCS_SCROLLLEFT, controls::DFCS_SCROLLRIGHT};
    TRect R = Rect;
    controls::DrawFrameControl(C.Handle(), R, controls::DFC_SCROLL,
                               Parts[std::clamp(ArrowOffset / 4, 0, 3)] | FrameStateFlag(State));
}

} // namespace xpcontrols
