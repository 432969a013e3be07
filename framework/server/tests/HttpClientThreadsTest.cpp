// The outgoing client used from several threads: the kept connections are the peer's, not a
// thread's.
#include "LoopbackHttpServer.h"

#include <ombrel/server/HttpClient.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

TEST(HttpClientThreads, ThreadsShareThePeersKeptConnections) {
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
    const int Opened = Server.Connections();
    EXPECT_GE(Opened, 1);
    EXPECT_LE(Opened, cThreads);
    // New threads, one after the other, take the connections the others left.
    for (int t = 0; t < cThreads; ++t)
        std::thread([&] {
            std::string Status, Reply;
            EXPECT_EQ(SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, "<r/>"), 200);
        }).join();
    EXPECT_EQ(Server.Connections(), Opened);
}

} // namespace
} // namespace ombrel
