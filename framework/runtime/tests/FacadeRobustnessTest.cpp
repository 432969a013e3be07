// Arbitrary texts through every reader and format interpreter: a clear error or a value,
// never a crash (run under the sanitizers).

#include <random>

#include <gtest/gtest.h>

#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>

namespace ombrel {
namespace {

// Gives 0 to 24 bytes drawn one at a time, so multi-byte letters are often torn apart.
std::string RandomText(std::mt19937& Rng) {
    // Holds format signs, digits and date letters beside bytes that break UTF-8: a lone
    // continuation byte, FF, and the start of an encoded surrogate.
    static constexpr std::string_view Alphabet = "%0123456789.:-*/ ,;#E+eTZdmyhnsztaAPMcG\"'\xC3\xA9\x80\xFF\xED\xA0";
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> Len(0, 24), Pick(0, Alphabet.size() - 1);
    std::string S;
    for (std::size_t N = Len(Rng); N > 0; --N)
        S += Alphabet[Pick(Rng)];
    return S;
}

// Swallows EConvertError alone; another exception type escapes and fails the test.
template <class Fn>
void Tolerate(Fn F) {
    try {
        F();
    } catch (const EConvertError&) {
    }
}

TEST(Robustness, ArbitraryTextsGiveValuesOrConversionErrors) {
    // A fixed seed makes a failing run repeatable.
    std::mt19937 Rng(20151207);
    for (int I = 0; I < 3000; ++I) {
        const std::string S = RandomText(Rng);
        Tolerate([&] { Format(S, {1, "x", 1.5, Currency{5}, std::int64_t(-7)}); });
        Tolerate([&] { FormatDateTime(S, 42345.5); });
        Tolerate([&] { StrToDateTime(S); });
        Tolerate([&] { StrToTime(S); });
        Tolerate([&] { RFC822StrToDateTime(S); });
        Tolerate([&] { StrToCurr(S); });
        Tolerate([&] { StrToInt64(S); });
        // From here on the calls stand outside Tolerate: these functions must accept whatever text
        // they get without raising, so an EConvertError from one of them fails the test.
        FormatFloat(S, -1234.5678);
        FormatCurr(S, Currency{-12345678});
        StrToInt(S);
        StrToFloat(S);
        XMLToDateTime(S);
        XMLToTime(S);
        Utf8ToWideString(S);
        WideStringToUtf8(AnsiStringToWideString(S, "utf-8", false));
        AnsiUpperCase(S);
        AnsiCompareText(S, "abc");
        Utf8Truncate(S, 5);
        GetCharsetCodepage(S);
    }
}

} // namespace
} // namespace ombrel
