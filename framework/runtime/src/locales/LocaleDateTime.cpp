// The date-time part of a locale: list properties, pattern parsing and date-time texts.

#include <ombrel/runtime/Locales.h>

#include <cstdlib>

#include <ombrel/runtime/FacadeText.h>

#include "text/DateParts.h"
#include "text/Digits.h"

namespace ombrel {

// Splits at commas, except those with a backslash just before them. In each item two backslashes
// and a comma become a plain comma, then the item is trimmed, so the last two default date formats
// come out as "MMM d, yyyy" and "M/d/yyyy". Empty text gives one empty item, not an empty list.
std::vector<std::string> SplitLocaleList(std::string_view Text) {
    std::vector<std::string> Items;
    std::size_t Start = 0;
    for (std::size_t I = 0; I <= Text.size(); ++I) {
        if (I < Text.size() && (Text[I] != ',' || (I > 0 && Text[I - 1] == '\\')))
            continue;
        Items.push_back(Trim(ReplaceString(Text.substr(Start, I - Start), "\\\\,", ",")));
        Start = I + 1;
    }
    return Items;
}

// The order inside the lists matters. GetDateTimeFormat picks formats by position 0 to 3, and
// ToString takes entry 1 of the era names, so the current era has to stay second.
TDateTimeLocale::TDateTimeLocale()
    : FEraNames("Before Christ, Anno Domini"), FShortEraNames("BC, AD"),
      FDayNames("Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday"),
      FShortDayNames("Sun, Mon, Tue, Wed, Thu, Fri, Sat"), FAbbreviatedDayNames("S, M, T, W, T, F, S"),
      FMonthNames("January, February, March, April, May, June, July, August, September, October, November, "
                  "December"),
      FShortMonthNames("Jan, Feb, Mar, Apr, May, Jun, Jul, Aug, Sep, Oct, Nov, Dec"),
      FAbbreviatedMonthNames("J, F, M, A, M, J, J, A, S, O, N, D"), FAMPMDesignators("AM, PM"),
      FDateFormats("dddd\\\\, MMMM dd\\\\, yyyy, MMMM dd\\\\, yyyy, MMM d\\\\, yyyy, M/d/yyyy"),
      FTimeFormats("h:mm:ss a zz, h:mm:ss a z, h:mm:ss a, h:mm a"), FTodayName("Today"), FFirstDayOfTheWeek(1) {}

void TDateTimeLocale::Assign(const TDateTimeLocale& Source) {
    SetEraNames(Source.GetEraNames());
    SetShortEraNames(Source.GetShortEraNames());
    SetDayNames(Source.GetDayNames());
    SetShortDayNames(Source.GetShortDayNames());
    SetAbbreviatedDayNames(Source.GetAbbreviatedDayNames());
    SetMonthNames(Source.GetMonthNames());
    SetShortMonthNames(Source.GetShortMonthNames());
    SetAbbreviatedMonthNames(Source.GetAbbreviatedMonthNames());
    SetAMPMDesignators(Source.GetAMPMDesignators());
    SetDateFormats(Source.GetDateFormats());
    SetTimeFormats(Source.GetTimeFormats());
    SetTodayName(Source.GetTodayName());
    SetFirstDayOfTheWeek(Source.GetFirstDayOfTheWeek());
}

// Turns a one-letter name into a pattern of this locale; the case of the letter counts, and any
// other text is taken as a pattern already. With the defaults, "g" gives "M/d/yyyy" in mode 1,
// "h:mm a" in mode 2 and both joined by a space in other modes. ToString does not do this step,
// and there a lone "d" means the day number.
std::string TDateTimeLocale::GetDateTimeFormat(std::string_view Format, std::int32_t Mode) const {
    int Width;
    if (Format == "D")
        Width = 0;
    else if (Format == "G")
        Width = 1;
    else if (Format == "d")
        Width = 2;
    else if (Format == "g")
        Width = 3;
    else
        return std::string(Format);
    if (Mode == 1)
        return FDateFormats[Width];
    if (Mode == 2)
        return FTimeFormats[Width];
    return FDateFormats[Width] + " " + FTimeFormats[Width];
}

namespace {

bool IsFieldLetter(char C) {
    // Letters outside this set need no quotes; CreatePattern copies them as text.
    static constexpr std::string_view Letters = "dMyghHmsfza";
    return Letters.find(C) != std::string_view::npos;
}

} // namespace

// Cuts a pattern into literal pieces and field pieces, a field being a run of one repeated letter
// with its length in Count. For example, h 'o''clock' gives the field h with count 1, a space, and
// the literal o'clock.
TDateTimePatternList TDateTimeLocale::CreatePattern(std::string_view Format) {
    TDateTimePatternList Pieces;
    std::string Buffer;
    auto Flush = [&] {
        if (!Buffer.empty())
            Pieces.push_back({std::move(Buffer), 0, false});
        // A moved-from string has an unspecified value, so it is cleared before it is filled
        // again.
        Buffer.clear();
    };
    bool InQuote = false;
    std::size_t I = 0;
    while (I < Format.size()) {
        const char C = Format[I];
        // Two quotes in a row stand for one quote character, inside and outside quoted text, and
        // do not open or close a quotation.
        const bool QuotePair = C == '\'' && I + 1 < Format.size() && Format[I + 1] == '\'';
        // Checked before the quote state, so a run of spaces shrinks to one space even within
        // quotes; the quotation itself stays open across it.
        if (C == ' ') {
            Flush();
            Pieces.push_back({" ", 0, false});
            while (I < Format.size() && Format[I] == ' ')
                ++I;
        } else if (InQuote) {
            if (QuotePair) {
                Buffer += '\'';
                I += 2;
            } else {
                if (C == '\'') {
                    InQuote = false;
                    Flush();
                } else {
                    Buffer += C;
                }
                ++I;
            }
        } else if (!IsFieldLetter(C)) {
            if (QuotePair) {
                Buffer += '\'';
                I += 2;
            } else {
                if (C == '\'')
                    InQuote = true;
                else
                    Buffer += C;
                ++I;
            }
        } else {
            Flush();
            std::size_t Run = I;
            while (Run < Format.size() && Format[Run] == C)
                ++Run;
            Pieces.push_back({std::string(Format.substr(I, Run - I)), static_cast<std::int32_t>(Run - I), true});
            I = Run;
        }
    }
    // Writes out the text still collected at the end, including that of a quotation never closed.
    Flush();
    return Pieces;
}

namespace {

// Value must not be negative: the cast to unsigned would turn it into a huge number.
void AppendNumber(std::string& Out, int Value, int Digits) {
    detail::AppendPadded(Out, static_cast<std::uint64_t>(Value), Digits);
}

// "-0100" for 60 (UTC minus local), "+0530" for -330; "GMT" before it for the long form.
void AppendZone(std::string& Out, std::int32_t Offset, bool Long) {
    if (Long)
        Out += "GMT";
    // Local time equal to UTC shows no digits: the long form is just "GMT" and the short form is
    // empty.
    if (Offset == 0)
        return;
    Out += Offset > 0 ? '-' : '+';
    const int Minutes = std::abs(Offset);
    AppendNumber(Out, Minutes / 60, 2);
    AppendNumber(Out, Minutes % 60, 2);
}

} // namespace

// TimeZoneOffset is only printed, by the z field; it does not shift DateTime, which must already
// be in the zone to be shown.
std::string TDateTimeLocale::ToString(std::string_view Format, std::int32_t TimeZoneOffset, TDateTime DateTime) const {
    const auto Pieces = CreatePattern(Format);
    const auto P = detail::DecodeParts(DateTime);
    std::string Out;
    for (const auto& Piece : Pieces) {
        if (!Piece.Formatted) {
            Out += Piece.Text;
            continue;
        }
        const int N = Piece.Count;
        switch (Piece.Text[0]) {
        case 'd':
            // Three letters give the short name and four the full one; other counts give the day
            // number padded to that many digits.
            if (N == 3)
                Out += GetShortDayName(P.WeekDay);
            else if (N == 4)
                Out += GetDayName(P.WeekDay);
            else
                AppendNumber(Out, P.Day, N);
            break;
        case 'M':
            if (N == 3)
                Out += GetShortMonthName(P.Month - 1);
            else if (N == 4)
                Out += GetMonthName(P.Month - 1);
            else
                AppendNumber(Out, P.Month, N);
            break;
        case 'y':
            // For 2005, "y" gives 5 and "yy" gives 05; three or more letters give the full year.
            AppendNumber(Out, N <= 2 ? P.Year % 100 : P.Year, N <= 2 ? N : 1);
            break;
        case 'g':
            Out += N == 1 ? GetShortEraName(1) : GetEraName(1);
            break;
        case 'h':
            // On the 12-hour clock both midnight and noon show as 12, and 13 shows as 1.
            AppendNumber(Out, P.Hour % 12 == 0 ? 12 : P.Hour % 12, N);
            break;
        case 'H':
            AppendNumber(Out, P.Hour, N);
            break;
        case 'm':
            AppendNumber(Out, P.Min, N);
            break;
        case 's':
            AppendNumber(Out, P.Sec, N);
            break;
        case 'f':
            if (N == 1) {
                AppendNumber(Out, (P.MSec + 50) / 100, 1);
            } else if (N == 2) {
                AppendNumber(Out, (P.MSec + 5) / 10, 2);
            } else {
                AppendNumber(Out, P.MSec, 3);
                // Milliseconds are the finest unit here, so further places are zeros: "ffff" for 7
                // ms gives 0070.
                Out.append(static_cast<std::size_t>(N - 3), '0');
            }
            break;
        case 'a':
            Out += P.Hour < 12 ? GetAMDesignator() : GetPMDesignator();
            break;
        case 'z':
            AppendZone(Out, TimeZoneOffset, N >= 2);
            break;
        }
    }
    return Out;
}

} // namespace ombrel
