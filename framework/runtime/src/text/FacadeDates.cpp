// Date-time values: encoding and decoding on the civil calendar, and the clock.

#include <ombrel/runtime/FacadeDates.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/Exception.h>

#include "DateParts.h"

namespace ombrel {
namespace {

using namespace std::chrono;

// 30 December 1899 counted from 1 January 1970.
constexpr int EpochShift = 25569;
// The lower bound is a valid day, the upper bound is the first day that is no longer valid.
constexpr double MinDateTime = -693593.0;      // 1 January 0001
constexpr double MaxDateTimeLimit = 2958466.0; // 1 January 10000

// sys_days counts from 1 January 1970, which is day 25569 here, so that day maps to 0.
sys_days DaysToSys(std::int64_t Days) { return sys_days{days{Days - EpochShift}}; }

} // namespace

namespace detail {

// Splits a value after rounding it to whole milliseconds. Below zero the fraction still counts
// forward within its day: -1.25 is -108000000 ms, which truncates to day -1 with remainder
// -21600000, and the sign is dropped to give 06:00 on 29 December 1899.
DateTimeParts DecodeParts(TDateTime Value) {
    // The negated form also rejects NaN, and the check keeps llround within range. One extra day
    // is allowed below because the times of the first day lie between -693593 and -693594.
    if (!(Value > MinDateTime - 1 && Value < MaxDateTimeLimit))
        throw EConvertError("Invalid argument to date decode");
    std::int64_t Ms = std::llround(Value * MSecsPerDay);
    std::int64_t Days = Ms / MSecsPerDay;
    std::int64_t Time = Ms % MSecsPerDay;
    if (Time < 0)
        Time = -Time;
    // Rounding can carry a value just inside the first check over to a day outside the range, so
    // the day is tested again.
    if (Days < MinDateTime || Days >= MaxDateTimeLimit)
        throw EConvertError("Invalid argument to date decode");
    sys_days Sys = DaysToSys(Days);
    year_month_day Ymd{Sys};
    DateTimeParts P;
    P.Year = static_cast<int>(Ymd.year());
    P.Month = static_cast<int>(static_cast<unsigned>(Ymd.month()));
    P.Day = static_cast<int>(static_cast<unsigned>(Ymd.day()));
    // chrono numbers the days from Sunday as 0 to Saturday as 6.
    P.WeekDay = static_cast<int>(weekday{Sys}.c_encoding());
    P.Hour = static_cast<int>(Time / 3600000);
    P.Min = static_cast<int>(Time / 60000 % 60);
    P.Sec = static_cast<int>(Time / 1000 % 60);
    P.MSec = static_cast<int>(Time % 1000);
    return P;
}

} // namespace detail

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value) {
    // Must come before the casts, since a negative month or day would turn into a large unsigned
    // number. ok() then rejects days the month lacks, such as 31 April. Value is left untouched on
    // failure.
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > 31)
        return false;
    year_month_day Ymd{year{Year}, month{static_cast<unsigned>(Month)}, day{static_cast<unsigned>(Day)}};
    if (!Ymd.ok())
        return false;
    Value = static_cast<double>(sys_days{Ymd}.time_since_epoch().count() + EpochShift);
    return true;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value) {
    if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 || MSec > 999)
        return false;
    // The largest sum, for 23:59:59.999, is 86399999, so it fits an int and the result stays below
    // 1. 06:00 gives 21600000 and thus 0.25.
    Value = static_cast<double>(((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / detail::MSecsPerDay;
    return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
    TDateTime V;
    if (!TryEncodeDate(Year, Month, Day, V))
        throw EConvertError("Invalid argument to date encode");
    return V;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
    TDateTime V;
    if (!TryEncodeTime(Hour, Min, Sec, MSec, V))
        throw EConvertError("Invalid argument to time encode");
    return V;
}

// Shares its rounding with DecodeTime, so a value that rounds up to midnight gives the next day
// here and hour 0 there.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
    auto P = detail::DecodeParts(Value);
    Year = P.Year;
    Month = P.Month;
    Day = P.Day;
}

void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec) {
    auto P = detail::DecodeParts(Value);
    Hour = P.Hour;
    Min = P.Min;
    Sec = P.Sec;
    MSec = P.MSec;
}

namespace {

TDateTime FromUnixMs(std::int64_t Ms) {
    std::int64_t Days = Ms / detail::MSecsPerDay;
    std::int64_t Rest = Ms % detail::MSecsPerDay;
    return static_cast<double>(Days + EpochShift) + static_cast<double>(Rest) / detail::MSecsPerDay;
}

std::int64_t UnixMsNow() { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); }

// Minutes to add to UTC to get local time, positive east of Greenwich, with daylight saving as it
// applies at T.
int BiasAt(std::time_t T) {
    std::tm Local{};
    localtime_r(&T, &Local);
    return static_cast<int>(Local.tm_gmtoff / 60);
}

} // namespace

TDateTime SystemUTCNow() { return FromUnixMs(UnixMsNow()); }

TDateTime Now() {
    std::int64_t Ms = UnixMsNow();
    // Rounds down before 1970 too: -1 ms belongs to second -1, where plain division would give 0.
    std::int64_t Sec = Ms >= 0 ? Ms / 1000 : (Ms - 999) / 1000;
    return FromUnixMs(Ms + static_cast<std::int64_t>(BiasAt(static_cast<std::time_t>(Sec))) * 60000);
}

TDateTime Now_() { return Now(); }
TDateTime Date() { return std::floor(Now()); }
TDateTime Time() {
    // One clock reading serves both terms; two readings could fall on either side of midnight.
    TDateTime N = Now();
    return N - std::floor(N);
}

int TimeZoneBias() { return BiasAt(std::time(nullptr)); }

int DayOfWeek(TDateTime Date) {
    int W = detail::DecodeParts(Date).WeekDay;
    // Sunday moves from 0 to 7, so the week runs from Monday as 1 to Sunday as 7.
    return W == 0 ? 7 : W;
}

int GetHour(TDateTime Date) { return detail::DecodeParts(Date).Hour; }

} // namespace ombrel
