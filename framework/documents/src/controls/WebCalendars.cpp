// Date-time edits and calendars.
#include "WebCalendars.h"

#include "CalendarGrid.h"
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include "WebButtons.h"
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/server/_SystemDatabase.h>

#include <algorithm>
#include <optional>

namespace ombrel {

// Writes the HTML of a calendar and its header, day-name and today rows, and formats the bound
// value of a date-time edit. A calendar measures its own named parts, hands their heights and the
// day button's border to CalendarGrid, and lays out six rows of seven empty cells from the result.
// The three row classes fill their own box on their own, two of them with text in the control's
// current locale. Sizes taken from the control go through GetCoordStr, while the small paddings
// are fixed pixels, so the two kinds must not be added without converting.
OMBREL_DEFINE_CLASS(DateTimeEdit, EnumField<&DateTimeEdit::Mode>("Mode", "eTimeStamp|eDate|eTime"))
OMBREL_DEFINE_CLASS(Calendar)
OMBREL_DEFINE_CLASS(CalendarHeader)
OMBREL_DEFINE_CLASS(CalendarDayNames)
OMBREL_DEFINE_CLASS(CalendarDayToday)
OMBREL_DEFINE_CLASS(PopupCalendar)

using webcontrols::EnQuote;

namespace {

std::string Attribute(std::string_view Name, std::string_view Value) {
    return " " + std::string(Name) + "=\"" + std::string(Value) + "\"";
}

// An absent part yields no value rather than 0, so CalendarGrid can tell a calendar without that
// row from one whose row has zero height.
std::optional<std::int32_t> PartHeight(const TWebControl& Calendar, TClass Class) {
    if (const TWebControl* Part = Calendar.GetPart(Class))
        return Part->fHeight;
    return std::nullopt;
}

const char* const cFullSize = "position:absolute;left:0px;top:0px;width:100%;height:100%";

} // namespace

std::string MapDateTimeFormat(std::string_view Format) {
    static const std::pair<std::string_view, std::string_view> Names[] = {
        {"dfLong", "D"}, {"dfMedium", "G"}, {"dfShort", "d"}, {"dfShortMMDDYYYY", "g"}};
    // A format that matches no name falls through and is returned as given, so a locale pattern
    // can be set on the control directly.
    for (const auto& [Name, Pattern] : Names)
        if (StringsEqual(Format, Name))
            return std::string(Pattern);
    return std::string(Format);
}

// The default is stored under its name and becomes "G" only when GetProperty_DBValue maps it.
DateTimeEdit::DateTimeEdit() { EditDesign().fFormat = "dfMedium"; }

void DateTimeEdit::InitFromTemplate(TWebControl& Template) {
    inherited::InitFromTemplate(Template);
    // A template of another class leaves Mode as it was.
    if (auto* T = dynamic_cast<DateTimeEdit*>(&Template))
        Mode = T->Mode;
}

std::string DateTimeEdit::GetProperty_DBValue() {
    if (!DBField)
        return {};
    // The cast carries Mode over by number, so TDateTimeMode and TDateTimeSelector must keep their
    // values in step.
    return FormatDBField(*DBField, nullptr, MapDateTimeFormat(Design().fFormat), GetProperty_CurrentLocale(),
                         GetDBCharset(), RichTextOutputFormat(), static_cast<TDateTimeSelector>(Mode));
}

// The Container constructor runs first and clears csFont, so each calendar class has to set it
// again here; PopupCalendar gets it through this constructor.
Calendar::Calendar() { CtrlStyles |= csFont; }
CalendarHeader::CalendarHeader() { CtrlStyles |= csFont; }
CalendarDayNames::CalendarDayNames() { CtrlStyles |= csFont; }
CalendarDayToday::CalendarDayToday() { CtrlStyles |= csFont; }

void Calendar::RenderControlHTML(TWebCanvas& Canvas) {
    TCalendarParts Parts;
    Parts.DayNamesHeight = PartHeight(*this, CalendarDayNames::StaticClass());
    Parts.HeaderHeight = PartHeight(*this, CalendarHeader::StaticClass());
    Parts.TodayHeight = PartHeight(*this, CalendarDayToday::StaticClass());
    // DayBorder stays unset without a day button part. The mask drops bits of fBorderSides that do
    // not name a side.
    if (const TWebControl* Day = GetPart(CalendarDayThisMonth::StaticClass()))
        Parts.DayBorder = TCalendarDayBorder{
            Day->fBorderStyle, static_cast<THTMLBorderSides>(Day->fBorderSides & AllBorderSides), Day->fBorderWidth};
    const TCalendarGrid G = CalendarGrid(GetProperty_htmlWidth(), GetProperty_htmlHeight(), Parts);
    // The 4 is the cell's padding-top, which the browser adds to the height: a 24 pixel row gets a
    // height of 20px plus 4px of padding. The row height is converted to pixels before
    // subtracting, and the result stops at 0 for very low rows.
    const std::int32_t CellHeight = std::max(GetCoordIntInPixel(G.DayHeight) - 4, 0);
    Canvas.WritelnString("<div " + GetCtrlIDExt("Days") + Attribute("style", "text-align:center;cursor:pointer") + ">");
    std::int64_t Top = G.GridTop;
    for (int w = 0; w < 6; ++w) {
        Canvas.WritelnString(
            "<div" +
            Attribute("style", "position:absolute;left:0px;top:" + GetCoordStr(static_cast<std::int32_t>(Top)) +
                                   ";width:100%;height:" + GetCoordStr(G.DayHeight)) +
            ">");
        std::string Week;
        // Cells are numbered through from 1 to 42 across the rows: the third cell of the third row
        // (w = 2, d = 3) is Day17.
        for (int d = 1; d <= 7; ++d)
            Week +=
                "<div " + GetCtrlIDExt("Day" + IntToStr(w * 7 + d)) +
                Attribute("style", "float:left;padding-top:4px;vertical-align:middle;width:" + GetCoordStr(G.DayWidth) +
                                       ";height:" + ToPx(CellHeight)) +
                "></div>";
        Canvas.WriteString(Week);
        Top += G.DayHeight;
        Canvas.WritelnString("</div>");
    }
    Canvas.WritelnString("</div>");
}

void CalendarHeader::RenderControlHTML(TWebCanvas& Canvas) {
    Canvas.WritelnString("<div" + Attribute("style", cFullSize) + ">");
    Canvas.WritelnString("<div " + GetCtrlIDExt("Month") +
                         Attribute("style", "position:absolute;width:50%;height:100%;text-align:right;vertical-align:"
                                            "middle;padding-top:4px;padding-right:4px;") +
                         "></div>");
    // The year starts at half the width and is aligned left, the month ends there and is aligned
    // right, so the two meet in the middle with 4px of padding on either side.
    Canvas.WritelnString("<div " + GetCtrlIDExt("Year") +
                         Attribute("style", "position:absolute;width:50%;height:100%;text-align:left;vertical-align:"
                                            "middle;padding-top:4px;padding-left:4px;left:" +
                                                GetCoordStr(GetProperty_htmlWidth() / 2)) +
                         "></div>");
    Canvas.WritelnString("</div>");
}

void CalendarDayNames::RenderControlHTML(TWebCanvas& Canvas) {
    const TLocaleInfo* Locale = GetProperty_CurrentLocale();
    // The division rounds down, so seven floated names never add up to more than the width, which
    // would wrap the last one: a width of 705 gives 100 each and leaves 5 over.
    const std::int32_t First = CalendarFirstDay(Locale), Width = GetProperty_htmlWidth() / 7;
    Canvas.WritelnString("<div" + Attribute("style", cFullSize) + ">");
    // First + d is not wrapped at the end of the week here; CalendarDayName receives the running
    // number.
    for (std::int32_t d = 0; d < 7; ++d)
        Canvas.WritelnString("<div" +
                             Attribute("style", "float:left;padding-top:4px;width:" + GetCoordStr(Width) +
                                                    ";height:100%;text-align:center;vertical-align:middle") +
                             ">" + EnQuote(CalendarDayName(Locale, First + d)) + "</div>");
    Canvas.WritelnString("</div>");
}

void CalendarDayToday::RenderControlHTML(TWebCanvas& Canvas) {
    Canvas.WritelnString("<div" + Attribute("style", std::string(cFullSize) + ";") + ">");
    Canvas.WritelnString(
        "<div" + Attribute("style", "padding-top:4px;width:100%;height:100%;text-align:center;vertical-align:middle") +
        ">" + EnQuote(CalendarTodayCaption(GetProperty_CurrentLocale())) + "</div>");
    Canvas.WritelnString("</div>");
}

} // namespace ombrel
