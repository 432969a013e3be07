/*
 * Decides whether a request was sent from a page of another site. CameFromAnotherSite takes the
 * page's address from the Origin header, or else the Referer, reduces it to a host name through
 * AddressHostName and compares that with the hosts the request was addressed to. Ports and schemes
 * play no part in the comparison.
 */
#include <ombrel/server/RequestSite.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/HttpRequest.h>

namespace ombrel {

namespace {

// The host name of "host[:port]" (or "[v6]:port") in lower case.
std::string HostNameOf(std::string_view Authority) {
    std::size_t End = Authority.size();
    if (!Authority.empty() && Authority.front() == '[') {
        std::size_t Close = Authority.find(']');
        // The brackets stay in the name, as the colons inside them do not start a port:
        // "[::1]:8080" gives "[::1]".
        End = Close == std::string_view::npos ? Authority.size() : Close + 1;
    } else if (std::size_t Colon = Authority.find(':'); Colon != std::string_view::npos) {
        End = Colon;
    }
    return LowerCase(Authority.substr(0, End));
}

bool IsSchemeChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '+' || C == '-' ||
           C == '.';
}

} // namespace

std::string AddressHostName(std::string_view Address) {
    const std::string Text = Trim(Address);
    std::size_t Scheme = Text.find("://");
    if (Scheme == std::string::npos || Scheme == 0)
        return {};
    for (char C : std::string_view(Text).substr(0, Scheme))
        if (!IsSchemeChar(C))
            return {};
    std::string_view Authority = std::string_view(Text).substr(Scheme + 3);
    // The backslash ends the authority too, since browsers read it as a slash in web addresses.
    Authority = Authority.substr(0, Authority.find_first_of("/?#\\"));
    // User information goes up to the last "@": "u:p@Host:81" leaves "Host:81", which becomes
    // "host".
    if (std::size_t At = Authority.rfind('@'); At != std::string_view::npos)
        Authority.remove_prefix(At + 1);
    return HostNameOf(Authority);
}

bool CameFromAnotherSite(THttpRequest& Request) {
    std::string Page = Trim(Request.GetFieldByName("HTTP_ORIGIN"));
    if (Page.empty())
        Page = Trim(Request.GetFieldByName("HTTP_REFERER"));
    // A request with neither header counts as coming from the same site.
    if (Page.empty())
        return false;
    const std::string PageHost = AddressHostName(Page);
    // A page is named but no host can be read from it, as with the Origin value "null"; this
    // counts as another site.
    if (PageHost.empty())
        return true;
    if (HostNameOf(Trim(Request.GetFieldByName("HTTP_HOST"))) == PageHost)
        return false;
    // A proxy in front names the host the browser asked for; a list names each proxy's.
    const std::string Forwarded = Request.GetFieldByName("HTTP_X_FORWARDED_HOST");
    std::string_view Rest = Forwarded;
    while (!Rest.empty()) {
        std::size_t Comma = Rest.find(',');
        if (HostNameOf(Trim(Rest.substr(0, Comma))) == PageHost)
            return false;
        Rest = Comma == std::string_view::npos ? std::string_view() : Rest.substr(Comma + 1);
    }
    return true;
}

} // namespace ombrel
