// The client of a request behind proxies: which address of the peer and X-Forwarded-For is
// believed, for trusted and untrusted peers, chains, IPv6 and values that are not addresses.
#include <ombrel/server/ClientAddress.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

TEST(ClientAddress, CanonicalFormsOfAddresses) {
    struct TCase {
        std::string Text;
        // No value means that the text was refused as a whole. Nothing is trimmed or read in part:
        // a blank, a port, brackets or a zone name each make it no address.
        std::optional<std::string> Canonical;
    };
    // The NUL case gives its length, 11, because a string built from the bare literal would end at
    // the NUL and be the valid 192.0.2.7. A leading zero or 0x is refused rather than read as
    // octal or hexadecimal. The two long strings check that sheer length ends in refusal too.
    const TCase Cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"0.0.0.0", "0.0.0.0"},
        {"2001:DB8:0:0::1", "2001:db8::1"},
        {"::1", "::1"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::FFFF:c000:0207", "192.0.2.7"},
        {"", std::nullopt},
        {" 192.0.2.7", std::nullopt},
        {"192.0.2.7 ", std::nullopt},
        {"192.0.2.7:8080", std::nullopt},
        {"[2001:db8::1]", std::nullopt},
        {"[2001:db8::1]:443", std::nullopt},
        {"fe80::1%eth0", std::nullopt},
        {"192.0.2", std::nullopt},
        {"192.0.2.256", std::nullopt},
        {"0300.0.2.7", std::nullopt},
        {"0x7f.0.0.1", std::nullopt},
        {"unknown", std::nullopt},
        {"localhost", std::nullopt},
        {"2001:db8::1::2", std::nullopt},
        {std::string("192.0.2.7\0.9", 11), std::nullopt},
        {"192.0.2.7\r\nX-Evil: 1", std::nullopt},
        {std::string(60, '1'), std::nullopt},
        {std::string(100000, ':'), std::nullopt},
    };
    // The message shows at most 40 characters, which keeps the case of 100000 colons readable when
    // it fails.
    for (const TCase& Case : Cases)
        EXPECT_EQ(CanonicalIPAddress(Case.Text), Case.Canonical) << "\"" << Case.Text.substr(0, 40) << "\"";
}

TEST(ClientAddress, TheRightMostAddressNotATrustedProxyIsTheClient) {
    const std::vector<std::string> None;
    const std::vector<std::string> Balancer{"10.0.0.1"};
    const std::vector<std::string> Two{"10.0.0.1", "10.0.0.2"};
    const std::vector<std::string> SixBalancer{"2001:db8::a"};
    // Trusted is a reference to one of the lists above, so these must outlive the table. Why
    // serves as the failure message.
    struct TCase {
        std::string Why, Peer, ForwardedFor;
        const std::vector<std::string>& Trusted;
        std::string Client;
    };
    const TCase Cases[] = {
        {"no proxy trusted, no header", "192.0.2.7", "", None, "192.0.2.7"},
        {"no proxy trusted: the header is the client's own", "192.0.2.7", "198.51.100.1", None, "192.0.2.7"},
        {"an untrusted peer with a header", "192.0.2.7", "198.51.100.1", Balancer, "192.0.2.7"},
        {"an untrusted peer naming the trusted proxy", "192.0.2.7", "10.0.0.1", Balancer, "192.0.2.7"},
        {"a trusted peer without a header", "10.0.0.1", "", Balancer, "10.0.0.1"},
        {"a trusted peer", "10.0.0.1", "198.51.100.1", Balancer, "198.51.100.1"},
        {"blanks and tabs around the entry", "10.0.0.1", " \t198.51.100.1 \t", Balancer, "198.51.100.1"},
        {"what the client sent is left of what the proxy added", "10.0.0.1", "203.0.113.9, 198.51.100.1", Balancer,
         "198.51.100.1"},
        {"a client naming the proxy itself", "10.0.0.1", "10.0.0.1, 198.51.100.1", Balancer, "198.51.100.1"},
        {"two headers joined", "10.0.0.1", "203.0.113.9,198.51.100.1", Balancer, "198.51.100.1"},
        {"a chain of trusted proxies", "10.0.0.1", "203.0.113.9, 198.51.100.1, 10.0.0.2", Two, "198.51.100.1"},
        {"only trusted proxies: the left-most", "10.0.0.1", "10.0.0.2", Two, "10.0.0.2"},
        {"an untrusted proxy in the chain is the client", "10.0.0.1", "198.51.100.1, 203.0.113.50", Balancer,
         "203.0.113.50"},
        {"the peer in mapped form", "::ffff:10.0.0.1", "198.51.100.1", Balancer, "198.51.100.1"},
        {"an entry in mapped form", "10.0.0.1", "::ffff:198.51.100.1", Balancer, "198.51.100.1"},
        {"an IPv6 client", "10.0.0.1", "2001:DB8::7", Balancer, "2001:db8::7"},
        {"an IPv6 proxy", "2001:db8:0::a", "198.51.100.1", SixBalancer, "198.51.100.1"},
        {"an untrusted IPv6 peer", "2001:db8::b", "198.51.100.1", SixBalancer, "2001:db8::b"},
        {"an untrusted peer in another form", "::FFFF:192.0.2.7", "198.51.100.1", Balancer, "192.0.2.7"},
        {"a peer that is no address is kept as it is", "peer.example", "198.51.100.1", Balancer, "peer.example"},
        {"garbage at the right: the proxy", "10.0.0.1", "198.51.100.1, unknown", Balancer, "10.0.0.1"},
        {"garbage left of the client", "10.0.0.1", "unknown, 198.51.100.1", Balancer, "198.51.100.1"},
        {"garbage behind a trusted hop: that hop", "10.0.0.1", "198.51.100.1, garbage, 10.0.0.2", Two, "10.0.0.2"},
        {"a trailing comma", "10.0.0.1", "198.51.100.1,", Balancer, "10.0.0.1"},
        {"an empty entry", "10.0.0.1", "198.51.100.1, , 203.0.113.9", Balancer, "203.0.113.9"},
        {"only commas and blanks", "10.0.0.1", " , ,", Balancer, "10.0.0.1"},
        {"a blank header", "10.0.0.1", "   ", Balancer, "10.0.0.1"},
        {"with a port", "10.0.0.1", "198.51.100.1:4711", Balancer, "10.0.0.1"},
        {"in brackets", "10.0.0.1", "[2001:db8::7]", Balancer, "10.0.0.1"},
        {"two addresses without a comma", "10.0.0.1", "198.51.100.1 203.0.113.9", Balancer, "10.0.0.1"},
        {"a line break", "10.0.0.1", "198.51.100.1\r\n", Balancer, "10.0.0.1"},
        {"a NUL", "10.0.0.1", std::string("198.51.100.1\0", 13), Balancer, "10.0.0.1"},
        {"a name", "10.0.0.1", "client.example", Balancer, "10.0.0.1"},
        {"an overlong entry", "10.0.0.1", std::string(5000, '9'), Balancer, "10.0.0.1"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ResolveClientAddress(Case.Peer, Case.ForwardedFor, Case.Trusted), Case.Client) << Case.Why;
}

} // namespace
} // namespace ombrel
