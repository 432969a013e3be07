// Charset names, code pages and the code-page conversions (Windows-1252 by table, others
// through iconv).

#include <ombrel/runtime/FacadeEncoding.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include <ombrel/runtime/FacadeText.h>

namespace ombrel {
namespace {

// Converts text between single or multi-byte charsets, UTF-8 and UTF-16. A charset name becomes a
// code page number in GetCharsetCodepage, and AnsiToWideString and WideToAnsiString then choose
// the route: the UTF-8 functions, the Windows-1252 table, or an Iconv object opened with the name
// from IconvName. The functions between UTF-8 and a Latin charset go through UTF-16 as the middle
// form. A code page that iconv cannot open gives an empty text, not an exception.
struct TCharsetCodePage {
    std::string_view Charset;
    int CodePage;
};

// Names must be upper case, because GetCharsetCodepage raises the request to upper case and
// compares exactly. Keep the array size equal to the number of rows: a larger one would add rows
// with an empty name.
constexpr std::array<TCharsetCodePage, 23> Charset2CodePage{{
    {"ISO-8859-1", 28591}, {"WINDOWS-1252", 1252}, {"WINDOWS-1251", 1251}, {"US-ASCII", 20127},   {"ISO8859_1", 28591},
    {"ISO8859_2", 28592},  {"ISO8859_3", 28593},   {"ISO8859_4", 28594},   {"ISO8859_5", 28595},  {"ISO8859_6", 28596},
    {"ISO8859_7", 28597},  {"ISO8859_8", 28598},   {"ISO8859_9", 28599},   {"ISO8859_13", 28603}, {"WIN1250", 1250},
    {"WIN1251", 1251},     {"WIN1252", 1252},      {"WIN1253", 1253},      {"WIN1254", 1254},     {"WIN1255", 1255},
    {"WIN1256", 1256},     {"WIN1257", 1257},      {"WIN1258", 1258},
}};

// Windows-1252 bytes 80 to 9F; the others are their own code points. The five bytes that
// have no character (81, 8D, 8F, 90, 9D) map to the control characters of the same value.
constexpr std::array<char16_t, 32> Win1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

std::u16string Widen1252(std::string_view S) {
    std::u16string Out;
    Out.reserve(S.size());
    for (char Ch : S) {
        unsigned char B = static_cast<unsigned char>(Ch);
        // Byte 80 takes entry 0 and becomes 20AC; byte E9 is outside the table and stays 00E9.
        Out += (B >= 0x80 && B <= 0x9F) ? Win1252High[B - 0x80] : static_cast<char16_t>(B);
    }
    return Out;
}

std::string Narrow1252(std::u16string_view S) {
    std::string Out;
    Out.reserve(S.size());
    for (std::size_t I = 0; I < S.size(); ++I) {
        char16_t C = S[I];
        // 80 to 9F are left out here, since those bytes belong to the table: 0081 is found there
        // at index 1 and gives byte 81, while 0080 has no entry and becomes '?'.
        if (C < 0x80 || (C >= 0xA0 && C <= 0xFF)) {
            Out += static_cast<char>(C);
            continue;
        }
        char Mapped = '?';
        // The index gives the byte back: 2122 is entry 25 (hex 19), so it is written as byte 99.
        for (std::size_t K = 0; K < Win1252High.size(); ++K)
            if (Win1252High[K] == C)
                Mapped = static_cast<char>(0x80 + K);
        // A surrogate pair is one character.
        if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF)
            ++I;
        Out += Mapped;
    }
    return Out;
}

// The iconv name of a code page; empty when there is none.
std::string IconvName(int CodePage) {
    if (CodePage == 20127)
        return "ASCII";
    // The part number is the distance from 28590: 28592 gives "ISO-8859-2".
    if (CodePage >= 28591 && CodePage <= 28599)
        return "ISO-8859-" + std::to_string(CodePage - 28590);
    if (CodePage == 28603)
        return "ISO-8859-13";
    if (CodePage == 28605)
        return "ISO-8859-15";
    // A name built here need not be known to iconv; the callers find that out through Valid().
    if (CodePage > 0)
        return "CP" + std::to_string(CodePage);
    return {};
}

// Owns one iconv descriptor and closes it on destruction, so copying is forbidden: two owners
// would close it twice. Check Valid() before calling Run.
class Iconv {
public:
    Iconv(const std::string& To, const std::string& From) : FHandle(iconv_open(To.c_str(), From.c_str())) {}
    ~Iconv() {
        if (Valid())
            iconv_close(FHandle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open reports failure as -1 cast to the handle type, not as null.
    bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

    // Converts In; each character that does not convert (one byte, or one UTF-16 character
    // when FromUtf16) is written as Unknown, and so is a cut character at the end.
    std::string Run(std::string_view In, bool FromUtf16, std::string_view Unknown) {
        std::string Out;
        char Buf[4096];
        char* Src = const_cast<char*>(In.data());
        std::size_t SrcLeft = In.size();
        while (true) {
            // Each pass refills the same buffer from its start, so output of any length fits;
            // E2BIG just means another pass.
            char* Dst = Buf;
            std::size_t DstLeft = sizeof Buf;
            std::size_t Rc = iconv(FHandle, SrcLeft ? &Src : nullptr, &SrcLeft, &Dst, &DstLeft);
            // Saved at once, because the append below may allocate and change errno.
            int Err = errno;
            Out.append(Buf, Dst);
            if (Rc != static_cast<std::size_t>(-1)) {
                if (SrcLeft == 0)
                    break;
                continue;
            }
            if (Err == E2BIG)
                continue;
            // iconv leaves Src at the character it could not convert, with everything before it
            // already in Out. Converting "A", 20AC, "B" to ISO-8859-1 writes "A", then Unknown,
            // steps over two bytes and goes on with "B", giving "A?B". Unknown must already be in
            // the target encoding.
            Out.append(Unknown);
            std::size_t Step = FromUtf16 ? Utf16CharBytes(Src, SrcLeft) : 1;
            if (Err == EILSEQ && SrcLeft > Step) {
                Src += Step;
                SrcLeft -= Step;
                // Puts the descriptor back into its initial state before it goes on after the
                // skipped bytes.
                iconv(FHandle, nullptr, nullptr, nullptr, nullptr);
                continue;
            }
            break; // cut at the end, or not convertible at all
        }
        return Out;
    }

private:
    static std::size_t Utf16CharBytes(const char* P, std::size_t Left) {
        char16_t First, Second;
        if (Left < 4)
            return 2;
        // memcpy is used because the char data need not be aligned for char16_t. A full surrogate
        // pair counts as one character, so it yields one Unknown and not two.
        std::memcpy(&First, P, 2);
        std::memcpy(&Second, P + 2, 2);
        return First >= 0xD800 && First <= 0xDBFF && Second >= 0xDC00 && Second <= 0xDFFF ? 4 : 2;
    }

    iconv_t FHandle;
};

} // namespace

int GetCharsetCodepage(std::string_view Charset) {
    std::string Name = UpperCase(Charset);
    for (const auto& Row : Charset2CodePage)
        if (Row.Charset == Name)
            return Row.CodePage;
    // A charset may also be given as a plain code page number, such as "1251". Nine digits at most
    // keep std::stoi within the range of int.
    if (!Name.empty() && Name.size() <= 9 && Name.find_first_not_of("0123456789") == std::string::npos)
        return std::stoi(Name);
    // Names not in the table end up here, "UTF-8" among them.
    return CP_UTF8;
}

std::u16string AnsiToWideString(std::string_view S, int CodePage) {
    if (CodePage == CP_UTF8)
        return Utf8ToWideString(S);
    if (CodePage == 1252)
        return Widen1252(S);
    std::string Name = IconvName(CodePage);
    if (Name.empty())
        return {};
    Iconv Cv("UTF-16LE", Name);
    if (!Cv.Valid())
        return {};
    // The replacement is "?" in UTF-16LE, two bytes; the explicit length keeps the zero byte,
    // which a plain literal would lose.
    std::string Bytes = Cv.Run(S, false, std::string_view("?\0", 2));
    std::u16string Out(Bytes.size() / 2, u'\0');
    std::memcpy(Out.data(), Bytes.data(), Out.size() * 2);
    return Out;
}

std::string WideToAnsiString(std::u16string_view S, int CodePage) {
    if (CodePage == CP_UTF8)
        return WideStringToUtf8(S);
    if (CodePage == 1252)
        return Narrow1252(S);
    std::string Name = IconvName(CodePage);
    if (Name.empty())
        return {};
    Iconv Cv(Name, "UTF-16LE");
    if (!Cv.Valid())
        return {};
    // The UTF-16 units are passed as raw bytes, which are UTF-16LE on a little-endian machine.
    return Cv.Run(std::string_view(reinterpret_cast<const char*>(S.data()), S.size() * 2), true, "?");
}

std::u16string AnsiStringToWideString(std::string_view S, std::string_view CharSet, bool Strict) {
    if (S.empty())
        return {};
    int CodePage = GetCharsetCodepage(CharSet);
    if (CodePage != CP_UTF8)
        return AnsiToWideString(S, CodePage);
    std::u16string Out = Utf8ToWideString(S);
    // An empty result from text that is not empty is taken as a failed UTF-8 decode. The bytes are
    // then read as Windows-1252, unless Strict asks for the empty result.
    if (Out.empty() && !Strict)
        return Widen1252(S);
    return Out;
}

std::string WideStringToAnsiString(std::u16string_view S, std::string_view CharSet) {
    if (S.empty())
        return {};
    return WideToAnsiString(S, GetCharsetCodepage(CharSet));
}

std::string UTF8StringToLatinString(std::string_view S, std::string_view Charset) {
    return WideStringToAnsiString(Utf8ToWideString(S), Charset);
}

std::string LatinStringToUTF8String(std::string_view S, std::string_view CharSet) {
    return WideStringToUtf8(AnsiStringToWideString(S, CharSet, false));
}

} // namespace ombrel
