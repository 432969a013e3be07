// Device context text: metrics, extents and glyphs blended in the text colour.

#include <canvas/DC.h>

#include "Utf16.h"

namespace canvas {

// Text is measured and drawn with one cached font, which SizedFont opens again only when
// FState.Font no longer has the same face, so the other methods ask for it on each call.
// ExtTextOut works in logical units and maps each glyph pixel to the device separately. It paints
// backgrounds first, blends the glyphs over them and adds underline and strike-out last through
// FillSolid.
TSizedFont* TDC::SizedFont() {
    if (!FSizedFontOf || !FSizedFontOf->SameFace(FState.Font)) {
        FSizedFont = FontService().Open({FState.Font.Name, FState.Font.Height, FState.Font.Bold, FState.Font.Italic});
        FSizedFontOf = FState.Font;
    }
    return FSizedFont.get();
}

bool TDC::GetTextMetrics(TTextMetric& Out) {
    TSizedFont* Font = SizedFont();
    if (!Font)
        return false;
    const TFontMetrics& M = Font->Metrics();
    Out = {};
    Out.tmHeight = M.Height;
    Out.tmAscent = M.Ascent;
    Out.tmDescent = M.Descent;
    Out.tmInternalLeading = M.Height - M.EmPixels;
    Out.tmAveCharWidth = M.AveCharWidth;
    Out.tmMaxCharWidth = M.MaxCharWidth;
    Out.TrueType = M.Outline;
    Out.FixedPitch = M.FixedPitch;
    return true;
}

TSize TDC::GetTextExtentPoint(std::u16string_view Text) { return GetTextExtentExPoint(Text, -1, nullptr, nullptr); }

TSize TDC::GetTextExtentExPoint(std::u16string_view Text, std::int32_t MaxExtent, std::int32_t* Fit,
                                std::vector<std::int32_t>* Dx) {
    TSizedFont* Font = SizedFont();
    // Both outputs are set before the font check, so they are defined even when no font can be
    // opened.
    if (Dx)
        Dx->assign(Text.size(), 0);
    if (Fit)
        *Fit = 0;
    if (!Font)
        return {};
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Text.size()) {
        const std::size_t Start = I;
        Width += Font->Advance(detail::ReadUtf16Char(Text, I));
        // Both halves of a surrogate pair get the same running width, and Fit moves past them
        // together, so it can't split a character. With advances of 5 and MaxExtent 12, three
        // letters give Dx 5, 10, 15 and Fit 2, while the returned width is still 15.
        for (std::size_t K = Start; K < I; ++K) {
            if (Dx)
                (*Dx)[K] = Width;
            if (Fit && (MaxExtent < 0 || Width <= MaxExtent))
                *Fit = static_cast<std::int32_t>(K + 1);
        }
    }
    return {Width, Font->Metrics().Height};
}

bool TDC::GetCharABCWidths(char32_t First, char32_t Last, std::vector<TABC>& Out) {
    TSizedFont* Font = SizedFont();
    // Emptied before the checks, so a failed call leaves no old widths behind.
    Out.clear();
    if (!Font || !Font->Metrics().Outline || Last < First)
        return false;
    for (char32_t C = First; C <= Last; ++C)
        Out.push_back(Font->AbcWidths(C));
    return true;
}

bool TDC::TextOut(std::int32_t X, std::int32_t Y, std::u16string_view Text) {
    return ExtTextOut(X, Y, 0, nullptr, Text);
}

void TDC::FillSolid(const TRect& R, TColor Color, const TRect* Clip) {
    FillRect(Clip ? IntersectRect(R, *Clip) : R, {Color, TBrushStyle::bsSolid, nullptr});
}

bool TDC::ExtTextOut(std::int32_t X, std::int32_t Y, std::uint32_t Options, const TRect* Rect,
                     std::u16string_view Text) {
    const TRect* Clip = (Options & ETO_CLIPPED) && Rect ? Rect : nullptr;
    // This fill needs no font and covers the whole rectangle, whatever the length of the text.
    if ((Options & ETO_OPAQUE) && Rect)
        FillSolid(*Rect, FState.BkColor, nullptr);
    TSizedFont* Font = SizedFont();
    // Without a bitmap the call still succeeds as long as there is a font.
    if (!Font || !FBitmap)
        return Font != nullptr;
    const TFontMetrics& M = Font->Metrics();
    const TSize Extent = GetTextExtentPoint(Text);
    if (FState.BkMode == OPAQUE)
        FillSolid(Bounds(X, Y, Extent.cx, Extent.cy), FState.BkColor, Clip);
    const TPixel Ink = ColorToPixel(FState.TextColor);
    const std::int32_t Baseline = Y + M.Ascent;
    std::int32_t PenX = X;
    std::size_t I = 0;
    while (I < Text.size()) {
        const char32_t C = detail::ReadUtf16Char(Text, I);
        const TGlyph& G = Font->Glyph(C);
        for (std::int32_t GY = 0; GY < G.Rows; ++GY)
            for (std::int32_t GX = 0; GX < G.Width; ++GX) {
                const std::uint32_t Cover = G.Coverage[static_cast<std::size_t>(GY) * G.Width + GX];
                const std::int32_t LX = PenX + G.Left + GX, LY = Baseline - G.Top + GY;
                // The clip rectangle is logical, so it is tested before the point is mapped to the
                // device.
                if (Cover == 0 || (Clip && !Clip->Contains(LX, LY)))
                    continue;
                const TPoint D = LogicalToDevicePixel(LX, LY);
                if (!Visible(D.X, D.Y))
                    continue;
                const TPixel Old = FBitmap->Pixel(D.X, D.Y);
                TPixel Out = 0;
                for (int Shift = 0; Shift < 24; Shift += 8) {
                    const std::uint32_t From = (Old >> Shift) & 0xFF, To = (Ink >> Shift) & 0xFF;
                    // Adding 127 rounds to the nearest value: 200 towards 0 at coverage 64 is (200
                    // * 191 + 127) / 255 = 150. Coverage 255 gives the ink exactly.
                    Out |= ((From * (255 - Cover) + To * Cover + 127) / 255) << Shift;
                }
                const std::uint32_t A = Old >> 24;
                // Alpha only grows: 0 at coverage 128 becomes 128, and an opaque pixel stays 255.
                Out |= (A + ((255 - A) * Cover + 127) / 255) << 24;
                FBitmap->SetPixel(D.X, D.Y, Out);
            }
        // The same advances make up Extent.cx, so the lines drawn below end where the pen does.
        PenX += Font->Advance(C);
    }
    if (FState.Font.Underline)
        FillSolid(Bounds(X, Baseline + M.UnderlinePosition, Extent.cx, M.UnderlineThickness), FState.TextColor, Clip);
    if (FState.Font.StrikeOut)
        FillSolid(Bounds(X, Baseline - M.StrikeOutPosition, Extent.cx, M.StrikeOutThickness), FState.TextColor, Clip);
    return true;
}

} // namespace canvas
