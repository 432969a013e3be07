// Clients that send nothing, or their headers or body slowly, against ombrel-host with short
// time-outs: others are still answered at once, and the slow ones are dropped.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(SlowClients, ThreadCountBoundsTheRequestsServedAtOnce) {
    THostProcess Host(Args("2"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    TClientConnection First(Port), Second(Port);
    for (TClientConnection* c : {&First, &Second})
        ASSERT_TRUE(c->Send("GET /slow?2500 HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Both workers serve a slow handler: a third client is served once one of them is done.
    auto Start = TClock::now();
    EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Status, 200);
    long long Waited = MsSince(Start);
    EXPECT_GT(Waited, 1000);
    EXPECT_LT(Waited, 10000);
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

// Bodies sent slowly wait in the head gate, not in a worker: with two workers, three slow bodies
// (of a length, in chunks, and one that waits to be told to send) leave other calls answered,
// and each arrives whole, on a connection that is kept.
TEST_F(SlowClients, BodiesSentSlowlyArriveWholeWithoutHoldingAWorker) {
    THostProcess Host(Args("2"));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    const std::string Body(3000, 'b');
    struct Case {
        const char* What;
        std::string Head, Body;
        bool Continue;
    };
    const std::vector<Case> Cases{
        {"a length", "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 3000\r\n\r\n", Body, false},
        {"chunks", "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", ChunkedBody(Body), false},
        {"100-continue", "POST /echo HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 3000\r\n\r\n", Body,
         true}};
    std::vector<std::unique_ptr<TClientConnection>> Slow;
    for (const Case& C : Cases) {
        Slow.push_back(std::make_unique<TClientConnection>(Port));
        ASSERT_TRUE(Slow.back()->Send(C.Head)) << C.What;
        if (C.Continue) {
            EXPECT_EQ(Slow.back()->Read(true, 10000).Status, 100) << C.What;
        }
    }
    // Ten pieces each, 150 ms apart, with a call of another client between them.
    for (std::size_t Piece = 0; Piece < 10; ++Piece) {
        for (std::size_t i = 0; i < Cases.size(); ++i) {
            const std::string& b = Cases[i].Body;
            const std::size_t Size = (b.size() + 9) / 10;
            ASSERT_TRUE(Slow[i]->Send(b.substr(std::min(b.size(), Piece * Size), Size))) << Cases[i].What;
        }
        TClientConnection Other(Port);
        ASSERT_TRUE(Other.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n"));
        THttpReply Reply;
        ASSERT_NO_THROW(Reply = Other.Read(false, 20000)) << "a call waited for a worker, piece " << Piece;
        EXPECT_EQ(Reply.Body, "REQUEST_METHOD=GET\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    for (std::size_t i = 0; i < Cases.size(); ++i) {
        THttpReply Reply = Slow[i]->Read(false, 20000);
        // The worker may tell a client once more to send its body.
        if (Reply.Status == 100)
            Reply = Slow[i]->Read(false, 20000);
        EXPECT_EQ(Reply.Status, 200) << Cases[i].What;
        EXPECT_EQ(Reply.Body, Body) << Cases[i].What;
        ASSERT_TRUE(Slow[i]->Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n")) << Cases[i].What;
        EXPECT_EQ(Slow[i]->Read(false, 20000).Body, "REQUEST_METHOD=GET\n") << Cases[i].What;
    }
}

// 300 clients that send a body of a megabyte at 1.2 KB/s each, above the minimum rate, hold no
// worker: with two workers other calls are answered, and the bodies are ended once they took the
// body time-out.
TEST_F(SlowClients, ThreeHundredSlowBodiesHoldNoWorkerAndEndAtTheBodyTimeout) {
    std::vector<std::string> HostArgs = Args("2");
    HostArgs.insert(HostArgs.end(), {"--body-timeout", "4"});
    THostProcess Host(HostArgs);
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    std::vector<std::unique_ptr<TClientConnection>> Slow;
    for (int i = 0; i < 300; ++i) {
        Slow.push_back(std::make_unique<TClientConnection>(Port));
        ASSERT_TRUE(Slow.back()->Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\n"));
    }
    const std::string Piece(300, 'b');
    std::vector<long long> Times;
    const auto Began = TClock::now();
    std::size_t Open = Slow.size();
    while (Open > 0 && MsSince(Began) < 20000) {
        const auto Tick = TClock::now();
        Open = 0;
        for (auto& c : Slow) {
            if (!c)
                continue;
            if (!c->Send(Piece) || c->EndsWithin(0))
                c.reset();
            else
                ++Open;
        }
        if (Times.size() < 12) {
            const auto Start = TClock::now();
            TClientConnection Other(Port);
            ASSERT_TRUE(Other.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
            THttpReply Reply;
            ASSERT_NO_THROW(Reply = Other.Read(false, 20000)) << "a call waited for a worker";
            EXPECT_EQ(Reply.Body, "REQUEST_METHOD=GET\n");
            Times.push_back(MsSince(Start));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250) - (TClock::now() - Tick));
    }
    EXPECT_EQ(Open, 0u) << "slow bodies still open after 20 s";
    std::sort(Times.begin(), Times.end());
    RecordProperty("CallMedianMsWithThreeHundredSlowBodies", std::to_string(Times[Times.size() / 2]));
    RecordProperty("AllSlowBodiesEndedMs", std::to_string(MsSince(Began)));
    EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Status, 200);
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
