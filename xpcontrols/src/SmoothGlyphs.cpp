// Characters drawn at 4, 8 or 16 times their size and box-filtered into coverage maps.

#include "SmoothGlyphs.h"

#include <algorithm>
#include <vector>

#include <canvas/Bitmap32.h>

namespace xpcontrols::detail {
namespace {

constexpr std::int32_t DefaultEm = 16;

canvas::TFontSpec Spec(const canvas::TFont& Font, std::int32_t Height) {
    return {Font.Name, Height, Font.Bold, Font.Italic};
}

// The cell is the font's height plus its descent; larger fonts need less enlargement.
TSetMetrics Measure(const canvas::TFont& Font) {
    TSetMetrics M;
    auto Sized = canvas::FontService().Open(Spec(Font, Font.Height));
    if (!Sized)
        return M;
    const canvas::TFontMetrics& FM = Sized->Metrics();
    M.Usable = true;
    M.CellHeight = FM.Height + FM.Descent;
    M.Ascent = FM.Ascent;
    M.Factor = M.CellHeight < 51 ? 16 : M.CellHeight < 101 ? 8 : 4;
    return M;
}

std::int32_t CeilDiv(std::int32_t A, std::int32_t B) { return A <= 0 ? 0 : (A + B - 1) / B; }

} // namespace

std::int32_t ScaledHeight(std::int32_t Height, std::int32_t Factor) {
    // Beyond this the font service clamps the size anyway.
    constexpr std::int64_t Limit = 1 << 24;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(Height == 0 ? -DefaultEm : Height) * Factor, -Limit, Limit));
}

TGlyphSource::TGlyphSource(std::shared_ptr<TSmoothSymbolSet> Set) : FSet(std::move(Set)) {
    if (!FSet->Metrics)
        FSet->Metrics = Measure(FSet->Font());
}

TGlyphSource::~TGlyphSource() = default;

const TSmoothGlyph& TGlyphSource::Glyph(char32_t C) {
    TSmoothGlyph& Entry = FSet->Entry(C);
    if (!Entry.Rendered()) {
        Render(C, Entry);
        FSet->Rendered(Entry);
    }
    return Entry;
}

// The character in black on white at Factor times the size, its top-left at the cell's, with
// the font's underline and strike-out lines across the whole cell; each F x F block averaged
// into one coverage byte (0 ink, 255 background).
void TGlyphSource::Render(char32_t C, TSmoothGlyph& Entry) {
    const TSetMetrics& M = Metrics();
    Entry.Width = 0;
    Entry.Height = M.Usable ? M.CellHeight : 0;
    Entry.Advance = 0;
    if (!M.Usable)
        return;
    const std::int32_t F = M.Factor;
    if (!FLargeOpened) {
        FLargeOpened = true;
        FLarge = canvas::FontService().Open(Spec(FSet->Font(), ScaledHeight(FSet->Font().Height, F)));
    }
    if (!FLarge)
        return;
    const canvas::TFontMetrics& LM = FLarge->Metrics();
    const std::int32_t Cx = FLarge->Advance(C);
    const canvas::TGlyph G = FLarge->RenderGlyph(C);
    const std::int32_t Inked = LM.Outline && G.Width > 0 ? G.Left + G.Width : Cx;
    const std::int32_t W = CeilDiv(std::max(Cx, Inked), F);
    const std::int32_t H = M.CellHeight;
    Entry.Advance = CeilDiv(Cx, F);
    if (W == 0 || H <= 0 || !canvas::TBitmap32::SizeAllowed(W, H))
        return;

    const std::int32_t Baseline = LM.Ascent;
    auto InBand = [](std::int32_t Y, std::int32_t Top, std::int32_t Thickness) {
        return Y >= Top && Y < Top + Thickness;
    };
    const canvas::TFont& Font = FSet->Font();
    // At most 255 x 16 x 16 = 65,280 ink per cell.
    std::vector<std::uint16_t> Ink(static_cast<std::size_t>(W) * H, 0);
    for (std::int32_t Y = 0; Y < H * F; ++Y) {
        std::uint16_t* Row = Ink.data() + static_cast<std::size_t>(Y / F) * W;
        if ((Font.Underline && InBand(Y, Baseline + LM.UnderlinePosition, LM.UnderlineThickness)) ||
            (Font.StrikeOut && InBand(Y, Baseline - LM.StrikeOutPosition, LM.StrikeOutThickness))) {
            for (std::int32_t X = 0; X < W; ++X)
                Row[X] = static_cast<std::uint16_t>(Row[X] + 255 * F);
            continue;
        }
        const std::int32_t GY = Y - (Baseline - G.Top);
        if (GY < 0 || GY >= G.Rows)
            continue;
        const std::uint8_t* Coverage = G.Coverage.data() + static_cast<std::size_t>(GY) * G.Width;
        const std::int32_t From = std::max(0, -G.Left);
        const std::int32_t To = std::min(G.Width, W * F - G.Left);
        for (std::int32_t GX = From; GX < To; ++GX)
            Row[(G.Left + GX) / F] = static_cast<std::uint16_t>(Row[(G.Left + GX) / F] + Coverage[GX]);
    }
    const std::uint32_t Block = static_cast<std::uint32_t>(F) * F;
    Entry.Data.resize(Ink.size());
    for (std::size_t I = 0; I < Ink.size(); ++I)
        Entry.Data[I] = static_cast<std::uint8_t>((255u * Block - Ink[I]) / Block);
    Entry.Width = W;
}

} // namespace xpcontrols::detail
