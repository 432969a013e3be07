// The thread base's loop and stop, the update manager's stop of its threads, the refresh threads'
// shared clean-up check, and the walk that finds the supplier plug-in files.

#include "_UpdateThread.h"

#include <ombrel/runtime/Clock.h>

#include <gtest/gtest.h>

#include "FakeSupplierSystem.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts its iterations; raises on every call when asked to.
class TCountingThread : public TBackgroundThread {
public:
    explicit TCountingThread(std::int32_t Interval, bool Raise = false) : FRaise(Raise) { WakeupInterval = Interval; }
    ~TCountingThread() override { StopAndWait(); }
    void DoWork() override {
        ++Calls;
        if (FRaise)
            throw std::runtime_error("the database is gone");
    }
    const char* ClassName() const override { return "TCountingThread"; }
    std::atomic<int> Calls{0};

private:
    bool FRaise;
};

TEST(BackgroundThread, StopEndsTheWaitAtOnce) {
    TCountingThread Thread(600000);
    Thread.Resume();
    while (Thread.Calls == 0)
        std::this_thread::sleep_for(1ms);
    const auto Start = std::chrono::steady_clock::now();
    Thread.StopAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);
    EXPECT_EQ(Thread.Calls, 1);
    EXPECT_TRUE(Thread.Terminated());
}

// A failing iteration waits the wake-up interval like any other, so a broken database is not
// hammered; the stop still ends that wait.
TEST(BackgroundThread, AFailingIterationWaitsBeforeTheNext) {
    TCountingThread Thread(600000, true);
    Thread.Resume();
    while (Thread.Calls == 0)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(Thread.Calls, 1);
    Thread.StopAndWait();
    EXPECT_EQ(Thread.Calls, 1);
}

TEST(BackgroundThread, RunsAgainAfterEachWakeUp) {
    TCountingThread Thread(1, true);
    Thread.Resume();
    while (Thread.Calls < 5)
        std::this_thread::sleep_for(1ms);
    Thread.StopAndWait();
    EXPECT_GE(Thread.Calls, 5);
}

// A wake-up ends the long wait at once and the thread works again; it goes on running.
TEST(BackgroundThread, AWakeUpRunsTheNextIterationAtOnce) {
    TCountingThread Thread(600000);
    Thread.Resume();
    while (Thread.Calls == 0)
        std::this_thread::sleep_for(1ms);
    Thread.Wake();
    const auto Start = std::chrono::steady_clock::now();
    while (Thread.Calls < 2 && std::chrono::steady_clock::now() - Start < 60s)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(Thread.Calls, 2);
    EXPECT_FALSE(Thread.Terminated());
    Thread.StopAndWait();
    EXPECT_EQ(Thread.Calls, 2);
}

TEST(BackgroundThread, StoppedBeforeItStartsNeverWorks) {
    TCountingThread Thread(1);
    Thread.Stop();
    Thread.Resume();
    Thread.WaitFor();
    EXPECT_EQ(Thread.Calls, 0);
}

// Freeing the manager stops every thread it started, also threads waiting a long interval.
// A thread whose work does not return is given up at the deadline; once it returns it is joined.
TEST(BackgroundThread, WaitUntilGivesUpOnWorkThatDoesNotReturn) {
    class TStuckThread : public TBackgroundThread {
    public:
        ~TStuckThread() override { StopAndWait(); }
        void DoWork() override {
            Entered = true;
            while (!Released)
                std::this_thread::sleep_for(1ms);
        }
        const char* ClassName() const override { return "TStuckThread"; }
        std::atomic<bool> Entered{false}, Released{false};
    } Thread;
    Thread.Resume();
    while (!Thread.Entered)
        std::this_thread::sleep_for(1ms);
    Thread.Stop();
    EXPECT_FALSE(Thread.WaitUntil(std::chrono::steady_clock::now() + 50ms));
    Thread.Released = true;
    EXPECT_TRUE(Thread.WaitUntil(std::chrono::steady_clock::now() + 600s));
    EXPECT_TRUE(Thread.WaitUntil(std::chrono::steady_clock::now()));
}

TEST(UpdateThreadManager, FreeingItStopsEveryThread) {
    SetUpdateManager(nullptr);
    auto Manager = std::make_unique<TUpdateThreadManager>();
    Manager->SupplierList().Add("{G-A}", "StubA");
    EXPECT_TRUE(Manager->IsRegisteredSupplier("StubA"));
    EXPECT_FALSE(Manager->IsRegisteredSupplier("stuba"));
    EXPECT_FALSE(Manager->IsRegisteredSupplier("StubA "));
    SetUpdateManager(std::move(Manager));
    EXPECT_NE(UpdateManager(), nullptr);
    const auto Start = std::chrono::steady_clock::now();
    SetUpdateManager(nullptr);
    EXPECT_EQ(UpdateManager(), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);
}

std::atomic<std::int64_t> gCounter{0};
std::int64_t TestCounter() { return gCounter.load(); }

// Every refresh thread that writes a snapshot reaches the clean-up check; when many reach it at
// the same moment, one of them runs the clean-up for the window and the others go on.
TEST(HistoryCleanUpCheck, OneThreadTakesEachWindow) {
    constexpr std::int64_t Window = 3600000;
    constexpr int Threads = 16;
    gCounter = 1000;
    const TMillisecondCounter Previous = SetMillisecondCounter(TestCounter);
    Initialize_UpdateThread();
    struct TStep {
        const char* Name;
        std::int64_t Advance;
        int Taken;
    };
    const TStep Steps[] = {{"within the first window", Window, 0},
                           {"just past it", 1, 1},
                           {"again at once", 0, 0},
                           {"one window later to the millisecond", Window, 0},
                           {"past the second window", 1, 1},
                           {"long after", 50 * Window, 1}};
    for (const TStep& Step : Steps) {
        SCOPED_TRACE(Step.Name);
        gCounter += Step.Advance;
        std::atomic<int> Ready{0};
        std::atomic<bool> Go{false};
        std::atomic<int> Taken{0};
        std::vector<std::thread> Callers;
        for (int I = 0; I < Threads; ++I)
            Callers.emplace_back([&] {
                ++Ready;
                while (!Go)
                    std::this_thread::yield();
                if (TakeHistoryCleanUpCheck(Window))
                    ++Taken;
            });
        while (Ready < Threads)
            std::this_thread::yield();
        Go = true;
        for (std::thread& Caller : Callers)
            Caller.join();
        EXPECT_EQ(Taken, Step.Taken);
    }
    SetMillisecondCounter(Previous);
}

class SupplierPluginWalk : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("supplier-walk-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root);
    }
    void TearDown() override { fs::remove_all(Root); }
    void Touch(const fs::path& Relative, const std::string& Content = "not a library") {
        fs::create_directories((Root / Relative).parent_path());
        std::ofstream(Root / Relative) << Content;
    }
    std::vector<std::string> Walk() {
        std::vector<std::string> Relative;
        for (const std::string& Path : CollectSupplierPlugins(Root.string()))
            Relative.push_back(Path.substr(Root.string().size() + 1));
        return Relative;
    }
    fs::path Root;
};

TEST_F(SupplierPluginWalk, FindsPluginsByNameInCaseInsensitiveOrderFilesBeforeFolders) {
    for (const char* Name : {"Supplier_b.so", "supplier_A.SO", "Tessaly.so", "KVNSDK.so", "Supplier_y.so.bak",
                             "Supplier_z.dll", "Supplierx.so", "Supplier_C.so", "deep/sub/SUPPLIER_D.so",
                             "Aside/supplier_e.So", "Aside/readme.txt", "Zed/Supplier_f.so"})
        Touch(Name);
    EXPECT_EQ(Walk(), (std::vector<std::string>{"supplier_A.SO", "Supplier_b.so", "Supplier_C.so",
                                                "Aside/supplier_e.So", "deep/sub/SUPPLIER_D.so", "Zed/Supplier_f.so"}));
}

TEST_F(SupplierPluginWalk, FollowsNoLinkToAFolderSoALoopEnds) {
    Touch("loop/Supplier_a.so");
    fs::create_directory_symlink(Root, Root / "loop" / "back");
    fs::create_directory_symlink(Root / "loop", Root / "again");
    Touch("elsewhere/Supplier_real.so");
    fs::create_symlink(Root / "elsewhere" / "Supplier_real.so", Root / "Supplier_linked.so");
    EXPECT_EQ(Walk(),
              (std::vector<std::string>{"Supplier_linked.so", "elsewhere/Supplier_real.so", "loop/Supplier_a.so"}));
}

TEST_F(SupplierPluginWalk, AMissingFolderHasNoPlugins) {
    EXPECT_TRUE(CollectSupplierPlugins((Root / "none").string()).empty());
}

// The watchdog is in process from its creation, so a supplier list asked for at once waits; a
// stop in its wait ends it at once and loads nothing.
TEST_F(SupplierPluginWalk, AStopInTheWatchDogsWaitLoadsNothing) {
    Touch("Supplier_Acme.so");
    test::TFakeSupplierSystem Fake;
    Fake.AddBrand((Root / "Supplier_Acme.so").string(), "Acme");
    test::TFakeSupplierSystemInstallation Installed(Fake);
    SetUpdateManager(nullptr);
    TPriceRefreshSettings Settings;
    Settings.WatchDogDelayMilliseconds = 600000;
    const auto Start = std::chrono::steady_clock::now();
    {
        TPriceUpdateWatchDogThread WatchDog(Root.string() + "/", Settings);
        EXPECT_TRUE(WatchDog.InProcess());
        EXPECT_TRUE(NeedWaitLazyLoading());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);
    EXPECT_FALSE(NeedWaitLazyLoading());
    EXPECT_EQ(UpdateManager(), nullptr);
    EXPECT_TRUE(Fake.Calls().empty());
}

// A loading that fails is logged and leaves no manager; the wait for the loading ends with it.
TEST_F(SupplierPluginWalk, AFailedLoadingLeavesNoManager) {
    Touch("Supplier_Acme.so");
    test::TFakeSupplierSystem Fake;
    Fake.AddBrand((Root / "Supplier_Acme.so").string(), "Acme");
    Fake.Fail("Suppliers_Initialize_Info");
    test::TFakeSupplierSystemInstallation Installed(Fake);
    SetUpdateManager(nullptr);
    TPriceRefreshSettings Settings;
    Settings.WatchDogDelayMilliseconds = 0;
    TPriceUpdateWatchDogThread WatchDog(Root.string() + "/", Settings);
    WaitingForSupplierLoad();
    EXPECT_FALSE(WatchDog.InProcess());
    EXPECT_EQ(UpdateManager(), nullptr);
    EXPECT_EQ(Fake.CallsOf("Suppliers_Initialize_Info").size(), 1u);
    EXPECT_EQ(Fake.OpenHandles(), 0u);
}

} // namespace
} // namespace ombrel
