/*
 * Checks the conversions between database values and their text. Currency is a 64-bit count of
 * ten-thousandths and must match exactly in both directions, while dates and times are compared as
 * ISO text or, when read back, within a small tolerance. Unreadable currency text gives 0, whereas
 * an unreadable date or time gives a null value.
 */
#include <ombrel/dbc/DbcValueText.h>

#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {
namespace {

TEST(DbcValueTextTest, CurrencyTextIsExactBothWays) {
    struct Case {
        const char* Text;
        std::int64_t Scaled;
        const char* Written;
    };
    // Digits after the fourth decimal are cut, not rounded: 1.23456789 gives 12345, where rounding
    // would give 12346.
    const Case Cases[] = {{"0", 0, "0.0000"},
                          {"12.34", 123400, "12.3400"},
                          {"-12.3456", -123456, "-12.3456"},
                          {"-0.0001", -1, "-0.0001"},
                          {"922337203685477.5807", INT64_MAX, "922337203685477.5807"},
                          {"1.23456789", 12345, "1.2345"},
                          {"7.", 70000, "7.0000"},
                          {"", 0, "0.0000"},
                          {"abc", 0, "0.0000"}};
    for (const Case& C : Cases) {
        EXPECT_EQ(DbcCurrencyFromText(C.Text), C.Scaled) << C.Text;
        EXPECT_EQ(DbcCurrencyText(C.Scaled), C.Written) << C.Text;
    }
    // The lowest value has no positive counterpart in 64 bits, so plain negation to drop the sign
    // would overflow.
    EXPECT_EQ(DbcCurrencyText(INT64_MIN), "-922337203685477.5808");
}

std::string Iso(const TDbcValue& Value) { return DbcTimePartsText(DbcTimePartsFromValue(Value), Value.Type); }

TEST(DbcValueTextTest, DateTimeValuesAsIsoTextAndBack) {
    TDateTime When = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 123);
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(When)), "2024-03-05T14:07:09.123");
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(When, TDbcType::Date)), "2024-03-05");
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(When, TDbcType::Time)), "14:07:09.123");
    // Just below midnight rounds up into the next day, not to 24:00:00.
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(EncodeDate(2024, 3, 5) + 0.9999999999)), "2024-03-06T00:00:00.000");
    // Before 1899-12-30 the time of day is the fraction without its sign.
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(-1.25)), "1899-12-29T06:00:00.000");
    // With no whole day the minus sign stays with the time; at -1.25 only the fraction, 6 hours,
    // is written.
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(-0.25, TDbcType::Time)), "-06:00:00.000");
    EXPECT_EQ(Iso(TDbcValue::FromDateTime(-1.25, TDbcType::Time)), "06:00:00.000");
    // And back from text, as text protocols send them.
    struct Case {
        const char* Text;
        TDbcType Type;
        double Value; // -1: null
    };
    // A Time may exceed a day or be negative: -30:00:00 is 30 / 24 days below zero, that is -1.25.
    const Case Cases[] = {{"2024-03-05 14:07:09.123", TDbcType::DateTime, When},
                          {"2024-03-05T14:07:09.123456", TDbcType::DateTime, When + 0.000456 / 86400},
                          {"2024-03-05", TDbcType::DateTime, EncodeDate(2024, 3, 5)},
                          {"2024-03-05", TDbcType::Date, EncodeDate(2024, 3, 5)},
                          {"2024-03-05 10:00:00", TDbcType::Date, EncodeDate(2024, 3, 5)},
                          {"-30:00:00", TDbcType::Time, -1.25},
                          {"838:59:59", TDbcType::Time, (838 * 3600 + 59 * 60 + 59) / 86400.0},
                          {"0000-00-00 00:00:00", TDbcType::DateTime, -1},
                          {"2024-02-30", TDbcType::Date, -1},
                          {"2024-03-05 14:07", TDbcType::DateTime, -1},
                          {"2024-03-05x", TDbcType::Date, -1},
                          {"", TDbcType::Time, -1},
                          {"garbage", TDbcType::DateTime, -1}};
    for (const Case& C : Cases) {
        TDbcValue V = DbcValueFromText(C.Text, C.Type);
        EXPECT_EQ(V.IsNull, C.Value == -1) << C.Text;
        if (C.Value != -1) {
            // The tolerance is about 86 microseconds, so losing the 456 microseconds of the second
            // case would still be noticed.
            EXPECT_NEAR(V.Float, C.Value, 1e-9) << C.Text;
        }
    }
}

} // namespace
} // namespace ombrel
