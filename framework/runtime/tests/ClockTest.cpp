#include <ombrel/Clock.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

std::int64_t FixedCounter() { return 42; }
TDateTime FixedLocalTime() { return 45356.5; }
TDateTime FixedUniversalTime() { return 45356.25; }

TEST(ClockTest, ReplacedSourcesAreReadAndTheSystemOnesComeBack) {
    std::int64_t Before = MonotonicMilliseconds();
    TMillisecondCounter Old = SetMillisecondCounter(FixedCounter);
    TLocalTimeSource OldLocal = SetLocalTimeSource(FixedLocalTime);
    TUniversalTimeSource OldUniversal = SetUniversalTimeSource(FixedUniversalTime);
    EXPECT_EQ(MonotonicMilliseconds(), 42);
    EXPECT_EQ(LocalNow(), 45356.5);
    EXPECT_EQ(UniversalNow(), 45356.25);
    SetMillisecondCounter(Old);
    SetLocalTimeSource(OldLocal);
    SetUniversalTimeSource(OldUniversal);
    EXPECT_GE(MonotonicMilliseconds(), Before);
    EXPECT_GT(LocalNow(), 45356.5);
    EXPECT_GT(UniversalNow(), 45356.25);
    // Null restores the system's sources too.
    SetMillisecondCounter(FixedCounter);
    SetMillisecondCounter(nullptr);
    EXPECT_GE(MonotonicMilliseconds(), Before);
}

} // namespace
} // namespace ombrel
