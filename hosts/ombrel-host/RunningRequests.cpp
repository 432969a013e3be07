#include "RunningRequests.h"

namespace ombrel::host {

bool TRunningRequests::Begin() {
    std::lock_guard<std::mutex> Guard(FLock);
    if (!FAdmitting)
        return false;
    ++FRunning;
    return true;
}

void TRunningRequests::End() {
    std::lock_guard<std::mutex> Guard(FLock);
    if (--FRunning == 0)
        FIdle.notify_all();
}

void TRunningRequests::StopAdmitting() {
    std::lock_guard<std::mutex> Guard(FLock);
    FAdmitting = false;
}

void TRunningRequests::WaitEnded(std::chrono::milliseconds For) {
    std::unique_lock<std::mutex> Guard(FLock);
    FIdle.wait_for(Guard, For, [this] { return FRunning == 0; });
}

} // namespace ombrel::host
