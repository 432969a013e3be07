// The allow-list of the proxy handlers: they forward only to the URL prefixes listed in the
// application INI file's section ProxyTargets (the catalogue's ProxyTargets), never to an
// address a request names on its own.
#pragma once

#include <ombrel/runtime/Exception.h>

#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class EProxyTargetRefused : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EProxyTargetRefused"; }
};

// The one form of a target URL that is both checked and fetched: scheme and host in lower case,
// "." and ".." segments of the path resolved, percent-encoded unreserved characters of the path
// decoded and other escapes in upper case. Raises EProxyTargetRefused for a scheme other than
// http and https, a host that is not well formed (IsWellFormedHost: so no user information), a
// fragment, a blank or control character, a broken escape, or a "\" or an encoded "/" or "\"
// in the path.
std::string NormalizeProxyTarget(std::string_view Url);

// Whether the normal form of Url begins with the normal form of one of Prefixes; a prefix that ends at its host and port matches
// only where the target's host and port end too (so "http://a:80" does not admit "http://a:8080").
bool ProxyTargetAllowed(const std::vector<std::string>& Prefixes, std::string_view Url);

// The normal form of Url, which is what must be fetched; raise EProxyTargetRefused unless the
// catalogue's list allows it. Every proxy handler checks its target here, whatever part of it
// the request names.
std::string CheckProxyTarget(std::string_view Url);

} // namespace ombrel
