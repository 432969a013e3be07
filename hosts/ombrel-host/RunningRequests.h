// The requests the host is serving, so that a stop lets them finish and send their replies before
// the listener stops (civetweb drops whatever a worker writes once it is stopping). Worker threads
// call Begin and End around each request; the main thread, when it stops, StopAdmitting and then
// WaitEnded. The count is atomic, so that workers take no shared lock per request; the lock only
// pairs the last End after a stop with WaitEnded.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace ombrel::host {

class TRunningRequests {
public:
    // Counts a request in; false once StopAdmitting was called: the request is then refused.
    bool Begin();
    // Counts a request out that Begin let in.
    void End();
    // Lets no more requests in.
    void StopAdmitting();
    // Waits until the running requests have ended, at most For.
    void WaitEnded(std::chrono::milliseconds For);

private:
    std::mutex FLock;
    std::condition_variable FIdle;
    std::atomic<int> FRunning{0};
    std::atomic<bool> FAdmitting{true};
};

} // namespace ombrel::host
