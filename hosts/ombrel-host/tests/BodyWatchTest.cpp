#include "BodyWatch.h"
#include "SocketPair.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace ombrel::host {
namespace {

using namespace std::chrono_literals;

TEST(BodyWatch, ConnectionThatFallsBehindIsEndedAndOneThatKeepsUpIsNot) {
    TBodyWatch Watch(300ms, 1000);
    TSocketPair Slow, Fast;
    Watch.Watch(Slow.Server);
    Watch.Watch(Fast.Server);
    std::string Block(1000, 'f');
    for (int i = 0; i < 12; ++i) { // 10 000 bytes a second for 1.2 s
        send(Fast.Client, Block.data(), Block.size(), MSG_NOSIGNAL);
        send(Slow.Client, "s", 1, MSG_NOSIGNAL);
        std::this_thread::sleep_for(100ms);
    }
    char Buffer[65536];
    EXPECT_GT(recv(Fast.Server, Buffer, sizeof Buffer, MSG_DONTWAIT), 0);
    EXPECT_FALSE(Watch.Unwatch(Fast.Server));
    EXPECT_TRUE(Watch.Unwatch(Slow.Server));
    // The slow one's reads see the end; the client is reset.
    while (recv(Slow.Server, Buffer, sizeof Buffer, MSG_DONTWAIT) > 0) {
    }
    EXPECT_EQ(recv(Slow.Server, Buffer, sizeof Buffer, MSG_DONTWAIT), 0);
    EXPECT_FALSE(Watch.Unwatch(Slow.Server)); // no longer watched
}

// When the host stops, every body still being read is cut off at once, however fast it comes;
// a connection not watched stays.
TEST(BodyWatch, DropAllEndsEveryWatchedConnection) {
    TBodyWatch Watch(60s, 1);
    TSocketPair First, Second, Other;
    Watch.Watch(First.Server);
    Watch.Watch(Second.Server);
    Watch.DropAll();
    char Buffer[16];
    for (int Server : {First.Server, Second.Server}) {
        EXPECT_EQ(recv(Server, Buffer, sizeof Buffer, MSG_DONTWAIT), 0);
        EXPECT_TRUE(Watch.Unwatch(Server));
    }
    EXPECT_EQ(recv(Other.Server, Buffer, sizeof Buffer, MSG_DONTWAIT), -1); // nothing yet, still open
    Watch.DropAll();                                                        // nothing left to drop
}

// A body that keeps up with the rate is still ended at its longest time, with or without a rate.
TEST(BodyWatch, ABodyPastItsLongestTimeIsEnded) {
    for (uint64_t Rate : {uint64_t{1}, uint64_t{0}}) {
        TBodyWatch Watch(60s, Rate, 600ms);
        TSocketPair Long;
        Watch.Watch(Long.Server);
        bool Dropped = false;
        for (int i = 0; i < 50 && !Dropped; ++i) {
            send(Long.Client, "l", 1, MSG_NOSIGNAL);
            std::this_thread::sleep_for(100ms);
            // The worker's reads take what came and then see the end.
            char Buffer[64];
            ssize_t Got;
            while ((Got = recv(Long.Server, Buffer, sizeof Buffer, MSG_DONTWAIT)) > 0) {
            }
            Dropped = Got == 0;
        }
        EXPECT_TRUE(Dropped) << Rate;
        EXPECT_TRUE(Watch.Unwatch(Long.Server)) << Rate;
    }
}

TEST(BodyWatch, RateZeroWatchesNothing) {
    TBodyWatch Watch(0ms, 0);
    TSocketPair Idle;
    Watch.Watch(Idle.Server);
    std::this_thread::sleep_for(400ms);
    EXPECT_FALSE(Watch.Unwatch(Idle.Server));
}

} // namespace
} // namespace ombrel::host
