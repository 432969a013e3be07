// Kept connections of ombrel-host: pipelined requests, the client's "Connection: close", the
// keep-alive time-out, idle connections that wait for their next requests without a worker,
// requests whose framing could smuggle another one, which end the connection with a 400, and
// bodies refused unread, which end it after the reply.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

namespace ombrel::host::testing {
namespace {

namespace fs = std::filesystem;

struct KeepAlive : ::testing::Test {
    fs::path Root = fs::temp_directory_path() / ("ombrel-host-keep-" + std::to_string(getpid()));
    int Port = FreePort();
    std::unique_ptr<THostProcess> Host;

    void SetUp() override {
        fs::create_directories(Root);
        Start({"--keep-alive-timeout", "2"});
    }
    void Start(const std::vector<std::string>& More) {
        Host.reset();
        std::vector<std::string> Args{"--root",
                                      Root.string(),
                                      "--port",
                                      std::to_string(Port),
                                      "--library",
                                      OMBREL_TEST_EXTENSION,
                                      "--request-timeout",
                                      "2"};
        Args.insert(Args.end(), More.begin(), More.end());
        Host = std::make_unique<THostProcess>(Args);
        ASSERT_TRUE(Host->WaitServing()) << Host->Output();
    }
    void TearDown() override {
        Host.reset();
        fs::remove_all(Root);
    }
};

const std::string cGet = "GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n";

TEST_F(KeepAlive, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    TClientConnection c(Port);
    std::string Body(70000, 'p'); // past the block the host hands over
    c.Send(cGet + "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 70000\r\n\r\n" + Body +
           "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n" +
           "GET /flush HTTP/1.1\r\nHost: x\r\n\r\n" + "HEAD /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n");
    auto First = c.Read();
    EXPECT_EQ(First.Body, "REQUEST_METHOD=GET\n");
    EXPECT_EQ(First.Header("Connection"), "");
    EXPECT_EQ(c.Read().Body, Body);
    EXPECT_EQ(c.Read().Body, "abc");
    auto Flushed = c.Read();
    EXPECT_TRUE(Flushed.Chunked());
    EXPECT_EQ(Flushed.Body, "first,second");
    auto Head = c.Read(true);
    EXPECT_EQ(Head.Status, 200);
    EXPECT_FALSE(Head.Header("Content-Length").empty());
    // Still open for more.
    c.Send(cGet);
    EXPECT_EQ(c.Read().Status, 200);
}

TEST_F(KeepAlive, ConnectionCloseAndIdleTimeOutEndTheConnection) {
    TClientConnection Closing(Port);
    Closing.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" + cGet);
    auto Reply = Closing.Read();
    EXPECT_EQ(Reply.Header("Connection"), "close");
    EXPECT_TRUE(Closing.EndsWithin(2000));

    TClientConnection Old(Port);
    Old.Send("GET /?REQUEST_METHOD HTTP/1.0\r\n\r\n");
    EXPECT_EQ(Old.Read().Header("Connection"), "close");
    EXPECT_TRUE(Old.EndsWithin(2000));

    TClientConnection Idle(Port);
    Idle.Send(cGet);
    EXPECT_EQ(Idle.Read().Status, 200);
    EXPECT_FALSE(Idle.EndsWithin(500));
    EXPECT_TRUE(Idle.EndsWithin(5000)); // the 2 s keep-alive time-out
}

// Sixteen times more kept connections than workers, idle after a request each: they wait for
// their next requests in the head gate, not in a worker, so a new client is answered at once, and
// every idle one is still served.
TEST_F(KeepAlive, IdleConnectionsBeyondTheWorkersWaitWithoutAWorker) {
    const int Workers = 4;
    Start({"--threads", std::to_string(Workers), "--keep-alive-timeout", "60"});
    std::vector<std::unique_ptr<TClientConnection>> Idle;
    for (int i = 0; i < 16 * Workers; ++i) {
        Idle.push_back(std::make_unique<TClientConnection>(Port));
        Idle.back()->Send(cGet);
    }
    for (auto& c : Idle)
        ASSERT_EQ(c->Read(false, 30000).Status, 200);
    std::vector<long long> Times;
    for (int i = 0; i < 5; ++i) {
        const auto Start = std::chrono::steady_clock::now();
        TClientConnection New(Port);
        New.Send(cGet);
        EXPECT_EQ(New.Read(false, 30000).Body, "REQUEST_METHOD=GET\n");
        Times.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    RecordProperty("NewClientMedianUs", std::to_string(Times[Times.size() / 2]));
    for (auto& c : Idle) {
        EXPECT_FALSE(c->EndsWithin(0));
        c->Send(cGet);
        EXPECT_EQ(c->Read(false, 30000).Body, "REQUEST_METHOD=GET\n");
    }
}

TEST_F(KeepAlive, SmugglingFormsAreRefusedAndEndTheConnection) {
    const std::string Smuggled = "GET /?SMUGGLED HTTP/1.1\r\nHost: x\r\n\r\n";
    for (const std::string& Request : {
             "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 39\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 39, 0\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n" +
                 Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n" +
                 Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, identity\r\n\r\n0\r\n\r\n" + Smuggled,
             // A blank before the colon: a peer that trims it reads another framing.
             "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding : chunked\r\n\r\n0\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding\t: chunked\r\n\r\n0\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length : 39\r\n\r\n" + Smuggled,
             "POST /echo HTTP/1.1\r\nHost: x\r\nX-Other : y\r\nContent-Length: 0\r\n\r\n" + Smuggled,
         }) {
        TClientConnection c(Port);
        c.Send(cGet);
        ASSERT_EQ(c.Read().Status, 200); // a kept connection
        c.Send(Request);
        auto Reply = c.Read();
        EXPECT_EQ(Reply.Status, 400) << Request;
        EXPECT_EQ(Reply.Header("Connection"), "close");
        EXPECT_TRUE(c.EndsWithin(3000)) << Request;
        EXPECT_THROW(c.Read(false, 100), std::runtime_error) << "a second reply to: " << Request;
    }
}

TEST_F(KeepAlive, RefusedRequestLinesQuoteNothingOfTheRequest) {
    for (std::string Line : {"GET / HTTP/<script>alert(1)</script>\r\n\r\n", "GET / HTTP/9.9\r\n\r\n",
                             "GET /a HTTP/1.1 <b>x</b>\r\nHost: x\r\n\r\n"}) {
        TClientConnection c(Port);
        c.Send(Line);
        auto Reply = c.Read();
        EXPECT_TRUE(Reply.Status == 400 || Reply.Status == 505) << Reply.StatusLine;
        EXPECT_EQ(Reply.StatusLine.rfind("HTTP/1.1 ", 0), 0u) << Reply.StatusLine;
        for (const char* Quoted : {"script", "9.9", "<b>"}) {
            EXPECT_EQ(Reply.StatusLine.find(Quoted), std::string::npos) << Reply.StatusLine;
            EXPECT_EQ(Reply.Body.find(Quoted), std::string::npos) << Reply.Body;
        }
        EXPECT_TRUE(c.EndsWithin(3000));
    }
}

// A body the extension answers without reading: a client that sends it whole and only then
// reads gets the reply, whether the body has a length or comes in chunks; one that sends on past
// what the host drops for it is cut off. The host serves on either way.
TEST_F(KeepAlive, ABodySentWholeBeforeReadingGetsTheRefusal) {
    const std::string Body(6 * 1024 * 1024, 'b');
    struct Case {
        const char* What;
        std::string Request;
    } Cases[] = {
        {"with a length",
         "POST /refuse HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body},
        {"in chunks", "POST /refuse HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" + ChunkedBody(Body)},
    };
    for (const Case& C : Cases) {
        TClientConnection Connection(Port);
        ASSERT_TRUE(Connection.Send(C.Request)) << C.What << ": the host stopped taking the body";
        THttpReply Reply;
        ASSERT_NO_THROW(Reply = Connection.Read()) << C.What;
        EXPECT_EQ(Reply.Status, 413) << C.What;
        EXPECT_EQ(Reply.Body, "<html><body>Http Error 413 - Request too large</body></html>") << C.What;
        EXPECT_EQ(Reply.Header("Connection"), "close") << C.What;
        EXPECT_TRUE(Connection.EndsWithin(3000)) << C.What;
        EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Body, "REQUEST_METHOD=GET\n") << C.What;
    }
}

TEST_F(KeepAlive, ABodyFarPastWhatIsDroppedIsCutOff) {
    TClientConnection Connection(Port);
    EXPECT_TRUE(Connection.Send("POST /refuse HTTP/1.1\r\nHost: x\r\nContent-Length: 268435456\r\n\r\n"));
    const std::string Block(1024 * 1024, 'b');
    bool Open = true;
    for (int i = 0; i < 256 && Open; ++i)
        Open = Connection.Send(Block);
    EXPECT_FALSE(Open) << "256 MiB were taken from a client whose body was refused";
    EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Body, "REQUEST_METHOD=GET\n");
}

} // namespace
} // namespace ombrel::host::testing
