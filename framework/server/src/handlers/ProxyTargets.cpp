/*
 * Decides whether a proxy handler may fetch a URL, and in which spelling. TryNormalize brings a
 * URL to one normal form or rejects it, and ProxyTargetAllowed compares that form with the listed
 * prefixes, normalized the same way. CheckProxyTarget joins both steps and returns the normal
 * form, so the text that was compared is also the text that is fetched.
 */
#include "ProxyTargets.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HostName.h>
#include <ombrel/server/URLEncoding.h>

namespace ombrel {
namespace {

constexpr char cHex[] = "0123456789ABCDEF";

// The part of a URL after "scheme://" up to the first "/", "?" or "#".
std::string_view HostAndPortOf(std::string_view Url) {
    // The result is a view into Url itself, not a copy: ProxyTargetAllowed compares its end
    // address with that of the prefix.
    std::size_t Start = Url.find("://");
    Start = Start == std::string_view::npos ? 0 : Start + 3;
    std::size_t End = Url.find_first_of("/?#", Start);
    return Url.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

[[noreturn]] void Refuse(std::string_view Url) {
    throw EProxyTargetRefused("The proxy target \"" + std::string(Url) + "\" is not allowed");
}

bool IsUnreserved(char C) {
    return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '-' || C == '.' ||
           C == '_' || C == '~';
}

// The path with unreserved characters decoded and other escapes in upper case; false for a
// broken escape, a "\" or an encoded "/" or "\".
bool NormalizeEscapes(std::string_view Path, std::string& Out) {
    for (std::size_t i = 0; i < Path.size(); ++i) {
        char C = Path[i];
        if (C == '\\')
            return false;
        if (C != '%') {
            Out += C;
            continue;
        }
        // Both digits must lie inside the path, so a "%4" at its end gives -1 and is refused.
        int High = i + 2 < Path.size() ? HexDigitValue(Path[i + 1]) : -1;
        int Low = i + 2 < Path.size() ? HexDigitValue(Path[i + 2]) : -1;
        if (High < 0 || Low < 0)
            return false;
        char Decoded = static_cast<char>(High * 16 + Low);
        if (Decoded == '/' || Decoded == '\\')
            return false;
        // "%7e" becomes "~", while "%2a" stays an escape and becomes "%2A". "%25" stays encoded as
        // well, so decoding never forms a new escape and a second pass changes nothing.
        if (IsUnreserved(Decoded))
            Out += Decoded;
        else
            Out += {'%', cHex[High], cHex[Low]};
        i += 2;
    }
    return true;
}

// The path without "." and ".." segments, as a client resolves them before sending.
std::string RemoveDotSegments(std::string_view In) {
    std::string Out;
    // Each round shortens In, moving one segment to Out or resolving a dot segment. For
    // "/a/b/../c", Out grows to "/a/b", ".." cuts it back to "/a", and "/c" makes it "/a/c".
    while (!In.empty()) {
        if (In.starts_with("../"))
            In.remove_prefix(3);
        else if (In.starts_with("./") || In.starts_with("/./"))
            In.remove_prefix(2);
        else if (In == "/.")
            In = "/";
        else if (In.starts_with("/../") || In == "/..") {
            In = In.size() == 3 ? std::string_view("/") : In.substr(3);
            std::size_t Last = Out.rfind('/');
            // With no segment left to drop Out stays empty, so "/../x" gives "/x" and never climbs
            // above the root.
            Out.erase(Last == std::string::npos ? 0 : Last);
        } else if (In == "." || In == "..") {
            In = {};
        } else {
            std::size_t Next = In.find('/', 1);
            std::size_t Length = Next == std::string_view::npos ? In.size() : Next;
            Out.append(In.substr(0, Length));
            In.remove_prefix(Length);
        }
    }
    return Out;
}

bool TryNormalize(std::string_view Url, std::string& Out) {
    for (char C : Url)
        if (static_cast<unsigned char>(C) <= ' ' || C == 0x7F || C == '#')
            return false; // no blanks, control characters or fragment
    std::size_t SchemeEnd = Url.find("://");
    if (SchemeEnd == std::string_view::npos)
        return false;
    std::string Scheme = LowerCase(Url.substr(0, SchemeEnd));
    if (Scheme != "http" && Scheme != "https")
        return false;
    std::string_view Rest = Url.substr(SchemeEnd + 3);
    std::size_t AuthorityEnd = std::min(Rest.find_first_of("/?"), Rest.size());
    std::string_view Authority = Rest.substr(0, AuthorityEnd);
    if (!IsWellFormedHost(Authority))
        return false; // also refuses user information and "\"
    std::size_t QueryStart = std::min(Rest.find('?', AuthorityEnd), Rest.size());
    std::string Path;
    // Escapes are decoded before dot segments are resolved: "/a/%2E%2E/b" first becomes "/a/../b"
    // and then "/b". In the other order the encoded dots would survive as "..", and the prefix
    // comparison would see a different path from the one fetched.
    if (!NormalizeEscapes(Rest.substr(AuthorityEnd, QueryStart - AuthorityEnd), Path))
        return false;
    // The query is carried over unchanged; only scheme, host and path are normalized.
    Out = Scheme + "://" + LowerCase(Authority) + RemoveDotSegments(Path) + std::string(Rest.substr(QueryStart));
    return true;
}

} // namespace

std::string NormalizeProxyTarget(std::string_view Url) {
    std::string Out;
    if (!TryNormalize(Url, Out))
        Refuse(Url);
    return Out;
}

bool ProxyTargetAllowed(const std::vector<std::string>& Prefixes, std::string_view Url) {
    std::string Target;
    if (!TryNormalize(Url, Target))
        return false;
    for (const auto& Listed : Prefixes) {
        // A listed entry that has no normal form is skipped and admits nothing; an empty list
        // admits no target.
        std::string Prefix;
        if (!TryNormalize(Listed, Prefix) || Target.compare(0, Prefix.size(), Prefix) != 0)
            continue;
        std::string_view Host = HostAndPortOf(Prefix);
        bool EndsAtHost = Host.data() + Host.size() == Prefix.data() + Prefix.size();
        if (!EndsAtHost || Target.size() == Prefix.size() ||
            std::string_view("/?").find(Target[Prefix.size()]) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string CheckProxyTarget(std::string_view Url) {
    // ProxyTargetAllowed normalizes this text again, which leaves it as it is.
    std::string Target = NormalizeProxyTarget(Url);
    if (!ProxyTargetAllowed(Catalog().ProxyTargets, Target))
        Refuse(Url);
    return Target;
}

} // namespace ombrel
