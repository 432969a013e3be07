// Floating-point and currency texts: general, exponent, fixed, number and money forms.

#include "FloatText.h"
#include "Digits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <ombrel/runtime/FormatSettings.h>

namespace ombrel::detail {
namespace {

// Writes doubles and currency amounts as text by way of one decimal form: a digit string, a sign
// and an exponent that places the point before the first digit. Each value is first turned into
// that form, then rounded on its decimal digits, then laid out in the requested format. Rounding
// happens before the layout is chosen, since a carry can add a digit in front. Zero is held as no
// digits at all, with exponent 0 and no sign, and this function restores that state whenever
// digits are dropped.
void StripTrailingZeros(Decimal& D) {
    while (D.Count > 0 && D.Digits[D.Count - 1] == '0')
        --D.Count;
    if (D.Count == 0) {
        D.Exponent = 0;
        D.Negative = false;
    }
}

} // namespace

Decimal DecimalOf(double Value) {
    Decimal D;
    if (std::isnan(Value)) {
        D.NaN = true;
        return D;
    }
    // signbit also catches -0.0; the final strip clears the sign again when no digit other than
    // zero is left.
    D.Negative = std::signbit(Value);
    if (std::isinf(Value)) {
        D.Infinite = true;
        return D;
    }
    char Buf[40];
    // Scientific form puts one digit before the point, so asking for one fewer after it yields
    // MaxFloatPrecision significant digits.
    auto Res =
        std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, MaxFloatPrecision - 1);
    const char* P = Buf;
    D.Digits[D.Count++] = *P++;
    if (*P == '.')
        ++P;
    while (P < Res.ptr && *P != 'e')
        D.Digits[D.Count++] = *P++;
    int Exp = 0;
    if (P < Res.ptr) {
        ++P;
        // from_chars accepts a minus but no plus, so the plus has to be skipped by hand.
        if (*P == '+')
            ++P;
        std::from_chars(P, Res.ptr, Exp);
    }
    // The point moves from behind the first digit to in front of it: 1234.5 prints as 1.2345e+03
    // and is stored as digits 12345 with exponent 4.
    D.Exponent = Exp + 1;
    StripTrailingZeros(D);
    return D;
}

Decimal DecimalOf(Currency Value) {
    Decimal D;
    D.Negative = Value.Scaled < 0;
    // Negating as unsigned also works for the smallest 64-bit value, whose magnitude has no signed
    // counterpart.
    std::uint64_t Magnitude =
        D.Negative ? 0 - static_cast<std::uint64_t>(Value.Scaled) : static_cast<std::uint64_t>(Value.Scaled);
    auto Res = std::to_chars(D.Digits, D.Digits + sizeof D.Digits, Magnitude);
    D.Count = static_cast<int>(Res.ptr - D.Digits);
    // Scaled counts ten-thousandths, so four digits lie behind the point: 12.5 is 125000, six
    // digits, exponent 2. This must be computed before the strip shortens Count.
    D.Exponent = D.Count - 4;
    StripTrailingZeros(D);
    return D;
}

// Rounds half away from zero, limited by both Precision significant digits and Decimals places.
// For 1234.567 with two places, Keep is 4 + 2 = 6, the next digit 7 rounds up, and 123457 remains.
void Round(Decimal& D, int Precision, int Decimals) {
    if (D.NaN || D.Infinite || D.Count == 0)
        return;
    int Keep = std::min(Precision, D.Exponent + Decimals);
    if (Keep >= D.Count)
        return;
    // The first digit lies more than one place beyond the last kept one, so the value is below a
    // tenth of that unit and becomes zero.
    if (Keep < 0) {
        D.Count = 0;
        StripTrailingZeros(D);
        return;
    }
    bool Up = D.Digits[Keep] >= '5';
    D.Count = Keep;
    if (Up) {
        int I = Keep - 1;
        while (I >= 0 && D.Digits[I] == '9')
            --I;
        // Every kept digit was 9, or none was kept. 9.99 to one place becomes digit 1 with
        // exponent 2, which is 10; 0.006 to two places becomes digit 1 with exponent -1, which is
        // 0.01.
        if (I < 0) {
            D.Digits[0] = '1';
            D.Count = 1;
            ++D.Exponent;
        } else {
            ++D.Digits[I];
            D.Count = I + 1;
        }
    }
    StripTrailingZeros(D);
}

// Positions outside the stored digits read as zero on both sides, so callers can ask for leading
// and trailing places alike. For 0.05, with exponent -1, positions -1 and 0 give 0 and 5.
char DigitAt(const Decimal& D, int I) { return I >= 0 && I < D.Count ? D.Digits[I] : '0'; }

// Returns true when the text is complete and the caller must stop; the digits of such a value
// carry no meaning.
bool AppendSpecial(std::string& Out, const Decimal& D) {
    if (D.NaN) {
        Out += "NAN";
        return true;
    }
    if (D.Infinite) {
        Out += D.Negative ? "-INF" : "INF";
        return true;
    }
    return false;
}

namespace {

void AppendExponent(std::string& Out, int Exp, bool ForcePlus, int MinDigits) {
    Out += 'E';
    if (Exp < 0) {
        Out += '-';
        Exp = -Exp;
    } else if (ForcePlus) {
        Out += '+';
    }
    AppendPadded(Out, static_cast<std::uint64_t>(Exp), std::min(MinDigits, 4));
}

void AppendGeneral(std::string& Out, Decimal D, int Precision, int ExpDigits) {
    Round(D, Precision, NoDecimalLimit);
    if (AppendSpecial(Out, D))
        return;
    if (D.Count == 0) {
        Out += '0';
        return;
    }
    if (D.Negative)
        Out += '-';
    // The exponent form starts beyond Precision integer digits or below 0.0001: 0.0001 has
    // exponent -3 and is written in full, 0.00001 has -4 and becomes 1E-5.
    if (D.Exponent > Precision || D.Exponent < -3) {
        Out += D.Digits[0];
        if (D.Count > 1) {
            Out += FormatSettings.DecimalSeparator;
            Out.append(D.Digits + 1, D.Count - 1);
        }
        AppendExponent(Out, D.Exponent - 1, false, ExpDigits);
        return;
    }
    if (D.Exponent <= 0) {
        Out += '0';
        Out += FormatSettings.DecimalSeparator;
        // 0.0012 has digits 12 and exponent -2, so two zeros go between the point and the digits.
        Out.append(-D.Exponent, '0');
        Out.append(D.Digits, D.Count);
        return;
    }
    // Runs to the exponent rather than to Count because stripped zeros must return: 1200 is stored
    // as 12 with exponent 4.
    for (int I = 0; I < D.Exponent; ++I)
        Out += DigitAt(D, I);
    if (D.Count > D.Exponent) {
        Out += FormatSettings.DecimalSeparator;
        Out.append(D.Digits + D.Exponent, D.Count - D.Exponent);
    }
}

void AppendScientific(std::string& Out, Decimal D, int Precision, int ExpDigits) {
    Round(D, Precision, NoDecimalLimit);
    if (AppendSpecial(Out, D))
        return;
    if (D.Negative)
        Out += '-';
    Out += DigitAt(D, 0);
    if (Precision > 1) {
        Out += FormatSettings.DecimalSeparator;
        for (int I = 1; I < Precision; ++I)
            Out += DigitAt(D, I);
    }
    // Zero has stored exponent 0, which would print as -1 without the special case.
    AppendExponent(Out, D.Count == 0 ? 0 : D.Exponent - 1, true, ExpDigits);
}

// Fixed layout of an already rounded value; Thousands adds the separators.
void AppendFixedDigits(std::string& Out, const Decimal& D, int Decimals, bool Thousands) {
    if (D.Exponent <= 0) {
        Out += '0';
    } else {
        for (int I = 0; I < D.Exponent; ++I) {
            // A separator goes before a digit when the number of integer digits still to write is
            // a multiple of three: for 1234567, before the 2 and the 5.
            if (Thousands && I > 0 && (D.Exponent - I) % 3 == 0)
                Out += FormatSettings.ThousandSeparator;
            Out += DigitAt(D, I);
        }
    }
    if (Decimals > 0) {
        Out += FormatSettings.DecimalSeparator;
        for (int I = 0; I < Decimals; ++I)
            Out += DigitAt(D, D.Exponent + I);
    }
}

void AppendText(std::string& Out, Decimal D, TFloatFormat Format, int Precision, int Digits) {
    switch (Format) {
    case TFloatFormat::ffGeneral:
        AppendGeneral(Out, D, Precision, Digits);
        return;
    case TFloatFormat::ffExponent:
        AppendScientific(Out, D, Precision, Digits);
        return;
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency:
        break;
    }
    Round(D, Precision, Digits);
    if (AppendSpecial(Out, D))
        return;
    // Tested after rounding, which may have raised the exponent. AppendGeneral then takes its
    // exponent branch, as the same comparison holds there.
    if (D.Exponent > Precision) {
        AppendGeneral(Out, D, Precision, 0);
        return;
    }
    bool Thousands = Format != TFloatFormat::ffFixed;
    if (Format != TFloatFormat::ffCurrency) {
        if (D.Negative)
            Out += '-';
        AppendFixedDigits(Out, D, Digits, Thousands);
        return;
    }
    // Currency format 0 ("$1") and negative currency format 0 ("($1)").
    if (D.Negative)
        Out += '(';
    Out += FormatSettings.CurrencyString;
    AppendFixedDigits(Out, D, Digits, Thousands);
    if (D.Negative)
        Out += ')';
}

int Clamp(int V, int Lo, int Hi) { return V < Lo ? Lo : V > Hi ? Hi : V; }

} // namespace

void AppendFloatText(std::string& Out, double Value, TFloatFormat Format, int Precision, int Digits) {
    // At least one significant digit is kept, so the layouts have a leading digit to show for a
    // value other than zero.
    AppendText(Out, DecimalOf(Value), Format, Clamp(Precision, 1, MaxFloatPrecision),
               Clamp(Digits, 0, MaxFloatPrecision));
}

void AppendCurrencyText(std::string& Out, Currency Value, TFloatFormat Format, int Digits) {
    AppendText(Out, DecimalOf(Value), Format, CurrencyPrecision, Clamp(Digits, 0, MaxFloatPrecision));
}

} // namespace ombrel::detail

namespace ombrel {

std::string FloatToStr(double Value) {
    std::string Out;
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints as 0.3 rather than
    // 0.30000000000000004.
    detail::AppendFloatText(Out, Value, TFloatFormat::ffGeneral, 15, 0);
    return Out;
}

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
    std::string Out;
    detail::AppendFloatText(Out, Value, Format, Precision, Digits);
    return Out;
}

std::string CurrToStr(Currency Value) {
    std::string Out;
    detail::AppendCurrencyText(Out, Value, TFloatFormat::ffGeneral, 0);
    return Out;
}

std::string CurrToStrF(Currency Value, TFloatFormat Format, int Digits) {
    std::string Out;
    detail::AppendCurrencyText(Out, Value, Format, Digits);
    return Out;
}

} // namespace ombrel
