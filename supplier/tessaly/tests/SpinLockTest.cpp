/*
 * These tests pin down who may hold and free the spin lock, how a timed acquire behaves, and how
 * its spin count follows the processors the process may use. A second thread does the probing
 * wherever ownership matters, because the holder's own acquire succeeds by re-entry. Such a probe
 * passes a small budget, so a lock that is still held gives false instead of blocking the test.
 */
#include "SpinLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tessaly {
namespace {

TEST(SpinLockTest, IsRecursiveForItsOwner) {
    TSpinLock lock(1, 3000);
    lock.Acquire();
    lock.Acquire();
    lock.Release();
    bool takenElsewhere = true;
    // One of the two acquires is still outstanding here, so another thread has to be refused until
    // the second release.
    std::thread([&] { takenElsewhere = lock.Acquire(5); }).join();
    EXPECT_FALSE(takenElsewhere);
    lock.Release();
    std::thread([&] {
        takenElsewhere = lock.Acquire(5);
        if (takenElsewhere)
            lock.Release();
    }).join();
    EXPECT_TRUE(takenElsewhere);
}

TEST(SpinLockTest, ReleaseByANonOwnerChangesNothing) {
    TSpinLock lock(1, 10);
    lock.Acquire();
    std::thread([&] { lock.Release(); }).join();
    bool taken = true;
    std::thread([&] { taken = lock.Acquire(3); }).join();
    EXPECT_FALSE(taken);
    lock.Release();
}

TEST(SpinLockTest, SpinsOnlyWithTwoOrMoreProcessors) {
    TSpinLock lock(1, 3000);
    // Spinning helps only when the holder can run at the same time, so with one processor the 3000
    // given to the constructor becomes 0.
    EXPECT_EQ(lock.NoSleepCount(), AffinityProcessorCount() >= 2 ? 3000u : 0u);
}

TEST(SpinLockTest, CountsEveryProcessorOfTheAffinityMask) {
    const uint32_t count = AffinityProcessorCount();
    EXPECT_GE(count, 1u);
    const unsigned hardware = std::thread::hardware_concurrency();
    // The standard library may answer 0 when the number is unknown, and then there is no upper
    // bound to compare with.
    if (hardware != 0) {
        EXPECT_LE(count, hardware);
    }
}

TEST(SpinLockTest, ABoundedAcquireTakesAFreeLockWhateverItsBudget) {
    for (uint32_t budget : {0u, 1u, 5u}) {
        SCOPED_TRACE(budget);
        TSpinLock lock(1, 10);
        EXPECT_TRUE(lock.Acquire(budget));
        EXPECT_TRUE(lock.Acquire(budget)); // re-entry by the owner
        lock.Release();
        lock.Release();
        bool taken = false;
        std::thread([&] {
            taken = lock.Acquire(budget);
            if (taken)
                lock.Release();
        }).join();
        EXPECT_TRUE(taken);
    }
}

TEST(SpinLockTest, GuardsACounterAcrossThreads) {
    TSpinLock lock(1, 3000);
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                TSpinLockGuard guard(lock);
                ++counter;
            }
        });
    for (auto& thread : threads)
        thread.join();
    // The counter is a plain int, so 4 threads times 2000 increments reach 8000 only if no update
    // is lost.
    EXPECT_EQ(counter, 8000);
}

} // namespace
} // namespace tessaly
