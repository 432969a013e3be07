// The class library's bitmap graphic and the canvas over its pixels.

#include <canvas/Bitmap.h>

#include <canvas/ImageCodecs.h>

namespace canvas {
namespace {

// Keeps the pixels in FImage and lends them to a canvas whose context is created on the first
// drawing. Replacing or resizing the pixels drops that context, so the next drawing starts with a
// fresh one, and then reports Changed(). Drawing through the canvas reaches Changed() too, by way
// of its OnChange handler.
constexpr TPixel OpaqueBlack = 0xFF000000u;

} // namespace

// Selects the bitmap's pixels into a context of its own on first drawing; the context is
// dropped when the pixels are replaced or resized.
class TBitmap::TBitmapCanvas : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap& Owner) : FOwner(Owner) {}

    // The canvas lets go of its raw pointer before the context is destroyed. SetHandle also
    // forgets which font, pen and brush were handed over, so the next context gets them again.
    void FreeContext() {
        SetHandle(nullptr);
        FDC.reset();
    }

protected:
    void CreateHandle() override {
        FDC = std::make_unique<TDC>(&FOwner.FImage);
        SetHandle(FDC.get());
    }

private:
    TBitmap& FOwner;
    std::unique_ptr<TDC> FDC;
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(std::int32_t Width, std::int32_t Height) : FImage(Width, Height, OpaqueBlack) {}

TBitmap::~TBitmap() = default;

TCanvas& TBitmap::Canvas() {
    if (!FCanvas) {
        FCanvas = std::make_unique<TBitmapCanvas>(*this);
        FCanvas->OnChange = [this] { Changed(); };
    }
    return *FCanvas;
}

void TBitmap::Assign(const TGraphic* Source) {
    if (Source == this)
        return;
    if (!Source) {
        if (FCanvas)
            FCanvas->FreeContext();
        FImage = TBitmap32();
        Changed();
        return;
    }
    if (const auto* Other = dynamic_cast<const TBitmap*>(Source)) {
        if (FCanvas)
            FCanvas->FreeContext();
        FImage = Other->FImage;
        FTransparentColor = Other->FTransparentColor;
        TGraphic::SetTransparent(Other->Transparent());
        Changed();
        return;
    }
    // Built before the old picture is touched: a size over the limit throws here and leaves this
    // bitmap as it was.
    TBitmap32 Drawn(Source->Width(), Source->Height(), OpaqueBlack);
    if (FCanvas)
        FCanvas->FreeContext();
    FImage = std::move(Drawn);
    if (!FImage.Empty())
        Canvas().Draw(0, 0, const_cast<TGraphic&>(*Source)); // drawing leaves the source as it is
    Changed();
}

void TBitmap::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (Empty())
        return;
    TDC& Dest = Canvas.Handle();
    TDC& Src = this->Canvas().Handle();
    if (Transparent())
        Dest.TransparentBlt(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, Width(), Height(),
                            TransparentColor());
    else
        Dest.StretchBlt(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), &Src, 0, 0, Width(), Height(),
                        Canvas.CopyMode());
}

void TBitmap::SetWidth(std::int32_t Value) { SetSize(Value, Height()); }

void TBitmap::SetHeight(std::int32_t Value) { SetSize(Width(), Value); }

void TBitmap::SetSize(std::int32_t Width, std::int32_t Height) {
    if (Width == this->Width() && Height == this->Height())
        return;
    // Throws before the context is dropped, so a refused size changes nothing. The context has to
    // go afterwards because it caches visible rectangles cut to the old bounds.
    FImage.SetSize(Width, Height, OpaqueBlack);
    if (FCanvas)
        FCanvas->FreeContext();
    Changed();
}

// The stream is decoded into a separate image first; on failure the exception leaves the current
// picture in place.
void TBitmap::LoadFromStream(std::istream& Stream) {
    TDecodedImage Decoded;
    if (!DecodeImage(ReadStreamBytes(Stream), "bmp", Decoded))
        throw EInvalidGraphic("Bitmap image is not valid");
    if (FCanvas)
        FCanvas->FreeContext();
    FImage = std::move(Decoded.Bitmap);
    Changed();
}

void TBitmap::SaveToStream(std::ostream& Stream) { WriteStreamBytes(Stream, EncodeBmp(FImage)); }

TColor TBitmap::TransparentColor() const {
    if (FTransparentColor != clDefault)
        return FTransparentColor;
    if (FImage.Empty())
        return clDefault;
    // Without a set colour the bottom left pixel decides: a bitmap 8 rows high reads row 7.
    return PixelToColor(FImage.Pixel(0, FImage.Height() - 1));
}

void TBitmap::SetTransparentColor(TColor Value) {
    if (Value != FTransparentColor) {
        FTransparentColor = Value;
        Changed();
    }
}

void TBitmap::SetMonochrome(bool Value) {
    if (Value != FImage.Monochrome()) {
        FImage.SetMonochrome(Value);
        Changed();
    }
}

} // namespace canvas
