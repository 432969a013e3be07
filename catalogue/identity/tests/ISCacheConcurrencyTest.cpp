// Identity caches under concurrent use: readers, writers, invalidation and a sweeper running
// every millisecond on one cache, and caches destroyed while their sweeper is sweeping.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/FacadeText.h>
#include <ombrel/ISRecords.h>
#include <ombrel/_yrq_ISCache.h>

#include "FakeUTCClock.h"

namespace ombrel {
namespace {

TEST(ISCacheConcurrency, ReadersWritersAndAFastSweeperShareOneCache) {
    idtest::TFakeUTCClock Clock;
    const std::int32_t OldMax = cMaxSessionTime.exchange(50);
    {
        TISObjectCache Cache(true, 1);
        std::atomic<int> Reads{0};
        std::vector<std::thread> Threads;
        for (int t = 0; t < 6; ++t)
            Threads.emplace_back([&, t] {
                TOwned<TISUserAccount> Mine = New<TISUserAccount>();
                for (int i = 0; i < 300; ++i) {
                    const std::string Key = "session-" + std::to_string((t * 7 + i) % 20);
                    switch (i % 4) {
                    case 0:
                        Mine->UserID = "U-" + std::to_string(t);
                        Mine->SessionID = Key;
                        Cache.AddObject(Key, Mine->UserID, Mine.get());
                        break;
                    case 1:
                    case 2: {
                        TOwned<TISUserAccount> Out = New<TISUserAccount>();
                        if (Cache.GetObject(Key, *Out)) {
                            EXPECT_TRUE(StringsEqual(Out->SessionID, Key));
                            ++Reads;
                        }
                        break;
                    }
                    default:
                        if (i % 40 == 3)
                            Cache.Invalidate("U-" + std::to_string((t + 1) % 6));
                        Clock.Advance(1);
                    }
                }
            });
        for (std::thread& T : Threads)
            T.join();
        EXPECT_GT(Reads.load(), 0);
    }
    cMaxSessionTime = OldMax;
}

TEST(ISCacheConcurrency, ACacheDestroyedMidSweepStopsItsSweeperFirst) {
    idtest::TFakeUTCClock Clock;
    for (int Round = 0; Round < 20; ++Round) {
        auto Cache = std::make_unique<TISUserCache>(true, 1);
        TOwned<TISUserAccounts> Users = New<TISUserAccounts>();
        for (int i = 0; i < 50; ++i) {
            TOwned<TISUserAccount> U = New<TISUserAccount>();
            U->UserID = "U-" + std::to_string(i);
            Users->Add(std::move(U));
        }
        Cache->AddObjects(*Users->Users);
        Clock.Advance(Round % 2 ? 0 : 4000000);
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (Round % 5)));
        Cache.reset();
    }
}

} // namespace
} // namespace ombrel
