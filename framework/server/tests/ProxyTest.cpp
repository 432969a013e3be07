// The proxy allow-list, the forwarded query, the INI settings of the outgoing client and the
// request forwarder against a loopback service.
#include "FakeEcb.h"
#include "LoopbackHttpServer.h"
#include "ServerTestSupport.h"

#include <ombrel/HttpClient.h>
#include <ombrel/HttpServer.h>
#include <ombrel/ProxyHttpRequest.h>
#include <ombrel/ProxyServers.h>
#include <ombrel/ProxyTargets.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

const std::vector<std::string> cPrefixes{"http://127.0.0.1:8080", "https://id.example/services/", "http://Shop:81/"};

TEST(ProxyTargets, OnlyListedPrefixesPass) {
    struct TCase {
        const char* Url;
        bool Allowed;
    } Cases[] = {
        {"http://127.0.0.1:8080", true},
        {"http://127.0.0.1:8080/?cls=soap", true},
        {"http://127.0.0.1:8080?cls=soap", true},
        {"http://127.0.0.1:80801/", false},
        {"http://127.0.0.1:8080@evil.example/", false},
        {"http://127.0.0.1:8080.evil.example/", false},
        {"https://id.example/services/login", true},
        {"https://id.example/servicesX", false},
        {"https://id.example/other", false},
        {"http://id.example/services/login", false},
        {"http://Shop:81/x", true},
        {"http://elsewhere/", false},
        {"", false},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ProxyTargetAllowed(cPrefixes, c.Url), c.Allowed) << c.Url;
    EXPECT_FALSE(ProxyTargetAllowed({}, "http://127.0.0.1:8080/"));
}

TEST(ProxyTargets, HostAndPortOfAListedPrefix) {
    struct TCase {
        const char* Host;
        bool Allowed;
    } Cases[] = {
        {"127.0.0.1:8080", true}, {"shop:81", true},           {"id.example", true}, {"127.0.0.1", false},
        {"127.0.0.1:808", false}, {"127.0.0.1:8080/x", false}, {"evil:80", false},   {"", false},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ProxyHostAllowed(cPrefixes, c.Host), c.Allowed) << c.Host;
}

TEST(ProxyTargets, CatalogueReadsTheListAndClientSettingsFromTheIniFile) {
    THttpClientSettings Saved = GetHttpClientSettings();
    TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.WriteArchive();
    Root.WriteFile("Ombrel.ini", "[ProxyTargets]\nIdentity=https://id.example/services/\nLocal=http://127.0.0.1:9\n"
                                 "[HttpClient]\nReadTimeout=1500\nCAFile=/etc/test-ca.pem\n");
    Catalog().Initialize();
    EXPECT_EQ(Catalog().ProxyTargets, (std::vector<std::string>{"https://id.example/services/", "http://127.0.0.1:9"}));
    THttpClientSettings s = GetHttpClientSettings();
    EXPECT_EQ(s.ReadTimeout, 1500);
    EXPECT_EQ(s.ConnectTimeout, 10000);
    EXPECT_EQ(s.CAFile, "/etc/test-ca.pem");
    SetHttpClientSettings(Saved);
}

TEST(ProxyHttpRequest, ForwardedQuery) {
    struct TCase {
        const char* Query;
        const char* Cls;
        bool Debug;
        const char* Expected;
    } Cases[] = {
        {"ServiceURL=h:1&cls=cpxy&a=x y&b=1", "xcode", false, "?cls=xcode&a=x%20y&b=1"},
        {"serviceurl=h:1&a=&b=c=d", "xform", false, "?a=&b=c%3Dd&cls=xform"},
        {"  a=1&\"q=say \"\"hi\"\"\"&z", "upl", false, "?a=1&q=say%20%22hi%22&z=&cls=upl"},
        {"a=1", "xcode", true, "?a=1&cls=xcode&dbg=true"},
        {"a=1&ServiceURL=h", "", false, ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(TProxyHttpRequest::ForwardedQuery(c.Query, c.Cls, c.Debug), c.Expected) << c.Query;
}

// A handler over a fake control block, for the forwarder to write into.
struct THandlerFixture {
    TFakeEcb Ecb;
    std::unique_ptr<TISAPIServerImplementation> Binding;
    std::unique_ptr<THttpRequest> Request;
    std::unique_ptr<THttpResponse> Response;
    std::unique_ptr<THttpServer> Handler;

    THandlerFixture(const std::string& Path, const std::string& Query) {
        Ecb.Path = Path;
        Ecb.Url = Path;
        Ecb.Query = Query;
        Binding = std::make_unique<TISAPIServerImplementation>(Ecb.Refresh());
        Request = std::make_unique<THttpRequest>(*Binding);
        Response = std::make_unique<THttpResponse>(*Binding);
        Handler = std::make_unique<THttpServer>(*Request, *Response);
    }
};

TEST(ProxyHttpRequest, ForwardsToAnAllowedServiceOnly) {
    TTestRoot Root;
    TLoopbackHttpServer Service([](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(200, "compressed bytes", "Content-Encoding: gzip\r\n");
    });
    std::string Host = "127.0.0.1:" + std::to_string(Service.Port());
    {
        THandlerFixture f("/scripts/app.js", "cls=cpxy&ServiceURL=" + Host + "&v=a%20b");
        EXPECT_THROW(TProxyHttpRequest::Run(*f.Handler, "xcode", "GET", ""), EProxyTargetRefused);
        EXPECT_TRUE(Service.Requests().empty());
    }
    Catalog().ProxyTargets = {"http://" + Host};
    THandlerFixture f("/scripts/app.js", "cls=cpxy&ServiceURL=" + Host + "&v=a%20b");
    TProxyHttpRequest::Run(*f.Handler, "xcode", "POST", "payload", "text/plain");
    ASSERT_EQ(Service.Requests().size(), 1u);
    TReceivedRequest In = Service.Requests()[0];
    EXPECT_EQ(In.Head.rfind("POST /scripts/app.js?cls=xcode&v=a%20b HTTP/1.1\r\n", 0), 0u) << In.Head;
    EXPECT_TRUE(In.HasHeaderLine("Content-Type: text/plain"));
    EXPECT_EQ(In.Body, "payload");
    EXPECT_EQ(f.Response->Content, "compressed bytes");
    EXPECT_TRUE(f.Response->BlockCompression);
    EXPECT_NE(std::find(f.Response->HeaderLines.begin(), f.Response->HeaderLines.end(), "Content-Encoding: gzip"),
              f.Response->HeaderLines.end());
}

TEST(ProxyHttpRequest, UnreachableServiceRaisesAndLogs) {
    TTestRoot Root;
    int Port;
    {
        TLoopbackHttpServer Gone([](const TReceivedRequest&) { return std::string(); });
        Port = Gone.Port();
    }
    std::string Host = "127.0.0.1:" + std::to_string(Port);
    Catalog().ProxyTargets = {"http://" + Host + "/"};
    THandlerFixture f("/x", "ServiceURL=" + Host);
    try {
        TProxyHttpRequest::Run(*f.Handler, "", "GET", "");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "HttpProxy: Error (0).");
    }
    EXPECT_NE(Root.Capture->Text().find("HttpProxy: Error ("), std::string::npos) << Root.Capture->Text();
    EXPECT_NE(Root.Capture->Text().find("Request Url is \"http://" + Host + "/x\""), std::string::npos);
}

TEST(ProxyServers, SSLVersionNames) {
    EXPECT_EQ(SSLVersionFromText("LVSSLV2"), lvSSLv2);
    EXPECT_EQ(SSLVersionFromText("lvSSLv23"), lvSSLv23);
    EXPECT_EQ(SSLVersionFromText("lvTLSv1"), lvTLSv1);
    EXPECT_EQ(SSLVersionFromText("lvSSLv3"), lvSSLv3);
    EXPECT_EQ(SSLVersionFromText(""), lvSSLv3);
    EXPECT_EQ(SSLVersionFromText("TLS1.3"), lvSSLv3);
}

} // namespace
} // namespace ombrel
