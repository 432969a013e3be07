#pragma once
// Locales: the names, patterns and symbols with which dates, numbers and currencies are
// written for a language. A TLocaleInfo joins a date-time part and a numeric part; a fresh one
// holds invariant English data. Patterns are the Unicode locale data style ("dddd, MMMM dd,
// yyyy", "#,##0.###"); every text is UTF-8.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

// One piece of a parsed date-time pattern: literal text, or a field (a run of one letter).
struct TDateTimePattern {
    std::string Text;
    std::int32_t Count = 0; // length of the letter run (fields only)
    bool Formatted = false; // true for a field
};
using TDateTimePatternList = std::vector<TDateTimePattern>;

// A comma-separated list text and the fixed-size array parsed from it. A comma directly after
// a backslash does not separate; "\\," (backslash, backslash, comma) in an item stands for a
// comma. A text without a separating comma changes no slot; extra items are dropped.
template <std::size_t N>
class TLocaleList {
public:
    explicit TLocaleList(std::string_view Text) { Set(Text); }
    const std::string& Text() const { return FText; }
    // The empty text for an index outside the array.
    const std::string& operator[](int I) const {
        static const std::string None;
        return I >= 0 && static_cast<std::size_t>(I) < N ? FItems[static_cast<std::size_t>(I)] : None;
    }
    void Set(std::string_view Text);
    // The text as a published field: the object reader writes it in place, Parse then brings
    // the items in line as Set would have.
    std::string& TextField() { return FText; }
    void Parse();

private:
    std::string FText;
    std::array<std::string, N> FItems{};
};

// Splits a locale list text into its items (see TLocaleList).
std::vector<std::string> SplitLocaleList(std::string_view Text);

template <std::size_t N>
void TLocaleList<N>::Set(std::string_view Text) {
    if (Text == FText)
        return;
    FText = std::string(Text);
    Parse();
}

template <std::size_t N>
void TLocaleList<N>::Parse() {
    auto Items = SplitLocaleList(FText);
    if (Items.size() < 2)
        return;
    for (std::size_t I = 0; I < N && I < Items.size(); ++I)
        FItems[I] = std::move(Items[I]);
}

// Names of days, months and eras, AM/PM designators and the date and time pattern lists.
// Published: the list texts, TodayName and FirstDayOfTheWeek.
class TDateTimeLocale : public TSerializable {
    OMBREL_DECLARE_CLASS(TDateTimeLocale, TSerializable)
public:
    TDateTimeLocale(); // invariant data
    // After the list texts were read in place: parses them into their items.
    void Loaded();

    // Every property copied through its setter.
    void Assign(const TDateTimeLocale& Source);

    // Published properties: the list texts (setters re-parse a text that differs).
    const std::string& GetEraNames() const { return FEraNames.Text(); }
    void SetEraNames(std::string_view V) { FEraNames.Set(V); }
    const std::string& GetShortEraNames() const { return FShortEraNames.Text(); }
    void SetShortEraNames(std::string_view V) { FShortEraNames.Set(V); }
    const std::string& GetDayNames() const { return FDayNames.Text(); }
    void SetDayNames(std::string_view V) { FDayNames.Set(V); }
    const std::string& GetShortDayNames() const { return FShortDayNames.Text(); }
    void SetShortDayNames(std::string_view V) { FShortDayNames.Set(V); }
    const std::string& GetAbbreviatedDayNames() const { return FAbbreviatedDayNames.Text(); }
    void SetAbbreviatedDayNames(std::string_view V) { FAbbreviatedDayNames.Set(V); }
    const std::string& GetMonthNames() const { return FMonthNames.Text(); }
    void SetMonthNames(std::string_view V) { FMonthNames.Set(V); }
    const std::string& GetShortMonthNames() const { return FShortMonthNames.Text(); }
    void SetShortMonthNames(std::string_view V) { FShortMonthNames.Set(V); }
    const std::string& GetAbbreviatedMonthNames() const { return FAbbreviatedMonthNames.Text(); }
    void SetAbbreviatedMonthNames(std::string_view V) { FAbbreviatedMonthNames.Set(V); }
    const std::string& GetAMPMDesignators() const { return FAMPMDesignators.Text(); }
    void SetAMPMDesignators(std::string_view V) { FAMPMDesignators.Set(V); }
    const std::string& GetDateFormats() const { return FDateFormats.Text(); }
    void SetDateFormats(std::string_view V) { FDateFormats.Set(V); }
    const std::string& GetTimeFormats() const { return FTimeFormats.Text(); }
    void SetTimeFormats(std::string_view V) { FTimeFormats.Set(V); }
    const std::string& GetTodayName() const { return FTodayName; }
    void SetTodayName(std::string_view V) { FTodayName = std::string(V); }
    std::int32_t GetFirstDayOfTheWeek() const { return FFirstDayOfTheWeek; }
    void SetFirstDayOfTheWeek(std::int32_t V) { FFirstDayOfTheWeek = V; }

    // Items by index from 0 (days Sunday first; eras 0 and 1; months 0 to 11); the empty text
    // for an index outside the list.
    const std::string& GetEraName(int Index) const { return FEraNames[Index]; }
    const std::string& GetShortEraName(int Index) const { return FShortEraNames[Index]; }
    const std::string& GetDayName(int Index) const { return FDayNames[Index]; }
    const std::string& GetShortDayName(int Index) const { return FShortDayNames[Index]; }
    const std::string& GetAbbreviatedDayName(int Index) const { return FAbbreviatedDayNames[Index]; }
    const std::string& GetMonthName(int Index) const { return FMonthNames[Index]; }
    const std::string& GetShortMonthName(int Index) const { return FShortMonthNames[Index]; }
    const std::string& GetAbbreviatedMonthName(int Index) const { return FAbbreviatedMonthNames[Index]; }
    const std::string& GetLongDateFormat() const { return FDateFormats[0]; }
    const std::string& GetMediumDateFormat() const { return FDateFormats[1]; }
    const std::string& GetShortDateFormat() const { return FDateFormats[2]; }
    const std::string& GetCompactDateFormat() const { return FDateFormats[3]; }
    const std::string& GetLongTimeFormat() const { return FTimeFormats[0]; }
    const std::string& GetMediumTimeFormat() const { return FTimeFormats[1]; }
    const std::string& GetShortTimeFormat() const { return FTimeFormats[2]; }
    const std::string& GetCompactTimeFormat() const { return FTimeFormats[3]; }
    const std::string& GetAMDesignator() const { return FAMPMDesignators[0]; }
    const std::string& GetPMDesignator() const { return FAMPMDesignators[1]; }

    // "D" long, "G" medium, "d" short, "g" compact: Mode 1 the date pattern, 2 the time
    // pattern, other values both joined by a blank. Any other Format is itself the pattern.
    std::string GetDateTimeFormat(std::string_view Format, std::int32_t Mode) const;
    // DateTime written with the pattern Format; TimeZoneOffset (minutes, UTC minus local)
    // only labels "z" fields. Raises EConvertError for a value outside years 1 to 9999.
    std::string ToString(std::string_view Format, std::int32_t TimeZoneOffset, TDateTime DateTime) const;
    static TDateTimePatternList CreatePattern(std::string_view Format);

private:
    TLocaleList<2> FEraNames, FShortEraNames;
    TLocaleList<7> FDayNames, FShortDayNames, FAbbreviatedDayNames;
    TLocaleList<12> FMonthNames, FShortMonthNames, FAbbreviatedMonthNames;
    TLocaleList<2> FAMPMDesignators;
    TLocaleList<4> FDateFormats, FTimeFormats;
    std::string FTodayName;
    std::int32_t FFirstDayOfTheWeek;
};

// The parsed form of a number pattern.
struct TNumericRec {
    std::string NegativePrefix{"-"}, PositivePrefix, NegativeSuffix, PositiveSuffix;
    bool Exponential = false;
    bool CurrencyFormat = false;
    bool DecimalVisible = false;
    std::int32_t Multiplier = 1;
    std::int32_t GroupingSize = 3;
    std::int32_t MaxIntegerDigits = 40;
    std::int32_t MinIntegerDigits = 1;
    std::int32_t ExponentDigits = 0;
    std::int32_t MaxFractionDigits = 3;
    std::int32_t MinFractionDigits = 0;
    std::string CurrencyCode, CurrencySymbol;
};

// Symbols, separators, digits and number patterns. Published: the texts below.
class TNumericLocale : public TSerializable {
    OMBREL_DECLARE_CLASS(TNumericLocale, TSerializable)
public:
    TNumericLocale(); // invariant data and digits

    // Copies everything but CurrencyCode and GeneralFormat.
    void Assign(const TNumericLocale& Source);

    // Published properties.
    std::string Percent, PerMill, PlusSign, MinusSign, ZeroDigit, ExponentialSymbol, CurrencyCode;
    std::string DecimalSeparator, GroupingSeparator, MonetarySeparator, MonetaryGroupingSeparator;
    std::string DecimalFormat, ScientificFormat, PercentFormat, CurrencyFormat, GeneralFormat;

    // Rebuilds the ten digit texts from ZeroDigit: the characters from its code point on
    // ("0" to "9" when ZeroDigit is "0" or not one valid UTF-8 character).
    void InitDigits();
    const std::string& DigitToString(int Digit) const { return FDigits[static_cast<std::size_t>(Digit)]; }

    // "c"/"C" currency, "d"/"D" decimal, "e"/"E" scientific, "g"/"G" general pattern; any
    // other text is itself the pattern.
    std::string GetNumericFormat(std::string_view Format) const;
    // Parses a pattern; false for an invalid one (the record is filled all the same). An empty
    // CurrCode means DefaultCurrencyCode.
    bool CreatePattern(std::string_view Format, std::string_view CurrCode, TNumericRec& Pattern) const;
    // Value written with the pattern Format; empty for an invalid pattern. An empty CurrCode
    // means the locale's CurrencyCode.
    std::string ToString(std::string_view Format, std::string_view CurrCode, double Value) const;

private:
    std::array<std::string, 10> FDigits;
};

// A language's locale: the date-time and the numeric part, with its name. Published:
// DateTimeLocale and NumericLocale (assigning copies the given part), Name and Language.
class TLocaleInfo : public TSerializable {
    OMBREL_DECLARE_CLASS(TLocaleInfo, TSerializable)
public:
    TLocaleInfo() = default; // invariant data

    const TDateTimeLocale& DateTimeLocale() const { return FDateTimeLocale; }
    TDateTimeLocale& DateTimeLocale() { return FDateTimeLocale; }
    const TNumericLocale& NumericLocale() const { return FNumericLocale; }
    TNumericLocale& NumericLocale() { return FNumericLocale; }
    void SetDateTimeLocale(const TDateTimeLocale& Value) { FDateTimeLocale.Assign(Value); }
    void SetNumericLocale(const TNumericLocale& Value) { FNumericLocale.Assign(Value); }

    std::string Name, Language;

    // After the properties were read: parses the date-time lists and rebuilds the digit texts.
    void Loaded() {
        FDateTimeLocale.Loaded();
        FNumericLocale.InitDigits();
    }

private:
    TDateTimeLocale FDateTimeLocale;
    TNumericLocale FNumericLocale;
};

inline constexpr std::string_view DefaultCurrencyCode{"USD"};

// The currency table as lines "CODE=symbol", sorted; built on first use (thread-safe).
const std::vector<std::string>& CurrencyList();
// The symbol of the first row of the code (compared without regard to case of A to Z); empty
// for a code without a row.
std::string CurrencySymbol(std::string_view CurrCode);

} // namespace ombrel
