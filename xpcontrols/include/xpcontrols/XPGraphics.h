#pragma once
// The control library's drawing primitives over the canvas: linear and four-corner gradients,
// alpha blends, transparent-colour blits, nine-grid stretching of skin images, and captions drawn
// either smooth (SmoothText.h) or with the context's own text. There is no system gradient
// routine here, so the gradients are always computed pixel by pixel. GUI thread; the caller owns
// the canvases, contexts, bitmaps and graphics.

#include <cstdint>
#include <string_view>

#include <canvas/Canvas.h>
#include <canvas/DC.h>
#include <canvas/Graphic.h>

#include <xpcontrols/CaptionTypes.h>

namespace xpcontrols {

// Linear gradient from Start at the left (Horizontal) or top edge to End at the other edge;
// channel = start + round(i * (end - start) / (n - 1)); one pixel across takes Start.
void DrawGradientRect(canvas::TDC& DC, const canvas::TRect& Rect, canvas::TColor Start, canvas::TColor End,
                      bool Horizontal);

// Gradient operations under the names the controls call.
class TImgLibManager {
public:
    static void DrawGradient(canvas::TDC& DC, const canvas::TRect& Rect, canvas::TColor StartColor,
                             canvas::TColor EndColor, bool Horizontal);
    // Each corner mixes the two colours, the coefficient being Dark's share: top-left Coef11,
    // top-right Coef12, bottom-left Coef21, bottom-right Coef22; inside interpolated bilinearly.
    static void DrawBiGradient(canvas::TDC& DC, const canvas::TRect& Rect, canvas::TColor LightColor,
                               canvas::TColor DarkColor, float Coef11, float Coef12, float Coef21, float Coef22);
};

// Source over with per-pixel (premultiplied) source alpha and constant alpha 255.
bool AlphaBlendStretch(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                       const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                       std::int32_t HSrc);
bool AlphaBlendCopy(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                    const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc);
bool AlphaBlendConstant(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                        const canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                        std::int32_t HSrc, std::uint8_t ConstantAlpha, std::uint8_t AlphaFormat);

// Copies the source area leaving the destination where the source has TransparentColor: a
// monochrome mask of that colour, then a mask blit.
void DrawTransparentBitmap(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                           canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, canvas::TColor TransparentColor);
// The same stretched: the mask is stretched from the source, then the three-step blit
// (source invert, mask and, source invert) with text colour black and background white.
void StretchTransparentBitmap(canvas::TDC& Dest, std::int32_t X, std::int32_t Y, std::int32_t W, std::int32_t H,
                              canvas::TDC& Src, std::int32_t XSrc, std::int32_t YSrc, std::int32_t WSrc,
                              std::int32_t HSrc, canvas::TColor TransparentColor);

// Draws SourceRect of Bitmap into DestRect keeping the corners and stretching edges and centre
// (HALFTONE). Margins: left = Margins.Left, top = Margins.Top, right = source width -
// Margins.Right, bottom = source height - Margins.Bottom. Nothing is drawn outside DestRect.
void DrawNineGrid(const canvas::TRect& DestRect, const canvas::TRect& Margins, const canvas::TRect& SourceRect,
                  bool UseAlpha, canvas::TBitmap32& Bitmap, canvas::TDC& DC);

// True for no graphic, an empty one, or one of zero width or height.
bool IsGraphicEmpty(const canvas::TGraphic* Graphic);

// A caption in Rect: Color clDefault is the font's colour. With dcfSmoothText through the smooth
// text renderer, otherwise DrawCaptionGDI on the canvas's context.
void DrawCaption(canvas::TCanvas& Canvas, const canvas::TRect& Rect, std::u16string_view Text,
                 const canvas::TFont& Font, canvas::TColor Color, TAlignment Alignment, TTextLayout Layout,
                 TXPDrawCaptionFlags Flags, TEllipsisPosition Ellipsis, std::int32_t LineSpacing);

// A caption with the context's DrawText: measured with DT_CALCRECT, the block placed in Rect by
// Alignment and Layout (the layout only when the block is smaller than Rect), drawn once in Color
// or embossed (dcfSunkenDisabled), with a focus rectangle around a non-empty text (dcfFocusRect).
// Clipped to Rect enlarged by 1 unless dcfNoClipping; dcfVertical turns the text a quarter
// (clockwise with dcfVertClockwise). The context's state is saved and restored around it.
void DrawCaptionGDI(canvas::TDC& DC, const canvas::TRect& Rect, std::u16string_view Text, const canvas::TFont& Font,
                    canvas::TColor Color, TAlignment Alignment, TTextLayout Layout, TXPDrawCaptionFlags Flags,
                    TEllipsisPosition Ellipsis);

} // namespace xpcontrols
