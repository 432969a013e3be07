// The allow-list of the proxy handlers: they forward only to the URL prefixes listed in the
// application INI file's section ProxyTargets (the catalogue's ProxyTargets), never to an
// address a request names on its own.
#pragma once

#include <ombrel/Exception.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class EProxyTargetRefused : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EProxyTargetRefused"; }
};

// Whether Url begins with one of Prefixes; a prefix that ends at its host and port matches
// only where the target's host and port end too (so "http://a:80" does not admit "http://a:8080").
bool ProxyTargetAllowed(const std::vector<std::string>& Prefixes, std::string_view Url);
// Whether HostAndPort (no scheme) is the host and port of one of Prefixes, letter case aside.
bool ProxyHostAllowed(const std::vector<std::string>& Prefixes, std::string_view HostAndPort);

// Raise EProxyTargetRefused unless the catalogue's list allows the target.
void CheckProxyTarget(std::string_view Url);
void CheckProxyHost(std::string_view HostAndPort, std::string_view Url);

} // namespace ombrel
