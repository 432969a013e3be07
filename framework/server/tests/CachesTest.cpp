// Response cache names (bounded, least recently used reused), the server-side document cache
// in the handler sequence, and the masking of the HTTP monitor record.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/server/HttpMonitor.h>
#include <ombrel/server/HttpServer.h>

#include "ResponseCache.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

struct Caches : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.WriteArchive();
        XApp().Run();
    }
};

std::string FileNameOf(TResponseCache& Cache, const std::string& Path, const std::string& Query) {
    TFakeEcb f;
    f.Path = Path;
    f.Query = Query;
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    return Cache.GetRequestFileName(Request);
}

TEST_F(Caches, ResponseCacheNamesAreBoundedAndReused) {
    TResponseCache Cache;
    std::string First = FileNameOf(Cache, "/doc.html", "a=1&sid=5");
    EXPECT_EQ(First, InstanceGUID() + "_1.cache");
    // Parameters that do not change the content share the name.
    EXPECT_EQ(FileNameOf(Cache, "/doc.html", "a=1&SID=6&cls=x"), First);
    EXPECT_NE(FileNameOf(Cache, "/doc.html", "a=2"), First);
    for (int i = 3; i <= 1000; ++i)
        FileNameOf(Cache, "/doc.html", "n=" + std::to_string(i));
    EXPECT_EQ(Cache.Count(), 1000u);
    FileNameOf(Cache, "/doc.html", "a=1"); // now the most recently used
    // A new key takes the name of the least recently used one ("a=2").
    EXPECT_EQ(FileNameOf(Cache, "/other.html", ""), InstanceGUID() + "_2.cache");
    EXPECT_EQ(Cache.Count(), 1000u);
    EXPECT_EQ(FileNameOf(Cache, "/doc.html", "a=1"), First);
    // The dropped key gets a name again, the next least recently used one.
    EXPECT_EQ(FileNameOf(Cache, "/doc.html", "a=2"), InstanceGUID() + "_3.cache");
}

// A handler whose documents live a day in the server cache; counts its executions.
class TCachedServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    static inline int Executions = 0;
    double FileLifeTimeInCache() override { return 1; }
    void Execute() override {
        ++Executions;
        Response.Content = "document " + Request.GetURLParameterValue("d");
    }
};

// Page requests answered by TCachedServer.
struct CachedPages : Caches {
    void SetUp() override {
        Caches::SetUp();
        XApp().ValidateYarquenServerCache();
        RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
            return std::make_unique<TCachedServer>(q, r);
        });
        TCachedServer::Executions = 0;
    }
    void TearDown() override { RegisterHttpServerClass(rkPage, nullptr); }
    static std::string Serve(const std::string& Query) {
        TFakeEcb f;
        f.Path = "/cached.html";
        f.Query = Query;
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return f.Output;
    }
};

TEST_F(CachedPages, ServerCacheServesTheSavedDocument) {
    EXPECT_EQ(Serve("d=1"), "document 1");
    EXPECT_EQ(Serve("d=1&sid=2"), "document 1");
    EXPECT_EQ(TCachedServer::Executions, 1);
    EXPECT_EQ(Serve("d=2"), "document 2");
    EXPECT_EQ(TCachedServer::Executions, 2);
}

TEST_F(CachedPages, ARequestTakingOverACacheNameGetsItsOwnDocument) {
    // The first requests give every name a saved document; each later one takes over the name
    // of the least recently used request, whose file still holds that request's document.
    const int Requests = 2 * static_cast<int>(TResponseCache::MaxEntries);
    int Wrong = 0;
    std::string FirstWrong;
    for (int d = 1; d <= Requests; ++d) {
        const std::string Served = Serve("d=" + std::to_string(d));
        if (Served != "document " + std::to_string(d) && Wrong++ == 0)
            FirstWrong = "d=" + std::to_string(d) + " got \"" + Served + "\"";
    }
    EXPECT_EQ(Wrong, 0) << FirstWrong;
    EXPECT_EQ(TCachedServer::Executions, Requests);
    // The latest requests are still answered from the cache.
    EXPECT_EQ(Serve("d=" + std::to_string(Requests)), "document " + std::to_string(Requests));
    EXPECT_EQ(TCachedServer::Executions, Requests);
}

// A cached handler that, right after its cache file name is looked up, lets other requests
// take over every name, as other threads may while it writes its document.
class TOvertakenServer : public TCachedServer {
public:
    using TCachedServer::TCachedServer;
    static inline bool Overtake = false;
    std::string FileNameInCache() override {
        std::string Name = TCachedServer::FileNameInCache();
        if (Overtake && Response.Content == "document late") {
            Overtake = false;
            for (std::size_t i = 0; i < TResponseCache::MaxEntries; ++i)
                FileNameOf(ResponseCache(), "/cached.html", "d=taker" + std::to_string(i));
        }
        return Name;
    }
};

TEST_F(CachedPages, ALateWriteNeverLandsInTheFileOfTheKeyThatTookItsName) {
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TOvertakenServer>(q, r);
    });
    TOvertakenServer::Overtake = true;
    EXPECT_EQ(Serve("d=late"), "document late");
    EXPECT_FALSE(TOvertakenServer::Overtake) << "the handler's names were taken over";
    // Each request that took a name over is answered with its own document (the latest first:
    // it holds the late handler's name, and no request takes a name over meanwhile).
    for (std::size_t i = TResponseCache::MaxEntries; i-- > 0;) {
        const std::string Key = "taker" + std::to_string(i);
        ASSERT_EQ(Serve("d=" + Key), "document " + Key);
    }
}

// A handler whose document browsers may keep, last changed at 08:00:00.6 on 14 December 2026.
class TDatedServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    static TDateTime Changed() { return StrToDateTime("Mon, 14 Dec 2026 08:00:00 GMT") + 0.6 / 86400; }
    TBrowserCacheStyle GetProperty_BrowserCacheStyle() override { return ccPrivate; }
    TDateTime GetProperty_LastModifiedDate() override { return Changed(); }
    void Execute() override { Response.Content = "dated"; }
};

TEST_F(Caches, ABrowsersCopyIsFreshWhenChangedNoLaterThanItsWholeSecond) {
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TDatedServer>(q, r);
    });
    const struct {
        const char* Since;
        const char* Status;
    } Cases[] = {
        {"Mon, 14 Dec 2026 08:00:00 GMT", "304"}, // the date this handler writes
        {"Mon, 14 Dec 2026 09:00:00 GMT", "304"},
        {"Mon, 14 Dec 2026 07:59:59 GMT", "200"},
        {"", "200"},
        // Dates a browser garbled ask for the whole document.
        {"yesterday", "200"},
        {"Mon, 99 Foo 2026 25:61:61 GMT", "200"},
        {"Mon, GMT", "200"},
        {", GMT", "200"},
        {"Mon, 14 Dec 99999999999999999999 08:00:00 GMT", "200"},
        {"Mon, 14 Dec 2026 99999999999999999999:00:00 GMT", "200"},
    };
    for (const auto& C : Cases) {
        TFakeEcb f;
        f.Path = "/dated.html";
        if (*C.Since)
            f.Variables["HTTP_IF_MODIFIED_SINCE"] = C.Since;
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        EXPECT_EQ(f.Status.substr(0, 3), C.Status) << C.Since << "\n" << f.Headers << f.Output;
        EXPECT_EQ(f.Output, *C.Status == '2' ? "dated" : "") << C.Since;
        EXPECT_NE(f.Headers.find("Last-Modified: Mon, 14 Dec 2026 08:00:00 GMT"), std::string::npos) << C.Since << "\n"
                                                                                                     << f.Headers;
    }
    RegisterHttpServerClass(rkPage, nullptr);
}

// A handler whose document was last changed at At.
class TChangedAtServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    static inline TDateTime At = 0;
    TBrowserCacheStyle GetProperty_BrowserCacheStyle() override { return ccPrivate; }
    TDateTime GetProperty_LastModifiedDate() override { return At; }
    void Execute() override { Response.Content = "dated"; }
};

TEST_F(Caches, LastModifiedNamesTheSecondOfEveryDateInTurn) {
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TChangedAtServer>(q, r);
    });
    const TDateTime Day = StrToDateTime("Mon, 14 Dec 2026 00:00:00 GMT");
    const double Second = 1.0 / 86400;
    // One thread in turn: repeated seconds, milliseconds that round up to the next second or
    // day, a step back, another day at the same time, and the first day of the calendar.
    const TDateTime Dates[] = {Day + 0.6 * Second,        Day + 0.9 * Second,        Day + 0.9996 * Second,
                               Day + 1.2 * Second,        Day + 0.1 * Second,        Day + 1 + 0.1 * Second,
                               Day + 1 - 0.0004 * Second, Day + 1 - 0.0004 * Second, 0,
                               Day + 86399.5 * Second};
    for (TDateTime At : Dates) {
        TChangedAtServer::At = At;
        TFakeEcb f;
        f.Path = "/dated.html";
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        const std::string Expected = "Last-Modified: " + FormatDateTime("ddd, dd mmm yyyy hh:nn:ss \"GMT\"", At);
        EXPECT_NE(f.Headers.find(Expected + "\r\n"), std::string::npos) << Expected << "\n" << f.Headers;
    }
    RegisterHttpServerClass(rkPage, nullptr);
}

TEST_F(Caches, MonitorRecordMasksSecrets) {
    TFakeEcb f;
    f.Method = "POST";
    f.Query = "cls=json&jsonmethod=UserLogin";
    f.Body = "{\"Password\":\"secret\"}";
    f.Preload = 100;
    f.Variables = {{"HTTP_COOKIE", "sid=abc"}, {"HTTP_AUTHORIZATION", "Basic dXNlcjpwYXNz"}, {"HTTP_HOST", "h"}};
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    THttpResponse Response(b);
    Response.Content = "{\"ok\":\"1\"}";
    std::string Record = HttpMonitorRecord(Request, Response, false);
    EXPECT_EQ(Record.find("abc"), std::string::npos);
    EXPECT_EQ(Record.find("dXNlcjpwYXNz"), std::string::npos);
    EXPECT_EQ(Record.find("secret"), std::string::npos);
    EXPECT_NE(Record.find("\"REQ_Cookie\": [masked]"), std::string::npos) << Record;
    EXPECT_NE(Record.find("\"REQ_Query\": http://h/?cls=json&jsonmethod=UserLogin"), std::string::npos) << Record;
    EXPECT_EQ(Record.substr(Record.size() - 22), "[masked]@@@@{\"ok\":\"1\"}");
    std::string Headers = HttpMonitorRecord(Request, Response, true);
    EXPECT_EQ(Headers.substr(Headers.size() - 33), "[Request BODY]@@@@[Response BODY]");
    EXPECT_TRUE(IsSignInMethod("SignInUser"));
    EXPECT_FALSE(IsSignInMethod("DummyWebMethod"));
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

TEST_F(Caches, FileSentAfterTheBodyInBlocks) {
    std::string Data(250000, 'f');
    Root.WriteFile("download.bin", Data);
    Root.WriteFile("empty.bin", "");
    Catalog().UseCompression = true;
    TFakeEcb f;
    f.Variables["HTTP_ACCEPT_ENCODING"] = "gzip";
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    {
        THttpResponse Response(b);
        Response.Content = "head:";
        Response.SetFileToTransmit((Root.Dir / "download.bin").string());
        Response.ComposeResponse(Request);
    }
    EXPECT_EQ(f.Output, "head:" + Data); // never compressed
    EXPECT_NE(f.Headers.find("Content-Length: 250005"), std::string::npos) << f.Headers;
    EXPECT_EQ(f.Headers.find("Content-Encoding"), std::string::npos);

    TFakeEcb e;
    TISAPIServerImplementation eb(e.Refresh());
    THttpResponse Empty(eb);
    Empty.SetFileToTransmit((Root.Dir / "empty.bin").string());
    Empty.ComposeResponse(Request);
    EXPECT_EQ(e.Output, "");
    EXPECT_THROW(Empty.SetFileToTransmit((Root.Dir / "missing.bin").string()), Exception);
}

TEST_F(Caches, HTMLHeadProceduresRunInOrder) {
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    THttpResponse Response(b);
    CallRegisteredPrintHTMLHeaderProcs(Response); // none yet
    RegisterPrintHTMLHeaderProc([](THttpResponse& r) { r.Content += "<a>"; });
    RegisterPrintHTMLHeaderProc([](THttpResponse& r) { r.Content += "<b>"; });
    CallRegisteredPrintHTMLHeaderProcs(Response);
    EXPECT_EQ(Response.Content, "<a><b>");
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

TEST_F(Caches, FlushStreamsTheBodyInParts) {
    Catalog().UseCompression = true;
    TFakeEcb f;
    f.Variables["HTTP_ACCEPT_ENCODING"] = "gzip";
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    THttpResponse Response(b);
    Response.Content = "part one;";
    Response.Flush(Request);
    Response.Content = "part two";
    Response.Flush(Request);
    Response.ComposeResponse(Request);
    EXPECT_EQ(f.HeaderCalls, 1);
    EXPECT_TRUE(f.Flushed);
    EXPECT_EQ(f.Output, "part one;part two"); // streamed parts are not compressed
    EXPECT_EQ(f.Headers.find("Content-Length"), std::string::npos) << f.Headers;
    EXPECT_EQ(f.Headers.find("Content-Encoding"), std::string::npos) << f.Headers;
}

} // namespace
} // namespace ombrel
