/*
 * Turns a bitmap into the encoded data of one PDF image, either its colours or, when Masked, its
 * transparency. The constructor does all the work, and TPdfDoc later writes the finished stream.
 */
#include "PdfImage.h"

#include "PdfEncoding.h"
#include <ombrel/documents/SystemGraphics.h>

namespace ombrel {

TPdfImage::TPdfImage(const TDeviceGraphic& Graphic, bool Masked, int CompressMode)
    : FCompressMode(CompressMode), FMasked(Masked) {
    const canvas::TBitmap32& Bitmap = Graphic.Bitmap();
    FWidth = Bitmap.Width();
    FHeight = Bitmap.Height();
    const bool Alpha = Graphic.HasAlpha();
    std::string Raw;
    // Three bytes a pixel for colour and one for a mask, rows unpadded: 10 x 4 pixels take 120 or
    // 40 bytes. Widening first keeps the product from overflowing 32 bits.
    Raw.resize(static_cast<std::size_t>(FWidth) * FHeight * (Masked ? 1 : 3));
    char* Out = Raw.data();
    for (std::int32_t y = 0; y < FHeight; ++y) {
        const canvas::TPixel* Row = Bitmap.ScanLine(y);
        for (std::int32_t x = 0; x < FWidth; ++x) {
            const canvas::TPixel P = Row[x];
            if (Masked) {
                *Out++ = static_cast<char>(Alpha ? P >> 24 : 255);
            } else {
                *Out++ = static_cast<char>(P >> 16);
                *Out++ = static_cast<char>(P >> 8);
                *Out++ = static_cast<char>(P);
            }
        }
    }
    // TPdfDoc::WriteImage names the filters by the image's compress mode, so both choices must
    // agree.
    if (CompressMode == 1)
        CompressZlib(Raw, FCodeStream);
    else
        EncodeAscii85(Raw, FCodeStream);
}

} // namespace ombrel
