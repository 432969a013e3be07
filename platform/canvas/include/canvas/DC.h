#pragma once
// A device context over one 32-bit bitmap: the least of the system's drawing layer that the
// controls and documents call. It holds the clip region, pen, brush, font, text and background
// colours and modes, stretch mode, pen position and a world transform limited to quarter turns
// and translations; SaveDC/RestoreDC keep and bring back all of these. 96 pixels per inch.
//
// Pixel rules are the system's: a rectangle covers Left..Right-1 and Top..Bottom-1, a line
// leaves out its last pixel, nothing is drawn outside the bitmap or the clip region. Colour
// fills write opaque pixels; raster operations combine all 32 bits of source, pattern and
// destination. A blit from a monochrome bitmap gives the text colour for black and the background
// colour for white; a blit into one gives white where the source has the source context's
// background colour and black elsewhere.
//
// The context does not own its bitmap; the bitmap must outlive its selection. One thread at a time.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <canvas/Bitmap32.h>
#include <canvas/FontService.h>
#include <canvas/GdiObjects.h>
#include <canvas/Geometry.h>
#include <canvas/Region.h>

namespace canvas {

inline constexpr TColor CLR_INVALID = static_cast<TColor>(0xFFFFFFFFu);

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
// Stretch modes: HALFTONE averages the source area of each pixel, the others take the nearest.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;
// Region kinds returned by the clip functions.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;

// Ternary raster operations: the operation index in bits 16-23.
using TRop = std::uint32_t;
inline constexpr TRop SRCCOPY = 0x00CC0020;
inline constexpr TRop SRCPAINT = 0x00EE0086;
inline constexpr TRop SRCAND = 0x008800C6;
inline constexpr TRop SRCINVERT = 0x00660046;
inline constexpr TRop SRCERASE = 0x00440328;
inline constexpr TRop NOTSRCCOPY = 0x00330008;
inline constexpr TRop NOTSRCERASE = 0x001100A6;
inline constexpr TRop MERGECOPY = 0x00C000CA;
inline constexpr TRop MERGEPAINT = 0x00BB0226;
inline constexpr TRop PATCOPY = 0x00F00021;
inline constexpr TRop PATINVERT = 0x005A0049;
inline constexpr TRop DSTINVERT = 0x00550009;
inline constexpr TRop BLACKNESS = 0x00000042;
inline constexpr TRop WHITENESS = 0x00FF0062;
// A mask blit's two operations: Fore where the mask is white, Back where it is black.
constexpr std::uint32_t MAKEROP4(TRop Fore, TRop Back) { return ((Back << 8) & 0xFF000000u) | Fore; }

// Alpha blending: source over; with AC_SRC_ALPHA the source is premultiplied and its alpha used.
inline constexpr std::uint8_t AC_SRC_OVER = 0;
inline constexpr std::uint8_t AC_SRC_ALPHA = 1;
struct TBlendFunction {
    std::uint8_t BlendOp = AC_SRC_OVER;
    std::uint8_t BlendFlags = 0;
    std::uint8_t SourceConstantAlpha = 255;
    std::uint8_t AlphaFormat = 0;
};

// Text metrics of the selected font in pixels.
struct TTextMetric {
    std::int32_t tmHeight = 0;
    std::int32_t tmAscent = 0;
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;
    std::int32_t tmExternalLeading = 0;
    std::int32_t tmAveCharWidth = 0;
    std::int32_t tmMaxCharWidth = 0;
    std::int32_t tmOverhang = 0;
    bool TrueType = false;
    bool FixedPitch = false;
};

// ExtTextOut options: fill the rectangle with the background colour; clip to it.
inline constexpr std::uint32_t ETO_OPAQUE = 2;
inline constexpr std::uint32_t ETO_CLIPPED = 4;

// DrawText formats. Horizontal: left (0), centre, right; vertical (single line only): top (0),
// centre, bottom.
inline constexpr std::uint32_t DT_TOP = 0x0;
inline constexpr std::uint32_t DT_LEFT = 0x0;
inline constexpr std::uint32_t DT_CENTER = 0x1;
inline constexpr std::uint32_t DT_RIGHT = 0x2;
inline constexpr std::uint32_t DT_VCENTER = 0x4;
inline constexpr std::uint32_t DT_BOTTOM = 0x8;
// Lines break at spaces where a word would pass the right edge; a word wider than the rectangle
// stays whole on a line of its own.
inline constexpr std::uint32_t DT_WORDBREAK = 0x10;
// One line: line breaks are left out.
inline constexpr std::uint32_t DT_SINGLELINE = 0x20;
// Tabs advance to the next multiple of eight average character widths.
inline constexpr std::uint32_t DT_EXPANDTABS = 0x40;
// Drawing is not clipped to the rectangle.
inline constexpr std::uint32_t DT_NOCLIP = 0x100;
// Lines are spaced by the font's external leading too.
inline constexpr std::uint32_t DT_EXTERNALLEADING = 0x200;
// Nothing drawn: the rectangle's right and bottom become the text's extent.
inline constexpr std::uint32_t DT_CALCRECT = 0x400;
// "&" is a plain character; otherwise "&" underlines the next character and "&&" is one "&".
inline constexpr std::uint32_t DT_NOPREFIX = 0x800;
// Lines too wide: the middle of a path ("...\\name") or the end of the text (with "...") or of
// the last word that fits.
inline constexpr std::uint32_t DT_PATH_ELLIPSIS = 0x4000;
inline constexpr std::uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr std::uint32_t DT_WORD_ELLIPSIS = 0x40000;
// Prefix characters are removed and not underlined.
inline constexpr std::uint32_t DT_HIDEPREFIX = 0x100000;

// World transform: x' = x·M11 + y·M21 + Dx, y' = x·M12 + y·M22 + Dy, each M one of -1, 0, 1
// forming a quarter turn (with or without mirroring).
struct TXForm {
    std::int32_t M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    friend bool operator==(const TXForm&, const TXForm&) = default;
};

class TDC {
public:
    static constexpr std::int32_t PixelsPerInch = 96;

    explicit TDC(TBitmap32* Bitmap = nullptr);
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    // Selects a bitmap (null for none) and returns the previous one. Drawing without a bitmap
    // does nothing.
    TBitmap32* SelectBitmap(TBitmap32* Bitmap);
    TBitmap32* Bitmap() const { return FBitmap; }

    // State kept by SaveDC. SaveDC returns the new level (from 1); RestoreDC takes a level or a
    // negative count back from the top and returns false for a level that was never saved.
    int SaveDC();
    bool RestoreDC(int Level);

    // Clip region in device pixels. GetClipRgn copies it and returns 1, or returns 0 when there
    // is none. SelectClipRgn takes a copy (null removes clipping). Intersect and Exclude take
    // logical coordinates; without a region they start from the whole bitmap.
    int GetClipRgn(TRegion& Out) const;
    int SelectClipRgn(const TRegion* Region);
    int IntersectClipRect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    int ExcludeClipRect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    // The logical rectangle holding the visible part (clip and bitmap).
    TRect GetClipBox() const;

    const TPen& Pen() const { return FState.Pen; }
    void SetPen(const TPen& Pen) { FState.Pen = Pen; }
    const TBrush& Brush() const { return FState.Brush; }
    void SetBrush(const TBrush& Brush) { FState.Brush = Brush; }
    const TFont& Font() const { return FState.Font; }
    void SetFont(const TFont& Font) { FState.Font = Font; }
    // The Set functions return the previous value.
    TColor SetTextColor(TColor Color);
    TColor GetTextColor() const { return FState.TextColor; }
    TColor SetBkColor(TColor Color);
    TColor GetBkColor() const { return FState.BkColor; }
    int SetBkMode(int Mode);
    int GetBkMode() const { return FState.BkMode; }
    int SetStretchBltMode(int Mode);
    int GetStretchBltMode() const { return FState.StretchMode; }

    // False (and unchanged) for a transform other than quarter turns and translations.
    bool SetWorldTransform(const TXForm& Form);
    const TXForm& GetWorldTransform() const { return FState.Transform; }
    void ResetWorldTransform() { FState.Transform = {}; }

    TPoint MoveTo(std::int32_t X, std::int32_t Y);
    TPoint PenPos() const { return FState.PenPos; }
    // Draws with the pen from the pen position to (X, Y), without that last pixel.
    void LineTo(std::int32_t X, std::int32_t Y);

    void FillRect(const TRect& R, const TBrush& Brush);
    // A one-pixel border inside R in the brush.
    void FrameRect(const TRect& R, const TBrush& Brush);
    // Outline with the pen (on the outermost pixels), inside with the brush. Without a pen the
    // brush fills Left..Right-2 and Top..Bottom-2, as the system does.
    void Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    // Inside (pixel centres, alternate rule) with the brush, then the closed outline with the pen.
    void Polygon(std::span<const TPoint> Points);
    // Dotted frame inverted through the background colour (even dots) and text colour (odd ones);
    // drawing it twice restores the pixels.
    void DrawFocusRect(const TRect& R);

    TColor SetPixel(std::int32_t X, std::int32_t Y, TColor Color);
    TColor GetPixel(std::int32_t X, std::int32_t Y) const;

    // Blits return false when a bitmap is missing or a size is not positive.
    bool BitBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC* Src, std::int32_t XSrc,
                std::int32_t YSrc, TRop Rop);
    bool StretchBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC* Src, std::int32_t XSrc,
                    std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, TRop Rop);
    // Mask is monochrome; its pixel (XMask + i, YMask + j) chooses between the two operations.
    bool MaskBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src, std::int32_t XSrc,
                 std::int32_t YSrc, const TBitmap32& Mask, std::int32_t XMask, std::int32_t YMask, std::uint32_t Rop4);
    // Stretched (nearest) copy leaving out the source pixels of colour Transparent.
    bool TransparentBlt(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src,
                        std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, TColor Transparent);
    // Stretched by this context's stretch mode; false when the source area leaves its bitmap.
    bool AlphaBlend(std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H, const TDC& Src, std::int32_t XSrc,
                    std::int32_t YSrc, std::int32_t WSrc, std::int32_t HSrc, const TBlendFunction& Blend);

    // Text in UTF-16 with the selected font; positions count UTF-16 units, a surrogate pair is one
    // character. Without a usable font nothing is drawn and widths are 0. Text starts with its
    // cell's top at Y; glyphs are blended in the text colour by their coverage; an opaque
    // background mode fills the text's cell with the background colour first.
    bool GetTextMetrics(TTextMetric& Out);
    TSize GetTextExtentPoint(std::u16string_view Text);
    // The extent, how many units fit within MaxExtent (Fit), and the extent after each unit (Dx).
    TSize GetTextExtentExPoint(std::u16string_view Text, std::int32_t MaxExtent, std::int32_t* Fit,
                               std::vector<std::int32_t>* Dx);
    // False for a font without outlines or no usable font.
    bool GetCharABCWidths(char32_t First, char32_t Last, std::vector<TABC>& Out);
    bool TextOut(std::int32_t X, std::int32_t Y, std::u16string_view Text);
    bool ExtTextOut(std::int32_t X, std::int32_t Y, std::uint32_t Options, const TRect* Rect, std::u16string_view Text);
    // Formatted text in R by the DT_ flags; returns the height of the text (with DT_VCENTER or
    // DT_BOTTOM, the offset from R's top to the text's bottom). Lines are split at CR, LF and
    // CR LF unless single line; a break ends a line, so text after the last break is a line only
    // when there is some. Each line is drawn like ExtTextOut (background mode and colour, clipped
    // to R unless DT_NOCLIP). With DT_CALCRECT nothing is drawn and R's right and bottom become
    // the extent of the text (R's width being the limit for wrapping and ellipses). Empty text or
    // no usable font: nothing drawn, 0 returned, a measured R of no size.
    std::int32_t DrawText(std::u16string_view Text, TRect& R, std::uint32_t Format);

    // Device pixel of a logical pixel, and device rectangle of a logical one.
    TPoint LogicalToDevicePixel(std::int32_t X, std::int32_t Y) const;
    TRect LogicalToDevice(const TRect& R) const;

    // Whether a device pixel may be drawn (inside the bitmap and the clip region).
    bool Visible(std::int32_t X, std::int32_t Y) const;

private:
    struct TState {
        std::optional<TRegion> Clip;
        TPen Pen;
        TBrush Brush;
        TFont Font;
        TColor TextColor = clBlack;
        TColor BkColor = clWhite;
        int BkMode = OPAQUE;
        int StretchMode = BLACKONWHITE;
        TPoint PenPos;
        TXForm Transform;
    };

    // Applies Rop to the device pixels of logical rectangle Dest from Tile (Dest's size, logical
    // orientation, already converted for this bitmap); Mask/MaskRop pick a second operation.
    void Compose(const TRect& Dest, const TBitmap32& Tile, TRop Rop, const TBitmap32* Mask = nullptr,
                 TPoint MaskOrigin = {}, TRop BackRop = 0);
    // Source pixels of SrcArea scaled to W x H by the stretch mode and converted for this bitmap.
    TBitmap32 SourceTile(const TDC& Src, const TRect& SrcArea, std::int32_t W, std::int32_t H) const;
    TPixel BrushPixel(const TBrush& Brush, std::int32_t X, std::int32_t Y, bool& Draw) const;
    void FillDeviceRect(const TRect& R, const TBrush& Brush);
    void PenDot(std::int32_t X, std::int32_t Y, TPixel Color);
    TPixel ForThisBitmap(TPixel P) const;
    const std::vector<TRect>& VisibleRects() const;

    // The sized font of the selected font, opened on first use after a change; null when none.
    TSizedFont* SizedFont();
    void FillSolid(const TRect& R, TColor Color, const TRect* Clip);

    TBitmap32* FBitmap = nullptr;
    std::unique_ptr<TSizedFont> FSizedFont;
    std::optional<TFont> FSizedFontOf;
    TState FState;
    std::vector<TState> FSaved;
    mutable std::vector<TRect> FVisible;
    mutable bool FVisibleValid = false;
};

} // namespace canvas
