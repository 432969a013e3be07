// The site a browser sent a request from, as the Origin and Referer headers name it.
#include "FakeEcb.h"

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/RequestSite.h>
#include <ombrel/server/ServerImplementation.h>

#include <gtest/gtest.h>

#include <map>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The headers are given as server variables under their CGI names, so HTTP_HOST stands for the
// Host header and HTTP_ORIGIN for Origin. They are filled in before Refresh() hands the control
// block to the binding. The control block, the binding and the request each build on the one
// before, so all three stay alive until the question is answered.
bool FromAnotherSite(const std::map<std::string, std::string>& Headers) {
    TFakeEcb f;
    for (const auto& [Name, Value] : Headers)
        f.Variables[Name] = Value;
    TISAPIServerImplementation Binding(f.Refresh());
    THttpRequest Request(Binding);
    return CameFromAnotherSite(Request);
}

// The host comes back in lower case without scheme, user name, port or path, while an IPv6 address
// keeps its brackets. A backslash ends the host as a slash does, so in the fifth case the text
// after the @ is not taken for the host. Text without a proper scheme and "://" gives an empty
// string, "null" and a bare "parts.example" included.
TEST(RequestSite, HostNamesOfAddresses) {
    const struct {
        const char* Address;
        const char* Host;
    } Cases[] = {{"http://Parts.Example:8080", "parts.example"},
                 {"https://parts.example/page?x=1#y", "parts.example"},
                 {" http://user:pw@parts.example/ ", "parts.example"},
                 {"http://[::1]:8080/x", "[::1]"},
                 {"http://parts.example\\@attacker.example/", "parts.example"},
                 {"null", ""},
                 {"", ""},
                 {"//parts.example/", ""},
                 {"parts.example", ""},
                 {"ht tp://parts.example/", ""}};
    for (const auto& c : Cases)
        EXPECT_EQ(AddressHostName(c.Address), c.Host) << c.Address;
}

// Hosts are compared by name, so case, port and scheme make no difference. Origin decides when it
// is present, Referer is asked otherwise, and a request with neither counts as coming from the
// same site. An Origin that yields no host, such as "null", counts as another site, and so does an
// Origin with no Host to compare it to. Behind proxies X-Forwarded-Host supplies the name: in
// "front.example, cat.example" the last entry matches.
TEST(RequestSite, OriginOrRefererOfAnotherHost) {
    const struct {
        const char* Case;
        std::map<std::string, std::string> Headers;
        bool Another;
    } Cases[] = {
        {"no page named", {{"HTTP_HOST", "cat.example:8080"}}, false},
        {"same origin", {{"HTTP_HOST", "cat.example:8080"}, {"HTTP_ORIGIN", "http://cat.example:8080"}}, false},
        {"same host, any case, other port and scheme",
         {{"HTTP_HOST", "Cat.Example:8080"}, {"HTTP_ORIGIN", "https://cat.EXAMPLE"}},
         false},
        {"another origin", {{"HTTP_HOST", "cat.example:8080"}, {"HTTP_ORIGIN", "http://attacker.example"}}, true},
        {"a sub-domain is another host",
         {{"HTTP_HOST", "cat.example"}, {"HTTP_ORIGIN", "http://cat.example.attacker.example"}},
         true},
        {"the null origin", {{"HTTP_HOST", "cat.example"}, {"HTTP_ORIGIN", "null"}}, true},
        {"an origin that is no address", {{"HTTP_HOST", "cat.example"}, {"HTTP_ORIGIN", "cat.example"}}, true},
        {"the origin decides over the referer",
         {{"HTTP_HOST", "cat.example"},
          {"HTTP_ORIGIN", "http://attacker.example"},
          {"HTTP_REFERER", "http://cat.example/page"}},
         true},
        {"referer of the same host", {{"HTTP_HOST", "cat.example"}, {"HTTP_REFERER", "http://cat.example/p?x"}}, false},
        {"referer of another host",
         {{"HTTP_HOST", "cat.example"}, {"HTTP_REFERER", "http://attacker.example/cat.example"}},
         true},
        {"no host", {{"HTTP_ORIGIN", "http://cat.example"}}, true},
        {"behind a proxy",
         {{"HTTP_HOST", "10.0.0.11:8091"},
          {"HTTP_X_FORWARDED_HOST", "cat.example:8090"},
          {"HTTP_ORIGIN", "http://cat.example:8090"}},
         false},
        {"behind two proxies",
         {{"HTTP_HOST", "10.0.0.11:8091"},
          {"HTTP_X_FORWARDED_HOST", "front.example, cat.example"},
          {"HTTP_ORIGIN", "http://cat.example"}},
         false},
        {"another origin behind a proxy",
         {{"HTTP_HOST", "10.0.0.11:8091"},
          {"HTTP_X_FORWARDED_HOST", "cat.example"},
          {"HTTP_ORIGIN", "http://attacker.example"}},
         true},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(FromAnotherSite(c.Headers), c.Another) << c.Case;
}

} // namespace
} // namespace ombrel
