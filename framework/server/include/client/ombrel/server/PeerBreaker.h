// TPeerBreaker: remembers that a peer did not answer, so that its callers fail at once instead
// of each waiting out the time-outs. Closed, every call goes. A call that got no answer at all
// (no connection, a time-out) opens it: Allow then answers false, except that once
// ProbeInterval has passed since the breaker opened or its last probe failed, one call goes as
// the probe, and none other while that probe has not reported (for at most a minute). With
// GrowProbeIntervalUpTo each failed probe doubles the wait before the next, up to that bound.
// The first call that gets an answer closes it again.
//
// Each opening and closing is logged once, with the peer's name. Any thread may call any
// operation (one mutex).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ombrel {

class TPeerBreaker {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;

    // Name: how the log names the peer ("The identity service at <address>", say).
    TPeerBreaker(
        std::string Name, std::chrono::milliseconds ProbeInterval,
        TClock Clock = [] { return std::chrono::steady_clock::now(); });

    // Whether a call may go now; one that goes reports Answered or NoAnswer.
    bool Allow();
    void Answered();
    // Reason (may be empty) goes into the log line when the breaker opens.
    void NoAnswer(std::string_view Reason = {});
    // Each failed probe doubles the wait before the next, up to Max (at least ProbeInterval).
    void GrowProbeIntervalUpTo(std::chrono::milliseconds Max);

    // Closed again, with this name and probe interval (start-up, or the peer's address changed).
    void Reset(const std::string& Name, std::chrono::milliseconds ProbeInterval);
    bool IsOpen();

private:
    TClock FClock;
    std::mutex FLock;
    std::string FName;
    std::chrono::milliseconds FProbeInterval;
    std::chrono::milliseconds FMaxProbeInterval;
    std::chrono::milliseconds FWait; // before the next probe
    bool FOpen = false;
    bool FProbing = false;
    std::chrono::steady_clock::time_point FNextProbe;
    std::chrono::steady_clock::time_point FProbeLost; // a probe not reported by then no longer counts
};

} // namespace ombrel
