// Posting, filtering, fetching and dispatching on one thread; queue limit; destroyed windows.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RecordingWindow.h"
#include "winmsg/winmsg.h"

namespace winmsg {
namespace {

using testing::DiscardLog;
using testing::RecordingWindow;

// Tests how the calling thread's message queue stores, filters, hands out and drops messages. A
// typical test creates windows through RecordingWindow, posts with PostMessage or
// PostThreadMessage, then fetches with Drain, PeekMessage or GetMessage and compares what came
// out. The tests share the queue of the thread they run on, so messages left behind by one would
// be fetched by the next. Messages that are dropped instead of fetched are observed through
// DiscardLog, a static log that take() reads and empties in one step.
std::vector<MSG> Drain(HWND hwndFilter = 0, UINT minFilter = 0, UINT maxFilter = 0) {
    std::vector<MSG> taken;
    MSG msg;
    // PeekMessage does not block, so the loop ends at the first miss. A filter of 0, 0, 0 takes
    // every posted message.
    while (PeekMessage(&msg, hwndFilter, minFilter, maxFilter, PM_REMOVE))
        taken.push_back(msg);
    return taken;
}

// Reduces messages to their numbers so that one EXPECT_EQ checks content, count and order
// together.
std::vector<UINT> Numbers(const std::vector<MSG>& messages) {
    std::vector<UINT> numbers;
    for (const MSG& msg : messages)
        numbers.push_back(msg.message);
    return numbers;
}

std::vector<WPARAM> WParams(const std::vector<MSG>& messages) {
    std::vector<WPARAM> values;
    for (const MSG& msg : messages)
        values.push_back(msg.wParam);
    return values;
}

TEST(MessageQueue, KeepsPostingOrderAcrossWindowsAndThreadMessages) {
    RecordingWindow a, b;
    HWND hwndA = a.create(), hwndB = b.create();
    ASSERT_NE(hwndA, 0u);
    ASSERT_NE(hwndA, hwndB);
    ASSERT_TRUE(PostMessage(hwndA, WM_APP + 1, 11, -1));
    // Window 0 makes this a message of the calling thread itself, which queues behind the message
    // for window A.
    ASSERT_TRUE(PostMessage(0, WM_APP + 2, 0, 0));
    ASSERT_TRUE(PostMessage(hwndB, WM_APP + 3, 0, 0));
    // Addressed by thread id, this post joins the same queue and must come out between messages 3
    // and 5.
    ASSERT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_APP + 4, 0, 0));
    ASSERT_TRUE(PostMessage(hwndA, WM_APP + 5, 0, 0));

    MSG msg;
    // Compared with 1 and not just tested for truth, because GetMessage answers 0 for WM_QUIT and
    // -1 for an error.
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.hwnd, hwndA);
    EXPECT_EQ(msg.message, WM_APP + 1);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, -1);
    EXPECT_EQ(Numbers(Drain()), (std::vector<UINT>{WM_APP + 2, WM_APP + 3, WM_APP + 4, WM_APP + 5}));
}

TEST(MessageQueue, FiltersByWindowAndNumberRange) {
    struct Case {
        const char* name;
        int window; // 0: no filter, 1: window A, 2: window B
        UINT minFilter, maxFilter;
        // In posting order, since filtering must not reorder what it lets through.
        std::vector<UINT> expected;
    };
    // Posted: A WM_USER+1, thread WM_APP+400, B WM_APP+401, A WM_APP+411, thread WM_NULL.
    const Case cases[] = {
        {"everything", 0, 0, 0, {WM_USER + 1, WM_APP + 400, WM_APP + 401, WM_APP + 411, WM_NULL}},
        {"window A", 1, 0, 0, {WM_USER + 1, WM_APP + 411}},
        {"window B", 2, 0, 0, {WM_APP + 401}},
        {"range", 0, WM_APP + 400, WM_APP + 402, {WM_APP + 400, WM_APP + 401}},
        {"window and range", 1, WM_APP, WM_APP + 0x7FFF, {WM_APP + 411}},
        {"one number", 0, WM_USER + 1, WM_USER + 1, {WM_USER + 1}},
        {"nothing in range", 0, WM_APP + 500, WM_APP + 600, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow a, b;
        // Indexed by Case::window. Slot 0 holds handle 0, which means no window filter, so case
        // "window A" picks slot 1.
        HWND hwnd[] = {0, a.create(), b.create()};
        ASSERT_TRUE(PostMessage(hwnd[1], WM_USER + 1, 0, 0));
        ASSERT_TRUE(PostMessage(0, WM_APP + 400, 0, 0));
        ASSERT_TRUE(PostMessage(hwnd[2], WM_APP + 401, 0, 0));
        ASSERT_TRUE(PostMessage(hwnd[1], WM_APP + 411, 0, 0));
        ASSERT_TRUE(PostMessage(0, WM_NULL, 0, 0));

        // In case "range", WM_APP+400 to WM_APP+402 lets the thread message 400 and B's 401
        // through, while 411, WM_USER+1 and WM_NULL stay queued. A window filter leaves out thread
        // messages, and WM_NULL only shows up when there is no filter at all.
        EXPECT_EQ(Numbers(Drain(hwnd[c.window], c.minFilter, c.maxFilter)), c.expected);
        // Destroying the windows drops what the filter left of their messages. The leftover thread
        // messages belong to no window, so only Drain clears them before the next case posts its
        // own.
        DestroyWindow(hwnd[1]);
        DestroyWindow(hwnd[2]);
        Drain();
    }
}

TEST(MessageQueue, PeekWithoutRemoveLeavesTheMessage) {
    ASSERT_TRUE(PostMessage(0, WM_APP, 7, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    // The same message comes back a second time, now removed. The peek after it must fail, which
    // shows that looking without removing made no copy.
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, GetMessageAnswersZeroForQuitWhateverTheRange) {
    ASSERT_TRUE(PostMessage(0, WM_USER, 0, 0));
    // The exit code 3 comes back as the wParam of WM_QUIT.
    PostQuitMessage(3);
    MSG msg;
    // WM_QUIT lies outside WM_APP to WM_APP+10 and is returned all the same. The WM_USER posted
    // earlier is held back by the range and stays queued.
    ASSERT_EQ(GetMessage(&msg, 0, WM_APP, WM_APP + 10), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // A result of 1 here shows that the quit was used up by the first fetch and is not reported
    // again.
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER);
}

TEST(MessageQueue, DispatchCallsTheWindowProcedure) {
    RecordingWindow window;
    window.answer = 100;
    HWND hwnd = window.create();
    ASSERT_TRUE(PostMessage(hwnd, WM_APP + 400, 5, 6));
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, hwnd, 0, 0), 1);
    // RecordingWindow::Proc returns answer plus wParam, so 100 + 5 gives 105 and proves that the
    // procedure's result is passed back.
    EXPECT_EQ(DispatchMessage(&msg), 105);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].hwnd, hwnd);
    EXPECT_EQ(window.received[0].message, WM_APP + 400);
    EXPECT_EQ(window.received[0].lParam, 6);
    // A send to a window of the same thread runs the procedure without any fetch: 100 + 1 gives
    // 101, and received grows to 2 at once.
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 101);
    EXPECT_EQ(window.received.size(), 2u);

    // A message with window 0 has no procedure to call, so dispatching it answers 0.
    MSG threadMessage{0, WM_APP, 0, 0, 0};
    EXPECT_EQ(DispatchMessage(&threadMessage), 0);
}

TEST(MessageQueue, TimedWaitEndsOnTime) {
    MSG msg;
    // The queue has to be empty here, since an unseen message would end the wait below at once.
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitMessageTimeout(100));
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(100));
    // The upper bound is generous so that a busy machine does not fail the test. The lower bound
    // is exact, because the wait must not end early.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(MessageQueue, TimedWaitSeesOnlyMessagesNotYetLookedAt) {
    ASSERT_TRUE(PostMessage(0, WM_APP, 0, 0));
    // The message is new, so even a timeout of 0 reports it.
    EXPECT_TRUE(WaitMessageTimeout(0));
    MSG msg;
    // The filter does not match WM_APP, so nothing is removed, yet the message now counts as
    // looked at.
    EXPECT_FALSE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(WaitMessageTimeout(10)) << "a message already looked at does not wake the wait";
    // A fresh post makes the wait succeed again, long before its ten seconds are over, although
    // the older message is still queued.
    ASSERT_TRUE(PostMessage(0, WM_APP, 0, 0));
    EXPECT_TRUE(WaitMessageTimeout(10000));
    EXPECT_EQ(Drain().size(), 2u) << "waiting fetches nothing";
}

TEST(MessageQueue, UnknownWindowsFailWithInvalidWindowHandle) {
    RecordingWindow window;
    HWND gone = window.create();
    ASSERT_TRUE(DestroyWindow(gone));
    // Created straight after the destruction, when reusing the old handle would be most likely. If
    // the handles were equal, the stale one would silently reach the new window.
    HWND next = window.create();
    EXPECT_NE(next, gone) << "a destroyed window's handle is not reused at once";

    // Both a handle that was once valid and one that no create call here returned must fail in the
    // same way.
    for (HWND hwnd : {gone, HWND{0xFFFFFFFF}}) {
        MSG msg{};
        // The error code is cleared before each failing call, so the value checked afterwards
        // comes from that call and not from the one before.
        SetLastError(0);
        EXPECT_FALSE(IsWindow(hwnd));
        EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(DestroyWindow(hwnd));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        EXPECT_FALSE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        // The error answer is -1, which is neither the 0 of WM_QUIT nor the 1 of a message. A loop
        // that only tests for non-zero would keep running on it.
        EXPECT_EQ(GetMessage(&msg, hwnd, 0, 0), -1);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
        SetLastError(0);
        msg.hwnd = hwnd;
        EXPECT_EQ(DispatchMessage(&msg), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    EXPECT_TRUE(IsWindow(next));
}

TEST(MessageQueue, DestroyWindowDropsItsMessagesThroughTheHook) {
    RecordingWindow doomed, kept;
    HWND hwndDoomed = doomed.create(), hwndKept = kept.create();
    // Empties the static log, so that discards from earlier tests are not counted here.
    DiscardLog::take();
    ASSERT_TRUE(PostMessage(hwndDoomed, WM_APP + 400, 1, 0, &DiscardLog::Hook));
    ASSERT_TRUE(PostMessage(hwndKept, WM_APP + 400, 2, 0, &DiscardLog::Hook));
    // Posted without a hook, this message vanishes with the window and leaves no entry, which is
    // why only wParam 1 and 3 are expected in the log.
    ASSERT_TRUE(PostMessage(hwndDoomed, WM_APP + 411, 0, 0));
    ASSERT_TRUE(PostMessage(hwndDoomed, WM_APP + 401, 3, 0, &DiscardLog::Hook));
    ASSERT_TRUE(PostMessage(0, WM_APP + 402, 4, 0, &DiscardLog::Hook));

    ASSERT_TRUE(DestroyWindow(hwndDoomed));
    std::vector<MSG> dropped = DiscardLog::take();
    EXPECT_EQ(WParams(dropped), (std::vector<WPARAM>{1, 3}));
    EXPECT_EQ(Numbers(dropped), (std::vector<UINT>{WM_APP + 400, WM_APP + 401}));
    EXPECT_EQ(dropped.at(0).hwnd, hwndDoomed);

    // The other window's message and the thread message survive, still in posting order.
    EXPECT_EQ(WParams(Drain()), (std::vector<WPARAM>{2, 4}));
    EXPECT_TRUE(DiscardLog::take().empty()) << "fetched messages belong to the receiver";
}

TEST(MessageQueue, FullQueueRefusesWithNotEnoughQuota) {
    RecordingWindow window;
    HWND hwnd = window.create();
    for (std::size_t i = 0; i < MESSAGE_QUEUE_LIMIT; ++i) {
        // Even numbers go to the thread and odd ones to the window, so the limit is shown to count
        // both kinds together. The wParam i tells later which message was fetched first.
        ASSERT_TRUE(PostMessage(i % 2 ? hwnd : 0, WM_APP, i, 0)) << i;
    }
    SetLastError(0);
    // Refused although it carries a hook. The hook must not run, because the caller still owns
    // whatever the message carries.
    EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0, &DiscardLog::Hook));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    SetLastError(0);
    EXPECT_FALSE(PostThreadMessage(GetCurrentThreadId(), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(PostMessage(0, WM_APP, 0, 0));
    EXPECT_TRUE(DiscardLog::take().empty()) << "a refused message stays with the caller";

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_TRUE(PostMessage(hwnd, WM_APP, 0, 0)) << "one fetched, room for one";
    // The single fetch made one place and the post above took it, so the queue is full again.
    EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
    // The thread messages outlive the window: the tests after this one get an empty queue.
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    }
}

TEST(MessageQueue, WindowsOfOtherThreadsCannotBeDestroyedHere) {
    RecordingWindow window;
    HWND foreign = 0;
    std::thread owner([&] {
        foreign = window.create();
        SetLastError(0);
        // A handle that names no window gives the invalid handle error, unlike another thread's
        // living window, which gives access denied below.
        EXPECT_FALSE(DestroyWindow(foreign + 1000));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    });
    // Joining first makes the plain variable foreign readable here and ensures that the owner has
    // ended.
    owner.join();
    EXPECT_FALSE(IsWindow(foreign)) << "a thread's windows end with it";

    std::thread keeper([&] {
        HWND hwnd = window.create();
        // Runs while keeper is alive and its window exists. After keeper's end the same call would
        // report an invalid handle instead of denied access.
        std::thread other([&] {
            SetLastError(0);
            EXPECT_FALSE(DestroyWindow(hwnd));
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        });
        other.join();
        EXPECT_TRUE(IsWindow(hwnd));
    });
    keeper.join();
}

TEST(MessageQueue, EndingThreadDropsItsQueueThroughTheHook) {
    DiscardLog::take();
    DWORD ended = 0;
    std::thread worker([&] {
        RecordingWindow window;
        HWND hwnd = window.create();
        ended = GetCurrentThreadId();
        // Has no hook, so it is dropped without a trace and the log holds only 8 and 9.
        ASSERT_TRUE(PostMessage(0, WM_APP + 411, 0, 0));
        ASSERT_TRUE(PostMessage(hwnd, WM_APP + 400, 8, 0, &DiscardLog::Hook));
        ASSERT_TRUE(PostMessage(0, WM_APP + 402, 9, 0, &DiscardLog::Hook));
    });
    // The log is read only after the thread has ended, because its end is what drops the queue.
    worker.join();
    EXPECT_EQ(WParams(DiscardLog::take()), (std::vector<WPARAM>{8, 9}));

    EXPECT_NE(ended, 0u);
    EXPECT_NE(ended, GetCurrentThreadId());
    SetLastError(0);
    // The id was valid while the worker ran. Once the thread is gone, a post to it must fail and
    // not create a queue that nobody reads.
    EXPECT_FALSE(PostThreadMessage(ended, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

} // namespace
} // namespace winmsg
