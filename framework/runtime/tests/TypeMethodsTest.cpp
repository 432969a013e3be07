/*
 * Checks free functions over strings, integers, locale formatting and exception creation, and a
 * timer that can be started more than once, by comparing their results with literal values. Each
 * test builds its own data, so the order of the tests does not matter. String positions count from
 * one, which leaves zero free to mean "not found". The timer test alone depends on real time: it
 * sleeps and then puts bounds on what was measured.
 */
#include "text/TypeMethods.h"

#include <thread>

#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>
#include "logging/Profiling.h"

namespace ombrel {
namespace {

TEST(StringMethods, CompareWithoutCaseOfAsciiLetters) {
    EXPECT_TRUE(String_Equals("abc", "ABC"));
    EXPECT_FALSE(String_Equals("abc", "abcd"));
    // Case changes touch ASCII letters: the two UTF-8 bytes of the accented letter pass through as
    // they are.
    EXPECT_EQ(String_ToUpper("ab\xC3\xA9"), "AB\xC3\xA9");
    EXPECT_EQ(String_ToLower("AB"), "ab");
    // The length counts bytes, so one accented letter in UTF-8 gives 2.
    EXPECT_EQ(String_Length("\xC3\xA9"), 2);
    EXPECT_TRUE(String_StartsWith("Hello", "hE"));
    EXPECT_FALSE(String_StartsWith("He", "Hello"));
    // From position 3 of a text exactly 2 + length of the part: its end is compared.
    EXPECT_TRUE(String_StartsWith("abXYZ", "xyz", 3));
    // From position 3 two bytes are left, fewer than the three of the part, so the answer is false
    // without reading past the end.
    EXPECT_FALSE(String_StartsWith("abXY", "xyz", 3));
    EXPECT_TRUE(String_EndsWith("file.PNG", ".png"));
    EXPECT_TRUE(String_EndsWith("abc", ""));
    EXPECT_FALSE(String_EndsWith("c", "abc"));
    EXPECT_TRUE(String_IsEmpty(""));
    EXPECT_FALSE(String_IsEmpty(" "));
}

TEST(StringMethods, PositionsAreOneBased) {
    EXPECT_EQ(String_SubString("abcdef", 2, 3), "bcd");
    EXPECT_EQ(String_SubString("abcdef", 5, 10), "ef");
    // A start of 0 is taken as 1 and the count stays whole: two characters come back, not one.
    EXPECT_EQ(String_SubString("abcdef", 0, 2), "ab");
    EXPECT_EQ(String_SubString("abcdef", 7, 1), "");
    EXPECT_EQ(String_SubString("abcdef", 2, -1), "");
    EXPECT_EQ(String_IndexOf("abcabc", "c"), 3);
    EXPECT_EQ(String_IndexOf("abcabc", "c", 4), 6);
    EXPECT_EQ(String_IndexOf("abcabc", "C"), 0);
    // Unlike SubString, a search from position 0 finds nothing, although "a" stands at position 1.
    EXPECT_EQ(String_IndexOf("abc", "a", 0), 0);
    EXPECT_EQ(String_Trim(" \ta b\r\n"), "a b");
}

TEST(IntegerMethods, ParseAndRaise) {
    EXPECT_EQ(Integer_ToString(-5), "-5");
    EXPECT_EQ(Word_ToString(65535), "65535");
    std::int32_t V = 0;
    EXPECT_TRUE(Integer_TryParse("$1F", V));
    EXPECT_EQ(V, 31);
    EXPECT_FALSE(Integer_TryParse("12x", V));
    EXPECT_EQ(String_ToInteger(" 42"), 42);
    try {
        Integer_FromString("12x");
        FAIL();
    } catch (const EConvertError& E) {
        EXPECT_STREQ(E.what(), "12x is not a valid Integer value.");
    }
}

TEST(ToLocaleString, WithoutALocale) {
    EXPECT_EQ(Extended_ToLocaleString(1234.567, "#,##0.0"), "1,234.6");
    EXPECT_EQ(Extended_ToLocaleString(0.5, ""), "0.5");
    // Currency holds ten-thousandths in an integer: 15000 is 1.5.
    EXPECT_EQ(Currency_ToLocaleString(Currency{15000}, "0.00"), "1.50");
    const TDateTime T = EncodeDate(2015, 3, 7) + EncodeTime(14, 5, 9, 0);
    struct Case {
        const char* Format;
        int Mode;
        const char* Text;
    } Cases[] = {
        {"g", 1, "3/7/2015"},       {"g", 2, "14:05"},
        {"d", 0, "7/3/2015 14:05"}, {"D", 3, "Saturday, 7 Mar 2015 02:05:09 PM"},
        {"G", 1, "7 Mar 2015"},     {"G", 2, "02:05 PM"},
        {"yyyy", 1, "2015"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TDateTime_ToLocaleString(T, C.Format, 0, C.Mode), C.Text) << C.Format;
    // An offset of 120 minutes is taken off the time: 14:05 becomes 12:05.
    EXPECT_EQ(TDateTime_ToLocaleString(T, "g", 120, 2), "12:05");
}

TEST(ExceptionMethods, CreateFmtFormatsWithoutRaising) {
    Exception E = Exception_CreateFmt("%s failed with %d", {"Load", 5});
    EXPECT_EQ(E.Message(), "Load failed with 5");
    EXPECT_STREQ(E.ClassName(), "Exception");
}

TEST(Stopwatch, NestedStartsCountTheTimeOnce) {
    TTimer Timer("request");
    Timer.Start();
    Timer.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Timer.Stop();
    // Two starts need two stops; after the first one the timer still runs.
    EXPECT_TRUE(Timer.Active);
    Timer.Stop();
    EXPECT_FALSE(Timer.Active);
    EXPECT_EQ(Timer.CallCount, 2);
    EXPECT_EQ(Timer.RefCount, 0);
    const std::int64_t Once = Timer.TotalCount;
    // A fiftieth of the ticks in a second is 20 ms, the length of the sleep. It is a lower bound,
    // as a sleep may last longer.
    EXPECT_GE(Once, PerformanceFrequency() / 50);
    double Seconds = std::stod(Timer.GetElapsedTime());
    EXPECT_GE(Seconds, 0.019);
    EXPECT_LT(Seconds, 5.0);
    Timer.ResetTimer();
    EXPECT_EQ(Timer.TotalCount, 0);
    EXPECT_EQ(Timer.CallCount, 0);
    EXPECT_EQ(Timer.GetElapsedTime(), "0");
}

} // namespace
} // namespace ombrel
