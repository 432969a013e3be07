#pragma once
// The locale forms of the ToLocaleString methods on numbers, currency values and dates: with a
// locale they format through its patterns and convert the UTF-8 result to the database charset
// of the browser charset; without one (a null Locale) they are the forms of TypeMethods.h.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Locales.h>

namespace ombrel {

// Format: a letter of TNumericLocale::GetNumericFormat or a pattern; empty means "g".
std::string Extended_ToLocaleString(double Self, std::string_view Format, const TLocaleInfo* Locale,
                                    std::string_view CurrCode);
// The same with "c" as the default format.
std::string Currency_ToLocaleString(Currency Self, std::string_view Format, const TLocaleInfo* Locale,
                                    std::string_view CurrCode);
// Format: a letter of TDateTimeLocale::GetDateTimeFormat or a pattern; empty means "G". Self
// minus TimeZoneOffset minutes is written; the offset labels "z" fields.
std::string TDateTime_ToLocaleString(TDateTime Self, std::string_view Format, std::int32_t TimeZoneOffset,
                                     std::int32_t Mode, const TLocaleInfo* Locale);

} // namespace ombrel
