// The picture file formats of the alpha image unit.

#include "AlphaImageUnit.h"

#include <canvas/Picture.h>
#include <canvas/PngImage.h>
#include <xpcontrols/AlphaImage.h>

namespace xpcontrols::detail {

void StartAlphaImage() {
    canvas::TPicture::RegisterFileFormat("img", "Compressed bitmaps with alpha channel", &TAlphaBitmap::New);
    canvas::TPicture::RegisterFileFormat("png", "Portable Network Graphics", &canvas::TPngImage::New);
}

void FinishAlphaImage() { canvas::TPicture::UnregisterGraphicClass(&TAlphaBitmap::New); }

} // namespace xpcontrols::detail
