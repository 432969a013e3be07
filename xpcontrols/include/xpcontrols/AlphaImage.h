#pragma once
// The control library's images with a per-pixel alpha channel, held premultiplied so that a
// single alpha blend draws them. TAlphaImage is a light image read from the compressed alpha
// format; TAlphaBitmap is a full graphic (assignable, drawable on any canvas, read and written in
// the compressed alpha format or read as a plain bitmap) whose pixel store is shared between
// bitmaps after Assign until one makes it private. GUI thread; each object owns what it holds
// (a shared store is owned by all its bitmaps).
//
// Reading failures raise canvas::EInvalidGraphic "Bitmap image is not valid" and leave the image
// as it was; a size past the bitmap limit raises canvas::EOutOfResources.

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include <canvas/Bitmap32.h>
#include <canvas/Canvas.h>
#include <canvas/Graphic.h>

namespace canvas {
class TPicture;
}

namespace xpcontrols {

class TAlphaImage {
public:
    TAlphaImage() = default;

    // Reads the file, opened for reading only.
    void LoadFromFile(const std::string& FileName);
    // Reads the whole rest of the stream as the compressed alpha format.
    void LoadFromStream(std::istream& Stream);
    // Every pixel whose colour is SrcColor (resolved, compared as held) takes DstColor's colour;
    // alpha is kept.
    void ReplaceColor(canvas::TColor SrcColor, canvas::TColor DstColor);

    std::uint32_t Width() const { return static_cast<std::uint32_t>(FBits.Width()); }
    std::uint32_t Height() const { return static_cast<std::uint32_t>(FBits.Height()); }
    // The premultiplied pixels, rows top-down; empty before a load.
    const canvas::TBitmap32& Bits() const { return FBits; }
    // The name of the resource it was read from ("" otherwise).
    const std::string& ResName() const { return FResName; }

private:
    canvas::TBitmap32 FBits;
    std::string FResName;
};

// The pixels several TAlphaBitmaps may share, and the size asked for (a zero width or height
// holds no pixels).
struct TAlphaBitmapImage {
    canvas::TBitmap32 Bits;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    bool Monochrome = false;
};

class TAlphaBitmap : public canvas::TGraphic {
public:
    TAlphaBitmap();
    ~TAlphaBitmap() override;

    static std::unique_ptr<canvas::TGraphic> New() { return std::make_unique<TAlphaBitmap>(); }
    const char* ClassName() const override { return "TAlphaBitmap"; }
    canvas::TGraphicClass GraphicClass() const override { return &New; }

    // Null empties it; a TAlphaBitmap is copied with its alpha flag; a canvas::TBitmap is copied
    // onto opaque black without meaningful alpha and made transparent by its bottom-left colour;
    // a PNG image keeps its alpha (premultiplied), or is opaque without one; any other graphic
    // is drawn over the background colour, which then becomes transparent.
    void Assign(const canvas::TGraphic* Source) override;
    void Assign(const canvas::TPicture& Source);

    // The whole image into Rect (stretched).
    void Draw(canvas::TCanvas& Canvas, const canvas::TRect& Rect) override;
    void DrawStretch(canvas::TCanvas& Canvas, const canvas::TRect& Rect) { Draw(Canvas, Rect); }
    // The whole image at its size at (Left, Top).
    void DrawBit(canvas::TCanvas& Canvas, std::int32_t Left, std::int32_t Top);
    // SourceRect of the image into DestRect with a HALFTONE stretch: alpha-blended per pixel when
    // the alpha is meaningful, else leaving out the bottom-left pixel's colour.
    virtual void DrawRect(canvas::TCanvas& Canvas, const canvas::TRect& SourceRect, const canvas::TRect& DestRect);

    // A new store of the new size: the overlap is kept (rows counted from the bottom), new pixels
    // are opaque black. The alpha flag is kept; no change event.
    void SetWidth(std::int32_t Value) override;
    void SetHeight(std::int32_t Value) override;
    // Without meaningful alpha and with pixels: transparent gives alpha 0 to the pixels of the
    // bottom-left pixel's colour and 255 to the others; not transparent makes every alpha 255.
    void SetTransparent(bool Value) override;

    // Two bytes 78 DA: the compressed alpha format. Else "BM": a plain bitmap; else a plain
    // bitmap after four bytes.
    void LoadFromStream(std::istream& Stream) override;
    // The compressed alpha format at the highest compression, with straight alpha.
    void SaveToStream(std::ostream& Stream) override;
    // Reads the compressed alpha format (its zlib bytes) from the stream's position.
    virtual void LoadAlphaData(std::istream& Stream);
    // Raise canvas::EInvalidGraphicOperation "Clipboard does not support alpha images".
    void LoadFromClipboardFormat(std::uint16_t Format, std::string_view Data) override;
    void SaveToClipboardFormat(std::uint16_t& Format, std::string& Data) override;

    // Changes are reported only outside BeginUpdate/EndUpdate; the first BeginUpdate makes the
    // pixels private, the last EndUpdate reports the change.
    void BeginUpdate();
    void EndUpdate();
    void Changed() override;

    // The canvas drawing on the pixels, made on first use; its changes are the bitmap's.
    canvas::TCanvas& Canvas();
    // Row Row of the premultiplied pixels, rows top-down.
    canvas::TPixel* ScanLine(std::int32_t Row);
    const canvas::TBitmap32& Bits() const { return FImage->Bits; }
    bool HandleAllocated() const { return !FImage->Bits.Empty(); }

    bool IsAlpha() const { return FIsAlpha; }
    bool Monochrome() const { return FImage->Monochrome; }
    // True greys the image: pixels with alpha take the grey of their lightness raised half-way to
    // white; false only clears the flag.
    void SetMonochrome(bool Value);
    canvas::TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(canvas::TColor Value) { FBackgroundColor = Value; }

protected:
    bool GetEmpty() const override { return FImage->Bits.Empty(); }
    std::int32_t GetWidth() const override { return FImage->Width; }
    std::int32_t GetHeight() const override { return FImage->Height; }

private:
    class TAlphaBitmapCanvas;

    // A new store of Width x Height filled with Fill, replacing the current one.
    void NewImage(std::int32_t Width, std::int32_t Height, canvas::TPixel Fill);
    void MakePrivate();
    void FreeContext();
    canvas::TColor BottomLeftColor() const;

    std::shared_ptr<TAlphaBitmapImage> FImage;
    std::unique_ptr<TAlphaBitmapCanvas> FCanvas;
    bool FIsAlpha = true;
    int FUpdateCount = 0;
    canvas::TColor FBackgroundColor = 0xFF00FF;
};

} // namespace xpcontrols
