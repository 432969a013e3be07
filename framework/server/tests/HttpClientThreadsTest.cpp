// The outgoing client used from several threads at once: each thread keeps its own connection.
#include "LoopbackHttpServer.h"

#include <ombrel/HttpClient.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

TEST(HttpClientThreads, EachThreadReusesItsOwnConnection) {
    TLoopbackHttpServer Server([](const TReceivedRequest& r) { return TLoopbackHttpServer::Reply(200, r.Body); });
    constexpr int cThreads = 4, cCalls = 5;
    std::atomic<int> Good{0};
    std::vector<std::thread> Threads;
    for (int t = 0; t < cThreads; ++t)
        Threads.emplace_back([&, t] {
            for (int i = 0; i < cCalls; ++i) {
                std::string Status, Reply,
                    Request = "<r t=\"" + std::to_string(t) + "\" i=\"" + std::to_string(i) + "\"/>";
                if (SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, Request) == 200 && Reply == Request)
                    ++Good;
            }
        });
    for (auto& t : Threads)
        t.join();
    EXPECT_EQ(Good, cThreads * cCalls);
    EXPECT_EQ(Server.Connections(), cThreads);
}

} // namespace
} // namespace ombrel
