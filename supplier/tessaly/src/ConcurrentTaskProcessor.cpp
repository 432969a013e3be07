/*
 * Hands a list of object pointers to worker threads and waits until all have ended, one has failed
 * or time is up. Run builds and starts the workers; each loops in Execute, pulling from the shared
 * queue until it is empty or an object throws. Workers report back through FDone, the failure flag
 * and the FWake condition, which Run watches. Run joins every worker before it returns, so the
 * failure list is final by then.
 */
#include "ConcurrentTaskProcessor.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include <tessaly/FailureLog.h>
#include <tessaly/Process.h>
#include <winmsg/winmsg.h>

namespace tessaly {

TWorkerThread::TWorkerThread(std::string className, uint32_t idx, TConcurrentTaskProcessor& taskProcessor)
    : TNamedThread(std::move(className)), FTaskProcessor(taskProcessor), FIdx(idx) {}

// Execute ignores the result: only an exception marks an object as failed.
bool TWorkerThread::ProcessObject(void*) { return true; }

void TWorkerThread::Execute() {
    while (!Terminated()) {
        void* object = FTaskProcessor.NextQueuedObject();
        // A null pointer means the queue is empty, so the list itself must hold no null entries.
        if (object == nullptr) {
            FTaskProcessor.AddMessage(FIdx, "queue empty");
            Terminate();
            break;
        }
        FTaskProcessor.AddMessage(FIdx, "object taken");
        try {
            ProcessObject(object);
        } catch (...) {
            // The exception stops here and becomes a log entry and a failed object; this worker
            // then leaves the loop.
            FTaskProcessor.HandleException(std::current_exception(), winmsg::GetCurrentThreadId(), object);
            Terminate();
        }
        FTaskProcessor.AddMessage(FIdx, "object done");
    }
}

void TWorkerThread::Finished() {
    // FDone is set before the wake-up, so the waiting thread finds it when it tests AllDone.
    FDone.store(true, std::memory_order_release);
    FTaskProcessor.WorkerFinished();
}

// The list is copied, but the objects it points to must outlive the workers.
TConcurrentTaskProcessor::TConcurrentTaskProcessor(const std::vector<void*>& objectsToProcess,
                                                   TWorkerThreadClass workerThreadClass, int32_t workerThreadCount)
    : FUnprocessedObjects(objectsToProcess), FWorkerThreadClass(std::move(workerThreadClass)),
      FWorkerThreadCount(workerThreadCount < 1 ? 4u : static_cast<uint32_t>(workerThreadCount)) {}

TConcurrentTaskProcessor::~TConcurrentTaskProcessor() {
    // Workers use this object's queue and locks, so they are told to stop and joined before any
    // member goes.
    for (auto& worker : FWorkerThreads)
        if (!worker->Terminated())
            worker->Terminate();
    for (auto& worker : FWorkerThreads)
        worker->WaitFor();
    FWorkerThreads.clear();
}

void* TConcurrentTaskProcessor::NextQueuedObject() {
    TSpinLockGuard guard(FTaskLock);
    if (FUnprocessedObjects.empty())
        return nullptr;
    // Taken from the back: a list of A, B, C is handed out as C, B, A.
    void* object = FUnprocessedObjects.back();
    FUnprocessedObjects.pop_back();
    return object;
}

void TConcurrentTaskProcessor::HandleException(const std::exception_ptr& error, uint32_t threadId, void* object) {
    LogFailure("worker thread " + std::to_string(threadId) +
               " failed and takes no further object: " + FailureText(error));
    {
        TSpinLockGuard guard(FReportLock);
        FFailedObjects.push_back(object);
        FFatalErrorOccured.store(true, std::memory_order_release);
    }
    WorkerFinished(); // wake the caller: a failure ends the wait
}

void TConcurrentTaskProcessor::AddMessage(uint32_t, const char*) {}

std::vector<void*> TConcurrentTaskProcessor::FailedObjects() {
    TSpinLockGuard guard(FReportLock);
    return FFailedObjects;
}

void TConcurrentTaskProcessor::WorkerFinished() {
    // The flags change outside this lock. Taking it here means the waiter either has yet to test
    // them or is already asleep, so the notification cannot fall between its test and its sleep.
    std::lock_guard lock(FWakeLock);
    FWake.notify_all();
}

bool TConcurrentTaskProcessor::AllDone() const {
    return std::all_of(FWorkerThreads.begin(), FWorkerThreads.end(), [](const auto& w) { return w->Done(); });
}

namespace {
void HandleWindowMessages() {
    winmsg::MSG msg;
    while (winmsg::PeekMessage(&msg, 0, 0, 0, winmsg::PM_REMOVE))
        winmsg::DispatchMessage(&msg);
}
} // namespace

bool TConcurrentTaskProcessor::Run(uint32_t timeoutMilliSec, bool processMessages) {
    using Clock = std::chrono::steady_clock;
    FFatalErrorOccured.store(false);
    // All workers exist before the first starts, so a factory that throws leaves none running.
    for (uint32_t i = 0; i < FWorkerThreadCount; ++i)
        FWorkerThreads.push_back(FWorkerThreadClass(i + 1, *this));

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::milliseconds(timeoutMilliSec);
    for (auto& worker : FWorkerThreads)
        worker->Start();

    bool allDone = false;
    bool inTime = true;
    for (;;) {
        {
            std::unique_lock lock(FWakeLock);
            // Without a wake-up, a 1000 ms time-out gives waits ending near 300, 600, 900 and 1000
            // ms.
            const auto wakeAt = std::min(Clock::now() + std::chrono::milliseconds(PollInterval), deadline);
            FWake.wait_until(lock, wakeAt, [this] { return AllDone() || FFatalErrorOccured.load(); });
        }
        // Runs outside FWakeLock, so a slow message handler does not block workers that report
        // their end.
        if (processMessages)
            HandleWindowMessages();
        allDone = AllDone();
        inTime = Clock::now() < deadline;
        if (allDone || FFatalErrorOccured.load() || !inTime)
            break;
    }
    // Execute tests for termination only between objects, so one in progress is finished first and
    // Run may return after the deadline.
    if (!allDone)
        for (auto& worker : FWorkerThreads)
            worker->Terminate();
    // Every worker has ended before the caller reads what they produced.
    for (auto& worker : FWorkerThreads)
        worker->WaitFor();

    // inTime keeps its value from the loop; time spent joining does not count.
    const bool result = inTime && !FFatalErrorOccured.load() && FailedObjects().empty();
    if (!inTime)
        LogFailure("the workers did not end within " + std::to_string(timeoutMilliSec) + " ms; " +
                   std::to_string(FWorkerThreadCount) + " workers were told to stop");
    else if (!result)
        LogFailure(std::to_string(FailedObjects().size()) + " objects failed; the other workers were told to stop");
    if (!inTime && IsTestMode()) {
        std::fputs("Timeout occured in TConcurrentTaskProcessor.Run\n", stdout);
        TerminateWithExitCode(1);
    }
    return result;
}

} // namespace tessaly
