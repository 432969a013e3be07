// Integer, float and currency conversions of the runtime facade, and its small maths.

#include <ombrel/runtime/FacadeNumbers.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeText.h>

#include "Digits.h"

namespace ombrel {
namespace {

// Converts numbers to text and text to numbers, with no state kept between calls. Integer text is
// scanned straight into an unsigned magnitude; float and currency text first passes a shared
// splitter that finds the digit runs and the exponent, after which from_chars builds the double
// and a digit loop builds the currency value without binary rounding. These readers report bad
// text as false, and the public functions on top turn that into a flag, a default, zero or an
// EConvertError.
bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Leading blanks, sign, then decimal digits or hexadecimal after "$" / "0x" / "x". Hexadecimal
// values fill the whole width (so "$FFFFFFFF" is -1 for 32 bits).
template <class T>
bool ReadInteger(std::string_view S, T& Value) {
    using U = std::make_unsigned_t<T>;
    std::size_t I = 0;
    while (I < S.size() && IsBlank(S[I]))
        ++I;
    bool Negative = false;
    if (I < S.size() && (S[I] == '+' || S[I] == '-'))
        Negative = S[I++] == '-';
    int Base = 10;
    if (I < S.size() && (S[I] == '$' || S[I] == 'x' || S[I] == 'X')) {
        Base = 16;
        ++I;
    } else if (I + 1 < S.size() && S[I] == '0' && (S[I + 1] == 'x' || S[I + 1] == 'X')) {
        Base = 16;
        I += 2;
    }
    if (I >= S.size())
        return false;
    U Magnitude = 0;
    // from_chars takes no sign for an unsigned type, so "--5" fails, and the pointer test below
    // refuses anything left over, trailing blanks included: "12 " does not convert.
    auto Res = std::from_chars(S.data() + I, S.data() + S.size(), Magnitude, Base);
    if (Res.ec != std::errc() || Res.ptr != S.data() + S.size())
        return false;
    if (Base == 16) {
        // Hexadecimal skips the range check because its top bit is the sign: "$80000000" is the
        // lowest 32-bit value. Negating in the unsigned type wraps, so "-$1" gives -1.
        Value = static_cast<T>(Negative ? U(0) - Magnitude : Magnitude);
        return true;
    }
    // A minus sign allows one more: 2147483647 for 32 bits, but 2147483648 when negative, so
    // "-2147483648" still converts.
    const U Limit = static_cast<U>(std::numeric_limits<T>::max()) + (Negative ? 1 : 0);
    if (Magnitude > Limit)
        return false;
    Value = static_cast<T>(Negative ? U(0) - Magnitude : Magnitude);
    return true;
}

// A decimal number text: optional blanks, sign, digits with an optional "." and exponent,
// optional blanks.
struct DecimalText {
    bool Negative = false;
    std::string_view IntDigits;
    std::string_view FracDigits;
    std::int64_t Exponent = 0; // clamped far beyond any double's range
    std::string_view Number;   // without blanks and a leading "+"
};

bool SplitDecimal(std::string_view S, DecimalText& T) {
    auto IsDigit = [](char C) { return C >= '0' && C <= '9'; };
    std::size_t B = 0, E = S.size();
    while (B < E && IsBlank(S[B]))
        ++B;
    while (E > B && IsBlank(S[E - 1]))
        --E;
    S = S.substr(B, E - B);
    std::size_t I = 0;
    if (I < S.size() && (S[I] == '+' || S[I] == '-'))
        T.Negative = S[I++] == '-';
    std::size_t Start = I;
    while (I < S.size() && IsDigit(S[I]))
        ++I;
    T.IntDigits = S.substr(Start, I - Start);
    if (I < S.size() && S[I] == '.') {
        Start = ++I;
        while (I < S.size() && IsDigit(S[I]))
            ++I;
        T.FracDigits = S.substr(Start, I - Start);
    }
    // Either side of the point may be empty, so "5." and ".5" pass while a lone sign or point
    // fails. Demanding a digit also keeps out the "inf" and "nan" that from_chars would read.
    if (T.IntDigits.empty() && T.FracDigits.empty())
        return false;
    if (I < S.size() && (S[I] == 'e' || S[I] == 'E')) {
        ++I;
        bool NegExp = false;
        if (I < S.size() && (S[I] == '+' || S[I] == '-'))
            NegExp = S[I++] == '-';
        Start = I;
        while (I < S.size() && IsDigit(S[I])) {
            // Past the clamp, digits are still consumed but no longer counted, so the exponent is
            // at most 9999999 and cannot overflow.
            if (T.Exponent < 1000000)
                T.Exponent = T.Exponent * 10 + (S[I] - '0');
            ++I;
        }
        if (I == Start)
            return false;
        if (NegExp)
            T.Exponent = -T.Exponent;
    }
    if (I != S.size())
        return false;
    T.Number = S.front() == '+' ? S.substr(1) : S;
    return true;
}

bool ReadFloat(std::string_view S, double& Value) {
    DecimalText T;
    if (!SplitDecimal(S, T))
        return false;
    auto Res = std::from_chars(T.Number.data(), T.Number.data() + T.Number.size(), Value);
    if (Res.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large does not convert.
        std::size_t Lead = T.IntDigits.find_first_not_of('0');
        // One error code covers both extremes, so the decimal magnitude tells them apart: "1e400"
        // gives 1 + 400 and fails, "1e-400" gives 1 - 400 and becomes 0.
        std::int64_t Magnitude = Lead != std::string_view::npos
                                     ? static_cast<std::int64_t>(T.IntDigits.size() - Lead)
                                     : -static_cast<std::int64_t>(T.FracDigits.find_first_not_of('0'));
        if (Magnitude + T.Exponent > 0)
            return false;
        Value = 0;
        return true;
    }
    return Res.ec == std::errc() && Res.ptr == T.Number.data() + T.Number.size();
}

// Exact decimal reading into ten-thousandths, halves to even.
bool ReadCurrency(std::string_view S, std::int64_t& Value) {
    DecimalText T;
    if (!SplitDecimal(S, T))
        return false;
    std::string Digits(T.IntDigits);
    Digits += T.FracDigits;
    std::int64_t Point = static_cast<std::int64_t>(T.IntDigits.size());
    std::size_t Lead = Digits.find_first_not_of('0');
    if (Lead == std::string::npos) {
        Value = 0;
        return true;
    }
    Digits.erase(0, Lead);
    Point -= static_cast<std::int64_t>(Lead);
    const std::int64_t Whole = Point + T.Exponent + 4; // digits before the scaled point
    // Nineteen nines still fit 64 unsigned bits, so neither the loop below nor the rounding step
    // can overflow N.
    if (Whole > 19)
        return false;
    std::uint64_t N = 0;
    for (std::int64_t K = 0; K < Whole; ++K)
        N = N * 10 + (K < static_cast<std::int64_t>(Digits.size()) ? Digits[K] - '0' : 0);
    // Next is the first digit dropped, and Sticky tells whether a nonzero digit follows it.
    // "1.23455" gives Whole 5, N 12345 and Next 5 with nothing behind; N is odd, so it becomes
    // 12346, while "1.23445" stays at 12344. With Whole below 0 the value is under a tenth of a
    // unit and rounds to zero.
    std::int64_t RoundAt = Whole < 0 ? -1 : Whole;
    int Next = RoundAt >= 0 && RoundAt < static_cast<std::int64_t>(Digits.size()) ? Digits[RoundAt] - '0' : 0;
    bool Sticky = false;
    for (std::int64_t K = std::max<std::int64_t>(RoundAt + 1, 0); K < static_cast<std::int64_t>(Digits.size()); ++K)
        Sticky = Sticky || Digits[K] != '0';
    if (Next > 5 || (Next == 5 && (Sticky || (N & 1))))
        ++N;
    const std::uint64_t Limit = static_cast<std::uint64_t>(INT64_MAX) + (T.Negative ? 1 : 0);
    if (N > Limit)
        return false;
    Value = static_cast<std::int64_t>(T.Negative ? 0 - N : N);
    return true;
}

} // namespace

std::string IntToStr(std::int64_t Value) {
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value);
    return std::string(Buf, Res.ptr);
}

namespace {
std::string Hex(std::uint64_t Value, int Digits) {
    std::string Out;
    detail::AppendPadded(Out, Value, Digits, 16);
    return Out;
}
} // namespace

// Going through 32 unsigned bits first keeps -1 at FFFFFFFF; a direct widening would extend the
// sign to sixteen digits.
std::string IntToHex(std::int32_t Value, int Digits) { return Hex(static_cast<std::uint32_t>(Value), Digits); }
std::string IntToHex(std::int64_t Value, int Digits) { return Hex(static_cast<std::uint64_t>(Value), Digits); }

bool TryStrToInt_(std::string_view S, std::int32_t& Value) { return ReadInteger(S, Value); }
bool TryStrToInt64(std::string_view S, std::int64_t& Value) { return ReadInteger(S, Value); }

std::int32_t StrToInt(std::string_view S) { return StrToIntDef(S, 0); }

std::int32_t StrToIntDef(std::string_view S, std::int32_t Default) {
    std::int32_t V;
    return ReadInteger(S, V) ? V : Default;
}

std::int64_t StrToInt64(std::string_view S) {
    std::int64_t V;
    if (!ReadInteger(S, V))
        throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
    return V;
}

std::int64_t StrToInt64Def(std::string_view S, std::int64_t Default) {
    std::int64_t V;
    return ReadInteger(S, V) ? V : Default;
}

bool TryStrToFloat(std::string_view S, double& Value) { return ReadFloat(S, Value); }

double StrToFloat(std::string_view S) {
    double V;
    return ReadFloat(S, V) ? V : 0.0;
}

bool TryStrToCurr(std::string_view S, Currency& Value) { return ReadCurrency(S, Value.Scaled); }

Currency StrToCurr(std::string_view S) {
    Currency V;
    if (!TryStrToCurr(S, V))
        throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
    return V;
}

bool StrToBool(std::string_view S) { return StringsEqual(S, "True"); }
std::string BoolToStr(bool Value) { return Value ? "True" : "False"; }

// Zero is kept apart because bit_ceil would make it 1; 5 gives 8 and 8 stays 8. Num must not
// exceed 2^63, beyond which bit_ceil is undefined.
std::uint64_t RoundUpMemorySize(std::uint64_t Num) { return Num == 0 ? 0 : std::bit_ceil(Num); }

double MaxReal(double R1, double R2) { return R1 > R2 ? R1 : R2; }
double MinReal(double R1, double R2) { return R1 < R2 ? R1 : R2; }

std::int32_t Trunc32(double X) {
    // The bounds lie one past the range because the cast drops the fraction: -2147483648.5 is
    // still valid. The negated form also catches NaN, which fails both comparisons.
    if (!(X > -2147483649.0 && X < 2147483648.0))
        return 0;
    return static_cast<std::int32_t>(X);
}

std::int32_t Floor(double X) { return Trunc32(std::floor(X)); }

std::int32_t Ceil(double X) {
    // 64 bits let 2147483647.5 step up to 2147483648 and be found too large. Negative fractions
    // add nothing, as truncation has already moved them up: -2.7 gives -2.
    std::int64_t T = Trunc32(X);
    if (X - std::trunc(X) > 0)
        ++T;
    return T > INT32_MAX ? 0 : static_cast<std::int32_t>(T);
}

double Power(double Base, double Exponent) { return std::pow(Base, Exponent); }
double Log2(double X) { return std::log2(X); }

} // namespace ombrel
