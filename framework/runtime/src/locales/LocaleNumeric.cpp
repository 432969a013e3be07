// The numeric part of a locale: symbols and digits, number patterns and number texts.

#include <ombrel/runtime/Locales.h>

#include <bit>
#include <charconv>
#include <cmath>

#include <ombrel/runtime/FacadeNumbers.h>

#include "text/Utf8.h"

namespace ombrel {

TNumericLocale::TNumericLocale()
    : Percent("%"), PerMill("\xE2\x80\xB0"), PlusSign("+"), MinusSign("-"), ZeroDigit("0"), ExponentialSymbol("E"),
      CurrencyCode("USD"), DecimalSeparator("."), GroupingSeparator(","), MonetarySeparator("."),
      MonetaryGroupingSeparator(","), DecimalFormat("#,##0.###"), ScientificFormat("0.000E0"), PercentFormat("#,##0%"),
      CurrencyFormat("\xC2\xA4#,##0.00;(\xC2\xA4#,##0.00)"), GeneralFormat("0.#######") {
    // Has to come after ZeroDigit is set, since the digit texts are derived from it.
    InitDigits();
}

void TNumericLocale::Assign(const TNumericLocale& Source) {
    Percent = Source.Percent;
    PerMill = Source.PerMill;
    PlusSign = Source.PlusSign;
    MinusSign = Source.MinusSign;
    ZeroDigit = Source.ZeroDigit;
    ExponentialSymbol = Source.ExponentialSymbol;
    DecimalSeparator = Source.DecimalSeparator;
    GroupingSeparator = Source.GroupingSeparator;
    MonetarySeparator = Source.MonetarySeparator;
    MonetaryGroupingSeparator = Source.MonetaryGroupingSeparator;
    DecimalFormat = Source.DecimalFormat;
    ScientificFormat = Source.ScientificFormat;
    PercentFormat = Source.PercentFormat;
    CurrencyFormat = Source.CurrencyFormat;
    // The digit texts are copied along with ZeroDigit, so the two stay in step without another
    // InitDigits.
    FDigits = Source.FDigits;
}

// Fills the ten digit texts with consecutive code points from ZeroDigit: a zero of U+0660 gives
// U+0660 to U+0669. It must run again whenever ZeroDigit changes. Empty or malformed text falls
// back to ASCII digits.
void TNumericLocale::InitDigits() {
    char32_t Zero = '0';
    if (ZeroDigit != "0") {
        std::size_t I = 0;
        const char32_t C = ZeroDigit.empty() ? detail::BadSequence : detail::ReadUtf8Char(ZeroDigit, I);
        // The 9 must also fit below the end of Unicode, not just the zero.
        if (C != detail::BadSequence && C + 9 <= 0x10FFFF)
            Zero = C;
    }
    for (int D = 0; D < 10; ++D) {
        auto& Digit = FDigits[static_cast<std::size_t>(D)];
        Digit.clear();
        detail::AppendUtf8(Digit, Zero + static_cast<char32_t>(D));
    }
}

// A one-letter name, in either case, selects a pattern of this locale; any other text is returned
// as the pattern itself. ToString does not call this, so names have to be resolved first.
std::string TNumericLocale::GetNumericFormat(std::string_view Format) const {
    if (Format == "c" || Format == "C")
        return CurrencyFormat;
    if (Format == "d" || Format == "D")
        return DecimalFormat;
    if (Format == "e" || Format == "E")
        return ScientificFormat;
    if (Format == "g" || Format == "G")
        return GeneralFormat;
    return std::string(Format);
}

namespace {

inline constexpr std::string_view PerMillSign = "\xE2\x80\xB0";
// Both signs take several bytes in UTF-8, so they are matched as byte strings and skipped by their
// full size.
inline constexpr std::string_view CurrencySign = "\xC2\xA4";

// Reads a number pattern into a TNumericRec, one affix or number part at a time.
class PatternReader {
public:
    PatternReader(const TNumericLocale& Locale, std::string_view Format, TNumericRec& Rec)
        : FLocale(Locale), F(Format), R(Rec) {}

    // Reads prefix, number and suffix in that order, all moving the shared position P. The default
    // currency pattern with USD gives "$" before positive numbers, and "($" and ")" around
    // negative ones.
    bool Run() {
        R.PositivePrefix = Affix(false);
        Number(false);
        R.PositiveSuffix = Affix(false);
        if (P < F.size() && F[P] == ';') {
            ++P;
            R.NegativePrefix = Affix(true);
            Number(true);
            R.NegativeSuffix = Affix(true);
        } else {
            // Without a part after ";" a negative number gets the minus sign in front of the
            // positive prefix.
            R.NegativePrefix = FLocale.MinusSign + R.PositivePrefix;
            R.NegativeSuffix = R.PositiveSuffix;
        }
        return FOk;
    }

private:
    bool At(std::string_view S) const { return F.substr(P).starts_with(S); }

    // The factor comes from the positive part alone, which may hold one percent or per mille sign;
    // a second makes the pattern invalid. The signs of the negative part are still written, but do
    // not scale again.
    void SetMultiplier(bool Negative, std::int32_t Value) {
        if (Negative)
            return;
        if (R.Multiplier != 1)
            FOk = false;
        R.Multiplier = Value;
    }

    std::string Affix(bool Negative) {
        std::string Out;
        bool InQuote = false;
        while (P < F.size()) {
            const char C = F[P];
            // These characters start the number or end the part, so they can be affix text only
            // inside quotes.
            if (!InQuote && std::string_view("#,.0;").find(C) != std::string_view::npos)
                break;
            if (C == '\'') {
                if (At("''")) {
                    Out += '\'';
                    P += 2;
                } else {
                    InQuote = !InQuote;
                    ++P;
                }
            } else if (InQuote) {
                Out += C;
                ++P;
            } else if (At(PerMillSign)) {
                SetMultiplier(Negative, 1000);
                Out += FLocale.PerMill;
                P += PerMillSign.size();
            } else if (At(CurrencySign)) {
                // One currency sign in either part makes the whole pattern monetary, and Fixed
                // then uses the monetary separators.
                R.CurrencyFormat = true;
                P += CurrencySign.size();
                // A doubled sign stands for the currency code, a single one for the symbol: USD
                // against $.
                if (At(CurrencySign)) {
                    Out += R.CurrencyCode;
                    P += CurrencySign.size();
                } else {
                    Out += R.CurrencySymbol;
                }
            } else if (C == '%') {
                SetMultiplier(Negative, 100);
                Out += FLocale.Percent;
                ++P;
            } else {
                Out += C;
                ++P;
            }
        }
        return Out;
    }

    // Counts the "#" before the zeros, the zeros, and the "#" after them, and derives the digit
    // limits. "#,##0.###" counts 3, 1 and 3 with the point at 4. That gives at least 1 integer
    // digit, 0 to 3 fraction digits and groups of 3.
    void Number(bool Negative) {
        int DigitLeft = 0, Zeros = 0, DigitRight = 0;
        int Grouping = -1;   // -1 until a ","
        int DecimalPos = -1; // -1 without a decimal point
        bool Done = false;
        while (P < F.size() && !Done) {
            switch (F[P]) {
            case '#':
            case '0':
                if (F[P] == '0') {
                    // The zeros must stand together, so "0#0" is refused.
                    if (DigitRight > 0)
                        FOk = false;
                    ++Zeros;
                } else if (Zeros == 0) {
                    ++DigitLeft;
                } else {
                    ++DigitRight;
                }
                // Counts the digits between the last comma and the point, which become the group
                // size.
                if (Grouping >= 0 && DecimalPos < 0)
                    ++Grouping;
                ++P;
                break;
            case ',':
                // A later comma starts the count again, so only the last group sets the size.
                Grouping = 0;
                ++P;
                break;
            case '.':
                if (DecimalPos >= 0)
                    FOk = false;
                DecimalPos = DigitLeft + Zeros + DigitRight;
                ++P;
                break;
            case 'E':
                Exponent(Negative, DigitLeft + Zeros + DigitRight);
                Done = true;
                break;
            default:
                Done = true;
            }
        }
        // A pattern of "#" alone with a point has no zero to separate its two sides, so one "#" is
        // counted as a zero. "#.##" then asks for one integer digit, while ".##" asks for none but
        // for one fraction digit.
        if (Zeros == 0 && DigitLeft > 0 && DecimalPos >= 0) {
            const int Pos = DecimalPos == 0 ? 1 : DecimalPos;
            DigitRight = DigitLeft - Pos;
            DigitLeft = Pos - 1;
            Zeros = 1;
        }
        // Refuses "#" after a zero without a point, as in "0#", a comma with no digit after it,
        // and a point outside the zeros, as in "#.#0".
        if ((DecimalPos < 0 && DigitRight > 0) || Grouping == 0 ||
            (DecimalPos >= 0 && (DecimalPos < DigitLeft || DecimalPos > DigitLeft + Zeros)))
            FOk = false;
        // The negative part has been checked, but it supplies only its prefix and suffix; digit
        // counts and grouping are those of the positive part.
        if (Negative)
            return;
        const int Total = DigitLeft + Zeros + DigitRight;
        if (DecimalPos < 0) {
            R.MaxFractionDigits = 0;
        } else {
            R.MaxFractionDigits = Total - DecimalPos;
            R.MinFractionDigits = std::max(0, DigitLeft + Zeros - DecimalPos);
        }
        R.MinIntegerDigits = (DecimalPos >= 0 ? DecimalPos : Total) - DigitLeft;
        if (R.Exponential) {
            // In "##0.###E0" this gives at most 3 and at least 1 integer digits, which makes
            // Exponential use powers that are multiples of 3.
            R.MaxIntegerDigits = DigitLeft + R.MinIntegerDigits;
            if (R.MaxFractionDigits == 0 && R.MinIntegerDigits == 0)
                R.MinIntegerDigits = 1;
        }
        R.GroupingSize = Grouping > 0 ? Grouping : 0;
        // A point at either end of the digits, as in "0.", is written even when no fraction
        // follows.
        R.DecimalVisible = DecimalPos == 0 || DecimalPos == Total;
    }

    // At "E": the exponent digits end the number part, and nothing after them is read.
    void Exponent(bool Negative, int DigitsBefore) {
        if (!Negative) {
            if (R.Exponential)
                FOk = false;
            R.Exponential = true;
            R.ExponentDigits = 0;
        }
        ++P;
        int Digits = 0;
        while (P < F.size() && F[P] == '0') {
            ++Digits;
            ++P;
        }
        if (!Negative) {
            R.ExponentDigits = Digits;
            // At least one digit must stand before the "E" and one "0" after it.
            if (DigitsBefore == 0 || Digits == 0)
                FOk = false;
        }
        // Moving to the end means that an exponential pattern has no suffix, and a ";" part after
        // the exponent is not read.
        P = F.size();
    }

    const TNumericLocale& FLocale;
    std::string_view F;
    TNumericRec& R;
    std::size_t P = 0;
    // Once false it stays false; reading goes on, and Run reports the failure at the end.
    bool FOk = true;
};

} // namespace

// Starts from a fresh record and returns false for an invalid pattern, in which case Pattern is
// partly filled and should not be used.
bool TNumericLocale::CreatePattern(std::string_view Format, std::string_view CurrCode, TNumericRec& Pattern) const {
    Pattern = TNumericRec{};
    Pattern.CurrencyCode = CurrCode.empty() ? std::string(DefaultCurrencyCode) : std::string(CurrCode);
    // The symbol must be known before the reader runs, because Affix copies it into the prefixes
    // and suffixes.
    Pattern.CurrencySymbol = CurrencySymbol(Pattern.CurrencyCode);
    return PatternReader(*this, Format, Pattern).Run();
}

namespace {

// The exact decimal expansion of a finite, non-negative value, rounded half up to a number of
// fraction digits: the integer digits (no leading zeros, empty for 0) and exactly Fraction
// digits after the point.
struct FixedDigits {
    std::string Integer, Fraction;
};

// V is expanded in full first, so rounding sees its exact value. 0.125 to 2 digits gives 0.13, but
// 2.675 gives 2.67, since the nearest double lies just below it.
FixedDigits ExactFixed(double V, int Fraction) {
    // A value with k binary fraction digits has exactly k decimal fraction digits.
    int Exp = 0;
    const double Mantissa = std::frexp(V, &Exp);
    const auto Bits = static_cast<std::uint64_t>(std::ldexp(Mantissa, 53));
    // Trailing zero bits are not needed: 0.125 is 0.5 * 2^-2, so Bits is 2^52 with 52 trailing
    // zeros, and 53 + 2 - 52 leaves 3 digits.
    const int FracBits = Bits == 0 ? 0 : std::max(0, 53 - Exp - std::countr_zero(Bits));
    // The largest double has 309 integer digits, so 330 extra characters leave room for them and
    // the point.
    std::string Text(static_cast<std::size_t>(FracBits) + 330, '\0');
    auto Res = std::to_chars(Text.data(), Text.data() + Text.size(), V, std::chars_format::fixed, FracBits);
    Text.resize(static_cast<std::size_t>(Res.ptr - Text.data()));

    const std::size_t Point = Text.find('.');
    FixedDigits D;
    D.Integer = Text.substr(0, Point);
    if (Point != std::string::npos)
        D.Fraction = Text.substr(Point + 1);
    const auto Keep = static_cast<std::size_t>(Fraction);
    const bool Up = D.Fraction.size() > Keep && D.Fraction[Keep] >= '5';
    // Cuts the digits not kept or pads with zeros, so the fraction has exactly the length asked
    // for.
    D.Fraction.resize(Keep, '0');
    if (Up) {
        // Carry through the kept fraction digits into the integer part.
        std::string All = D.Integer + D.Fraction;
        // The carry turns trailing nines into zeros and raises the digit before them. If all were
        // nines a 1 goes in front: 99.5 without fraction digits becomes 100.
        std::size_t I = All.size();
        while (I > 0 && All[I - 1] == '9')
            All[--I] = '0';
        if (I == 0)
            All.insert(All.begin(), '1');
        else
            ++All[I - 1];
        // Split by counting from the right, as the carry may have made the text one digit longer.
        D.Integer = All.substr(0, All.size() - Keep);
        D.Fraction = All.substr(All.size() - Keep);
    }
    // A zero integer part becomes empty, which lets Fixed decide whether to show a 0.
    const std::size_t First = D.Integer.find_first_not_of('0');
    D.Integer.erase(0, First == std::string::npos ? D.Integer.size() : First);
    return D;
}

// Appends a number to Out, which already holds the prefix. Both forms end in Fixed: Exponential
// first scales the value, then lets Fixed write the mantissa. It keeps references only, so locale,
// record and text must outlive it.
class NumberWriter {
public:
    NumberWriter(const TNumericLocale& Locale, const TNumericRec& Rec, std::string& Out)
        : FLocale(Locale), R(Rec), FOut(Out) {}

    // V must be finite and not negative. MinInteger is a parameter because the exponential form
    // may need another count than the record has.
    void Fixed(double V, int MinInteger) {
        const auto D = ExactFixed(V, R.MaxFractionDigits);
        const bool Monetary = R.CurrencyFormat;
        const std::string& Grouping = Monetary ? FLocale.MonetaryGroupingSeparator : FLocale.GroupingSeparator;
        const std::string& Decimal = Monetary ? FLocale.MonetarySeparator : FLocale.DecimalSeparator;

        std::size_t Shown = D.Fraction.size();
        // Optional zeros at the end are dropped down to the required count: 1.5 under "0.00#"
        // first has the digits 500 and is written as 1.50.
        while (Shown > static_cast<std::size_t>(std::max(0, R.MinFractionDigits)) && D.Fraction[Shown - 1] == '0')
            --Shown;
        const bool HasFraction = Shown > 0;

        // With no integer digit required, the integer digits are written only when not zero.
        const std::string Integer = D.Integer.empty() && MinInteger >= 1 ? "0" : D.Integer;
        const auto Len = static_cast<int>(Integer.size());
        for (int K = Len; K < MinInteger; ++K)
            FOut += FLocale.ZeroDigit;
        for (int K = 0; K < Len; ++K) {
            Digits(Integer[static_cast<std::size_t>(K)]);
            // Rest is the number of digits still to the right, so groups are counted from the
            // point: 1234567 with size 3 gets separators after the 1 and the 4.
            const int Rest = Len - K - 1;
            if (R.GroupingSize > 0 && Rest > 0 && Rest % R.GroupingSize == 0)
                FOut += Grouping;
        }
        // Without this, a zero under a pattern that requires no digits would come out as empty
        // text.
        if (MinInteger < 1 && Integer.empty() && !HasFraction)
            FOut += FLocale.ZeroDigit;
        if (HasFraction || R.DecimalVisible)
            FOut += Decimal;
        for (std::size_t K = 0; K < Shown; ++K)
            Digits(D.Fraction[K]);
    }

    void Exponential(double V) {
        int E = 0;
        int IntegerDigits = R.MinIntegerDigits;
        // Zero has no logarithm, so it skips the scaling and is written with exponent 0.
        if (V != 0) {
            E = static_cast<int>(std::floor(std::log2(V) / std::log2(10.0)));
            // In two steps, so that neither power leaves the range of a double.
            V = V / std::pow(10.0, E / 2) / std::pow(10.0, E - E / 2);
            // The logarithm may land one off at exact powers of ten.
            if (V >= 10) {
                V /= 10;
                ++E;
            } else if (V < 1) {
                V *= 10;
                --E;
            }
            if (R.MaxIntegerDigits > 1 && R.MinIntegerDigits < R.MaxIntegerDigits) {
                // The exponent is lowered to a multiple of the largest integer digit count: 12345
                // under "##0.###E0" goes from 1.2345 and 4 to 12.345 and 3. Going down works for
                // negative exponents too.
                while (E % R.MaxIntegerDigits != 0) {
                    V *= 10;
                    --E;
                }
                IntegerDigits = 1;
            } else if (R.MinIntegerDigits > 0) {
                // With a fixed number of integer digits the mantissa is moved up to fill them:
                // 1234 under "00.0E0" becomes 12.3E2.
                for (int K = 1; K < R.MinIntegerDigits; ++K) {
                    V *= 10;
                    --E;
                }
            } else {
                // With no integer digit in the pattern the mantissa is brought below 1: 1234 under
                // ".00E0" becomes .12E4.
                ++E;
                V /= 10;
                IntegerDigits = 0;
            }
        }
        Fixed(V, IntegerDigits);
        FOut += FLocale.ExponentialSymbol;
        // Only a negative exponent gets a sign; the absolute value is written below.
        if (E < 0)
            FOut += FLocale.MinusSign;
        char Buf[16];
        auto Res = std::to_chars(Buf, Buf + sizeof Buf, std::abs(E));
        // Pads the exponent to the width the pattern asks for; a longer one is written in full.
        for (auto K = static_cast<int>(Res.ptr - Buf); K < R.ExponentDigits; ++K)
            FOut += FLocale.ZeroDigit;
        for (const char* C = Buf; C < Res.ptr; ++C)
            Digits(*C);
    }

private:
    // C must be an ASCII digit; the locale's own digit text is written in its place.
    void Digits(char C) { FOut += FLocale.DigitToString(C - '0'); }

    const TNumericLocale& FLocale;
    const TNumericRec& R;
    std::string& FOut;
};

} // namespace

// Format must be a full pattern, and an invalid one gives an empty string. With the defaults,
// -1234.5 under the currency pattern gives ($1,234.50).
std::string TNumericLocale::ToString(std::string_view Format, std::string_view CurrCode, double Value) const {
    TNumericRec Rec;
    // An empty currency code means the locale's own; if that is empty too, CreatePattern takes the
    // default code.
    if (!CreatePattern(Format, CurrCode.empty() ? std::string_view(CurrencyCode) : CurrCode, Rec))
        return {};
    const bool Negative = Value < 0;
    const double V = std::fabs(Value) * Rec.Multiplier;
    // Tested after the multiplication, so a value that overflows through the percent factor is
    // caught too. Infinity and NaN are returned without prefix or suffix, as ExactFixed cannot
    // expand them.
    if (!std::isfinite(V))
        return FloatToStr(Negative ? -V : V);
    // The sign is carried by the prefix and suffix alone, so the writer works on the absolute
    // value.
    std::string Out = Negative ? Rec.NegativePrefix : Rec.PositivePrefix;
    NumberWriter Writer(*this, Rec, Out);
    if (Rec.Exponential)
        Writer.Exponential(V);
    else
        Writer.Fixed(V, Rec.MinIntegerDigits);
    Out += Negative ? Rec.NegativeSuffix : Rec.PositiveSuffix;
    return Out;
}

} // namespace ombrel
