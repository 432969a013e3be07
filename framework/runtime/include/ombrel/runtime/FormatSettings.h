#pragma once
// The fixed English format settings of the whole process: every number and date text of the
// facade uses them, whatever the machine's locale says.

#include <array>
#include <string_view>

namespace ombrel {

struct TFormatSettings {
    std::string_view CurrencyString;
    int CurrencyFormat; // 0: "$1"
    int NegCurrFormat;  // 0: "($1)"
    int CurrencyDecimals;
    char ThousandSeparator;
    char DecimalSeparator;
    char DateSeparator;
    char TimeSeparator;
    std::string_view ShortDateFormat;
    std::string_view LongDateFormat;
    std::string_view TimeAMString;
    std::string_view TimePMString;
    std::string_view ShortTimeFormat;
    std::string_view LongTimeFormat;
    std::array<std::string_view, 12> ShortMonthNames;
    std::array<std::string_view, 12> LongMonthNames;
    std::array<std::string_view, 7> ShortDayNames; // Sunday first
    std::array<std::string_view, 7> LongDayNames;  // Sunday first
};

inline constexpr TFormatSettings FormatSettings{
    "$",
    0,
    0,
    0,
    ',',
    '.',
    '/',
    ':',
    "dd/mm/yyyy",
    "ddd, dd mmm yyyy",
    "AM",
    "PM",
    "hh:nn",
    "hh:nn:ss AMPM",
    {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
    {"January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November",
     "December"},
    {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
    {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
};

// The English three-letter month names "Jan" to "Dec".
inline constexpr const std::array<std::string_view, 12>& cMonthNames = FormatSettings.ShortMonthNames;

} // namespace ombrel
