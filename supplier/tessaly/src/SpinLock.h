// A recursive lock over std::mutex: guards a search's work queue and its failure report.
// Shared by the threads of one search; the owner alone releases.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tessaly {

class TSpinLock {
public:
    // sleepAmount: milliseconds each waiting pass of Acquire(tryCount) sleeps; noSleepCount: kept
    // as the spin passes before sleeping (0 on a single processor), which the mutex does itself.
    TSpinLock(uint32_t sleepAmount, uint32_t noSleepCount);
    TSpinLock(const TSpinLock&) = delete;
    TSpinLock& operator=(const TSpinLock&) = delete;

    void Acquire();
    // Takes the lock at once or within tryCount waiting passes (0 counts as 1); false when it
    // could not.
    bool Acquire(uint32_t tryCount);
    // Only the owner releases; the lock is free when every Acquire of the owner was released.
    void Release();

    uint32_t NoSleepCount() const { return FNoSleepCount; }
    void SetNoSleepCount(uint32_t value);

private:
    bool OwnedHere() const { return FOwner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }
    void Taken();

    uint32_t FNoSleepCount = 0;
    std::mutex FMutex;
    std::atomic<std::thread::id> FOwner{}; // owning thread, no thread when free
    uint32_t FLockCount = 0;               // owner's recursion depth, changed by the owner only
    uint32_t FSleepAmount;
};

// Number of processors in the process's affinity mask, 1 when unknown.
uint32_t AffinityProcessorCount();

// Holds a spin lock for a scope.
class TSpinLockGuard {
public:
    explicit TSpinLockGuard(TSpinLock& lock) : lock_(lock) { lock_.Acquire(); }
    ~TSpinLockGuard() { lock_.Release(); }
    TSpinLockGuard(const TSpinLockGuard&) = delete;
    TSpinLockGuard& operator=(const TSpinLockGuard&) = delete;

private:
    TSpinLock& lock_;
};

} // namespace tessaly
