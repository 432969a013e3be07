#pragma once
// Format: fills a format text from an argument list, the way every message, log line and
// generated text of the framework is built.
//
// Specifiers: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision are decimal numbers or "*" (taken from the next argument, an integer). Types
// (either case): d decimal, u unsigned, x upper-case hexadecimal (precision: minimum digits),
// e scientific (precision: significant digits, default 15), f fixed (precision: decimals,
// default 2), g general (default 15 significant digits), n fixed with thousands separators,
// m money (currency settings), p pointer, s text (precision: maximum characters). "%%" is "%".
// Widths and precisions of texts count characters, not bytes. An argument of the wrong kind
// or a malformed specifier raises EConvertError "Format '...' invalid or incompatible with
// argument"; a missing one "No argument for format '...'".

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// One argument of Format. Texts are held by reference: build the list in the call itself
// (Format("%s", {Text})), never keep it beyond the call.
class FormatArg {
public:
    enum class Kind { Integer, Int64, UInt64, Extended, Currency, String, WideString, Char, Pointer };

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T Value) {
        if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
            FKind = Kind::Integer;
            FInt = Value;
        } else if constexpr (std::is_signed_v<T> || sizeof(T) < 8) {
            FKind = Kind::Int64;
            FInt = static_cast<std::int64_t>(Value);
        } else {
            FKind = Kind::UInt64;
            FInt = static_cast<std::int64_t>(Value);
        }
    }
    FormatArg(bool) = delete;
    FormatArg(char Value) : FKind(Kind::Char), FInt(static_cast<unsigned char>(Value)) {}
    FormatArg(double Value) : FKind(Kind::Extended), FFloat(Value) {}
    FormatArg(float Value) : FKind(Kind::Extended), FFloat(Value) {}
    FormatArg(long double Value) : FKind(Kind::Extended), FFloat(static_cast<double>(Value)) {}
    FormatArg(Currency Value) : FKind(Kind::Currency), FInt(Value.Scaled) {}
    FormatArg(const char* Value) : FKind(Kind::String), FText(Value ? Value : "") {}
    FormatArg(std::string_view Value) : FKind(Kind::String), FText(Value) {}
    FormatArg(const std::string& Value) : FKind(Kind::String), FText(Value) {}
    FormatArg(std::u16string_view Value) : FKind(Kind::WideString), FWide(Value) {}
    FormatArg(const std::u16string& Value) : FKind(Kind::WideString), FWide(Value) {}
    FormatArg(const char16_t* Value) : FKind(Kind::WideString), FWide(Value ? Value : u"") {}
    FormatArg(const void* Value) : FKind(Kind::Pointer), FPointer(Value) {}
    FormatArg(std::nullptr_t) : FKind(Kind::Pointer), FPointer(nullptr) {}

    Kind GetKind() const { return FKind; }
    std::int64_t AsInt() const { return FInt; }
    double AsFloat() const { return FFloat; }
    std::string_view AsString() const { return FText; }
    std::u16string_view AsWide() const { return FWide; }
    const void* AsPointer() const { return FPointer; }

private:
    Kind FKind;
    std::int64_t FInt = 0;
    double FFloat = 0;
    std::string_view FText;
    std::u16string_view FWide;
    const void* FPointer = nullptr;
};

using FormatArgs = std::span<const FormatArg>;

std::string Format(std::string_view Fmt, FormatArgs Args);
inline std::string Format(std::string_view Fmt, std::initializer_list<FormatArg> Args) {
    return Format(Fmt, FormatArgs(Args.begin(), Args.size()));
}
// The same text written into Out in place of its text, in the room Out has: a text formatted
// again and again into one kept string allocates only when it grows. Out may hold part of the
// text when the format raises.
void FormatTo(std::string& Out, std::string_view Fmt, FormatArgs Args);

} // namespace ombrel
