// Where a browser sent a request from: the page whose Origin (or Referer) the request carries.
// A write that a cookie alone authenticates is refused when that page is of another site, since
// a browser attaches the catalogue's cookies to a form any page posts. Free functions, any thread.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

class THttpRequest;

// The host name of an address "scheme://[user@]host[:port][/...]" in lower case, without port
// (an IPv6 address keeps its brackets); empty when Address is no such address ("null" included).
std::string AddressHostName(std::string_view Address);

// Whether the request names a page of another site: its Origin header, or without one its
// Referer, names a host other than the one the request was sent to (its Host header, or the
// X-Forwarded-Host a proxy in front adds). Ports and schemes are not compared (the site of a
// cookie has none); an Origin of "null" or one that is no address counts as another site. A
// request naming neither came from no page and is not refused here.
bool CameFromAnotherSite(THttpRequest& Request);

} // namespace ombrel
