#pragma once
// TPngImage: the PNG graphic. It keeps the decoded pixels with straight alpha and whether the
// image has an alpha channel; drawing blends them over the destination (stretched with the
// destination's stretch mode). The image owns its pixels; one thread at a time.

#include <memory>

#include <canvas/Bitmap32.h>
#include <canvas/Graphic.h>

namespace canvas {

class TPngImage : public TGraphic {
public:
    TPngImage() = default;

    static std::unique_ptr<TGraphic> New() { return std::make_unique<TPngImage>(); }
    const char* ClassName() const override { return "TPngImage"; }
    TGraphicClass GraphicClass() const override { return &New; }
    // Null empties it; a TPngImage is copied; a TBitmap becomes an opaque image of its pixels.
    void Assign(const TGraphic* Source) override;
    void Draw(TCanvas& Canvas, const TRect& Rect) override;
    // New sizes keep the pixels of the overlap; new pixels are transparent black with alpha,
    // opaque black without.
    void SetWidth(std::int32_t Value) override;
    void SetHeight(std::int32_t Value) override;
    // Raises EInvalidGraphic "PNG image is not valid" for anything the PNG decoder refuses.
    void LoadFromStream(std::istream& Stream) override;
    void SaveToStream(std::ostream& Stream) override;

    // Pixels with straight alpha, rows top-down; call Changed after writing them directly.
    TBitmap32& Image() { return FImage; }
    const TBitmap32& Image() const { return FImage; }
    // Whether the image has an alpha channel (a transparent colour counts as one).
    bool HasAlpha() const { return FHasAlpha; }
    void SetHasAlpha(bool Value) { FHasAlpha = Value; }

protected:
    bool GetEmpty() const override { return FImage.Empty(); }
    std::int32_t GetWidth() const override { return FImage.Width(); }
    std::int32_t GetHeight() const override { return FImage.Height(); }

private:
    TBitmap32 FImage;
    bool FHasAlpha = false;
};

} // namespace canvas
