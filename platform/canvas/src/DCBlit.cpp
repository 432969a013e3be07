// Device context blits: raster operations, stretching, masks, transparent colours, alpha blends.

#include <canvas/DC.h>

#include <algorithm>
#include <utility>

#include "PixelMath.h"
#include "RowKernels.h"

namespace canvas {
namespace {

// Copies pixels between contexts in two steps. SourceTile first cuts the source area, converts it
// between monochrome and colour and scales it, giving a bitmap of the target's size; then the tile
// is combined with the target by a raster operation, a mask, a key colour or alpha. Working from a
// detached tile lets a bitmap be copied onto itself. Targets are limited to the visible
// rectangles, by rows where no transform is set and pixel by pixel elsewhere.
std::uint32_t RopIndex(TRop Rop) { return (Rop >> 16) & 0xFF; }
// The result depends on the source if two index bits that differ just in S differ. For 0xF0, (0x3C
// ^ 0xF0) & 0x33 is 0, so no source is needed.
bool UsesSource(TRop Rop) { return ((RopIndex(Rop) >> 2) ^ RopIndex(Rop)) & 0x33; }
// The same test for the pattern, comparing the upper four bits with the lower: 0xCC gives 0 and
// 0xF0 does not.
bool UsesPattern(TRop Rop) { return ((RopIndex(Rop) >> 4) ^ RopIndex(Rop)) & 0x0F; }

// The raster operation applied bit by bit: bit (P·4 + S·2 + D) of the index is the result.
TPixel Ternary(std::uint32_t Index, TPixel P, TPixel S, TPixel D) {
    // Shortcuts for common operations; the loop below would give the same results.
    switch (Index) {
    case 0xCC:
        return S;
    case 0xAA:
        return D;
    case 0x66:
        return S ^ D;
    case 0x88:
        return S & D;
    case 0xEE:
        return S | D;
    case 0xF0:
        return P;
    default:
        break;
    }
    TPixel Out = 0;
    // Each set index bit adds the pixel bits where P, S and D have that combination. In 0xCC, bits
    // 2, 3, 6 and 7 are set, which together are the cases with S = 1.
    for (int I = 0; I < 8; ++I)
        if (Index & (1u << I))
            Out |= ((I & 4) ? P : ~P) & ((I & 2) ? S : ~S) & ((I & 1) ? D : ~D);
    return Out;
}

// Source indexes and weights of each destination index when Count source pixels shrink or
// grow to Size: exact areas in units of 1/Size of a source pixel.
struct TSpan {
    // Index of the first source pixel covered; Weights continue from there, one per following
    // pixel.
    std::int32_t First = 0;
    std::vector<std::uint32_t> Weights;
};

// Three source pixels onto two: index 0 covers 0 to 3 in half pixels and gets weights 2 and 1 from
// pixel 0, index 1 covers 3 to 6 and gets 1 and 2 from pixel 1. The weights of a span add up to
// Count.
std::vector<TSpan> AreaSpans(std::int32_t Count, std::int32_t Size) {
    std::vector<TSpan> Spans(Size);
    for (std::int32_t J = 0; J < Size; ++J) {
        const std::int64_t Lo = static_cast<std::int64_t>(J) * Count, Hi = Lo + Count;
        const std::int32_t First = static_cast<std::int32_t>(Lo / Size);
        Spans[J].First = First;
        for (std::int64_t K = First; K * Size < Hi; ++K) {
            const std::int64_t A = std::max(Lo, K * Size), B = std::min(Hi, (K + 1) * Size);
            Spans[J].Weights.push_back(static_cast<std::uint32_t>(B - A));
        }
    }
    return Spans;
}

} // namespace

// Returns W by H pixels in the target's kind, monochrome or colour. Src must have a bitmap that is
// not empty, and the sizes must be positive; the callers check this.
TBitmap32 TDC::SourceTile(const TDC& Src, const TRect& Area, std::int32_t W, std::int32_t H) const {
    const TBitmap32& Bits = *Src.FBitmap;
    const bool FromMono = Bits.Monochrome(), ToMono = FBitmap->Monochrome();
    const TPixel SrcBk = ColorToPixel(Src.FState.BkColor) & 0xFFFFFF;
    // Going from monochrome to colour, black pixels take this context's text colour and white ones
    // its background colour.
    const TPixel Black = ColorToPixel(FState.TextColor), White = ColorToPixel(FState.BkColor);
    // The source area in logical source order, clamped to the bitmap and converted; read in place
    // when it needs neither.
    const bool Straight =
        Src.FState.Transform == TXForm{} && !(FromMono ^ ToMono) && IntersectRect(Area, Bits.BoundsRect()) == Area;
    TBitmap32 Raw;
    if (!Straight) {
        Raw.SetSize(Area.Width(), Area.Height());
        for (std::int32_t J = 0; J < Area.Height(); ++J)
            for (std::int32_t I = 0; I < Area.Width(); ++I) {
                TPoint P = Src.LogicalToDevicePixel(Area.Left + I, Area.Top + J);
                // Positions beyond the source bitmap repeat its nearest edge pixel.
                P.X = std::clamp(P.X, 0, Bits.Width() - 1);
                P.Y = std::clamp(P.Y, 0, Bits.Height() - 1);
                TPixel V = Bits.Pixel(P.X, P.Y);
                // In the other direction, pixels of the source's background colour become white
                // and the rest black.
                if (FromMono && !ToMono)
                    V = (V & 0xFFFFFF) == 0xFFFFFF ? White : Black;
                else if (!FromMono && ToMono)
                    V = (V & 0xFFFFFF) == SrcBk ? 0xFFFFFFFFu : 0xFF000000u;
                Raw.SetPixel(I, J, V);
            }
    }
    // Hides from the scaling code whether rows come from the source itself or from Raw.
    auto Row = [&](std::int32_t J) {
        return Straight ? Bits.ScanLine(Area.Top + J) + Area.Left : static_cast<const TBitmap32&>(Raw).ScanLine(J);
    };
    const std::int32_t SW = Area.Width(), SH = Area.Height();
    if (W == SW && H == SH) {
        if (!Straight)
            return Raw;
        // Copied even at the same size, so that writing to the target cannot alter pixels still to
        // be read.
        TBitmap32 Copy(W, H);
        for (std::int32_t J = 0; J < H; ++J)
            std::copy_n(Row(J), W, Copy.ScanLine(J));
        return Copy;
    }
    TBitmap32 Tile(W, H);
    // Exact halving has a row routine of its own that takes two source rows for one result row.
    if (FState.StretchMode == HALFTONE && SW == 2 * W && SH == 2 * H) {
        for (std::int32_t J = 0; J < H; ++J)
            detail::HalveRows(Row(2 * J), Row(2 * J + 1), Tile.ScanLine(J), W);
        return Tile;
    }
    if (FState.StretchMode != HALFTONE) {
        for (std::int32_t J = 0; J < H; ++J) {
            // Picks the source row under the centre of the target row: from 4 rows to 2, J = 0
            // reads (1 * 4) / 4 = 1 and J = 1 reads 3. Columns work the same way.
            const TPixel* Line = Row(static_cast<std::int32_t>((2 * static_cast<std::int64_t>(J) + 1) * SH / (2 * H)));
            for (std::int32_t I = 0; I < W; ++I)
                Tile.SetPixel(I, J, Line[(2 * static_cast<std::int64_t>(I) + 1) * SW / (2 * W)]);
        }
        return Tile;
    }
    // Area average: rows first into sums over Area.Width(), then columns over Area.Height().
    const std::vector<TSpan> XS = AreaSpans(Area.Width(), W), YS = AreaSpans(Area.Height(), H);
    // Four channel sums for each target column and source row, kept unrounded so that rounding
    // happens once at the end.
    std::vector<std::uint64_t> Rows(static_cast<std::size_t>(W) * SH * 4);
    for (std::int32_t Y = 0; Y < SH; ++Y) {
        const TPixel* Line = Row(Y);
        for (std::int32_t I = 0; I < W; ++I) {
            std::uint64_t* Sum = &Rows[(static_cast<std::size_t>(Y) * W + I) * 4];
            for (std::size_t K = 0; K < XS[I].Weights.size(); ++K) {
                const TPixel P = Line[std::min(XS[I].First + static_cast<std::int32_t>(K), SW - 1)];
                for (int C = 0; C < 4; ++C)
                    Sum[C] += static_cast<std::uint64_t>(detail::Channel(P, 8 * C)) * XS[I].Weights[K];
            }
        }
    }
    // The column weights add up to SW and the row weights to SH, so their product normalizes the
    // sums. Values 10, 40, 70 in one row shrunk to two give (20 + 40) / 3 = 20 and (40 + 140) / 3
    // = 60.
    const std::uint64_t Total = static_cast<std::uint64_t>(SW) * SH;
    for (std::int32_t J = 0; J < H; ++J)
        for (std::int32_t I = 0; I < W; ++I) {
            std::uint64_t Sum[4] = {};
            for (std::size_t K = 0; K < YS[J].Weights.size(); ++K) {
                const std::int32_t Y = std::min(YS[J].First + static_cast<std::int32_t>(K), SH - 1);
                const std::uint64_t* Row = &Rows[(static_cast<std::size_t>(Y) * W + I) * 4];
                for (int C = 0; C < 4; ++C)
                    Sum[C] += Row[C] * YS[J].Weights[K];
            }
            TPixel P = 0;
            for (int C = 0; C < 4; ++C)
                P |= static_cast<TPixel>((Sum[C] + Total / 2) / Total) << (8 * C);
            Tile.SetPixel(I, J, P);
        }
    return Tile;
}

// Tile must match Dest in size, or be empty when the operation uses no source. With a mask, Rop
// applies where the mask is white and BackRop elsewhere.
void TDC::Compose(const TRect& Dest, const TBitmap32& Tile, TRop Rop, const TBitmap32* Mask, TPoint MaskOrigin,
                  TRop BackRop) {
    const bool Mono = FBitmap->Monochrome();
    const bool NeedPattern = UsesPattern(Rop) || (Mask && UsesPattern(BackRop));
    // Monochrome targets are left out because their results must be reduced to black and white,
    // and transforms because the rows would no longer line up.
    if (!Mask && !Mono && RopIndex(Rop) == 0xCC && FState.Transform == TXForm{}) {
        // Plain copy without transform: whole rows of each visible part.
        for (const TRect& V : VisibleRects()) {
            const TRect Part = IntersectRect(V, Dest);
            for (std::int32_t Y = Part.Top; Y < Part.Bottom; ++Y)
                std::copy_n(Tile.ScanLine(Y - Dest.Top) + (Part.Left - Dest.Left), Part.Width(),
                            FBitmap->ScanLine(Y) + Part.Left);
        }
        return;
    }
    for (std::int32_t J = 0; J < Dest.Height(); ++J)
        for (std::int32_t I = 0; I < Dest.Width(); ++I) {
            const TPoint D = LogicalToDevicePixel(Dest.Left + I, Dest.Top + J);
            // Besides clipping, this keeps the pixel access below inside the bitmap.
            if (!Visible(D.X, D.Y))
                continue;
            std::uint32_t Index = RopIndex(Rop);
            if (Mask) {
                const std::int32_t MX = MaskOrigin.X + I, MY = MaskOrigin.Y + J;
                // Positions outside the mask count as not set and so get BackRop.
                const bool Set = MX >= 0 && MY >= 0 && MX < Mask->Width() && MY < Mask->Height() &&
                                 (Mask->Pixel(MX, MY) & 0xFFFFFF) == 0xFFFFFF;
                if (!Set)
                    Index = RopIndex(BackRop);
            }
            bool Draw = true;
            const TPixel P = NeedPattern ? BrushPixel(FState.Brush, D.X, D.Y, Draw) : 0;
            // An empty tile stands for an operation that ignores the source, so the value does not
            // matter.
            const TPixel S = Tile.Empty() ? 0 : Tile.Pixel(I, J);
            TPixel Out = Ternary(Index, P, S, FBitmap->Pixel(D.X, D.Y));
            // Keeps the rule that a monochrome bitmap holds pure black and white, which an
            // inverting or mixing operation could break.
            if (Mono)
                Out = (Out & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u;
            FBitmap->SetPixel(D.X, D.Y, Out);
        }
}

bool TDC::BitBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC* Src, std::int32_t XSrc,
                 std::int32_t YSrc, TRop Rop) {
    return StretchBlt(X, Y, W, H, Src, XSrc, YSrc, W, H, Rop);
}

bool TDC::StretchBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC* Src, std::int32_t XSrc,
                     std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, TRop Rop) {
    if (!FBitmap || W <= 0 || H <= 0)
        return false;
    TBitmap32 Tile;
    // Operations without a source accept a null Src and leave the tile empty.
    if (UsesSource(Rop)) {
        if (!Src || !Src->FBitmap || Src->FBitmap->Empty() || WSrc <= 0 || HSrc <= 0)
            return false;
        Tile = SourceTile(*Src, Bounds(XSrc, YSrc, WSrc, HSrc), W, H);
    }
    Compose(Bounds(X, Y, W, H), Tile, Rop);
    return true;
}

bool TDC::MaskBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src, std::int32_t XSrc,
                  std::int32_t YSrc, const TBitmap32& Mask, std::int32_t XMask, std::int32_t YMask,
                  std::uint32_t Rop4) {
    if (!FBitmap || !Src.FBitmap || Src.FBitmap->Empty() || W <= 0 || H <= 0)
        return false;
    const TBitmap32 Tile = SourceTile(Src, Bounds(XSrc, YSrc, W, H), W, H);
    // The low 24 bits are the operation for white mask pixels; the top byte is moved to where
    // RopIndex looks. 0xAACC0020 gives 0xCC, a copy, where the mask is set, and 0xAA, keeping the
    // target, elsewhere.
    Compose(Bounds(X, Y, W, H), Tile, Rop4 & 0xFFFFFF, &Mask, {XMask, YMask}, (Rop4 >> 8) & 0xFF0000);
    return true;
}

bool TDC::TransparentBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src,
                         std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc,
                         TColor Transparent) {
    if (!FBitmap || !Src.FBitmap || Src.FBitmap->Empty() || W <= 0 || H <= 0 || WSrc <= 0 || HSrc <= 0)
        return false;
    // Averaging would blend the key colour into its neighbours and leave an edge that no longer
    // matches it, so pixels are picked whole and the caller's mode is put back.
    const int Mode = std::exchange(FState.StretchMode, COLORONCOLOR);
    const TBitmap32 Tile = SourceTile(Src, Bounds(XSrc, YSrc, WSrc, HSrc), W, H);
    FState.StretchMode = Mode;
    // The alpha byte is left out of the comparison on both sides.
    const TPixel Key = ColorToPixel(Transparent) & 0xFFFFFF;
    for (std::int32_t J = 0; J < H; ++J)
        for (std::int32_t I = 0; I < W; ++I) {
            const TPoint D = LogicalToDevicePixel(X + I, Y + J);
            const TPixel S = Tile.Pixel(I, J);
            if ((S & 0xFFFFFF) != Key && Visible(D.X, D.Y))
                FBitmap->SetPixel(D.X, D.Y, ForThisBitmap(S));
        }
    return true;
}

bool TDC::AlphaBlend(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src, std::int32_t XSrc,
                     std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, const TBlendFunction& Blend) {
    // Source-over is the one blend operation handled.
    if (!FBitmap || !Src.FBitmap || W <= 0 || H <= 0 || WSrc <= 0 || HSrc <= 0 || Blend.BlendOp != AC_SRC_OVER)
        return false;
    const TRect Area = Src.LogicalToDevice(Bounds(XSrc, YSrc, WSrc, HSrc));
    // The source area must lie wholly inside its bitmap; unlike the other blits, this one does not
    // repeat edge pixels.
    if (IntersectRect(Area, Src.FBitmap->BoundsRect()) != Area)
        return false;
    const std::uint32_t Const = Blend.SourceConstantAlpha;
    const bool PerPixel = Blend.AlphaFormat & AC_SRC_ALPHA;
    const bool Identity = FState.Transform == TXForm{};
    // The usual case: premultiplied pixels at their size, read in place, blended row by row.
    const bool InPlace = W == WSrc && H == HSrc && Src.FState.Transform == TXForm{} && Src.FBitmap != FBitmap &&
                         Src.FBitmap->Monochrome() == FBitmap->Monochrome();
    // Full constant alpha needs no scaling of the source, so rows go straight to the kernel. A
    // tile is built when the source cannot be read in place, for example when it is the target
    // bitmap itself.
    if (PerPixel && Const == 255 && Identity) {
        TBitmap32 Tile;
        if (!InPlace)
            Tile = SourceTile(Src, Bounds(XSrc, YSrc, WSrc, HSrc), W, H);
        const TRect Dest = Bounds(X, Y, W, H);
        for (const TRect& V : VisibleRects()) {
            const TRect Part = IntersectRect(V, Dest);
            for (std::int32_t DY = Part.Top; DY < Part.Bottom; ++DY) {
                // The source start is moved by the part of Dest that clipping cut off at the top
                // and left.
                const TPixel* S = InPlace ? Src.FBitmap->ScanLine(Area.Top + DY - Y) + Area.Left + (Part.Left - X)
                                          : Tile.ScanLine(DY - Y) + (Part.Left - X);
                detail::BlendPremultipliedRow(S, FBitmap->ScanLine(DY) + Part.Left, Part.Width());
            }
        }
        return true;
    }
    const TBitmap32 Tile = SourceTile(Src, Bounds(XSrc, YSrc, WSrc, HSrc), W, H);
    // Blends one pixel. With Const 51, a source channel of 200 over 100 gives 200 * 51 / 255 + 100
    // * 204 / 255 = 40 + 80 = 120, either way when the source is opaque.
    auto Over = [&](TPixel S, TPixel Old) {
        TPixel Out = 0;
        if (PerPixel) {
            // The constant scales the pixel's own alpha too, and the rest, 255 - SA, is the share
            // of the old pixel.
            const std::uint32_t SA = detail::Div255(detail::Channel(S, 24) * Const);
            if (SA == 255 && Const == 255)
                return S;
            if (S == 0)
                return Old;
            for (int C = 0; C < 32; C += 8) {
                const std::uint32_t V = detail::Div255(detail::Channel(S, C) * Const) +
                                        detail::Div255(detail::Channel(Old, C) * (255 - SA));
                // Capped because a channel larger than its alpha, or rounding in both terms, could
                // pass 255 and spill into the next channel.
                Out |= std::min<std::uint32_t>(V, 255) << C;
            }
        } else {
            // Pixel alpha is ignored here. The two weights add up to 255, so the sum needs no cap.
            for (int C = 0; C < 32; C += 8)
                Out |= detail::Div255(detail::Channel(S, C) * Const + detail::Channel(Old, C) * (255 - Const)) << C;
        }
        return Out;
    };
    if (Identity) {
        const TRect Dest = Bounds(X, Y, W, H);
        for (const TRect& V : VisibleRects()) {
            const TRect Part = IntersectRect(V, Dest);
            for (std::int32_t DY = Part.Top; DY < Part.Bottom; ++DY) {
                const TPixel* S = Tile.ScanLine(DY - Y) + (Part.Left - X);
                TPixel* D = FBitmap->ScanLine(DY) + Part.Left;
                for (std::int32_t I = 0; I < Part.Width(); ++I)
                    D[I] = Over(S[I], D[I]);
            }
        }
        return true;
    }
    // With a transform the target rows do not match the tile rows, so each pixel is mapped and
    // tested singly.
    for (std::int32_t J = 0; J < H; ++J)
        for (std::int32_t I = 0; I < W; ++I) {
            const TPoint D = LogicalToDevicePixel(X + I, Y + J);
            if (Visible(D.X, D.Y))
                FBitmap->SetPixel(D.X, D.Y, Over(Tile.Pixel(I, J), FBitmap->Pixel(D.X, D.Y)));
        }
    return true;
}

} // namespace canvas
