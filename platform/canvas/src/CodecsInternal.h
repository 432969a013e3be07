#pragma once
// The decoders behind DecodeImage, one per format. Each returns false on bad input and fills
// Out only on success.

#include <string_view>

#include <canvas/ImageCodecs.h>

namespace canvas::detail {

bool DecodeBmp(std::string_view Bytes, TDecodedImage& Out);
bool DecodePng(std::string_view Bytes, TDecodedImage& Out);
bool DecodeJpeg(std::string_view Bytes, TDecodedImage& Out);
bool DecodeGif(std::string_view Bytes, TDecodedImage& Out);

// Whether any pixel of the bitmap is less than opaque.
bool AnyTransparent(const TBitmap32& Bitmap);

} // namespace canvas::detail
