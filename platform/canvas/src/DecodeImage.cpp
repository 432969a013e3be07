// Choosing the decoder for an image: by the kind asked, or by the first bytes.

#include <canvas/ImageCodecs.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "CodecsInternal.h"

namespace canvas {
namespace detail {

// An image is decoded by the decoder for the named kind or, when no name is given, for the
// signature in its first bytes. AnyTransparent is a separate scan that stops at the first pixel
// whose top byte isn't 0xFF; a bitmap without pixels gives false.
bool AnyTransparent(const TBitmap32& Bitmap) {
    const TPixel* P = Bitmap.Bits();
    return std::any_of(P, P + static_cast<std::size_t>(Bitmap.Width()) * Bitmap.Height(),
                       [](TPixel V) { return (V >> 24) != 0xFF; });
}

} // namespace detail

namespace {

std::string Sniff(std::string_view Bytes) {
    if (Bytes.starts_with("BM"))
        return "bmp";
    if (Bytes.starts_with("\x89PNG\r\n\x1A\n"))
        return "png";
    if (Bytes.starts_with("\xFF\xD8\xFF"))
        return "jpg";
    if (Bytes.starts_with("GIF87a") || Bytes.starts_with("GIF89a"))
        return "gif";
    return {};
}

} // namespace

bool DecodeImage(std::string_view Bytes, std::string_view Kind, TDecodedImage& Out) {
    std::string K(Kind);
    std::transform(K.begin(), K.end(), K.begin(), [](unsigned char C) { return std::tolower(C); });
    if (K == "jpeg")
        K = "jpg";
    // A given kind is not compared with the bytes; a name without a decoder here makes the call
    // fail.
    if (K.empty())
        K = Sniff(Bytes);
    // Decoding goes into a local image, so Out keeps its old content on failure.
    TDecodedImage Image;
    bool Ok = false;
    if (K == "bmp")
        Ok = detail::DecodeBmp(Bytes, Image);
    else if (K == "png")
        Ok = detail::DecodePng(Bytes, Image);
    else if (K == "jpg")
        Ok = detail::DecodeJpeg(Bytes, Image);
    else if (K == "gif")
        Ok = detail::DecodeGif(Bytes, Image);
    if (!Ok)
        return false;
    Image.Kind = K;
    Out = std::move(Image);
    return true;
}

} // namespace canvas
