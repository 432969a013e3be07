// Gradients, blends, transparent blits, nine-grid drawing and captions.

#include <xpcontrols/XPGraphics.h>

#include <algorithm>
#include <cmath>

#include <xpcontrols/SmoothText.h>

namespace xpcontrols {
namespace {

using canvas::TColor;

// Share 0 gives From and 1 gives To, with halves rounded away from zero: Mix(0, 255, 0.5) is 128.
// A share outside 0 to 1 is not limited and runs past the ends.
int Mix(int From, int To, double Share) { return static_cast<int>(std::lround(From + (To - From) * Share)); }

canvas::TBrush Solid(TColor C) { return {C, canvas::TBrushStyle::bsSolid, nullptr}; }

std::uint32_t DrawTextFormat(TAlignment Alignment, TXPDrawCaptionFlags Flags, TEllipsisPosition Ellipsis) {
    // No vertical alignment flag is set here, since DrawCaptionGDI places the text block itself.
    std::uint32_t Format = (Flags & dcfMultiline) ? canvas::DT_WORDBREAK : canvas::DT_SINGLELINE;
    switch (Ellipsis) {
    case TEllipsisPosition::epPathEllipsis:
        Format |= canvas::DT_PATH_ELLIPSIS;
        break;
    case TEllipsisPosition::epEndEllipsis:
        Format |= canvas::DT_END_ELLIPSIS;
        break;
    case TEllipsisPosition::epWordEllipsis:
        Format |= canvas::DT_WORD_ELLIPSIS;
        break;
    case TEllipsisPosition::epNone:
        break;
    }
    if (Flags & dcfNoPrefix)
        Format |= canvas::DT_NOPREFIX;
    if (Flags & dcfNoClipping)
        Format |= canvas::DT_NOCLIP;
    if (Alignment == TAlignment::taRightJustify)
        Format |= canvas::DT_RIGHT;
    else if (Alignment == TAlignment::taCenter)
        Format |= canvas::DT_CENTER;
    return Format;
}

// Turns the swapped rectangle's drawing a quarter into the original rectangle.
canvas::TXForm QuarterTurn(const canvas::TRect& R, bool Clockwise) {
    // R is the rectangle with width and height swapped. For an original of (10,20)-(30,120), R is
    // (10,20)-(110,40), and its top left corner lands on (30,20), the original's top right.
    // Counter-clockwise it lands on (10,120), the bottom left.
    if (Clockwise) // x' = -y + (left + bottom), y' = x + (top - left)
        return {0, 1, -1, 0, R.Left + R.Bottom, R.Top - R.Left};
    // x' = y + (left - top), y' = -x + (right + top)
    return {0, -1, 1, 0, R.Left - R.Top, R.Right + R.Top};
}

} // namespace

void DrawGradientRect(canvas::TDC& DC, const canvas::TRect& Rect, TColor Start, TColor End, bool Horizontal) {
    if (Rect.IsEmpty())
        return;
    const TColor S = canvas::ColorToRGB(Start), E = canvas::ColorToRGB(End);
    const std::int32_t N = Horizontal ? Rect.Width() : Rect.Height();
    for (std::int32_t I = 0; I < N; ++I) {
        // Dividing by N - 1 makes the first strip exactly Start and the last exactly End: five
        // strips get 0, 0.25, 0.5, 0.75 and 1. A single strip would divide by zero and takes
        // Start.
        const double Share = N > 1 ? static_cast<double>(I) / (N - 1) : 0;
        const TColor C = canvas::RGB(Mix(canvas::GetRValue(S), canvas::GetRValue(E), Share),
                                     Mix(canvas::GetGValue(S), canvas::GetGValue(E), Share),
                                     Mix(canvas::GetBValue(S), canvas::GetBValue(E), Share));
        const canvas::TRect Line = Horizontal ? canvas::Rect(Rect.Left + I, Rect.Top, Rect.Left + I + 1, Rect.Bottom)
                                              : canvas::Rect(Rect.Left, Rect.Top + I, Rect.Right, Rect.Top + I + 1);
        DC.FillRect(Line, Solid(C));
    }
}

void TImgLibManager::DrawGradient(canvas::TDC& DC, const canvas::TRect& Rect, TColor StartColor, TColor EndColor,
                                  bool Horizontal) {
    DrawGradientRect(DC, Rect, StartColor, EndColor, Horizontal);
}

void TImgLibManager::DrawBiGradient(canvas::TDC& DC, const canvas::TRect& Rect, TColor LightColor, TColor DarkColor,
                                    float Coef11, float Coef12, float Coef21, float Coef22) {
    if (Rect.IsEmpty())
        return;
    const TColor L = canvas::ColorToRGB(LightColor), D = canvas::ColorToRGB(DarkColor);
    const std::int32_t W = Rect.Width(), H = Rect.Height();
    for (std::int32_t R = 0; R < H; ++R) {
        // A single row counts as the bottom one and, below, a single column as the right one.
        const double V = H > 1 ? static_cast<double>(R) / (H - 1) : 1;
        // The coefficients are shares of DarkColor at the corners: 11 top left, 12 top right, 21
        // bottom left, 22 bottom right. Both edges are interpolated down to this row, then the
        // pixel between them. With 0, 0.5, 0.5 and 1, the middle row runs from 0.25 to 0.75 and
        // its centre gets 0.5.
        const double Left = Coef11 + (Coef21 - Coef11) * V, Right = Coef12 + (Coef22 - Coef12) * V;
        for (std::int32_t C = 0; C < W; ++C) {
            const double U = W > 1 ? static_cast<double>(C) / (W - 1) : 1;
            const double Share = Left + (Right - Left) * U;
            DC.SetPixel(Rect.Left + C, Rect.Top + R,
                        canvas::RGB(Mix(canvas::GetRValue(L), canvas::GetRValue(D), Share),
                                    Mix(canvas::GetGValue(L), canvas::GetGValue(D), Share),
                                    Mix(canvas::GetBValue(L), canvas::GetBValue(D), Share)));
        }
    }
}

bool AlphaBlendStretch(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                       const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                       std::int32_t HSrc) {
    // A constant alpha of 255 leaves the source's own alpha unchanged. AC_SRC_ALPHA needs colours
    // already multiplied by alpha, as MakeBackgroundTransparent writes them.
    return AlphaBlendConstant(Dest, X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc, 255, canvas::AC_SRC_ALPHA);
}

bool AlphaBlendCopy(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                    const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc) {
    return AlphaBlendStretch(Dest, X, Y, W, H, Src, XSrc, YSrc, W, H);
}

bool AlphaBlendConstant(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                        const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                        std::int32_t HSrc, std::uint8_t ConstantAlpha, std::uint8_t AlphaFormat) {
    // With an AlphaFormat of 0 the source's alpha channel is ignored and ConstantAlpha alone sets
    // the mix.
    return Dest.AlphaBlend(X, Y, W, H, Src, XSrc, YSrc, WSrc, HSrc,
                           {canvas::AC_SRC_OVER, 0, ConstantAlpha, AlphaFormat});
}

namespace {

// A monochrome W x H mask, white where the (stretched) source area has TransparentColor.
canvas::TBitmap32 TransparentMask(std::int32_t W, std::int32_t H, canvas::TDC& Src, std::int32_t XSrc,
                                  std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, TColor TransparentColor) {
    canvas::TBitmap32 Mask(W, H);
    Mask.SetMonochrome(true);
    canvas::TDC MaskDC(&Mask);
    // A blit from colour to monochrome turns pixels of the source's background colour white and
    // all others black, so that colour is set for the copy and then put back.
    const TColor OldBk = Src.SetBkColor(TransparentColor);
    MaskDC.StretchBlt(0, 0, W, H, &Src, XSrc, YSrc, WSrc, HSrc, canvas::SRCCOPY);
    Src.SetBkColor(OldBk);
    return Mask;
}

} // namespace

void DrawTransparentBitmap(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                           canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, TColor TransparentColor) {
    // Checked before the mask is allocated at this size.
    if (W <= 0 || H <= 0 || !canvas::TBitmap32::SizeAllowed(W, H))
        return;
    const canvas::TBitmap32 Mask = TransparentMask(W, H, Src, XSrc, YSrc, W, H, TransparentColor);
    // Where the mask is white the destination stays as it is; where it is black the source is
    // copied.
    Dest.MaskBlt(X, Y, W, H, Src, XSrc, YSrc, Mask, 0, 0, 0xCCAA0029);
}

void StretchTransparentBitmap(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                              canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                              std::int32_t HSrc, TColor TransparentColor) {
    if (W <= 0 || H <= 0 || !canvas::TBitmap32::SizeAllowed(W, H))
        return;
    canvas::TBitmap32 Mask = TransparentMask(W, H, Src, XSrc, YSrc, WSrc, HSrc, TransparentColor);
    canvas::TDC MaskDC(&Mask);
    // A monochrome source is drawn with black as the text colour and white as the background
    // colour, so these two must be set for the AND below to keep or clear whole pixels.
    const TColor OldText = Dest.SetTextColor(canvas::clBlack), OldBk = Dest.SetBkColor(canvas::clWhite);
    // Invert, mask, invert: under white the two inverts cancel, under black the source is left.
    // With destination 5A and source 0F (hex) the first step gives 55; white keeps 55 and the last
    // step restores 5A, black clears it to 00 and the last step leaves 0F. Both inverts must
    // stretch alike, or they would not cancel.
    Dest.StretchBlt(X, Y, W, H, &Src, XSrc, YSrc, WSrc, HSrc, canvas::SRCINVERT);
    Dest.BitBlt(X, Y, W, H, &MaskDC, 0, 0, canvas::SRCAND);
    Dest.StretchBlt(X, Y, W, H, &Src, XSrc, YSrc, WSrc, HSrc, canvas::SRCINVERT);
    Dest.SetTextColor(OldText);
    Dest.SetBkColor(OldBk);
}

void DrawNineGrid(const canvas::TRect& DestRect, const canvas::TRect& Margins, const canvas::TRect& SourceRect,
                  bool UseAlpha, canvas::TBitmap32& Bitmap, canvas::TDC& DC) {
    if (DestRect.IsEmpty() || SourceRect.IsEmpty())
        return;
    canvas::TDC Mem(&Bitmap);
    const int Level = DC.SaveDC();
    // Keeps the corners inside when the destination is smaller than the margins together. The
    // saved state brings back the old clip and stretch mode at the end.
    DC.IntersectClipRect(DestRect.Left, DestRect.Top, DestRect.Right, DestRect.Bottom);
    DC.SetStretchBltMode(canvas::HALFTONE);
    // Right and Bottom of Margins are positions measured from the source's left and top, not
    // thicknesses. A source 20 wide with Left 3 and Right 16 has a right column of 20 - 16 = 4.
    const std::int32_t ML = Margins.Left, MT = Margins.Top, MR = SourceRect.Width() - Margins.Right,
                       MB = SourceRect.Height() - Margins.Bottom;
    // Column and row edges in source and destination: outer, inner left/top, inner right/bottom, outer.
    const std::int32_t SX[4] = {SourceRect.Left, SourceRect.Left + ML, SourceRect.Right - MR, SourceRect.Right};
    const std::int32_t SY[4] = {SourceRect.Top, SourceRect.Top + MT, SourceRect.Bottom - MB, SourceRect.Bottom};
    // The margins keep their source size and the middle takes the rest: at 100 wide the edges are
    // 0, 3, 96 and 100, so a middle of 13 is stretched to 93.
    const std::int32_t DX[4] = {DestRect.Left, DestRect.Left + ML, DestRect.Right - MR, DestRect.Right};
    const std::int32_t DY[4] = {DestRect.Top, DestRect.Top + MT, DestRect.Bottom - MB, DestRect.Bottom};
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 3; ++Col) {
            const std::int32_t W = DX[Col + 1] - DX[Col], H = DY[Row + 1] - DY[Row];
            const std::int32_t WS = SX[Col + 1] - SX[Col], HS = SY[Row + 1] - SY[Row];
            // A margin of 0 leaves an empty cell, and a destination narrower than both margins
            // gives the middle a negative width; both are passed over.
            if (W <= 0 || H <= 0 || WS <= 0 || HS <= 0)
                continue;
            if (UseAlpha)
                AlphaBlendStretch(DC, DX[Col], DY[Row], W, H, Mem, SX[Col], SY[Row], WS, HS);
            else
                DC.StretchBlt(DX[Col], DY[Row], W, H, &Mem, SX[Col], SY[Row], WS, HS, canvas::SRCCOPY);
        }
    DC.RestoreDC(Level);
}

bool IsGraphicEmpty(const canvas::TGraphic* Graphic) {
    return !Graphic || Graphic->Empty() || Graphic->Width() == 0 || Graphic->Height() == 0;
}

void DrawCaption(canvas::TCanvas& Canvas, const canvas::TRect& Rect, std::u16string_view Text,
                 const canvas::TFont& Font, canvas::TColor Color, TAlignment Alignment, TTextLayout Layout,
                 TXPDrawCaptionFlags Flags, TEllipsisPosition Ellipsis, std::int32_t LineSpacing) {
    // Resolved before the choice of renderer, so both get the same actual colour.
    if (Color == canvas::clDefault)
        Color = Font.Color;
    if (Flags & dcfSmoothText)
        DrawSmoothText(Canvas, Rect, Text, Font, Color, Alignment, Layout, Flags, Ellipsis, LineSpacing);
    else
        DrawCaptionGDI(Canvas.Handle(), Rect, Text, Font, Color, Alignment, Layout, Flags, Ellipsis);
}

void DrawCaptionGDI(canvas::TDC& DC, const canvas::TRect& Rect, std::u16string_view Text, const canvas::TFont& Font,
                    canvas::TColor Color, TAlignment Alignment, TTextLayout Layout, TXPDrawCaptionFlags Flags,
                    TEllipsisPosition Ellipsis) {
    const int Saved = DC.SaveDC();
    DC.SetFont(Font);
    // The extra pixel on each side leaves room for the focus rectangle and the shifted highlight,
    // which reach one pixel beyond the text. Rect is used unswapped because no transform is set
    // yet.
    if (!(Flags & dcfNoClipping))
        DC.IntersectClipRect(Rect.Left - 1, Rect.Top - 1, Rect.Right + 1, Rect.Bottom + 1);
    canvas::TRect R = Rect;
    // Vertical text is laid out as if horizontal, in a rectangle with its sides swapped, and only
    // turned when drawn.
    if (Flags & dcfVertical)
        R = canvas::Bounds(Rect.Left, Rect.Top, Rect.Height(), Rect.Width());
    DC.SetBkMode(canvas::TRANSPARENT);
    const std::uint32_t Format = DrawTextFormat(Alignment, Flags, Ellipsis);
    canvas::TRect Block = R;
    // DT_CALCRECT draws nothing and shrinks or grows Block to the text's size, which the shifts
    // below need.
    DC.DrawText(Text, Block, Format | canvas::DT_CALCRECT);

    std::int32_t DX = 0;
    if (Alignment == TAlignment::taRightJustify)
        DX = R.Width() - Block.Width();
    else if (Alignment == TAlignment::taCenter)
        DX = (R.Width() - Block.Width()) / 2;
    std::int32_t DY = 0;
    if (Layout == TTextLayout::tlCenter)
        DY = (R.Height() - Block.Height()) / 2;
    else if (Layout == TTextLayout::tlBottom)
        DY = R.Height() - Block.Height();
    // Text that is too high starts at the top instead of losing its first lines. DX has no such
    // limit: a centred block 140 wide in a width of 100 moves by -20 and overhangs both sides
    // equally.
    Block = canvas::OffsetRect(Block, DX, std::max(DY, 0));

    if (Flags & dcfVertical)
        DC.SetWorldTransform(QuarterTurn(R, Flags & dcfVertClockwise));
    // The highlight copy goes first, one pixel right and down, so the shadow-coloured text lies
    // over it. Color is not used in this case.
    if (Flags & dcfSunkenDisabled) {
        canvas::TRect Raised = canvas::OffsetRect(Block, 1, 1);
        DC.SetTextColor(canvas::clBtnHighlight);
        DC.DrawText(Text, Raised, Format);
        DC.SetTextColor(canvas::clBtnShadow);
    } else {
        DC.SetTextColor(Color);
    }
    // Drawn from a copy because DrawText may change the rectangle, and Block is still needed for
    // the focus rectangle.
    canvas::TRect Drawn = Block;
    DC.DrawText(Text, Drawn, Format);
    if ((Flags & dcfFocusRect) && !Text.empty()) {
        // The focus rectangle is drawn with the context's text and background colours, so the
        // caption's colour must not remain set. Cutting Block to R keeps the frame of overlong
        // text within the caption, give or take the one pixel added.
        DC.SetTextColor(canvas::clBlack);
        DC.SetBkColor(canvas::clWhite);
        DC.DrawFocusRect(canvas::InflateRect(canvas::IntersectRect(Block, R), 1, 1));
    }
    if (Flags & dcfVertical)
        DC.ResetWorldTransform();
    DC.RestoreDC(Saved);
}

} // namespace xpcontrols
