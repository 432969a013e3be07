/*
 * Checks whether a body received so far is fast enough, with times added to a fixed start so that
 * no test has to wait.
 */
#include "BodyPace.h"

#include <gtest/gtest.h>

namespace ombrel::host {
namespace {

using namespace std::chrono_literals;

TEST(BodyPace, BodyMustKeepTheMinimumRateAfterTheGrace) {
    auto Start = TBodyPace::TClock::now();
    TBodyPace Pace(5s, 1000, Start);
    struct Case {
        std::chrono::milliseconds At;
        uint64_t Received;
        bool Keeps;
    };
    // The grace earns no bytes: at 9000 ms (9 - 5) * 1000 = 4000 are needed, at 60000 ms 55,000,
    // so 54,000 falls short.
    for (auto [At, Received, Keeps] :
         {Case{0ms, 0, true}, Case{4999ms, 0, true}, Case{5001ms, 0, false}, Case{9000ms, 4000, true},
          Case{9000ms, 3999, false}, Case{60000ms, 1'000'000, true}, Case{60000ms, 54'000, false}})
        EXPECT_EQ(Pace.Keeps(Received, Start + At), Keeps) << At.count() << " ms, " << Received << " bytes";
}

TEST(BodyPace, ABodyEndsAtItsLongestTimeWhateverItsPace) {
    auto Start = TBodyPace::TClock::now();
    TBodyPace Pace(5s, 1000, Start, 60s);
    EXPECT_TRUE(Pace.Keeps(59'000'000, Start + 59s));
    EXPECT_FALSE(Pace.Keeps(61'000'000, Start + 61s));
    // Rate zero lifts the pace, not the longest time.
    EXPECT_FALSE(TBodyPace(1s, 0, Start, 60s).Keeps(0, Start + 61s));
}

TEST(BodyPace, RateZeroAcceptsAnyPace) {
    auto Start = TBodyPace::TClock::now();
    TBodyPace Pace(1s, 0, Start);
    EXPECT_TRUE(Pace.Keeps(0, Start + 24h));
}

} // namespace
} // namespace ombrel::host
