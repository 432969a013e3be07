// The address of the client a request comes from. Behind a proxy or balancer the connection's
// peer is the proxy; a proxy adds the address it was reached from to the end of the request's
// X-Forwarded-For list, after whatever the client sent there. So the list is believed only as
// far as trusted proxies wrote it: from its end leftwards, each entry a trusted proxy added is
// passed over, and the first address that is not a trusted proxy is the client. Free functions,
// any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// The one written form of an IPv4 or IPv6 address (inet_ntop's, IPv4 dotted also when it came
// mapped into IPv6, "::ffff:1.2.3.4"), so that each address counts once whatever form it came
// in; nothing when Text is not exactly one address (no blanks, brackets, port or zone).
std::optional<std::string> CanonicalIPAddress(std::string_view Text);

// The client of a request whose connection came from Peer, with the X-Forwarded-For value
// ForwardedFor (several headers joined by ","), behind the proxies TrustedProxies (addresses
// in the form CanonicalIPAddress gives):
// - a peer that is not a trusted proxy is the client, whatever the header says;
// - else the header's entries are read from the right: a trusted proxy's address is passed
//   over, the first other address is the client;
// - an entry that is not an address ends the reading there, as do the header's beginning and
//   its absence: the last trusted proxy passed over is then the client (no entry to its left
//   can be believed).
// The result is in canonical form, or Peer as it is when Peer is not an address.
std::string ResolveClientAddress(std::string_view Peer, std::string_view ForwardedFor,
                                 const std::vector<std::string>& TrustedProxies);

} // namespace ombrel
