// Smooth text against cairo in the same run: a 60-character line with its glyphs already cached
// against cairo_show_text with the same face at the same size (compare the two rows), and the
// cost of a font's first use, when every glyph is drawn enlarged and filtered (items are glyphs).

#include <set>
#include <string>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <canvas/Canvas.h>
#include <canvas/FontService.h>
#include <xpcontrols/SmoothText.h>
#include <xpcontrols/XPControlsLibrary.h>

namespace {

constexpr int Width = 640;
constexpr int Height = 32;
const std::u16string Line = u"The quick brown fox jumps over the lazy dog, 0123456789 ABCD";
const std::string Line8 = "The quick brown fox jumps over the lazy dog, 0123456789 ABCD";

canvas::TFont BenchFont() {
    canvas::TFont F;
    F.Name = "Arial";
    F.Height = -13;
    return F;
}

void DrawLine(canvas::TCanvas& Canvas) {
    xpcontrols::SmoothTextOut(Canvas, {0, 0, Width, Height}, Line, BenchFont(), canvas::clBlack,
                              xpcontrols::TAlignment::taLeftJustify, xpcontrols::TTextLayout::tlTop, 0,
                              xpcontrols::TEllipsisPosition::epNone, 100);
}

void BM_SmoothText_Line60Warm(benchmark::State& State) {
    xpcontrols::StartXPControls();
    canvas::TBitmap32 B(Width, Height, 0xFFFFFFFF);
    canvas::TDC DC(&B);
    canvas::TCanvas Canvas;
    Canvas.SetHandle(&DC);
    DrawLine(Canvas); // glyphs cached
    for (auto _ : State)
        DrawLine(Canvas);
    xpcontrols::FinishXPControls();
}
BENCHMARK(BM_SmoothText_Line60Warm);

void BM_Cairo_ShowText60(benchmark::State& State) {
    // The face fontconfig gives the canvas for the same font, at the same em size.
    const auto Sized = canvas::FontService().Open({BenchFont().Name, BenchFont().Height, false, false});
    if (!Sized) {
        State.SkipWithError("no font");
        return;
    }
    canvas::TBitmap32 B(Width, Height, 0xFFFFFFFF);
    cairo_surface_t* S = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(B.Bits()),
                                                             CAIRO_FORMAT_ARGB32, Width, Height, Width * 4);
    cairo_t* Cr = cairo_create(S);
    cairo_select_font_face(Cr, Sized->FamilyName().c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(Cr, Sized->Metrics().EmPixels);
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_move_to(Cr, 0, Sized->Metrics().Ascent);
    cairo_show_text(Cr, Line8.c_str()); // glyphs cached
    for (auto _ : State) {
        cairo_move_to(Cr, 0, Sized->Metrics().Ascent);
        cairo_show_text(Cr, Line8.c_str());
        cairo_surface_flush(S);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(S);
}
BENCHMARK(BM_Cairo_ShowText60);

// Every iteration starts with an empty glyph cache: each distinct character of the line is drawn
// at 16 times the size and filtered once.
void BM_SmoothText_FirstUsePerGlyph(benchmark::State& State) {
    canvas::TBitmap32 B(Width, Height, 0xFFFFFFFF);
    canvas::TDC DC(&B);
    canvas::TCanvas Canvas;
    Canvas.SetHandle(&DC);
    const auto Distinct = static_cast<std::int64_t>(std::set<char16_t>(Line.begin(), Line.end()).size());
    for (auto _ : State) {
        State.PauseTiming();
        xpcontrols::FinishXPControls();
        xpcontrols::StartXPControls();
        State.ResumeTiming();
        DrawLine(Canvas);
    }
    xpcontrols::FinishXPControls();
    State.SetItemsProcessed(State.iterations() * Distinct);
    State.counters["glyphs"] = static_cast<double>(Distinct);
}
BENCHMARK(BM_SmoothText_FirstUsePerGlyph);

} // namespace
