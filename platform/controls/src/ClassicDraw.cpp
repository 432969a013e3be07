/*
 * Paints classic edges, push buttons, check boxes and scroll arrows from plain filled rectangles.
 * DrawFrameControl picks the control and delegates its border to DrawEdge, which lays one or two
 * one-pixel rings through Ring. Each ring shrinks the working rectangle, so what is drawn next
 * lands inside it. The caller's rectangle changes only when an adjust flag asks for it.
 */
#include "controls/ClassicDraw.h"

#include <algorithm>
#include <array>

namespace controls {

namespace {

constexpr int Color3DDkShadow = 21;
constexpr int Color3DLight = 22;

void Fill(canvas::TDC& DC, const TRect& R, TColor Color) {
    canvas::TBrush B;
    B.Color = canvas::ColorToRGB(Color);
    DC.FillRect(R, B);
}

TColor Sys(int Index) { return canvas::SystemColor(Index); }

// One ring of an edge: top and left in TopLeft, bottom and right in BottomRight.
void Ring(canvas::TDC& DC, TRect& R, TColor TopLeft, TColor BottomRight, std::uint32_t Sides) {
    if (Sides & BF_LEFT)
        Fill(DC, {R.Left, R.Top, R.Left + 1, R.Bottom}, TopLeft);
    if (Sides & BF_TOP)
        Fill(DC, {R.Left, R.Top, R.Right, R.Top + 1}, TopLeft);
    // Right and bottom are painted after left and top, so the top-right and bottom-left corner
    // pixels take the BottomRight colour.
    if (Sides & BF_RIGHT)
        Fill(DC, {R.Right - 1, R.Top, R.Right, R.Bottom}, BottomRight);
    if (Sides & BF_BOTTOM)
        Fill(DC, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, BottomRight);
    // Only the sides that were drawn move inward, so the next ring or the fill starts right beside
    // them.
    if (Sides & BF_LEFT)
        ++R.Left;
    if (Sides & BF_TOP)
        ++R.Top;
    if (Sides & BF_RIGHT)
        --R.Right;
    if (Sides & BF_BOTTOM)
        --R.Bottom;
}

// A filled triangle pointing in a direction, centred in R, in Color.
void Arrow(canvas::TDC& DC, const TRect& R, std::uint32_t Part, TColor Color) {
    std::int32_t Side = std::min(R.Width(), R.Height());
    // An arrow box 13 pixels square gives (13 - 4) / 3 = 3 rows, 1, 3 and 5 pixels wide. Tiny
    // boxes still get one row.
    std::int32_t H = std::max(1, (Side - 4) / 3); // rows of the triangle
    std::int32_t CX = R.Left + R.Width() / 2;
    std::int32_t CY = R.Top + R.Height() / 2;
    for (std::int32_t I = 0; I < H; ++I) {
        std::int32_t Half = H - 1 - I; // the tip row is one pixel
        switch (Part) {
        // For up and left the tip comes first and the width grows as 2 * I + 1; for down and right
        // Half makes the widest row first and the tip last.
        case DFCS_SCROLLUP:
            Fill(DC, {CX - I, CY - H / 2 + I, CX + I + 1, CY - H / 2 + I + 1}, Color);
            break;
        case DFCS_SCROLLDOWN:
            Fill(DC, {CX - Half, CY - H / 2 + I, CX + Half + 1, CY - H / 2 + I + 1}, Color);
            break;
        case DFCS_SCROLLLEFT:
            Fill(DC, {CX - H / 2 + I, CY - I, CX - H / 2 + I + 1, CY + I + 1}, Color);
            break;
        default:
            Fill(DC, {CX - H / 2 + I, CY - Half, CX - H / 2 + I + 1, CY + Half + 1}, Color);
            break;
        }
    }
}

void CheckMark(canvas::TDC& DC, const TRect& R, TColor Color) {
    // A seven-pixel tick, three pixels thick, centred.
    std::int32_t X = R.Left + (R.Width() - 7) / 2;
    std::int32_t Y = R.Top + (R.Height() - 7) / 2 + 2;
    // Values are offsets downward: the stroke sinks for three columns to 4, then climbs back to 0.
    static constexpr std::array<std::int32_t, 7> Rise = {2, 3, 4, 3, 2, 1, 0};
    for (std::int32_t I = 0; I < 7; ++I)
        Fill(DC, {X + I, Y + Rise[static_cast<std::size_t>(I)], X + I + 1, Y + Rise[static_cast<std::size_t>(I)] + 3},
             Color);
}

} // namespace

bool DrawEdge(canvas::TDC& DC, TRect& R, std::uint32_t Edge, std::uint32_t Flags) {
    if (R.IsEmpty())
        return false;
    // Works on a copy, so R stays untouched unless BF_ADJUST is set.
    TRect Inner = R;
    std::uint32_t Sides = Flags & BF_RECT;
    // Flat and mono edges ignore the raised or sunken direction and use one colour for all sides
    // of a ring. Mono wins over flat when both are set.
    if (Flags & (BF_FLAT | BF_MONO)) {
        TColor C = (Flags & BF_MONO) ? Sys(canvas::COLOR_WINDOWFRAME) : Sys(canvas::COLOR_BTNSHADOW);
        if (Edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER))
            Ring(DC, Inner, C, C, Sides);
        if (Edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
            TColor F = (Flags & BF_MONO) ? Sys(canvas::COLOR_WINDOW) : Sys(canvas::COLOR_BTNFACE);
            Ring(DC, Inner, F, F, Sides);
        }
    } else {
        // The outer ring is drawn first and the inner one inside it. When both raised and sunken
        // bits are given for a ring, raised wins.
        if (Edge & BDR_RAISEDOUTER)
            Ring(DC, Inner, Sys(Color3DLight), Sys(Color3DDkShadow), Sides);
        else if (Edge & BDR_SUNKENOUTER)
            Ring(DC, Inner, Sys(canvas::COLOR_BTNSHADOW), Sys(canvas::COLOR_BTNHIGHLIGHT), Sides);
        if (Edge & BDR_RAISEDINNER)
            Ring(DC, Inner, Sys(canvas::COLOR_BTNHIGHLIGHT), Sys(canvas::COLOR_BTNSHADOW), Sides);
        else if (Edge & BDR_SUNKENINNER)
            Ring(DC, Inner, Sys(Color3DDkShadow), Sys(Color3DLight), Sides);
    }
    // The fill covers only what the rings left over, and is skipped when they used up the whole
    // rectangle.
    if ((Flags & BF_MIDDLE) && !Inner.IsEmpty())
        Fill(DC, Inner, (Flags & BF_MONO) ? Sys(canvas::COLOR_WINDOW) : Sys(canvas::COLOR_BTNFACE));
    // Hands back the space inside the edge: a 20 by 20 rectangle with two full rings comes back as
    // 16 by 16.
    if (Flags & BF_ADJUST)
        R = Inner;
    return true;
}

// Returns false, with nothing drawn, for an empty rectangle or a kind and part that no branch
// handles.
bool DrawFrameControl(canvas::TDC& DC, TRect& R, std::uint32_t Kind, std::uint32_t State) {
    if (R.IsEmpty())
        return false;
    // The low byte names the part; the higher bits carry states such as pushed, checked or
    // inactive.
    std::uint32_t Part = State & 0xFF;
    if (Kind == DFC_BUTTON && Part == DFCS_BUTTONPUSH) {
        TRect Inner = R;
        // With BF_FLAT, EDGE_SUNKEN becomes a shadow-coloured ring around a face-coloured one, so
        // a pressed button shows a single dark outline.
        if (State & DFCS_PUSHED)
            DrawEdge(DC, Inner, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_FLAT);
        else
            DrawEdge(DC, Inner, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        if (State & DFCS_ADJUSTRECT)
            R = Inner;
        return true;
    }
    if (Kind == DFC_BUTTON && Part == DFCS_BUTTONCHECK) {
        std::int32_t Side = std::min(R.Width(), R.Height());
        // The box is the largest centred square. In a 20 by 13 rectangle the side is 13 and the
        // left offset is (20 - 13) / 2 = 3.
        TRect Box = canvas::Bounds(R.Left + (R.Width() - Side) / 2, R.Top + (R.Height() - Side) / 2, Side, Side);
        TRect Inner = Box;
        DrawEdge(DC, Inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST | (State & DFCS_FLAT ? BF_FLAT : 0));
        bool Grey = (State & (DFCS_PUSHED | DFCS_INACTIVE)) != 0;
        Fill(DC, Inner, Grey ? Sys(canvas::COLOR_BTNFACE) : Sys(canvas::COLOR_WINDOW));
        if (State & DFCS_CHECKED)
            CheckMark(DC, Inner,
                      (State & DFCS_INACTIVE) ? Sys(canvas::COLOR_BTNSHADOW) : Sys(canvas::COLOR_WINDOWTEXT));
        if (State & DFCS_ADJUSTRECT)
            R = Inner;
        return true;
    }
    // Parts above DFCS_SCROLLRIGHT are not arrows and fall through to the false result.
    if (Kind == DFC_SCROLL && Part <= DFCS_SCROLLRIGHT) {
        TRect Inner = R;
        if (State & DFCS_PUSHED)
            DrawEdge(DC, Inner, BDR_SUNKENOUTER, BF_RECT | BF_MIDDLE | BF_ADJUST | BF_FLAT);
        else
            DrawEdge(DC, Inner, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
        // The arrow moves one pixel right and down with the press; Inner itself stays put, as it
        // may be returned to the caller.
        TRect Glyph = (State & DFCS_PUSHED) ? canvas::OffsetRect(Inner, 1, 1) : Inner;
        if (State & DFCS_INACTIVE) {
            // The highlight copy goes first, so the shadow arrow covers it except for a light rim
            // at the lower right, which gives the engraved look.
            Arrow(DC, canvas::OffsetRect(Glyph, 1, 1), Part, Sys(canvas::COLOR_BTNHIGHLIGHT));
            Arrow(DC, Glyph, Part, Sys(canvas::COLOR_BTNSHADOW));
        } else {
            Arrow(DC, Glyph, Part, Sys(canvas::COLOR_BTNTEXT));
        }
        if (State & DFCS_ADJUSTRECT)
            R = Inner;
        return true;
    }
    return false;
}

} // namespace controls
