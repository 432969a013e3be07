// A small worker pool: a fixed number of workers take the objects of a list one at a time from a
// shared queue; the caller waits for them with a time-out. The caller's wait wakes as soon as
// the last worker has finished and checks at least every 300 ms.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "NamedThread.h"
#include "SpinLock.h"

namespace tessaly {

class TConcurrentTaskProcessor;

class TWorkerThread : public TNamedThread {
public:
    // idx counts from 1.
    TWorkerThread(std::string className, uint32_t idx, TConcurrentTaskProcessor& taskProcessor);
    bool Done() const { return FDone.load(std::memory_order_acquire); }

protected:
    void Execute() override;
    void Finished() override;
    // Handles one object; an exception marks the object failed and stops this worker.
    virtual bool ProcessObject(void* object);

    TConcurrentTaskProcessor& FTaskProcessor;
    uint32_t FIdx;

private:
    std::atomic<bool> FDone{false};
};

// Makes the worker with number idx (1-based) of a processor: the workers' class.
using TWorkerThreadClass = std::function<std::unique_ptr<TWorkerThread>(uint32_t idx, TConcurrentTaskProcessor&)>;

class TConcurrentTaskProcessor {
public:
    static constexpr uint32_t PollInterval = 300; // milliseconds

    // The objects are not owned. A worker count below 1 becomes 4.
    TConcurrentTaskProcessor(const std::vector<void*>& objectsToProcess, TWorkerThreadClass workerThreadClass,
                             int32_t workerThreadCount);
    virtual ~TConcurrentTaskProcessor();
    TConcurrentTaskProcessor(const TConcurrentTaskProcessor&) = delete;
    TConcurrentTaskProcessor& operator=(const TConcurrentTaskProcessor&) = delete;

    // Runs once: true when every object was handled in time without failure. Every worker has
    // ended when it returns. With processMessages, the calling thread's window messages are
    // handled while it waits.
    bool Run(uint32_t timeoutMilliSec, bool processMessages);

    // The next object (taken last in, first out) or nullptr.
    void* NextQueuedObject();
    void HandleException(const std::exception_ptr& error, uint32_t threadId, void* object);
    void AddMessage(uint32_t id, const char* text);

    uint32_t WorkerThreadCount() const { return FWorkerThreadCount; }
    std::vector<void*> FailedObjects();

private:
    friend class TWorkerThread;
    void WorkerFinished();
    bool AllDone() const;

    std::vector<void*> FUnprocessedObjects;
    std::vector<void*> FFailedObjects;
    TSpinLock FTaskLock{1, 3000};
    TSpinLock FReportLock{1, 3000};
    TWorkerThreadClass FWorkerThreadClass;
    std::vector<std::unique_ptr<TWorkerThread>> FWorkerThreads;
    uint32_t FWorkerThreadCount;
    std::atomic<bool> FFatalErrorOccured{false};
    std::mutex FWakeLock;
    std::condition_variable FWake;
};

} // namespace tessaly
