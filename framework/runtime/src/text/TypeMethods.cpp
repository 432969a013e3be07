// Methods on built-in types: strings, integers, numbers, dates and exceptions.

#include "TypeMethods.h"

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

bool String_Equals(std::string_view Self, std::string_view aString) { return StringsEqual(Self, aString); }
std::string String_ToUpper(std::string_view Self) { return UpperCase(Self); }
std::string String_ToLower(std::string_view Self) { return LowerCase(Self); }
std::int32_t String_Length(std::string_view Self) { return static_cast<std::int32_t>(Self.size()); }

// Start is the 0-based offset: "hello" with 2 and 3 gives "ell".
std::string String_SubString(std::string_view Self, std::int32_t aStartIndex, std::int32_t aLength) {
    std::size_t Start = aStartIndex < 1 ? 0 : static_cast<std::size_t>(aStartIndex) - 1;
    // Both tests must come before substr, which throws for a start beyond the end, and before the
    // cast, which would turn a negative length into a huge one. A length past the end is cut by
    // substr itself.
    if (Start >= Self.size() || aLength <= 0)
        return {};
    return std::string(Self.substr(Start, static_cast<std::size_t>(aLength)));
}

bool String_StartsWith(std::string_view Self, std::string_view aString, std::int32_t Pos) {
    std::size_t Start = Pos < 1 ? 0 : static_cast<std::size_t>(Pos) - 1;
    // Also covers a Pos beyond the end, so substr below cannot throw: "abc" with Pos 5 has Start 4
    // and fails even for an empty aString.
    if (Self.size() < Start + aString.size())
        return false;
    return StringsEqual(Self.substr(Start, aString.size()), aString);
}

bool String_StartsWith(std::string_view Self, std::string_view aString) { return String_StartsWith(Self, aString, 1); }

bool String_EndsWith(std::string_view Self, std::string_view aString) {
    // Without this test the subtraction below would wrap round for an aString longer than Self.
    if (Self.size() < aString.size())
        return false;
    return StringsEqual(Self.substr(Self.size() - aString.size()), aString);
}

bool String_IsEmpty(std::string_view Self) { return Self.empty(); }

std::int32_t String_IndexOf(std::string_view Self, std::string_view aString, std::int32_t aStartIndex) {
    // A start below 1 finds nothing, whereas String_SubString and String_StartsWith take it as 1.
    // A negative value must not reach the cast to an unsigned type.
    if (aStartIndex < 1)
        return 0;
    return static_cast<std::int32_t>(PosEx(aString, Self, static_cast<std::size_t>(aStartIndex)));
}

std::int32_t String_IndexOf(std::string_view Self, std::string_view aString) {
    return String_IndexOf(Self, aString, 1);
}
std::int32_t String_ToInteger(std::string_view Self) { return Integer_FromString(Self); }
std::string String_Trim(std::string_view Self) { return Trim(Self); }

std::string Integer_ToString(std::int32_t Self) { return IntToStr(Self); }
std::string Word_ToString(std::uint16_t Self) { return IntToStr(Self); }
bool Integer_TryParse(std::string_view aString, std::int32_t& aResult) { return TryStrToInt_(aString, aResult); }

std::int32_t Integer_FromString(std::string_view aString) {
    // Left unset because it is read only after TryStrToInt_ has succeeded.
    std::int32_t Value;
    if (!TryStrToInt_(aString, Value))
        throw EConvertError(Format("%s is not a valid Integer value.", {aString}));
    return Value;
}

std::string Extended_ToLocaleString(double Self, std::string_view Format) { return FormatFloat(Format, Self); }
std::string Currency_ToLocaleString(Currency Self, std::string_view Format) { return FormatCurr(Format, Self); }

std::string TDateTime_ToLocaleString(TDateTime Self, std::string_view Format, std::int32_t TimeZoneOffset,
                                     std::int32_t Mode) {
    struct Pair {
        std::string_view Name, Date, Time;
    };
    // The inner double quotes belong to the pattern text and enclose the separators, and
    // DateTimeToString gets them as they stand.
    static constexpr Pair Pairs[] = {
        {"D", "dddd, d mmm yyyy", "hh\":\"nn\":\"ss AM/PM"},
        {"G", "d mmm yyyy", "hh\":\"nn AM/PM"},
        {"d", "d\"/\"m\"/\"yyyy", "hh\":\"nn"},
        {"g", "m\"/\"d\"/\"yyyy", "hh\":\"nn"},
    };
    // Stays as it is when Format is none of the four names.
    std::string Pattern(Format);
    for (const auto& P : Pairs) {
        // The comparison is exact, since "D" and "d" name different pairs. It tests Format, not
        // Pattern, so a pattern already chosen cannot match a later name. With "g", Mode 1 gives
        // the month-first date and Mode 0 adds a blank and the time.
        if (Format != P.Name)
            continue;
        if (Mode == 1)
            Pattern = P.Date;
        else if (Mode == 2)
            Pattern = P.Time;
        else
            Pattern = std::string(P.Date) + " " + std::string(P.Time);
    }
    std::string Result;
    DateTimeToString(Result, Pattern, Self, TimeZoneOffset);
    return Result;
}

TDateTime TDateTime_Now() { return Now(); }

// The parameter is called Fmt here because one named Format would hide the function Format that
// the body calls.
Exception Exception_CreateFmt(std::string_view Fmt, FormatArgs Args) { return Exception(Format(Fmt, Args)); }

} // namespace ombrel
