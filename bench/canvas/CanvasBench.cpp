// The canvas against cairo in the same run: per-pixel alpha blend of 512 x 512 and halving
// 1024 x 1024 by area average (cairo's box filter). Compare the two rows of each pair.

#include <canvas/DC.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

namespace {

// The halving cases read a source of 2 * Side, so their scale is exactly two to one.
constexpr int Side = 512;

// The pixels depend only on X and Y, so both cases of a pair work on the same picture, with alpha
// running through the whole range 0 to 255.
canvas::TBitmap32 Pattern(int W, int H) {
    canvas::TBitmap32 B(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            const std::uint32_t A = (X * 7 + Y * 3) & 0xFF;
            // The second factor is at most 255, so C never exceeds A, as premultiplied colour
            // requires. At X = 10, Y = 20: A = 130, X ^ Y = 30, C = 3900 / 255 = 15, and the pixel
            // is 0x820F0F0F.
            const std::uint32_t C = A * ((X ^ Y) & 0xFF) / 255; // premultiplied
            B.SetPixel(X, Y, (A << 24) | (C << 16) | (C << 8) | C);
        }
    return B;
}

void BM_Canvas_AlphaBlend512(benchmark::State& State) {
    canvas::TBitmap32 Src = Pattern(Side, Side), Dst(Side, Side, 0xFF336699);
    canvas::TDC SrcDC(&Src), DstDC(&Dst);
    // The constant alpha of 255 leaves each source pixel's own alpha as the only weight. Dst is
    // not reset, so each pass blends onto the result of the last.
    for (auto _ : State)
        DstDC.AlphaBlend(0, 0, Side, Side, SrcDC, 0, 0, Side, Side,
                         {canvas::AC_SRC_OVER, 0, 255, canvas::AC_SRC_ALPHA});
}
BENCHMARK(BM_Canvas_AlphaBlend512);

void BM_Cairo_AlphaBlend512(benchmark::State& State) {
    canvas::TBitmap32 Src = Pattern(Side, Side), Dst(Side, Side, 0xFF336699);
    // Cairo draws on the bitmap's own memory without a copy: the bitmap must outlive the surface,
    // and the stride counts four bytes a pixel with no padding between rows.
    cairo_surface_t* S = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Src.Bits()),
                                                             CAIRO_FORMAT_ARGB32, Side, Side, Side * 4);
    cairo_surface_t* D = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Dst.Bits()),
                                                             CAIRO_FORMAT_ARGB32, Side, Side, Side * 4);
    cairo_t* Cr = cairo_create(D);
    for (auto _ : State) {
        // The context keeps cairo's default operator, OVER, the counterpart of AC_SRC_OVER.
        cairo_set_source_surface(Cr, S, 0, 0);
        cairo_paint(Cr);
        cairo_surface_flush(D);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(D);
    cairo_surface_destroy(S);
}
BENCHMARK(BM_Cairo_AlphaBlend512);

void BM_Canvas_HalftoneHalving1024(benchmark::State& State) {
    canvas::TBitmap32 Src = Pattern(2 * Side, 2 * Side), Dst(Side, Side);
    canvas::TDC SrcDC(&Src), DstDC(&Dst);
    // The mode is set once on the destination, where StretchBlt takes it from.
    DstDC.SetStretchBltMode(canvas::HALFTONE);
    for (auto _ : State)
        DstDC.StretchBlt(0, 0, Side, Side, &SrcDC, 0, 0, 2 * Side, 2 * Side, canvas::SRCCOPY);
}
BENCHMARK(BM_Canvas_HalftoneHalving1024);

void BM_Cairo_BoxHalving1024(benchmark::State& State) {
    canvas::TBitmap32 Src = Pattern(2 * Side, 2 * Side), Dst(Side, Side);
    cairo_surface_t* S = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Src.Bits()),
                                                             CAIRO_FORMAT_ARGB32, 2 * Side, 2 * Side, 2 * Side * 4);
    cairo_surface_t* D = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Dst.Bits()),
                                                             CAIRO_FORMAT_ARGB32, Side, Side, Side * 4);
    cairo_t* Cr = cairo_create(D);
    // The scale must precede cairo_set_source_surface, which fixes the source to the
    // transformation in force at that moment.
    cairo_scale(Cr, 0.5, 0.5);
    for (auto _ : State) {
        // SOURCE replaces the destination as SRCCOPY does; the default would blend by alpha.
        cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(Cr, S, 0, 0);
        // The filter belongs to the pattern that the call above creates anew, so it is set again
        // in each pass.
        cairo_pattern_set_filter(cairo_get_source(Cr), CAIRO_FILTER_GOOD);
        cairo_paint(Cr);
        cairo_surface_flush(D);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(D);
    cairo_surface_destroy(S);
}
BENCHMARK(BM_Cairo_BoxHalving1024);

} // namespace
