// The response cache and the server cache used from many request threads at once.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpServer.h>

#include "ResponseCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Starts the application on Root.
void Start(TTestRoot& Root) {
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
    Root.WriteArchive();
    XApp().Run();
}

TEST(ResponseCacheThreads, NamesStayDistinctAndBounded) {
    TTestRoot Root;
    Start(Root);
    TResponseCache Cache;
    constexpr int Threads = 8, PerThread = 300;
    std::vector<std::vector<std::string>> Names(Threads);
    std::vector<std::thread> Workers;
    for (int t = 0; t < Threads; ++t)
        Workers.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                TFakeEcb f;
                f.Path = "/doc.html";
                f.Query = "t=" + std::to_string(t) + "&i=" + std::to_string(i % 150);
                TISAPIServerImplementation b(f.Refresh());
                THttpRequest Request(b);
                Names[t].push_back(Cache.GetRequestFileName(Request));
            }
        });
    for (auto& w : Workers)
        w.join();
    EXPECT_EQ(Cache.Count(), 1000u); // 1200 distinct keys, bounded
    // Names are made only while there is room; later keys reuse them: exactly 1000 names exist.
    std::set<std::string> Distinct;
    for (const auto& List : Names)
        Distinct.insert(List.begin(), List.end());
    EXPECT_EQ(Distinct.size(), 1000u);
    EXPECT_EQ(Distinct.count(InstanceGUID() + "_1000.cache"), 1u);
}

// A handler whose documents are kept in the server cache; each names its request.
class TKeptServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    double FileLifeTimeInCache() override { return 1; }
    void Execute() override { Response.Content = "document " + Request.GetURLParameterValue("d"); }
};

// More requests than cache names, from many threads: names change hands all the time, and
// every request is answered with its own document, from the cache or made anew.
TEST(ResponseCacheThreads, EveryRequestGetsItsOwnDocumentWhileNamesChangeHands) {
    TTestRoot Root;
    Start(Root);
    XApp().ValidateYarquenServerCache();
    RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
        return std::make_unique<TKeptServer>(q, r);
    });
    constexpr int Threads = 8, PerThread = 400;
    std::atomic<int> Wrong{0};
    std::vector<std::string> FirstWrong(Threads);
    std::vector<std::thread> Workers;
    for (int t = 0; t < Threads; ++t)
        Workers.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                const std::string Key = std::to_string(t * 1000 + i % 200);
                TFakeEcb f;
                f.Path = "/kept.html";
                f.Query = "d=" + Key;
                TISAPIServerImplementation b(f.Refresh());
                XApp().ProcessHttpRequest(b);
                if (f.Output != "document " + Key && Wrong++ == 0)
                    FirstWrong[t] = Key + " got \"" + f.Output.substr(0, 80) + "\"";
            }
        });
    for (auto& w : Workers)
        w.join();
    RegisterHttpServerClass(rkPage, nullptr);
    std::string Example;
    for (const std::string& Text : FirstWrong)
        Example += Text;
    EXPECT_EQ(Wrong, 0) << Example;
}

} // namespace
} // namespace ombrel
