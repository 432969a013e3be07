#pragma once
// TCanvas: the class library's drawing surface over a device context. It holds the Font, Pen
// and Brush objects and a copy mode, and hands the objects to its context when a drawing needs
// them and they changed since (so direct calls on Handle() stay in force until then): the font
// with its colour as the text colour; a solid brush with its colour as the background colour and
// an opaque background, any other brush with a transparent background.
//
// Every drawing calls OnChanging before and OnChange after. A canvas draws on the context given
// to SetHandle (not owned) or on one its kind makes on first use (CreateHandle): a bitmap's
// canvas selects the bitmap. One thread at a time.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include <canvas/DC.h>
#include <canvas/GdiObjects.h>
#include <canvas/Geometry.h>

namespace canvas {

class TGraphic;

// The raster operation of CopyRect and of bitmaps drawn on the canvas.
using TCopyMode = TRop;

class TCanvas {
public:
    TCanvas() = default;
    virtual ~TCanvas() = default;
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    // The context with the canvas's objects in it, made on first use. A canvas without one
    // (CreateHandle made none) raises EInvalidGraphicOperation "Canvas does not allow drawing".
    TDC& Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    // Draws on DC from now on (null: none); the objects are handed to it on the next drawing.
    void SetHandle(TDC* DC);

    TFont& Font() { return FFont; }
    const TFont& Font() const { return FFont; }
    TPen& Pen() { return FPen; }
    const TPen& Pen() const { return FPen; }
    TBrush& Brush() { return FBrush; }
    const TBrush& Brush() const { return FBrush; }
    TCopyMode CopyMode() const { return FCopyMode; }
    void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }

    void FillRect(const TRect& R);
    void FrameRect(const TRect& R);
    void Rectangle(const TRect& R);
    void Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    void MoveTo(std::int32_t X, std::int32_t Y);
    void LineTo(std::int32_t X, std::int32_t Y);
    TPoint PenPos();
    void Polygon(std::span<const TPoint> Points);
    void DrawFocusRect(const TRect& R);
    TColor Pixel(std::int32_t X, std::int32_t Y);
    void SetPixel(std::int32_t X, std::int32_t Y, TColor Color);

    // Text at (X, Y) with the font; the pen moves to the text's end.
    void TextOut(std::int32_t X, std::int32_t Y, std::u16string_view Text);
    // Text at (X, Y) clipped to R; R is filled with the brush first unless the brush is clear.
    void TextRect(const TRect& R, std::int32_t X, std::int32_t Y, std::u16string_view Text);
    TSize TextExtent(std::u16string_view Text);
    std::int32_t TextWidth(std::u16string_view Text) { return TextExtent(Text).cx; }
    std::int32_t TextHeight(std::u16string_view Text) { return TextExtent(Text).cy; }
    // The DrawText of the context with the canvas's font (flags DT_...); returns the text height.
    std::int32_t DrawText(std::u16string_view Text, TRect& R, std::uint32_t Format);

    // The graphic at (X, Y) at its own size, or stretched into R; an empty graphic draws nothing.
    void Draw(std::int32_t X, std::int32_t Y, TGraphic& Graphic);
    void StretchDraw(const TRect& R, TGraphic& Graphic);
    // Source of Canvas stretched into Dest with the copy mode.
    void CopyRect(const TRect& Dest, TCanvas& Canvas, const TRect& Source);
    // The logical rectangle that drawing can reach.
    TRect ClipRect();

    std::function<void()> OnChange;
    std::function<void()> OnChanging;

protected:
    // Makes the context when drawing needs one and none is set; may call SetHandle.
    virtual void CreateHandle() {}
    void Changing();
    virtual void Changed();

private:
    enum : unsigned { csFont = 1, csPen = 2, csBrush = 4, csAll = 7 };
    // The context with the objects of Needed handed to it when they changed.
    TDC& RequiredState(unsigned Needed);

    TDC* FHandle = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    TCopyMode FCopyMode = SRCCOPY;
    // What the context was last given; empty after SetHandle.
    std::optional<TFont> FGivenFont;
    std::optional<TPen> FGivenPen;
    std::optional<TBrush> FGivenBrush;
};

} // namespace canvas
