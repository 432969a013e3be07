// Locale number and date texts, formatted text to HTML, and text heights through the font
// service (opening a face each call, as GetMultLineTextHeight does).

#include <benchmark/benchmark.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <canvas/FontService.h>
#include <ombrel/runtime/Locales.h>
#include <ombrel/runtime/RichText.h>
#include <ombrel/runtime/TextMetrics.h>

namespace {

using namespace ombrel;

// Times locale formatting of numbers and dates, rich text conversion and text measurement.
// Locales, patterns and converted input are set up before each loop, so only the final call is
// measured. The two number benchmarks step through this table with I++ % 8 and differ in the
// format and the currency text they pass.
const double Values[] = {0.1, 1234.5678, -1.17E8, 3.14159265358979, 1e-7, 42.0, 98765.4321, 2.5e15};

void BM_NumericLocale_Decimal(benchmark::State& State) {
    TNumericLocale L;
    std::size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(L.ToString(L.DecimalFormat, "", Values[I++ % 8]));
}
BENCHMARK(BM_NumericLocale_Decimal);

void BM_NumericLocale_Currency(benchmark::State& State) {
    TNumericLocale L;
    std::size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(L.ToString(L.CurrencyFormat, "EUR", Values[I++ % 8]));
}
BENCHMARK(BM_NumericLocale_Currency);

void BM_DateTimeLocale_Long(benchmark::State& State) {
    TDateTimeLocale L;
    // The pattern is looked up once, so the loop times only its application to the date.
    const std::string Pattern = L.GetDateTimeFormat("D", 0);
    // The sum of both parts is one moment: 7 December 2015, 13:05:09.876.
    const TDateTime T = EncodeDate(2015, 12, 7) + EncodeTime(13, 5, 9, 876);
    for (auto _ : State)
        benchmark::DoNotOptimize(L.ToString(Pattern, -60, T));
}
BENCHMARK(BM_DateTimeLocale_Long);

void BM_MakeRichText(benchmark::State& State) {
    // The attribute ranges below depend on this exact text: counted from 0 with the end excluded,
    // 0:5 is "Hello", 6:11 is "World" and 0:33 is the first sentence. Changing the wording means
    // recounting them.
    const std::u16string Text = Utf8ToWideString("Hello World, this is a paragraph.\r\nAnd a second one.");
    const TRichTextDefaultAttrs D{"Arial", 0, 10, 0, TAlignment::taLeftJustify};
    for (auto _ : State)
        benchmark::DoNotOptimize(
            MakeRichText(Text, "S(0:5:T=B),S(6:11:C=255),P(0:33:A=2),H(34:37:x~y:Top~_),S(34:37)", D, "HTML"));
}
BENCHMARK(BM_MakeRichText);

void BM_GetMultLineTextHeight(benchmark::State& State) {
    const char* Text = "The quick brown fox jumps over the lazy dog, again and again, until the line wraps.";
    for (auto _ : State)
        benchmark::DoNotOptimize(GetMultLineTextHeight(Text, 200, "Arial", -13, false, false, false, false, true));
}
BENCHMARK(BM_GetMultLineTextHeight);

void BM_SizedFont_TextWidth(benchmark::State& State) {
    // Opened once before the loop, so this shows the cost of measuring alone, at the same face and
    // size as the benchmark above.
    auto F = canvas::FontService().Open({"Arial", -13, false, false});
    for (auto _ : State)
        benchmark::DoNotOptimize(F->TextWidth(u"The quick brown fox jumps over the lazy dog"));
}
BENCHMARK(BM_SizedFont_TextWidth);

} // namespace
