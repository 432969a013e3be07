// Clients that send nothing, or their headers or body slowly, against ombrel-host with short
// time-outs: others are still answered at once, and the slow ones are dropped.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace ombrel::host::testing {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

struct SlowClients : ::testing::Test {
    fs::path Root = fs::temp_directory_path() / ("ombrel-host-slow-" + std::to_string(getpid()));
    int Port = FreePort();

    void SetUp() override { fs::create_directories(Root); }
    void TearDown() override { fs::remove_all(Root); }

    std::vector<std::string> Args(const std::string& Threads) const {
        return {"--root",
                Root.string(),
                "--port",
                std::to_string(Port),
                "--library",
                OMBREL_TEST_EXTENSION,
                "--threads",
                Threads,
                "--request-timeout",
                "2",
                "--keep-alive-timeout",
                "2",
                "--min-body-rate",
                "1000"};
    }
    static long long MsSince(TClock::time_point Start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - Start).count();
    }
};

TEST_F(SlowClients, SixtyFourIdleOrDribblingConnectionsLeaveOthersAnsweredAndAreDropped) {
    THostProcess Host(Args("128"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();

    // 32 that send nothing, 16 that dribble their headers, 16 that dribble a body.
    std::vector<std::unique_ptr<TClientConnection>> Idle, Headers, Bodies;
    for (int i = 0; i < 32; ++i)
        Idle.push_back(std::make_unique<TClientConnection>(Port));
    for (int i = 0; i < 16; ++i) {
        Headers.push_back(std::make_unique<TClientConnection>(Port));
        Headers.back()->Send("GET / HTTP/1.1\r\nHost: x\r\nX-Slow: ");
        Bodies.push_back(std::make_unique<TClientConnection>(Port));
        Bodies.back()->Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    auto Start = TClock::now();
    auto Reply = HttpGet(Port, "/?REQUEST_METHOD");
    long long AnswerMs = MsSince(Start);
    EXPECT_EQ(Reply.Status, 200);
    EXPECT_LT(AnswerMs, 1000) << "another client waited";
    RecordProperty("AnswerWithSixtyFourSlowMs", std::to_string(AnswerMs));

    // Dribblers keep sending a byte every 250 ms, the idle ones nothing; all are dropped within a
    // few seconds.
    std::vector<std::pair<TClientConnection*, bool>> Open; // the connection, whether it dribbles
    for (auto& c : Idle)
        Open.emplace_back(c.get(), false);
    for (auto* List : {&Headers, &Bodies})
        for (auto& c : *List)
            Open.emplace_back(c.get(), true);
    auto Deadline = TClock::now() + std::chrono::seconds(12);
    while (!Open.empty() && TClock::now() < Deadline) {
        for (std::size_t i = 0; i < Open.size();) {
            if (Open[i].second)
                Open[i].first->Send("a");
            if (Open[i].first->EndsWithin(0))
                Open.erase(Open.begin() + static_cast<long>(i));
            else
                ++i;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::size_t Dribbling = 0;
    for (const auto& [c, Dribbles] : Open)
        Dribbling += Dribbles;
    EXPECT_TRUE(Open.empty()) << Open.size() << " slow connections (" << Dribbling
                              << " dribbling) still open after 12 s";
    long long DroppedMs = MsSince(Start);
    RecordProperty("AllSlowDroppedMs", std::to_string(DroppedMs));
    EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Status, 200);
}

TEST_F(SlowClients, ThreadCountBoundsTheConnectionsServedAtOnce) {
    THostProcess Host(Args("2"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    TClientConnection First(Port), Second(Port);
    for (TClientConnection* c : {&First, &Second})
        ASSERT_TRUE(c->Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Both workers wait for bodies that do not come: a third client is served once the body's
    // pace drops one.
    auto Start = TClock::now();
    EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Status, 200);
    long long Waited = MsSince(Start);
    EXPECT_GT(Waited, 1000);
    EXPECT_LT(Waited, 6000);
}

// Clients that send their request heads slowly, or nothing, hold no worker: with 300 of them and
// two workers, other clients' calls are answered, and the slow ones are dropped once the request
// time-out has passed.
TEST_F(SlowClients, ThreeHundredSlowHeadsHoldNoWorker) {
    THostProcess Host(Args("2"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    std::vector<std::unique_ptr<TClientConnection>> Slow;
    for (int i = 0; i < 300; ++i) {
        Slow.push_back(std::make_unique<TClientConnection>(Port));
        if (i % 3 != 0) { // a third sends nothing at all
            ASSERT_TRUE(Slow.back()->Send(i % 3 == 1 ? "GET / HTTP/1.1\r\nHost: x\r\nX-Slow: a" : "G"));
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int Call = 0; Call < 20; ++Call) {
        for (int i = 1; i < 300; i += 3)
            Slow[static_cast<std::size_t>(i)]->Send("a");
        TClientConnection Client(Port);
        ASSERT_TRUE(Client.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n")) << Call;
        THttpReply Reply;
        ASSERT_NO_THROW(Reply = Client.Read(false, 20000)) << "call " << Call << " waited for a worker";
        EXPECT_EQ(Reply.Body, "REQUEST_METHOD=GET\n") << Call;
    }
    std::size_t Open = 0;
    for (auto& c : Slow)
        Open += !c->EndsWithin(10000);
    EXPECT_EQ(Open, 0u) << "slow connections still open after the request time-out";
}

// A handler that works longer than the request time-out after it has read the whole body is no
// slow client: its reply comes, on a connection kept alive.
TEST_F(SlowClients, AHandlerSlowerThanTheRequestTimeoutAnswersOnceItsBodyIsIn) {
    THostProcess Host(Args("8"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    struct Case {
        const char* What;
        std::string Request, Body;
    };
    const std::vector<Case> Cases{
        {"no body", "GET /slow?3500 HTTP/1.1\r\nHost: x\r\n\r\n", ""},
        {"a body of known length", "POST /slow?3500 HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", "hello"},
        {"a chunked body",
         "POST /slow?3500 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "hello"}};
    for (const Case& C : Cases) {
        TClientConnection Connection(Port);
        const auto Start = TClock::now();
        ASSERT_TRUE(Connection.Send(C.Request)) << C.What;
        THttpReply Reply;
        ASSERT_NO_THROW(Reply = Connection.Read(false, 15000)) << C.What;
        EXPECT_EQ(Reply.Status, 200) << C.What;
        EXPECT_EQ(Reply.Body, C.Body) << C.What;
        EXPECT_GE(MsSince(Start), 3500) << C.What;
        // The connection is still kept.
        ASSERT_TRUE(Connection.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n")) << C.What;
        EXPECT_EQ(Connection.Read().Body, "REQUEST_METHOD=GET\n") << C.What;
    }
}

} // namespace
} // namespace ombrel::host::testing
