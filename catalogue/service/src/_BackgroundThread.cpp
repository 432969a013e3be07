/*
 * Repeats DoWork on a thread of its own, sleeping up to WakeupInterval milliseconds between
 * rounds. Resume starts the thread, Wake cuts the sleep short for another round, and Stop sets the
 * flag that ends the loop. FLock guards the flags that FEvent announces, while FThreadLock guards
 * the thread handle; WaitFor and WaitUntil join the thread from outside.
 */
#include <ombrel/catalogue/_BackgroundThread.h>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Log.h>

#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace ombrel {

TBackgroundThread::~TBackgroundThread() { StopAndWait(); }

void TBackgroundThread::Resume() {
    std::lock_guard Guard(FThreadLock);
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Execute(); });
}

void TBackgroundThread::Stop() {
    FTerminated = true;
    {
        std::lock_guard Guard(FLock);
        FSignalled = true;
    }
    FEvent.notify_all();
}

void TBackgroundThread::Wake() {
    {
        // A wake during DoWork stays in FWoken, so the next wait returns at once; several such
        // wakes make one extra round.
        std::lock_guard Guard(FLock);
        FWoken = true;
    }
    FEvent.notify_all();
}

void TBackgroundThread::WaitFor() {
    std::lock_guard Guard(FThreadLock);
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id())
        FThread.join();
}

bool TBackgroundThread::WaitUntil(std::chrono::steady_clock::time_point Deadline) {
    {
        std::lock_guard Guard(FThreadLock);
        if (!FThread.joinable() || FThread.get_id() == std::this_thread::get_id())
            return true;
    }
    {
        std::unique_lock Guard(FLock);
        // FEnded is set near the end of Execute, so the join in WaitFor below is short; a deadline
        // that passes returns false and leaves the thread running.
        if (!FEvent.wait_until(Guard, Deadline, [this] { return FEnded; }))
            return false;
    }
    WaitFor();
    return true;
}

void TBackgroundThread::StopAndWait() {
    Stop();
    WaitFor();
}

bool TBackgroundThread::WaitForTerminateEvent() {
    std::unique_lock Guard(FLock);
    const bool Signalled = FEvent.wait_for(Guard, std::chrono::milliseconds(WakeupInterval), [this] {
        return FSignalled || FWoken;
    }) && FSignalled;
    FSignalled = false;
    FWoken = false;
    return Signalled;
}

void TBackgroundThread::Execute() {
    // On Linux this call with a thread id lowers this thread alone; 19 is the weakest priority.
    if (FLowestPriority)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    ContextStack().Initialize(std::string("Background thread ") + ClassName());
    try {
        BeforeExecute();
        while (!Terminated()) {
            try {
                DoWork();
            } catch (const std::exception& E) {
                Logger().Error(E);
            }
            // A failed iteration waits too, so a failing database or plug-in is not hammered.
            if (WaitForTerminateEvent())
                break;
        }
    } catch (const std::exception& E) {
        Logger().Error(E);
    }
    try {
        AfterExecute();
    } catch (const std::exception& E) {
        Logger().Error(E);
    }
    ContextStack().Finalize();
    {
        std::lock_guard Guard(FLock);
        FEnded = true;
    }
    FEvent.notify_all();
}

} // namespace ombrel
