/*
 * Compares the time since a body's start with a limit that grows with the bytes received.
 */
#include "BodyPace.h"

namespace ombrel::host {

TBodyPace::TBodyPace(std::chrono::milliseconds Grace, uint64_t MinRate, TClock::time_point Start,
                     std::chrono::milliseconds Longest)
    : FGrace(Grace), FMinRate(MinRate), FStart(Start), FLongest(Longest) {}

bool TBodyPace::Keeps(uint64_t Received, TClock::time_point Now) const {
    if (FLongest.count() > 0 && Now - FStart > FLongest)
        return false;
    if (FMinRate == 0)
        return true;
    // With 5000 ms grace and 1000 bytes per second, 2000 bytes allow 7000 ms.
    auto Allowed = FGrace + std::chrono::milliseconds(Received * 1000 / FMinRate);
    return Now - FStart <= Allowed;
}

} // namespace ombrel::host
