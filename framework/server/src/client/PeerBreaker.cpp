/*
 * Holds back calls to a peer that has stopped answering and lets a single probe call through from
 * time to time. A caller asks Allow first and then reports the outcome through Answered or
 * NoAnswer; the first failure opens the breaker and the first answer closes it. The methods share
 * their state under FLock.
 */
#include <ombrel/server/PeerBreaker.h>

#include <algorithm>

#include <ombrel/runtime/Log.h>

namespace ombrel {

namespace {

// How long a probe that never reports holds the other calls back.
constexpr auto cLostProbe = std::chrono::minutes(1);

} // namespace

// Growth starts switched off, since the longest wait equals the first one.
TPeerBreaker::TPeerBreaker(std::string Name, std::chrono::milliseconds ProbeInterval, TClock Clock)
    : FClock(std::move(Clock)), FName(std::move(Name)), FProbeInterval(ProbeInterval), FMaxProbeInterval(ProbeInterval),
      FWait(ProbeInterval) {}

bool TPeerBreaker::Allow() {
    std::lock_guard Lock(FLock);
    if (!FOpen)
        return true;
    const auto Now = FClock();
    // An unreported probe blocks other calls until both times have passed: with a wait of 5 s, the
    // next call goes through after 60 s.
    if (Now < FNextProbe || (FProbing && Now < FProbeLost))
        return false;
    FProbing = true;
    FProbeLost = Now + cLostProbe;
    FNextProbe = Now + FWait;
    return true;
}

void TPeerBreaker::Answered() {
    std::lock_guard Lock(FLock);
    FProbing = false;
    if (!FOpen)
        return;
    FOpen = false;
    FWait = FProbeInterval;
    Logger().Info(FName + " answers again");
}

void TPeerBreaker::NoAnswer(std::string_view Reason) {
    std::lock_guard Lock(FLock);
    // The wait doubles only when a probe was out: with 1000 ms and a maximum of 5000, the waits
    // run 1000, 2000, 4000, 5000.
    if (FOpen && FProbing)
        FWait = std::min(FWait * 2, FMaxProbeInterval);
    FProbing = false;
    FNextProbe = FClock() + FWait;
    if (FOpen)
        return;
    FOpen = true;
    const std::string Probes =
        FMaxProbeInterval > FProbeInterval
            ? "a probe call gets an answer (the first after " + std::to_string(FProbeInterval.count()) +
                  " ms, each next one after twice the wait, at most " + std::to_string(FMaxProbeInterval.count()) +
                  " ms)"
            : "a probe call every " + std::to_string(FProbeInterval.count()) + " ms gets an answer";
    Logger().Warn(FName + " does not answer" + (Reason.empty() ? "" : " (" + std::string(Reason) + ")") +
                  ": calls to it fail at once until " + Probes);
}

void TPeerBreaker::GrowProbeIntervalUpTo(std::chrono::milliseconds Max) {
    std::lock_guard Lock(FLock);
    FMaxProbeInterval = std::max(Max, FProbeInterval);
}

void TPeerBreaker::Reset(const std::string& Name, std::chrono::milliseconds ProbeInterval) {
    std::lock_guard Lock(FLock);
    // Taken before FProbeInterval changes, so growth survives the new interval: a maximum of 8000
    // stays 8000 when the interval becomes 2000.
    const bool Grows = FMaxProbeInterval > FProbeInterval;
    FName = Name;
    FProbeInterval = ProbeInterval;
    FMaxProbeInterval = Grows ? std::max(FMaxProbeInterval, ProbeInterval) : ProbeInterval;
    FWait = ProbeInterval;
    FOpen = false;
    FProbing = false;
}

bool TPeerBreaker::IsOpen() {
    std::lock_guard Lock(FLock);
    return FOpen;
}

} // namespace ombrel
