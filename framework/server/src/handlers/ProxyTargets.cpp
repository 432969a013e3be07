#include <ombrel/ProxyTargets.h>

#include <ombrel/Catalog.h>
#include <ombrel/FacadeText.h>

namespace ombrel {
namespace {

// The part of a URL after "scheme://" up to the first "/", "?" or "#".
std::string_view HostAndPortOf(std::string_view Url) {
    std::size_t Start = Url.find("://");
    Start = Start == std::string_view::npos ? 0 : Start + 3;
    std::size_t End = Url.find_first_of("/?#", Start);
    return Url.substr(Start, End == std::string_view::npos ? std::string_view::npos : End - Start);
}

[[noreturn]] void Refuse(std::string_view Url) {
    throw EProxyTargetRefused("The proxy target \"" + std::string(Url) + "\" is not allowed");
}

} // namespace

bool ProxyTargetAllowed(const std::vector<std::string>& Prefixes, std::string_view Url) {
    for (const auto& Prefix : Prefixes) {
        if (Prefix.empty() || Url.substr(0, Prefix.size()) != Prefix)
            continue;
        std::string_view Host = HostAndPortOf(Prefix);
        bool EndsAtHost = Host.data() + Host.size() == Prefix.data() + Prefix.size();
        if (!EndsAtHost || Url.size() == Prefix.size() ||
            std::string_view("/?#").find(Url[Prefix.size()]) != std::string_view::npos)
            return true;
    }
    return false;
}

bool ProxyHostAllowed(const std::vector<std::string>& Prefixes, std::string_view HostAndPort) {
    if (HostAndPort.empty())
        return false;
    for (const auto& Prefix : Prefixes)
        if (StringsEqual(HostAndPortOf(Prefix), HostAndPort))
            return true;
    return false;
}

void CheckProxyTarget(std::string_view Url) {
    if (!ProxyTargetAllowed(Catalog().ProxyTargets, Url))
        Refuse(Url);
}

void CheckProxyHost(std::string_view HostAndPort, std::string_view Url) {
    if (!ProxyHostAllowed(Catalog().ProxyTargets, HostAndPort) && !ProxyTargetAllowed(Catalog().ProxyTargets, Url))
        Refuse(Url);
}

} // namespace ombrel
