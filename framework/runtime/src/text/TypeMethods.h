#pragma once
// Methods on built-in types as plain functions named type, underscore, method; the value is
// the first argument. Texts compare without regard to the case of A to Z; positions are 1-based.
// The locale forms of the *_ToLocaleString functions belong to the locales; these are the
// forms without a locale, with the facade's fixed English settings.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Format.h>

namespace ombrel {

bool String_Equals(std::string_view Self, std::string_view aString);
std::string String_ToUpper(std::string_view Self);
std::string String_ToLower(std::string_view Self);
std::int32_t String_Length(std::string_view Self); // bytes
// At most aLength characters from the 1-based aStartIndex (a start below 1 counts as 1).
std::string String_SubString(std::string_view Self, std::int32_t aStartIndex, std::int32_t aLength);
bool String_StartsWith(std::string_view Self, std::string_view aString, std::int32_t Pos);
bool String_StartsWith(std::string_view Self, std::string_view aString);
bool String_EndsWith(std::string_view Self, std::string_view aString);
bool String_IsEmpty(std::string_view Self);
// 1-based position searching from aStartIndex, case-sensitive; 0 when absent.
std::int32_t String_IndexOf(std::string_view Self, std::string_view aString, std::int32_t aStartIndex);
std::int32_t String_IndexOf(std::string_view Self, std::string_view aString);
std::int32_t String_ToInteger(std::string_view Self);
std::string String_Trim(std::string_view Self);

std::string Integer_ToString(std::int32_t Self);
std::string Word_ToString(std::uint16_t Self);
bool Integer_TryParse(std::string_view aString, std::int32_t& aResult);
// Raises EConvertError "<aString> is not a valid Integer value."
std::int32_t Integer_FromString(std::string_view aString);

// FormatFloat with Format as the mask.
std::string Extended_ToLocaleString(double Self, std::string_view Format);
// FormatCurr with Format as the mask.
std::string Currency_ToLocaleString(Currency Self, std::string_view Format);
// "D", "G", "d" and "g" choose a date and a time format (Mode 1 the date, 2 the time, other
// values both joined by a blank); any other Format is used itself. Self minus TimeZoneOffset
// minutes is formatted.
std::string TDateTime_ToLocaleString(TDateTime Self, std::string_view Format, std::int32_t TimeZoneOffset,
                                     std::int32_t Mode);
TDateTime TDateTime_Now();

// A new exception of the root class with the formatted message (not raised).
Exception Exception_CreateFmt(std::string_view Format, FormatArgs Args);
inline Exception Exception_CreateFmt(std::string_view Format, std::initializer_list<FormatArg> Args) {
    return Exception_CreateFmt(Format, FormatArgs(Args.begin(), Args.size()));
}

} // namespace ombrel
