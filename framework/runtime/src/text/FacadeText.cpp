// Text functions of the runtime facade: case, comparison, trimming, replacing.

#include <ombrel/runtime/FacadeText.h>

#include <locale.h>
#include <wctype.h>

#include "Utf8.h"

namespace ombrel {
namespace {

// Changes case, compares, trims and replaces text held as UTF-8 bytes. Case is handled at two
// levels: the plain functions fold A to Z byte by byte and leave other bytes alone, while the Ansi
// case functions and AnsiCompareText decode characters and look them up in a C library locale that
// is opened once and then shared. The caseless search rests on the byte-wise equality test, and
// replacing uses that search when case is to be ignored. Inputs are views that stay unchanged;
// edited text comes back as a new string.
char AsciiUpper(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }
char AsciiLower(char C) { return (C >= 'A' && C <= 'Z') ? static_cast<char>(C + 32) : C; }

// The C library's UTF-8 character tables; null when the system has no UTF-8 locale, and
// then only A to Z change case.
locale_t Utf8Locale() {
    // The static initializer runs once, even with several threads calling, and the handle is never
    // freed, so it can be used until the process ends.
    static const locale_t Locale = [] {
        locale_t L = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return L;
    }();
    return Locale;
}

template <class Map>
std::string MapCase(std::string_view S, char (*Ascii)(char), Map Unicode) {
    std::string Out;
    Out.reserve(S.size());
    locale_t Locale = Utf8Locale();
    std::size_t I = 0;
    while (I < S.size()) {
        unsigned char B = static_cast<unsigned char>(S[I]);
        // Without a locale every byte takes this path; the ASCII mapping leaves bytes from 0x80 up
        // as they are, so longer characters are copied whole.
        if (B < 0x80 || !Locale) {
            Out += Ascii(S[I++]);
            continue;
        }
        std::size_t Start = I;
        char32_t C = detail::ReadUtf8(S, I);
        // Bytes that do not form a character are copied unchanged, so changing case does not
        // damage malformed text.
        if (C == detail::BadSequence || detail::IsSurrogate(C)) {
            Out.append(S.substr(Start, I - Start));
            continue;
        }
        detail::AppendUtf8(Out, static_cast<char32_t>(Unicode(static_cast<wint_t>(C), Locale)));
    }
    return Out;
}

// Code point at S[I] for ordering; a byte that is not UTF-8 sorts after every character.
char32_t OrderKey(std::string_view S, std::size_t& I) {
    std::size_t Start = I;
    char32_t C = detail::ReadUtf8(S, I);
    // The last code point is 0x10FFFF, so these keys lie above all of them: a stray 0xFF gets
    // 0x1100FF. The lead byte keeps different stray bytes distinct.
    if (C == detail::BadSequence)
        return 0x110000 + static_cast<unsigned char>(S[Start]);
    return C;
}

} // namespace

bool StringsEqual(std::string_view S1, std::string_view S2) {
    if (S1.size() != S2.size())
        return false;
    for (std::size_t I = 0; I < S1.size(); ++I)
        if (AsciiUpper(S1[I]) != AsciiUpper(S2[I]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view S, std::string_view Prefix) {
    return S.size() >= Prefix.size() && StringsEqual(S.substr(0, Prefix.size()), Prefix);
}

std::size_t FindNoCase(std::string_view S, std::string_view Sub, std::size_t From) {
    for (std::size_t I = From; I <= S.size() && Sub.size() <= S.size() - I; ++I)
        if (StringsEqual(S.substr(I, Sub.size()), Sub))
            return I;
    return std::string_view::npos;
}

std::string UpperCase(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        C = AsciiUpper(C);
    return Out;
}

std::string LowerCase(std::string_view S) {
    std::string Out(S);
    for (char& C : Out)
        C = AsciiLower(C);
    return Out;
}

std::string AnsiUpperCase(std::string_view S) { return MapCase(S, AsciiUpper, towupper_l); }
std::string AnsiLowerCase(std::string_view S) { return MapCase(S, AsciiLower, towlower_l); }

// Letters fold upwards, which places the signs between "Z" and "a" after the letters: "_" (0x5F)
// sorts after "a", compared as 0x41. Texts that differ only in case give 0, so 0 does not mean
// identical bytes.
int AnsiCompareText(std::string_view S1, std::string_view S2) {
    // The same bytes (a key finding itself) are equal without a look at each character.
    if (S1 == S2)
        return 0;
    locale_t Locale = Utf8Locale();
    auto Fold = [Locale](char32_t C) -> char32_t {
        if (C < 0x80)
            return static_cast<unsigned char>(AsciiUpper(static_cast<char>(C)));
        if (C < 0x110000 && Locale)
            return static_cast<char32_t>(towupper_l(static_cast<wint_t>(C), Locale));
        return C;
    };
    std::size_t I = 0, J = 0;
    while (I < S1.size() && J < S2.size()) {
        char32_t A, B;
        if ((static_cast<unsigned char>(S1[I]) | static_cast<unsigned char>(S2[J])) < 0x80) {
            // Two ASCII bytes (most keys) are their own code points: compared without decoding.
            A = static_cast<unsigned char>(AsciiUpper(S1[I++]));
            B = static_cast<unsigned char>(AsciiUpper(S2[J++]));
        } else {
            A = Fold(OrderKey(S1, I));
            B = Fold(OrderKey(S2, J));
        }
        if (A != B)
            return A < B ? -1 : 1;
    }
    if (I < S1.size())
        return 1;
    if (J < S2.size())
        return -1;
    return 0;
}

// Bytes compare as unsigned, which for valid UTF-8 is also code point order. The result is reduced
// to -1, 0 or 1.
int AnsiCompareStr(std::string_view S1, std::string_view S2) {
    int C = S1.compare(S2);
    return C < 0 ? -1 : C > 0 ? 1 : 0;
}

std::string Trim(std::string_view S) {
    std::size_t B = 0, E = S.size();
    // Everything up to the space goes, so tabs, line breaks and zero bytes too. Without the
    // unsigned cast, a signed char would make UTF-8 bytes negative and trim them as well.
    while (B < E && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return std::string(S.substr(B, E - B));
}

std::string TrimLeft(std::string_view S) {
    std::size_t B = 0;
    while (B < S.size() && static_cast<unsigned char>(S[B]) <= ' ')
        ++B;
    return std::string(S.substr(B));
}

std::string TrimRight(std::string_view S) {
    std::size_t E = S.size();
    while (E > 0 && static_cast<unsigned char>(S[E - 1]) <= ' ')
        --E;
    return std::string(S.substr(0, E));
}

std::string ReplaceString(std::string_view Str, std::string_view OldSub, std::string_view NewSub) {
    return StringReplace(Str, OldSub, NewSub, rfReplaceAll);
}

std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags) {
    // An empty pattern would match at every position without moving Pos, and replacing all would
    // never end.
    if (OldPattern.empty())
        return std::string(S);
    const bool IgnoreCase = Flags & rfIgnoreCase;
    auto Find = [&](std::size_t From) {
        return IgnoreCase ? FindNoCase(S, OldPattern, From) : S.find(OldPattern, From);
    };
    std::string Out;
    Out.reserve(S.size());
    std::size_t Pos = 0;
    while (true) {
        std::size_t Hit = Find(Pos);
        if (Hit == std::string_view::npos)
            break;
        Out.append(S.substr(Pos, Hit - Pos));
        Out.append(NewPattern);
        // The search goes on in S behind the match, not in the output, so inserted text is not
        // replaced again: "a" to "aa" ends. Matches do not overlap: "aaa" holds "aa" once.
        Pos = Hit + OldPattern.size();
        if (!(Flags & rfReplaceAll))
            break;
    }
    Out.append(S.substr(Pos));
    return Out;
}

std::size_t PosEx(std::string_view SubStr, std::string_view S, std::size_t Offset) {
    // Positions count from 1, and 0 means not found: looking for "b" in "abcb" from 3 gives 4.
    if (SubStr.empty() || Offset < 1 || Offset > S.size())
        return 0;
    std::size_t Hit = S.find(SubStr, Offset - 1);
    return Hit == std::string_view::npos ? 0 : Hit + 1;
}

std::string CRLF() { return "\r\n"; }

std::string AdjustLineBreaks(std::string_view S) {
    std::string Out;
    Out.reserve(S.size() + S.size() / 16);
    for (std::size_t I = 0; I < S.size(); ++I) {
        char C = S[I];
        if (C == '\r') {
            // A CR LF pair is taken as one break, so text that is already adjusted comes out
            // unchanged; "\n\r" counts as two.
            if (I + 1 < S.size() && S[I + 1] == '\n')
                ++I;
            Out += "\r\n";
        } else if (C == '\n') {
            Out += "\r\n";
        } else {
            Out += C;
        }
    }
    return Out;
}

// The length stays the same, but the result need not be unique or valid: "a.b" and "a b" both
// become "a_b", and "1.a" becomes "1_a", which IsValidIdent refuses for its leading digit.
std::string ConvertToYarquenIdentifier(std::string_view ID) {
    std::string Out(ID);
    for (char& C : Out)
        if (C == ' ' || C == '$' || C == '.' || C == '~')
            C = '_';
    return Out;
}

bool IsValidIdent(std::string_view Ident) {
    auto Alpha = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    if (Ident.empty() || !Alpha(Ident[0]))
        return false;
    for (char C : Ident.substr(1))
        if (!Alpha(C) && !(C >= '0' && C <= '9'))
            return false;
    return true;
}

} // namespace ombrel
