// The PNG graphic: decoded pixels kept with straight alpha, blended over the destination.

#include <canvas/PngImage.h>

#include <canvas/Bitmap.h>
#include <canvas/Canvas.h>
#include <canvas/ImageCodecs.h>

#include "PixelMath.h"

namespace canvas {

void TPngImage::Assign(const TGraphic* Source) {
    if (Source == this)
        return;
    if (!Source) {
        // A null source empties the picture; it is not an error.
        FImage = TBitmap32();
        FHasAlpha = false;
    } else if (const auto* Other = dynamic_cast<const TPngImage*>(Source)) {
        FImage = Other->FImage;
        FHasAlpha = Other->FHasAlpha;
        TGraphic::SetTransparent(Other->Transparent());
    } else if (const auto* Bitmap = dynamic_cast<const TBitmap*>(Source)) {
        FImage = Bitmap->Image();
        FImage.SetMonochrome(false);
        // The top byte of a bitmap's pixels is not taken as alpha here. Forcing it to 255 makes
        // the stored pixels agree with FHasAlpha = false, which Draw and SaveToStream go by.
        for (std::int32_t Y = 0; Y < FImage.Height(); ++Y) {
            TPixel* Row = FImage.ScanLine(Y);
            for (std::int32_t X = 0; X < FImage.Width(); ++X)
                Row[X] |= 0xFF000000u;
        }
        FHasAlpha = false;
    } else
        AssignError(Source);
    Changed();
}

void TPngImage::Draw(TCanvas& Canvas, const TRect& Rect) {
    if (Empty())
        return;
    TDC& Dest = Canvas.Handle();
    // With no transparent pixel a plain copy gives the result, and the premultiplied buffer is not
    // needed.
    if (!FHasAlpha) {
        TDC Src(&FImage);
        Dest.StretchBlt(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), &Src, 0, 0, Width(), Height(), SRCCOPY);
        return;
    }
    // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by alpha, while FImage keeps
    // them straight for saving, so each draw builds a converted copy. Half-transparent red
    // 0x80FF0000 becomes 0x80800000, since 255 * 128 / 255 = 128.
    TBitmap32 Premultiplied(Width(), Height());
    for (std::int32_t Y = 0; Y < Height(); ++Y) {
        const TPixel* In = FImage.ScanLine(Y);
        TPixel* Out = Premultiplied.ScanLine(Y);
        for (std::int32_t X = 0; X < Width(); ++X) {
            const std::uint32_t A = In[X] >> 24;
            Out[X] = detail::MakePixel(detail::Div255(detail::Channel(In[X], 0) * A),
                                       detail::Div255(detail::Channel(In[X], 8) * A),
                                       detail::Div255(detail::Channel(In[X], 16) * A), A);
        }
    }
    TDC Src(&Premultiplied);
    Dest.AlphaBlend(Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, Width(), Height(),
                    {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

void TPngImage::SetWidth(std::int32_t Value) {
    // Pixels gained by growing are transparent in a picture with alpha and opaque black in one
    // without, so FHasAlpha stays true to the pixels.
    FImage.SetSize(Value, Height(), FHasAlpha ? 0u : 0xFF000000u);
    Changed();
}

void TPngImage::SetHeight(std::int32_t Value) {
    FImage.SetSize(Width(), Value, FHasAlpha ? 0u : 0xFF000000u);
    Changed();
}

void TPngImage::LoadFromStream(std::istream& Stream) {
    // Decoding goes into a local, so a stream that fails to decode raises before the present
    // picture is touched.
    TDecodedImage Decoded;
    if (!DecodeImage(ReadStreamBytes(Stream), "png", Decoded))
        throw EInvalidGraphic("PNG image is not valid");
    FImage = std::move(Decoded.Bitmap);
    FHasAlpha = Decoded.HasAlpha;
    Changed();
}

void TPngImage::SaveToStream(std::ostream& Stream) { WriteStreamBytes(Stream, EncodePng(FImage, FHasAlpha)); }

} // namespace canvas
