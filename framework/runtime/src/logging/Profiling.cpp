// The request stopwatch over the monotonic clock.

#include "Profiling.h"

#include <chrono>

#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel {

std::int64_t PerformanceFrequency() {
    // The period is a fraction of a second, so its inverse is ticks per second: 1/1000000000 gives
    // 1000000000.
    return std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
}

std::int64_t PerformanceCounter() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

TTimer::TTimer(std::string aName) : Name(std::move(aName)) {}

void TTimer::Start() {
    if (!Active) {
        Active = true;
        StartCount = PerformanceCounter();
    }
    ++RefCount;
    ++CallCount;
}

void TTimer::Stop() {
    // Compares the count before the decrement: after two Starts the first Stop sees 2 and returns,
    // the second sees 1 and adds the time.
    if (RefCount-- != 1)
        return;
    Active = false;
    std::int64_t Now = PerformanceCounter();
    if (Now > StartCount)
        TotalCount += Now - StartCount;
}

// Clears counts and times but keeps Name, ContextID and CallOrder.
void TTimer::ResetTimer() {
    CallCount = 0;
    TotalCount = 0;
    StartCount = 0;
    RefCount = 0;
    Active = false;
}

std::string TTimer::GetElapsedTime() const {
    return FloatToStrF(static_cast<double>(TotalCount) / static_cast<double>(PerformanceFrequency()),
                       TFloatFormat::ffGeneral, 3, 3);
}

} // namespace ombrel
