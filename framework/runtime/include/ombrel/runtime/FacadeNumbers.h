#pragma once
// Number conversions of the runtime facade, with the fixed English settings ("." decimals,
// "," thousands). Integer texts: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x"; nothing may follow. Float texts: optional blanks
// around, sign, digits with an optional "." and an optional exponent.
// Threads and ownership: pure functions over their arguments that keep nothing; any thread may
// call them, and results are returned by value.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

std::string IntToStr(std::int64_t Value);
// Upper-case hexadecimal with at least Digits digits; negative values in two's complement
// of their width (8 digits for 32-bit, 16 for 64-bit).
std::string IntToHex(std::int32_t Value, int Digits);
std::string IntToHex(std::int64_t Value, int Digits);

// 0 for an empty text or one that is not a 32-bit integer; never raises.
std::int32_t StrToInt(std::string_view S);
std::int32_t StrToIntDef(std::string_view S, std::int32_t Default);
bool TryStrToInt_(std::string_view S, std::int32_t& Value);
bool TryStrToInt64(std::string_view S, std::int64_t& Value);
// Raises EConvertError "'S' is not a valid integer value".
std::int64_t StrToInt64(std::string_view S);
std::int64_t StrToInt64Def(std::string_view S, std::int64_t Default);

// 0 for an invalid text; never raises.
double StrToFloat(std::string_view S);
bool TryStrToFloat(std::string_view S, double& Value);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// General form with 15 significant digits: "0.1", "1E20", "-1.17E38", "NAN", "INF".
std::string FloatToStr(double Value);
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);

// Masks: "0" digit, "#" digit when significant, "." decimal point, "," thousands separators,
// "E+00" / "E-00" scientific form, quoted literals, and up to three sections
// "positive;negative;zero" (the negative section writes no minus sign). Other characters are
// copied. An empty mask gives the general form.
std::string FormatFloat(std::string_view Format, double Value);
std::string FormatCurr(std::string_view Format, Currency Value);

// Shortest general form of the currency value: "12.5", "-0.0001", "922337203685477.5807".
std::string CurrToStr(Currency Value);
std::string CurrToStrF(Currency Value, TFloatFormat Format, int Digits);
// Raises EConvertError "'S' is not a valid floating point value" (also when out of range).
Currency StrToCurr(std::string_view S);
bool TryStrToCurr(std::string_view S, Currency& Value);

// True exactly for "True" in any case.
bool StrToBool(std::string_view S);
std::string BoolToStr(bool Value); // "True" or "False"

// Smallest power of two not below Num (0 gives 0).
std::uint64_t RoundUpMemorySize(std::uint64_t Num);
double MaxReal(double R1, double R2);
double MinReal(double R1, double R2);
// Integer part rounded down; values outside the 32-bit range give 0.
std::int32_t Floor(double X);
// X truncated toward zero when that fits in 32 bits; 0 otherwise (also for NaN and infinities).
std::int32_t Trunc32(double X);
// Trunc32(X) plus 1 when the fraction of X is above 0.
std::int32_t Ceil(double X);
double Power(double Base, double Exponent);
double Log2(double X);

} // namespace ombrel
