/*
 * Checks the text that number masks give, for doubles through FormatFloat and for scaled Currency
 * values through FormatCurr. A row pairs a mask and a value with the exact text wanted, so a
 * further mask rule can be covered by one more row.
 */
#include <ombrel/runtime/FacadeNumbers.h>

#include <limits>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// The section for zero is chosen after rounding: 0.04 under 0.0;(0.0);zero rounds to 0.0 and so
// gives zero. An empty second section falls back to the first with a minus sign, as -2.0 shows.
TEST(FormatFloat, Masks) {
    struct Case {
        const char* Mask;
        double Value;
        const char* Text;
    } Cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0", 999.5, "1,000"},
        {"0.00", -0.5, "-0.50"},
        {"0.00", -0.001, "0.00"},
        {"#.##", 0.5, ".5"},
        {"0.###", 1.5, "1.5"},
        {"0.###", 2.0, "2"},
        {"000", 5, "005"},
        {"#", 0, ""},
        {"0", 1e20, "100000000000000000000"},
        {".00", 12.5, "12.50"},
        {"0-00", 123, "1-23"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0e-0", 0.00012, "1.2e-4"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.0;(0.0);zero", -1.25, "(1.3)"},
        {"0.0;(0.0);zero", 0, "zero"},
        {"0.0;(0.0);zero", 0.04, "zero"},
        {"0.0;;zero", -2, "-2.0"},
        {"\"$\"#,##0", 1234, "$1,234"},
        {"'#'0 \"a;b\"", 7, "#7 a;b"},
        {"", 1.5, "1.5"},
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FormatFloat(C.Mask, C.Value), C.Text) << C.Mask << " " << C.Value;
}

TEST(FormatFloat, CurrencyMasksUseExactDigits) {
    // Scaled counts ten-thousandths, so 12345678 stands for 1234.5678 and rounds to 1,234.57.
    EXPECT_EQ(FormatCurr("#,##0.00", Currency{12345678}), "1,234.57");
    // These 19 digits are more than a double can hold, so going through one would change the last
    // of them.
    EXPECT_EQ(FormatCurr("0.0000", Currency{INT64_MAX}), "922337203685477.5807");
    EXPECT_EQ(FormatCurr("", Currency{-5}), "-0.0005");
}

} // namespace
} // namespace ombrel
