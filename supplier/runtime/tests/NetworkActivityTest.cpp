// The network-activity manager in a program without host exports: the host's default set of
// allowed areas applies (every area but Tarnix Firmware).

#include <gtest/gtest.h>

#include <thread>

#include "tessaly/Dialogs.h"
#include "tessaly/NetworkActivity.h"
#include "winmsg/last_error.h"

namespace tessaly {
namespace {

// Collects the dialogs instead of showing them. Shown is declared before FPrevious, so it exists
// by the time the sink that appends to it is installed, and the destructor puts the old sink back
// before Shown goes away.
class NetworkWithoutHost : public ::testing::Test {
protected:
    NetworkWithoutHost() : FPrevious(SetDialogSink([this](const TDialogMessage& d) { Shown.push_back(d); })) {}
    ~NetworkWithoutHost() override { SetDialogSink(FPrevious); }
    std::vector<TDialogMessage> Shown;
    std::shared_ptr<INetworkActivityManager> FManager = NetworkActivityManager();

private:
    TDialogSink FPrevious;
};

TEST_F(NetworkWithoutHost, DefaultAreasPerArea) {
    struct Case {
        int area;
        bool allowed;
    };
    // The default set holds ordinals 0 to 5 and 7 to 10. Ordinal 16 guards against a bit index
    // that wraps at 16 bits: it would land on bit 0, which is allowed.
    const Case cases[] = {{0, true},  {3, true},   {anaSuppliers, true}, {anaTarnix, false},
                          {10, true}, {15, false}, {16, false},          {255, false}};
    for (const auto& c : cases)
        EXPECT_EQ(FManager->AllowedInPreferences(static_cast<TAllowedNetworkArea>(c.area), true), c.allowed) << c.area;
    // Passing true as the second argument keeps a refusal silent; the next test passes false and
    // gets dialogs.
    EXPECT_TRUE(Shown.empty());
}

TEST_F(NetworkWithoutHost, RefusalTextsNameTheAreas) {
    EXPECT_FALSE(FManager->AllowedInPreferences(anaTarnix, false));
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].Caption, "Warning");
    EXPECT_EQ(Shown[0].DialogType, TMsgDlgType::mtWarning);
    EXPECT_EQ(Shown[0].Message, "Network activity \"Tarnix Firmware\" is disabled in Preferences.\r\n"
                                "To change please go to Preferences|System|Network activity.");
    EXPECT_FALSE(FManager->AllowedInPreferences(TAllowedNetworkAreas{anaTarnix}, false));
    // One allowed area is enough for a set, so this call adds no dialog and the count below is 3
    // for four calls.
    EXPECT_TRUE(FManager->AllowedInPreferences(TAllowedNetworkAreas{anaTarnix, anaSuppliers}, false));
    EXPECT_FALSE(FManager->AllowedInPreferences(TAllowedNetworkAreas(0), false));
    ASSERT_EQ(Shown.size(), 3u);
    // The text for a set has two places for names; a place with no area to name stays as empty
    // quotes, and an empty set leaves both empty.
    EXPECT_EQ(Shown[1].Message, "Network activities \"Tarnix Firmware\" or \"\" are disabled in Preferences.\r\n"
                                "To change please go to Preferences|System|Network activity.");
    EXPECT_EQ(Shown[2].Message, "Network activities \"\" or \"\" are disabled in Preferences.\r\n"
                                "To change please go to Preferences|System|Network activity.");
}

TEST_F(NetworkWithoutHost, TicketsNestPerThread) {
    EXPECT_FALSE(FManager->CheckIsAllowedRaise(false));
    EXPECT_TRUE(FManager->AllowActivity(anaSuppliers, true));
    EXPECT_TRUE(FManager->CheckIsAllowedRaise(true));
    std::thread other([this] {
        // Cleared first, so that the 5 read below, the Windows code for access denied, must come
        // from the refused check.
        winmsg::SetLastError(0);
        EXPECT_FALSE(FManager->CheckIsAllowedRaise(false)); // a ticket covers its own thread only
        EXPECT_EQ(winmsg::GetLastError(), 5u);
        // With no ticket of its own the thread cannot finish one, and the failed attempt must not
        // use up the main thread's ticket, which is finished after the join.
        EXPECT_THROW(FManager->FinishActivity(), std::runtime_error);
    });
    other.join();
    FManager->FinishActivity();
    EXPECT_THROW(FManager->CheckIsAllowedRaise(true), ENetworkAccessDenied);
    // A plain EXPECT_THROW would not look at the message, so the exception is caught by hand.
    try {
        FManager->FinishActivity();
        FAIL() << "unbalanced FinishActivity did not raise";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "TNetworkActivityManager.RemoveTicket: Unable To Remove Latest Ticket");
    }
}

TEST_F(NetworkWithoutHost, RunProcedureFinishesItsTicketAlsoOnFailure) {
    bool inner = false;
    // The inner run adds a second ticket and takes only that one away, so the check after it still
    // finds the outer one.
    EXPECT_TRUE(FManager->RunProcedure(
        [&] {
            EXPECT_TRUE(FManager->RunProcedure([&] { inner = FManager->CheckIsAllowedRaise(true); }, anaBrowser));
            EXPECT_TRUE(FManager->CheckIsAllowedRaise(true)); // the outer ticket is still there
        },
        anaSuppliers));
    EXPECT_TRUE(inner);
    EXPECT_FALSE(FManager->CheckIsAllowedRaise(false));
    // The exception reaches the caller, yet the ticket is gone afterwards; a leftover would make
    // the next check answer true.
    EXPECT_THROW(FManager->RunProcedure([] { throw std::runtime_error("network down"); }, anaSuppliers),
                 std::runtime_error);
    EXPECT_FALSE(FManager->CheckIsAllowedRaise(false));
    bool ran = false;
    // A refused area means the procedure is not called at all. This refusal is also the only one
    // in the test that shows a dialog.
    EXPECT_FALSE(FManager->RunProcedure([&] { ran = true; }, anaTarnix));
    EXPECT_FALSE(ran);
    EXPECT_EQ(Shown.size(), 1u);
    // The area is allowed here, so the error comes from the empty procedure and not from a
    // refusal.
    EXPECT_THROW(FManager->RunProcedure(TCertifiedProcedure(), anaSuppliers), std::logic_error);
}

TEST_F(NetworkWithoutHost, ManagerIsSharedAndReleasedAtUnload) {
    EXPECT_EQ(NetworkActivityManager(), FManager);
    FinalizeNetworkActivityManager();
    // FManager still holds the old manager, so a new one cannot get the same address and the
    // comparison is reliable.
    EXPECT_NE(NetworkActivityManager(), FManager);
    EXPECT_EQ(NetworkAreaCaption(anaCrashReports), "Sending Crash Reports");
    // An ordinal can be in the default set, as 4 is, and still have no caption.
    EXPECT_EQ(NetworkAreaCaption(static_cast<TAllowedNetworkArea>(4)), "");
}

} // namespace
} // namespace tessaly
