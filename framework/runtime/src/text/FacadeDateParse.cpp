// Reading date and time texts: day-first dates with the fixed settings, and RFC 822 dates.

#include <ombrel/runtime/FacadeDates.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FormatSettings.h>

#include "DateParts.h"

namespace ombrel {
namespace {

// Turns date and time texts into day-count values, where the whole part is the day and the
// fraction is the time. A cursor walks over the text, and the date and time readers pull numbers,
// separators and AM/PM marks from it, returning false when the text does not fit. StrToTime and
// StrToDateTime choose the reader, demand that only blanks are left over, and turn a failure into
// EConvertError. Their time zone offset, in minutes, is added as the last step.
constexpr int TwoDigitYearCenturyWindow = 50;
// Nine digits reach at most 999999999, which fits an int; a tenth digit makes Number fail instead
// of overflowing.
constexpr int MaxFieldDigits = 9;

// Holds only a view, so the scanned text must outlive the scanner. FPos never passes the end of
// FS, which keeps the size subtraction in Word from wrapping. Number, Char and Word skip leading
// blanks first, and those stay consumed even when the read fails.
class Scanner {
public:
    explicit Scanner(std::string_view S) : FS(S) {}

    void Reset() { FPos = 0; }
    void Blanks() {
        while (FPos < FS.size() && FS[FPos] == ' ')
            ++FPos;
    }
    bool AtEnd() {
        Blanks();
        return FPos >= FS.size();
    }

    bool Number(int& Value, int& Digits) {
        Blanks();
        std::size_t Start = FPos;
        int N = 0;
        while (FPos < FS.size() && FS[FPos] >= '0' && FS[FPos] <= '9') {
            if (FPos - Start >= MaxFieldDigits)
                return false;
            N = N * 10 + (FS[FPos++] - '0');
        }
        Digits = static_cast<int>(FPos - Start);
        Value = N;
        return Digits > 0;
    }
    bool Number(int& Value) {
        int Digits;
        return Number(Value, Digits);
    }

    bool Char(char C) {
        Blanks();
        if (FPos < FS.size() && FS[FPos] == C) {
            ++FPos;
            return true;
        }
        return false;
    }

    bool Word(std::string_view W) {
        Blanks();
        if (FS.size() - FPos >= W.size() && StringsEqual(FS.substr(FPos, W.size()), W)) {
            FPos += W.size();
            return true;
        }
        return false;
    }

private:
    std::string_view FS;
    std::size_t FPos = 0;
};

int CurrentYear() {
    int Y, M, D;
    DecodeDate(Now(), Y, M, D);
    return Y;
}

bool ScanDate(Scanner& Sc, TDateTime& Value) {
    const char Sep = FormatSettings.DateSeparator;
    int N1, N2, N3 = 0, L1, L2, L3 = 0;
    if (!(Sc.Number(N1, L1) && Sc.Char(Sep) && Sc.Number(N2, L2)))
        return false;
    int Y, M, D, YearDigits;
    if (Sc.Char(Sep)) {
        if (!Sc.Number(N3, L3))
            return false;
        // The digit count decides, not the value: with "/" as separator, 2024/5/6 is year, month,
        // day, while 24/5/6 is day 24, month 5, year 6.
        if (L1 > 2) { // year first
            Y = N1, M = N2, D = N3, YearDigits = L1;
        } else {
            D = N1, M = N2, Y = N3, YearDigits = L3;
        }
    } else {
        D = N1, M = N2, Y = CurrentYear(), YearDigits = 4;
    }
    if (YearDigits <= 2) { // the year within 50 years of this one
        int Current = CurrentYear();
        // The result lies from 49 years before to 50 years after the current year. With 2024
        // current, 74 stays 2074 but 75 gives 2075 and drops to 1975; with 2080 current, 10 gives
        // 2010 and rises to 2110.
        Y += Current / 100 * 100;
        if (Y > Current + TwoDigitYearCenturyWindow)
            Y -= 100;
        else if (Y <= Current - TwoDigitYearCenturyWindow)
            Y += 100;
    }
    return TryEncodeDate(Y, M, D, Value);
}

bool ScanAmPm(Scanner& Sc, int& BaseHour) {
    if (Sc.Word(FormatSettings.TimeAMString)) {
        BaseHour = 0;
        return true;
    }
    if (Sc.Word(FormatSettings.TimePMString)) {
        BaseHour = 12;
        return true;
    }
    return false;
}

bool ScanTime(Scanner& Sc, TDateTime& Value) {
    const char Sep = FormatSettings.TimeSeparator;
    int BaseHour = -1;
    ScanAmPm(Sc, BaseHour);
    int H, M = 0, S = 0, Ms = 0;
    if (!Sc.Number(H))
        return false;
    bool HaveMinutes = Sc.Char(Sep);
    if (HaveMinutes) {
        if (!Sc.Number(M))
            return false;
        if (Sc.Char(Sep)) {
            if (!Sc.Number(S))
                return false;
            if (Sc.Char(FormatSettings.DecimalSeparator) && !Sc.Number(Ms))
                return false;
        }
    }
    // The mark may stand before or after the time; BaseHour is still -1 here only if none was
    // found in front.
    if (BaseHour < 0)
        ScanAmPm(Sc, BaseHour);
    if (BaseHour >= 0) {
        // With a mark the hour must be 1 to 12, and 12 counts as 0 before the base is added: 12 AM
        // is hour 0, 12 PM is hour 12, 7 PM is hour 19.
        if (H == 0 || H > 12)
            return false;
        if (H == 12)
            H = 0;
        H += BaseHour;
    } else if (!HaveMinutes) {
        // A bare number such as 7 is not a time unless minutes or a mark come with it.
        return false;
    }
    return TryEncodeTime(H, M, S, Ms, Value);
}

} // namespace

// Months count from 1; 0 means no name matched, and EncodeDate rejects such a month.
int GetMonthNumber(std::string_view S) {
    for (std::size_t I = 0; I < cMonthNames.size(); ++I)
        if (StringsEqual(S, cMonthNames[I]))
            return static_cast<int>(I) + 1;
    return 0;
}

TDateTime StrToTime(std::string_view S, int TimeZoneOffset) {
    Scanner Sc(S);
    TDateTime T;
    if (!ScanTime(Sc, T) || !Sc.AtEnd())
        throw EConvertError("'" + std::string(S) + "' is not a valid time");
    return T + TimeZoneOffset / 1440.0;
}

TDateTime StrToDateTime(std::string_view S, int TimeZoneOffset) {
    TDateTime Result;
    if (S.find("GMT") != std::string_view::npos && S.find(',') != std::string_view::npos) {
        // The RFC 822 reader applies no offset of its own, so the one added at the end counts
        // once.
        Result = RFC822StrToDateTime(S);
    } else {
        Scanner Sc(S);
        TDateTime D, T = 0;
        // T stays 0 when the text ends after the date, which means midnight.
        if (ScanDate(Sc, D) && (Sc.AtEnd() || (ScanTime(Sc, T) && Sc.AtEnd()))) {
            Result = detail::CombineDateTime(D, T);
        } else {
            // ScanDate may already have consumed the first number of a time-only text, so the
            // second attempt must start from the front.
            Sc.Reset();
            if (!ScanTime(Sc, Result) || !Sc.AtEnd())
                throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
        }
    }
    return Result + TimeZoneOffset / 1440.0;
}

namespace {
// The text before the first blank; it and the blank are removed from S.
std::string_view TakeWord(std::string_view& S) {
    std::size_t Blank = S.find(' ');
    std::string_view Word = S.substr(0, Blank);
    S = Blank == std::string_view::npos ? std::string_view() : S.substr(Blank + 1);
    return Word;
}
} // namespace

TDateTime RFC822StrToDateTime(std::string_view S) {
    std::size_t Gmt = S.find("GMT");
    if (Gmt != std::string_view::npos)
        S = S.substr(0, Gmt);
    std::size_t Comma = S.find(',');
    if (Comma != std::string_view::npos)
        S = S.substr(Comma + 1);
    // "Sun, 06 Nov 1994 08:49:37 GMT" is now "06 Nov 1994 08:49:37". Without the trim, the blank
    // after the comma would make the first word empty. Text owns the characters that Rest views.
    std::string Text = Trim(S);
    std::string_view Rest = Text;
    int Day = StrToInt(TakeWord(Rest));
    int Month = GetMonthNumber(TakeWord(Rest));
    int Year = StrToInt(TakeWord(Rest));
    return EncodeDate(Year, Month, Day) + StrToTime(Rest, 0);
}

} // namespace ombrel
