// Messages between threads: waking waits, sending across threads, concurrent posting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "RecordingWindow.h"
#include "winmsg/winmsg.h"

namespace winmsg {
namespace {

using namespace std::chrono_literals;
using testing::DiscardLog;
using testing::RecordingWindow;

// Tests the message functions between threads: posts that wake a waiting thread, sends that run on
// the window's own thread, and posts that race with each other or with DestroyWindow. A helper
// thread usually posts or sends while the owner of the window sits in GetMessage, PeekMessage or
// WaitMessageTimeout, the calls in which sent messages get handled. Latches and atomics set up the
// overlap, and joins come before results in plain variables are read. A window ends with its
// thread, so an owner has to stay alive for as long as others send to it.
TEST(MessageThreads, TimedWaitWakesOnAPostFromAnotherThread) {
    DWORD self = GetCurrentThreadId();
    std::thread poster([self] {
        // Gives the main thread time to enter its wait, so that the post has to wake it. If the
        // post came first, the wait would return at once and the test would still pass.
        std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(PostThreadMessage(self, WM_APP + 411, 0, 0));
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitMessageTimeout(60000));
    // Half of the 60 second timeout, which tells a real wake-up from a wait that ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    poster.join();
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 411);
    EXPECT_EQ(msg.hwnd, 0u);
}

TEST(MessageThreads, GetMessageWaitsForAPostToAWindow) {
    RecordingWindow window;
    HWND hwnd = window.create();
    // Not delayed on purpose of any order: the post may land before GetMessage starts or while it
    // blocks, and the result must be the same.
    std::thread poster([hwnd] { EXPECT_TRUE(PostMessage(hwnd, WM_APP + 400, 42, 0)); });
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, hwnd, WM_APP + 400, WM_APP + 400), 1);
    EXPECT_EQ(msg.wParam, 42u);
    poster.join();
}

TEST(MessageThreads, SendMessageRunsOnTheOwningThread) {
    RecordingWindow window;
    window.answer = 1000;
    HWND hwnd = window.create();
    DWORD owner = GetCurrentThreadId();
    LRESULT result = 0;
    std::thread sender([&] {
        // Blocks until the owner handles the message inside GetMessage. Only then is WM_QUIT
        // posted, which lets that GetMessage return 0.
        result = SendMessage(hwnd, WM_USER + 7, 5, 0);
        EXPECT_TRUE(PostThreadMessage(owner, WM_QUIT, 0, 0));
    });
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, 0, 0, 0), 0) << "the sent message is handled inside GetMessage";
    sender.join();
    // The procedure's answer travels back to the sender: 1000 + 5.
    EXPECT_EQ(result, 1005);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(window.received[0].message, WM_USER + 7);
    // threads runs parallel to received, so entry 0 names the thread that handled message 0. It
    // must be the owner and not the sender.
    EXPECT_EQ(window.threads[0], owner);
}

TEST(MessageThreads, SentMessagesAreHandledByEveryFetchAndWait) {
    struct Case {
        const char* name;
        void (*serveOnce)();
    };
    const Case cases[] = {
        {"PeekMessage",
         [] {
             MSG msg;
             PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
         }},
        {"WaitMessageTimeout", [] { WaitMessageTimeout(1); }},
        {"GetMessage",
         [] {
             MSG msg;
             GetMessage(&msg, 0, 0, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWindow window;
        HWND hwnd = window.create();
        std::atomic<bool> answered{false};
        LRESULT result = 0;
        std::thread sender([&] {
            result = SendMessage(hwnd, WM_USER, 3, 0);
            // Set before the post below. In the other order, GetMessage could take WM_NULL while
            // the flag is still false, and the loop would enter it again with nothing left to wake
            // it.
            answered = true;
            EXPECT_TRUE(PostMessage(hwnd, WM_NULL, 0, 0)); // wakes a GetMessage
        });
        // One call may return before the send has arrived, so the loop repeats it until the sender
        // has its answer.
        while (!answered)
            c.serveOnce();
        sender.join();
        EXPECT_EQ(result, 3);
        ASSERT_EQ(window.threads.size(), 1u);
        EXPECT_EQ(window.threads[0], GetCurrentThreadId());
        // Also drops a WM_NULL that the peek and wait cases leave queued, so the next case starts
        // without it. The join above ensures that it has been posted by now.
        ASSERT_TRUE(DestroyWindow(hwnd));
    }
}

TEST(MessageThreads, TwoThreadsSendingToEachOtherBothFinish) {
    RecordingWindow windowA, windowB;
    std::atomic<HWND> hwndA{0}, hwndB{0};
    // Holds both threads until both handles are stored, since each one reads the other's.
    std::latch created(2);
    std::atomic<int> finished{0};
    // Each keeps its window alive, serving sent messages, until both sends have returned.
    auto serveUntilBothFinished = [&] {
        ++finished;
        // If one thread ended early, its window would go with it and the other's send would answer
        // 0. Waiting in steps of 1 ms serves incoming sends and rereads the counter.
        while (finished < 2)
            WaitMessageTimeout(1);
    };
    LRESULT resultA = 0, resultB = 0;
    std::thread a([&] {
        hwndA = windowA.create();
        created.arrive_and_wait();
        // Both threads can be inside SendMessage at once, so each has to handle the other's
        // message while it waits for its own answer, or neither would return.
        resultA = SendMessage(hwndB, WM_USER, 1, 0);
        serveUntilBothFinished();
    });
    std::thread b([&] {
        hwndB = windowB.create();
        created.arrive_and_wait();
        resultB = SendMessage(hwndA, WM_USER, 2, 0);
        serveUntilBothFinished();
    });
    a.join();
    b.join();
    EXPECT_EQ(resultA, 1);
    EXPECT_EQ(resultB, 2);
    ASSERT_EQ(windowA.threads.size(), 1u);
    ASSERT_EQ(windowB.threads.size(), 1u);
    EXPECT_NE(windowA.threads[0], windowB.threads[0]);
}

TEST(MessageThreads, SendToAWindowWhoseThreadEndsAnswersZero) {
    RecordingWindow window;
    window.answer = 77;
    std::atomic<HWND> hwnd{0};
    std::atomic<bool> sending{false};
    std::thread owner([&] {
        hwnd = window.create();
        // The owner never fetches or waits for messages, so the send cannot be handled. The short
        // sleep after the loop lets the send reach this thread before it ends.
        while (!sending)
            std::this_thread::yield();
        std::this_thread::sleep_for(20ms);
    });
    while (hwnd == 0)
        std::this_thread::yield();
    std::thread sender([&] {
        sending = true;
        SetLastError(0);
        // A handled message would answer 77 + 1 = 78, so 0 shows that the send was given up when
        // the owner ended.
        EXPECT_EQ(SendMessage(hwnd, WM_USER, 1, 0), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    });
    sender.join();
    owner.join();
    EXPECT_TRUE(window.received.empty());
}

TEST(MessageThreads, ConcurrentPostersKeepTheirOwnOrder) {
    constexpr int posters = 2;
    // With two posters this makes 8000 posts, which may all be queued at once if fetching lags.
    // Larger counts have to stay within MESSAGE_QUEUE_LIMIT, or the ASSERT_TRUE on the posts
    // fails.
    constexpr WPARAM perPoster = 4000;
    RecordingWindow window;
    HWND hwnd = window.create();
    std::latch start(posters);
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        // p is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, p] {
            start.arrive_and_wait();
            for (WPARAM i = 0; i < perPoster; ++i) {
                ASSERT_TRUE(PostMessage(hwnd, WM_APP + 400, i, p));
            }
        });
    }
    WPARAM next[posters] = {};
    MSG msg;
    for (WPARAM received = 0; received < posters * perPoster; ++received) {
        ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
        // lParam names the poster and wParam its running number. The posters may interleave
        // freely, as in 0/0, 1/0, 1/1, 0/1, but each one's numbers must arrive without a gap or a
        // swap.
        ASSERT_EQ(msg.wParam, next[msg.lParam]++) << "poster " << msg.lParam;
    }
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

TEST(MessageThreads, EveryPostIsFetchedOrDiscardedWhenTheWindowGoesMidway) {
    constexpr int posters = 2;
    constexpr int perPoster = 2000;
    DiscardLog::take();
    RecordingWindow window;
    HWND hwnd = window.create();
    std::atomic<int> refused{0};
    // One more than the posters, because the main thread also arrives and starts fetching together
    // with them.
    std::latch start(posters + 1);
    std::vector<std::thread> threads;
    for (int p = 0; p < posters; ++p) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = 0; i < perPoster; ++i) {
                if (!PostMessage(hwnd, WM_APP + 400, 1, 0, &DiscardLog::Hook)) {
                    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
                    ++refused;
                }
            }
        });
    }
    start.arrive_and_wait();
    int fetched = 0;
    MSG msg;
    // Takes at most 1000 of the 4000 messages, so the window is destroyed while the posters are
    // likely still busy.
    while (fetched < perPoster / 2 && GetMessage(&msg, hwnd, 0, 0) == 1)
        ++fetched;
    ASSERT_TRUE(DestroyWindow(hwnd));
    // The posters must have finished before counting, as they can still be refused after the
    // window is gone.
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
    int discarded = static_cast<int>(DiscardLog::take().size());
    // Each post ends in exactly one of three ways. For instance, 1000 fetched, 300 discarded and
    // 2700 refused add up to 4000; a lost or doubly counted message breaks the sum.
    EXPECT_EQ(fetched + discarded + refused, posters * perPoster);
}

} // namespace
} // namespace winmsg
