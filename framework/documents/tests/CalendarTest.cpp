// The calendar's grid arithmetic as a table of sizes and parts, and its day names and today
// caption for locales starting on every weekday.
#include "DataHandlersFixture.h"

#include "controls/CalendarGrid.h"
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/runtime/Locales.h>
#include "controls/WebButtons.h"
#include "controls/WebCalendars.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// The grid has 7 columns and 6 rows. Header and day names take height and push GridTop down, while
// the today line takes height but leaves GridTop alone: 60 pixels less a 12 pixel today line gives
// rows of 48 / 6 = 8 pixels. The expected values repeat the division on Pixel() amounts, so any
// rounding matches.
TEST(CalendarGrid, SizesAndPartsAsATable) {
    // A border on all sides costs each day cell two border widths across and two down.
    const TCalendarDayBorder Single{TBorderStyle::bsSingle, AllBorderSides, Pixel(1)};
    // One side costs one width in its own direction only, so the day width shrinks and the day
    // height stays.
    const TCalendarDayBorder LeftOnly{TBorderStyle::bsSingle, BorderSideBit(THTMLBorderSide::bsLeft), Pixel(1)};
    // Sides and width are set here, yet style none must cost nothing.
    const TCalendarDayBorder NoStyle{TBorderStyle::bsNone, AllBorderSides, Pixel(1)};
    struct Case {
        const char* Title;
        std::int32_t Width, Height;
        // In order: header height, day names height, today line height, day border.
        TCalendarParts Parts;
        // A size that would fall below zero is expected as 0: 5 pixels over 7 columns is less than
        // one pixel, and the border would take two. Top still counts header and day names when the
        // calendar has no height.
        std::int32_t DayWidth, DayHeight, Top;
    } Cases[] = {
        {"header and day names",
         Pixel(70),
         Pixel(60),
         {Pixel(10), Pixel(10), {}, {}},
         Pixel(70) / 7,
         (Pixel(60) - 2 * Pixel(10)) / 6,
         2 * Pixel(10)},
        {"no parts", Pixel(70), Pixel(60), {}, Pixel(70) / 7, Pixel(60) / 6, 0},
        {"today line takes height only",
         Pixel(70),
         Pixel(60),
         {{}, {}, Pixel(12), {}},
         Pixel(70) / 7,
         (Pixel(60) - Pixel(12)) / 6,
         0},
        {"bordered days",
         Pixel(70),
         Pixel(60),
         {{}, {}, {}, Single},
         Pixel(70) / 7 - 2 * Pixel(1),
         Pixel(60) / 6 - 2 * Pixel(1),
         0},
        {"a left border only",
         Pixel(70),
         Pixel(60),
         {{}, {}, {}, LeftOnly},
         Pixel(70) / 7 - Pixel(1),
         Pixel(60) / 6,
         0},
        {"border style none", Pixel(70), Pixel(60), {{}, {}, {}, NoStyle}, Pixel(70) / 7, Pixel(60) / 6, 0},
        {"narrower than 7 pixels", Pixel(5), Pixel(60), {{}, {}, {}, Single}, 0, Pixel(60) / 6 - 2 * Pixel(1), 0},
        {"zero height",
         Pixel(70),
         0,
         {Pixel(10), Pixel(10), Pixel(10), Single},
         Pixel(70) / 7 - 2 * Pixel(1),
         0,
         2 * Pixel(10)},
        {"zero width and height", 0, 0, {}, 0, 0, 0},
    };
    for (const Case& C : Cases) {
        const TCalendarGrid G = CalendarGrid(C.Width, C.Height, C.Parts);
        EXPECT_EQ(G.DayWidth, C.DayWidth) << C.Title;
        EXPECT_EQ(G.DayHeight, C.DayHeight) << C.Title;
        EXPECT_EQ(G.GridTop, C.Top) << C.Title;
    }
}

TEST(CalendarGrid, DayNamesFollowTheLocalesFirstDay) {
    TLocaleInfo Locale;
    // The list starts with Sunday whatever the locale's first day is, so index 0 is Su.
    Locale.DateTimeLocale().SetAbbreviatedDayNames("Su,Mo,Tu,We,Th,Fr,Sa");
    Locale.DateTimeLocale().SetTodayName("Heute");
    const char* Names[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    // Values outside 0 to 6 must wrap instead of being rejected: 7 gives 0, -1 gives 6 and 100
    // gives 2.
    for (std::int32_t First : {0, 1, 2, 3, 4, 5, 6, 7, -1, 100}) {
        Locale.DateTimeLocale().SetFirstDayOfTheWeek(First);
        const std::int32_t Start = CalendarFirstDay(&Locale);
        // These two checks stop the test, because Start is used below to index Names.
        ASSERT_GE(Start, 0) << First;
        ASSERT_LE(Start, 6) << First;
        // The remainder of a negative number is negative in C++, hence the added 7: -1 % 7 is -1,
        // plus 7 is 6.
        EXPECT_EQ(Start, ((First % 7) + 7) % 7) << First;
        for (std::int32_t d = 0; d < 7; ++d) {
            std::int32_t Day = Start + d;
            if (Day > 6)
                Day -= 7;
            // The function gets the unwrapped index, up to 12, and has to wrap it itself: start 6
            // plus day 6 is 12, which is Names[5], Fr.
            EXPECT_EQ(CalendarDayName(&Locale, Start + d), Names[Day]) << First << " day " << d;
        }
    }
    EXPECT_EQ(CalendarTodayCaption(&Locale), "Heute");
    // Without a locale the week starts on Sunday, the caption is English and the day names are
    // single letters.
    EXPECT_EQ(CalendarFirstDay(nullptr), 0);
    EXPECT_EQ(CalendarTodayCaption(nullptr), "Today");
    std::string Week;
    for (std::int32_t d = 0; d < 7; ++d)
        Week += CalendarDayName(nullptr, d);
    EXPECT_EQ(Week, "SMTWTFS");
}

template <class C>
C* Add(TWebControl* Parent, const char* Name, std::int32_t HeightPx) {
    // After release() no smart pointer holds the control, so it outlives this statement and the
    // caller can go on using the plain pointer.
    C* Made = New<C>().release();
    Made->CreateAsChild(Parent, Name);
    Made->fHeight = Pixel(HeightPx);
    return Made;
}

// Six rows of seven days make 42 cells, so Day42 is the last identifier and Day43 must not appear
// in either run.
TEST(CalendarHtml, DayCellsCarryIdentifiersOnlyWithScripts) {
    for (const bool Scripts : {true, false}) {
        TOwned<TControlDocument> Doc = New<TControlDocument>();
        Doc->fInstanceName = "D";
        Doc->JavaScriptSupported = Scripts;
        auto* Cal = Add<Calendar>(Doc.get(), "Cal", 60);
        Cal->fWidth = Pixel(70);
        Add<CalendarHeader>(Cal, "H", 10);
        Add<CalendarDayNames>(Cal, "N", 10);
        THTMLCanvas Canvas(nullptr, Doc.get());
        Cal->RenderControlHTML(Canvas);
        const std::string Out = Canvas.Text();
        EXPECT_EQ(Out.find("D_CalDay42") != std::string::npos, Scripts) << Out;
        EXPECT_EQ(Out.find("D_CalDay43"), std::string::npos);
        // Without scripts the output must hold no id attribute at all, not just none on the day
        // cells.
        EXPECT_EQ(Out.find("id="), Scripts ? Out.find("id=") : std::string::npos);
        // The same sizes as the controls above, so the first row is expected at 20 pixels, below
        // header and day names.
        const TCalendarGrid G = CalendarGrid(Pixel(70), Pixel(60), {Pixel(10), Pixel(10), {}, {}});
        EXPECT_NE(Out.find("top:" + GetCoordStr(Pixel(20)) + ";width:100%;height:" + GetCoordStr(G.DayHeight)),
                  std::string::npos)
            << Out;
    }
}

TEST(CalendarHtml, AZeroHeightCalendarWritesNoNegativeSizes) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    auto* Cal = Add<Calendar>(Doc.get(), "Cal", 0);
    // Three pixels over seven columns leave less than a pixel per day, and the 2 pixel border on
    // both sides would push the width below zero.
    Cal->fWidth = Pixel(3);
    auto* Day = Add<CalendarDayThisMonth>(Cal, "Day", 0);
    Day->SetBorder(TBorderStyle::bsSingle, Pixel(2), 0, AllBorderSides);
    THTMLCanvas Canvas(nullptr, Doc.get());
    Cal->RenderControlHTML(Canvas);
    // A negative style value would show up as a colon followed by a minus sign.
    EXPECT_EQ(Canvas.Text().find(":-"), std::string::npos) << Canvas.Text();
}

TEST(CalendarHtml, DayNamesAndTodayFromTheLocale) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    TLocaleInfo Locale;
    // The angle brackets here and the ampersand in the today name show that locale texts are
    // escaped in the markup.
    Locale.DateTimeLocale().SetAbbreviatedDayNames("Su,Mo,Tu,We,Th,Fr,<Sa>");
    Locale.DateTimeLocale().SetFirstDayOfTheWeek(1);
    Locale.DateTimeLocale().SetTodayName("Heute & jetzt");
    Doc->fLocale = &Locale;
    auto* Names = Add<CalendarDayNames>(Doc.get(), "N", 10);
    auto* Today = Add<CalendarDayToday>(Doc.get(), "T", 10);
    THTMLCanvas Canvas(nullptr, Doc.get());
    Names->RenderControlHTML(Canvas);
    Today->RenderControlHTML(Canvas);
    const std::string Out = Canvas.Text();
    // A failed find gives npos, the largest value, so a missing Mo fails here and a missing Sa
    // fails in the next check.
    EXPECT_LT(Out.find(">Mo</div>"), Out.find(">&lt;Sa&gt;</div>"));
    EXPECT_LT(Out.find(">&lt;Sa&gt;</div>"), Out.find(">Su</div>")) << "the seventh day is Sunday";
    EXPECT_NE(Out.find(">Heute &amp; jetzt</div>"), std::string::npos) << Out;
}

// Names match whole and in any case: DFMEDIUM maps to G, while dfLonger is no known name and comes
// back unchanged.
TEST(DateTimeEdit, FormatNamesMapAndOtherFormatsStay) {
    struct Case {
        const char* Format;
        const char* Pattern;
    } Cases[] = {{"dfLong", "D"},
                 {"DFMEDIUM", "G"},
                 {"dfShort", "d"},
                 {"dfShortMMDDYYYY", "g"},
                 {"yyyy-mm-dd", "yyyy-mm-dd"},
                 {"", ""},
                 {"dfLonger", "dfLonger"}};
    for (const Case& C : Cases)
        EXPECT_EQ(MapDateTimeFormat(C.Format), C.Pattern) << C.Format;
    DateTimeEdit Edit;
    EXPECT_EQ(Edit.Design().fFormat, "dfMedium");
    EXPECT_EQ(Edit.Mode, TDateTimeMode::eDate);
    EXPECT_EQ(Edit.GetProperty_DBValue(), "") << "unbound";
}

struct BoundDateTimes : testing::DataHandlers {};

TEST_F(BoundDateTimes, FormatsInEachModeWithTheMappedFormat) {
    // 45000.5 is a day count with the time as its fraction: noon on 15 March 2023.
    Connector().AddRow({"Parts", {{"PART_ID", "P8"}, {"WHEN", "45000.5", false, TCannedKind::ckDateTime}}});
    auto Connection = Connector().CreateConnection();
    auto Recordset =
        Connection->CreateDBRecordset("SELECT WHEN FROM PARTS WHERE PART_ID=:PART_ID", "Parts", false, nullptr);
    Recordset->Prepare();
    Recordset->ParamByName("PART_ID").SetProperty_AsString("P8");
    Recordset->Open();
    TLocaleInfo Locale;
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    Doc->fLocale = &Locale;
    auto* Edit = New<DateTimeEdit>().release();
    Edit->CreateAsChild(Doc.get(), "When");
    Edit->DBField = Recordset->FindField("WHEN");
    // An edit without a field yields an empty text, so the comparisons below need a real one.
    ASSERT_NE(Edit->DBField, nullptr);
    struct Case {
        const char* Format;
        TDateTimeMode Mode;
        const char* Pattern;
    } Cases[] = {{"dfShortMMDDYYYY", TDateTimeMode::eDate, "g"},
                 {"dfShortMMDDYYYY", TDateTimeMode::eTime, "g"},
                 {"dfShortMMDDYYYY", TDateTimeMode::eTimeStamp, "g"},
                 {"dfLong", TDateTimeMode::eDate, "D"},
                 {"yyyy-mm-dd", TDateTimeMode::eDate, "yyyy-mm-dd"}};
    for (const Case& C : Cases) {
        Edit->EditDesign().fFormat = C.Format;
        Edit->Mode = C.Mode;
        // The expected text comes from the locale with the mapped pattern and the mode, so this
        // checks that the edit passes on both; the fixed texts further down check the result
        // itself.
        const std::string Expected = Locale.DateTimeLocale().ToString(
            Locale.DateTimeLocale().GetDateTimeFormat(C.Pattern, static_cast<std::int32_t>(C.Mode)), 0, 45000.5);
        EXPECT_EQ(Edit->GetProperty_DBValue(), Expected) << C.Format << " " << int(C.Mode);
    }
    Edit->EditDesign().fFormat = "dfShortMMDDYYYY";
    Edit->Mode = TDateTimeMode::eDate;
    // The pattern g would include a time, but date mode leaves only the date.
    EXPECT_EQ(Edit->GetProperty_DBValue(), "3/15/2023");
    Edit->EditDesign().fFormat = "yyyy";
    EXPECT_EQ(Edit->GetProperty_DBValue(), "2023") << "any other format is used as it is";
}

} // namespace
} // namespace ombrel
