// A recursive lock that spins briefly and then sleeps: guards a search's work queue.
#pragma once

#include <atomic>
#include <cstdint>

namespace tessaly {

class TSpinLock {
public:
    // sleepAmount: milliseconds per sleep; noSleepCount: spin passes before sleeping (0 on a single
    // processor, where spinning cannot help).
    TSpinLock(uint32_t sleepAmount, uint32_t noSleepCount);
    TSpinLock(const TSpinLock&) = delete;
    TSpinLock& operator=(const TSpinLock&) = delete;

    void Acquire();
    // Takes the lock within tryCount spin or sleep passes (0 counts as 1); false when it could not.
    bool Acquire(uint32_t tryCount);
    // Only the owner releases; the lock is free when every Acquire of the owner was released.
    void Release();

    uint32_t NoSleepCount() const { return FNoSleepCount; }
    void SetNoSleepCount(uint32_t value);

private:
    bool TryTake(uint32_t self);

    uint32_t FNoSleepCount = 0;
    std::atomic<uint32_t> FLock{0}; // owning thread, 0 when free
    uint32_t FLockCount = 0;        // owner's recursion depth, changed by the owner only
    uint32_t FSleepAmount;
};

// Number of processors in the process's affinity mask (processors 0 to 31), 1 when unknown.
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
