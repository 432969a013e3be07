// Device context primitives: fills, frames, lines, polygons, single pixels, focus rectangles.

#include <canvas/DC.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace canvas {
namespace {

// Shapes become device pixels of FBitmap. Filled areas end in FillDeviceRect, which clips to the
// visible rectangles and asks BrushPixel for each pixel unless the brush is solid; Polygon hands
// it one span per row at a time. Outlines run through MoveTo and LineTo, which share
// FState.PenPos, so Rectangle and Polygon save that position and put it back. PenDot, the focus
// frame and the pixel accessors test Visible themselves before touching the bitmap.
bool HatchBit(TBrushStyle Style, std::int32_t X, std::int32_t Y) {
    // Masking also maps negative coordinates into 0..7 (-1 gives 7), so the 8 by 8 cell repeats
    // without a seam at zero.
    const std::int32_t U = X & 7, V = Y & 7;
    switch (Style) {
    case TBrushStyle::bsHorizontal:
        return V == 7;
    case TBrushStyle::bsVertical:
        return U == 7;
    case TBrushStyle::bsFDiagonal:
        return U == V;
    case TBrushStyle::bsBDiagonal:
        return U + V == 7;
    case TBrushStyle::bsCross:
        return U == 7 || V == 7;
    case TBrushStyle::bsDiagCross:
        return U == V || U + V == 7;
    default:
        return true;
    }
}

// The remainder of a negative A is negative in C++, which would index outside the pattern: -1 % 8
// is -1 and becomes 7. B must be positive.
std::int32_t PositiveMod(std::int32_t A, std::int32_t B) {
    const std::int32_t M = A % B;
    return M < 0 ? M + B : M;
}

} // namespace

TPixel TDC::ForThisBitmap(TPixel P) const {
    if (!FBitmap || !FBitmap->Monochrome())
        return P;
    // The weights add up to 256, so the sum is compared with 128 * 256 = 32768 without dividing.
    // 0x00FF00 gives 151 * 255 = 38505 and turns white, 0xFF0000 gives 19635 and turns black.
    const std::uint32_t Lum = ((P >> 16) & 0xFF) * 77 + ((P >> 8) & 0xFF) * 151 + (P & 0xFF) * 28;
    return Lum >= 128 * 256 ? 0xFFFFFFFFu : 0xFF000000u;
}

// Draw comes back false where the destination must stay as it is; the returned pixel then has no
// meaning. X and Y are device coordinates, so hatches and patterns are anchored to the bitmap, not
// to the shape, and neighbouring fills join up.
TPixel TDC::BrushPixel(const TBrush& Brush, std::int32_t X, std::int32_t Y, bool& Draw) const {
    Draw = true;
    switch (Brush.Style) {
    case TBrushStyle::bsClear:
        Draw = false;
        return 0;
    case TBrushStyle::bsSolid:
        return ForThisBitmap(ColorToPixel(Brush.Color));
    case TBrushStyle::bsPattern: {
        if (!Brush.Pattern || Brush.Pattern->Empty())
            return ForThisBitmap(ColorToPixel(Brush.Color));
        const TBitmap32& Pat = *Brush.Pattern;
        TPixel P = Pat.Pixel(PositiveMod(X, Pat.Width()), PositiveMod(Y, Pat.Height()));
        // A monochrome pattern only selects between the two context colours: white takes the
        // background colour, anything else the text colour. The mask leaves the top byte out of
        // the test.
        if (Pat.Monochrome())
            P = ColorToPixel((P & 0xFFFFFF) == 0xFFFFFF ? FState.BkColor : FState.TextColor);
        return ForThisBitmap(P);
    }
    default:
        if (HatchBit(Brush.Style, X, Y))
            return ForThisBitmap(ColorToPixel(Brush.Color));
        // Gaps between hatch lines are painted only in OPAQUE mode.
        Draw = FState.BkMode == OPAQUE;
        return ForThisBitmap(ColorToPixel(FState.BkColor));
    }
}

void TDC::FillDeviceRect(const TRect& R, const TBrush& Brush) {
    if (R.IsEmpty() || Brush.Style == TBrushStyle::bsClear)
        return;
    // A solid brush has one pixel for the whole rectangle: rows are filled at once.
    const bool Solid = Brush.Style == TBrushStyle::bsSolid ||
                       (Brush.Style == TBrushStyle::bsPattern && (!Brush.Pattern || Brush.Pattern->Empty()));
    const TPixel SolidPixel = Solid ? ForThisBitmap(ColorToPixel(Brush.Color)) : 0;
    for (const TRect& V : VisibleRects()) {
        const TRect Part = IntersectRect(R, V);
        if (Part.IsEmpty())
            continue;
        if (Solid) {
            for (std::int32_t Y = Part.Top; Y < Part.Bottom; ++Y)
                std::fill(FBitmap->ScanLine(Y) + Part.Left, FBitmap->ScanLine(Y) + Part.Right, SolidPixel);
            continue;
        }
        for (std::int32_t Y = Part.Top; Y < Part.Bottom; ++Y) {
            TPixel* Row = FBitmap->ScanLine(Y);
            for (std::int32_t X = Part.Left; X < Part.Right; ++X) {
                bool Draw = false;
                const TPixel P = BrushPixel(Brush, X, Y, Draw);
                if (Draw)
                    Row[X] = P;
            }
        }
    }
}

void TDC::FillRect(const TRect& R, const TBrush& Brush) { FillDeviceRect(LogicalToDevice(R), Brush); }

// The frame is one device pixel thick because the strips are built after the conversion. They
// don't overlap: the sides leave out the top and bottom rows, so a 3 by 3 frame is 3 + 3 + 1 + 1 =
// 8 pixels.
void TDC::FrameRect(const TRect& R, const TBrush& Brush) {
    const TRect D = LogicalToDevice(R);
    if (D.IsEmpty())
        return;
    FillDeviceRect({D.Left, D.Top, D.Right, D.Top + 1}, Brush);
    if (D.Height() > 1)
        FillDeviceRect({D.Left, D.Bottom - 1, D.Right, D.Bottom}, Brush);
    if (D.Height() > 2) {
        FillDeviceRect({D.Left, D.Top + 1, D.Left + 1, D.Bottom - 1}, Brush);
        if (D.Width() > 1)
            FillDeviceRect({D.Right - 1, D.Top + 1, D.Right, D.Bottom - 1}, Brush);
    }
}

void TDC::PenDot(std::int32_t X, std::int32_t Y, TPixel Color) {
    const std::int32_t W = std::max(1, FState.Pen.Width);
    // An odd width is centred on the point, an even one reaches one pixel further right and down:
    // width 3 covers X-1..X+1, width 4 covers X-1..X+2.
    const std::int32_t X0 = X - (W - 1) / 2, Y0 = Y - (W - 1) / 2;
    for (std::int32_t J = Y0; J < Y0 + W; ++J)
        for (std::int32_t I = X0; I < X0 + W; ++I)
            if (Visible(I, J))
                FBitmap->SetPixel(I, J, Color);
}

TPoint TDC::MoveTo(std::int32_t X, std::int32_t Y) { return std::exchange(FState.PenPos, TPoint{X, Y}); }

void TDC::LineTo(std::int32_t X, std::int32_t Y) {
    const TPoint From = FState.PenPos;
    // The position moves before the early return, so a chain of lines stays connected even when
    // nothing is drawn.
    FState.PenPos = {X, Y};
    if (!FBitmap || FState.Pen.Style == TPenStyle::psClear)
        return;
    const TPixel Color = ForThisBitmap(ColorToPixel(FState.Pen.Color));
    TPoint A = LogicalToDevicePixel(From.X, From.Y);
    const TPoint B = LogicalToDevicePixel(X, Y);
    // Bresenham's error terms, with DY kept negative. They are 64 bits wide so that the difference
    // of two distant coordinates can't overflow.
    const std::int64_t DX = std::llabs(static_cast<std::int64_t>(B.X) - A.X);
    const std::int64_t DY = -std::llabs(static_cast<std::int64_t>(B.Y) - A.Y);
    const int SX = A.X < B.X ? 1 : -1, SY = A.Y < B.Y ? 1 : -1;
    std::int64_t Err = DX + DY;
    // The end point is not drawn; a following LineTo starts there. In device pixels, (0,0) to
    // (3,1) puts dots at (0,0), (1,0) and (2,1). A line to its own start draws nothing.
    while (A.X != B.X || A.Y != B.Y) {
        PenDot(A.X, A.Y, Color);
        const std::int64_t E2 = 2 * Err;
        if (E2 >= DY) {
            Err += DY;
            A.X += SX;
        }
        if (E2 <= DX) {
            Err += DX;
            A.Y += SY;
        }
    }
}

void TDC::Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    const TRect R = NormalizeRect({Left, Top, Right, Bottom});
    if (R.IsEmpty())
        return;
    if (FState.Pen.Style == TPenStyle::psClear) {
        // Right and bottom edges are exclusive, and a clear pen takes off one more row and column:
        // 0..10 fills pixels 0 to 8. With a drawn pen the outline lies on 0 and 9 and the brush
        // fills 1 to 8.
        FillRect({R.Left, R.Top, R.Right - 1, R.Bottom - 1}, FState.Brush);
        return;
    }
    FillRect({R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1}, FState.Brush);
    const TPoint Saved = FState.PenPos;
    MoveTo(R.Left, R.Top);
    LineTo(R.Right - 1, R.Top);
    LineTo(R.Right - 1, R.Bottom - 1);
    LineTo(R.Left, R.Bottom - 1);
    LineTo(R.Left, R.Top);
    FState.PenPos = Saved;
}

void TDC::Polygon(std::span<const TPoint> Points) {
    if (!FBitmap || Points.size() < 2)
        return;
    // Inside: pixel centres between the crossings of each row, vertices as device corners.
    std::vector<std::pair<double, double>> Dev;
    for (const TPoint& P : Points) {
        const TXForm& F = FState.Transform;
        // Vertices stay unrounded here, so slanted edges cross each row at their exact place.
        Dev.emplace_back(P.X * F.M11 + P.Y * F.M21 + F.Dx, P.X * F.M12 + P.Y * F.M22 + F.Dy);
    }
    if (FState.Brush.Style != TBrushStyle::bsClear && Points.size() > 2) {
        double MinY = Dev[0].second, MaxY = Dev[0].second;
        for (const auto& P : Dev) {
            MinY = std::min(MinY, P.second);
            MaxY = std::max(MaxY, P.second);
        }
        const TRect Box = FBitmap->BoundsRect();
        const std::int32_t Y0 = std::max<std::int32_t>(Box.Top, static_cast<std::int32_t>(std::floor(MinY)));
        const std::int32_t Y1 = std::min<std::int32_t>(Box.Bottom, static_cast<std::int32_t>(std::ceil(MaxY)));
        std::vector<double> Cross;
        for (std::int32_t Y = Y0; Y < Y1; ++Y) {
            const double C = Y + 0.5;
            Cross.clear();
            for (std::size_t I = 0; I < Dev.size(); ++I) {
                const auto& A = Dev[I];
                const auto& B = Dev[(I + 1) % Dev.size()];
                // The half-open test counts a vertex lying exactly on the row centre once for a
                // passing edge, and skips horizontal edges, so the division never has a zero
                // divisor. Around a closed outline the crossings come in an even number.
                if ((A.second <= C) != (B.second <= C))
                    Cross.push_back(A.first + (C - A.second) * (B.first - A.first) / (B.second - A.second));
            }
            std::sort(Cross.begin(), Cross.end());
            // Sorted crossings are taken in pairs, which is the even-odd rule: an area enclosed
            // twice stays unfilled.
            for (std::size_t K = 0; K + 1 < Cross.size(); K += 2) {
                // Pixels whose centre lies in [left crossing, right crossing).
                const double L = std::clamp(std::ceil(Cross[K] - 0.5), -1.0, static_cast<double>(Box.Right));
                // Crossings at 2.3 and 5.5 give 2 and 5, so pixels 2, 3 and 4 are filled. The
                // clamp keeps the casts to 32 bits in range.
                const double R = std::clamp(std::ceil(Cross[K + 1] - 0.5), -1.0, static_cast<double>(Box.Right));
                FillDeviceRect({static_cast<std::int32_t>(L), Y, static_cast<std::int32_t>(R), Y + 1}, FState.Brush);
            }
        }
    }
    const TPoint Saved = FState.PenPos;
    // Starting from the last point makes the first LineTo draw the closing edge.
    MoveTo(Points.back().X, Points.back().Y);
    for (const TPoint& P : Points)
        LineTo(P.X, P.Y);
    FState.PenPos = Saved;
}

void TDC::DrawFocusRect(const TRect& R) {
    const TRect D = LogicalToDevice(R);
    if (!FBitmap || D.IsEmpty())
        return;
    // The top byte is masked off so that the XOR leaves the alpha of the bitmap alone.
    const TPixel Even = ColorToPixel(FState.BkColor) & 0xFFFFFF, Odd = ColorToPixel(FState.TextColor) & 0xFFFFFF;
    auto Dot = [&](std::int32_t X, std::int32_t Y) {
        if (Visible(X, Y)) {
            const bool IsEven = ((X - D.Left + Y - D.Top) & 1) == 0;
            FBitmap->SetPixel(X, Y, FBitmap->Pixel(X, Y) ^ (IsEven ? Even : Odd));
        }
    };
    // Each frame pixel once, so that a second call undoes the first.
    for (std::int32_t X = D.Left; X < D.Right; ++X) {
        Dot(X, D.Top);
        // On a frame one pixel high, top and bottom are the same row; a second XOR would wipe out
        // the first.
        if (D.Bottom - 1 > D.Top)
            Dot(X, D.Bottom - 1);
    }
    for (std::int32_t Y = D.Top + 1; Y < D.Bottom - 1; ++Y) {
        Dot(D.Left, Y);
        if (D.Right - 1 > D.Left)
            Dot(D.Right - 1, Y);
    }
}

TColor TDC::SetPixel(std::int32_t X, std::int32_t Y, TColor Color) {
    const TPoint P = LogicalToDevicePixel(X, Y);
    if (!Visible(P.X, P.Y))
        return CLR_INVALID;
    FBitmap->SetPixel(P.X, P.Y, ForThisBitmap(ColorToPixel(Color)));
    // The result is the colour asked for, which can differ from the one stored in a monochrome
    // bitmap.
    return ColorToRGB(Color);
}

TColor TDC::GetPixel(std::int32_t X, std::int32_t Y) const {
    const TPoint P = LogicalToDevicePixel(X, Y);
    // A pixel that is not visible can't be read either and gives CLR_INVALID.
    if (!Visible(P.X, P.Y))
        return CLR_INVALID;
    return PixelToColor(FBitmap->Pixel(P.X, P.Y));
}

} // namespace canvas
