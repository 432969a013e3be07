// Facade formatting and UTF-8 conversions against the standard library's nearest equivalents.

#include <benchmark/benchmark.h>

#include <charconv>
#include <codecvt>
#include <locale>
#include <cstdio>
#include <string>

#include <ombrel/runtime/Facade.h>

namespace {

using namespace ombrel;

// Times turning numbers into text, filling a format template and converting between UTF-8 and
// UTF-16, with a standard library counterpart next to each facade call. Inputs are prepared before
// the timed loop, and each result goes through DoNotOptimize so that the compiler cannot drop the
// work. The floating-point benchmarks walk this table with I++ % 8, so the divisor must match its
// eight entries.
const double Values[] = {0.1, 1234.5678, -1.17E38, 3.14159265358979, 1e-7, 42.0, 98765.4321, 2.5e15};

void BM_FloatToStr(benchmark::State& State) {
    std::size_t I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FloatToStr(Values[I++ % 8]));
}
BENCHMARK(BM_FloatToStr);

void BM_Snprintf_g15(benchmark::State& State) {
    std::size_t I = 0;
    char Buf[40];
    for (auto _ : State) {
        // Fifteen significant digits at most, with trailing zeros dropped: 42.0 gives "42" and
        // 1e-7 gives "1e-07".
        int N = std::snprintf(Buf, sizeof Buf, "%.15g", Values[I++ % 8]);
        // Building the string is part of the measured cost, here and in the to_chars benchmark.
        benchmark::DoNotOptimize(std::string(Buf, N));
    }
}
BENCHMARK(BM_Snprintf_g15);

void BM_ToChars_Shortest(benchmark::State& State) {
    std::size_t I = 0;
    char Buf[40];
    for (auto _ : State) {
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // double, at most 24 characters. It adds no terminator, so the string must end at R.ptr.
        auto R = std::to_chars(Buf, Buf + sizeof Buf, Values[I++ % 8]);
        benchmark::DoNotOptimize(std::string(Buf, R.ptr));
    }
}
BENCHMARK(BM_ToChars_Shortest);

void BM_Format(benchmark::State& State) {
    const std::string Name = "resistor";
    int I = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(Format("Item %s #%d costs %.2f (%5d)", {Name, I++, 12.345, 77}));
}
BENCHMARK(BM_Format);

void BM_Snprintf_Format(benchmark::State& State) {
    const std::string Name = "resistor";
    int I = 0;
    char Buf[128];
    for (auto _ : State) {
        int N = std::snprintf(Buf, sizeof Buf, "Item %s #%d costs %.2f (%5d)", Name.c_str(), I++, 12.345, 77);
        benchmark::DoNotOptimize(std::string(Buf, N));
    }
}
BENCHMARK(BM_Snprintf_Format);

void BM_IntToStr(benchmark::State& State) {
    // BM_StdToString starts from the same value, so both convert equally long numbers.
    std::int64_t I = 123456;
    for (auto _ : State)
        benchmark::DoNotOptimize(IntToStr(I++));
}
BENCHMARK(BM_IntToStr);

void BM_StdToString(benchmark::State& State) {
    std::int64_t I = 123456;
    for (auto _ : State)
        benchmark::DoNotOptimize(std::to_string(I++));
}
BENCHMARK(BM_StdToString);

// One repetition is 25 UTF-16 units, the emoji taking two as a surrogate pair, and 29 UTF-8 bytes.
// Forty of them make 1000 units, or 2000 bytes, against 1160 bytes of UTF-8.
std::u16string SampleWide() {
    std::u16string S;
    for (int I = 0; I < 40; ++I)
        S += u"Part 10 k\u03A9 r\u00E9sistance \U0001F600 ";
    return S;
}

void BM_WideStringToUtf8(benchmark::State& State) {
    const std::u16string S = SampleWide();
    for (auto _ : State)
        benchmark::DoNotOptimize(WideStringToUtf8(S));
    // Throughput counts the input, two bytes per UTF-16 unit.
    State.SetBytesProcessed(State.iterations() * S.size() * 2);
}
BENCHMARK(BM_WideStringToUtf8);

void BM_Utf8ToWideString(benchmark::State& State) {
    const std::string S = WideStringToUtf8(SampleWide());
    for (auto _ : State)
        benchmark::DoNotOptimize(Utf8ToWideString(S));
    // Here the input is UTF-8, so a pass counts 1160 bytes, not 2000; compare MB/s only within one
    // direction.
    State.SetBytesProcessed(State.iterations() * S.size());
}
BENCHMARK(BM_Utf8ToWideString);

// The standard library's (deprecated) UTF-8 <-> UTF-16 converter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void BM_Codecvt_ToUtf8(benchmark::State& State) {
    const std::u16string S = SampleWide();
    // Built once outside the loop, so its set-up is not timed.
    std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> Cv;
    for (auto _ : State)
        benchmark::DoNotOptimize(Cv.to_bytes(S));
    State.SetBytesProcessed(State.iterations() * S.size() * 2);
}
BENCHMARK(BM_Codecvt_ToUtf8);

void BM_Codecvt_FromUtf8(benchmark::State& State) {
    std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> Cv;
    const std::string S = Cv.to_bytes(SampleWide());
    for (auto _ : State)
        benchmark::DoNotOptimize(Cv.from_bytes(S));
    State.SetBytesProcessed(State.iterations() * S.size());
}
BENCHMARK(BM_Codecvt_FromUtf8);
#pragma GCC diagnostic pop

} // namespace
