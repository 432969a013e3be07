// FormatDateTime and the date and time texts built on it.

#include <ombrel/runtime/FacadeDates.h>

#include <optional>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FormatSettings.h>

#include "DateParts.h"
#include "Digits.h"

namespace ombrel {
namespace {

// Builds the text of a date-time value by walking a format from left to right, one run of equal
// letters at a time. FormatDateTime shifts the value by the time zone and hands it to Run; the
// functions after it only choose a format. Append calls itself for letters that stand for a whole
// format from FormatSettings, and the nested calls share the output, the decoded fields and the
// 12-hour flag. Use an object for one Run only: the output is moved out and the 12-hour flag is
// not reset.
class DateFormatter {
public:
    explicit DateFormatter(TDateTime Value) : FValue(Value) {}

    std::string Run(std::string_view Format) {
        Append(Format.empty() ? std::string_view("c") : Format, 0);
        return std::move(FOut);
    }

private:
    const detail::DateTimeParts& Parts() {
        // Decoding waits for the first field that needs it, so a format of plain text alone does
        // not raise EConvertError for a value out of range.
        if (!FParts)
            FParts = detail::DecodeParts(FValue);
        return *FParts;
    }

    void Number(int Value, int Digits) { detail::AppendPadded(FOut, static_cast<std::uint64_t>(Value), Digits); }

    // Whether an AM/PM letter follows in the format before the next hour letter.
    static bool AmPmFollows(std::string_view Rest) {
        bool Quoted = false;
        for (std::size_t I = 0; I < Rest.size(); ++I) {
            char C = Rest[I];
            if (C == '\'' || C == '"') {
                Quoted = !Quoted;
            } else if (!Quoted && (C == 'A' || C == 'a')) {
                std::string_view P = Rest.substr(I);
                // The first unquoted A decides. In "h:nn 'at' am/pm" the quoted one is skipped and
                // the marker found; in "h aaa" the weekday token gives false.
                return StartsWithNoCase(P, "AM/PM") || StartsWithNoCase(P, "A/P") || StartsWithNoCase(P, "AMPM");
            } else if (!Quoted && (C == 'H' || C == 'h')) {
                return false;
            }
        }
        return false;
    }

    void Append(std::string_view F, int Depth) {
        // Run starts at depth 0, so formats nest two levels deep at most. Without the limit, a
        // ShortDateFormat that itself holds "ddddd" or "c" would recurse without end.
        if (Depth > 2)
            return;
        const auto& FS = FormatSettings;
        char LastToken = ' ';
        std::size_t I = 0;
        while (I < F.size()) {
            const char Starter = F[I];
            char Token = (Starter >= 'a' && Starter <= 'z') ? static_cast<char>(Starter - 32) : Starter;
            if (Token >= 'A' && Token <= 'Z') {
                // An M whose previous letter token was an hour means minutes: in "hh:mm" the colon
                // is not a letter and leaves LastToken at H. In "hh:nn mm" the last token was N,
                // so that M is the month.
                if (Token == 'M' && LastToken == 'H')
                    Token = 'N';
                LastToken = Token;
            }
            ++I;
            auto Count = [&] {
                int N = 1;
                while (I < F.size() && F[I] == Starter)
                    ++I, ++N;
                return N;
            };
            switch (Token) {
            case 'Y': {
                // One or two letters give the last two digits, 2005 as "05"; three or more give
                // four digits.
                int N = Count();
                if (N <= 2)
                    Number(Parts().Year % 100, 2);
                else
                    Number(Parts().Year, 4);
                break;
            }
            case 'M': {
                int N = Count();
                if (N <= 2)
                    Number(Parts().Month, N);
                else
                    FOut += (N == 3 ? FS.ShortMonthNames : FS.LongMonthNames)[Parts().Month - 1];
                break;
            }
            case 'D': {
                // One or two letters give the number, three and four the day names, five the short
                // date format and six or more the long one.
                int N = Count();
                if (N <= 2)
                    Number(Parts().Day, N);
                else if (N == 3)
                    FOut += FS.ShortDayNames[Parts().WeekDay];
                else if (N == 4)
                    FOut += FS.LongDayNames[Parts().WeekDay];
                else
                    Append(N == 5 ? FS.ShortDateFormat : FS.LongDateFormat, Depth + 1);
                break;
            }
            case 'H': {
                int N = Count();
                // Only the rest of this format is searched, up to the next hour letter. Once set,
                // the flag also holds for later hours and nested formats.
                if (!FUse12Hour && AmPmFollows(F.substr(I)))
                    FUse12Hour = true;
                int H = Parts().Hour;
                if (FUse12Hour) {
                    // On the 12-hour clock 0 becomes 12 and 13 becomes 1, while 12 stays.
                    if (H == 0)
                        H = 12;
                    else if (H > 12)
                        H -= 12;
                }
                Number(H, N > 2 ? 2 : N);
                break;
            }
            case 'N': {
                int N = Count();
                Number(Parts().Min, N > 2 ? 2 : N);
                break;
            }
            case 'S': {
                int N = Count();
                Number(Parts().Sec, N > 2 ? 2 : N);
                break;
            }
            case 'Z': {
                int N = Count();
                // This is a count of milliseconds, not a decimal fraction: 7 gives "7" for "z" and
                // "007" for "zzz".
                Number(Parts().MSec, N > 3 ? 3 : N);
                break;
            }
            case 'T': {
                int N = Count();
                Append(N == 1 ? FS.ShortTimeFormat : FS.LongTimeFormat, Depth + 1);
                break;
            }
            case 'C': {
                Count();
                Append(FS.ShortDateFormat, Depth + 1);
                const auto& P = Parts();
                // Midnight prints the date alone. Milliseconds are not looked at, so half a second
                // past midnight does too.
                if (P.Hour != 0 || P.Min != 0 || P.Sec != 0) {
                    FOut += ' ';
                    Append(FS.LongTimeFormat, Depth + 1);
                }
                break;
            }
            case 'A':
                AppendAmPm(F, I);
                break;
            case '/':
                FOut += FS.DateSeparator;
                break;
            case ':':
                FOut += FS.TimeSeparator;
                break;
            case '\'':
            case '"': {
                // Only the same kind of quote closes the text, so the other kind can stand inside
                // it. Without a closing quote, the rest of the format is copied.
                std::size_t End = F.find(Starter, I);
                if (End == std::string_view::npos)
                    End = F.size();
                FOut.append(F.substr(I, End - I));
                I = End < F.size() ? End + 1 : End;
                break;
            }
            default:
                FOut += Starter;
                break;
            }
        }
    }

    // I is just past the "a"; the marker text keeps the case written in the format.
    void AppendAmPm(std::string_view F, std::size_t& I) {
        std::string_view P = F.substr(I - 1);
        bool Pm = Parts().Hour >= 12;
        if (StartsWithNoCase(P, "AM/PM")) {
            // In "am/pm" the text at 0 is "am" and at 3 "pm".
            FOut.append(P.substr(Pm ? 3 : 0, 2));
            I += 4;
            FUse12Hour = true;
        } else if (StartsWithNoCase(P, "A/P")) {
            FOut.append(P.substr(Pm ? 2 : 0, 1));
            I += 2;
            FUse12Hour = true;
        } else if (StartsWithNoCase(P, "AMPM")) {
            // This marker takes its text from the settings, not from the format.
            FOut += Pm ? FormatSettings.TimePMString : FormatSettings.TimeAMString;
            I += 3;
            FUse12Hour = true;
        } else if (StartsWithNoCase(P, "AAAA")) {
            // Tested before "AAA", which would match the start of "AAAA" as well.
            FOut += FormatSettings.LongDayNames[Parts().WeekDay];
            I += 3;
        } else if (StartsWithNoCase(P, "AAA")) {
            FOut += FormatSettings.ShortDayNames[Parts().WeekDay];
            I += 2;
        } else {
            FOut += P[0];
        }
    }

    TDateTime FValue;
    std::optional<detail::DateTimeParts> FParts;
    std::string FOut;
    bool FUse12Hour = false;
};

} // namespace

std::string FormatDateTime(std::string_view Format, TDateTime DateTime, int TimeZoneOffset) {
    // The offset is in minutes and is subtracted: -60 adds one hour. Dividing by 1440.0 keeps the
    // fraction that integer division would drop.
    return DateFormatter(DateTime - TimeZoneOffset / 1440.0).Run(Format);
}

void DateTimeToString(std::string& Result, std::string_view Format, TDateTime DateTime, int TimeZoneOffset) {
    // The text is complete before Result is assigned, so Format may be a view into Result.
    Result = FormatDateTime(Format, DateTime, TimeZoneOffset);
}

std::string DateTimeToStr(TDateTime DateTime, int TimeZoneOffset) {
    return FormatDateTime("c", DateTime, TimeZoneOffset);
}
// "tt" selects LongTimeFormat.
std::string TimeToStr(TDateTime Time, int TimeZoneOffset) { return FormatDateTime("tt", Time, TimeZoneOffset); }
// "ddddd" selects ShortDateFormat; no time zone shift is applied.
std::string DateToStr(TDateTime Date) { return FormatDateTime("ddddd", Date, 0); }

} // namespace ombrel
