// The arithmetic of the calendar's day grid (six weeks of seven identified cells below the
// optional header, day-name row and today line) and the localised texts around it: the first
// day of the week, the day names and the today caption. Free functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

class TLocaleInfo;

struct TCalendarDayBorder {
    TBorderStyle Style = TBorderStyle::bsNone;
    THTMLBorderSides Sides = AllBorderSides;
    std::int32_t Width = 0; // micrometres
};

struct TCalendarParts {
    std::optional<std::int32_t> HeaderHeight, DayNamesHeight, TodayHeight; // micrometres, when present
    std::optional<TCalendarDayBorder> DayBorder;                           // the border of the days of the shown month
};

// Sizes in micrometres: one cell's width and height and the top of the first week.
struct TCalendarGrid {
    std::int32_t DayWidth = 0, DayHeight = 0, GridTop = 0;
};

// The grid inside a calendar Width x Height: the header and day-name row stand above it, the
// today line below; the rest is split into 6 weeks of 7 days, less the day cells' borders.
TCalendarGrid CalendarGrid(std::int32_t Width, std::int32_t Height, const TCalendarParts& Parts);

// The locale's first day of the week reduced to 0 (Sunday) to 6; Sunday without a locale.
std::int32_t CalendarFirstDay(const TLocaleInfo* Locale);
// The abbreviated name of day Day (0 Sunday to 6); "S", "M", "T", ... without a locale.
std::string CalendarDayName(const TLocaleInfo* Locale, std::int32_t Day);
// The locale's today name, "Today" without a locale.
std::string CalendarTodayCaption(const TLocaleInfo* Locale);

} // namespace ombrel
