// The form and report handlers' base drives the server cache by the catalogue data's lifetime:
// a document kept for a while is served again from the cache, others are made anew each time.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include "handlers/WebDocumentServer.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// A document handler whose catalogue data is the form the URL names (when catalogued); each run
// writes its own number.
class TNumberedServer : public TWebDocumentServer {
public:
    // The lookup uses the document name from the URL, so a test controls caching through the
    // catalogue entry of that name alone. Serving "/cached.html" finds the entry "cached" and its
    // LifeTimeInServerCache.
    TNumberedServer(THttpRequest& ARequest, THttpResponse& AResponse) : TWebDocumentServer(ARequest, AResponse) {
        CatalogData = Catalog().GetProperty_FormData(ARequest.UrlDocumentName());
    }
    // The count is never set back, so two replies differ whenever Execute ran for both of them,
    // and equal replies mean that the second came from the cache.
    static inline int Runs = 0;
    void Execute() override { Response.Content = "run " + std::to_string(++Runs); }
};

struct DocumentServerCache : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        // Both records go in before WriteArchive, and the archive is written before the
        // application runs on it.
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.WriteArchive();
        XApp().Run();
        XApp().ValidateYarquenServerCache();
        RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
            return std::make_unique<TNumberedServer>(q, r);
        });
    }
    // The registration is made through a free function and would outlast the fixture, so the null
    // factory takes the test's handler out again.
    void TearDown() override { RegisterHttpServerClass(rkPage, nullptr); }
    // Each call builds its own request block and server implementation, so what a second call
    // shares with the first is the application's state, the cache included.
    static std::string Serve(const std::string& Path) {
        TFakeEcb f;
        f.Path = Path;
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return f.Output;
    }
};

TEST_F(DocumentServerCache, TheCatalogueLifetimeDecidesWhetherTheCachedDocumentIsServed) {
    const struct {
        const char* Title;
        bool Catalogued;
        std::int32_t Seconds;
        const char* Name;
        bool Cached;
    } Cases[] = {
        {"an hour", true, 3600, "cached", true},
        {"no lifetime", true, 0, "fresh", false},
        {"a negative lifetime", true, -5, "negative", false},
        {"the blank document", true, 3600, "_blank", false},
        {"no catalogue data", false, 3600, "loose", false},
    };
    // The names differ from case to case, so a document cached for one case cannot answer for
    // another.
    for (const auto& C : Cases) {
        const std::string Path = "/" + std::string(C.Name) + ".html";
        if (C.Catalogued)
            Catalog().AddForm(C.Name).LifeTimeInServerCache = C.Seconds;
        const std::string First = Serve(Path);
        const std::string Second = Serve(Path);
        // If this test makes the first runs, "cached" gives run 1 twice, while "fresh" gives run 2
        // and then run 3.
        EXPECT_EQ(First != Second, !C.Cached) << C.Title << ": " << First << " then " << Second;
    }
}

TEST_F(DocumentServerCache, LifetimesAreDays) {
    TFormData& Data = Catalog().AddForm("cached");
    // The catalogue holds seconds: 43200 of the day's 86400 make 0.5.
    Data.LifeTimeInServerCache = 43200;
    TFakeEcb f;
    f.Path = "/cached.html";
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    THttpResponse Response(b);
    TNumberedServer Server(Request, Response);
    EXPECT_DOUBLE_EQ(Server.FileLifeTimeInCache(), 0.5);
    // A negative value comes back as it stands, -7 and not -7/86400, so its sign still tells the
    // caller that it is no lifetime.
    Data.LifeTimeInServerCache = -7;
    EXPECT_DOUBLE_EQ(Server.FileLifeTimeInCache(), -7);
}

} // namespace
} // namespace ombrel
