#pragma once
// The base of the catalogue's background workers: a thread that runs DoWork, then waits
// WakeupInterval milliseconds or until Stop, again and again until it is terminated. It is
// created suspended; Resume starts its thread. A stop is a terminated flag plus a signal that
// ends the current wait at once.
//
// Ownership: whoever creates the object owns it and frees it after WaitFor (a subclass whose
// DoWork uses its own fields calls StopAndWait in its destructor). Threads: Stop, Terminate,
// Terminated and WaitFor may be called from any thread; Resume once, by the owner. DoWork may be
// called directly on an object never resumed (tests do).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace ombrel {

class TBackgroundThread {
public:
    TBackgroundThread() = default;
    virtual ~TBackgroundThread();
    TBackgroundThread(const TBackgroundThread&) = delete;
    TBackgroundThread& operator=(const TBackgroundThread&) = delete;

    // Starts the thread (once; later calls do nothing).
    void Resume();
    // Sets the terminated flag and ends the current wait.
    void Stop();
    // Ends the current wait (or the next one) at once, without stopping the thread.
    void Wake();
    // Sets the terminated flag only; the thread stops at its next check or after its wait.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated.load(); }
    // Waits for the thread to end (returns at once when it never started or already ended).
    void WaitFor();
    // The same, but waits until Deadline at most: whether the thread has ended (then it is joined).
    bool WaitUntil(std::chrono::steady_clock::time_point Deadline);
    void StopAndWait();

    // One iteration of the work.
    virtual void DoWork() = 0;
    // The class name, for the thread's context description.
    virtual const char* ClassName() const = 0;

protected:
    virtual void BeforeExecute() {}
    virtual void AfterExecute() {}
    // The loop the thread runs.
    void Execute();

    // Milliseconds between two iterations.
    std::int32_t WakeupInterval = 0;
    // Run the thread at the lowest priority (nice 19).
    bool FLowestPriority = false;

private:
    // Waits WakeupInterval ms or until woken; true when Stop signalled (the signal is consumed).
    bool WaitForTerminateEvent();

    std::atomic<bool> FTerminated{false};
    std::mutex FLock;
    std::condition_variable FEvent;
    bool FSignalled = false;
    bool FWoken = false;
    // Set under FLock when Execute has ended, with FEvent notified.
    bool FEnded = false;
    std::mutex FThreadLock;
    std::thread FThread;
};

} // namespace ombrel
