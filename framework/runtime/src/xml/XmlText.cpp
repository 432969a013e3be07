// Escapes, quotes, section tokens and encodings of the XML units.

#include <ombrel/runtime/XmlText.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <ombrel/runtime/FacadeEncoding.h>

namespace ombrel {
namespace {

// Escapes and unescapes element text, recognizes and strips CDATA and comment marks, and brings a
// whole document to UTF-8. The functions share no state. AppendDeQuoted copies text up to each '&'
// and decodes what follows through NumericReference or the named escapes. XmlTextToUtf8 goes by a
// UTF-16 byte order mark first and by the encoding named in the declaration otherwise, and makes
// the declaration name utf-8 whenever it converts.
constexpr std::string_view CDataOpen{"<![CDATA["};
constexpr std::string_view CommentOpen{"<!--"};

bool IsLineBreak(char C) { return C == '\r' || C == '\n'; }

// The UTF-8 form of a code point the caller has checked (1 to 10FFFF, no surrogate).
void AppendUtf8(std::string& Dest, std::uint32_t Code) {
    if (Code < 0x80) {
        Dest += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Dest += static_cast<char>(0xC0 | (Code >> 6));
        Dest += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then twice 6 bits.
        Dest += static_cast<char>(0xE0 | (Code >> 12));
        Dest += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Dest += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Dest += static_cast<char>(0xF0 | (Code >> 18));
        Dest += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Dest += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Dest += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

int DigitValue(char C, int Base) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (Base == 16 && C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (Base == 16 && C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// A numeric reference at the start of S ("&#...;"): its length and code point, or 0 when S
// does not start with a valid one.
std::size_t NumericReference(std::string_view S, std::uint32_t& Code) {
    // The caller has seen "&#" already. For "&#x41;" the digits start at 3, the code is 41 hex and
    // the length returned is 6.
    std::size_t P = 2;
    int Base = 10;
    if (P < S.size() && S[P] == 'x') {
        Base = 16;
        ++P;
    }
    std::size_t First = P;
    std::uint32_t Value = 0;
    while (P < S.size()) {
        int D = DigitValue(S[P], Base);
        if (D < 0)
            break;
        // Stops growing once past the last code point, so a long run of digits cannot wrap around
        // to a valid value; the digits are still passed over.
        if (Value <= 0x10FFFF)
            Value = Value * static_cast<std::uint32_t>(Base) + static_cast<std::uint32_t>(D);
        ++P;
    }
    if (P == First || P >= S.size() || S[P] != ';')
        return 0;
    // Zero, the surrogates and values above 10FFFF are refused, and AppendDeQuoted then leaves the
    // reference in the text as it stands.
    if (Value == 0 || Value > 0x10FFFF || (Value >= 0xD800 && Value <= 0xDFFF))
        return 0;
    Code = Value;
    return P + 1;
}

struct TNamedEscape {
    std::string_view Text;
    char Ch;
};
constexpr TNamedEscape NamedEscapes[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'},
};

std::string_view DeclaredEncoding(std::string_view S, std::size_t& ValueStart) {
    // The declaration has to be the very first thing in S; behind a byte order mark or a blank it
    // is not found.
    if (S.substr(0, 5) != "<?xml")
        return {};
    std::size_t End = S.find("?>");
    if (End == std::string_view::npos)
        return {};
    std::string_view Decl = S.substr(0, End);
    std::size_t P = Decl.find("encoding");
    if (P == std::string_view::npos)
        return {};
    P += 8;
    while (P < Decl.size() && Decl[P] == ' ')
        ++P;
    if (P >= Decl.size() || Decl[P] != '=')
        return {};
    ++P;
    while (P < Decl.size() && Decl[P] == ' ')
        ++P;
    if (P >= Decl.size() || (Decl[P] != '"' && Decl[P] != '\''))
        return {};
    std::size_t Close = Decl.find(Decl[P], P + 1);
    if (Close == std::string_view::npos)
        return {};
    // Decl starts where S does, so this is an offset into S as well. In <?xml encoding="x"?> the
    // value starts at 16.
    ValueStart = P + 1;
    return Decl.substr(P + 1, Close - P - 1);
}

std::string Utf16ToUtf8(std::string_view Bytes, bool BigEndian) {
    // Two bytes make one unit; an odd last byte is dropped.
    std::u16string Wide(Bytes.size() / 2, u'\0');
    for (std::size_t I = 0; I < Wide.size(); ++I) {
        auto B0 = static_cast<unsigned char>(Bytes[2 * I]);
        auto B1 = static_cast<unsigned char>(Bytes[2 * I + 1]);
        Wide[I] = static_cast<char16_t>(BigEndian ? (B0 << 8) | B1 : (B1 << 8) | B0);
    }
    return WideStringToUtf8(Wide);
}

// The declaration's encoding value replaced by "utf-8".
std::string NameUtf8(std::string Text) {
    std::size_t ValueStart = 0;
    std::string_view Name = DeclaredEncoding(Text, ValueStart);
    // The text is UTF-8 by now, so a declaration that still named the old encoding would mislead
    // the next reader.
    if (!Name.empty())
        Text.replace(ValueStart, Name.size(), "utf-8");
    return Text;
}

} // namespace

// Has to test for the same characters that EnQuote replaces: when this is false, the XML writer
// copies the text as it is.
bool NeedsEnQuote(std::string_view S) {
    const auto Escaped = [](char C) { return C == '&' || C == '<' || C == '>'; };
#ifdef __SSE2__
    // Sixteen bytes in one step; the rest as the text's last sixteen bytes, which may overlap.
    if (S.size() >= 16) {
        const auto Hits = [&S](std::size_t At) {
            const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + At));
            const auto Is = [Bytes](char Sign) { return _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Sign)); };
            return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(Is('&'), Is('<')), Is('>'))) != 0;
        };
        for (std::size_t At = 0; At + 16 <= S.size(); At += 16)
            if (Hits(At))
                return true;
        // For 20 bytes the loop tests 0 to 15 and this tests 4 to 19. The size check above keeps
        // the start from going below 0.
        return Hits(S.size() - 16);
    }
#endif
    return std::any_of(S.begin(), S.end(), Escaped);
}

// Quotes stay as they are.
std::string EnQuote(std::string_view S) {
    std::string Result;
    Result.reserve(S.size());
    for (char C : S) {
        switch (C) {
        case '&':
            Result += "&amp;";
            break;
        case '<':
            Result += "&lt;";
            break;
        case '>':
            Result += "&gt;";
            break;
        default:
            Result += C;
        }
    }
    return Result;
}

// Each decoded character goes straight to Dest and is not read again, so "&amp;lt;" gives "&lt;"
// and not '<'.
void AppendDeQuoted(std::string& Dest, std::string_view S) {
    while (!S.empty()) {
        const void* Amp = std::memchr(S.data(), '&', S.size());
        if (!Amp) {
            Dest.append(S);
            return;
        }
        std::size_t At = static_cast<std::size_t>(static_cast<const char*>(Amp) - S.data());
        Dest.append(S.substr(0, At));
        S.remove_prefix(At);
        std::size_t Used = 0;
        if (S.size() > 1 && S[1] == '#') {
            std::uint32_t Code = 0;
            Used = NumericReference(S, Code);
            if (Used)
                AppendUtf8(Dest, Code);
        } else {
            for (const TNamedEscape& E : NamedEscapes)
                if (S.substr(0, E.Text.size()) == E.Text) {
                    Dest += E.Ch;
                    Used = E.Text.size();
                    break;
                }
        }
        // Not a known reference: the '&' is kept as text and reading goes on right behind it, so
        // "&foo;" stays whole. Used is at least 1 from here on, which ends the loop.
        if (!Used) {
            Dest += '&';
            Used = 1;
        }
        S.remove_prefix(Used);
    }
}

std::string DeQuote(std::string_view S) {
    std::string Result;
    // Enough in one go, since no reference is shorter than the bytes it decodes to.
    Result.reserve(S.size());
    AppendDeQuoted(Result, S);
    return Result;
}

bool IsIdent(std::string_view S) {
    if (S.empty())
        return false;
    // The first character alone decides; the rest of S is not looked at.
    char C = S[0];
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_';
}

bool IsCDATASection(std::string_view Token) {
    // The size test comes first because it makes Token[1] valid; the '!' then rules out ordinary
    // tags before the longer comparison.
    return Token.size() >= CDataOpen.size() && Token[1] == '!' && Token.substr(0, CDataOpen.size()) == CDataOpen;
}

bool IsCommentSection(std::string_view Token) {
    return Token.size() >= CommentOpen.size() && Token[1] == '!' && Token.substr(0, CommentOpen.size()) == CommentOpen;
}

std::string_view RemoveQuotes(std::string_view S) {
    auto IsQuote = [](char C) { return C == '"' || C == '\''; };
    // A lone quote stays, as the first and last characters must be two different ones.
    if (S.size() >= 2 && IsQuote(S.front()) && IsQuote(S.back()))
        return S.substr(1, S.size() - 2);
    return S;
}

namespace {

std::string RemoveMarks(std::string_view Token, std::size_t OpenLength) {
    std::size_t Start = std::min(OpenLength, Token.size());
    // The last 3 characters are taken for "]]>" or "-->" without a look at them, so the token has
    // to be complete. One too short for both marks gives an empty text.
    std::size_t End = Token.size() >= Start + 3 ? Token.size() - 3 : Start;
    while (Start < End && IsLineBreak(Token[Start]))
        ++Start;
    // At the end at most one CR LF goes, while at the start all line breaks do.
    // "<![CDATA[\r\nab\r\n]]>" gives "ab".
    for (int I = 0; I < 2 && End > Start && IsLineBreak(Token[End - 1]); ++I)
        --End;
    return std::string(Token.substr(Start, End - Start));
}

} // namespace

std::string RemoveCData(std::string_view Token) { return RemoveMarks(Token, CDataOpen.size()); }

std::string RemoveComment(std::string_view Token) { return RemoveMarks(Token, CommentOpen.size()); }

std::size_t GetUnicodeHeaderLength(std::string_view S) {
    if (S.size() >= 3 && S.substr(0, 3) == "\xEF\xBB\xBF")
        return 3;
    if (S.size() >= 2 && (S.substr(0, 2) == "\xFF\xFE" || S.substr(0, 2) == "\xFE\xFF"))
        return 2;
    return 0;
}

// False means that S needs no conversion and Out is untouched, so the caller goes on with S
// itself.
bool XmlTextToUtf8(std::string_view S, std::string& Out) {
    if (S.size() >= 2 && GetUnicodeHeaderLength(S) == 2) {
        // A mark starting with FE means that the high byte comes first. The mark itself is left
        // out of the result.
        Out = NameUtf8(Utf16ToUtf8(S.substr(2), S[0] == '\xFE'));
        return true;
    }
    std::size_t ValueStart = 0;
    std::string_view Name = DeclaredEncoding(S, ValueStart);
    if (Name.empty() || GetCharsetCodepage(Name) == CP_UTF8)
        return false;
    std::size_t ValueEnd = ValueStart + Name.size();
    Out.assign(S.substr(0, ValueStart));
    Out += "utf-8";
    // Only what follows the encoding's name is converted; everything before it is copied byte for
    // byte.
    Out += LatinStringToUTF8String(S.substr(ValueEnd), Name);
    return true;
}

} // namespace ombrel
