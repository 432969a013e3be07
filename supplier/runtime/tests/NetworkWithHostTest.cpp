// The network-activity manager answering from the test host's set of allowed areas.

#include <gtest/gtest.h>

#include <thread>

#include "FakeHost.h"
#include "tessaly/Dialogs.h"
#include "tessaly/NetworkActivity.h"

namespace tessaly {
namespace {

// The allowed set is a global of the test host, so the destructor clears it as well as restoring
// the dialog sink; otherwise one test's areas would carry over into the next. Each test sets the
// areas it needs before asking.
class NetworkWithHost : public ::testing::Test {
protected:
    NetworkWithHost() : FPrevious(SetDialogSink([this](const TDialogMessage& d) { Shown.push_back(d); })) {}
    ~NetworkWithHost() override {
        SetDialogSink(FPrevious);
        fakehost::AllowedAreas = 0;
    }
    std::vector<TDialogMessage> Shown;
    std::shared_ptr<INetworkActivityManager> FManager = NetworkActivityManager();

private:
    TDialogSink FPrevious;
};

TEST_F(NetworkWithHost, HostSetDecidesPerArea) {
    fakehost::AllowedAreas = TAllowedNetworkAreas{anaTarnix, anaPublishing}.Bits;
    EXPECT_TRUE(FManager->AllowedInPreferences(anaTarnix, false));
    EXPECT_TRUE(FManager->AllowedInPreferences(anaPublishing, false));
    // Refused silently because of the true argument, which the empty dialog list below confirms.
    EXPECT_FALSE(FManager->AllowedInPreferences(anaSuppliers, true));
    EXPECT_TRUE(Shown.empty());
    EXPECT_FALSE(FManager->AllowedInPreferences(TAllowedNetworkAreas{anaBrowser, anaSuppliers, anaVormexCloud}, false));
    ASSERT_EQ(Shown.size(), 1u);
    // Three areas are refused but the text names two, and their order is not that of the list in
    // the call; Suppliers is left out.
    EXPECT_EQ(Shown[0].Message,
              "Network activities \"Vormex Cloud\" or \"Built-In Browser\" are disabled in Preferences.\r\n"
              "To change please go to Preferences|System|Network activity.");
}

TEST_F(NetworkWithHost, SetOfAreasTakesOneTicketForTheAllowedOne) {
    fakehost::AllowedAreas = TAllowedNetworkAreas{anaSuppliers}.Bits;
    // The first area listed is off and the second is on, so the ticket is taken for Suppliers
    // without a dialog about the other one.
    EXPECT_TRUE(FManager->AllowActivity(TAllowedNetworkAreas{anaVormexCloud, anaSuppliers}));
    EXPECT_TRUE(Shown.empty());
    EXPECT_TRUE(FManager->CheckIsAllowedRaise(true));
    fakehost::AllowedAreas = TAllowedNetworkAreas{anaVormexCloud}.Bits; // the user switches Suppliers off
    // A ticket is checked against the host's present set each time. Vormex Cloud is allowed now,
    // but the ticket was taken for Suppliers, so it no longer covers the thread.
    EXPECT_FALSE(FManager->CheckIsAllowedRaise(false));
    EXPECT_THROW(FManager->CheckIsAllowedRaise(true), ENetworkAccessDenied);
    // Finishing works although the area has been switched off meanwhile, so begin and end calls
    // stay balanced.
    FManager->FinishActivity();
    EXPECT_THROW(FManager->FinishActivity(), std::runtime_error); // exactly one ticket was taken
    fakehost::AllowedAreas = 0;
    // Unlike AllowedInPreferences with false, this call refuses a set without showing a dialog.
    EXPECT_FALSE(FManager->AllowActivity(TAllowedNetworkAreas{anaVormexCloud, anaSuppliers}));
    EXPECT_TRUE(Shown.empty());
}

TEST_F(NetworkWithHost, ThreadsKeepTheirOwnTickets) {
    fakehost::AllowedAreas = TAllowedNetworkAreas{anaSuppliers, anaBrowser}.Bits;
    std::vector<std::thread> workers;
    // Raised by all eight threads at once, hence atomic.
    std::atomic<int> covered{0};
    // The worker takes t by value, because the loop changes it while threads are already running.
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Threads with an even and an odd t use different areas at the same i, and each
                // thread switches area on every round. Thread 0 starts with Browser, thread 1 with
                // Suppliers.
                const auto area = (t + i) % 2 ? anaSuppliers : anaBrowser;
                FManager->RunProcedure(
                    [&] {
                        if (FManager->CheckIsAllowedRaise(false))
                            ++covered;
                    },
                    area);
            }
            // Runs on the worker itself, since only there would a ticket left over from its 200
            // rounds be seen.
            EXPECT_FALSE(FManager->CheckIsAllowedRaise(false));
        });
    for (auto& w : workers)
        w.join();
    // Both areas are allowed, so each round must run its procedure and find its ticket: 1600 in
    // all.
    EXPECT_EQ(covered, 8 * 200);
}

} // namespace
} // namespace tessaly
