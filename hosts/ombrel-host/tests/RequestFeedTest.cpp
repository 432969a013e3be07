// A worker's reads of a connection the gate handed over: the gate's bytes first, then the socket,
// never past the request's end while the connection may go back to the gate.
#include "RequestFeed.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrel::host {
namespace {

std::string Given(TRequestFeed& Feed, std::size_t Size, int Flags = 0) {
    std::string Buffer(Size, '\0');
    const long Count = Feed.Give(Buffer.data(), Size, Flags);
    return Count < 0 ? "none" : Buffer.substr(0, static_cast<std::size_t>(Count));
}

TEST(RequestFeed, GivesTheGatesBytesUpToTheRequestsEndThenTheRest) {
    // A request of 18 bytes, and 4 of the next one the gate read with it.
    TRequestFeed Feed({}, "GET / HTTP/1.0\r\n\r\nGET ", 18);
    EXPECT_TRUE(Feed.Whole());
    EXPECT_EQ(Given(Feed, 5, MSG_PEEK), "GET /");
    EXPECT_EQ(Given(Feed, 5), "GET /");
    EXPECT_EQ(Given(Feed, 100), " HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(Feed.AtRequestEnd());
    EXPECT_EQ(Feed.Rest(), "GET ");
    EXPECT_EQ(Feed.SocketRoom(100), 100u);
    // Not given back: the worker reads on into the next request.
    EXPECT_EQ(Given(Feed, 100), "GET ");
    EXPECT_FALSE(Feed.AtRequestEnd());
    EXPECT_EQ(Given(Feed, 100), "none");
}

TEST(RequestFeed, ASocketReadStopsAtTheRequestsEnd) {
    TRequestFeed Untouched({}, "", 30);
    EXPECT_FALSE(Untouched.Pending());
    EXPECT_FALSE(Untouched.Whole());
    EXPECT_EQ(Untouched.SocketRoom(16384), 30u);
    Untouched.Took(25);
    EXPECT_EQ(Untouched.SocketRoom(16384), 5u);
    EXPECT_EQ(Untouched.SocketRoom(2), 2u);
    Untouched.Took(5);
    EXPECT_TRUE(Untouched.AtRequestEnd());

    // Of an unknown length: read on as it comes, never given back.
    TRequestFeed Open({}, "POST / HTTP/1.1\r\n", std::nullopt, true);
    EXPECT_TRUE(Open.BadHead());
    EXPECT_EQ(Given(Open, 100), "POST / HTTP/1.1\r\n");
    EXPECT_EQ(Open.SocketRoom(16384), 16384u);
    EXPECT_FALSE(Open.AtRequestEnd());
    EXPECT_EQ(Open.Rest(), "");
}

} // namespace
} // namespace ombrel::host
