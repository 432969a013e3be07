// PNG reading through libpng's simplified interface, which reports errors by its return value.

#include <png.h>

#include "CodecsInternal.h"

namespace canvas::detail {

bool DecodePng(std::string_view Bytes, TDecodedImage& Out) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&Image, Bytes.data(), Bytes.size()))
        return false;
    // Only the header has been read so far, so a refused size costs no pixel memory. Out keeps its
    // old contents on this failure and on the others.
    if (Image.width == 0 || Image.height == 0 || !TBitmap32::SizeAllowed(Image.width, Image.height)) {
        png_image_free(&Image);
        return false;
    }
    // Blue, green, red, alpha in memory reads as a TPixel with blue in the low byte on a
    // little-endian machine.
    Image.format = PNG_FORMAT_BGRA;
    TBitmap32 Bitmap(static_cast<std::int32_t>(Image.width), static_cast<std::int32_t>(Image.height));
    if (!png_image_finish_read(&Image, nullptr, Bitmap.Bits(), 0, nullptr)) {
        png_image_free(&Image);
        return false;
    }
    Out.HasAlpha = AnyTransparent(Bitmap);
    Out.Bitmap = std::move(Bitmap);
    return true;
}

} // namespace canvas::detail
