// yrqrt: runs one runtime function on the command line's texts and prints the result.
//   yrqrt format "%s costs %.2f" resistor 0.125
//   yrqrt formatdatetime "dddddd hh:nn" 2015-12-07T13:45:00Z
//   yrqrt utf16 "10 kΩ"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>

using namespace ombrel;

namespace {

using Args = std::vector<std::string>;

// A date given as an XML date-time text or as a day count.
TDateTime DateArg(const std::string& S) {
    // The number is tried first: "42345.5" is taken as a day count, while "2015-12-07T13:45:00Z"
    // fails as a number and is read as XML.
    double Days;
    return TryStrToFloat(S, Days) ? Days : XMLToDateTime(S);
}

// Two digits and a space for each byte, the last included. The unsigned loop variable matters: as
// a signed char, byte FF would turn into -1 and no longer fit two digits.
std::string Hex(std::string_view Bytes) {
    std::string Out;
    for (unsigned char B : Bytes)
        Out += IntToHex(std::int32_t(B), 2) + " ";
    return Out;
}

// Integers, then numbers, then texts; "c:" before a number makes a currency value.
std::string FormatWith(const Args& A) {
    std::vector<FormatArg> Values;
    // Starts at 1 because A[0] is the format itself.
    for (std::size_t I = 1; I < A.size(); ++I) {
        const std::string& S = A[I];
        std::int64_t N;
        double F;
        // The order decides the type, since an integer would also pass as a number. "2147483647"
        // becomes a 32-bit value, "2147483648" a 64-bit one, "0.125" a double, "c:12.5" a currency
        // value and "resistor" a text.
        if (TryStrToInt64(S, N))
            Values.emplace_back(N >= INT32_MIN && N <= INT32_MAX ? FormatArg(static_cast<std::int32_t>(N))
                                                                 : FormatArg(N));
        else if (TryStrToFloat(S, F))
            Values.emplace_back(F);
        else if (S.rfind("c:", 0) == 0)
            Values.emplace_back(StrToCurr(S.substr(2)));
        else
            Values.emplace_back(S);
    }
    return Format(A[0], Values);
}

// MinArgs counts the arguments after the command's name. main checks it before Run, so Run may
// index that many without a check but must test A.size() for optional ones.
struct Command {
    const char* Name;
    std::size_t MinArgs;
    const char* Usage;
    std::function<std::string(const Args&)> Run;
};

const Command Commands[] = {
    {"format", 1, "FORMAT [ARG...]", FormatWith},
    {"floattostr", 1, "NUMBER", [](const Args& A) { return FloatToStr(StrToFloat(A[0])); }},
    {"formatfloat", 2, "MASK NUMBER", [](const Args& A) { return FormatFloat(A[0], StrToFloat(A[1])); }},
    {"currtostr", 1, "NUMBER", [](const Args& A) { return CurrToStr(StrToCurr(A[0])); }},
    {"formatdatetime", 1, "FORMAT [DATE [OFFSET]]",
     [](const Args& A) {
         // Without a date the current time is formatted; without an offset 0 is passed.
         return FormatDateTime(A[0], A.size() > 1 ? DateArg(A[1]) : Now(), A.size() > 2 ? StrToInt(A[2]) : 0);
     }},
    {"strtodatetime", 1, "TEXT [OFFSET]",
     [](const Args& A) {
         TDateTime T = StrToDateTime(A[0], A.size() > 1 ? StrToInt(A[1]) : 0);
         return DateTimeToXML(T) + " (" + FloatToStr(T) + ")";
     }},
    {"xmltodatetime", 1, "TEXT", [](const Args& A) { return FloatToStr(XMLToDateTime(A[0])); }},
    {"datetimetoxml", 1, "DATE", [](const Args& A) { return DateTimeToXML(DateArg(A[0])); }},
    {"upper", 1, "TEXT", [](const Args& A) { return AnsiUpperCase(A[0]); }},
    {"lower", 1, "TEXT", [](const Args& A) { return AnsiLowerCase(A[0]); }},
    {"utf16", 1, "TEXT",
     [](const Args& A) {
         std::u16string W = Utf8ToWideString(A[0]);
         // An empty result from a non-empty text is taken as a failed conversion; an empty text
         // just prints an empty line.
         if (W.empty() && !A[0].empty())
             return std::string("not valid UTF-8");
         std::string Out;
         // One group for each UTF-16 code unit, so a character above U+FFFF shows as two groups,
         // its surrogate pair.
         for (char16_t U : W)
             Out += IntToHex(std::int32_t(U), 4) + " ";
         return Out;
     }},
    {"codepage", 1, "CHARSET", [](const Args& A) { return IntToStr(GetCharsetCodepage(A[0])); }},
    {"tocharset", 2, "CHARSET TEXT", [](const Args& A) { return Hex(UTF8StringToLatinString(A[1], A[0])); }},
};

// The usage on standard error for a wrong call (exit code 2), on standard output when asked for.
int Usage(bool Asked = false) {
    std::FILE* Out = Asked ? stdout : stderr;
    std::fprintf(Out, "usage: yrqrt COMMAND ARG...\n");
    for (const auto& C : Commands)
        std::fprintf(Out, "  yrqrt %s %s\n", C.Name, C.Usage);
    return Asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string Name = argv[1];
    // Needs the argc check above: with argc 2 the range is empty, with less it would be invalid.
    const Args A(argv + 2, argv + argc);
    if (argc == 2 && (Name == "--help" || Name == "-h"))
        return Usage(true);
    for (const auto& C : Commands) {
        if (Name != C.Name)
            continue;
        // Too few arguments give the usage, as in "formatfloat 0.00" with one of two; surplus ones
        // are not refused here.
        if (A.size() < C.MinArgs)
            return Usage();
        try {
            // Run finishes before anything is printed, so a raised exception leaves standard
            // output empty and only the error line appears.
            std::printf("%s\n", C.Run(A).c_str());
            return 0;
        } catch (const Exception& E) {
            std::fprintf(stderr, "%s: %s\n", E.ClassName(), E.what());
            return 1;
        }
    }
    return Usage();
}
