// The count of running requests: a stop refuses new requests and waits for those let in.
#include "RunningRequests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace ombrel::host {
namespace {

TEST(RunningRequests, AStopRefusesNewRequestsAndCountsOnlyThoseLetIn) {
    TRunningRequests Running;
    ASSERT_TRUE(Running.Begin());
    ASSERT_TRUE(Running.Begin());
    Running.End();
    Running.StopAdmitting();
    EXPECT_FALSE(Running.Begin());
    // The refused request counts for nothing: the one let in still runs, then nothing does.
    std::thread Last([&] { Running.End(); });
    Running.WaitEnded(std::chrono::minutes(1));
    Last.join();
    EXPECT_FALSE(Running.Begin());
    Running.WaitEnded(std::chrono::minutes(1));
}

// Workers begin and end requests as fast as they can while a stop comes: once WaitEnded
// returns, no request that was let in is still inside, and none is let in after.
TEST(RunningRequests, WaitEndedReturnsOnlyWhenEveryRequestLetInHasEnded) {
    for (int Round = 0; Round < 20; ++Round) {
        TRunningRequests Running;
        std::atomic<int> Inside{0}, Started{0};
        std::vector<std::thread> Workers;
        for (int W = 0; W < 4; ++W)
            Workers.emplace_back([&] {
                while (Running.Begin()) {
                    Inside.fetch_add(1);
                    Started.fetch_add(1);
                    std::this_thread::yield();
                    Inside.fetch_sub(1);
                    Running.End();
                }
            });
        while (Started.load() < 100)
            std::this_thread::yield();
        Running.StopAdmitting();
        Running.WaitEnded(std::chrono::minutes(1));
        EXPECT_EQ(Inside.load(), 0);
        EXPECT_FALSE(Running.Begin());
        for (auto& Worker : Workers)
            Worker.join();
    }
}

} // namespace
} // namespace ombrel::host
