/*
 * Adds an owner and a recursion depth to a plain mutex, so that a thread may take the lock again
 * and frees it with its last Release.
 */
#include "SpinLock.h"

#include <sched.h>

#include <chrono>

namespace tessaly {

uint32_t AffinityProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<uint32_t>(count) : 1;
}

TSpinLock::TSpinLock(uint32_t sleepAmount, uint32_t noSleepCount) : FSleepAmount(sleepAmount) {
    SetNoSleepCount(noSleepCount);
}

void TSpinLock::SetNoSleepCount(uint32_t value) { FNoSleepCount = AffinityProcessorCount() >= 2 ? value : 0; }

void TSpinLock::Taken() {
    FOwner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    FLockCount = 1;
}

void TSpinLock::Acquire() {
    if (OwnedHere()) {
        ++FLockCount;
        return;
    }
    FMutex.lock();
    Taken();
}

bool TSpinLock::Acquire(uint32_t tryCount) {
    if (OwnedHere()) {
        ++FLockCount;
        return true;
    }
    bool taken = FMutex.try_lock();
    // With tryCount 3 and a sleep of 10 ms, this makes up to four attempts over about 30 ms.
    for (uint32_t budget = tryCount == 0 ? 1 : tryCount; !taken && budget > 0; --budget) {
        std::this_thread::sleep_for(std::chrono::milliseconds(FSleepAmount));
        taken = FMutex.try_lock();
    }
    if (taken)
        Taken();
    return taken;
}

void TSpinLock::Release() {
    if (!OwnedHere())
        return;
    if (--FLockCount == 0) {
        // The owner is cleared while the mutex is still held; afterwards it could wipe out the
        // next owner's id.
        FOwner.store(std::thread::id(), std::memory_order_relaxed);
        FMutex.unlock();
    }
}

} // namespace tessaly
