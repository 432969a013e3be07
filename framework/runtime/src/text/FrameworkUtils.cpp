// Framework utilities: XML date-time texts, splitting, quoting, URLs and charset names.

#include <ombrel/runtime/FrameworkUtils.h>

#include <array>
#include <atomic>
#include <cstring>
#include <tuple>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include "TypeMethods.h"

#include "DateParts.h"
#include "Digits.h"

namespace ombrel {

// Writes and reads XML date and time texts and offers small helpers for splitting, quoting, URLs
// and charset names. Writing decodes the value into parts and lays them out at fixed width;
// reading takes fields off the front of a working copy and lets the encoders judge the numbers,
// falling back to a default instead of reporting an error. The base URL and browser charset come
// from hooks kept in atomics, which are called afresh each time and count as empty while unset.
std::atomic<bool> isScriptorApp{false};

namespace {

std::atomic<TextHook> BaseURLHook{nullptr};
std::atomic<TextHook> BrowserCharSetHook{nullptr};

std::string CallHook(const std::atomic<TextHook>& Hook) {
    // The pointer is loaded once, so the test and the call see the same hook even if another
    // thread replaces it in between. Acquire pairs with the release store in the setters.
    TextHook Fn = Hook.load(std::memory_order_acquire);
    return Fn ? Fn() : std::string();
}

void Append(std::string& Out, int Value, int Digits) {
    detail::AppendPadded(Out, static_cast<std::uint64_t>(Value), Digits);
}

void AppendDate(std::string& Out, const detail::DateTimeParts& P) {
    Append(Out, P.Year, 4);
    Out += '-';
    Append(Out, P.Month, 2);
    Out += '-';
    Append(Out, P.Day, 2);
    // The "T" stays at the end even for a date alone, as in "2024-03-05T"; XMLToDate cuts there.
    Out += 'T';
}

void AppendTime(std::string& Out, const detail::DateTimeParts& P) {
    Append(Out, P.Hour, 2);
    Out += ':';
    Append(Out, P.Min, 2);
    Out += ':';
    Append(Out, P.Sec, 2);
    Out += '.';
    Append(Out, P.MSec, 3);
    Out += 'Z';
}

// Writes Value, 0 to 99, as two digits at Out, from a table of the hundred pairs.
void PutPair(char* Out, int Value) {
    static constexpr auto Pairs = [] {
        std::array<char, 200> Table{};
        for (int I = 0; I < 100; ++I) {
            Table[static_cast<std::size_t>(2 * I)] = static_cast<char>('0' + I / 10);
            Table[static_cast<std::size_t>(2 * I + 1)] = static_cast<char>('0' + I % 10);
        }
        return Table;
    }();
    // Exactly two characters are copied, without a terminator: 47 starts at index 94. A value
    // outside 0 to 99 would read past the table, which is why FitsDigits is asked first.
    std::memcpy(Out, &Pairs[static_cast<std::size_t>(2 * Value)], 2);
}

// Whether every part fits its fixed count of digits (always, for parts of a decoded date).
bool FitsDigits(const detail::DateTimeParts& P) {
    const auto In = [](int Value, int Below) { return Value >= 0 && Value < Below; };
    return In(P.Year, 10000) && In(P.Month, 100) && In(P.Day, 100) && In(P.Hour, 100) && In(P.Min, 100) &&
           In(P.Sec, 100) && In(P.MSec, 1000);
}

} // namespace

std::string ParseCh(std::string& S, char Delim) {
    std::size_t At = S.find(Delim);
    std::string Head = S.substr(0, At);
    // The delimiter goes with the head: "2024-03-05" gives "2024" and leaves "03-05". Without a
    // delimiter the whole text is returned and S ends up empty.
    S.erase(0, At == std::string::npos ? S.size() : At + 1);
    return Head;
}

std::string ParseCh2(std::string& S, char Delim1, char Delim2) {
    const char Delims[] = {Delim1, Delim2};
    std::size_t At = S.find_first_of(std::string_view(Delims, 2));
    std::string Head = S.substr(0, At);
    S.erase(0, At == std::string::npos ? S.size() : At + 1);
    return Head;
}

std::string DateTimeToXML(TDateTime dt) {
    TDateTimeXMLRoom Room;
    const std::string_view Text = DateTimeToXML(dt, Room);
    // The address shows whether the text lies in Room.Other, which can then be moved out;
    // otherwise it is copied before Room goes out of scope.
    return Text.data() == Room.Other.data() ? std::move(Room.Other) : std::string(Text);
}

// The returned view points into Room, so it holds only until Room is reused or destroyed. A zero
// value means no date and gives an empty text.
std::string_view DateTimeToXML(TDateTime dt, TDateTimeXMLRoom& Room) {
    if (dt == 0)
        return {};
    auto P = detail::DecodeParts(dt);
    if (FitsDigits(P)) {
        // The same text as below, written in place (a page of records writes several per row).
        // "yyyy-mm-ddThh:nn:ss.zzzZ", each part at its place.
        char* Out = Room.Fixed;
        PutPair(Out, P.Year / 100);
        PutPair(Out + 2, P.Year % 100);
        Out[4] = '-';
        PutPair(Out + 5, P.Month);
        Out[7] = '-';
        PutPair(Out + 8, P.Day);
        Out[10] = 'T';
        PutPair(Out + 11, P.Hour);
        Out[13] = ':';
        PutPair(Out + 14, P.Min);
        Out[16] = ':';
        PutPair(Out + 17, P.Sec);
        Out[19] = '.';
        Out[20] = static_cast<char>('0' + P.MSec / 100);
        PutPair(Out + 21, P.MSec % 100);
        Out[23] = 'Z';
        // The fixed text has no terminator, so its length comes from the array, which must match
        // the 24 characters written above.
        return {Room.Fixed, sizeof Room.Fixed};
    }
    Room.Other.clear();
    Room.Other.reserve(24);
    AppendDate(Room.Other, P);
    AppendTime(Room.Other, P);
    return Room.Other;
}

std::string DateToXML(TDateTime dt) {
    if (dt == 0)
        return {};
    std::string Out;
    AppendDate(Out, detail::DecodeParts(dt));
    return Out;
}

std::string TimeToXML(TDateTime dt) {
    std::string Out;
    // There is no test for zero here, unlike in the date functions, because zero is a proper time:
    // midnight.
    AppendTime(Out, detail::DecodeParts(dt));
    return Out;
}

TDateTime XMLToDate(std::string_view xml) {
    std::string Rest(xml.substr(0, xml.find('T')));
    if (Rest.empty())
        return Now();
    // StrToInt turns an unreadable or missing field into 0 instead of throwing, which leaves the
    // decision to TryEncodeDate; a date it refuses becomes Now().
    int Year = StrToInt(ParseCh(Rest, '-'));
    int Month = StrToInt(ParseCh(Rest, '-'));
    int Day = StrToInt(Rest);
    TDateTime Value;
    return TryEncodeDate(Year, Month, Day, Value) ? Value : Now();
}

TDateTime XMLToTime(std::string_view xml) {
    if (xml.empty())
        return 0;
    std::string Rest(xml);
    int Hour = StrToInt(ParseCh(Rest, ':'));
    int Min = StrToInt(ParseCh(Rest, ':'));
    int Sec = StrToInt(ParseCh2(Rest, '.', 'Z'));
    std::size_t Digits = 0;
    while (Digits < Rest.size() && Rest[Digits] >= '0' && Rest[Digits] <= '9')
        ++Digits;
    int MSec = 0;
    if (Digits > 0) {
        std::string Fraction = Rest.substr(0, std::min<std::size_t>(Digits, 3));
        // The digits are a fraction, so short ones are scaled: ".5" is 500 ms and ".25" is 250 ms.
        // Digits after the third are cut, not rounded: ".1239" gives 123. Whatever follows the
        // digits is ignored.
        MSec = StrToInt(Fraction) * (Fraction.size() == 1 ? 100 : Fraction.size() == 2 ? 10 : 1);
    }
    TDateTime Value;
    return TryEncodeTime(Hour, Min, Sec, MSec, Value) ? Value : 0;
}

TDateTime XMLToDateTime(std::string_view xml) {
    std::size_t T = xml.find('T');
    std::string_view DatePart = xml.substr(0, T);
    std::string_view Rest = T == std::string_view::npos ? std::string_view() : xml.substr(T + 1);
    // Without a hyphen before any "T" the text is taken as a time alone. Empty text also goes this
    // way and gives 0, matching the empty text that DateTimeToXML writes for 0.
    if (DatePart.find('-') == std::string_view::npos)
        return XMLToTime(DatePart);
    if (Rest.empty())
        return XMLToDate(DatePart);
    return XMLToDate(DatePart) + XMLToTime(Rest);
}

// Apostrophes inside are doubled, so O'Brien becomes 'O''Brien'.
std::string QuotedStr(std::string_view S) { return "'" + ReplaceString(S, "'", "''") + "'"; }

std::string ReplaceLineBreaksWithBR(std::string_view AString) {
    // The pair must go first; replacing single characters first would turn each "\r\n" into two
    // breaks.
    std::string S = ReplaceString(AString, "\r\n", "<br>");
    S = ReplaceString(S, "\r", "<br>");
    return ReplaceString(S, "\n", "<br>");
}

bool IsURLAbsolute(std::string_view HyperLink) {
    std::string S = Trim(HyperLink);
    for (std::string_view Scheme : {"http://", "https://", "ftp://", "mailto:"})
        if (String_StartsWith(S, Scheme))
            return true;
    return false;
}

std::string PrependURLWithBaseURL(std::string_view URL) {
    std::string S = Trim(URL);
    if (S.empty() || IsURLAbsolute(S))
        return S;
    // One leading slash is dropped, so the base has to bring its own at the end: "/img/a.png" is
    // joined as "img/a.png". With no hook set, that is the whole result.
    if (S.front() == '/')
        S.erase(0, 1);
    return HookedBaseURL() + S;
}

std::string BrowserCharSetToDatabaseCharSet(std::string_view BrowserCharSet) {
    struct Row {
        std::string_view Browser, Database;
    };
    static constexpr Row Rows[] = {
        {"utf-8", "UTF8"}, {"iso-8859-1", "ISO8859_1"}, {"windows-1251", "WIN1251"}, {"windows-1252", "WIN1252"}};
    // The comparison ignores ASCII case, so "UTF-8" finds its row too; a name not in the table
    // gives an empty text.
    for (const auto& R : Rows)
        if (StringsEqual(BrowserCharSet, R.Browser))
            return std::string(R.Database);
    return {};
}

std::string ChangeEncoding(std::string_view S, std::string_view, std::string_view) { return std::string(S); }

std::string ConvertLocaleResult(std::string_view S) {
    return ChangeEncoding(S, "UTF-8", BrowserCharSetToDatabaseCharSet(HookedBrowserCharSet()));
}

// Setting a null hook switches back to the empty text. A call already under way finishes with the
// hook it loaded.
void SetBaseURLHook(TextHook Hook) { BaseURLHook.store(Hook, std::memory_order_release); }
void SetBrowserCharSetHook(TextHook Hook) { BrowserCharSetHook.store(Hook, std::memory_order_release); }
std::string HookedBaseURL() { return CallHook(BaseURLHook); }
std::string HookedBrowserCharSet() { return CallHook(BrowserCharSetHook); }

} // namespace ombrel
