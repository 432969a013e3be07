// Window timers against the manual clock: due times, ordering behind posted messages,
// restarting, killing (also from the window's own handler), destroyed windows, other threads.
#include <gtest/gtest.h>

#include <thread>

#include "RecordingWindow.h"
#include "winmsg/timers.h"
#include "winmsg/winmsg.h"

namespace winmsg {
namespace {

// Tests window timers on a clock that moves only when a test advances it, so due times are exact
// and no test has to sleep. The fixture switches the manual clock on before a test and off after
// it. A test sets timers, advances the clock and fetches; a due timer then shows up as a WM_TIMER
// message whose wParam is the timer's id. FetchTimers takes everything that is ready and keeps
// only those ids.
class TimerTest : public ::testing::Test {
protected:
    void SetUp() override { UseManualClock(true); }
    void TearDown() override { UseManualClock(false); }

    // The WM_TIMER ids fetched now, in order, until nothing is left.
    static std::vector<WPARAM> FetchTimers() {
        std::vector<WPARAM> ids;
        MSG msg;
        // The cap of 20 ids ends the loop even if a timer stayed due after each fetch, so such an
        // error fails the comparison and does not hang. Other messages are removed and ignored.
        while (ids.size() < 20 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            if (msg.message == WM_TIMER)
                ids.push_back(msg.wParam);
        return ids;
    }
};

TEST_F(TimerTest, FiresWhenDueAndAgainOneIntervalLater) {
    testing::RecordingWindow window;
    HWND hwnd = window.create();
    ASSERT_EQ(SetTimer(hwnd, 7, 200), 7u);
    // One millisecond short of the interval nothing may fire; the next step reaches exactly 200
    // and must fire.
    AdvanceManualClock(199);
    EXPECT_TRUE(FetchTimers().empty());
    AdvanceManualClock(1);
    EXPECT_EQ(FetchTimers(), std::vector<WPARAM>{7});
    EXPECT_TRUE(FetchTimers().empty()) << "one WM_TIMER per period, not one per fetch";
    AdvanceManualClock(200);
    EXPECT_EQ(FetchTimers(), std::vector<WPARAM>{7});
    DestroyWindow(hwnd);
}

TEST_F(TimerTest, PostedMessagesComeFirstAndPeekWithoutRemoveKeepsTheTimerDue) {
    testing::RecordingWindow window;
    HWND hwnd = window.create();
    SetTimer(hwnd, 1, 10);
    AdvanceManualClock(10);
    PostMessage(hwnd, WM_USER, 0, 0);
    MSG msg;
    // The timer is already due at this point, yet the posted WM_USER is returned first.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    // Seen but not removed, the timer message must remain available for FetchTimers below.
    ASSERT_TRUE(PeekMessage(&msg, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE)) << "a number filter leaves timers out";
    EXPECT_EQ(FetchTimers(), std::vector<WPARAM>{1});
    DestroyWindow(hwnd);
}

TEST_F(TimerTest, EarliestDueFirstAndRestartMovesTheDueTime) {
    testing::RecordingWindow window;
    HWND hwnd = window.create();
    SetTimer(hwnd, 1, 30);
    SetTimer(hwnd, 2, 20);
    AdvanceManualClock(10);
    SetTimer(hwnd, 2, 50); // now due at 60
    // The clock now stands at 60, with timer 1 due since 30 and timer 2 due just now, which gives
    // 1, 2. Had the restart kept the old due time of 20, the order would be 2, 1.
    AdvanceManualClock(50);
    EXPECT_EQ(FetchTimers(), (std::vector<WPARAM>{1, 2}));
    DestroyWindow(hwnd);
}

// Bad input: unknown windows, unknown timers, windows of another thread, timers of a destroyed window.
TEST_F(TimerTest, RefusesUnknownAndForeignWindowsAndForgetsDestroyedOnes) {
    EXPECT_EQ(SetTimer(0xFFFFFF, 1, 10), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    testing::RecordingWindow window;
    HWND hwnd = window.create();
    EXPECT_FALSE(KillTimer(hwnd, 3));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Starts at a non-zero value, so the 0 checked below must come from SetTimer.
    UINT_PTR fromOther = 1;
    DWORD error = 0;
    std::thread([&] {
        fromOther = SetTimer(hwnd, 5, 10);
        // Read inside the thread that made the failing call, directly after it.
        error = GetLastError();
    }).join();
    EXPECT_EQ(fromOther, 0u);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    SetTimer(hwnd, 4, 10);
    DestroyWindow(hwnd);
    // Timer 4 would be due now. Nothing may arrive for it, because destroying its window removed
    // it.
    AdvanceManualClock(10);
    EXPECT_TRUE(FetchTimers().empty());
    EXPECT_FALSE(KillTimer(hwnd, 4));
}

// A handler that kills its own timer: the dispatched message is the last one.
TEST_F(TimerTest, KilledInItsOwnHandlerFiresNoMore) {
    struct Self {
        HWND hwnd = 0;
        int fired = 0;
        static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM, void* user) {
            auto* self = static_cast<Self*>(user);
            if (message == WM_TIMER) {
                ++self->fired;
                // wParam holds the id of the timer that fired, and the kill happens while its
                // message is still being dispatched.
                KillTimer(hwnd, wParam);
            }
            return 0;
        }
    } self;
    self.hwnd = CreateMessageWindow(&Self::Proc, &self);
    SetTimer(self.hwnd, 9, 5);
    // Three full periods pass, so a timer that survived its kill would count up to 3.
    for (int i = 0; i < 3; ++i) {
        AdvanceManualClock(5);
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    EXPECT_EQ(self.fired, 1);
    DestroyWindow(self.hwnd);
}

TEST_F(TimerTest, GetMessageWakesWhenTheManualClockReachesTheTimer) {
    testing::RecordingWindow window;
    HWND hwnd = window.create();
    SetTimer(hwnd, 3, 100);
    DWORD start = GetTickCount();
    // The advance may come before GetMessage starts or while it blocks; the timer message must
    // arrive either way.
    std::thread advancer([] { AdvanceManualClock(100); });
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    advancer.join();
    EXPECT_EQ(msg.message, WM_TIMER);
    // The start was read before the thread was launched, so the difference is exactly the 100 it
    // adds. Unsigned subtraction stays right even if the tick count wraps.
    EXPECT_EQ(GetTickCount() - start, 100u);
    DestroyWindow(hwnd);
}

} // namespace
} // namespace winmsg
