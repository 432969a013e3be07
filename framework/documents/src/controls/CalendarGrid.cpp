// The calendar's grid arithmetic and localised texts.

#include "CalendarGrid.h"

#include <ombrel/runtime/Locales.h>

namespace ombrel {

namespace {
// Splits a calendar's area into day cells and supplies the texts around them. The grid calculation
// works in 64 bits on micrometres and takes only the sizes passed in. The text functions ask the
// locale when there is one and otherwise use the defaults below, which start the week on Sunday.
constexpr std::int32_t cDefaultFirstDay = 0;
constexpr const char* cDefaultTodayCaption = "Today";
constexpr const char* cDefaultDayNames[7] = {"S", "M", "T", "W", "T", "F", "S"};

bool Bordered(THTMLBorderSides Sides, THTMLBorderSide Side) { return (Sides & BorderSideBit(Side)) != 0; }
} // namespace

TCalendarGrid CalendarGrid(std::int32_t Width, std::int32_t Height, const TCalendarParts& Parts) {
    TCalendarGrid G;
    std::int64_t DayHeight = Height, Top = 0;
    // Whole division leaves up to 6 micrometres of the width unused at the end of a row.
    const std::int64_t DayWidth = Width / 7;
    if (Parts.DayNamesHeight) {
        DayHeight -= *Parts.DayNamesHeight;
        Top += *Parts.DayNamesHeight;
    }
    if (Parts.HeaderHeight) {
        DayHeight -= *Parts.HeaderHeight;
        Top += *Parts.HeaderHeight;
    }
    if (Parts.TodayHeight)
        DayHeight -= *Parts.TodayHeight;
    // For a 70000 x 80000 calendar with a 10000 header, 5000 day names and a 5000 today line,
    // 60000 / 6 gives rows of 10000 and GridTop is 15000. A border of 100 on all four sides then
    // makes each cell 9800 x 9800.
    DayHeight /= 6;
    std::int64_t W = DayWidth;
    if (Parts.DayBorder && Parts.DayBorder->Style != TBorderStyle::bsNone) {
        const TCalendarDayBorder& B = *Parts.DayBorder;
        if (Bordered(B.Sides, THTMLBorderSide::bsLeft))
            W -= B.Width;
        if (Bordered(B.Sides, THTMLBorderSide::bsRight))
            W -= B.Width;
        if (Bordered(B.Sides, THTMLBorderSide::bsTop))
            DayHeight -= B.Width;
        if (Bordered(B.Sides, THTMLBorderSide::bsBottom))
            DayHeight -= B.Width;
    }
    // Parts taller than the calendar, or borders wider than a cell, leave cells of no size
    // rather than negative ones.
    G.DayWidth = static_cast<std::int32_t>(W < 0 ? 0 : W);
    G.DayHeight = static_cast<std::int32_t>(DayHeight < 0 ? 0 : DayHeight);
    G.GridTop = static_cast<std::int32_t>(Top);
    return G;
}

std::int32_t CalendarFirstDay(const TLocaleInfo* Locale) {
    const std::int32_t Day = Locale ? Locale->DateTimeLocale().GetFirstDayOfTheWeek() : cDefaultFirstDay;
    // The remainder of a negative number is negative or zero in C++, so 7 is added before the
    // second reduction: -1 becomes 6.
    return ((Day % 7) + 7) % 7;
}

std::string CalendarDayName(const TLocaleInfo* Locale, std::int32_t Day) {
    Day = ((Day % 7) + 7) % 7;
    return Locale ? Locale->DateTimeLocale().GetAbbreviatedDayName(Day) : cDefaultDayNames[Day];
}

std::string CalendarTodayCaption(const TLocaleInfo* Locale) {
    return Locale ? Locale->DateTimeLocale().GetTodayName() : cDefaultTodayCaption;
}

} // namespace ombrel
