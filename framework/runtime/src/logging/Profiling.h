#pragma once
// The stopwatch that times a request: nested Start/Stop pairs count the time once, from the
// outermost Start to the matching Stop. One stopwatch belongs to one thread at a time.

#include <cstdint>
#include <string>

namespace ombrel {

class TTimer {
public:
    explicit TTimer(std::string aName);

    void Start();
    void Stop();
    void ResetTimer();
    // The accumulated time in seconds, general form with three significant digits ("0.125").
    std::string GetElapsedTime() const;

    std::string Name;
    std::string ContextID;
    std::int32_t RefCount = 0;
    std::int32_t CallCount = 0;
    std::int32_t CallOrder = 0;
    std::int64_t TotalCount = 0; // counter ticks
    std::int64_t StartCount = 0;
    bool Active = false;
};

// Counter ticks per second.
std::int64_t PerformanceFrequency();
std::int64_t PerformanceCounter();

} // namespace ombrel
