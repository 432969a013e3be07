/*
 * Decodes PNG bytes with the canvas codec and appends the picture, re-encoded as BMP, to the
 * caller's string.
 */
#include "PngImage.h"

#include <canvas/ImageCodecs.h>

namespace ombrel {

void LoadPNG(std::string_view Png, std::string& Bmp, bool& HasAlpha) {
    canvas::TDecodedImage Image;
    if (!canvas::DecodeImage(Png, "png", Image))
        return;
    HasAlpha = Image.HasAlpha;
    Bmp += canvas::EncodeBmp(Image.Bitmap, Image.HasAlpha);
}

} // namespace ombrel
