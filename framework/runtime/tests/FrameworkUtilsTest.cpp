/*
 * Checks the small text helpers of the runtime: splitting, XML dates, quoting, URLs and character
 * set names. The date tests build their values with At, write them as XML text and read them back,
 * and they fix which bad inputs raise, give zero or give the current time. The URL and character
 * set tests install hooks that stay in force for the whole process, so each of them puts the hook
 * back to null before it ends.
 */
#include <ombrel/runtime/FrameworkUtils.h>

#include <cmath>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {
namespace {

// Day and time are simply added, the time being a fraction of a day. Dates before 1899-12-30 have
// negative day numbers, and this file gives them only at midnight, where the sum has no fraction
// to add.
TDateTime At(int Y, int Mo, int D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
    return EncodeDate(Y, Mo, D) + EncodeTime(H, Mi, S, Ms);
}

// The head is returned and cut from S together with its separator, so repeated calls walk through
// a list. When the separator is missing, the whole text is the head and S becomes empty.
TEST(Split, ParseChTakesTheHead) {
    std::string S = "a,b,c";
    EXPECT_EQ(ParseCh(S, ','), "a");
    EXPECT_EQ(S, "b,c");
    EXPECT_EQ(ParseCh(S, ';'), "b,c");
    EXPECT_EQ(S, "");
    S = "10:20.30";
    // The cut falls at whichever separator comes first in the text, not at the one named first:
    // '.' is passed first, yet "10" ends at the colon.
    EXPECT_EQ(ParseCh2(S, '.', ':'), "10");
    EXPECT_EQ(ParseCh2(S, '.', ':'), "20");
    EXPECT_EQ(S, "30");
}

TEST(XMLDates, Writing) {
    // Zero stands for no date and gives an empty text, but as a time it is midnight and is written
    // out.
    EXPECT_EQ(DateTimeToXML(0), "");
    EXPECT_EQ(DateToXML(0), "");
    EXPECT_EQ(TimeToXML(0), "00:00:00.000Z");
    EXPECT_EQ(DateTimeToXML(At(2015, 12, 7, 13, 45, 0, 250)), "2015-12-07T13:45:00.250Z");
    // The date form keeps its closing T, and the reader accepts that form too.
    EXPECT_EQ(DateToXML(At(2015, 12, 7, 13, 45)), "2015-12-07T");
    EXPECT_EQ(TimeToXML(At(2015, 12, 7, 13, 45, 0, 250)), "13:45:00.250Z");
    EXPECT_EQ(DateTimeToXML(At(1, 1, 1)), "0001-01-01T00:00:00.000Z");
    EXPECT_THROW(DateTimeToXML(1e300), EConvertError);
    // Every part at its edges: leading zeros, widest values, days before 1899-12-30.
    const struct {
        TDateTime Value;
        const char* Text;
    } Cases[] = {
        {At(9999, 12, 31, 23, 59, 59, 999), "9999-12-31T23:59:59.999Z"},
        {At(1000, 10, 10), "1000-10-10T00:00:00.000Z"},
        {At(999, 9, 9), "0999-09-09T00:00:00.000Z"},
        {At(1899, 12, 29), "1899-12-29T00:00:00.000Z"},
        {At(1900, 1, 1, 9, 9, 9, 99), "1900-01-01T09:09:09.099Z"},
        {At(2000, 10, 10, 10, 10, 10, 100), "2000-10-10T10:10:10.100Z"},
        {At(1899, 12, 30, 0, 0, 0, 9), "1899-12-30T00:00:00.009Z"},
        {At(2024, 2, 29, 1, 2, 3, 45), "2024-02-29T01:02:03.045Z"},
    };
    // The text in a writer's room is the same; one room serves one date after another.
    TDateTimeXMLRoom Room;
    // Room is reused by each call, so its text is compared before the next date is written into
    // it.
    for (const auto& C : Cases) {
        EXPECT_EQ(DateTimeToXML(C.Value), C.Text);
        EXPECT_EQ(DateTimeToXML(C.Value, Room), C.Text);
    }
    EXPECT_EQ(DateTimeToXML(0, Room), "");
    EXPECT_THROW(DateTimeToXML(1e300, Room), EConvertError);
    EXPECT_THROW(DateTimeToXML(-1e300, Room), EConvertError);
}

TEST(XMLDates, Reading) {
    // The digits after the point are a decimal fraction, not a count of milliseconds: .5 is 500 ms
    // and .25 is 250 ms. Digits past the third are dropped, so .123456 gives 123. A text without a
    // date part is read as a time, and an empty one gives 0.
    struct Case {
        const char* Text;
        TDateTime Value;
    } Cases[] = {
        {"2015-12-07T13:45:30.5Z", At(2015, 12, 7, 13, 45, 30, 500)},
        {"2015-12-07T13:45:30.25Z", At(2015, 12, 7, 13, 45, 30, 250)},
        {"2015-12-07T13:45:30Z", At(2015, 12, 7, 13, 45, 30)},
        {"2015-12-07T10:00:00.123456", At(2015, 12, 7, 10, 0, 0, 123)},
        {"2015-12-07T", At(2015, 12, 7)},
        {"2015-12-07", At(2015, 12, 7)},
        {"13:45", EncodeTime(13, 45, 0, 0)},
        {"", 0},
        {"2015-12-07T10:00:00+01:00", At(2015, 12, 7, 10)}, // the zone makes the seconds 0
        {"2015-12-07T10:00:15+01:00", At(2015, 12, 7, 10)},
        {"2015-12-07T25:00:00Z", At(2015, 12, 7)}, // a bad time gives 0
        {"2015-12-07Tab:cd", At(2015, 12, 7)},     // fields that are no numbers read 0
        {"0001-01-01T00:00:00.000Z", EncodeDate(1, 1, 1)},
    };
    for (const auto& C : Cases)
        EXPECT_DOUBLE_EQ(XMLToDateTime(C.Text), C.Value) << C.Text;
    EXPECT_DOUBLE_EQ(XMLToTime("10:00:00.123456"), EncodeTime(10, 0, 0, 123));
    // An hour too large for an integer gives 0 instead of raising.
    EXPECT_DOUBLE_EQ(XMLToTime("99999999999:00"), 0);
}

TEST(XMLDates, BadDatesGiveNow) {
    // XMLToDate answers a missing or impossible date with the current time, whereas XMLToDateTime
    // gives 0 for an empty text. 2015-02-30 is well formed but names no real day.
    for (const char* Text : {"", "2015-02-30", "x-y-z", "99999999999-1-1", "T10:00"}) {
        TDateTime Before = Now();
        TDateTime Value = XMLToDate(Text);
        // The margin of 1 / 86400 day is one second, which absorbs rounding in the clock values.
        EXPECT_GE(Value, Before - 1.0 / 86400) << Text;
        EXPECT_LE(Value, Now() + 1.0 / 86400) << Text;
    }
}

// All three values are whole milliseconds, the finest step the text can carry. One millisecond
// after zero must still be written as a date, not as the empty text.
TEST(XMLDates, RoundTrip) {
    for (TDateTime T :
         {At(2015, 12, 7, 13, 45, 0, 250), At(1899, 12, 30, 0, 0, 0, 1), At(9999, 12, 31, 23, 59, 59, 999)})
        EXPECT_DOUBLE_EQ(XMLToDateTime(DateTimeToXML(T)), T);
}

TEST(Quoting, QuotesAndLineBreaks) {
    EXPECT_EQ(QuotedStr("O'Brien"), "'O''Brien'");
    EXPECT_EQ(QuotedStr(""), "''");
    // \r\n is a single break, but \n\r is two, hence the double <br> before the e.
    EXPECT_EQ(ReplaceLineBreaksWithBR("a\r\nb\rc\nd\n\re"), "a<br>b<br>c<br>d<br><br>e");
}

std::string TestBaseURL() { return "http://127.0.0.1/app/"; }
std::string TestCharSet() { return "windows-1252"; }

TEST(URLs, AbsoluteAndBaseRelative) {
    // The scheme is matched without regard to case and after leading blanks. "http:/x" fails for
    // want of the second slash, while mailto needs none.
    EXPECT_TRUE(IsURLAbsolute("  HTTP://x"));
    EXPECT_TRUE(IsURLAbsolute("mailto:a@b"));
    EXPECT_TRUE(IsURLAbsolute("Ftp://x"));
    EXPECT_FALSE(IsURLAbsolute("/img/a.png"));
    EXPECT_FALSE(IsURLAbsolute("http:/x"));
    SetBaseURLHook(nullptr);
    EXPECT_EQ(PrependURLWithBaseURL("/img/a.png"), "img/a.png");
    SetBaseURLHook(TestBaseURL);
    // The base ends in a slash, so the leading slash of the path is removed, as it is without a
    // base. Absolute URLs pass unchanged, and a blank one stays empty instead of becoming the bare
    // base.
    EXPECT_EQ(PrependURLWithBaseURL(" /img/a.png "), "http://127.0.0.1/app/img/a.png");
    EXPECT_EQ(PrependURLWithBaseURL("img/a.png"), "http://127.0.0.1/app/img/a.png");
    EXPECT_EQ(PrependURLWithBaseURL("HTTP://x"), "HTTP://x");
    EXPECT_EQ(PrependURLWithBaseURL("   "), "");
    SetBaseURLHook(nullptr);
}

TEST(Charsets, BrowserToDatabaseNames) {
    EXPECT_EQ(BrowserCharSetToDatabaseCharSet("UTF-8"), "UTF8");
    EXPECT_EQ(BrowserCharSetToDatabaseCharSet("iso-8859-1"), "ISO8859_1");
    EXPECT_EQ(BrowserCharSetToDatabaseCharSet("Windows-1251"), "WIN1251");
    EXPECT_EQ(BrowserCharSetToDatabaseCharSet("windows-1252"), "WIN1252");
    // An unknown name gives an empty text and no error, so the caller has to test for it.
    EXPECT_EQ(BrowserCharSetToDatabaseCharSet("koi8-r"), "");
}

TEST(Charsets, TextsStayUtf8OnThisPlatform) {
    EXPECT_EQ(ChangeEncoding("caf\xC3\xA9", "UTF-8", "UTF8"), "caf\xC3\xA9");
    EXPECT_EQ(ChangeEncoding("caf\xC3\xA9", "UTF-8", "WIN1252"), "caf\xC3\xA9");
    SetBrowserCharSetHook(TestCharSet);
    EXPECT_EQ(HookedBrowserCharSet(), "windows-1252");
    // Windows-1252 has no omega, so a real conversion under this hook would lose the character.
    // The bytes must come back untouched.
    EXPECT_EQ(ConvertLocaleResult("10 k\xCE\xA9"), "10 k\xCE\xA9");
    SetBrowserCharSetHook(nullptr);
    EXPECT_EQ(HookedBrowserCharSet(), "");
}

} // namespace
} // namespace ombrel
