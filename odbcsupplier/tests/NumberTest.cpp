/*
 * Pins down how number texts from a database are brought to one spelling and how they are read as
 * 32-bit integers.
 */
#include <gtest/gtest.h>

#include "OdbcNumber.h"

namespace quillon {
namespace {

TEST(NormalizeNumberText, WritesNumbersTheOneWay) {
    // Zero loses its sign, exponents are written out and texts that are no number stay as given.
    // The 22-digit row keeps digits that a double would lose.
    const std::pair<const char*, const char*> cases[] = {
        {"2", "2"},
        {"2.00", "2"},
        {"1.50", "1.5"},
        {"1.5000000000", "1.5"},
        {"-0.250", "-0.25"},
        {"+7", "7"},
        {"007.10", "7.1"},
        {".5", "0.5"},
        {"-0.000", "0"},
        {"1.5E+1", "15"},
        {"2.5e-3", "0.0025"},
        {"abc", "abc"},
        {"", ""},
        {"12345678901234567890.10", "12345678901234567890.1"},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(NormalizeNumberText(given), expected) << given;
    }
}

TEST(ParseInteger32, ReadsIntegersAndRoundsDecimals) {
    EXPECT_EQ(ParseInteger32("42"), 42);
    EXPECT_EQ(ParseInteger32(" -7 "), -7);
    EXPECT_EQ(ParseInteger32("2.5"), 3);
    EXPECT_EQ(ParseInteger32("2147483647"), 2147483647);
    // One above the largest 32-bit value gives no result instead of wrapping round.
    EXPECT_EQ(ParseInteger32("2147483648"), std::nullopt);
    EXPECT_EQ(ParseInteger32("12abc"), std::nullopt);
    EXPECT_EQ(ParseInteger32(""), std::nullopt);
    EXPECT_EQ(ParseInteger32("nan"), std::nullopt);
}

} // namespace
} // namespace quillon
