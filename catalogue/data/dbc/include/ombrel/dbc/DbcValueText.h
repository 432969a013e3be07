#pragma once
// Values from the texts and date parts drivers receive, and exact currency text: currency
// never goes through a floating-point number. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel {

// Whole part and up to four decimals (more are cut); anything else ends the number.
std::int64_t DbcCurrencyFromText(std::string_view Text);
// "-12.3400"
std::string DbcCurrencyText(std::int64_t Scaled);

// A date, a time of day (or a signed duration for Time) and its fraction of a second.
struct TDbcTimeParts {
    unsigned Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    unsigned long Microsecond = 0;
    bool Negative = false;
};
// Reads "YYYY-MM-DD", "[-]hh:mm:ss[.ffffff]" or a date and a time with a blank or "T"
// between, as the type asks; false for anything else.
bool DbcTimePartsFromText(std::string_view Text, TDbcType Type, TDbcTimeParts& Parts);
// A date-time value's parts, to the millisecond: a Time value within a day either way as a
// signed duration, any other Time value as its time of day; a Date value without its time.
TDbcTimeParts DbcTimePartsFromValue(const TDbcValue& Value);
// The parts as ISO text of the type: "2024-03-05T14:07:09.123", "2024-03-05", "14:07:09.123".
std::string DbcTimePartsText(const TDbcTimeParts& Parts, TDbcType Type);
// The parts as a value of the type; a date that does not exist (a zero date) is null.
TDbcValue DbcValueFromTimeParts(const TDbcTimeParts& Parts, TDbcType Type);
// A column's text as a value of the type; a date text that does not read is null.
TDbcValue DbcValueFromText(std::string_view Text, TDbcType Type);

} // namespace ombrel
