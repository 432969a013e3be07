#pragma once
// Decimal texts of floating-point and currency values: the digit generation and layout shared
// by FloatToStr, CurrToStr, FormatFloat and Format. Digits are rounded half away from zero on
// an 18-digit decimal expansion (19 exact digits for currency values).

#include <string>

#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel::detail {

inline constexpr int MaxFloatPrecision = 18;
inline constexpr int CurrencyPrecision = 19;
inline constexpr int NoDecimalLimit = 10000;

// Value = 0.D1D2...Dn × 10^Exponent; Count 0 means zero.
struct Decimal {
    bool Negative = false;
    bool NaN = false;
    bool Infinite = false;
    int Exponent = 0;
    int Count = 0;
    char Digits[24] = {};
};

Decimal DecimalOf(double Value);
Decimal DecimalOf(Currency Value);
// Keeps at most Precision significant digits and Decimals digits after the point.
void Round(Decimal& D, int Precision, int Decimals);
// The I-th digit, "0" outside the digits held.
char DigitAt(const Decimal& D, int I);
// "NAN", "INF" or "-INF" for those values; false for numbers.
bool AppendSpecial(std::string& Out, const Decimal& D);

void AppendFloatText(std::string& Out, double Value, TFloatFormat Format, int Precision, int Digits);
void AppendCurrencyText(std::string& Out, Currency Value, TFloatFormat Format, int Digits);

} // namespace ombrel::detail
