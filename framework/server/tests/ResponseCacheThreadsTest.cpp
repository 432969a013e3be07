// The response cache and the server cache used from many request threads at once.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/HttpServer.h>
#include <ombrel/ResponseCache.h>

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(ResponseCacheThreads, NamesStayDistinctAndBounded) {
    TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
    Root.WriteArchive();
    XApp().Run();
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

} // namespace
} // namespace ombrel
