/*
 * Pins down, text by text, how dates, numbers and currency amounts are written under a locale's
 * patterns, and how the locale objects themselves are filled, copied and stored. Most checks hand
 * a pattern and a value to ToString and compare the result with a literal; a few look at the
 * parsed pattern instead. A locale holds source values, such as a comma-separated name list or a
 * zero digit, beside items derived from them, so later tests follow the order in which Loaded or
 * InitDigits must run after a source changes. Tests make their own locale objects, so a setting
 * altered in one does not reach another.
 */
#include <ombrel/runtime/Locales.h>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/LocaleTypeMethods.h>
#include <ombrel/runtime/Serializable.h>

#include <boost/json.hpp>

namespace ombrel {
namespace {

struct DateCase {
    const char* Pattern;
    // Minutes to add to the written time to reach GMT, so the sign is the reverse of the printed
    // one: -330 is 5 * 60 + 30 minutes ahead and prints as +0530, while 60 prints as -0100.
    int Offset;
    const char* Expected;
};

// Monday 7 December 2015, 13:05:09.876.
TDateTime Sample() { return EncodeDate(2015, 12, 7) + EncodeTime(13, 5, 9, 876); }

// Fractions of a second are rounded, not cut: 876 ms gives 9 for f (8.76) and 88 for ff (87.6),
// and ffff pads to 8760. A run of spaces shrinks to one, even between quotes. A doubled quote
// writes one quote inside or outside quoted text, and a lone quote at the end writes nothing. With
// offset 0, z is empty but zz still writes GMT.
TEST(DateTimeLocale, FieldsOfTheInvariantLocale) {
    const DateCase Cases[] = {
        {"dddd", 0, "Monday"},
        {"ddd", 0, "Mon"},
        {"d/dd", 0, "7/07"},
        {"MMMM MMM MM M", 0, "December Dec 12 12"},
        {"yyyy yy y", 0, "2015 15 15"},
        {"g gg", 0, "AD Anno Domini"},
        {"h hh H HH", 0, "1 01 13 13"},
        {"m mm s ss", 0, "5 05 9 09"},
        {"f ff fff ffff", 0, "9 88 876 8760"},
        {"a", 0, "PM"},
        {"z", 0, ""},
        {"zz", 0, "GMT"},
        {"z", -330, "+0530"},
        {"z", 60, "-0100"},
        {"zz", -330, "GMT+0530"},
        {"'at' HH", 0, "at 13"},
        {"'o''clock' h''", 0, "o'clock 1'"},
        {"d  M", 0, "7 12"},
        {"'a  b'", 0, "a b"},
        {"d-M.y", 0, "7-12.15"},
        {"HH:mm'", 0, "13:05"},
    };
    TDateTimeLocale L;
    for (const auto& C : Cases)
        EXPECT_EQ(L.ToString(C.Pattern, C.Offset, Sample()), C.Expected) << C.Pattern;
}

// Hours 0 and 12 both show as 12 on the twelve-hour clock, and only the designator tells them
// apart. Year letters set no upper limit on padding alone: yy keeps the zero of 05, y drops it,
// and yyy writes 987 whole.
TEST(DateTimeLocale, TwelveHourTimesAndShortYears) {
    TDateTimeLocale L;
    EXPECT_EQ(L.ToString("h:mm a", 0, EncodeDate(2015, 1, 1) + EncodeTime(0, 5, 0, 0)), "12:05 AM");
    EXPECT_EQ(L.ToString("h:mm a", 0, EncodeDate(2015, 1, 1) + EncodeTime(12, 0, 0, 0)), "12:00 PM");
    EXPECT_EQ(L.ToString("h:mm a", 0, EncodeDate(2015, 1, 1) + EncodeTime(23, 59, 0, 0)), "11:59 PM");
    EXPECT_EQ(L.ToString("yy", 0, EncodeDate(2005, 3, 1)), "05");
    EXPECT_EQ(L.ToString("y", 0, EncodeDate(2005, 3, 1)), "5");
    EXPECT_EQ(L.ToString("yyy", 0, EncodeDate(987, 3, 1)), "987");
    // Rounding up the milliseconds can give 10 and 100.
    EXPECT_EQ(L.ToString("f ff", 0, EncodeDate(2005, 3, 1) + EncodeTime(0, 0, 0, 999)), "10 100");
}

// Six pieces come out: the quoted word, one space, HH, one space for the two in the source, mm,
// and a last literal in which the doubled quote and the x are joined. Formatted separates fields
// from literals, so a quoted word made of pattern letters is not taken for a field.
TEST(DateTimeLocale, PatternPieces) {
    auto P = TDateTimeLocale::CreatePattern("'at' HH  mm''x");
    ASSERT_EQ(P.size(), 6u);
    EXPECT_EQ(P[0].Text, "at");
    EXPECT_FALSE(P[0].Formatted);
    EXPECT_EQ(P[1].Text, " ");
    EXPECT_TRUE(P[2].Formatted);
    EXPECT_EQ(P[2].Count, 2);
    EXPECT_EQ(P[3].Text, " ");
    EXPECT_EQ(P[4].Text, "mm");
    EXPECT_EQ(P[5].Text, "'x");
}

// The formats are kept as items of comma-separated lists, yet these hold commas of their own, so
// splitting the list must not break them. Day and month indexes start at 0, with Sunday first; an
// index just outside the range, such as day 7 or month -1, gives an empty text.
TEST(DateTimeLocale, InvariantDatePatternsKeepTheirCommas) {
    TDateTimeLocale L;
    EXPECT_EQ(L.GetLongDateFormat(), "dddd, MMMM dd, yyyy");
    EXPECT_EQ(L.GetMediumDateFormat(), "MMMM dd, yyyy");
    EXPECT_EQ(L.GetShortDateFormat(), "MMM d, yyyy");
    EXPECT_EQ(L.GetCompactDateFormat(), "M/d/yyyy");
    EXPECT_EQ(L.GetCompactTimeFormat(), "h:mm a");
    EXPECT_EQ(L.GetAbbreviatedDayName(6), "S");
    EXPECT_EQ(L.GetTodayName(), "Today");
    EXPECT_EQ(L.GetFirstDayOfTheWeek(), 1);
    EXPECT_EQ(L.GetDayName(7), "");
    EXPECT_EQ(L.GetMonthName(-1), "");
}

// Setting a list stores the text as given and also spreads its trimmed items over the slots. The
// two can differ: after the first call the stored text is Sonntag while slot 0 still says Sunday.
TEST(DateTimeLocale, ListTexts) {
    TDateTimeLocale L;
    L.SetDayNames("Sonntag");
    EXPECT_EQ(L.GetDayName(0), "Sunday") << "a text without commas changes no slot";
    EXPECT_EQ(L.GetDayNames(), "Sonntag");
    L.SetDayNames(" Sonntag ,Montag");
    EXPECT_EQ(L.GetDayName(0), "Sonntag");
    EXPECT_EQ(L.GetDayName(1), "Montag");
    EXPECT_EQ(L.GetDayName(2), "Tuesday") << "slots without an item keep their value";
    // There are two designator slots, morning then afternoon, and the third item does not disturb
    // them.
    L.SetAMPMDesignators("vorm., nachm., extra");
    EXPECT_EQ(L.GetPMDesignator(), "nachm.");
    // After C++ unescaping the text has one backslash before the first inner comma and two before
    // the later one. The first item therefore stays H:mm\, x with its backslash, and in the second
    // the pair is dropped, leaving H:mm, y. Both escaped commas fail to end an item.
    L.SetTimeFormats("H:mm\\, x, H:mm\\\\, y, a, b");
    EXPECT_EQ(L.GetLongTimeFormat(), "H:mm\\, x") << "one backslash keeps the comma and itself";
    EXPECT_EQ(L.GetMediumTimeFormat(), "H:mm, y");

    // Assign has to carry the parsed items as well as the list texts, since the copy is read here
    // without any further call.
    TDateTimeLocale Copy;
    Copy.Assign(L);
    EXPECT_EQ(Copy.GetDayName(1), "Montag");
    EXPECT_EQ(Copy.GetMediumTimeFormat(), "H:mm, y");
}

// The letter picks the width and the number picks the part: 0 gives date and time joined by a
// space, 1 the date alone, 2 the time alone. A text that is not such a letter, like yyyy, comes
// back unchanged as a pattern.
TEST(DateTimeLocale, WidthLettersChoosePatterns) {
    TDateTimeLocale L;
    EXPECT_EQ(L.GetDateTimeFormat("D", 1), "dddd, MMMM dd, yyyy");
    EXPECT_EQ(L.GetDateTimeFormat("g", 2), "h:mm a");
    EXPECT_EQ(L.GetDateTimeFormat("d", 0), "MMM d, yyyy h:mm:ss a");
    EXPECT_EQ(L.GetDateTimeFormat("yyyy", 1), "yyyy");
}

TEST(DateTimeLocale, OutOfRangeDateRaises) {
    TDateTimeLocale L;
    EXPECT_THROW(L.ToString("yyyy", 0, 1e9), EConvertError);
}

struct NumberCase {
    const char* Pattern;
    double Value;
    const char* Expected;
};

// Halves round away from zero, as 2.5 gives 3 and 0.125, which a double holds exactly, gives 0.13.
// With an exponent, the integer places steer the scaling: 00.0E00 turns 0.0123 into 12.3E-03, and
// ##0.###E0 turns 12345 into 12.345E3. The group size comes from the last group, so #,##,### still
// groups by three. A negative value rounded to zero keeps its sign, as in -0.000.
TEST(NumericLocale, PatternsOfTheInvariantLocale) {
    const NumberCase Cases[] = {
        {"#,##0.###", 1234567.891, "1,234,567.891"},
        {"#,##0.###", -1234567.891, "-1,234,567.891"},
        {"#,##0.###", 0, "0"},
        {"#,##0.###", 0.0005, "0.001"},
        {"#,##0.###", 0.0004, "0"},
        {"#,##0%", 0.5, "50%"},
        {"#,##0\xE2\x80\xB0", 0.5, "500\xE2\x80\xB0"},
        {"\xC2\xA4#,##0.00;(\xC2\xA4#,##0.00)", -1234.5, "($1,234.50)"},
        {"\xC2\xA4#,##0.00;(\xC2\xA4#,##0.00)", 1234.5, "$1,234.50"},
        {"\xC2\xA4\xC2\xA4 #,##0.00", 3, "USD 3.00"},
        {"0.000E0", 1500, "1.500E3"},
        {"0.000E0", 1000, "1.000E3"},
        {"0.000E0", 0.00025, "2.500E-4"},
        {"0.000E0", 0, "0.000E0"},
        {"00.0E00", 0.0123, "12.3E-03"},
        {"##0.###E0", 12345, "12.345E3"},
        {"0.#", 2.96, "3"},
        {"0.#", 2.94, "2.9"},
        {"0.00", 2.5, "2.50"},
        {"0", 2.5, "3"},
        {"0", 0.5, "1"},
        {"#,##0.00", 0.125, "0.13"},
        {"0.0#", 1, "1.0"},
        {"0.", 1, "1."},
        {"000", 7, "007"},
        {"#,##,###", 1234567, "1,234,567"},
        {"#,###", 0, "0"},
        {"#,###", 1234, "1,234"},
        {".##", 0.5, ".5"},
        {"'#'0';'", 5, "#5;"},
        {"0;(#)", -3, "(3)"},
        {"0.0#;(#)", -3.456, "(3.46)"},
        {"0 'it''s'", 1, "1 it's"},
        {"0.000", -0.0001, "-0.000"},
    };
    TNumericLocale L;
    for (const auto& C : Cases)
        EXPECT_EQ(L.ToString(C.Pattern, "", C.Value), C.Expected) << C.Pattern << " " << C.Value;
}

// Digits come from the exact binary value of the double, not from its shortest decimal form. The
// literal 9007199254740993.0 is 2^53 + 1, which no double can hold, so it is already
// 9007199254740992 before formatting. For 999999999999.996 the rounding carries through every nine
// and adds a digit. The last cases cover the smallest and largest doubles, the latter with 309
// integer digits.
TEST(NumericLocale, LargeAmountsAndLongFractionsKeepTheirDigits) {
    TNumericLocale L;
    EXPECT_EQ(L.ToString("#,##0.00", "", 12345678901.25), "12,345,678,901.25");
    EXPECT_EQ(L.ToString("0", "", 1e20), "100000000000000000000");
    EXPECT_EQ(L.ToString("0", "", 9007199254740993.0), "9007199254740992");
    EXPECT_EQ(L.ToString("0.000000000000000000000000", "", 0.1), "0.100000000000000005551115");
    EXPECT_EQ(L.ToString("0.00", "", 999999999999.996), "1000000000000.00");
    EXPECT_EQ(L.ToString("0.00", "", 9.995), "9.99") << "the exact value of 9.995 is below the half";
    EXPECT_EQ(L.ToString("0.##", "", 1e-300), "0");
    EXPECT_EQ(L.ToString("0.000E0", "", 5e-324), "4.941E-324");
    EXPECT_EQ(L.ToString("0.000E0", "", 1.7976931348623157e308), "1.798E308");
    EXPECT_EQ(L.ToString("0", "", 1.7976931348623157e308).size(), 309u);
}

// The percent case starts from a finite number: 1e307 times 100 exceeds the largest double, and
// the infinity is then written without the percent sign.
TEST(NumericLocale, NotNumbers) {
    TNumericLocale L;
    EXPECT_EQ(L.ToString("0", "", std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(L.ToString("0%", "", 1e307), "INF");
    EXPECT_EQ(L.ToString("0", "", -std::numeric_limits<double>::infinity()), "-INF");
}

// A refused pattern yields false from CreatePattern and an empty text from ToString, with no
// exception. The cases include a second decimal point, digit marks in the wrong order, a comma or
// E with no digit after it, and two scaling signs. The last one shows that a bad negative part
// spoils the whole pattern.
TEST(NumericLocale, InvalidPatternsGiveEmptyText) {
    const char* Bad[] = {"0.0.0", "#0#0", "#,", "0E", ".E0", "#%%", "%0\xE2\x80\xB0", "#0.#0", "0;(#.#.#)"};
    TNumericLocale L;
    for (const char* P : Bad) {
        TNumericRec Rec;
        EXPECT_FALSE(L.CreatePattern(P, "", Rec)) << P;
        EXPECT_EQ(L.ToString(P, "", 1.5), "") << P;
    }
}

// Only the prefix and suffix are taken from the part after the semicolon. Its single # asks for no
// decimals, yet two remain, because the digit counts and grouping come from the positive part.
TEST(NumericLocale, NegativeSubPatternKeepsThePositiveDigitRules) {
    TNumericLocale L;
    TNumericRec R;
    ASSERT_TRUE(L.CreatePattern("#,##0.00;(#)", "", R));
    EXPECT_EQ(R.NegativePrefix, "(");
    EXPECT_EQ(R.NegativeSuffix, ")");
    EXPECT_EQ(R.MinFractionDigits, 2);
    EXPECT_EQ(R.MaxFractionDigits, 2);
    EXPECT_EQ(R.GroupingSize, 3);

    // Without a negative part the prefix falls back to a minus sign.
    ASSERT_TRUE(L.CreatePattern("#,##0.###", "", R));
    EXPECT_EQ(R.NegativePrefix, "-");
    EXPECT_EQ(R.MaxIntegerDigits, 40);
    EXPECT_EQ(R.MinIntegerDigits, 1);
    EXPECT_FALSE(R.DecimalVisible);

    // With an exponent, the integer limit is the number of places before the point, here 3,
    // instead of the 40 seen for the plain pattern above.
    ASSERT_TRUE(L.CreatePattern("##0.###E0", "", R));
    EXPECT_EQ(R.MaxIntegerDigits, 3);
    EXPECT_EQ(R.ExponentDigits, 1);
    // Nothing after the exponent digits is read.
    ASSERT_TRUE(L.CreatePattern("0E0 x;(0)", "", R));
    EXPECT_EQ(R.PositiveSuffix, "");
    EXPECT_EQ(R.NegativePrefix, "-");
}

TEST(NumericLocale, CurrencySymbolsFromTheTable) {
    // Symbol and amount are separate literals because a hex escape in C++ takes in every hex digit
    // that follows; joined, the 1 of the amount would become part of the last byte's escape.
    // Lower-case eur finds the same symbol as EUR, and XXX is written with no symbol.
    const struct {
        const char* Code;
        const char* Expected;
    } Cases[] = {
        {"EUR", "\xE2\x82\xAC"
                "1,234.50"},
        {"GBP", "\xC2\xA3"
                "1,234.50"},
        {"NPR", "\xE2\x82\xA8"
                "1,234.50"},
        {"RUB", "\xD1\x80\xD1\x83\xD0\xB1"
                "1,234.50"},
        {"eur", "\xE2\x82\xAC"
                "1,234.50"},
        {"XXX", "1,234.50"},
    };
    TNumericLocale L;
    for (const auto& C : Cases)
        EXPECT_EQ(L.ToString(L.CurrencyFormat, C.Code, 1234.5), C.Expected) << C.Code;
    L.CurrencyCode = "JPY";
    EXPECT_EQ(L.ToString(L.CurrencyFormat, "", 2), "\xC2\xA5"
                                                   "2.00")
        << "the locale's code when none is given";
    TNumericRec R;
    L.CreatePattern("0", "", R);
    EXPECT_EQ(R.CurrencyCode, "USD") << "the pattern's own default is the default code";

    // A currency added to the table must go in at its sorted place, and the count here must change
    // with it.
    const auto& List = CurrencyList();
    EXPECT_EQ(List.size(), 91u);
    EXPECT_TRUE(std::is_sorted(List.begin(), List.end()));
    EXPECT_EQ(CurrencySymbol("SBD"), "$");
    EXPECT_EQ(CurrencySymbol("THB"), "\xE0\xB8\xBF");
}

// A currency sign in the pattern switches to the monetary separators, so the same 1234.5 appears
// as 1.234,50 without it and as 1 234'50 with it.
TEST(NumericLocale, SeparatorsAndDigits) {
    TNumericLocale L;
    L.DecimalSeparator = ",";
    L.GroupingSeparator = ".";
    L.MonetarySeparator = "'";
    L.MonetaryGroupingSeparator = " ";
    EXPECT_EQ(L.ToString("#,##0.00", "", 1234.5), "1.234,50");
    EXPECT_EQ(L.ToString("\xC2\xA4#,##0.00", "EUR", 1234.5), "\xE2\x82\xAC"
                                                             "1 234'50");

    L.ZeroDigit = "\xD9\xA0"; // U+0660
    // The ten digits are consecutive code points counted from the zero digit, so 9 becomes U+0669,
    // and they are built by this call.
    L.InitDigits();
    EXPECT_EQ(L.DigitToString(0), "\xD9\xA0");
    EXPECT_EQ(L.DigitToString(9), "\xD9\xA9");
    EXPECT_EQ(L.ToString("0", "", 19), "\xD9\xA1\xD9\xA9");
    // A lone 0xFF byte is not valid UTF-8, so no digits can be counted from it and the ASCII ones
    // are used.
    L.ZeroDigit = "\xFF";
    L.InitDigits();
    EXPECT_EQ(L.DigitToString(7), "7");

    TNumericLocale Copy;
    Copy.CurrencyCode = "EUR";
    Copy.Assign(L);
    EXPECT_EQ(Copy.DecimalSeparator, ",");
    EXPECT_EQ(Copy.CurrencyCode, "EUR") << "the currency code is the locale's own";
}

TEST(NumericLocale, FormatLetters) {
    TNumericLocale L;
    EXPECT_EQ(L.GetNumericFormat("C"), L.CurrencyFormat);
    EXPECT_EQ(L.GetNumericFormat("d"), "#,##0.###");
    EXPECT_EQ(L.GetNumericFormat("E"), "0.000E0");
    EXPECT_EQ(L.GetNumericFormat("g"), "0.#######");
    EXPECT_EQ(L.GetNumericFormat("0.0"), "0.0");
}

TEST(LocaleInfo, SettersCopyAndLoadedRebuildsDigits) {
    TLocaleInfo Info;
    TNumericLocale N;
    N.ZeroDigit = "\xE0\xA5\xA6"; // U+0966
    N.InitDigits();
    Info.SetNumericLocale(N);
    EXPECT_EQ(Info.NumericLocale().DigitToString(1), "\xE0\xA5\xA7");
    // Writing the field alone leaves the digit table as it was; Loaded rebuilds it, which is why 1
    // is ASCII again afterwards.
    Info.NumericLocale().ZeroDigit = "0";
    Info.Loaded();
    EXPECT_EQ(Info.NumericLocale().DigitToString(1), "1");
    TDateTimeLocale D;
    D.SetMonthNames("Jan, Feb");
    Info.SetDateTimeLocale(D);
    EXPECT_EQ(Info.DateTimeLocale().GetMonthName(1), "Feb");
}

TEST(LocaleInfo, PublishedFieldsCarryTheLocaleAndLoadedParsesTheLists) {
    std::vector<std::string> Names;
    for (const TFieldInfo* F : PublishedFields(TDateTimeLocale::StaticClass()))
        Names.emplace_back(F->Name);
    // These names are also the keys of the stored JSON, so renaming or reordering a field shows up
    // here first.
    EXPECT_EQ(Names,
              (std::vector<std::string>{"EraNames", "ShortEraNames", "DayNames", "ShortDayNames", "AbbreviatedDayNames",
                                        "MonthNames", "ShortMonthNames", "AbbreviatedMonthNames", "AMPMDesignators",
                                        "DateFormats", "TimeFormats", "TodayName", "FirstDayOfTheWeek"}));
    EXPECT_EQ(PublishedFields(TNumericLocale::StaticClass()).size(), 16u);

    TLocaleInfo Source;
    Source.Name = "de-DE";
    Source.DateTimeLocale().SetDayNames("So, Mo, Di, Mi, Do, Fr, Sa");
    Source.DateTimeLocale().SetFirstDayOfTheWeek(2);
    Source.NumericLocale().ZeroDigit = "\xE0\xA5\xA6"; // U+0966
    TJSONObject Json;
    SerializeFieldsJSON(Source, Json);
    TLocaleInfo Copy;
    DeSerializeFieldsJSON(Copy, Json);
    // The texts arrive in place; the parsed items follow once the locale is loaded.
    EXPECT_EQ(Copy.DateTimeLocale().GetDayNames(), "So, Mo, Di, Mi, Do, Fr, Sa");
    // Reading JSON fills the list text without splitting it, unlike SetDayNames, so the slot still
    // has its default until Loaded runs.
    EXPECT_EQ(Copy.DateTimeLocale().GetDayName(1), "Monday");
    Copy.Loaded();
    EXPECT_EQ(Copy.Name, "de-DE");
    EXPECT_EQ(Copy.DateTimeLocale().GetDayName(1), "Mo");
    EXPECT_EQ(Copy.DateTimeLocale().GetFirstDayOfTheWeek(), 2);
    EXPECT_EQ(Copy.NumericLocale().DigitToString(1), "\xE0\xA5\xA7");
    EXPECT_EQ(Copy.DateTimeLocale().GetMonthName(0), "January");

    // Assigning a part copies its values; another class is refused.
    const TFieldInfo* Part = FindPublishedField(TLocaleInfo::StaticClass(), "DateTimeLocale");
    ASSERT_NE(Part, nullptr);
    TOwned<TDateTimeLocale> Dates = New<TDateTimeLocale>();
    Dates->SetMonthNames("Jan, Feb");
    Part->SetObject(Copy, std::move(Dates));
    EXPECT_EQ(Copy.DateTimeLocale().GetMonthName(1), "Feb");
    // The part's class is checked at run time, as both locales pass through the same object
    // setter.
    EXPECT_THROW(Part->SetObject(Copy, New<TNumericLocale>()), EInvalidCast);
}

// An empty pattern writes a plain number without grouping for Extended, but selects the locale's
// currency format for Currency. A null locale still formats, with the invariant separators and
// patterns.
TEST(LocaleToString, WithAndWithoutLocale) {
    TLocaleInfo Info;
    EXPECT_EQ(Extended_ToLocaleString(1234.5, "", &Info, ""), "1234.5");
    EXPECT_EQ(Extended_ToLocaleString(1234.5, "d", &Info, ""), "1,234.5");
    EXPECT_EQ(Extended_ToLocaleString(1234.5, "0.00", nullptr, ""), "1234.50");
    // Currency counts ten-thousandths, so -12345000 stands for -1234.5.
    EXPECT_EQ(Currency_ToLocaleString(Currency{-12345000}, "", &Info, "EUR"), "(\xE2\x82\xAC"
                                                                              "1,234.50)");
    EXPECT_EQ(Currency_ToLocaleString(Currency{12345000}, "0.0", nullptr, ""), "1234.5");

    const TDateTime T = EncodeDate(2015, 12, 7) + EncodeTime(13, 45, 0, 0);
    // The trailing space stays because the zone field after it is empty at offset 0. With -60
    // below, the clock moves from 13:45 to 14:45 and the zone reads +0100.
    EXPECT_EQ(TDateTime_ToLocaleString(T, "", 0, 0, &Info), "December 07, 2015 1:45:00 PM ");
    EXPECT_EQ(TDateTime_ToLocaleString(T, "g", -60, 0, &Info), "12/7/2015 2:45 PM");
    EXPECT_EQ(TDateTime_ToLocaleString(T, "G", -60, 2, &Info), "2:45:00 PM +0100");
    EXPECT_EQ(TDateTime_ToLocaleString(T, "g", 0, 1, nullptr), "12/7/2015");
}

} // namespace
} // namespace ombrel
