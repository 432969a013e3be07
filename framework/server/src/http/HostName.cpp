/*
 * Decides whether a host text has an acceptable shape, by splitting it into a name or a bracketed
 * IPv6 address and an optional port, then checking each part by its characters alone, with no name
 * lookup.
 */
#include <ombrel/server/HostName.h>

namespace ombrel {

namespace {

constexpr std::size_t cMaxHostLength = 255;

bool IsDigit(char C) { return C >= '0' && C <= '9'; }
bool IsLetter(char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); }
bool IsHexDigit(char C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

bool IsPort(std::string_view Port) {
    // Five digits at most keep Value below 100000, so the sum cannot overflow before the range
    // check: "70000" passes the loop and fails at the end.
    if (Port.empty() || Port.size() > 5)
        return false;
    unsigned Value = 0;
    for (char C : Port) {
        if (!IsDigit(C))
            return false;
        Value = Value * 10 + static_cast<unsigned>(C - '0');
    }
    return Value <= 65535;
}

bool IsName(std::string_view Name) {
    if (Name.empty() || Name.front() == '.' || Name.front() == '-')
        return false;
    for (char C : Name)
        if (!IsLetter(C) && !IsDigit(C) && C != '.' && C != '-')
            return false;
    return true;
}

bool IsIPv6(std::string_view Address) {
    if (Address.find(':') == std::string_view::npos)
        return false;
    for (char C : Address)
        if (!IsHexDigit(C) && C != ':' && C != '.')
            return false;
    return true;
}

} // namespace

bool IsWellFormedHost(std::string_view Host) {
    if (Host.empty() || Host.size() > cMaxHostLength)
        return false;
    std::string_view Name = Host, Port;
    bool HasPort = false;
    if (Host.front() == '[') {
        // For "[::1]:80" Close is 4, so "::1" goes to IsIPv6 and "80" to IsPort. After the bracket
        // nothing but a colon may follow.
        std::size_t Close = Host.find(']');
        if (Close == std::string_view::npos || !IsIPv6(Host.substr(1, Close - 1)))
            return false;
        Name = Host.substr(0, Close + 1);
        if (Close + 1 < Host.size()) {
            if (Host[Close + 1] != ':')
                return false;
            HasPort = true;
            Port = Host.substr(Close + 2);
        }
    } else {
        std::size_t Colon = Host.find(':');
        if (Colon != std::string_view::npos) {
            HasPort = true;
            Name = Host.substr(0, Colon);
            Port = Host.substr(Colon + 1);
        }
        if (!IsName(Name))
            return false;
    }
    // HasPort tells "host" from "host:": the first has no port to check, the second has an empty
    // one and is refused.
    return !HasPort || IsPort(Port);
}

} // namespace ombrel
