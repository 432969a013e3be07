// The row turns of a process's writers: a held row makes others wait their turn, one at a time, and
// a wait that passes its deadline leaves the queue as it found it.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include <ombrel/api/_jrv_RowTurns.h>

namespace ombrel {
namespace {

using Clock = std::chrono::steady_clock;

TEST(RowTurns, AHeldRowRefusesOthersUntilGivenAndOtherRowsGoOn) {
    TRowTurns Turns;
    ASSERT_TRUE(Turns.Take("db/T/A", Clock::now()));
    EXPECT_TRUE(Turns.Take("db/T/B", Clock::now()));
    EXPECT_TRUE(Turns.Take("other/T/A", Clock::now()));
    // A deadline already passed: refused, and out of the queue again.
    for (int Attempt = 0; Attempt < 3; ++Attempt)
        EXPECT_FALSE(Turns.Take("db/T/A", Clock::now()));
    Turns.Give("db/T/A");
    EXPECT_TRUE(Turns.Take("db/T/A", Clock::now()));
    Turns.Give("db/T/A");
    Turns.Give("db/T/B");
    Turns.Give("other/T/A");
    // Giving a row nobody holds changes nothing.
    Turns.Give("db/T/A");
    EXPECT_TRUE(Turns.Take("db/T/A", Clock::now()));
}

TEST(RowTurns, WritersOfOneRowHoldItOneAtATime) {
    TRowTurns Turns;
    constexpr int Threads = 8, Rounds = 200;
    std::atomic<int> Inside{0}, Most{0};
    std::vector<std::thread> Writers;
    for (int T = 0; T < Threads; ++T)
        Writers.emplace_back([&] {
            for (int Round = 0; Round < Rounds; ++Round) {
                ASSERT_TRUE(Turns.Take("db/T/A", Clock::now() + std::chrono::minutes(1)));
                const int Now = ++Inside;
                int Seen = Most;
                while (Now > Seen && !Most.compare_exchange_weak(Seen, Now)) {
                }
                --Inside;
                Turns.Give("db/T/A");
            }
        });
    for (std::thread& W : Writers)
        W.join();
    EXPECT_EQ(Most, 1);
    EXPECT_TRUE(Turns.Take("db/T/A", Clock::now()));
}

} // namespace
} // namespace ombrel
