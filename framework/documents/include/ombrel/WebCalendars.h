// The date-time edit with its drop-down calendar, and the calendar containers (header, day names,
// today) that calendars are built from; the calendar's day and arrow buttons are in WebButtons.h.
// One request thread.
#pragma once

#include <ombrel/WebContainers.h>
#include <ombrel/WebLists.h>

#include <cstdint>

namespace ombrel {

enum class TDateTimeMode : std::uint8_t { eTimeStamp, eDate, eTime };

class DateTimeEdit : public ButtonEditor {
    OMBREL_DECLARE_CLASS(DateTimeEdit, ButtonEditor)
public:
    TDateTimeMode Mode = TDateTimeMode::eTimeStamp;
};

// Calendars write the font group although their base container does not.
class Calendar : public Container {
    OMBREL_DECLARE_CLASS(Calendar, Container)
public:
    Calendar();
};

class CalendarHeader : public Container {
    OMBREL_DECLARE_CLASS(CalendarHeader, Container)
public:
    CalendarHeader();
};

class CalendarDayNames : public Container {
    OMBREL_DECLARE_CLASS(CalendarDayNames, Container)
public:
    CalendarDayNames();
};

class CalendarDayToday : public Container {
    OMBREL_DECLARE_CLASS(CalendarDayToday, Container)
public:
    CalendarDayToday();
};

class PopupCalendar : public Calendar {
    OMBREL_DECLARE_CLASS(PopupCalendar, Calendar)
};

using TWebDateTimeEdit = DateTimeEdit;

} // namespace ombrel
