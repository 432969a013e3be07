// Live searches under their time-out: an answer, a failure raised again, a search that hangs
// answered without, a supplier with a stuck search skipped until it returns, and the bound on
// searches inside one supplier. Every search owns what it captures, as the runner asks: none
// refers to the test's own objects.

#include "SupplierLiveCalls.h"

#include <ombrel/catalogue/PriceRefreshSettings.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

// A plug-in call that hangs until released.
struct TGate {
    std::mutex Lock;
    std::condition_variable Opened;
    bool Open = false;
    std::atomic<int> Entered{0};
    void Pass() {
        ++Entered;
        std::unique_lock Guard(Lock);
        Opened.wait(Guard, [this] { return Open; });
    }
    void Release() {
        {
            std::lock_guard Guard(Lock);
            Open = true;
        }
        Opened.notify_all();
    }
};

class SupplierLiveCalls : public ::testing::Test {
protected:
    void SetUp() override {
        TPriceRefreshSettings Settings;
        // Long enough for a search's thread to start on a loaded machine under the sanitizers, short
        // enough for the hanging searches to be waited out quickly.
        Settings.SupplierCallTimeoutMilliseconds = 1000;
        Settings.SupplierCallsPerSupplier = 2;
        SetPriceRefreshSettings(Settings);
    }
    void TearDown() override { SetPriceRefreshSettings(TPriceRefreshSettings()); }

    // Calls the supplier until a search of it runs again (its stuck searches have returned).
    static void WaitUntilSearchedAgain(const char* GUID) {
        for (int i = 0; i < 1000; ++i) {
            if (RunLiveSupplierCall(GUID, "Stub", [] {}) == TLiveCallOutcome::lcAnswered)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the supplier was never searched again";
    }
};

TEST_F(SupplierLiveCalls, AnAnswerAndAFailureReachTheCaller) {
    auto Found = std::make_shared<int>(0);
    EXPECT_EQ(RunLiveSupplierCall("{G-OK}", "StubA", [Found] { *Found = 3; }), TLiveCallOutcome::lcAnswered);
    EXPECT_EQ(*Found, 3);
    EXPECT_THROW(RunLiveSupplierCall("{G-OK}", "StubA", [] { throw std::runtime_error("plug-in failed"); }),
                 std::runtime_error);
    EXPECT_EQ(RunLiveSupplierCall("{G-OK}", "StubA", [] {}), TLiveCallOutcome::lcAnswered);
}

TEST_F(SupplierLiveCalls, AHangingSupplierIsAnsweredWithoutThenSkippedUntilItReturns) {
    auto Gate = std::make_shared<TGate>();
    EXPECT_EQ(RunLiveSupplierCall("{G-HANG}", "StubB", [Gate] { Gate->Pass(); }), TLiveCallOutcome::lcTimedOut);
    auto Searched = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(RunLiveSupplierCall("{G-HANG}", "StubB", [Searched] { *Searched = true; }), TLiveCallOutcome::lcSkipped);
    EXPECT_FALSE(*Searched);
    // Another supplier is not held by it.
    EXPECT_EQ(RunLiveSupplierCall("{G-OTHER}", "StubA", [] {}), TLiveCallOutcome::lcAnswered);
    Gate->Release();
    WaitUntilSearchedAgain("{G-HANG}");
    EXPECT_EQ(Gate->Entered, 1);
}

TEST_F(SupplierLiveCalls, AtMostTheBoundOfSearchesRunInOneSupplier) {
    auto Gate = std::make_shared<TGate>();
    std::vector<std::future<TLiveCallOutcome>> Callers;
    for (int i = 0; i < 6; ++i)
        Callers.push_back(std::async(
            std::launch::async, [Gate] { return RunLiveSupplierCall("{G-BUSY}", "StubB", [Gate] { Gate->Pass(); }); }));
    int TimedOut = 0;
    for (std::future<TLiveCallOutcome>& Caller : Callers)
        TimedOut += Caller.get() == TLiveCallOutcome::lcTimedOut;
    EXPECT_EQ(Gate->Entered, 2);
    EXPECT_EQ(TimedOut, 2);
    Gate->Release();
    WaitUntilSearchedAgain("{G-BUSY}");
}

} // namespace
} // namespace ombrel
