/*
 * Drives the task processor with small worker classes and checks what a run leaves behind: which
 * objects were handled, in what order, on which system threads, and what was logged. A test passes
 * object pointers, a factory that builds a worker from an index and the processor, and a worker
 * count; Run then blocks until the workers end or the time in milliseconds is up. Workers write
 * into state owned by the test, so that state is declared before the processor and read without a
 * lock once Run has returned.
 */
#include "ConcurrentTaskProcessor.h"

#include <tessaly/FailureLog.h>

#include <gtest/gtest.h>

#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <latch>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaly {
namespace {

// Records the objects it handles, in order; an object equal to `failOn` raises.
struct Journal {
    std::mutex lock;
    std::vector<int> handled;
    // Compared by address, not by value; null matches none of the objects the tests queue.
    int* failOn = nullptr;
};

class TRecordingWorker : public TWorkerThread {
public:
    TRecordingWorker(uint32_t idx, TConcurrentTaskProcessor& processor, Journal& journal)
        : TWorkerThread("TRecordingWorker", idx, processor), FJournal(journal) {}

protected:
    bool ProcessObject(void* object) override {
        // Thrown before the journal is touched, so a failing object never shows up in `handled`.
        if (object == FJournal.failOn)
            throw std::runtime_error("failed");
        std::lock_guard guard(FJournal.lock);
        FJournal.handled.push_back(*static_cast<int*>(object));
        return true;
    }

private:
    Journal& FJournal;
};

// The failure log's lines while alive.
class FailureLines {
public:
    FailureLines()
        : previous_(SetFailureLogSink([this](const std::string& text) {
              std::lock_guard guard(lock_);
              lines_.push_back(text);
          })) {}
    // The old sink goes back before the members are destroyed, as the installed one writes to them
    // through `this`.
    ~FailureLines() { SetFailureLogSink(previous_); }
    std::vector<std::string> Lines() {
        std::lock_guard guard(lock_);
        return lines_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
    // Declared last on purpose: its initialiser installs the sink, which may be called at once and
    // needs `lock_` and `lines_` already constructed.
    TFailureLogSink previous_;
};

// The factory keeps a reference to the journal, which must therefore outlive the processor.
TWorkerThreadClass Recording(Journal& journal) {
    return [&journal](uint32_t idx, TConcurrentTaskProcessor& processor) -> std::unique_ptr<TWorkerThread> {
        return std::make_unique<TRecordingWorker>(idx, processor, journal);
    };
}

TEST(ConcurrentTaskProcessorTest, EmptyListWithNoCountStartsFourWorkersAndSucceeds) {
    Journal journal;
    TConcurrentTaskProcessor processor({}, Recording(journal), 0);
    EXPECT_EQ(processor.WorkerThreadCount(), 4u);
    EXPECT_TRUE(processor.Run(300000, false));
    EXPECT_TRUE(journal.handled.empty());
}

TEST(ConcurrentTaskProcessorTest, OneWorkerTakesTheQueueLastInFirstOut) {
    Journal journal;
    int a = 1, b = 2, c = 3;
    // A single worker makes the order predictable: the last object queued, 3, comes out first.
    TConcurrentTaskProcessor processor({&a, &b, &c}, Recording(journal), 1);
    EXPECT_TRUE(processor.Run(300000, false));
    EXPECT_EQ(journal.handled, (std::vector<int>{3, 2, 1}));
}

TEST(ConcurrentTaskProcessorTest, EveryObjectIsHandledOnceByManyWorkers) {
    Journal journal;
    std::vector<int> values(200);
    std::vector<void*> objects;
    for (int i = 0; i < 200; ++i) {
        values[i] = i;
        objects.push_back(&values[i]);
    }
    TConcurrentTaskProcessor processor(objects, Recording(journal), 8);
    EXPECT_TRUE(processor.Run(300000, false));
    // Eight workers finish in no fixed order. After sorting, a lost or doubly handled object would
    // still make the list differ from 0 to 199.
    std::sort(journal.handled.begin(), journal.handled.end());
    EXPECT_EQ(journal.handled, values);
}

TEST(ConcurrentTaskProcessorTest, AFailedObjectIsReportedAndRunAnswersFalse) {
    Journal journal;
    int a = 1, b = 2;
    journal.failOn = &b;
    // With one worker taking from the end, b comes first and raises, so a is never reached.
    TConcurrentTaskProcessor processor({&a, &b}, Recording(journal), 1);
    FailureLines log;
    EXPECT_FALSE(processor.Run(300000, false));
    EXPECT_EQ(processor.FailedObjects(), (std::vector<void*>{&b}));
    EXPECT_TRUE(journal.handled.empty()); // the failing worker takes nothing more
    // The failure and the run's end are logged.
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("failed and takes no further object: std::runtime_error: failed"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "1 objects failed; the other workers were told to stop");
}

// Each worker takes one object and waits for the others, so every object is handled on its own
// system thread; the thread's identifier, name and priority are recorded.
struct Sighting {
    pid_t thread;
    std::string name;
    int priority;
    // Orders by thread alone, while equality also compares name and priority.
    bool operator<(const Sighting& other) const { return thread < other.thread; }
    bool operator==(const Sighting& other) const = default;
};

struct TSightingWorker : TWorkerThread {
    TSightingWorker(uint32_t idx, TConcurrentTaskProcessor& processor, std::latch& together,
                    std::vector<Sighting>& seen, std::mutex& lock)
        : TWorkerThread("TSightingWorkerThread", idx, processor), FTogether(together), FSeen(seen), FLock(lock) {
        SetLowestPriority();
    }
    bool ProcessObject(void*) override {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        {
            // The guard's block ends before the wait below; a worker waiting with the lock held
            // would keep the others from recording and arriving.
            std::lock_guard guard(FLock);
            // On Linux the nice value belongs to the thread, so the thread's own identifier is
            // passed instead of the process's.
            FSeen.push_back({gettid(), name, getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()))});
        }
        FTogether.arrive_and_wait();
        return true;
    }
    std::latch& FTogether;
    std::vector<Sighting>& FSeen;
    std::mutex& FLock;
};

std::vector<Sighting> RunSighted(int workers) {
    std::vector<int> values(static_cast<size_t>(workers));
    std::vector<void*> objects;
    for (int& v : values)
        objects.push_back(&v);
    // Objects, workers and latch count are the same number. A worker cannot return for a second
    // object until all have arrived, so four workers give four distinct threads.
    std::latch together(workers);
    std::vector<Sighting> seen;
    std::mutex lock;
    TConcurrentTaskProcessor processor(
        objects,
        [&](uint32_t idx, TConcurrentTaskProcessor& p) -> std::unique_ptr<TWorkerThread> {
            return std::make_unique<TSightingWorker>(idx, p, together, seen, lock);
        },
        workers);
    EXPECT_TRUE(processor.Run(300000, false));
    // Sorted by thread so that two runs can be compared directly and std::includes gets the
    // ordering it requires.
    std::sort(seen.begin(), seen.end());
    return seen;
}

TEST(ConcurrentTaskProcessorTest, TheNextRunsWorkersRunOnTheSystemThreadsOfTheLastOne) {
    const std::vector<Sighting> first = RunSighted(4);
    ASSERT_EQ(first.size(), 4u);
    for (const Sighting& s : first) {
        EXPECT_EQ(s.name, "TSightingWorker"); // the class name cut to 15 characters
        // 19 is the highest nice value on Linux, hence the lowest priority.
        EXPECT_EQ(s.priority, 19);
    }
    EXPECT_EQ(RunSighted(4), first);
    const std::vector<Sighting> more = RunSighted(6); // two more threads join the four
    ASSERT_EQ(more.size(), 6u);
    EXPECT_TRUE(std::includes(more.begin(), more.end(), first.begin(), first.end()));
}

// A forked child has none of its parent's pooled threads: its runs start their own. (Not under
// ThreadSanitizer, which ends a child of a threaded process once it starts a thread.)
TEST(ConcurrentTaskProcessorDeathTest, AForkedChildRunsOnThreadsOfItsOwn) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a forked child may not start threads under ThreadSanitizer";
#endif
    RunSighted(2); // the parent's pool holds two idle threads
    // The "fast" style forks without starting the program anew, so the child inherits the pool's
    // memory but not its threads.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            alarm(60); // a run waiting for the parent's threads would never end
            _exit(RunSighted(2).size() == 2 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

struct TSlowWorker : TWorkerThread {
    using TWorkerThread::TWorkerThread;
    bool ProcessObject(void*) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
};

// One worker needs at least 100 × 50 = 5000 ms for the whole list, so a timeout of 10 ms expires
// while the first object is still being handled.
bool RunSlowly(uint32_t timeout) {
    std::vector<int> values(100);
    std::vector<void*> objects;
    for (int& v : values)
        objects.push_back(&v);
    TConcurrentTaskProcessor processor(
        objects,
        [](uint32_t idx, TConcurrentTaskProcessor& p) -> std::unique_ptr<TWorkerThread> {
            return std::make_unique<TSlowWorker>("TSlowWorker", idx, p);
        },
        1);
    return processor.Run(timeout, false);
}

TEST(ConcurrentTaskProcessorTest, TimeOutAnswersFalseAfterTheWorkersStoppedAndIsLogged) {
    // With the variable set, a timeout would end the test process, as the last test shows.
    unsetenv("TESSALY_TESTMODE");
    FailureLines log;
    EXPECT_FALSE(RunSlowly(10));
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"the workers did not end within 10 ms; 1 workers were told to stop"}));
}

TEST(ConcurrentTaskProcessorDeathTest, TimeOutInTestModeEndsTheProcessWithExitCodeOne) {
    // The "threadsafe" style runs the test binary again for the child, which thus starts without
    // threads left from earlier tests; the variable is set in that child only.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("TESSALY_TESTMODE", "1", 1);
            RunSlowly(10);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
} // namespace tessaly
