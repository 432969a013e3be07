#pragma once
// Dates and times of the runtime facade. A TDateTime counts days since 30 December 1899. A
// TimeZoneOffset is in minutes, UTC minus local time (as a browser reports it): formatting
// subtracts it, parsing adds it. Date texts use the fixed English settings (FormatSettings.h).
// Threads and ownership: functions over their arguments and the runtime's clock (Clock.h) that
// keep nothing; any thread may call them, and results are returned by value.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// Raise EConvertError for an impossible date (years 1 to 9999) or time.
TDateTime EncodeDate(int Year, int Month, int Day);
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Value);
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Value);
// Raise EConvertError for a value outside years 1 to 9999 (or not a number). A negative value's
// time of day is its fraction without sign, to the nearest millisecond.
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Min, int& Sec, int& MSec);

TDateTime UTCNow(); // to the millisecond, from the installed clock (Clock.h)
TDateTime Now();    // local
TDateTime Now_();   // local
TDateTime Date();   // local date, time 0
TDateTime Time();   // local time of day
// Minutes to add to UTC to get local time now (daylight saving included).
int TimeZoneBias();

// Letters: c, d to dddddd, m to mmmm (minutes right after h or hh), yy, yyyy, h, hh, n, nn,
// s, ss, z, zzz, t, tt, am/pm, a/p, ampm, / and :; quoted texts are copied.
std::string FormatDateTime(std::string_view Format, TDateTime DateTime, int TimeZoneOffset = 0);
void DateTimeToString(std::string& Result, std::string_view Format, TDateTime DateTime, int TimeZoneOffset = 0);
// Short date, then the long time unless the time is midnight.
std::string DateTimeToStr(TDateTime DateTime, int TimeZoneOffset = 0);
std::string TimeToStr(TDateTime Time, int TimeZoneOffset = 0);
std::string DateToStr(TDateTime Date);

// Day-first date ("07/12/2015"; a first field of more than two digits is the year) with an
// optional time, or a time alone; RFC 822 texts (holding "GMT" and ",") by
// RFC822StrToDateTime. Raise EConvertError "'S' is not a valid date and time" / "... time".
TDateTime StrToDateTime(std::string_view S, int TimeZoneOffset = 0);
TDateTime StrToTime(std::string_view S, int TimeZoneOffset = 0);
// "Sun, 06 Nov 1994 08:49:37 GMT"; raises EConvertError when it does not convert.
TDateTime RFC822StrToDateTime(std::string_view S);
// 1 to 12 for "Jan" to "Dec" in any case; 0 otherwise.
int GetMonthNumber(std::string_view S);

int DayOfWeek(TDateTime Date); // 1 Monday to 7 Sunday
int GetHour(TDateTime Date);   // 0 to 23

} // namespace ombrel
