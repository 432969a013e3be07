// The proxy allow-list, the forwarded query, the INI settings of the outgoing client and the
// request forwarder against a loopback service.
#include "FakeEcb.h"
#include "LoopbackHttpServer.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpClient.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/HttpStream.h>
#include <ombrel/server/ProxyHttpRequest.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/server/SoapDocument.h>
#include <ombrel/server/URLEncoding.h>

#include "HttpDecompression.h"
#include "ProxyServers.h"
#include "ProxyTargets.h"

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

TEST(ProxyTargets, OneNormalFormIsCheckedAndFetched) {
    struct TCase {
        const char* Url;
        const char* Normal; // null: refused
    } Cases[] = {
        {"HTTP://Shop:81/api/../admin", "http://shop:81/admin"},
        {"http://h/api/./v1/%2e%2E/call", "http://h/api/call"},
        {"http://h/a/b/..", "http://h/a/"},
        {"http://h/../../x", "http://h/x"},
        {"http://h/%7euser/%41%2D%5f", "http://h/~user/A-_"},
        {"http://h/a%3fb%2a", "http://h/a%3Fb%2A"},
        {"http://h/x?a=../b&c=%2F", "http://h/x?a=../b&c=%2F"},
        {"http://h:80", "http://h:80"},
        {"https://[::1]:8443/.hidden/./x", "https://[::1]:8443/.hidden/x"},
        {"http://h/a%2fb", nullptr},
        {"http://h/a%2Fb", nullptr},
        {"http://h/a%5cb", nullptr},
        {"http://h/a\\b", nullptr},
        {"http://h/%zz", nullptr},
        {"http://h/%4", nullptr},
        {"http://user:pw@h/", nullptr},
        {"http://h/#top", nullptr},
        {"http://h/a b", nullptr},
        {"http://h/a\r\nX: y", nullptr},
        {"ftp://h/", nullptr},
        {"h/x", nullptr},
        {"http:///x", nullptr},
        {"http://h\"/x", nullptr},
    };
    for (const auto& c : Cases) {
        if (c.Normal)
            EXPECT_EQ(NormalizeProxyTarget(c.Url), c.Normal) << c.Url;
        else
            EXPECT_THROW(NormalizeProxyTarget(c.Url), EProxyTargetRefused) << c.Url;
    }
    // The prefix is compared with the target as the client sends it.
    const std::vector<std::string> Api{"http://h/api/"};
    for (const char* Out : {"http://h/api/../admin", "http://h/api/%2e%2e/admin", "http://h/api/.%2E/admin",
                            "http://h/api/..%2fadmin", "http://h/api/..\\admin", "http://h/api/x#/../../admin"})
        EXPECT_FALSE(ProxyTargetAllowed(Api, Out)) << Out;
    for (const char* In : {"http://H/api/x", "http://h/api/./x", "http://h/other/../api/x", "http://h/%61pi/x"})
        EXPECT_TRUE(ProxyTargetAllowed(Api, In)) << In;
}

TEST(ProxyTargets, CatalogueReadsTheListAndClientSettingsFromTheIniFile) {
    THttpClientSettings Saved = GetHttpClientSettings();
    TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.WriteArchive();
    Root.WriteFile("Ombrel.ini", "[ProxyTargets]\nIdentity=https://id.example/services/\nLocal=http://127.0.0.1:9\n"
                                 "[HttpClient]\nReadTimeout=1500\nCAFile=/etc/test-ca.pem\nMaxReplySize=2000000\n"
                                 "MaxIdleConnections=4\n");
    Catalog().Initialize();
    EXPECT_EQ(Catalog().ProxyTargets, (std::vector<std::string>{"https://id.example/services/", "http://127.0.0.1:9"}));
    THttpClientSettings s = GetHttpClientSettings();
    EXPECT_EQ(s.ReadTimeout, 1500);
    EXPECT_EQ(s.ConnectTimeout, 10000);
    EXPECT_EQ(s.CAFile, "/etc/test-ca.pem");
    EXPECT_EQ(s.MaxReplySize, 2000000);
    EXPECT_EQ(s.MaxIdleConnections, 4);
    EXPECT_EQ(THttpClientSettings().MaxReplySize, 32 * 1024 * 1024);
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

// A service URL naming a host (and maybe a path) must keep the forwarded target inside a listed
// prefix once its dot segments are resolved, as full URLs must: the listed host alone admits
// nothing outside the prefix.
TEST(ProxyHttpRequest, TheTargetStaysInsideTheListedPrefix) {
    TTestRoot Root;
    TLoopbackHttpServer Service([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "ok"); });
    std::string Host = "127.0.0.1:" + std::to_string(Service.Port());
    Catalog().ProxyTargets = {Service.Url("/api/")};
    for (const std::string& Refused :
         {Host, Host + "/admin", Host + "/api/../../admin", Host + "/api/../admin", Host + "/api/%2e%2e/admin",
          Host + "/api/.%2E/%2E%2E/admin", Host + "/api/..%2Fadmin", Host + "/api/..%5Cadmin",
          Host + "/api\\..\\..\\admin", Host + "/api/x/../../admin", Host + "/apix"}) {
        THandlerFixture f("/app.js", "cls=cpxy&ServiceURL=" + encodeURIComponent(Refused));
        EXPECT_THROW(TProxyHttpRequest::Run(*f.Handler, "xcode", "GET", ""), EProxyTargetRefused) << Refused;
    }
    EXPECT_TRUE(Service.Requests().empty());
    for (const std::string& Allowed : {Host + "/api", Host + "/api/v1/%2e%2e", Host + "/other/../api"}) {
        THandlerFixture f("/app.js", "cls=cpxy&ServiceURL=" + encodeURIComponent(Allowed));
        TProxyHttpRequest::Run(*f.Handler, "xcode", "GET", "");
        EXPECT_EQ(f.Response->Content, "ok") << Allowed;
    }
    auto Arrived = Service.Requests();
    ASSERT_EQ(Arrived.size(), 3u);
    for (const auto& In : Arrived)
        EXPECT_EQ(In.Head.rfind("GET /api/app.js?cls=xcode HTTP/1.1\r\n", 0), 0u) << In.Head;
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

TEST(HttpRequestLines, WithLineBreaksAreNeverSent) {
    TLoopbackHttpServer Service([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "ok"); });
    for (const std::string& Line :
         {std::string("X-Action: a\r\nX-Injected: 1"), std::string("X-Action: a\nX-Injected: 1"),
          std::string("X-Action: a\rb"), std::string("X-Action: a\0b", 13),
          std::string("X-Action: a\r\n\r\nGET /admin HTTP/1.1")})
        EXPECT_THROW(HttpSendRequest("POST", Service.Url("/"), {Line}, "body"), EHttpClientError) << Line;
    EXPECT_THROW(HttpSendRequest("GET", Service.Url("/x\r\nX-Injected: 1"), {}, ""), EHttpClientError);
    EXPECT_THROW(HttpSendRequest("GET\r\nX: 1", Service.Url("/"), {}, ""), EHttpClientError);
    EXPECT_TRUE(Service.Requests().empty());
    EXPECT_EQ(HttpSendRequest("POST", Service.Url("/"), {"X-Action: a b"}, "body").Body, "ok");
}

// The SOAP and JSON proxies through the application's dispatch, against a loopback service
// that records what arrives.
struct ProxyHandlers : ::testing::Test {
    TTestRoot Root;
    std::string Answer = TLoopbackHttpServer::Reply(200, "<?xml version=\"1.0\"?><r/>");
    TLoopbackHttpServer Service{[this](const TReceivedRequest&) { return Answer; }};
    THttpClientSettings Saved = GetHttpClientSettings();

    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteArchive();
        XApp().Run();
        RegisterServerCore();
        Catalog().ProxyTargets = {Service.Url("/api/")};
    }
    void TearDown() override { SetHttpClientSettings(Saved); }

    TServed Post(const std::string& Cls, const std::string& ServiceURL, const std::string& Extra = "") {
        TFakeEcb f;
        f.Method = "POST";
        f.Path = "/svc";
        f.Query = "cls=" + Cls + "&ServiceURL=" + encodeURIComponent(ServiceURL) + Extra;
        f.Body = "<request/>";
        f.Preload = f.Body.size();
        f.Variables["CONTENT_LENGTH"] = std::to_string(f.Body.size());
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return {f.Status, f.Headers, f.Output};
    }
    static std::string FaultText(const TServed& r) {
        TSoapDocument Reply;
        Reply.SetValue(r.Body);
        return Reply.HasFault() ? Reply.FaultString()->ElementData() : "<no fault>";
    }
    static std::string Gzip(const std::string& Text) {
        THttpStream Stream;
        Stream.WriteString(Text);
        EXPECT_TRUE(Stream.Compress("gzip"));
        return std::string(reinterpret_cast<const char*>(Stream.Buffer()), static_cast<std::size_t>(Stream.Size()));
    }
};

TEST_F(ProxyHandlers, DotSegmentsNeverLeaveTheAllowedPrefix) {
    for (const char* Path : {"/api/../admin", "/api/%2e%2e/admin", "/api/.%2E/admin", "/api/..%2Fadmin",
                             "/api/..\\admin", "/api/x/../../admin", "/api/x#/../../admin"}) {
        for (const char* Cls : {"spxy", "jpxy"}) {
            TServed r = Post(Cls, Service.Url(Path));
            EXPECT_EQ(r.Header("Cache-Control"), "no-store") << Cls << Path;
            EXPECT_NE(r.Body.find("is not allowed"), std::string::npos) << Cls << Path << ": " << r.Body;
        }
    }
    EXPECT_TRUE(Service.Requests().empty());

    // An allowed target arrives exactly in the form that was checked.
    TServed r = Post("spxy", Service.Url("/api/./v1/%2e%2e/c%61ll"));
    EXPECT_EQ(FaultText(r), "<no fault>") << r.Body;
    ASSERT_EQ(Service.Requests().size(), 1u);
    EXPECT_EQ(Service.Requests()[0].Head.rfind("POST /api/call HTTP/1.1\r\n", 0), 0u) << Service.Requests()[0].Head;
}

TEST_F(ProxyHandlers, ForwardedHeaderValuesWithLineBreaksAreRefused) {
    for (const char* Action : {"urn%3Aa%0D%0AX-Injected%3A%201", "urn%3Aa%0AX-Injected%3A%201", "urn%3Aa%00b"}) {
        TServed r = Post("spxy", Service.Url("/api/call"), std::string("&soapaction=") + Action);
        EXPECT_EQ(r.Status, "200 OK") << Action;
        EXPECT_NE(FaultText(r).find("holds CR, LF or NUL"), std::string::npos) << Action << ": " << r.Body;
        EXPECT_EQ(r.Header("Cache-Control"), "no-store");
    }
    EXPECT_TRUE(Service.Requests().empty());
    // The log names the action with its line breaks escaped.
    EXPECT_NE(Root.Capture->Text().find("|_SOAP ACTION    : urn:a\\r\\nX-Injected: 1"), std::string::npos)
        << Root.Capture->Text();
}

TEST_F(ProxyHandlers, RepliesLargerThanTheCapEndInTheProxysError) {
    THttpClientSettings Small = Saved;
    Small.MaxReplySize = 1024 * 1024;
    SetHttpClientSettings(Small);
    std::string Target = Service.Url("/api/call");

    // Under the cap, inflated and plain.
    Answer = TLoopbackHttpServer::Reply(200, Gzip("<?xml version=\"1.0\"?><r>" + std::string(500000, 'a') + "</r>"),
                                        "Content-Encoding: gzip\r\n");
    TServed Small1 = Post("spxy", Target);
    EXPECT_EQ(FaultText(Small1), "<no fault>");
    EXPECT_GT(Small1.Body.size(), 500000u);

    // 16 MiB of zeros in some 16 KiB of gzip, and a plain 2 MiB reply.
    Answer = TLoopbackHttpServer::Reply(200, Gzip(std::string(16 * 1024 * 1024, '0')), "Content-Encoding: gzip\r\n");
    TServed Bomb = Post("spxy", Target);
    EXPECT_NE(FaultText(Bomb).find("inflates to more than 1048576 bytes"), std::string::npos)
        << Bomb.Body.substr(0, 300);
    EXPECT_LT(Bomb.Body.size(), 4096u);
    EXPECT_EQ(Bomb.Header("Cache-Control"), "no-store");

    Answer = TLoopbackHttpServer::Reply(200, std::string(2 * 1024 * 1024, 'p'));
    for (const char* Cls : {"spxy", "jpxy"}) {
        TServed Plain = Post(Cls, Target);
        EXPECT_NE(Plain.Body.find("larger than 1048576 bytes"), std::string::npos) << Cls << Plain.Body.substr(0, 300);
        EXPECT_LT(Plain.Body.size(), 4096u) << Cls;
    }
}

TEST(HttpDecompression, InflatingStopsAtTheLimit) {
    std::string Text(300000, 'z');
    for (const char* Encoding : {"gzip", "deflate", "z-deflate"}) {
        THttpStream Stream;
        Stream.WriteString(Text);
        ASSERT_TRUE(Stream.Compress(Encoding));
        std::string Packed(reinterpret_cast<const char*>(Stream.Buffer()), static_cast<std::size_t>(Stream.Size()));
        auto Inflate = [&](std::size_t Limit) {
            return std::string_view(Encoding) == "gzip" ? GZipDecompress(Packed, Limit)
                                                        : ZDecompressHTTPReply(Packed, Limit);
        };
        EXPECT_EQ(Inflate(Text.size()), Text) << Encoding;
        EXPECT_THROW(Inflate(Text.size() - 1), EDecompressionError) << Encoding;
    }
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
