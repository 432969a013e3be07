/*
 * Works out which client a request came from when proxies stand in front of the server.
 * ResolveClientAddress starts with the connected peer and, as long as the address it holds is a
 * listed proxy, moves through the forwarded-for list from right to left. Addresses are compared as
 * text, so CanonicalIPAddress brings them to one spelling first, and the entries of TrustedProxies
 * must already have that spelling.
 */
#include <ombrel/server/ClientAddress.h>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>

namespace ombrel {

namespace {

// The longest address text inet_pton reads ("ffff:...:255.255.255.255").
constexpr std::size_t cMaxAddressText = INET6_ADDRSTRLEN;

std::string_view WithoutBlanks(std::string_view Text) {
    const auto First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

bool IsTrusted(const std::string& Address, const std::vector<std::string>& TrustedProxies) {
    return std::find(TrustedProxies.begin(), TrustedProxies.end(), Address) != TrustedProxies.end();
}

} // namespace

std::optional<std::string> CanonicalIPAddress(std::string_view Text) {
    // Only what an address is written with: nothing after a NUL or a blank goes unseen.
    if (Text.empty() || Text.size() >= cMaxAddressText ||
        Text.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
        return std::nullopt;
    // inet_pton needs a terminated string, which a string_view does not promise. The length check
    // above leaves room for the NUL.
    char Source[cMaxAddressText];
    Text.copy(Source, Text.size());
    Source[Text.size()] = '\0';
    char Written[INET6_ADDRSTRLEN];
    in_addr V4;
    if (inet_pton(AF_INET, Source, &V4) == 1)
        return inet_ntop(AF_INET, &V4, Written, sizeof Written);
    in6_addr V6;
    if (inet_pton(AF_INET6, Source, &V6) != 1)
        return std::nullopt;
    // An IPv4 address wrapped in IPv6 is written as plain IPv4, so the same host compares equal in
    // either form. Its four bytes are the last of the sixteen.
    if (IN6_IS_ADDR_V4MAPPED(&V6)) {
        std::memcpy(&V4, V6.s6_addr + 12, sizeof V4);
        return inet_ntop(AF_INET, &V4, Written, sizeof Written);
    }
    return inet_ntop(AF_INET6, &V6, Written, sizeof Written);
}

std::string ResolveClientAddress(std::string_view Peer, std::string_view ForwardedFor,
                                 const std::vector<std::string>& TrustedProxies) {
    // A peer that is not an IP address is returned as it came, and the forwarded list is not
    // looked at.
    const std::optional<std::string> PeerAddress = CanonicalIPAddress(Peer);
    if (!PeerAddress)
        return std::string(Peer);
    std::string Client = *PeerAddress;
    if (!IsTrusted(Client, TrustedProxies))
        return Client;
    std::string_view Rest = ForwardedFor;
    // Proxies append on the right, so the nearest hop is the last entry. With peer P1 and the list
    // "A, P2", where P1 and P2 are listed proxies, the walk takes P2, then A, and stops there. An
    // entry that is no address ends the walk with the last good one, and if every entry is a
    // listed proxy the leftmost is returned.
    while (!Rest.empty()) {
        const auto Comma = Rest.rfind(',');
        const std::string_view Entry = WithoutBlanks(Comma == std::string_view::npos ? Rest : Rest.substr(Comma + 1));
        Rest = Comma == std::string_view::npos ? std::string_view() : Rest.substr(0, Comma);
        const std::optional<std::string> Address = CanonicalIPAddress(Entry);
        if (!Address)
            break;
        Client = *Address;
        if (!IsTrusted(Client, TrustedProxies))
            break;
    }
    return Client;
}

} // namespace ombrel
