#include "ConcurrentTaskProcessor.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <vector>

namespace tessaly {
namespace {

// Records the objects it handles, in order; an object equal to `failOn` raises.
struct Journal {
    std::mutex lock;
    std::vector<int> handled;
    int* failOn = nullptr;
};

class TRecordingWorker : public TWorkerThread {
public:
    TRecordingWorker(uint32_t idx, TConcurrentTaskProcessor& processor, Journal& journal)
        : TWorkerThread("TRecordingWorker", idx, processor), FJournal(journal) {}

protected:
    bool ProcessObject(void* object) override {
        if (object == FJournal.failOn)
            throw std::runtime_error("failed");
        std::lock_guard guard(FJournal.lock);
        FJournal.handled.push_back(*static_cast<int*>(object));
        return true;
    }

private:
    Journal& FJournal;
};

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
    std::sort(journal.handled.begin(), journal.handled.end());
    EXPECT_EQ(journal.handled, values);
}

TEST(ConcurrentTaskProcessorTest, AFailedObjectIsReportedAndRunAnswersFalse) {
    Journal journal;
    int a = 1, b = 2;
    journal.failOn = &b;
    TConcurrentTaskProcessor processor({&a, &b}, Recording(journal), 1);
    EXPECT_FALSE(processor.Run(300000, false));
    EXPECT_EQ(processor.FailedObjects(), (std::vector<void*>{&b}));
    EXPECT_TRUE(journal.handled.empty()); // the failing worker takes nothing more
}

struct TSlowWorker : TWorkerThread {
    using TWorkerThread::TWorkerThread;
    bool ProcessObject(void*) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return true;
    }
};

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

TEST(ConcurrentTaskProcessorTest, TimeOutAnswersFalseAfterTheWorkersStopped) {
    unsetenv("TESSALY_TESTMODE");
    EXPECT_FALSE(RunSlowly(10));
}

TEST(ConcurrentTaskProcessorDeathTest, TimeOutInTestModeEndsTheProcessWithExitCodeOne) {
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
