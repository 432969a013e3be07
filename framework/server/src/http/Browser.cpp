/*
 * Derives the platform, engine, version numbers and device flags from a browser's User-Agent text.
 * The constructor does it all in one pass: it upper-cases the text, takes the first platform and
 * the first engine that match in a fixed order, reads two numbers after the engine's name, and
 * joins the results into Identifier. Whatever is not recognised keeps its initial value.
 */
#include <ombrel/server/Browser.h>

#include <ombrel/runtime/Facade.h>

#include <charconv>

namespace ombrel {

namespace {

struct TEngineName {
    const char* Name;
    const char* ID;
};

// The order sets the precedence. Safari's text also contains "like Gecko", and Chrome's contains
// "Safari", so both are reported as SAFARI; IsChrome tells them apart later.
const TEngineName cEngines[] = {
    {"SAFARI", "SF"}, {"OPERA", "OP"}, {"MSIE", "MS"}, {"KONQUEROR", "KQ"}, {"GECKO", "GK"}};

bool IsSeparator(char c) { return c == ' ' || c == '/' || c == '.'; }

// Skips separators from Pos, then reads up to MaxDigits decimal digits (0 when none).
int32_t ReadNumber(const std::string& S, std::size_t& Pos, std::size_t MaxDigits) {
    while (Pos < S.size() && IsSeparator(S[Pos]))
        ++Pos;
    int64_t Value = 0;
    std::size_t Digits = 0;
    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Digits < MaxDigits) {
        // Once Value has nine digits, further ones are skipped but no longer added, so it stays
        // below 1000000000 and fits an int32_t.
        if (Value < 100000000)
            Value = Value * 10 + (S[Pos] - '0');
        ++Pos;
        ++Digits;
    }
    return static_cast<int32_t>(Value);
}

} // namespace

TBrowser::TBrowser(std::string_view UserAgent) {
    std::string UA = UpperCase(UserAgent);
    if (UA.find("WIN") != std::string::npos)
        Platform = "WIN";
    else if (UA.find("MAC") != std::string::npos)
        Platform = "MAC";
    else if (UA.find("LINUX") != std::string::npos)
        Platform = "LNX";
    for (const auto& [Name, ID] : cEngines) {
        std::size_t At = UA.find(Name);
        if (At == std::string::npos)
            continue;
        Engine = Name;
        EngineID = ID;
        bool Gecko = Engine == "GECKO";
        // Steps over the name and the character after it. If the name ends the text, Pos lies past
        // the end, and ReadNumber's bounds checks make both numbers 0.
        std::size_t Pos = At + Engine.size() + 1;
        // Gecko is followed by a date, so the digit limits split it: "GECKO/20100101" gives 2010
        // and 1. Other engines are read up to the separator, so "SAFARI/604.1" gives 604 and 1.
        Version = ReadNumber(UA, Pos, Gecko ? 4 : std::string::npos);
        MinorVersion = ReadNumber(UA, Pos, Gecko ? 2 : std::string::npos);
        break;
    }
    if (Engine.empty() && StringsEqual(UserAgent, "Mozilla/3.0 (compatible; Indy Library)")) {
        Engine = "INDY";
        EngineID = "IN";
    }
    // "Engine(ID) Version.Minor Platform", made in place.
    char Digits[24];
    // Safari 604.1 on a Mac becomes "SAFARI(SF) 604.1 MAC".
    Identifier.append(Engine).append("(").append(EngineID).append(") ");
    Identifier.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, Version).ptr).append(".");
    Identifier.append(Digits, std::to_chars(Digits, Digits + sizeof Digits, MinorVersion).ptr).append(" ");
    Identifier.append(Platform);
    IsChrome = UA.find("CHROME") != std::string::npos;
    IsMobileSafari = EngineID == "SF" && UA.find("MOBILE") != std::string::npos;
    std::size_t Semi = UA.find(';');
    std::size_t Open = UA.find('(');
    // The device is the text between the first '(' and the first ';', so "(iPad; CPU" gives IPAD.
    // Without a '(' Open is npos, the largest value, and the comparison fails.
    if (Semi != std::string::npos && Open < Semi) {
        std::string Device = UA.substr(Open + 1, Semi - Open - 1);
        IsiPad = Device == "IPAD";
        IsiPhone = Device == "IPHONE";
        IsiPod = Device == "IPOD";
    }
    IsMobile = IsMobileSafari;
}

} // namespace ombrel
