// The date-time edit with its drop-down calendar, and the calendar containers (header, day names,
// today) that calendars are built from; the calendar's day and arrow buttons are in WebButtons.h.
// One request thread.
#pragma once

#include "WebContainers.h"
#include "WebLists.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

enum class TDateTimeMode : std::uint8_t { eTimeStamp, eDate, eTime };

// The locale format of a named date format ("dfLong" "D", "dfMedium" "G", "dfShort" "d",
// "dfShortMMDDYYYY" "g", any case); any other format as it is.
std::string MapDateTimeFormat(std::string_view Format);

class DateTimeEdit : public ButtonEditor {
    OMBREL_DECLARE_CLASS(DateTimeEdit, ButtonEditor)
public:
    DateTimeEdit();
    TDateTimeMode Mode = TDateTimeMode::eDate;

    void InitFromTemplate(TWebControl& Template) override;
    // The bound value in the mapped format, showing the part Mode names.
    std::string GetProperty_DBValue() override;
};

// Calendars write the font group although their base container does not.
// The server writes the grid of 42 empty day cells (identified only with script support).
class Calendar : public Container {
    OMBREL_DECLARE_CLASS(Calendar, Container)
public:
    Calendar();
    void RenderControlHTML(TWebCanvas& Canvas) override;
};

class CalendarHeader : public Container {
    OMBREL_DECLARE_CLASS(CalendarHeader, Container)
public:
    CalendarHeader();
    void RenderControlHTML(TWebCanvas& Canvas) override;
};

class CalendarDayNames : public Container {
    OMBREL_DECLARE_CLASS(CalendarDayNames, Container)
public:
    CalendarDayNames();
    void RenderControlHTML(TWebCanvas& Canvas) override;
};

class CalendarDayToday : public Container {
    OMBREL_DECLARE_CLASS(CalendarDayToday, Container)
public:
    CalendarDayToday();
    void RenderControlHTML(TWebCanvas& Canvas) override;
};

class PopupCalendar : public Calendar {
    OMBREL_DECLARE_CLASS(PopupCalendar, Calendar)
};

using TWebDateTimeEdit = DateTimeEdit;

} // namespace ombrel
