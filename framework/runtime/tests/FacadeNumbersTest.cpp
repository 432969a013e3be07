/*
 * Fixes the text forms of integers, doubles and Currency in both directions, and the results of
 * the boolean and rounding helpers. Most tests walk a local table, and feeding one row to several
 * functions shows how they differ on bad text: the Try form returns false, the Def form gives its
 * fallback, and StrToInt and StrToFloat give zero. StrToInt64 and StrToCurr raise EConvertError
 * instead.
 */
#include <ombrel/runtime/FacadeNumbers.h>

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/NilValues.h>

namespace ombrel {
namespace {

// Hex is read as a 32-bit pattern, so $FFFFFFFF is -1, while the decimal 2147483648 is refused for
// passing INT32_MAX. Blanks are accepted before the number but not after it.
TEST(IntegerText, ReadsDecimalAndHexOrGivesZero) {
    struct Case {
        const char* Text;
        bool Ok;
        std::int32_t Value;
    } Cases[] = {
        {"12", true, 12},
        {"  -12", true, -12},
        {"+7", true, 7},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"$FFFFFFFF", true, -1},
        {"2147483647", true, INT32_MAX},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"$1FFFFFFFF", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {"12 ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"x1A", true, 26},
        {"1.5", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& C : Cases) {
        std::int32_t V = 99;
        EXPECT_EQ(TryStrToInt_(C.Text, V), C.Ok) << C.Text;
        // V is compared on success alone; the table makes no promise about what a failed call
        // leaves in it.
        if (C.Ok) {
            EXPECT_EQ(V, C.Value) << C.Text;
        }
        // Rows that fail carry Value 0, which is what StrToInt must return for them.
        EXPECT_EQ(StrToInt(C.Text), C.Value) << C.Text;
        // No row has the value -5, so the fallback cannot be mistaken for a number that was read
        // or for the zero of StrToInt.
        EXPECT_EQ(StrToIntDef(C.Text, -5), C.Ok ? C.Value : -5) << C.Text;
    }
}

TEST(IntegerText, Int64ReadsFullRangeAndRaises) {
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    // One above INT64_MAX, so it must give the fallback and not wrap to a negative number.
    EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
    try {
        StrToInt64("1x");
        FAIL();
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "'1x' is not a valid integer value");
    }
}

TEST(IntegerText, WritesDecimalAndHex) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    // The digit count is a minimum: -1 as a 32-bit integer needs eight digits even though two were
    // asked for, and as a 64-bit one sixteen.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
    EXPECT_EQ(IntToHex(std::int64_t(-1), 0), "FFFFFFFFFFFFFFFF");
}

// Values are rounded to 15 significant digits before the form is chosen. 0.1 + 0.2 loses its stray
// last digits and gives 0.3, and 999999999999999.9 rounds up to a sixteenth integer digit, which
// turns it into 1E15. On the small side 0.0001 is still written plainly and 0.00001 is not.
TEST(FloatText, GeneralFormWithFifteenDigits) {
    struct Case {
        double Value;
        const char* Text;
    } Cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-300, "1.5E-300"},
        {std::numeric_limits<double>::max(), "1.79769313486232E308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        {NilReal, "-1.17E38"},
        {999999999999999.9, "1E15"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(FloatToStr(C.Value), C.Text) << C.Text;
}

TEST(FloatText, OtherFormsOfFloatToStrF) {
    EXPECT_EQ(FloatToStrF(0.125, TFloatFormat::ffGeneral, 3, 3), "0.125");
    EXPECT_EQ(FloatToStrF(1.5, TFloatFormat::ffGeneral, 3, 3), "1.5");
    EXPECT_EQ(FloatToStrF(12345.0, TFloatFormat::ffGeneral, 3, 0), "1.23E4");
    EXPECT_EQ(FloatToStrF(12345.678, TFloatFormat::ffFixed, 15, 2), "12345.68");
    EXPECT_EQ(FloatToStrF(12345.678, TFloatFormat::ffNumber, 15, 1), "12,345.7");
    EXPECT_EQ(FloatToStrF(-999.996, TFloatFormat::ffNumber, 15, 2), "-1,000.00");
    // For ffExponent the first number counts all significant digits and the second the least
    // digits of the exponent: 4 and 2 give 0.000E+00.
    EXPECT_EQ(FloatToStrF(0.0, TFloatFormat::ffExponent, 4, 2), "0.000E+00");
    // Rounding 9.99 to two digits carries into a new place, so the exponent must rise from 0 to 1.
    EXPECT_EQ(FloatToStrF(9.99, TFloatFormat::ffExponent, 2, 0), "1.0E+1");
    // Too large for 15 digits, so the fixed form gives way to the exponent form.
    EXPECT_EQ(FloatToStrF(1e25, TFloatFormat::ffFixed, 15, 2), "1E25");
}

// The bit pattern pins the constant itself. The round trip shows that the short text reads back as
// the very same double, which a test for equality with NilReal depends on.
TEST(FloatText, NilRealRoundTrips) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(NilReal), 0xC7D6015857A4B80FULL);
    EXPECT_EQ(StrToFloat(FloatToStr(NilReal)), NilReal);
}

// Unlike the integer reader, this one accepts blanks on both sides. A number too small for a
// double reads as 0 and counts as a success, while one too large is refused.
TEST(FloatText, ReadsNumbersAndGivesZeroForOthers) {
    struct Case {
        const char* Text;
        bool Ok;
        double Value;
    } Cases[] = {
        {"1.5", true, 1.5},
        {" -2.25 ", true, -2.25},
        {"+3", true, 3},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1E20", true, 1e20},
        {"-1.17E38", true, NilReal},
        {"1e-400", true, 0},
        {"1,5", false, 0},
        {"", false, 0},
        {".", false, 0},
        {"1e", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1e400", false, 0},
        {"1 2", false, 0},
        {"--1", false, 0},
    };
    for (const auto& C : Cases) {
        double V = 99;
        EXPECT_EQ(TryStrToFloat(C.Text, V), C.Ok) << C.Text;
        EXPECT_EQ(StrToFloat(C.Text), C.Value) << C.Text;
    }
}

TEST(CurrencyText, ShortestGeneralFormAndBack) {
    struct Case {
        std::int64_t Scaled;
        const char* Text;
    } Cases[] = {
        {0, "0"},
        {10000, "1"},
        {125000, "12.5"},
        {-1, "-0.0001"},
        {INT64_MAX, "922337203685477.5807"},
        {INT64_MIN, "-922337203685477.5808"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(CurrToStr(Currency{C.Scaled}), C.Text);
        // The lowest value is read back in the Reads table below instead.
        if (C.Scaled != INT64_MIN) {
            EXPECT_EQ(StrToCurr(C.Text).Scaled, C.Scaled) << C.Text;
        }
    }
    // Exact decimal reading, halves to even.
    struct Read {
        // The smallest unit is 0.0001. 0.00005 is half a unit and goes to the even 0, 0.00015 is
        // one and a half and goes to 2, and -0.00006 is past the half and goes to -1.
        const char* Text;
        std::int64_t Scaled;
    } Reads[] = {{"0.00005", 0},
                 {"0.00015", 2},
                 {"-0.00006", -1},
                 {"1e-10", 0},
                 {"1.5e3", 15000000},
                 {" 12.34567 ", 123457},
                 {"-922337203685477.5808", INT64_MIN}};
    for (const auto& R : Reads)
        EXPECT_EQ(StrToCurr(R.Text).Scaled, R.Scaled) << R.Text;
    EXPECT_EQ(CurrToStrF(Currency{-12345678}, TFloatFormat::ffCurrency, 2), "($1,234.57)");
    EXPECT_EQ(CurrToStrF(Currency{12345678}, TFloatFormat::ffFixed, 0), "1235");
}

// 922337203685477.5808 is one unit above the highest Currency, though the same digits with a minus
// sign fit. 1e999999999999 has an exponent that must be refused without overflowing while it is
// read.
TEST(CurrencyText, RejectsTextsThatDoNotFit) {
    for (const char* Text : {"abc", "", "1e300", "922337203685478", "922337203685477.5808", "1e999999999999"}) {
        Currency C;
        EXPECT_FALSE(TryStrToCurr(Text, C)) << Text;
        EXPECT_THROW(StrToCurr(Text), EConvertError) << Text;
    }
    try {
        StrToCurr("x");
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "'x' is not a valid floating point value");
    }
}

TEST(Numbers, BooleansAndMaths) {
    EXPECT_TRUE(StrToBool("TRUE"));
    EXPECT_TRUE(StrToBool("true"));
    EXPECT_FALSE(StrToBool("1"));
    EXPECT_FALSE(StrToBool("yes"));
    EXPECT_EQ(BoolToStr(true), "True");
    EXPECT_EQ(BoolToStr(false), "False");
    // Sizes go up to a power of two: 5 becomes 8, while 1 and 4096 already are one and stay. Zero
    // stays zero.
    EXPECT_EQ(RoundUpMemorySize(0), 0u);
    EXPECT_EQ(RoundUpMemorySize(1), 1u);
    EXPECT_EQ(RoundUpMemorySize(5), 8u);
    EXPECT_EQ(RoundUpMemorySize(4096), 4096u);
    // A result outside 32 bits gives 0, and so does NaN. The range applies to the result, not the
    // input: 2147483647.9 truncates to INT32_MAX and fits, but Ceil(2147483647.5) would be
    // 2147483648 and gives 0.
    EXPECT_EQ(Trunc32(3e9), 0);
    EXPECT_EQ(Trunc32(-2.7), -2);
    EXPECT_EQ(Trunc32(2147483647.9), INT32_MAX);
    EXPECT_EQ(Trunc32(std::nan("")), 0);
    EXPECT_EQ(Ceil(-1.5), -1);
    EXPECT_EQ(Ceil(1.2), 2);
    EXPECT_EQ(Ceil(2147483647.5), 0);
    EXPECT_EQ(Floor(-1.5), -2);
    EXPECT_EQ(MaxReal(1, 2), 2);
    EXPECT_EQ(MinReal(1, 2), 1);
    EXPECT_EQ(Log2(8), 3);
    EXPECT_EQ(Power(2, 10), 1024);
}

} // namespace
} // namespace ombrel
