// Text-fitted heights of 1,000 growing report labels measured through the PDF target's block-text
// height (its cached width tables), against FreeType measuring the same texts and widths glyph by
// glyph (GetMultLineTextHeight). Compare the items per second of the two.

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/runtime/TextMetrics.h>
#include <ombrel/documents/WebDocument.h>
#include <ombrel/documents/WebLabels.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Measures how fast word-wrapped captions are turned into heights, once through a label's dynamic
// height property and once by a direct text-measuring call. Both benchmarks build the same Report
// before their timed loop, so only the measuring is timed. Each sums its heights and publishes the
// mean in pixels, so a reader can see that the two roads agree on the result and not just compare
// their speed.
constexpr int Labels = 1000;
constexpr int WidthPx = 200;

// Varies the numbers so that the captions differ, and gives every third label a second line. For I
// = 0 the text starts "Part 4711-AB: stainless hex bolt, M4 x 10 mm" and goes on with boxes of 50.
std::string LabelText(int I) {
    std::string Text = "Part " + std::to_string(4711 + I) + "-AB: stainless hex bolt, M" + std::to_string(4 + I % 9) +
                       " x " + std::to_string(10 + I % 50) + " mm, DIN 933, zinc plated.";
    if (I % 3 == 0)
        Text += "\r\nSupplier note: delivered in boxes of " + std::to_string(50 + I % 200) + ", lead time two weeks.";
    return Text;
}

struct Report {
    ombrel::TOwned<ombrel::TWebDocument> Doc = ombrel::New<ombrel::TWebDocument>();
    ombrel::TDevicePDFCanvas Canvas{nullptr, nullptr};
    // Plain pointers to labels whose owner let go of them before they became children of Doc. Use
    // them only while the Report lives.
    std::vector<ombrel::TextLabel*> Items;
    Report() {
        Doc->IsReport = true;
        Doc->TextCanvas = &Canvas;
        Canvas.OpenDocument(0, 0, 210000, 297000);
        for (int i = 0; i < Labels; ++i) {
            auto* L = ombrel::New<ombrel::TextLabel>().release();
            L->CreateAsChild(Doc.get(), "L" + std::to_string(i));
            L->SetBounds(0, 0, ombrel::Pixel(WidthPx), ombrel::Pixel(14));
            L->EditDesign().fCaption = LabelText(i);
            L->fWordWrap = 1;
            L->fCanGrow = ombrel::TCanGrow::Yes;
            Items.push_back(L);
        }
    }
};

void BM_LabelHeights_PdfTarget(benchmark::State& State) {
    Report R;
    std::int64_t Sum = 0;
    for (auto _ : State) {
        for (ombrel::TextLabel* L : R.Items) {
            // Marks the height as not computed, so the next read has to measure. Otherwise later
            // iterations could just read back the first result.
            L->fdynHeight = ombrel::cNotComputed;
            Sum += L->GetProperty_dynHeight();
        }
    }
    // The sum is in document coordinates, so the mean is taken first and then converted to pixels.
    State.counters["mean_height_px"] =
        double(ombrel::GetCoordIntInPixel(std::int32_t(Sum / State.iterations() / Labels)));
    State.SetItemsProcessed(State.iterations() * Labels);
}
BENCHMARK(BM_LabelHeights_PdfTarget)->Unit(benchmark::kMillisecond);

void BM_LabelHeights_FreeType(benchmark::State& State) {
    Report R;
    std::int64_t Sum = 0;
    for (auto _ : State) {
        // Size in points becomes pixels at 96 dpi: 12 points give 12 * 96 / 72 = 16, passed
        // negated as -16.
        for (ombrel::TextLabel* L : R.Items)
            Sum += ombrel::GetMultLineTextHeight(L->Design().fCaption, WidthPx, L->Design().fFont.GetName(),
                                                 -(L->Design().fFont.GetProperty_Size() * 96 / 72), false, false, false,
                                                 false, true);
    }
    State.counters["mean_height_px"] = double(Sum) / double(State.iterations()) / Labels;
    State.SetItemsProcessed(State.iterations() * Labels);
}
BENCHMARK(BM_LabelHeights_FreeType)->Unit(benchmark::kMillisecond);

} // namespace
