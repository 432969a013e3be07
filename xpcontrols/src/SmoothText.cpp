// Smooth text: placing, composing from cached glyphs and blending in the text colour.

#include <xpcontrols/SmoothText.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <canvas/Utf16.h>
#include <tessaly/CommonHelpers.h>
#include <xpcontrols/XPBitmapUtils.h>
#include <xpcontrols/XPGraphics.h>
#include <xpcontrols/XPUtils.h>

#include "SmoothGlyphs.h"
#include "SmoothTextLayout.h"
#include "UnitStarts.h"

namespace xpcontrols {

using canvas::TRect;
using detail::TGlyphSource;

namespace {

// Kept between drawings and only grown: the composed coverage and the destination's pixels.
struct TWorkBuffers {
    // Rows are packed at the width of the current window, so the layout changes from drawing to
    // drawing and old contents mean nothing to the next one.
    std::vector<std::uint8_t> Coverage;
    canvas::TBitmap32 Area;
};
// Created by WorkBuffers on first use and released by StartSmoothText and FinishSmoothText.
// DrawPass holds a reference into it, so it must not be reset during a drawing.
std::unique_ptr<TWorkBuffers> Work;

TWorkBuffers& WorkBuffers() {
    if (!Work)
        Work = std::make_unique<TWorkBuffers>();
    return *Work;
}

struct TPass {
    TRect Rect;
    // A view of the caller's text, which must stay alive until the passes are done; DrawPass makes
    // its own copy before changing anything.
    std::u16string_view Text;
    canvas::TFont Font;
    canvas::TColor Color = canvas::clBlack;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TTextLayout Layout = TTextLayout::tlTop;
    TXPDrawCaptionFlags Flags = 0;
    TEllipsisPosition Ellipsis = TEllipsisPosition::epNone;
    std::int32_t LineSpacing = 100;
    // A nonzero value also turns off accelerator stripping, the ellipsis and the custom underline,
    // so positions keep referring to the text as it was passed.
    std::int32_t StrikeOutFrom = 0; // 1-based UTF-16 position; 0: none
    // Set by Draw for the last pass; the frame also needs dcfFocusRect in Flags.
    bool FocusRect = false;
};

// Restores the clip region however the drawing ends.
class TClipGuard {
public:
    TClipGuard(canvas::TDC& DC, const TRect& Rect, bool Active) : FDC(DC), FActive(Active) {
        if (FActive)
            PushClipRect(FDC, Rect, FSaved, false);
    }
    ~TClipGuard() {
        if (FActive)
            PopClipRect(FDC, FSaved);
    }
    // A copy would restore the saved region a second time.
    TClipGuard(const TClipGuard&) = delete;
    TClipGuard& operator=(const TClipGuard&) = delete;

private:
    canvas::TDC& FDC;
    bool FActive;
    std::optional<canvas::TRegion> FSaved;
};

// Where a turned block goes: the text's start edge becomes the top (clockwise) or the bottom,
// its top edge the right (clockwise) or the left.
void TurnPlacement(bool Clockwise, TAlignment& Alignment, TTextLayout& Layout) {
    using enum TAlignment;
    using enum TTextLayout;
    // Indexed by the alignment (left, right, centre) and by the layout (top, centre, bottom).
    static constexpr TTextLayout Layouts[2][3] = {{tlBottom, tlTop, tlCenter}, {tlTop, tlBottom, tlCenter}};
    static constexpr TAlignment Alignments[2][3] = {{taLeftJustify, taCenter, taRightJustify},
                                                    {taRightJustify, taCenter, taLeftJustify}};
    // Layout is overwritten on the next line but its old value still selects the alignment.
    // Clockwise, left and top become top and right; the other way they become bottom and left.
    const TTextLayout L = Layout;
    Layout = Layouts[Clockwise][static_cast<int>(Alignment)];
    Alignment = Alignments[Clockwise][static_cast<int>(L)];
}

// Where is 0 for the low edge, 1 for the high edge and 2 for the centre: a size of 20 in 10 to 50
// starts at 10, 30 or 20. A size larger than the range starts before Low unless Where is 0, so 60
// gives -10 at the high edge and 0 in the centre. The sums are 64-bit so that extreme rectangles
// cannot overflow before the clamp.
std::int32_t Place(std::int32_t Low, std::int32_t High, std::int32_t Size, int Where) {
    const std::int64_t At = Where == 0   ? Low
                            : Where == 1 ? std::int64_t{High} - Size
                                         : (std::int64_t{Low} + High - Size) / 2;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(At, INT32_MIN, INT32_MAX));
}
int Where(TAlignment A) { return A == TAlignment::taLeftJustify ? 0 : A == TAlignment::taRightJustify ? 1 : 2; }
int Where(TTextLayout L) { return L == TTextLayout::tlTop ? 0 : L == TTextLayout::tlBottom ? 1 : 2; }

std::int32_t WidestLine(TGlyphSource& Glyphs, std::u16string_view Text, const std::vector<detail::TTextLine>& Lines) {
    std::int32_t Width = 0;
    for (const detail::TTextLine& Line : Lines)
        Width = std::max(Width, detail::LineWidth(Glyphs, Text.substr(Line.Start, Line.Length)));
    return Width;
}

// Shortens Text with "..." until its widest line fits Length; returns how many units of the
// original text stay in front of the "...". A path keeps its part from the last "\" on.
std::size_t ApplyEllipsis(TGlyphSource& Glyphs, std::u16string& Text, TEllipsisPosition Kind, std::int32_t Length,
                          std::int32_t WrapWidth, bool Multiline) {
    const std::u16string Original = Text;
    // Each candidate is wrapped again, because shortening the text can move its line breaks.
    auto Fits = [&](const std::u16string& Candidate) {
        return WidestLine(Glyphs, Candidate, detail::WrapLines(Glyphs, Candidate, WrapWidth, Multiline)) <= Length;
    };
    // True when a cut after N units would separate a high surrogate from the unit that follows it.
    auto CutsPair = [&](std::size_t N) {
        return N > 0 && N < Original.size() && Original[N - 1] >= 0xD800 && Original[N - 1] <= 0xDBFF;
    };
    // A 1-based position, 0 when there is no backslash; such a path falls through to the
    // shortening at the end.
    const int Slash = Kind == TEllipsisPosition::epPathEllipsis
                          ? tessaly::LastPosEx(u"\\", Original, static_cast<int>(Original.size()))
                          : 0;
    if (Slash > 0) {
        const std::u16string Tail = Original.substr(Slash - 1);
        // For "ab\cd" the candidates are "ab...\cd", "a...\cd" and "...\cd". The last one is taken
        // even if it is too wide, which ends the loop before N can wrap below zero.
        for (std::size_t N = Slash - 1;; --N) {
            if (CutsPair(N))
                continue;
            Text = Original.substr(0, N) + u"..." + Tail;
            if (N == 0 || Fits(Text))
                return N;
        }
    }
    // Starts with the whole text plus the dots and drops units from the end. One unit is kept even
    // if the result is still too wide.
    for (std::size_t N = Original.size(); N >= 1; --N) {
        if (CutsPair(N) && N > 1)
            continue;
        Text = Original.substr(0, N) + u"...";
        if (N == 1 || Fits(Text))
            return N;
    }
    // Reached for an empty original, with Text left unchanged.
    return 0;
}

// The line in the font colour, blurred, over a transparent background, blended onto the canvas.
void DrawCustomUnderline(canvas::TDC& DC, std::int32_t X, std::int32_t Y, std::int32_t Width, const canvas::TFont& Font,
                         canvas::TColor Color) {
    // The thickness grows with the font size: 9 gives 1, 10 gives 2 and 30 gives 3. The bitmap is
    // three times as high, which leaves room for the blur.
    const std::int32_t T = std::max(1, (std::abs(Font.Size()) + 10) / 20 + 1);
    if (Width <= 0)
        return;
    // The background must differ from the line's colour, or making it transparent would remove the
    // line too; white text therefore gets black.
    const canvas::TColor Background = canvas::ColorToRGB(Color) == 0xFFFFFF ? canvas::clBlack : canvas::clWhite;
    canvas::TBitmap32 Line(Width, 3 * T);
    canvas::TDC LineDC(&Line);
    LineDC.FillRect(Line.BoundsRect(), {Background, canvas::TBrushStyle::bsSolid, nullptr});
    // With T = 2 the bitmap has 6 rows, Middle is 3 and the line fills rows 2 and 3.
    const std::int32_t Middle = (3 * T + 1) / 2;
    LineDC.FillRect({0, Middle - T / 2, Width, Middle - T / 2 + T}, {Color, canvas::TBrushStyle::bsSolid, nullptr});
    // Blurring comes first, while the background is still a plain colour; the final blend then
    // uses the alpha that the next step produces.
    BlurBitmap(Line, 1);
    MakeBackgroundTransparent(Line, Background);
    AlphaBlendConstant(DC, X, Y, Width, 3 * T, LineDC, 0, 0, Width, 3 * T, 255, canvas::AC_SRC_ALPHA);
}

constexpr std::uint8_t Background8[8] = {255, 255, 255, 255, 255, 255, 255, 255};

// Blends Count coverage bytes Step apart into a row of pixels: 255 keeps the pixel, 0 is the
// colour, other values give (e * pixel + (255 - e) * colour) / 256 per channel; alpha is kept.
void BlendRow(const std::uint8_t* Coverage, std::ptrdiff_t Step, std::int32_t Count, canvas::TPixel* Pixel,
              canvas::TColor Color) {
    const std::uint32_t Rgb = canvas::ColorToRGB(Color);
    const std::uint32_t CR = Rgb & 0xFF, CG = (Rgb >> 8) & 0xFF, CB = (Rgb >> 16) & 0xFF;
    // The colour value has red in its low byte, while a pixel has blue there, so the channels are
    // put in the pixel's order.
    const canvas::TPixel Solid = (CR << 16) | (CG << 8) | CB;
    const std::uint32_t ColourRB = Solid & 0x00FF00FFu;
    for (std::int32_t I = 0; I < Count; ++I, Coverage += Step, ++Pixel) {
        // Runs of background along a row are passed over eight at a time.
        while (Step == 1 && Count - I >= 8 && std::memcmp(Coverage, Background8, 8) == 0) {
            I += 8;
            Coverage += 8;
            Pixel += 8;
        }
        // The skipping may have consumed the whole row, and going on would read one byte past its
        // end.
        if (I == Count)
            break;
        const std::uint32_t E = *Coverage;
        const std::uint32_t K = 255 - E;
        const canvas::TPixel D = *Pixel;
        // Red and blue side by side: each sum stays below 65,536, so neither spills into the other.
        const std::uint32_t RB = (((D & 0x00FF00FFu) * E + ColourRB * K) >> 8) & 0x00FF00FFu;
        const std::uint32_t G = ((((D >> 8) & 0xFF) * E + CG * K) >> 8) << 8;
        // Dividing by 256 loses a little even at full weight: 255 * 255 / 256 is 254. Coverage 0
        // and 255 therefore bypass the mix and give the exact colour or the untouched pixel.
        const canvas::TPixel Mixed = (D & 0xFF000000u) | RB | G;
        *Pixel = E == 255 ? D : E == 0 ? (D & 0xFF000000u) | Solid : Mixed;
    }
}

void DrawPass(canvas::TDC& DC, const TPass& P) {
    // Clipping leaves one pixel around the rectangle; the same inflated rectangle limits the
    // composed part and the focus frame below.
    TClipGuard Clip(DC, canvas::InflateRect(P.Rect, 1, 1), !(P.Flags & dcfNoClipping));
    DC.SetFont(P.Font);
    const bool Vertical = P.Flags & dcfVertical;
    const bool Clockwise = P.Flags & dcfVertClockwise;
    const bool Multiline = P.Flags & dcfMultiline;
    const bool CustomUnderline = (P.Flags & dcfCustomUnderline) && P.StrikeOutFrom == 0;
    // These place the whole block and are turned for vertical text. P.Alignment stays unturned,
    // because it places the lines inside the block in the text's own direction.
    TAlignment BlockAlignment = P.Alignment;
    TTextLayout BlockLayout = P.Layout;
    if (Vertical)
        TurnPlacement(Clockwise, BlockAlignment, BlockLayout);

    std::u16string Text(P.Text);
    // 0 means none and matches no character, since positions start at 1.
    std::size_t Accelerator = 0; // 1-based
    if (!(P.Flags & dcfNoPrefix) && P.StrikeOutFrom == 0)
        Accelerator = static_cast<std::size_t>(StripAccelerators(Text));

    // With the custom underline the glyphs must come without their own line, or the text would be
    // underlined twice.
    canvas::TFont PlainFont = P.Font;
    if (CustomUnderline)
        PlainFont.Underline = false;
    TGlyphSource Plain(detail::SymbolSets().SetFor(PlainFont));
    const detail::TSetMetrics& Metrics = Plain.Metrics();
    // The side of the rectangle along which the text runs; it limits wrapping and the ellipsis.
    const std::int32_t Length = Vertical ? P.Rect.Height() : P.Rect.Width();
    auto Lines = detail::WrapLines(Plain, Text, Length, Multiline);
    std::int32_t TextWidth = WidestLine(Plain, Text, Lines);
    if (P.Ellipsis != TEllipsisPosition::epNone && P.StrikeOutFrom == 0 && TextWidth > Length) {
        const std::size_t Kept = ApplyEllipsis(Plain, Text, P.Ellipsis, Length, Length, Multiline);
        // An accelerator beyond the kept part must not mark what now stands there: with 5 units
        // kept, position 8 is the last dot.
        if (Accelerator > Kept)
            Accelerator = 0;
        // The old lines hold offsets into the text before shortening.
        Lines = detail::WrapLines(Plain, Text, Length, Multiline);
        TextWidth = WidestLine(Plain, Text, Lines);
    }
    const std::int32_t LineHeight = detail::LineHeight(Metrics, P.LineSpacing);
    // Empty text has no height here, while SmoothTextHeight still reports a line for it.
    const std::int32_t TextHeight = Text.empty() ? 0 : LineHeight * static_cast<std::int32_t>(Lines.size());

    const std::int32_t BlockWidth = Vertical ? TextHeight : TextWidth;
    const std::int32_t BlockHeight = Vertical ? TextWidth : TextHeight;
    const std::int32_t X = Place(P.Rect.Left, P.Rect.Right, BlockWidth, Where(BlockAlignment));
    const std::int32_t Y = Place(P.Rect.Top, P.Rect.Bottom, BlockHeight, Where(BlockLayout));
    const TRect Block = canvas::Bounds(X, Y, BlockWidth, BlockHeight);

    // Start of each line within the block's width, in unturned coordinates; the composing loop
    // below uses it as the first pen position.
    std::vector<std::int32_t> LineStarts;
    for (const detail::TTextLine& Line : Lines) {
        const std::int32_t Width =
            detail::LineWidthTrimmed(Plain, std::u16string_view(Text).substr(Line.Start, Line.Length));
        LineStarts.push_back(Place(0, TextWidth, Width, Where(P.Alignment)));
        // Drawn before the text is blended, so the glyphs lie over the line. Its top is at the
        // line's top plus the ascent.
        if (CustomUnderline && P.Font.Underline && !Vertical)
            DrawCustomUnderline(DC, X + LineStarts.back(),
                                Y + static_cast<std::int32_t>(LineStarts.size() - 1) * LineHeight + Metrics.Ascent,
                                Width, P.Font, P.Color);
    }

    // Only the part of the block inside the clip rectangle is composed and blended.
    const TRect Visible =
        (P.Flags & dcfNoClipping) ? Block : canvas::IntersectRect(Block, canvas::InflateRect(P.Rect, 1, 1));
    // Skips composing for an empty or fully clipped block; the focus frame further down is still
    // drawn.
    if (Visible.Width() > 0 && Visible.Height() > 0 && TextWidth > 0 && TextHeight > 0) {
        // The visible part in the text's own (unturned) coordinates.
        TRect Window = canvas::OffsetRect(Visible, -X, -Y);
        // Turns the window back into text coordinates. Clockwise, the text's top is at the right:
        // with a text height of 20, visible columns 0 to 15 and rows 10 to 60 become text columns
        // 10 to 60 and text rows 5 to 20.
        if (Vertical && Clockwise)
            Window = {Window.Top, TextHeight - Window.Right, Window.Bottom, TextHeight - Window.Left};
        else if (Vertical)
            Window = {TextWidth - Window.Bottom, Window.Left, TextWidth - Window.Top, Window.Right};
        // Checked before the buffer grows. The exception leaves through TClipGuard, which restores
        // the clip region.
        if (!canvas::TBitmap32::SizeAllowed(Window.Width(), Window.Height()))
            throw canvas::EOutOfResources();

        TWorkBuffers& Buffers = WorkBuffers();
        const std::int32_t CW = Window.Width();
        const std::int32_t CH = Window.Height();
        const std::size_t Needed = static_cast<std::size_t>(CW) * CH;
        // A larger buffer from an earlier drawing is reused, so the part needed now has to be
        // reset to background below.
        if (Buffers.Coverage.size() < Needed)
            Buffers.Coverage.resize(Needed);
        std::fill_n(Buffers.Coverage.begin(), Needed, std::uint8_t{255});

        // Filled when a character first needs them, so plain text never looks up the other two
        // symbol sets.
        std::optional<TGlyphSource> Underlined, StruckOut;
        // Position is the 1-based index of the character's first UTF-16 unit. The strike-out
        // includes the character at StrikeOutFrom itself.
        auto SourceFor = [&](std::size_t Position) -> TGlyphSource& {
            if (P.StrikeOutFrom > 0 && Position >= static_cast<std::size_t>(P.StrikeOutFrom)) {
                if (!StruckOut) {
                    canvas::TFont F = P.Font;
                    F.StrikeOut = true;
                    StruckOut.emplace(detail::SymbolSets().SetFor(F));
                }
                return *StruckOut;
            }
            if (Position == Accelerator) {
                if (!Underlined) {
                    canvas::TFont F = P.Font;
                    F.Underline = true;
                    Underlined.emplace(detail::SymbolSets().SetFor(F));
                }
                return *Underlined;
            }
            return Plain;
        };
        for (std::size_t L = 0; L < Lines.size(); ++L) {
            const std::int32_t Top = static_cast<std::int32_t>(L) * LineHeight;
            // Compares the full cell height rather than the line step, because glyph bitmaps are
            // as high as the cell.
            if (Top >= Window.Bottom || Top + Metrics.CellHeight <= Window.Top)
                continue;
            std::int32_t PenX = LineStarts[L];
            std::size_t I = Lines[L].Start;
            const std::size_t End = Lines[L].Start + Lines[L].Length;
            // Characters left of the window are still walked, since their advances determine where
            // the visible ones start; past the right edge the line is finished.
            while (I < End && PenX < Window.Right) {
                const std::size_t Position = I + 1;
                const char32_t C = canvas::detail::ReadUtf16Char(Text, I);
                const detail::TSmoothGlyph& G = SourceFor(Position).Glyph(C);
                // A glyph's width can exceed its advance when its ink overhangs, so neighbouring
                // cells may overlap.
                const std::int32_t X0 = std::max(PenX, Window.Left), X1 = std::min(PenX + G.Width, Window.Right);
                const std::int32_t Y0 = std::max(Top, Window.Top), Y1 = std::min(Top + G.Height, Window.Bottom);
                for (std::int32_t GY = Y0; GY < Y1; ++GY) {
                    // Both pointers are shifted so that the same GX indexes them: with PenX at 12,
                    // Src[12] is the glyph's first column.
                    const std::uint8_t* Src = G.Data.data() + static_cast<std::size_t>(GY - Top) * G.Width - PenX;
                    std::uint8_t* Dst =
                        Buffers.Coverage.data() + static_cast<std::size_t>(GY - Window.Top) * CW - Window.Left;
                    // Background must not erase ink from an overlapping neighbour: 255 over 80
                    // leaves 80, while 200 over 80 gives 200.
                    for (std::int32_t GX = X0; GX < X1; ++GX)
                        Dst[GX] = Src[GX] == 255 ? Dst[GX] : Src[GX];
                }
                PenX += G.Advance;
            }
        }

        // The composed text seen from the destination: its coverage byte under area pixel (X, Y)
        // and the step to the byte under (X + 1, Y); turned text runs up or down the columns.
        const std::uint8_t* Coverage = Buffers.Coverage.data();
        // With CW = 50 and CH = 15, pixel (0, 0) of clockwise text is byte 14 * 50 = 700 and pixel
        // (1, 0) is byte 650. Turned the other way they are bytes 49 and 99. CoverageStep must
        // agree with these formulas.
        auto CoverageAt = [&](std::int32_t X, std::int32_t Y) -> const std::uint8_t* {
            if (!Vertical)
                return Coverage + static_cast<std::ptrdiff_t>(Y) * CW + X;
            if (Clockwise)
                return Coverage + static_cast<std::ptrdiff_t>(CH - 1 - X) * CW + Y;
            return Coverage + static_cast<std::ptrdiff_t>(X) * CW + (CW - 1 - Y);
        };
        const std::ptrdiff_t CoverageStep = !Vertical ? 1 : Clockwise ? -CW : CW;
        const canvas::TXForm& Form = DC.GetWorldTransform();
        canvas::TBitmap32* Target = DC.Bitmap();
        // Scaled or turned contexts need the other branch; a mere offset is handled by
        // LogicalToDevice.
        if (Target && !Target->Monochrome() && Form.M11 == 1 && Form.M22 == 1 && Form.M12 == 0 && Form.M21 == 0) {
            // Straight into the bitmap, through the clip region.
            const TRect Device = DC.LogicalToDevice(Visible);
            canvas::TRegion ClipRegion;
            std::vector<TRect> Parts;
            // A result of 1 means that a clip region is set; otherwise the whole device rectangle
            // is the one part.
            if (DC.GetClipRgn(ClipRegion) == 1)
                Parts = ClipRegion.Rects();
            else
                Parts.push_back(Device);
            for (const TRect& Part : Parts) {
                // Limiting to the bitmap keeps ScanLine in range. Coverage is addressed relative
                // to Device, so a part starting at 30 with Device.Left at 10 reads from column 20.
                const TRect R = canvas::IntersectRect(canvas::IntersectRect(Part, Device), Target->BoundsRect());
                for (std::int32_t Y = R.Top; Y < R.Bottom; ++Y)
                    BlendRow(CoverageAt(R.Left - Device.Left, Y - Device.Top), CoverageStep, R.Width(),
                             Target->ScanLine(Y) + R.Left, P.Color);
            }
        } else {
            // Through a copy of the destination area, for turned or monochrome contexts.
            const std::int32_t AW = Visible.Width(), AH = Visible.Height();
            // Each dimension grows separately and never shrinks, so the area may be larger than
            // needed; its top-left AW by AH pixels are used.
            if (Buffers.Area.Width() < AW || Buffers.Area.Height() < AH)
                Buffers.Area.SetSize(std::max(Buffers.Area.Width(), AW), std::max(Buffers.Area.Height(), AH));
            canvas::TDC AreaDC(&Buffers.Area);
            // The present contents are fetched first because BlendRow mixes with them. Both copies
            // go through DC, which applies its own transform and clipping.
            AreaDC.BitBlt(0, 0, AW, AH, &DC, Visible.Left, Visible.Top, canvas::SRCCOPY);
            for (std::int32_t Y = 0; Y < AH; ++Y)
                BlendRow(CoverageAt(0, Y), CoverageStep, AW, Buffers.Area.ScanLine(Y), P.Color);
            DC.BitBlt(Visible.Left, Visible.Top, AW, AH, &AreaDC, 0, 0, canvas::SRCCOPY);
        }
    }

    if (P.FocusRect && (P.Flags & dcfFocusRect)) {
        // The block's part inside the rectangle; an empty block keeps its place.
        const TRect Outer = canvas::InflateRect(P.Rect, 1, 1);
        TRect Frame{std::max(Block.Left, Outer.Left), std::max(Block.Top, Outer.Top),
                    std::min(Block.Right, Outer.Right), std::min(Block.Bottom, Outer.Bottom)};
        // A block entirely outside would give a reversed frame: Left 120 with an outer right of
        // 100 becomes a width of 0 at 120, then 2 after the inflation.
        Frame.Right = std::max(Frame.Right, Frame.Left);
        Frame.Bottom = std::max(Frame.Bottom, Frame.Top);
        Frame = canvas::InflateRect(Frame, 1, 1);
        // The focus rectangle is drawn with these two colours, and the context's own are put back
        // afterwards.
        const canvas::TColor Text0 = DC.SetTextColor(canvas::clWindowFrame);
        const canvas::TColor Back0 = DC.SetBkColor(canvas::clBtnFace);
        DC.DrawFocusRect(Frame);
        DC.SetTextColor(Text0);
        DC.SetBkColor(Back0);
    }
}

// The plain pass, or the embossed pair of passes; the focus rectangle only with the last one.
void Draw(canvas::TDC& DC, TPass P) {
    // The highlight copy, one pixel down and right, must go first so that the shadow-coloured text
    // covers it. It is copied before FocusRect is set, so the frame is not drawn twice.
    if (P.Flags & dcfSunkenDisabled) {
        TPass Raised = P;
        Raised.Rect = canvas::OffsetRect(P.Rect, 1, 1);
        Raised.Color = canvas::clBtnHighlight;
        DrawPass(DC, Raised);
        P.Color = canvas::clBtnShadow;
    }
    P.FocusRect = true;
    DrawPass(DC, P);
}

// TGlyphSource can be neither copied nor moved; returning it works because the object is built
// directly in the caller's variable.
TGlyphSource SourceOf(const canvas::TCanvas& Canvas) {
    return TGlyphSource(detail::SymbolSets().SetFor(Canvas.Font()));
}

// The font becomes the canvas's; the drawing goes to its context.
canvas::TDC& Select(canvas::TCanvas& Canvas, const canvas::TFont& Font) {
    // The canvas keeps this font after the drawing, so a later SmoothTextWidth or SmoothTextHeight
    // measures with it.
    Canvas.Font() = Font;
    return Canvas.Handle();
}

} // namespace

void SmoothTextOut(canvas::TCanvas& Canvas, const TRect& Rect, std::u16string_view Text, const canvas::TFont& Font,
                   canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout, TXPDrawCaptionFlags Flags,
                   TEllipsisPosition Ellipsis, std::int32_t LineSpacing) {
    Draw(Select(Canvas, Font),
         {Rect, Text, Font, FontColor, Alignment, Layout, Flags, Ellipsis, LineSpacing, 0, false});
}

void SmoothTextOut_MakeStrikeOutAfter(canvas::TCanvas& Canvas, const TRect& Rect, std::u16string_view Text,
                                      std::int32_t StrikeOutStartPos, const canvas::TFont& Font,
                                      canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout,
                                      TXPDrawCaptionFlags Flags, std::int32_t LineSpacing) {
    // Without a start position this is plain drawing, where accelerators are stripped unless
    // dcfNoPrefix is set.
    if (StrikeOutStartPos <= 0) {
        SmoothTextOut(Canvas, Rect, Text, Font, FontColor, Alignment, Layout, Flags, TEllipsisPosition::epNone,
                      LineSpacing);
        return;
    }
    // Checked before Select, so a refused call leaves the canvas's font unchanged.
    if (Flags & dcfVertical)
        throw ESmoothTextError("Can't do Vertical Text when some of the text will be drawn Strike-Out.");
    Draw(Select(Canvas, Font), {Rect, Text, Font, FontColor, Alignment, Layout, Flags, TEllipsisPosition::epNone,
                                LineSpacing, StrikeOutStartPos, false});
}

// Measures with the canvas's current font and takes the text as it stands: accelerator marks are
// not stripped and count towards the width.
std::int32_t SmoothTextWidth(canvas::TCanvas& Canvas, std::u16string_view Text, const TRect& Rect,
                             TXPDrawCaptionFlags Flags) {
    TGlyphSource Glyphs = SourceOf(Canvas);
    const std::int32_t Length = (Flags & dcfVertical) ? Rect.Height() : Rect.Width();
    return WidestLine(Glyphs, Text, detail::WrapLines(Glyphs, Text, Length, Flags & dcfMultiline));
}

std::int32_t SmoothTextHeight(canvas::TCanvas& Canvas, std::u16string_view Text, const TRect& Rect,
                              TXPDrawCaptionFlags Flags, std::int32_t LineSpacing) {
    TGlyphSource Glyphs = SourceOf(Canvas);
    const std::int32_t Height = detail::LineHeight(Glyphs.Metrics(), LineSpacing);
    if (!(Flags & dcfMultiline))
        return Height;
    // Empty text is measured as one character, so that it gets the height of a line.
    const std::u16string_view Measured = Text.empty() ? std::u16string_view(u"X") : Text;
    const std::int32_t Length = (Flags & dcfVertical) ? Rect.Height() : Rect.Width();
    return Height * static_cast<std::int32_t>(detail::WrapLines(Glyphs, Measured, Length, true).size());
}

void DrawSmoothText(canvas::TCanvas& Canvas, const TRect& Rect, std::u16string_view Text, const canvas::TFont& Font,
                    canvas::TColor FontColor, TAlignment Alignment, TTextLayout Layout, TXPDrawCaptionFlags Flags,
                    TEllipsisPosition Ellipsis, std::int32_t LineSpacing) {
    SmoothTextOut(Canvas, Rect, Text, Font, FontColor, Alignment, Layout, Flags, Ellipsis, LineSpacing);
}

namespace detail {

// Also drops anything left from earlier drawings; the work buffers come back on the next one that
// needs them.
void StartSmoothText() {
    SymbolSets().Clear();
    Work.reset();
}

void FinishSmoothText() {
    SymbolSets().Clear();
    Work.reset();
}

} // namespace detail
} // namespace xpcontrols
