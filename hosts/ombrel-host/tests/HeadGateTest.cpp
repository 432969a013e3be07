// The head gate on a real loopback listener: a connection is handed over only once its head is
// in, untouched; one that ends, sends too much, or waits past its time is dealt with; the oldest
// gives way when too many wait; a stop shortens the wait. A body that is not all in is read
// here until it is whole, within its time; a kept connection comes back after its request.
#include "HeadGate.h"
#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ombrel::host {
namespace {

using namespace std::chrono_literals;

struct HeadGate : ::testing::Test {
    sockaddr_in Address{};
    int Listener = ListenOnLoopback(Address);
    std::vector<int> Clients;

    void SetUp() override { ASSERT_GE(Listener, 0); }
    void TearDown() override {
        for (int c : Clients)
            close(c);
        close(Listener);
    }
    int Connect(const std::string& Sent = "") {
        int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(c, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
        if (!Sent.empty()) {
            EXPECT_EQ(send(c, Sent.data(), Sent.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Sent.size()));
        }
        Clients.push_back(c);
        return c;
    }
    // The gate's poll of the listener until a connection is ready, at most Rounds times 100 ms.
    bool Ready(THeadGate& Gate, int Rounds = 100) {
        for (int i = 0; i < Rounds; ++i) {
            pollfd Fd{Listener, POLLIN, 0};
            EXPECT_TRUE(Gate.Listens(&Fd, 1));
            if (Gate.Poll(&Fd, 1, 100) == 1) {
                EXPECT_EQ(Fd.revents, POLLIN);
                return true;
            }
            EXPECT_EQ(Fd.revents, 0);
        }
        return false;
    }
    // The bytes the server side of a connection reads until Count arrived (or the end).
    static std::string ReadAll(int Socket, std::size_t Count) {
        std::string Got;
        char Buffer[256];
        while (Got.size() < Count) {
            pollfd Fd{Socket, POLLIN, 0};
            if (poll(&Fd, 1, 5000) != 1)
                break;
            ssize_t n = recv(Socket, Buffer, sizeof Buffer, 0);
            if (n <= 0)
                break;
            Got.append(Buffer, static_cast<std::size_t>(n));
        }
        return Got;
    }
    // Whether the client's connection was ended by the server within 10 s.
    static bool Ended(int Client) {
        pollfd Fd{Client, POLLIN, 0};
        char Byte;
        return poll(&Fd, 1, 10000) == 1 && recv(Client, &Byte, 1, MSG_DONTWAIT) <= 0;
    }
};

TEST_F(HeadGate, HandsOverOnlyConnectionsWhoseHeadIsInAndLeavesItUnread) {
    THeadGate Gate(10s, 64, 16);
    struct {
        const char* Case;
        std::string First, Rest;
    } Cases[] = {
        {"a head in two pieces", "GET / HTTP/1.1\r\nHo", "st: x\r\n\r\n"},
        {"lines ending in LF alone", "GET / HTTP/1.0\n", "\n"},
        {"a head with a body", "POST / HTTP/1.1\r\nContent-Length: 4", "\r\n\r\nbody"},
        {"more than a head may have, for the listener to refuse", std::string(60, 'a'), std::string(10, 'b')},
    };
    for (const auto& c : Cases) {
        const int Client = Connect(c.First);
        EXPECT_FALSE(Ready(Gate, 3)) << c.Case;
        EXPECT_EQ(Gate.Waiting(), 1u) << c.Case;
        ASSERT_EQ(send(Client, c.Rest.data(), c.Rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.Rest.size()));
        ASSERT_TRUE(Ready(Gate)) << c.Case;
        sockaddr_in Peer{};
        socklen_t Length = sizeof Peer;
        const int Served = Gate.Accept(Listener, reinterpret_cast<sockaddr*>(&Peer), &Length);
        ASSERT_GE(Served, 0) << c.Case;
        EXPECT_EQ(Length, sizeof Peer);
        EXPECT_EQ(Peer.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
        EXPECT_EQ(ReadAll(Served, c.First.size() + c.Rest.size()), c.First + c.Rest) << c.Case;
        close(Served);
        EXPECT_EQ(Gate.Waiting(), 0u);
    }
    // A poll without a time limit returns once a head is in.
    Connect("GET / HTTP/1.1\r\n\r\n");
    pollfd Fd{Listener, POLLIN, 0};
    ASSERT_TRUE(Gate.Listens(&Fd, 1));
    EXPECT_EQ(Gate.Poll(&Fd, 1, -1), 1);
    const int Served = Gate.Accept(Listener, nullptr, nullptr);
    EXPECT_GE(Served, 0);
    close(Served);
    // Nothing ready: accept says so.
    errno = 0;
    EXPECT_EQ(Gate.Accept(Listener, nullptr, nullptr), -1);
    EXPECT_EQ(errno, EAGAIN);
}

TEST_F(HeadGate, ClosesConnectionsThatEndOrWaitTooLongOrTooMany) {
    THeadGate Gate(1s, 64, 3);
    // Ends before its head is whole: dropped, never handed over.
    const int Leaving = Connect("GET / HT");
    EXPECT_FALSE(Ready(Gate, 2));
    shutdown(Leaving, SHUT_WR);
    EXPECT_FALSE(Ready(Gate, 3));
    EXPECT_EQ(Gate.Waiting(), 0u);

    // Four silent clients where three may wait: the oldest is closed at once, the others when
    // their time is up.
    std::vector<int> Silent;
    for (int i = 0; i < 4; ++i)
        Silent.push_back(Connect(i % 2 ? "G" : ""));
    EXPECT_FALSE(Ready(Gate, 2));
    EXPECT_EQ(Gate.Waiting(), 3u);
    EXPECT_TRUE(Ended(Silent[0]));
    for (int i = 0; i < 100 && Gate.Waiting() > 0; ++i)
        Ready(Gate, 1);
    EXPECT_EQ(Gate.Waiting(), 0u);
    for (int c : Silent)
        EXPECT_TRUE(Ended(c));
}

TEST_F(HeadGate, HandsOverAHeadThatCameWhileTheListenerWasAwayPastItsTime) {
    THeadGate Gate(1s, 64, 4);
    const int Complete = Connect("GET / HTTP/1.1\r\n");
    const int Silent = Connect("GET / HT");
    for (int i = 0; i < 100 && Gate.Waiting() < 2; ++i)
        Ready(Gate, 1);
    ASSERT_EQ(Gate.Waiting(), 2u);
    // The rest of one head comes while nobody polls the gate, until both are past their time.
    ASSERT_EQ(send(Complete, "\r\n", 2, MSG_NOSIGNAL), 2);
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(Ready(Gate, 1));
    const int Served = Gate.Accept(Listener, nullptr, nullptr);
    ASSERT_GE(Served, 0);
    EXPECT_EQ(ReadAll(Served, 18), "GET / HTTP/1.1\r\n\r\n");
    close(Served);
    // The one whose head never came is closed all the same.
    EXPECT_EQ(Gate.Waiting(), 0u);
    EXPECT_TRUE(Ended(Silent));
}

// Once the host stops, a connection without its head is closed sooner, one whose head comes is
// still handed over, and the gate counts each connection until it is closed or handed on.
TEST_F(HeadGate, AtAStopClosesConnectionsWithoutAHeadSoonerAndCountsWhatItHolds) {
    THeadGate Gate(10s, 64, 8);
    const int Silent = Connect();
    const int Partial = Connect("GET / HTTP/1.1\r\n");
    for (int i = 0; i < 100 && Gate.Waiting() < 2; ++i)
        Ready(Gate, 1);
    ASSERT_EQ(Gate.Waiting(), 2u);
    EXPECT_EQ(Gate.Holding(), 2u);

    Gate.Stopping(500ms);
    ASSERT_EQ(send(Partial, "\r\n", 2, MSG_NOSIGNAL), 2);
    ASSERT_TRUE(Ready(Gate));
    const int Served = Gate.Accept(Listener, nullptr, nullptr);
    ASSERT_GE(Served, 0);
    // Handed over, but not yet reported on: still counted.
    EXPECT_EQ(Gate.Holding(), 2u);
    Gate.Handed();
    EXPECT_EQ(Gate.Holding(), 1u);
    close(Served);

    // Closed within three seconds, long before its own ten.
    for (int i = 0; i < 30 && Gate.Waiting() > 0; ++i)
        Ready(Gate, 1);
    EXPECT_EQ(Gate.Waiting(), 0u);
    EXPECT_EQ(Gate.Holding(), 0u);
    EXPECT_TRUE(Ended(Silent));
}

// What a worker reads of a handed-over connection until its request's end: the gate's bytes, then
// the socket's.
std::string ReadRequest(THeadGate& Gate, int Served) {
    TRequestFeed* Feed = Gate.FeedOf(Served);
    std::string Got;
    char Buffer[7];
    while (Feed && !Feed->AtRequestEnd()) {
        long n = Feed->Give(Buffer, sizeof Buffer, 0);
        if (n < 0) {
            pollfd Fd{Served, POLLIN, 0};
            if (poll(&Fd, 1, 5000) != 1)
                break;
            n = recv(Served, Buffer, Feed->SocketRoom(sizeof Buffer), 0);
            if (n <= 0)
                break;
            Feed->Took(static_cast<std::size_t>(n));
        }
        Got.append(Buffer, static_cast<std::size_t>(n));
    }
    return Got;
}

TEST_F(HeadGate, ReadsABodyUntilItIsWholeAndTakesTheConnectionBackAfterItsRequest) {
    THeadGate Gate(10s, cHeadLimit, 16);
    const std::string Head = "POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
    struct {
        const char* Case;
        std::string First, Rest, Next;
    } Cases[] = {
        {"a length", Head + "abc", "defghij", ""},
        {"a length, and a next request with it", Head + "abc", "defghijGET /next", " HTTP/1.1\r\n\r\n"},
        {"chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nab", "c\r\n0\r\n\r\n", ""},
    };
    for (const auto& c : Cases) {
        const int Client = Connect(c.First);
        EXPECT_FALSE(Ready(Gate, 3)) << c.Case;
        ASSERT_EQ(send(Client, c.Rest.data(), c.Rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.Rest.size()));
        ASSERT_TRUE(Ready(Gate)) << c.Case;
        const int Served = Gate.Accept(Listener, nullptr, nullptr);
        ASSERT_GE(Served, 0) << c.Case;
        Gate.Handed();
        ASSERT_NE(Gate.FeedOf(Served), nullptr) << c.Case;
        EXPECT_TRUE(Gate.FeedOf(Served)->Whole()) << c.Case;
        const std::string Request = c.First + c.Rest.substr(0, c.Rest.size() - (c.Next.empty() ? 0 : 9));
        EXPECT_EQ(ReadRequest(Gate, Served), Request) << c.Case;

        // Answered, it comes back, and the worker's descriptor reads an end.
        ASSERT_TRUE(Gate.Return(Served)) << c.Case;
        EXPECT_EQ(Gate.FeedOf(Served), nullptr);
        char Byte;
        EXPECT_EQ(recv(Served, &Byte, 1, 0), 0) << c.Case;
        close(Served);
        const std::string Next = c.Next.empty() ? "GET /again HTTP/1.1\r\n\r\n" : c.Next;
        EXPECT_FALSE(Ready(Gate, 2)) << c.Case;
        EXPECT_EQ(Gate.Waiting(), 1u) << c.Case;
        ASSERT_EQ(send(Client, Next.data(), Next.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Next.size()));
        ASSERT_TRUE(Ready(Gate)) << c.Case;
        const int Again = Gate.Accept(Listener, nullptr, nullptr);
        ASSERT_GE(Again, 0) << c.Case;
        Gate.Handed();
        EXPECT_EQ(ReadRequest(Gate, Again), c.Next.empty() ? Next : "GET /next" + Next) << c.Case;
        Gate.DropFeed(Again);
        close(Again);
        EXPECT_EQ(Gate.Holding(), 0u) << c.Case;
    }
}

TEST_F(HeadGate, ClosesBodiesPastTheirTimeOrBehindThePaceAndHandsOnThoseTooLongToRead) {
    TGateRules Rules;
    Rules.BodyTime = 1500ms;
    Rules.Grace = 10s;
    Rules.BodyLimit = 1000;
    THeadGate Gate(10s, cHeadLimit, 16, Rules);
    const int Late = Connect("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nab");
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(Ready(Gate, 3));
        ASSERT_EQ(send(Late, "c", 1, MSG_NOSIGNAL), 1);
    }
    for (int i = 0; i < 30 && Gate.Waiting() > 0; ++i)
        Ready(Gate, 1);
    EXPECT_EQ(Gate.Waiting(), 0u);
    EXPECT_TRUE(Ended(Late));

    Rules.BodyTime = 60s;
    Rules.Grace = 300ms;
    Rules.MinRate = 1000;
    THeadGate Paced(10s, cHeadLimit, 16, Rules);
    const int Slow = Connect("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nab");
    for (int i = 0; i < 30 && (i == 0 || Paced.Waiting() > 0); ++i)
        EXPECT_FALSE(Ready(Paced, 1));
    EXPECT_EQ(Paced.Waiting(), 0u);
    EXPECT_TRUE(Ended(Slow));

    // Longer than the gate reads: handed over at once, for the worker to refuse or read.
    Connect("POST / HTTP/1.1\r\nContent-Length: 1001\r\n\r\nab");
    ASSERT_TRUE(Ready(Paced));
    const int Served = Paced.Accept(Listener, nullptr, nullptr);
    ASSERT_GE(Served, 0);
    EXPECT_EQ(Paced.FeedOf(Served), nullptr);
    close(Served);
}

TEST_F(HeadGate, AStopClosesKeptConnectionsAndBodiesWaiting) {
    THeadGate Gate(10s, cHeadLimit, 16);
    const int Kept = Connect("GET / HTTP/1.1\r\n\r\n");
    const int Body = Connect("POST / HTTP/1.1\r\nContent-Length: 100\r\n\r\nab");
    ASSERT_TRUE(Ready(Gate));
    const int Served = Gate.Accept(Listener, nullptr, nullptr);
    ASSERT_GE(Served, 0);
    Gate.Handed();
    EXPECT_EQ(ReadRequest(Gate, Served), "GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(Gate.Return(Served));
    close(Served);
    for (int i = 0; i < 100 && Gate.Waiting() < 2; ++i)
        Ready(Gate, 1);
    ASSERT_EQ(Gate.Waiting(), 2u);

    Gate.Stopping(5s);
    EXPECT_FALSE(Ready(Gate, 3));
    EXPECT_EQ(Gate.Waiting(), 0u);
    EXPECT_EQ(Gate.Holding(), 0u);
    EXPECT_TRUE(Ended(Kept));
    EXPECT_TRUE(Ended(Body));
}

TEST_F(HeadGate, TakesOnlyPollsOfListeningSockets) {
    THeadGate Gate(1s, 64, 4);
    int Pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair), 0);
    pollfd Mixed[2] = {{Listener, POLLIN, 0}, {Pair[0], POLLIN, 0}};
    EXPECT_FALSE(Gate.Listens(Mixed, 2));
    EXPECT_FALSE(Gate.Listens(&Mixed[1], 1));
    EXPECT_TRUE(Gate.Listens(Mixed, 1));
    EXPECT_FALSE(Gate.Listens(Mixed, 0));
    close(Pair[0]);
    close(Pair[1]);
}

} // namespace
} // namespace ombrel::host
