/*
 * Checks that the clock functions read whichever source is installed, that each setter hands back
 * the source it replaced, and that null brings the system's own one back.
 */
#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

std::int64_t FixedCounter() { return 42; }
TDateTime FixedLocalTime() { return 45356.5; }
TDateTime FixedUTCTime() { return 45356.25; }

TEST(ClockTest, ReplacedSourcesAreReadAndTheSystemOnesComeBack) {
    // Read from the system's counter before the swap, so the later comparisons show that the real
    // counter runs again and has not gone backwards.
    std::int64_t Before = MonotonicMilliseconds();
    TMillisecondCounter Old = SetMillisecondCounter(FixedCounter);
    TLocalTimeSource OldLocal = SetLocalTimeSource(FixedLocalTime);
    EXPECT_EQ(MonotonicMilliseconds(), 42);
    EXPECT_EQ(LocalNow(), 45356.5);
    SetMillisecondCounter(Old);
    SetLocalTimeSource(OldLocal);
    EXPECT_GE(MonotonicMilliseconds(), Before);
    EXPECT_GT(LocalNow(), 45356.5);
    // Null restores the system's sources too.
    SetMillisecondCounter(FixedCounter);
    SetMillisecondCounter(nullptr);
    EXPECT_GE(MonotonicMilliseconds(), Before);
}

TEST(ClockTest, UTCNowFollowsTheInstalledSourceUntilNullRestoresTheSystem) {
    TUTCTimeSource Old = SetUTCTimeSource(FixedUTCTime);
    EXPECT_EQ(UTCNow(), 45356.25);
    SetUTCTimeSource(nullptr);
    EXPECT_GT(UTCNow(), 45356.25);
    // Times are in days, so 1.0 / 86400 allows one second between the two readings.
    EXPECT_NEAR(UTCNow(), SystemUTCNow(), 1.0 / 86400);
    SetUTCTimeSource(Old);
}

} // namespace
} // namespace ombrel
