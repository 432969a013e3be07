// Test support of the documents module: pictures made in memory (a JPEG of a bitmap, a one-pixel
// GIF), and the outside PDF tools (qpdf, poppler) run over a document written to a temporary
// file. Call from the test's own thread.
#pragma once

#include <string>
#include <string_view>

#include <canvas/Bitmap32.h>

namespace documents::testing {

// A baseline JPEG of the bitmap's colours at quality 95.
std::string JpegOf(const canvas::TBitmap32& Bitmap);
// A GIF of one red pixel; with Transparent the pixel's index is the transparent one.
std::string RedPixelGif(bool Transparent);

struct TToolRun {
    int Status = -1;
    std::string Output; // standard output and standard error together
};

// Runs Command with "{}" replaced by the path of a temporary file holding Pdf (quoted).
TToolRun RunOnPdf(std::string_view Command, std::string_view Pdf);

// The page's pixels rendered by pdftoppm at Dpi (colours only, alpha 255); empty on failure.
canvas::TBitmap32 RenderPage(std::string_view Pdf, int Dpi);

} // namespace documents::testing
