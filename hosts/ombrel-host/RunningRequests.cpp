#include "RunningRequests.h"

namespace ombrel::host {

bool TRunningRequests::Begin() {
    // Counted in first: a stop that comes between waits for this request, which ends at once.
    FRunning.fetch_add(1);
    if (FAdmitting.load())
        return true;
    End();
    return false;
}

void TRunningRequests::End() {
    // The lock orders the notification after WaitEnded's check of the count.
    if (FRunning.fetch_sub(1) == 1 && !FAdmitting.load()) {
        std::lock_guard<std::mutex> Guard(FLock);
        FIdle.notify_all();
    }
}

void TRunningRequests::StopAdmitting() { FAdmitting.store(false); }

void TRunningRequests::WaitEnded(std::chrono::milliseconds For) {
    std::unique_lock<std::mutex> Guard(FLock);
    FIdle.wait_for(Guard, For, [this] { return FRunning.load() == 0; });
}

} // namespace ombrel::host
