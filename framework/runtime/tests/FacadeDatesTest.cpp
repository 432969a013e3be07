/*
 * Exercises the conversions between date values, calendar fields and text. A value counts days
 * from 30 December 1899, with the time of day as its fraction, so expected results can be written
 * as plain sums of an encoded date and an encoded time. Offsets are in minutes and work in
 * opposite directions: formatting subtracts them and reading adds them. Impossible fields,
 * unreadable texts and values outside the years 1 to 9999 raise EConvertError. A few tests depend
 * on the current date, because missing or two-digit years are completed from it.
 */
#include <ombrel/runtime/FacadeDates.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>

namespace ombrel {
namespace {

// Adding the time is right only from day 0 onwards, which holds for the dates used here. Before
// that the fraction counts without its sign, so a time would have to be subtracted.
TDateTime At(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
    return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, Ms);
}

TEST(DateValues, EncodeAndDecodeOnTheCalendar) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    // 31 December 1899 is day 1, so the new year starts with 2.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2015, 12, 7), 42345);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);

    int Y, M, D, H, Mi, S, Ms;
    DecodeDate(At(2000, 2, 29, 23, 59, 59, 999), Y, M, D);
    DecodeTime(At(2000, 2, 29, 23, 59, 59, 999), H, Mi, S, Ms);
    EXPECT_EQ((std::array{Y, M, D, H, Mi, S, Ms}), (std::array{2000, 2, 29, 23, 59, 59, 999}));
    // A negative value holds its time of day without sign.
    DecodeDate(-1.25, Y, M, D);
    // The whole part, -1, is 29 December 1899, and the fraction 0.25 is six o'clock in the
    // morning.
    DecodeTime(-1.25, H, Mi, S, Ms);
    EXPECT_EQ((std::array{Y, M, D, H}), (std::array{1899, 12, 29, 6}));
}

TEST(DateValues, ImpossibleDatesRaise) {
    for (auto [Y, M, D] :
         {std::array{2015, 2, 29}, {0, 1, 1}, {10000, 1, 1}, {2015, 13, 1}, {2015, 0, 1}, {2015, 4, 31}})
        EXPECT_THROW(EncodeDate(Y, M, D), EConvertError) << Y << "-" << M << "-" << D;
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    int Y, M, D;
    // 2958466 is one day past 31 December 9999, and -693595 lies before the first day of year 1.
    // NaN is listed because it compares false with both limits and needs its own care.
    for (double Bad : {1e300, -1e300, 2958466.0, -693595.0, std::nan("")})
        EXPECT_THROW(DecodeDate(Bad, Y, M, D), EConvertError) << Bad;
}

TEST(DateValues, WeekDayAndHour) {
    // The week starts with Monday as 1 and ends with Sunday as 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2015, 12, 7)), 1); // Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(2015, 12, 13)), 7);
    EXPECT_EQ(GetHour(At(2015, 12, 7, 13, 45)), 13);
}

TEST(FormatDateTime, Letters) {
    // The 50 milliseconds tell the two forms apart: zzz pads to "050" and z gives "50". The
    // afternoon hour does the same for the 12-hour and 24-hour clocks.
    const TDateTime T = At(2015, 12, 7, 13, 45, 9, 50);
    struct Case {
        const char* Fmt;
        const char* Text;
    } Cases[] = {
        {"yyyy-mm-dd hh:nn:ss.zzz", "2015-12-07 13:45:09.050"},
        {"yy/m/d h:n:s.z", "15/12/7 13:45:9.50"},
        {"hh:mm", "13:45"},
        {"hh\"h\" mm", "13h 45"},
        {"dd mm", "07 12"},
        {"mmm mmmm ddd dddd", "Dec December Mon Monday"},
        {"ddddd", "07/12/2015"},
        {"dddddd", "Mon, 07 Dec 2015"},
        {"c", "07/12/2015 01:45:09 PM"},
        {"t|tt", "13:45|01:45:09 PM"},
        {"h:nn am/pm", "1:45 pm"},
        {"h:nn A/P", "1:45 P"},
        {"hh:nn AMPM", "01:45 PM"},
        {"aaa aaaa", "Mon Monday"},
        {"'yyyy' \"mm\"", "yyyy mm"},
        {"yyyy\"T\"hh", "2015T13"},
        {"", "07/12/2015 01:45:09 PM"},
        {"x", "x"},
    };
    // The letters mm mean minutes right after an hour, even with quoted text between them, and the
    // month elsewhere: "hh:mm" gives 13:45 but "dd mm" gives 07 12. An am/pm mark later in the
    // format turns the hour before it into 12-hour form. An empty format works like "c".
    for (const auto& C : Cases)
        EXPECT_EQ(FormatDateTime(C.Fmt, T), C.Text) << C.Fmt;
    // At midnight exactly, "c" leaves the time out.
    EXPECT_EQ(FormatDateTime("c", EncodeDate(2015, 12, 7)), "07/12/2015");
    // Both hour 0 and hour 12 are written as 12; only the mark tells them apart.
    EXPECT_EQ(FormatDateTime("hh AMPM", At(2015, 12, 7, 0, 5)), "12 AM");
    EXPECT_EQ(FormatDateTime("hh AMPM", At(2015, 12, 7, 12, 5)), "12 PM");
}

TEST(FormatDateTime, SubtractsTheOffset) {
    // 0.5 is noon, and 60 minutes less is 11:00. A negative offset moves forward: midnight with
    // -90 becomes 01:30.
    EXPECT_EQ(FormatDateTime("hh:nn", 0.5, 60), "11:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", EncodeDate(2015, 12, 7), -90), "2015-12-07 01:30");
    EXPECT_EQ(DateTimeToStr(At(2015, 12, 7, 10), 0), "07/12/2015 10:00:00 AM");
    EXPECT_EQ(TimeToStr(At(2015, 12, 7, 10), 120), "08:00:00 AM");
    EXPECT_EQ(DateToStr(At(2015, 12, 7, 10)), "07/12/2015");
}

TEST(FormatDateTime, OutOfRangeValueRaises) {
    EXPECT_THROW(FormatDateTime("yyyy", 1e20), EConvertError);
    // Quoted text needs no calendar field, so the value is not decoded and its range does not
    // matter.
    EXPECT_EQ(FormatDateTime("\"fixed\"", 1e20), "fixed");
}

TEST(StrToDateTime, ReadsDayFirstDatesAndTimes) {
    struct Case {
        const char* Text;
        TDateTime Value;
    } Cases[] = {
        {"07/12/2015", At(2015, 12, 7)},
        {"7/12/2015 10:00", At(2015, 12, 7, 10)},
        {"07/12/2015 10:00:30", At(2015, 12, 7, 10, 0, 30)},
        {"07/12/2015 1:15:00 PM", At(2015, 12, 7, 13, 15)},
        {"07/12/2015 12:15 am", At(2015, 12, 7, 0, 15)},
        {"2015/12/07 10:00:00", At(2015, 12, 7, 10)},
        {" 07 / 12 / 2015 ", At(2015, 12, 7)},
        {"10:30", At(1899, 12, 30, 10, 30)},
        {"10 PM", EncodeTime(22, 0, 0, 0)},
        {"Mon, 07 Dec 2015 10:00:00 GMT", At(2015, 12, 7, 10)},
    };
    // The day comes first unless the text starts with a four-digit year. A time without a date
    // falls on day 0, and a bare hour is accepted when AM or PM follows it.
    for (const auto& C : Cases)
        EXPECT_DOUBLE_EQ(StrToDateTime(C.Text, 0), C.Value) << C.Text;
    // The offset is added on reading, so 10:00 with 60 becomes 11:00.
    EXPECT_DOUBLE_EQ(StrToDateTime("07/12/2015 10:00", 60), At(2015, 12, 7, 11));
}

TEST(StrToDateTime, RejectsWhatIsNoDate) {
    for (const char* Text : {"", "x", "31/02/2015", "07/12/2015 25:00", "07-12-2015", "07/12/2015 10:00 x", "13 PM",
                             "1234567890123/1/1", "07/12", "0 AM"}) {
        if (std::string_view(Text) == "07/12")
            continue; // day and month of the current year
        try {
            StrToDateTime(Text);
            ADD_FAILURE() << Text;
        } catch (const EConvertError& E) {
            // The message quotes the whole text as it was given, which for an empty one leaves
            // just the two quotes.
            EXPECT_EQ(E.Message(), "'" + std::string(Text) + "' is not a valid date and time");
        }
    }
    int Y, M, D, Cy, Cm, Cd;
    DecodeDate(StrToDateTime("07/12"), Y, M, D);
    DecodeDate(Now(), Cy, Cm, Cd);
    EXPECT_EQ((std::array{Y, M, D}), (std::array{Cy, 12, 7}));
}

// The century is chosen so that the year lies near the current one. If that is 2030, "31" is read
// as 2031, while "90" would be 60 years ahead and becomes 1990.
TEST(StrToDateTime, TwoDigitYearsStayWithinFiftyYears) {
    int Y, M, D, Current, Cm, Cd;
    DecodeDate(Now(), Current, Cm, Cd);
    DecodeDate(StrToDateTime("01/01/" + std::to_string((Current + 1) % 100)), Y, M, D);
    EXPECT_EQ(Y, Current + 1);
    DecodeDate(StrToDateTime("01/01/" + std::to_string((Current + 60) % 100)), Y, M, D);
    EXPECT_EQ(Y, Current + 60 - 100);
}

TEST(StrToTime, ReadsTimesAndAddsTheOffset) {
    EXPECT_DOUBLE_EQ(StrToTime("10:00:00", 0), EncodeTime(10, 0, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("10:00", -60), EncodeTime(9, 0, 0, 0));
    // The digits after the point are a count of milliseconds, not a decimal fraction: ".5" is 5
    // ms, not half a second.
    EXPECT_DOUBLE_EQ(StrToTime("10:00:01.5"), EncodeTime(10, 0, 1, 5));
    // A single number is not enough for a time; at least hours and minutes are needed.
    EXPECT_THROW(StrToTime("10"), EConvertError);
    EXPECT_THROW(StrToTime("10:61"), EConvertError);
}

TEST(RFC822, ReadsDatesAndRejectsOthers) {
    EXPECT_DOUBLE_EQ(RFC822StrToDateTime("Sun, 06 Nov 1994 08:49:37 GMT"), At(1994, 11, 6, 8, 49, 37));
    // Weekday, seconds and zone may be left out, and the month's case does not matter. A numeric
    // zone such as +0100 is refused, as are a missing time and a day the month does not have.
    EXPECT_DOUBLE_EQ(RFC822StrToDateTime("6 nov 1994 08:49"), At(1994, 11, 6, 8, 49));
    for (const char* Text : {"Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                             "Sun, 06 Nov 1994 08:49:37 +0100", "Sun, 06 Nov 1994 GMT", ""})
        EXPECT_THROW(RFC822StrToDateTime(Text), EConvertError) << Text;
    EXPECT_EQ(GetMonthNumber("DEC"), 12);
    EXPECT_EQ(GetMonthNumber("jan"), 1);
    // Only the exact three-letter name counts; anything else gives 0.
    EXPECT_EQ(GetMonthNumber("Janu"), 0);
}

TEST(Clock, NowFollowsTheLocalOffset) {
    TDateTime Utc = UTCNow();
    TDateTime Local = Now();
    // A day has 1440 minutes, so the difference is the local offset in minutes, positive where
    // local time is ahead. One minute of slack covers the moment between the two readings.
    EXPECT_NEAR((Local - Utc) * 1440, TimeZoneBias(), 1.0);
    std::time_t T = std::time(nullptr);
    // 25569 is the day number of 1 January 1970, where time_t starts. Two seconds are allowed
    // because time_t drops the fraction and is read a little later.
    EXPECT_NEAR(Utc, 25569.0 + static_cast<double>(T) / 86400, 2.0 / 86400);
    EXPECT_EQ(Date(), std::floor(Local));
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}

} // namespace
} // namespace ombrel
