// Closing a listening socket on a real loopback port: a connection the system queued before is
// still accepted and read, a new one is refused, and the close waits for the queue to be taken.
#include "ListenerStop.h"
#include "LoopbackListener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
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

struct ListenerStop : ::testing::Test {
    int Listener = -1;
    sockaddr_in Address{};
    std::vector<int> Sockets;

    void SetUp() override { Listen(); }
    void TearDown() override {
        for (int s : Sockets)
            close(s);
        close(Listener);
    }
    // A new listening socket on a free loopback port, closing the one before.
    void Listen() {
        if (Listener >= 0)
            close(Listener);
        Listener = ListenOnLoopback(Address);
        ASSERT_GE(Listener, 0);
    }
    // A client's connection that has sent Request; its connect does not wait for the server.
    int Connect(const std::string& Request) {
        const int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        Sockets.push_back(c);
        if (connect(c, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0) {
            EXPECT_EQ(errno, EINPROGRESS);
        }
        if (Connected(c, 1000) == 0) {
            EXPECT_EQ(send(c, Request.data(), Request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(Request.size()));
        }
        return c;
    }
    // The outcome of a client's connect within TimeoutMs: 0 connected, an errno, or -1 still trying.
    static int Connected(int Client, int TimeoutMs) {
        pollfd Fd{Client, POLLOUT, 0};
        if (poll(&Fd, 1, TimeoutMs) != 1)
            return -1;
        int Error = 0;
        socklen_t Size = sizeof Error;
        getsockopt(Client, SOL_SOCKET, SO_ERROR, &Error, &Size);
        return Error;
    }
    // What the server reads of a connection it accepts.
    std::string AcceptAndRead() {
        const int Served = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (Served < 0)
            return "accept failed";
        Sockets.push_back(Served);
        char Buffer[64];
        pollfd Fd{Served, POLLIN, 0};
        const ssize_t n = poll(&Fd, 1, 2000) == 1 ? recv(Served, Buffer, sizeof Buffer, 0) : -1;
        return n > 0 ? std::string(Buffer, static_cast<std::size_t>(n)) : "nothing";
    }
};

TEST_F(ListenerStop, AQueuedConnectionIsStillServedAndANewOneRefused) {
    Connect("queued");
    ASSERT_EQ(QueuedConnections(Listener), 1);
    ASSERT_TRUE(DropConnectionRequests(Listener));

    // A connection asked for now gets no answer while the socket still listens ...
    const int Late = Connect("late");
    EXPECT_EQ(Connected(Late, 300), -1);
    // ... while the one queued before is accepted with what its client sent.
    EXPECT_EQ(AcceptAndRead(), "queued");
    EXPECT_EQ(QueuedConnections(Listener), 0);

    // Closed, the socket refuses the late client's next try.
    CloseListener(Listener);
    EXPECT_EQ(Connected(Late, 5000), ECONNREFUSED);
    EXPECT_EQ(QueuedConnections(Listener), -1);
}

TEST_F(ListenerStop, StopListeningWaitsForTheQueueToBeTakenAtMostItsLimit) {
    struct {
        const char* Case;
        std::chrono::milliseconds TakenAfter; // negative: never
        const char* Read;
    } Cases[] = {
        {"taken in time", 300ms, "queued"},
        {"left past the limit", -1ms, "nothing"},
    };
    for (const auto& c : Cases) {
        if (&c != Cases)
            Listen();
        Connect("queued");
        ASSERT_EQ(QueuedConnections(Listener), 1) << c.Case;
        std::string Read = "nothing";
        const auto Start = std::chrono::steady_clock::now();
        std::thread Taker;
        if (c.TakenAfter >= 0ms)
            Taker = std::thread([&] {
                std::this_thread::sleep_until(Start + c.TakenAfter);
                Read = AcceptAndRead();
            });
        StopListening({Listener}, 50ms, 1s);
        const auto Took = std::chrono::steady_clock::now() - Start;
        if (Taker.joinable())
            Taker.join();
        EXPECT_EQ(Read, c.Read) << c.Case;
        // The close came only once the queue was taken, or at the limit.
        EXPECT_GE(Took, c.TakenAfter >= 0ms ? c.TakenAfter : 1s) << c.Case;
        const int Late = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Sockets.push_back(Late);
        EXPECT_NE(connect(Late, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0) << c.Case;
        EXPECT_EQ(errno, ECONNREFUSED) << c.Case;
    }
}

} // namespace
} // namespace ombrel::host
