#include "NamedThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace tessaly {

// One system thread of the pool: runs the named threads handed to it, one after another, at the
// priority it was made with.
class TPooledThread {
public:
    explicit TPooledThread(bool lowestPriority) : FLowestPriority(lowestPriority) {}
    bool LowestPriority() const { return FLowestPriority; }

    pthread_t FHandle{};
    const bool FLowestPriority;
    TNamedThread* FJob = nullptr; // handed over, not yet taken
    uint64_t FRunsHanded = 0;
    uint64_t FRunsDone = 0;
    bool FStop = false;
    std::condition_variable FWake; // a job or the stop
    std::condition_variable FDone; // a run has ended
};

// The pool: every system thread it made, and those waiting for work. Threads stay until the
// library is unloaded, so there are never more than the most named threads that ran at once.
class TThreadPool {
public:
    // Ends the waiting threads. One still running (the process ends while a search runs) is
    // left to end with the process; its record is kept for it.
    ~TThreadPool() {
        std::vector<TPooledThread*> idle;
        {
            std::lock_guard guard(FLock);
            idle.swap(FIdle);
            for (TPooledThread* thread : idle)
                thread->FStop = true;
            for (auto& thread : FThreads)
                if (std::find(idle.begin(), idle.end(), thread.get()) == idle.end())
                    thread.release();
        }
        for (TPooledThread* thread : idle) {
            thread->FWake.notify_all();
            pthread_join(thread->FHandle, nullptr);
        }
    }

    void Start(TNamedThread& job) {
        std::unique_lock guard(FLock);
        TPooledThread* runner = TakeIdle(job.FLowestPriority);
        if (runner == nullptr) {
            guard.unlock();
            runner = NewThread(job.FLowestPriority);
            guard.lock();
        }
        runner->FJob = &job;
        job.FRunner = runner;
        job.FRun = ++runner->FRunsHanded;
        runner->FWake.notify_one();
    }

    // In a forked child: the pooled threads stayed in the parent, so their records are let go
    // and the lock made anew (another thread may have held it at the fork).
    void ForgetAfterFork() {
        new (&FLock) std::mutex;
        for (auto& thread : FThreads)
            thread.release();
        FThreads.clear();
        FIdle.clear();
    }

    void WaitFor(TPooledThread& runner, uint64_t run) {
        std::unique_lock guard(FLock);
        runner.FDone.wait(guard, [&] { return runner.FRunsDone >= run; });
    }

private:
    TPooledThread* TakeIdle(bool lowestPriority) {
        for (auto at = FIdle.begin(); at != FIdle.end(); ++at)
            if ((*at)->LowestPriority() == lowestPriority) {
                TPooledThread* runner = *at;
                FIdle.erase(at);
                return runner;
            }
        return nullptr;
    }

    TPooledThread* NewThread(bool lowestPriority) {
        auto thread = std::make_unique<TPooledThread>(lowestPriority);
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, TNamedThread::StackSize);
        const int error = pthread_create(&thread->FHandle, &attributes, &TThreadPool::Main, thread.get());
        pthread_attr_destroy(&attributes);
        if (error != 0)
            throw std::system_error(error, std::generic_category(), "pthread_create");
        std::lock_guard guard(FLock);
        FThreads.push_back(std::move(thread));
        return FThreads.back().get();
    }

    static void* Main(void* self);

    std::mutex FLock;
    std::vector<std::unique_ptr<TPooledThread>> FThreads;
    std::vector<TPooledThread*> FIdle;
};

namespace {
TThreadPool& Pool() {
    static TThreadPool pool;
    static const bool registered = pthread_atfork(nullptr, nullptr, [] { pool.ForgetAfterFork(); }) == 0;
    (void)registered;
    return pool;
}
} // namespace

void* TThreadPool::Main(void* self) {
    auto& thread = *static_cast<TPooledThread*>(self);
    if (thread.LowestPriority())
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    TThreadPool& pool = Pool();
    std::unique_lock guard(pool.FLock);
    for (;;) {
        thread.FWake.wait(guard, [&] { return thread.FJob != nullptr || thread.FStop; });
        if (thread.FJob == nullptr)
            return nullptr;
        TNamedThread* job = thread.FJob;
        thread.FJob = nullptr;
        guard.unlock();
        job->Run(); // the job may be gone once its run is marked done
        guard.lock();
        ++thread.FRunsDone;
        pool.FIdle.push_back(&thread);
        thread.FDone.notify_all();
    }
}

TNamedThread::TNamedThread(std::string className) : FName(className.substr(0, 15)) {}

TNamedThread::~TNamedThread() { WaitFor(); }

void TNamedThread::Start() { Pool().Start(*this); }

void TNamedThread::WaitFor() {
    if (FRunner == nullptr)
        return;
    Pool().WaitFor(*FRunner, FRun);
    FRunner = nullptr;
}

void TNamedThread::Run() {
    pthread_setname_np(pthread_self(), FName.c_str());
    Execute();
    Finished();
}

} // namespace tessaly
