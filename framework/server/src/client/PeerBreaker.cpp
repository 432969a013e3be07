#include <ombrel/server/PeerBreaker.h>

#include <ombrel/runtime/Log.h>

namespace ombrel {

TPeerBreaker::TPeerBreaker(std::string Name, std::chrono::milliseconds ProbeInterval, TClock Clock)
    : FClock(std::move(Clock)), FName(std::move(Name)), FProbeInterval(ProbeInterval) {}

bool TPeerBreaker::Allow() {
    std::lock_guard Lock(FLock);
    if (!FOpen)
        return true;
    const auto Now = FClock();
    if (Now < FNextProbe)
        return false;
    FNextProbe = Now + FProbeInterval;
    return true;
}

void TPeerBreaker::Answered() {
    std::lock_guard Lock(FLock);
    if (!FOpen)
        return;
    FOpen = false;
    Logger().Info(FName + " answers again");
}

void TPeerBreaker::NoAnswer() {
    std::lock_guard Lock(FLock);
    FNextProbe = FClock() + FProbeInterval;
    if (FOpen)
        return;
    FOpen = true;
    Logger().Warn(FName + " does not answer: calls to it fail at once until a probe call every " +
                  std::to_string(FProbeInterval.count()) + " ms gets an answer");
}

void TPeerBreaker::Reset(const std::string& Name, std::chrono::milliseconds ProbeInterval) {
    std::lock_guard Lock(FLock);
    FName = Name;
    FProbeInterval = ProbeInterval;
    FOpen = false;
}

bool TPeerBreaker::IsOpen() {
    std::lock_guard Lock(FLock);
    return FOpen;
}

} // namespace ombrel
