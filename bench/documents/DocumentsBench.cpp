// The PDF writer against cairo's PDF surface in the same run: a 100-page document of text lines,
// boxes and one picture per page written into memory (compare pages per second), and loading a
// 2-megapixel PNG and JPEG into a TDeviceGraphic against the canvas decoder alone.

#include <ombrel/documents/PdfDoc.h>
#include <ombrel/documents/SystemGraphics.h>

#include <canvas/ImageCodecs.h>

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <string>

#include "DocumentsTesting.h"

namespace {

// Writes the same page content through two PDF writers and decodes the same encoded pictures along
// two paths. The constants, the gradient and the line texts feed both writers, and each collects
// its document in a string and reports items and bytes. Layout is given in tenths of a millimetre,
// which the cairo side converts to points, so a change to one page loop has to be repeated in the
// other.
constexpr int Pages = 100;
constexpr int LinesPerPage = 40;
constexpr int BoxesPerPage = 10;
constexpr int PictureSide = 64;

// The top byte is opaque alpha, the next two rise with X and Y, and the lowest is X ^ Y, which
// varies from pixel to pixel. In a 64 x 64 bitmap the pixel at X = 32, Y = 16 becomes 0xFF7F3F30.
canvas::TBitmap32 Gradient(int W, int H) {
    canvas::TBitmap32 B(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            B.SetPixel(X, Y, 0xFF000000u | ((X * 255 / W) << 16) | ((Y * 255 / H) << 8) | ((X ^ Y) & 0xFF));
    return B;
}

// The numbers make each line of the document different. Both writers call this inside their timed
// loops, so its cost falls on both sides.
std::string LineText(int Page, int Line) {
    return "Page " + std::to_string(Page) + ", line " + std::to_string(Line) + ": part 4711-AB, 12 in stock, 3.50 EUR";
}

void BM_PdfDoc_100Pages(benchmark::State& State) {
    // Loaded once before the loop, so decoding the PNG is not measured here.
    ombrel::TDeviceGraphic Picture;
    Picture.LoadFromStream(canvas::EncodePng(Gradient(PictureSide, PictureSide)), "png");
    std::string Out;
    for (auto _ : State) {
        ombrel::TPdfDoc Doc;
        Doc.SetOutStream(&Out);
        Doc.SetEmbeddFonts(true);
        Doc.BeginDoc();
        for (int p = 0; p < Pages; ++p) {
            // Page 0 is drawn on the page that is there after BeginDoc; calling StartPage for it
            // as well would add a page.
            if (p > 0)
                Doc.StartPage();
            ombrel::TPdfPage& Page = Doc.Page();
            Page.FontName = "Liberation Sans";
            // The lines start at 300 and the last is at 300 + 60 * 39 = 2640, 264 mm down the
            // page.
            for (int l = 0; l < LinesPerPage; ++l)
                Page.TextOut(100, 300 + 60 * l, LineText(p, l));
            Page.BrushColor = 0xE0E0E0;
            // The last box spans 2100 to 2250, so the boxes end above the picture, which starts at
            // 2500.
            for (int b = 0; b < BoxesPerPage; ++b)
                Page.Rectangle(1200, 300 + 200 * b, 2000, 450 + 200 * b);
            Page.DrawImage({1200, 2500, 1600, 2900}, PictureSide, Picture, PictureSide);
        }
        Doc.EndDoc();
        benchmark::DoNotOptimize(Out.data());
    }
    // Counting pages as items makes the reported items per second pages per second.
    State.SetItemsProcessed(State.iterations() * Pages);
    State.counters["bytes"] = static_cast<double>(Out.size());
}
BENCHMARK(BM_PdfDoc_100Pages)->Unit(benchmark::kMillisecond);

// Cairo calls this repeatedly with pieces of the file, so each piece is appended to the string
// passed as Closure. Any status other than success would put the surface into an error state.
cairo_status_t AppendToString(void* Closure, const unsigned char* Data, unsigned int Length) {
    static_cast<std::string*>(Closure)->append(reinterpret_cast<const char*>(Data), Length);
    return CAIRO_STATUS_SUCCESS;
}

void BM_Cairo_100Pages(benchmark::State& State) {
    // The image surface uses these pixels without copying them, so Bits must live until Picture is
    // destroyed.
    canvas::TBitmap32 Bits = Gradient(PictureSide, PictureSide);
    // CAIRO_FORMAT_RGB24 takes four bytes per pixel and ignores the top one, hence a stride of 64
    // * 4 = 256 bytes.
    cairo_surface_t* Picture = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(Bits.Bits()), CAIRO_FORMAT_RGB24, PictureSide, PictureSide, PictureSide * 4);
    // An inch is 254 of these units or 72 points, so 1200 becomes about 340.2 points.
    const double Mm = 72 / 254.0; // the writer's tenths of a millimetre in points
    std::string Out;
    for (auto _ : State) {
        // The callback only appends, so without this each pass would add another document to the
        // last.
        Out.clear();
        cairo_surface_t* Surface = cairo_pdf_surface_create_for_stream(AppendToString, &Out, 596, 842);
        cairo_t* Cr = cairo_create(Surface);
        cairo_select_font_face(Cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(Cr, 10);
        for (int p = 0; p < Pages; ++p) {
            cairo_set_source_rgb(Cr, 0, 0, 0);
            for (int l = 0; l < LinesPerPage; ++l) {
                // Cairo places text by its baseline; the extra 9 points bring the top of the
                // 10-point letters close to the given height.
                cairo_move_to(Cr, 100 * Mm, (300 + 60 * l) * Mm + 9);
                cairo_show_text(Cr, LineText(p, l).c_str());
            }
            cairo_set_line_width(Cr, Mm);
            for (int b = 0; b < BoxesPerPage; ++b) {
                cairo_rectangle(Cr, 1200 * Mm, (300 + 200 * b) * Mm, 800 * Mm, 150 * Mm);
                cairo_set_source_rgb(Cr, 0.878, 0.878, 0.878);
                // Keeps the path after filling, so the stroke below can outline the same
                // rectangle.
                cairo_fill_preserve(Cr);
                cairo_set_source_rgb(Cr, 0, 0, 0);
                cairo_stroke(Cr);
            }
            // Confines the shift and scaling to the picture; otherwise they would carry over to
            // the following pages.
            cairo_save(Cr);
            cairo_translate(Cr, 1200 * Mm, 2500 * Mm);
            cairo_scale(Cr, 400 * Mm / PictureSide, 400 * Mm / PictureSide);
            cairo_set_source_surface(Cr, Picture, 0, 0);
            cairo_paint(Cr);
            cairo_restore(Cr);
            cairo_show_page(Cr);
        }
        cairo_destroy(Cr);
        // Finishing writes the rest of the PDF through the callback, so it has to happen before
        // Out is read.
        cairo_surface_finish(Surface);
        cairo_surface_destroy(Surface);
        benchmark::DoNotOptimize(Out.data());
    }
    cairo_surface_destroy(Picture);
    State.SetItemsProcessed(State.iterations() * Pages);
    State.counters["bytes"] = static_cast<double>(Out.size());
}
BENCHMARK(BM_Cairo_100Pages)->Unit(benchmark::kMillisecond);

// 2 megapixels: 1600 x 1250.
const std::string& Picture2MP(const std::string& Kind) {
    // The first call encodes both kinds, whichever is asked for. Callers fetch the bytes before
    // their loops, so this stays out of the timing, and the returned references stay valid between
    // benchmarks.
    static const canvas::TBitmap32 Bitmap = Gradient(1600, 1250);
    static const std::string Png = canvas::EncodePng(Bitmap, false);
    static const std::string Jpeg = documents::testing::JpegOf(Bitmap);
    return Kind == "png" ? Png : Jpeg;
}

void BM_DeviceGraphic_Load2MP(benchmark::State& State, const std::string& Kind) {
    const std::string& Bytes = Picture2MP(Kind);
    for (auto _ : State) {
        ombrel::TDeviceGraphic Graphic;
        // A new graphic is loaded in each pass, so no pass can reuse pixels decoded by an earlier
        // one.
        Graphic.LoadFromStream(Bytes, Kind);
        benchmark::DoNotOptimize(Graphic.Bitmap().Bits());
    }
}
BENCHMARK_CAPTURE(BM_DeviceGraphic_Load2MP, png, std::string("png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DeviceGraphic_Load2MP, jpg, std::string("jpg"))->Unit(benchmark::kMillisecond);

void BM_DecodeImage_2MP(benchmark::State& State, const std::string& Kind) {
    const std::string& Bytes = Picture2MP(Kind);
    for (auto _ : State) {
        canvas::TDecodedImage Image;
        canvas::DecodeImage(Bytes, Kind, Image);
        benchmark::DoNotOptimize(Image.Bitmap.Bits());
    }
}
BENCHMARK_CAPTURE(BM_DecodeImage_2MP, png, std::string("png"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeImage_2MP, jpg, std::string("jpg"))->Unit(benchmark::kMillisecond);

} // namespace
