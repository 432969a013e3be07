// Date-time edits and calendars.
#include <ombrel/WebCalendars.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(DateTimeEdit, EnumField<&DateTimeEdit::Mode>("Mode", "eTimeStamp|eDate|eTime"))
OMBREL_DEFINE_CLASS(Calendar)
OMBREL_DEFINE_CLASS(CalendarHeader)
OMBREL_DEFINE_CLASS(CalendarDayNames)
OMBREL_DEFINE_CLASS(CalendarDayToday)
OMBREL_DEFINE_CLASS(PopupCalendar)

Calendar::Calendar() { CtrlStyles |= csFont; }

// The flag is OR-ed in, so whatever the base constructor set stays. Each of these calendar parts
// adds csFont for itself, and a new part needing it must do likewise.
CalendarHeader::CalendarHeader() { CtrlStyles |= csFont; }

CalendarDayNames::CalendarDayNames() { CtrlStyles |= csFont; }

CalendarDayToday::CalendarDayToday() { CtrlStyles |= csFont; }

} // namespace ombrel
