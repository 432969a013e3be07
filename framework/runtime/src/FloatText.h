#pragma once
// Decimal texts of floating-point and currency values: the digit generation and layout shared
// by FloatToStr, CurrToStr and Format. Digits are rounded half away from zero on an 18-digit
// decimal expansion (19 exact digits for currency values).

#include <string>

#include <ombrel/FacadeNumbers.h>

namespace ombrel::detail {

void AppendFloatText(std::string& Out, double Value, TFloatFormat Format, int Precision, int Digits);
void AppendCurrencyText(std::string& Out, Currency Value, TFloatFormat Format, int Digits);

} // namespace ombrel::detail
