/*
 * Builds values tagged with a kind and converts them on request. FKind tells which form FValue
 * holds: int64_t for the integer kinds, booleans and scaled currency, double for floats and dates,
 * or a UTF-8 or UTF-16 string. The conversions pick their std::get by FKind, so the two must
 * agree; the factories construct the value first and then change the kind. Empty converts to zero,
 * false or an empty text, while Null raises EVariantError. AsInteger and AsSmallInt narrow the
 * result of AsInt64, and AsWideString builds on AsString.
 */
#include <ombrel/runtime/Variant.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>

#include <cmath>
#include <limits>

namespace ombrel {

namespace {

// Both bounds are inclusive. int64_t is wide enough for the largest LongWord as well as the signed
// minimums.
struct TIntegerRange {
    int64_t Low, High;
};

// Kinds that are not integers fall into the default and get the full int64_t range, so the caller
// has to check the kind itself, as FromInteger does.
TIntegerRange RangeOf(TVariantKind Kind) {
    switch (Kind) {
    case TVariantKind::vkShortInt:
        return {INT8_MIN, INT8_MAX};
    case TVariantKind::vkSmallInt:
        return {INT16_MIN, INT16_MAX};
    case TVariantKind::vkInteger:
        return {INT32_MIN, INT32_MAX};
    case TVariantKind::vkByte:
        return {0, UINT8_MAX};
    case TVariantKind::vkWord:
        return {0, UINT16_MAX};
    case TVariantKind::vkLongWord:
        return {0, UINT32_MAX};
    default:
        return {INT64_MIN, INT64_MAX};
    }
}

// The number a text holds; EConvertError when it holds none.
double TextToFloat(const std::string& Text) {
    // Set by TryStrToFloat on success, and not read otherwise.
    double Value;
    if (!TryStrToFloat(Text, Value))
        throw EConvertError("'" + Text + "' is not a valid floating point value");
    return Value;
}

} // namespace

std::string_view VariantKindName(TVariantKind Kind) {
    switch (Kind) {
    case TVariantKind::vkEmpty:
        return "Empty";
    case TVariantKind::vkNull:
        return "Null";
    case TVariantKind::vkSmallInt:
        return "SmallInt";
    case TVariantKind::vkInteger:
        return "Integer";
    case TVariantKind::vkSingle:
        return "Single";
    case TVariantKind::vkDouble:
        return "Double";
    case TVariantKind::vkCurrency:
        return "Currency";
    case TVariantKind::vkDate:
        return "Date";
    case TVariantKind::vkOleStr:
        return "OleStr";
    case TVariantKind::vkBoolean:
        return "Boolean";
    case TVariantKind::vkShortInt:
        return "ShortInt";
    case TVariantKind::vkByte:
        return "Byte";
    case TVariantKind::vkWord:
        return "Word";
    case TVariantKind::vkLongWord:
        return "LongWord";
    case TVariantKind::vkInt64:
        return "Int64";
    case TVariantKind::vkString:
        return "String";
    }
    // Reached by a value outside the listed enumerators. With no default label above, compilers
    // can warn about an enumerator that lacks a name.
    return "Unknown";
}

// FValue keeps what the default constructor gave it; the conversions stop at vkNull before reading
// it.
Variant Variant::Null() {
    Variant Result;
    Result.FKind = TVariantKind::vkNull;
    return Result;
}

Variant Variant::FromDate(TDateTime Value) {
    Variant Result(Value);
    // The new kind makes AsString write a date instead of a number; the numeric conversions treat
    // it like a double.
    Result.FKind = TVariantKind::vkDate;
    return Result;
}

// Widening to double is exact, so the rounding of the float stays visible: 0.1f is held as about
// 0.10000000149.
Variant Variant::FromSingle(float Value) {
    Variant Result(static_cast<double>(Value));
    Result.FKind = TVariantKind::vkSingle;
    return Result;
}

Variant Variant::FromInteger(TVariantKind Kind, int64_t Value) {
    Variant Result(Value);
    Result.FKind = Kind;
    // IsIntegerKind reads FKind, so the kind must be set before this test. It turns away vkBoolean
    // and vkCurrency too, although they share the int64_t storage.
    if (!Result.IsIntegerKind())
        throw EVariantError("Not an integer variant type: " + std::string(VariantKindName(Kind)));
    TIntegerRange Range = RangeOf(Kind);
    // For vkByte, 255 passes and 256 or -1 raises.
    if (Value < Range.Low || Value > Range.High)
        throw EVariantError("Value out of range for " + std::string(VariantKindName(Kind)));
    return Result;
}

bool Variant::IsIntegerKind() const {
    switch (FKind) {
    case TVariantKind::vkShortInt:
    case TVariantKind::vkSmallInt:
    case TVariantKind::vkInteger:
    case TVariantKind::vkByte:
    case TVariantKind::vkWord:
    case TVariantKind::vkLongWord:
    case TVariantKind::vkInt64:
        return true;
    default:
        return false;
    }
}

// Must not return: the vkNull cases of the conversions have no return after this call and would
// otherwise run on into the next case.
void Variant::CannotConvert(std::string_view To) const {
    throw EVariantError("Could not convert variant of type (" + std::string(VariantKindName(FKind)) + ") into type (" +
                        std::string(To) + ")");
}

int64_t Variant::AsInt64() const {
    switch (FKind) {
    case TVariantKind::vkEmpty:
        return 0;
    case TVariantKind::vkNull:
        CannotConvert("Int64");
    case TVariantKind::vkCurrency: {
        // Integer division cuts toward zero, so half a unit with the sign of the value is added
        // first: an amount of 2.5 becomes 3 and gives 3, and -2.5 becomes -3 and gives -3.
        int64_t Scaled = std::get<int64_t>(FValue);
        // Rounded half away from zero, as a currency converts to an integer.
        return (Scaled + (Scaled < 0 ? -Currency::Scale / 2 : Currency::Scale / 2)) / Currency::Scale;
    }
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
    case TVariantKind::vkDate: {
        // std::round also takes halves away from zero, so 2.5 gives 3 here as it does for a
        // currency.
        double Value = std::round(std::get<double>(FValue));
        // The bounds are -2^63, which fits, and 2^63, which does not. Writing the test as a
        // negated range also catches NaN, which fails both comparisons. Casting a double outside
        // the range would be undefined.
        if (!(Value >= -9.2233720368547758e18 && Value < 9.2233720368547758e18))
            CannotConvert("Int64");
        return static_cast<int64_t>(Value);
    }
    case TVariantKind::vkString:
        return StrToInt64(std::get<std::string>(FValue));
    case TVariantKind::vkOleStr:
        return StrToInt64(WideStringToUtf8(std::get<std::u16string>(FValue)));
    default:
        // Integer kinds and booleans, whose stored number is the result.
        return std::get<int64_t>(FValue);
    }
}

int32_t Variant::AsInteger() const {
    int64_t Value = AsInt64();
    // The range is tested on the 64-bit value, since a cast first would lose the high bits
    // unnoticed.
    if (Value < INT32_MIN || Value > INT32_MAX)
        CannotConvert("Integer");
    return static_cast<int32_t>(Value);
}

int16_t Variant::AsSmallInt() const {
    int64_t Value = AsInt64();
    if (Value < INT16_MIN || Value > INT16_MAX)
        CannotConvert("SmallInt");
    return static_cast<int16_t>(Value);
}

double Variant::AsDouble() const {
    switch (FKind) {
    case TVariantKind::vkEmpty:
        return 0;
    case TVariantKind::vkNull:
        CannotConvert("Double");
    case TVariantKind::vkCurrency:
        return Currency{std::get<int64_t>(FValue)}.ToDouble();
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
    case TVariantKind::vkDate:
        return std::get<double>(FValue);
    case TVariantKind::vkString:
        return TextToFloat(std::get<std::string>(FValue));
    case TVariantKind::vkOleStr:
        return TextToFloat(WideStringToUtf8(std::get<std::u16string>(FValue)));
    default:
        // Integers beyond 2^53 in size may lose their lowest digits here.
        return static_cast<double>(std::get<int64_t>(FValue));
    }
}

// Texts go straight to StrToCurr and integers are scaled as integers, so neither passes through a
// double and its rounding. Floats, dates, Empty and Null go through AsDouble, so the error for
// Null names Double as the target.
Currency Variant::AsCurrency() const {
    switch (FKind) {
    case TVariantKind::vkCurrency:
        return Currency{std::get<int64_t>(FValue)};
    case TVariantKind::vkString:
        return StrToCurr(std::get<std::string>(FValue));
    case TVariantKind::vkOleStr:
        return StrToCurr(WideStringToUtf8(std::get<std::u16string>(FValue)));
    default: {
        if (IsIntegerKind() || FKind == TVariantKind::vkBoolean) {
            int64_t Value = std::get<int64_t>(FValue);
            // Tested before multiplying, as signed overflow is undefined. The quotients are cut
            // toward zero, so a Value within them still fits after scaling.
            if (Value > INT64_MAX / Currency::Scale || Value < INT64_MIN / Currency::Scale)
                CannotConvert("Currency");
            return Currency{Value * Currency::Scale};
        }
        double Scaled = std::round(AsDouble() * Currency::Scale);
        // The same range and NaN test as in AsInt64, applied to the scaled number.
        if (!(Scaled >= -9.2233720368547758e18 && Scaled < 9.2233720368547758e18))
            CannotConvert("Currency");
        return Currency{static_cast<int64_t>(Scaled)};
    }
    }
}

bool Variant::AsBoolean() const {
    switch (FKind) {
    case TVariantKind::vkEmpty:
        return false;
    case TVariantKind::vkNull:
        CannotConvert("Boolean");
    case TVariantKind::vkString:
        return StrToBool(std::get<std::string>(FValue));
    case TVariantKind::vkOleStr:
        return StrToBool(WideStringToUtf8(std::get<std::u16string>(FValue)));
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
    case TVariantKind::vkDate:
        // No rounding takes place, so 0.4 is true although AsInt64 gives 0 for it.
        return std::get<double>(FValue) != 0;
    default:
        // Covers integers, booleans and currency. A currency is compared in its scaled form, so a
        // small fraction of a unit counts as true.
        return std::get<int64_t>(FValue) != 0;
    }
}

std::string Variant::AsString() const {
    switch (FKind) {
    case TVariantKind::vkEmpty:
        return {};
    case TVariantKind::vkNull:
        CannotConvert("String");
    case TVariantKind::vkString:
        return std::get<std::string>(FValue);
    case TVariantKind::vkOleStr:
        return WideStringToUtf8(std::get<std::u16string>(FValue));
    // Booleans and currency need their own cases, because the default would print the stored
    // integer.
    case TVariantKind::vkBoolean:
        return BoolToStr(std::get<int64_t>(FValue) != 0);
    case TVariantKind::vkCurrency:
        return CurrToStr(Currency{std::get<int64_t>(FValue)});
    case TVariantKind::vkDate:
        return DateTimeToStr(std::get<double>(FValue));
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
        return FloatToStr(std::get<double>(FValue));
    default:
        return std::to_string(std::get<int64_t>(FValue));
    }
}

std::u16string Variant::AsWideString() const {
    // Already in UTF-16, so it is returned directly and not taken through UTF-8 and back.
    if (FKind == TVariantKind::vkOleStr)
        return std::get<std::u16string>(FValue);
    return Utf8ToWideString(AsString());
}

} // namespace ombrel
