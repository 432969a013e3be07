// The pace a request body must keep: once a grace period has passed, the bytes received must keep
// up with a minimum average rate counted from the start of the body, and the whole body may take
// a longest time, so a client that dribbles its body is dropped instead of holding a worker. One
// per body read; a value, not shared.
#pragma once

#include <chrono>
#include <cstdint>

namespace ombrel::host {

class TBodyPace {
public:
    using TClock = std::chrono::steady_clock;

    // MinRate in bytes per second; 0 accepts any pace. Longest: 0 sets no bound.
    TBodyPace(std::chrono::milliseconds Grace, uint64_t MinRate, TClock::time_point Start = TClock::now(),
              std::chrono::milliseconds Longest = {});

    // False once Received bytes at Now lag behind: more time has passed than Grace plus the time
    // Received takes at MinRate, or than Longest.
    bool Keeps(uint64_t Received, TClock::time_point Now = TClock::now()) const;

private:
    std::chrono::milliseconds FGrace;
    uint64_t FMinRate;
    TClock::time_point FStart;
    std::chrono::milliseconds FLongest;
};

} // namespace ombrel::host
