/*
 * Gives the runtime its monotonic, local and UTC time through three replaceable function pointers.
 * Each read loads its pointer and calls it, and each setter swaps the pointer and returns the
 * previous one, so a caller can put it back later. A null argument restores the system clock, so
 * the pointers are never null.
 */
#include <ombrel/runtime/Clock.h>

#include <atomic>
#include <chrono>

#include <ombrel/runtime/FacadeDates.h>

namespace ombrel {

namespace {

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TDateTime SystemLocalNow() { return Now(); }

std::atomic<TMillisecondCounter> CurrentCounter{SteadyMilliseconds};
std::atomic<TLocalTimeSource> CurrentLocalTime{SystemLocalNow};
std::atomic<TUTCTimeSource> CurrentUTCTime{SystemUTCNow};

} // namespace

// Only differences between two readings mean anything, as the steady clock's starting point is
// unspecified.
std::int64_t MonotonicMilliseconds() { return CurrentCounter.load(std::memory_order_acquire)(); }

TDateTime LocalNow() { return CurrentLocalTime.load(std::memory_order_acquire)(); }

TDateTime UTCNow() { return CurrentUTCTime.load(std::memory_order_acquire)(); }

TMillisecondCounter SetMillisecondCounter(TMillisecondCounter Counter) {
    return CurrentCounter.exchange(Counter ? Counter : SteadyMilliseconds, std::memory_order_acq_rel);
}

TLocalTimeSource SetLocalTimeSource(TLocalTimeSource Source) {
    return CurrentLocalTime.exchange(Source ? Source : SystemLocalNow, std::memory_order_acq_rel);
}

TUTCTimeSource SetUTCTimeSource(TUTCTimeSource Source) {
    return CurrentUTCTime.exchange(Source ? Source : SystemUTCNow, std::memory_order_acq_rel);
}

} // namespace ombrel
