#include "SpinLock.h"

#include <sched.h>

#include <chrono>
#include <thread>

#include <winmsg/winmsg.h>

namespace tessaly {

namespace {
inline void PauseHint() { __builtin_ia32_pause(); }
} // namespace

uint32_t AffinityProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    uint32_t count = 0;
    for (int cpu = 0; cpu < 32; ++cpu)
        if (CPU_ISSET(cpu, &set))
            ++count;
    return count;
}

TSpinLock::TSpinLock(uint32_t sleepAmount, uint32_t noSleepCount) : FSleepAmount(sleepAmount) {
    SetNoSleepCount(noSleepCount);
}

void TSpinLock::SetNoSleepCount(uint32_t value) { FNoSleepCount = AffinityProcessorCount() >= 2 ? value : 0; }

bool TSpinLock::TryTake(uint32_t self) {
    uint32_t expected = 0;
    return FLock.compare_exchange_strong(expected, self, std::memory_order_acquire);
}

void TSpinLock::Acquire() {
    const uint32_t self = winmsg::GetCurrentThreadId();
    if (!TryTake(self) && FLock.load(std::memory_order_relaxed) != self) {
        bool taken = false;
        for (uint32_t pass = 0; pass < FNoSleepCount && !taken; ++pass) {
            PauseHint();
            if (FLock.load(std::memory_order_relaxed) != 0)
                continue;
            taken = TryTake(self);
            if (!taken)
                break; // lost the race: go to sleep
        }
        while (!taken) {
            std::this_thread::sleep_for(std::chrono::milliseconds(FSleepAmount));
            PauseHint();
            taken = FLock.load(std::memory_order_relaxed) == 0 && TryTake(self);
        }
    }
    ++FLockCount;
}

bool TSpinLock::Acquire(uint32_t tryCount) {
    const uint32_t self = winmsg::GetCurrentThreadId();
    uint32_t budget = tryCount == 0 ? 1 : tryCount;
    bool taken = TryTake(self) || FLock.load(std::memory_order_relaxed) == self;
    for (uint32_t pass = 0; !taken && pass < FNoSleepCount; ++pass) {
        if (budget == 0)
            return false;
        --budget;
        PauseHint();
        if (FLock.load(std::memory_order_relaxed) != 0)
            continue;
        taken = TryTake(self);
        if (!taken)
            break;
    }
    while (!taken) {
        if (budget == 0)
            return false;
        --budget;
        std::this_thread::sleep_for(std::chrono::milliseconds(FSleepAmount));
        PauseHint();
        taken = FLock.load(std::memory_order_relaxed) == 0 && TryTake(self);
    }
    ++FLockCount;
    return true;
}

void TSpinLock::Release() {
    const uint32_t self = winmsg::GetCurrentThreadId();
    if (FLock.load(std::memory_order_relaxed) != self)
        return;
    if (--FLockCount == 0)
        FLock.store(0, std::memory_order_release);
}

} // namespace tessaly
