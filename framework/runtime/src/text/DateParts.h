#pragma once
// Calendar fields of a date-time value, shared by the date formatting and parsing.

#include <cstdint>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel::detail {

inline constexpr std::int64_t MSecsPerDay = 86400000;

struct DateTimeParts {
    int Year, Month, Day;
    int Hour, Min, Sec, MSec;
    int WeekDay; // 0 Sunday to 6 Saturday
};

// Raises EConvertError for values outside years 1 to 9999.
DateTimeParts DecodeParts(TDateTime Value);

// A date and a time of day joined the way negative date-times hold them.
inline TDateTime CombineDateTime(TDateTime Date, TDateTime Time) { return Date < 0 ? Date - Time : Date + Time; }

} // namespace ombrel::detail
