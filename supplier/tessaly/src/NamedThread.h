// A thread created suspended that names itself after its class (cut to the 15 characters a
// Linux thread name holds) and may run at the lowest priority (nice 19).
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace tessaly {

class TNamedThread {
public:
    // The stack of every worker: 1 MiB, the size such threads had where the system began. It
    // stays below a huge page, so starting a thread does not clear 2 MiB of memory.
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
    static void* Run(void* self);

    std::string FName;
    bool FLowestPriority = false;
    std::atomic<bool> FTerminated{false};
    pthread_t FThread{};
    bool FStarted = false;
};

} // namespace tessaly
