// A tagged value of the kinds a database column or parameter tells apart: empty, null, each
// integer width, single, double, currency, date, wide and 8-bit strings, Boolean. The getters
// convert between kinds; a null converts to nothing and raises EVariantError, a text that is
// not a number or date raises EConvertError. A value object: copy it freely, one thread at a time.
#pragma once

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace ombrel {

enum class TVariantKind : uint8_t {
    vkEmpty,
    vkNull,
    vkSmallInt,
    vkInteger,
    vkSingle,
    vkDouble,
    vkCurrency,
    vkDate,
    vkOleStr,
    vkBoolean,
    vkShortInt,
    vkByte,
    vkWord,
    vkLongWord,
    vkInt64,
    vkString
};

// A variant that cannot be converted to the kind asked for.
class EVariantError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EVariantError"; }
};

class Variant {
public:
    Variant() = default;
    Variant(bool Value) : FKind(TVariantKind::vkBoolean), FValue(int64_t{Value}) {}
    Variant(int32_t Value) : FKind(TVariantKind::vkInteger), FValue(int64_t{Value}) {}
    Variant(int64_t Value) : FKind(TVariantKind::vkInt64), FValue(Value) {}
    Variant(double Value) : FKind(TVariantKind::vkDouble), FValue(Value) {}
    Variant(Currency Value) : FKind(TVariantKind::vkCurrency), FValue(Value.Scaled) {}
    Variant(std::string Value) : FKind(TVariantKind::vkString), FValue(std::move(Value)) {}
    Variant(const char* Value) : Variant(std::string(Value)) {}
    Variant(std::u16string Value) : FKind(TVariantKind::vkOleStr), FValue(std::move(Value)) {}

    static Variant Null();
    static Variant FromDate(TDateTime Value);
    static Variant FromSingle(float Value);
    // An integer kept as the given integer kind (vkShortInt ... vkInt64); raises EVariantError
    // when Value does not fit the kind or the kind is no integer kind.
    static Variant FromInteger(TVariantKind Kind, int64_t Value);

    TVariantKind Kind() const { return FKind; }
    bool IsEmpty() const { return FKind == TVariantKind::vkEmpty; }
    bool IsNull() const { return FKind == TVariantKind::vkNull; }
    bool IsIntegerKind() const;
    bool IsFloatKind() const { return FKind == TVariantKind::vkSingle || FKind == TVariantKind::vkDouble; }
    bool IsTextKind() const { return FKind == TVariantKind::vkString || FKind == TVariantKind::vkOleStr; }

    // Empty gives 0, "" or false; null raises. Integer conversions raise EVariantError when the
    // value does not fit.
    int64_t AsInt64() const;
    int32_t AsInteger() const;
    int16_t AsSmallInt() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const { return AsDouble(); }
    bool AsBoolean() const;
    std::string AsString() const;
    std::u16string AsWideString() const;
    // The text a string Variant holds, for a reader that refills it in place; null for any other
    // kind.
    std::string* HeldString() { return FKind == TVariantKind::vkString ? std::get_if<std::string>(&FValue) : nullptr; }
    const std::string* HeldString() const {
        return FKind == TVariantKind::vkString ? std::get_if<std::string>(&FValue) : nullptr;
    }

    // Same kind and same value (texts compared by bytes).
    friend bool operator==(const Variant&, const Variant&) = default;

private:
    [[noreturn]] void CannotConvert(std::string_view To) const;

    TVariantKind FKind = TVariantKind::vkEmpty;
    std::variant<int64_t, double, std::string, std::u16string> FValue{int64_t{0}};
};

// The kind's name as errors write it ("Null", "Integer", "String", ...).
std::string_view VariantKindName(TVariantKind Kind);

} // namespace ombrel
