#include <controls/TextCase.h>

#include <locale.h>
#include <wctype.h>

namespace controls {
namespace {

// The C library's UTF-8 character tables; null without a UTF-8 locale, and then only A to Z
// change case.
locale_t Utf8Locale() {
    static const locale_t Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return Locale;
}

bool IsHigh(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLow(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The character at S[I] (a pair joined, a lone half as itself); I moves past it.
char32_t Next(std::u16string_view S, std::size_t& I) {
    const char16_t C = S[I++];
    if (IsHigh(C) && I < S.size() && IsLow(S[I]))
        return 0x10000 + ((static_cast<char32_t>(C) - 0xD800) << 10) + (S[I++] - 0xDC00);
    return C;
}

void Append(std::u16string& Out, char32_t C) {
    if (C < 0x10000) {
        Out += static_cast<char16_t>(C);
        return;
    }
    C -= 0x10000;
    Out += static_cast<char16_t>(0xD800 + (C >> 10));
    Out += static_cast<char16_t>(0xDC00 + (C & 0x3FF));
}

// The C library's mapping of a character beyond ASCII; itself where it would change the number
// of UTF-16 units, which no simple one-to-one mapping does.
char32_t MapCase(char32_t C, wint_t (*Map)(wint_t, locale_t)) {
    if (C < 0x80 || (C >= 0xD800 && C <= 0xDFFF) || C > 0x10FFFF)
        return C;
    const locale_t Locale = Utf8Locale();
    if (!Locale)
        return C;
    const wint_t Mapped = Map(static_cast<wint_t>(C), Locale);
    return (C < 0x10000) == (Mapped < 0x10000) ? static_cast<char32_t>(Mapped) : C;
}

std::u16string MapText(std::u16string_view S, char32_t (*Map)(char32_t)) {
    std::u16string Out;
    Out.reserve(S.size());
    for (std::size_t I = 0; I < S.size();)
        Append(Out, Map(Next(S, I)));
    return Out;
}

} // namespace

char32_t SimpleLowerCase(char32_t C) { return C >= 'A' && C <= 'Z' ? C + 32 : MapCase(C, towlower_l); }

char32_t SimpleUpperCase(char32_t C) { return C >= 'a' && C <= 'z' ? C - 32 : MapCase(C, towupper_l); }

std::u16string LowerCaseText(std::u16string_view S) { return MapText(S, SimpleLowerCase); }

std::u16string UpperCaseText(std::u16string_view S) { return MapText(S, SimpleUpperCase); }

int CompareTexts(std::u16string_view S1, std::u16string_view S2, bool CaseSensitive) {
    std::size_t I1 = 0;
    std::size_t I2 = 0;
    while (I1 < S1.size() && I2 < S2.size()) {
        char32_t C1 = Next(S1, I1);
        char32_t C2 = Next(S2, I2);
        if (!CaseSensitive) {
            C1 = SimpleLowerCase(C1);
            C2 = SimpleLowerCase(C2);
        }
        if (C1 != C2)
            return C1 < C2 ? -1 : 1;
    }
    if (I1 < S1.size())
        return 1;
    return I2 < S2.size() ? -1 : 0;
}

} // namespace controls
