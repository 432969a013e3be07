#pragma once
// TBitmap: the class library's bitmap graphic over a 32-bit bitmap, with a canvas that draws on
// it. Transparent drawing leaves out the pixels of the transparent colour: by default the colour
// of the bottom-left pixel, or a fixed colour once one is set. Files are BMP (read: every form
// the decoder takes; written: 24 bits). The bitmap owns its pixels and canvas; one thread at a
// time.

#include <memory>

#include <canvas/Bitmap32.h>
#include <canvas/Canvas.h>
#include <canvas/Graphic.h>

namespace canvas {

class TBitmap : public TGraphic {
public:
    TBitmap();
    // Pixels start opaque black. Raises EOutOfResources past the bitmap size limit.
    TBitmap(std::int32_t Width, std::int32_t Height);
    ~TBitmap() override;

    static std::unique_ptr<TGraphic> New() { return std::make_unique<TBitmap>(); }
    const char* ClassName() const override { return "TBitmap"; }
    TGraphicClass GraphicClass() const override { return &New; }
    // Null empties it; a TBitmap is copied (pixels, transparency, transparent colour); a graphic
    // of another kind is drawn on opaque black at its size.
    void Assign(const TGraphic* Source) override;
    // Stretched with the destination's stretch mode and copy mode, or, when transparent,
    // leaving out the transparent colour.
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    // New sizes keep the pixels of the overlap; new pixels are opaque black.
    void SetWidth(std::int32_t Value) override;
    void SetHeight(std::int32_t Value) override;
    void SetSize(std::int32_t Width, std::int32_t Height);
    // Raises EInvalidGraphic "Bitmap image is not valid" for anything the BMP decoder refuses.
    void LoadFromStream(std::istream& Stream) override;
    void SaveToStream(std::ostream& Stream) override;

    // The canvas drawing on the pixels, made on first use; its changes are the bitmap's.
    TCanvas& Canvas();
    // The pixels, rows top-down; call Changed after writing them directly.
    TBitmap32& Image() { return FImage; }
    const TBitmap32& Image() const { return FImage; }
    TPixel* ScanLine(std::int32_t Row) { return FImage.ScanLine(Row); }

    // The bottom-left pixel's colour unless a fixed one is set; clDefault for an empty bitmap.
    TColor TransparentColor() const;
    // A fixed transparent colour; clDefault goes back to the bottom-left pixel.
    void SetTransparentColor(TColor Value);

    bool Monochrome() const { return FImage.Monochrome(); }
    void SetMonochrome(bool Value);

protected:
    bool GetEmpty() const override { return FImage.Empty(); }
    std::int32_t GetWidth() const override { return FImage.Width(); }
    std::int32_t GetHeight() const override { return FImage.Height(); }

private:
    class TBitmapCanvas;

    TBitmap32 FImage;
    TColor FTransparentColor = clDefault;
    std::unique_ptr<TBitmapCanvas> FCanvas;
};

} // namespace canvas
