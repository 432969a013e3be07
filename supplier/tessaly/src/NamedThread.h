// A thread created suspended that names itself after its class (cut to the 15 characters a
// Linux thread name holds) and may run at the lowest priority (nice 19). Started threads run on
// the library's pooled system threads: a thread that has finished goes back to the pool and
// runs the next one started at its priority, so its stack and heap are there already.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tessaly {

class TPooledThread;
class TThreadPool;

class TNamedThread {
public:
    // The stack of every pooled thread: 1 MiB, the size such threads had where the system began.
    // It stays below a huge page, so starting a thread does not clear 2 MiB of memory.
    static constexpr size_t StackSize = size_t{1} << 20;

    explicit TNamedThread(std::string className);
    virtual ~TNamedThread();
    TNamedThread(const TNamedThread&) = delete;
    TNamedThread& operator=(const TNamedThread&) = delete;

    // Starts the thread; raises std::system_error when the system refuses one.
    void Start();
    // Asks the thread to stop; Execute looks at Terminated.
    void Terminate() { FTerminated.store(true, std::memory_order_release); }
    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
    // Waits until the thread has ended (at once when it never started).
    void WaitFor();
    // Run the thread at the lowest priority once it starts.
    void SetLowestPriority() { FLowestPriority = true; }
    const std::string& ThreadName() const { return FName; }

protected:
    virtual void Execute() = 0;
    // Called on the thread after Execute has returned.
    virtual void Finished() {}

private:
    friend class TThreadPool;
    // Names the running system thread, then Execute and Finished.
    void Run();

    std::string FName;
    bool FLowestPriority = false;
    std::atomic<bool> FTerminated{false};
    // The pooled thread running this one and the number of its run, while started.
    TPooledThread* FRunner = nullptr;
    uint64_t FRun = 0;
};

} // namespace tessaly
