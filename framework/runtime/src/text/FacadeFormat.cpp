// Format: the format-text filler of the runtime facade.

#include <ombrel/runtime/Format.h>

#include <cstdint>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FormatSettings.h>

#include "Digits.h"
#include "FloatText.h"

namespace ombrel {
namespace {

// Fills a format text by copying literal stretches and replacing each percent specifier with an
// argument's text. One cursor runs through the format and another through the arguments, and a
// star, an index and a value all act on the same argument cursor, so the order of reading matters.
// Integers are written here, while floating-point and currency values go through the shared
// decimal layouts. Padding comes last, once the length of the value is known. A bad specifier, an
// unsuitable argument or a lack of arguments raises EConvertError.
constexpr int Unspecified = -1;

// Serves for a single Run, since neither cursor is ever set back to the start. The format is held
// as a view and must stay alive meanwhile.
class Formatter {
public:
    Formatter(std::string_view Fmt, FormatArgs Args) : FFmt(Fmt), FArgs(Args) {}

    // Replaces Out's text by the filled format, in the room Out already has when it is enough.
    void Run(std::string& Out) {
        Out.clear();
        // A rough guess of 16 bytes per argument that saves regrowth; the text may still become
        // longer.
        Out.reserve(FFmt.size() + 16 * FArgs.size());
        while (FPos < FFmt.size()) {
            std::size_t Percent = FFmt.find('%', FPos);
            if (Percent == std::string_view::npos) {
                Out.append(FFmt.substr(FPos));
                break;
            }
            Out.append(FFmt.substr(FPos, Percent - FPos));
            FPos = Percent + 1;
            if (FPos < FFmt.size() && FFmt[FPos] == '%') {
                Out += '%';
                ++FPos;
                continue;
            }
            AppendSpec(Out);
        }
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError("Format '" + std::string(FFmt) + "' invalid or incompatible with argument");
    }
    [[noreturn]] void Missing() const { throw EConvertError("No argument for format '" + std::string(FFmt) + "'"); }

    // Yields a zero character at the end, so the tests for digits, stars and signs simply fail
    // there without a bounds check of their own.
    char Peek() const { return FPos < FFmt.size() ? FFmt[FPos] : '\0'; }

    // Advances past the argument it returns. In "%*.*f" the width, the precision and the value are
    // therefore taken in that order.
    const FormatArg& NextArg() {
        if (FArgIndex >= FArgs.size())
            Missing();
        return FArgs[FArgIndex++];
    }

    // A decimal number or "*" (an integer argument); false when neither is there.
    bool ReadNumber(int& Value) {
        if (Peek() == '*') {
            ++FPos;
            const FormatArg& Arg = NextArg();
            auto Kind = Arg.GetKind();
            // The range is tested before the cast to int, which would otherwise cut the value
            // silently. Unsigned 64-bit arguments are not accepted for a star.
            if ((Kind != FormatArg::Kind::Integer && Kind != FormatArg::Kind::Int64) || Arg.AsInt() < INT32_MIN ||
                Arg.AsInt() > INT32_MAX)
                Invalid();
            Value = static_cast<int>(Arg.AsInt());
            return true;
        }
        std::size_t Start = FPos;
        std::int64_t N = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            N = N * 10 + (FFmt[FPos++] - '0');
            // Checked after each digit, so N is still small enough for the next multiplication
            // however long the digit run is.
            if (N > INT32_MAX)
                Invalid();
        }
        if (FPos == Start)
            return false;
        Value = static_cast<int>(N);
        return true;
    }

    // Reads an optional index with colon, minus, width, and point with precision, then the type
    // letter. Entered with FPos just behind the percent sign.
    void AppendSpec(std::string& Out) {
        int Width = Unspecified;
        int Precision = Unspecified;
        bool Left = false;
        int First = 0;
        // The first number may be an index or a width, and only a following colon tells which:
        // "%1:5d" takes argument 1 with width 5, "%5d" has width 5 alone.
        bool HaveFirst = ReadNumber(First);
        if (HaveFirst && Peek() == ':') {
            ++FPos;
            // A star can deliver a negative number, which the cast below would turn into a huge
            // index.
            if (First < 0)
                Invalid();
            // Later specifiers continue from here: "%1:s %s" uses arguments 1 and 2. An index past
            // the end is caught by NextArg.
            FArgIndex = static_cast<std::size_t>(First);
            HaveFirst = false;
        }
        if (HaveFirst) {
            Width = First;
        } else {
            if (Peek() == '-') {
                Left = true;
                ++FPos;
            }
            ReadNumber(Width);
        }
        if (Peek() == '.') {
            ++FPos;
            if (!ReadNumber(Precision))
                Precision = 0;
        }
        if (FPos >= FFmt.size())
            Invalid();
        char Type = FFmt[FPos++];
        if (Type >= 'a' && Type <= 'z')
            Type = static_cast<char>(Type - 'a' + 'A');

        std::size_t Start = Out.size();
        // The value is fetched only now, after any stars have taken their arguments.
        AppendValue(Out, Type, Precision, NextArg());
        // A width that is negative, given through a star, or left unspecified adds no padding.
        if (Width > 0) {
            std::size_t Chars = 0;
            // Counts UTF-8 characters by leaving out continuation bytes, which have the form
            // 10xxxxxx. A two-byte é counts once, so width 5 adds four blanks to it.
            for (std::size_t I = Start; I < Out.size(); ++I)
                if ((static_cast<unsigned char>(Out[I]) & 0xC0) != 0x80)
                    ++Chars;
            if (Chars < static_cast<std::size_t>(Width)) {
                std::size_t Pad = static_cast<std::size_t>(Width) - Chars;
                if (Left)
                    Out.append(Pad, ' ');
                else
                    Out.insert(Start, Pad, ' ');
            }
        }
    }

    // Arguments are not converted between families: an integer under F or a float under D is
    // rejected. Type arrives in upper case.
    void AppendValue(std::string& Out, char Type, int Precision, const FormatArg& Arg) {
        using K = FormatArg::Kind;
        const K Kind = Arg.GetKind();
        const bool IsInt = Kind == K::Integer || Kind == K::Int64 || Kind == K::UInt64;
        const bool IsFloat = Kind == K::Extended || Kind == K::Currency;
        switch (Type) {
        case 'D': {
            if (!IsInt)
                Invalid();
            std::int64_t V = Arg.AsInt();
            // An unsigned 64-bit argument comes through AsInt as a signed number, so a negative V
            // there is really a large value and must not get a minus.
            if (Kind != K::UInt64 && V < 0) {
                Out += '-';
                // The unsigned subtraction also gives the right magnitude for the smallest 64-bit
                // integer. The minus stands outside the padded digits.
                detail::AppendPadded(Out, 0 - static_cast<std::uint64_t>(V), Precision);
            } else {
                detail::AppendPadded(Out, static_cast<std::uint64_t>(V), Precision);
            }
            return;
        }
        case 'U':
        case 'X': {
            if (!IsInt)
                Invalid();
            // A 32-bit argument keeps its width: -1 gives 4294967295, or FFFFFFFF in hexadecimal,
            // instead of being sign-extended to 64 bits.
            std::uint64_t V =
                Kind == K::Integer ? static_cast<std::uint32_t>(Arg.AsInt()) : static_cast<std::uint64_t>(Arg.AsInt());
            detail::AppendPadded(Out, V, Precision, Type == 'U' ? 10 : 16);
            return;
        }
        case 'P':
            if (Kind != K::Pointer)
                Invalid();
            detail::AppendPadded(Out, reinterpret_cast<std::uintptr_t>(Arg.AsPointer()), 16, 16);
            return;
        case 'E':
        case 'F':
        case 'G':
        case 'N':
        case 'M':
            if (!IsFloat)
                Invalid();
            AppendFloat(Out, Type, Precision, Arg);
            return;
        case 'S':
            AppendString(Out, Precision, Arg);
            return;
        default:
            Invalid();
        }
    }

    void AppendFloat(std::string& Out, char Type, int Precision, const FormatArg& Arg) {
        TFloatFormat Form = TFloatFormat::ffFixed;
        int Prec = 18;
        int Digits = Precision;
        switch (Type) {
        case 'E':
            Form = TFloatFormat::ffExponent;
            Prec = Precision < 0 ? 15 : Precision;
            // For the exponent and general forms, Digits is the smallest number of exponent
            // digits, not of decimal places; the written precision goes into Prec.
            Digits = 3;
            break;
        case 'G':
            Form = TFloatFormat::ffGeneral;
            Prec = Precision < 0 ? 15 : Precision;
            Digits = 3;
            break;
        case 'F':
            Digits = Precision < 0 ? 2 : Precision;
            break;
        case 'N':
            Form = TFloatFormat::ffNumber;
            Digits = Precision < 0 ? 2 : Precision;
            break;
        default:
            Form = TFloatFormat::ffCurrency;
            Digits = Precision < 0 ? FormatSettings.CurrencyDecimals : Precision;
            break;
        }
        // Currency travels as its scaled integer and never passes through a double, so no digit is
        // lost. Prec plays no part in this branch, as AppendCurrencyText uses its own fixed
        // precision.
        if (Arg.GetKind() == FormatArg::Kind::Currency)
            detail::AppendCurrencyText(Out, Currency{Arg.AsInt()}, Form, Digits);
        else
            detail::AppendFloatText(Out, Arg.AsFloat(), Form, Prec, Digits);
    }

    void AppendString(std::string& Out, int Precision, const FormatArg& Arg) {
        using K = FormatArg::Kind;
        // Wide and Ch live outside the switch because Text may view them until the append at the
        // end.
        std::string Wide;
        std::string_view Text;
        char Ch;
        switch (Arg.GetKind()) {
        case K::String:
            Text = Arg.AsString();
            break;
        case K::WideString:
            Wide = WideStringToUtf8(Arg.AsWide());
            Text = Wide;
            break;
        case K::Char:
            Ch = static_cast<char>(Arg.AsInt());
            Text = std::string_view(&Ch, 1);
            break;
        default:
            Invalid();
        }
        // A negative precision means unspecified, and the whole text is written.
        if (Precision >= 0) {
            // At most Precision characters.
            std::size_t Chars = 0;
            for (std::size_t I = 0; I < Text.size(); ++I) {
                if ((static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) {
                    // Cuts at the first byte of the character after the last allowed one, so a
                    // multi-byte character is not split. "%.2s" of "añb" stops at byte 3 and keeps
                    // "añ"; precision 0 keeps nothing.
                    if (Chars == static_cast<std::size_t>(Precision)) {
                        Text = Text.substr(0, I);
                        break;
                    }
                    ++Chars;
                }
            }
        }
        Out.append(Text);
    }

    std::string_view FFmt;
    FormatArgs FArgs;
    std::size_t FPos = 0;
    std::size_t FArgIndex = 0;
};

} // namespace

std::string Format(std::string_view Fmt, FormatArgs Args) {
    std::string Out;
    Formatter(Fmt, Args).Run(Out);
    return Out;
}

// Out is cleared before the format is read, so neither Fmt nor a string argument may view Out's
// own text. If a specifier fails, Out keeps whatever was written up to that point.
void FormatTo(std::string& Out, std::string_view Fmt, FormatArgs Args) { Formatter(Fmt, Args).Run(Out); }

} // namespace ombrel
