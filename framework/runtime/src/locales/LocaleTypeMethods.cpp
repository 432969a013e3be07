// ToLocaleString of numbers, currency values and dates through a locale.

#include <ombrel/runtime/LocaleTypeMethods.h>

#include <ombrel/runtime/FrameworkUtils.h>
#include "text/TypeMethods.h"

namespace ombrel {
namespace {

// An empty Format falls back to Default, so a plain number is rendered with "g" and a currency
// value with "c". The locale first turns that format into a pattern, and only the pattern renders
// the value.
std::string NumberToLocaleString(double Value, std::string_view Format, std::string_view Default,
                                 const TLocaleInfo& Locale, std::string_view CurrCode) {
    const auto& Numeric = Locale.NumericLocale();
    const std::string Pattern = Numeric.GetNumericFormat(Format.empty() ? Default : Format);
    return ConvertLocaleResult(Numeric.ToString(Pattern, CurrCode, Value));
}

} // namespace

std::string Extended_ToLocaleString(double Self, std::string_view Format, const TLocaleInfo* Locale,
                                    std::string_view CurrCode) {
    // Without a locale the shorter overload does the work, and CurrCode is dropped.
    if (!Locale)
        return Extended_ToLocaleString(Self, Format);
    return NumberToLocaleString(Self, Format, "g", *Locale, CurrCode);
}

std::string Currency_ToLocaleString(Currency Self, std::string_view Format, const TLocaleInfo* Locale,
                                    std::string_view CurrCode) {
    if (!Locale)
        return Currency_ToLocaleString(Self, Format);
    // The shared helper takes a double, so the amount has double precision from here on.
    return NumberToLocaleString(Self.ToDouble(), Format, "c", *Locale, CurrCode);
}

std::string TDateTime_ToLocaleString(TDateTime Self, std::string_view Format, std::int32_t TimeZoneOffset,
                                     std::int32_t Mode, const TLocaleInfo* Locale) {
    if (!Locale)
        return TDateTime_ToLocaleString(Self, Format, TimeZoneOffset, Mode);
    const auto& DateTime = Locale->DateTimeLocale();
    const std::string Pattern = DateTime.GetDateTimeFormat(Format.empty() ? "G" : Format, Mode);
    // The offset is in minutes and a day is 1.0: an offset of 60 subtracts 60 / 1440.0, one hour.
    // The divisor must stay a floating-point number, as 60 / 1440 in integers is 0.
    return ConvertLocaleResult(DateTime.ToString(Pattern, TimeZoneOffset, Self - TimeZoneOffset / 1440.0));
}

} // namespace ombrel
