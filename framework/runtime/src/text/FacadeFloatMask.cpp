// FormatFloat and FormatCurr: numbers laid out by a mask of digit placeholders.

#include <ombrel/runtime/FacadeNumbers.h>

#include <array>

#include <ombrel/runtime/FormatSettings.h>

#include "Digits.h"
#include "FloatText.h"

namespace ombrel {
namespace {

using detail::Decimal;

// Up to three sections, split at ";" outside quotes.
std::array<std::string_view, 3> SplitSections(std::string_view Format, int& Count) {
    std::array<std::string_view, 3> Sections{};
    Count = 0;
    std::size_t Start = 0;
    char Quote = 0;
    for (std::size_t I = 0; I <= Format.size(); ++I) {
        // The end of the text acts as one more ";", so the last section is closed by the same
        // branch as the others.
        char C = I < Format.size() ? Format[I] : ';';
        if (Quote) {
            if (C == Quote)
                Quote = 0;
        } else if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == ';' || I == Format.size()) {
            Sections[Count++] = Format.substr(Start, I - Start);
            Start = I + 1;
            // Text after a third separator is ignored, and Sections cannot be overrun.
            if (Count == 3)
                break;
        }
    }
    return Sections;
}

bool IsExponentAt(std::string_view S, std::size_t I) {
    return (S[I] == 'E' || S[I] == 'e') && I + 1 < S.size() && (S[I + 1] == '+' || S[I + 1] == '-');
}

// Counts gathered by Analyse before anything is written. MaskWriter needs them up front, because
// rounding depends on the number of places and integer digits are aligned to the right of their
// placeholders.
struct Mask {
    int IntPlaceholders = 0;
    int IntZeros = 0; // placeholders from the first "0" to the point
    // Position of the last "0" behind the point, so "0.0#" gives 1 and "0.#0" gives 2. Places up
    // to it are always shown.
    int FracZeros = 0;
    int FracTotal = 0;
    bool Thousands = false;
    bool Scientific = false;
    int ExpDigits = 0;
};

// Walks the mask by the same quote and exponent rules as MaskWriter::Run; the two must change
// together or counts and output drift apart.
Mask Analyse(std::string_view S) {
    Mask M;
    bool AfterPoint = false;
    int FirstZero = -1;
    for (std::size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (C == '"' || C == '\'') {
            std::size_t End = S.find(C, I + 1);
            // An unclosed quote makes the rest of the section literal and ends the scan.
            I = End == std::string_view::npos ? S.size() : End;
        } else if (C == '0' || C == '#') {
            if (AfterPoint) {
                ++M.FracTotal;
                if (C == '0')
                    M.FracZeros = M.FracTotal;
            } else {
                // Every integer placeholder from the first "0" on is forced: "#,##0" has four
                // placeholders and FirstZero 3, so IntZeros is 1, while "0##" gives 3.
                if (C == '0' && FirstZero < 0)
                    FirstZero = M.IntPlaceholders;
                ++M.IntPlaceholders;
            }
        } else if (C == '.') {
            AfterPoint = true;
        } else if (C == ',') {
            if (!AfterPoint)
                M.Thousands = true;
        } else if (!M.Scientific && IsExponentAt(S, I)) {
            M.Scientific = true;
            I += 2;
            while (I < S.size() && S[I] == '0')
                ++I, ++M.ExpDigits;
            // Steps back onto the last consumed character, because the loop advances once more.
            --I;
            AfterPoint = true; // placeholders after the exponent are not the number's
        }
    }
    if (FirstZero >= 0)
        M.IntZeros = M.IntPlaceholders - FirstZero;
    return M;
}

// The constructor rounds the number and splits it into integer and fraction digits; Run then lays
// them into the mask. Run moves FIntEmitted and FPastExponent forward, so an object serves for one
// run. The section is only viewed and must outlive the writer.
class MaskWriter {
public:
    MaskWriter(std::string_view Section, const Mask& M, Decimal D, int Precision, bool WriteSign)
        : FSection(Section), FMask(M) {
        int Exp = 0;
        if (M.Scientific) {
            int IntDigits = M.IntPlaceholders > 0 ? M.IntPlaceholders : 1;
            // All mantissa places share one rounding. For 1234.5 and "0.00E+00", three digits
            // remain, 123, split into 1 and 23 with exponent 4 - 1 = 3, which prints as 1.23E+03.
            detail::Round(D, std::min(IntDigits + M.FracTotal, Precision), detail::NoDecimalLimit);
            for (int I = 0; I < IntDigits; ++I)
                FInt += detail::DigitAt(D, I);
            for (int I = 0; I < M.FracTotal; ++I)
                FFrac += detail::DigitAt(D, IntDigits + I);
            Exp = D.Count == 0 ? 0 : D.Exponent - IntDigits;
        } else {
            detail::Round(D, Precision, M.FracTotal);
            // A value below 1 adds no integer digit here, so 0.5 under "#.##" starts with the
            // separator; a "0" placeholder brings in the leading zero below.
            for (int I = 0; I < D.Exponent; ++I)
                FInt += detail::DigitAt(D, I);
            if (static_cast<int>(FInt.size()) < M.IntZeros)
                FInt.insert(0, M.IntZeros - FInt.size(), '0');
            for (int I = 0; I < M.FracTotal; ++I)
                FFrac += detail::DigitAt(D, D.Exponent + I);
        }
        // Zeros behind the last forced place go: 1.5 under "0.0##" yields 500 and keeps only the
        // 5.
        while (static_cast<int>(FFrac.size()) > M.FracZeros && FFrac.back() == '0')
            FFrac.pop_back();
        FZero = D.Count == 0;
        FExponent = Exp;
        // FZero is known after rounding, so a small negative number that shows as zero gets no
        // minus.
        FWriteSign = WriteSign && D.Negative && !FZero;
    }

    bool IsZero() const { return FZero; }

    std::string Run() {
        std::string Out;
        // The sign comes before the whole section, literals included: -5 under "$0" gives -$5.
        if (FWriteSign)
            Out += '-';
        bool AfterPoint = false;
        int Placeholder = 0;
        std::size_t FracIndex = 0;
        const std::string_view S = FSection;
        for (std::size_t I = 0; I < S.size(); ++I) {
            char C = S[I];
            if (C == '"' || C == '\'') {
                std::size_t End = S.find(C, I + 1);
                if (End == std::string_view::npos)
                    End = S.size();
                Out.append(S.substr(I + 1, End - I - 1));
                I = End;
            } else if ((C == '0' || C == '#') && !AfterPoint) {
                AppendIntDigits(Out, Placeholder++);
            } else if ((C == '0' || C == '#') && !FPastExponent) {
                AppendAllInt(Out);
                if (FracIndex < FFrac.size())
                    Out += FFrac[FracIndex++];
            } else if (C == '.' && !AfterPoint) {
                AfterPoint = true;
                // Integer digits not yet placed must come out before the separator, as for 12.5
                // under ".00", which has no integer placeholder.
                AppendAllInt(Out);
                // With no fraction left the separator is dropped too, so 3 under "0.##" is just 3.
                if (!FFrac.empty())
                    Out += FormatSettings.DecimalSeparator;
            } else if (C == ',' && !AfterPoint) {
                // thousands separators are placed with the digits
            } else if (FMask.Scientific && !FPastExponent && IsExponentAt(S, I)) {
                AppendAllInt(Out);
                AfterPoint = true;
                FPastExponent = true;
                AppendExponent(Out, C, S[I + 1] == '+');
                I += 2;
                // The zeros of the exponent were already honoured through ExpDigits, so they are
                // passed over here.
                while (I < S.size() && S[I] == '0')
                    ++I;
                --I;
            } else {
                Out += C;
            }
        }
        // Catches sections without any integer placeholder or point, whose digits have not been
        // written yet.
        AppendAllInt(Out);
        return Out;
    }

private:
    // Placeholder P of the integer part: the first takes every digit beyond the placeholders.
    void AppendIntDigits(std::string& Out, int P) {
        const int L = static_cast<int>(FInt.size());
        // Aligns the digits to the right. With four placeholders, 1234567 gives index 3 for the
        // first, which writes 1234, and one digit for each of the others; 12 gives -2 and -1 for
        // the first two, which write nothing.
        const int Index = L - FMask.IntPlaceholders + P;
        if (Index < 0)
            return;
        for (int J = FIntEmitted; J <= Index; ++J)
            AppendIntDigit(Out, J);
        FIntEmitted = Index + 1;
    }

    // Harmless to repeat: FIntEmitted marks what is already written, so a second call adds
    // nothing.
    void AppendAllInt(std::string& Out) {
        for (int J = FIntEmitted; J < static_cast<int>(FInt.size()); ++J)
            AppendIntDigit(Out, J);
        FIntEmitted = static_cast<int>(FInt.size());
    }

    void AppendIntDigit(std::string& Out, int J) {
        Out += FInt[J];
        // Grouping counts the digits still to come, not the placeholders: 1234567 gets a separator
        // after the 1 and after the 4.
        int Remaining = static_cast<int>(FInt.size()) - J - 1;
        if (FMask.Thousands && Remaining > 0 && Remaining % 3 == 0)
            Out += FormatSettings.ThousandSeparator;
    }

    // A negative exponent shows its minus under both "E+" and "E-"; only "E+" shows a plus.
    void AppendExponent(std::string& Out, char E, bool ForcePlus) {
        Out += E;
        int Exp = FExponent;
        if (Exp < 0) {
            Out += '-';
            Exp = -Exp;
        } else if (ForcePlus) {
            Out += '+';
        }
        detail::AppendPadded(Out, static_cast<std::uint64_t>(Exp), FMask.ExpDigits);
    }

    std::string_view FSection;
    Mask FMask;
    std::string FInt;
    std::string FFrac;
    int FExponent = 0;
    int FIntEmitted = 0;
    bool FZero = false;
    bool FWriteSign = false;
    bool FPastExponent = false;
};

std::string FormatDecimal(std::string_view Format, const Decimal& D, int Precision) {
    std::string Special;
    if (detail::AppendSpecial(Special, D))
        return Special;
    int Count;
    auto Sections = SplitSections(Format, Count);
    int Chosen = 0;
    // An empty second section falls back to the first, which then writes the minus itself. The
    // second section gets no automatic sign, so its own text has to mark the value as negative.
    if (D.Negative && Count >= 2 && !Sections[1].empty())
        Chosen = 1;
    MaskWriter Writer(Sections[Chosen], Analyse(Sections[Chosen]), D, Precision, Chosen == 0);
    // Zero is judged after rounding by the chosen section: 0.04 under "0.0;;nil" rounds to zero
    // and prints nil. D is still unrounded, as each writer works on its own copy.
    if (Writer.IsZero() && Count >= 3 && !Sections[2].empty())
        return MaskWriter(Sections[2], Analyse(Sections[2]), D, Precision, false).Run();
    return Writer.Run();
}

} // namespace

std::string FormatFloat(std::string_view Format, double Value) {
    if (Format.empty())
        return FloatToStr(Value);
    return FormatDecimal(Format, detail::DecimalOf(Value), detail::MaxFloatPrecision);
}

std::string FormatCurr(std::string_view Format, Currency Value) {
    if (Format.empty())
        return CurrToStr(Value);
    return FormatDecimal(Format, detail::DecimalOf(Value), detail::CurrencyPrecision);
}

} // namespace ombrel
