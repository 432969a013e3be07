// The published fields of the locale classes, through which locale files are read.
#include <ombrel/runtime/Locales.h>

namespace ombrel {

namespace {

// A text field at the address Value gives (the list texts live inside their parsed lists).
TFieldInfo TextField(std::string_view Name, void* (*Value)(TSerializable&)) {
    // The record carries a function that finds the text inside a given object, where an ordinary
    // field is described by a member pointer. It is called with the object being read, so it must
    // return an address within that object.
    TFieldInfo F;
    F.Name = Name;
    F.Kind = TFieldKind::fkString;
    F.Value = Value;
    return F;
}

// The two part getters cast without a check, so they may be used only in the field table of
// TLocaleInfo, where the object is known to be one.
TDateTimeLocale& DateTimePart(TSerializable& O) { return static_cast<TLocaleInfo&>(O).DateTimeLocale(); }
TNumericLocale& NumericPart(TSerializable& O) { return static_cast<TLocaleInfo&>(O).NumericLocale(); }

} // namespace

// From one name this makes both the published field name and the member with F in front: DayNames
// gives "DayNames" and FDayNames. The lambda captures nothing, which lets it convert to the plain
// function pointer TextField takes.
#define OMBREL_LOCALE_LIST(Name)                                                                                       \
    TextField(#Name, [](TSerializable& O) -> void* { return &static_cast<TDateTimeLocale&>(O).F##Name.TextField(); })

// The names in these tables are what locale files refer to, so renaming one stops existing files
// from filling that field. The list fields are written as raw text, past the setters.
OMBREL_DEFINE_CLASS(TDateTimeLocale, OMBREL_LOCALE_LIST(EraNames), OMBREL_LOCALE_LIST(ShortEraNames),
                    OMBREL_LOCALE_LIST(DayNames), OMBREL_LOCALE_LIST(ShortDayNames),
                    OMBREL_LOCALE_LIST(AbbreviatedDayNames), OMBREL_LOCALE_LIST(MonthNames),
                    OMBREL_LOCALE_LIST(ShortMonthNames), OMBREL_LOCALE_LIST(AbbreviatedMonthNames),
                    OMBREL_LOCALE_LIST(AMPMDesignators), OMBREL_LOCALE_LIST(DateFormats),
                    OMBREL_LOCALE_LIST(TimeFormats), Field<&TDateTimeLocale::FTodayName>("TodayName"),
                    Field<&TDateTimeLocale::FFirstDayOfTheWeek>("FirstDayOfTheWeek"))

#undef OMBREL_LOCALE_LIST

OMBREL_DEFINE_CLASS(TNumericLocale, Field<&TNumericLocale::Percent>("Percent"),
                    Field<&TNumericLocale::PerMill>("PerMill"), Field<&TNumericLocale::PlusSign>("PlusSign"),
                    Field<&TNumericLocale::MinusSign>("MinusSign"), Field<&TNumericLocale::ZeroDigit>("ZeroDigit"),
                    Field<&TNumericLocale::ExponentialSymbol>("ExponentialSymbol"),
                    Field<&TNumericLocale::CurrencyCode>("CurrencyCode"),
                    Field<&TNumericLocale::DecimalSeparator>("DecimalSeparator"),
                    Field<&TNumericLocale::GroupingSeparator>("GroupingSeparator"),
                    Field<&TNumericLocale::MonetarySeparator>("MonetarySeparator"),
                    Field<&TNumericLocale::MonetaryGroupingSeparator>("MonetaryGroupingSeparator"),
                    Field<&TNumericLocale::DecimalFormat>("DecimalFormat"),
                    Field<&TNumericLocale::ScientificFormat>("ScientificFormat"),
                    Field<&TNumericLocale::PercentFormat>("PercentFormat"),
                    Field<&TNumericLocale::CurrencyFormat>("CurrencyFormat"),
                    Field<&TNumericLocale::GeneralFormat>("GeneralFormat"))

OMBREL_DEFINE_CLASS(TLocaleInfo, PartOf<DateTimePart>("DateTimeLocale"), PartOf<NumericPart>("NumericLocale"),
                    Field<&TLocaleInfo::Name>("Name"), Field<&TLocaleInfo::Language>("Language"))

void TDateTimeLocale::Loaded() {
    // Reading fills only the raw texts of the lists, so each must be parsed again before names or
    // formats are looked up; otherwise the lists would still hold the items from before the read.
    // A new list field needs its line here as well as in the table. TodayName and
    // FirstDayOfTheWeek are plain values and need no such step.
    FEraNames.Parse();
    FShortEraNames.Parse();
    FDayNames.Parse();
    FShortDayNames.Parse();
    FAbbreviatedDayNames.Parse();
    FMonthNames.Parse();
    FShortMonthNames.Parse();
    FAbbreviatedMonthNames.Parse();
    FAMPMDesignators.Parse();
    FDateFormats.Parse();
    FTimeFormats.Parse();
}

} // namespace ombrel
