#pragma once
// Image files to bitmaps and back. Encoding gives the file's bytes; the bitmap is not changed.
// Any thread may call these on its own bitmaps.

#include <string>
#include <string_view>

#include <canvas/Bitmap32.h>

namespace canvas {

// A decoded image: pixels with straight (not premultiplied) alpha, the kind it was decoded as
// ("bmp", "jpg", "gif" or "png"), and whether any pixel is less than opaque.
struct TDecodedImage {
    TBitmap32 Bitmap;
    std::string Kind;
    bool HasAlpha = false;
};

// Decodes Bytes as Kind (one of the four kinds, any case; "jpeg" is "jpg"), or, with an empty
// Kind, as the first bytes say. False for bad, cut or unknown input, an image past the bitmap
// size limit (checked before allocating) or an unknown kind; Out is then left unchanged.
// BMP: 1, 4, 8, 16, 24 and 32 bits, bit fields, either row order, the colour table after the
// header's own size and the pixels at their offset; an index past the colour table is black.
// PNG: alpha channel or a transparent colour. JPEG: grey and CMYK become RGB. GIF: the first
// image; its transparent index gives alpha 0.
bool DecodeImage(std::string_view Bytes, std::string_view Kind, TDecodedImage& Out);

// A PNG file of the bitmap's pixels as held (straight colours are the caller's concern): with
// Alpha, 8-bit RGBA; without, 8-bit RGB with the alpha dropped. An empty bitmap gives "".
std::string EncodePng(const TBitmap32& Bitmap, bool Alpha = true);

// A BMP file, rows bottom-up: 24 bits, or with Alpha 32 bits holding the alpha byte as is.
std::string EncodeBmp(const TBitmap32& Bitmap, bool Alpha = false);

} // namespace canvas
