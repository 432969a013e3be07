// TPeerBreaker: remembers that a peer did not answer, so that its callers fail at once instead
// of each waiting out the time-outs. Closed, every call goes. A call that got no answer at all
// (no connection, a time-out) opens it: Allow then answers false, except that once
// ProbeInterval has passed since the breaker opened or last let a probe go, one call goes as
// the probe. The first call that gets an answer closes it again.
//
// Each opening and closing is logged once, with the peer's name. Any thread may call any
// operation (one mutex).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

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
    void NoAnswer();

    // Closed again, with this name and probe interval (start-up, or the peer's address changed).
    void Reset(const std::string& Name, std::chrono::milliseconds ProbeInterval);
    bool IsOpen();

private:
    TClock FClock;
    std::mutex FLock;
    std::string FName;
    std::chrono::milliseconds FProbeInterval;
    bool FOpen = false;
    std::chrono::steady_clock::time_point FNextProbe;
};

} // namespace ombrel
