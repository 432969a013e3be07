// Posting to and fetching from the thread queues.
#include <algorithm>
#include <chrono>

#include "message_state.h"

namespace winmsg {

using detail::CurrentQueue;
using detail::State;

namespace {

// The window filter comes first, so a WM_QUIT, which PostQuitMessage queues with window 0, is not
// found by a fetch for one window. With the range 0x0400 to 0x0500, WM_QUIT (0x0012) still passes
// and WM_TIMER (0x0113) does not.
bool Matches(const MSG& msg, HWND hwndFilter, UINT minFilter, UINT maxFilter) {
    if (hwndFilter != 0 && msg.hwnd != hwndFilter)
        return false;
    if (minFilter == 0 && maxFilter == 0)
        return true;
    return msg.message == WM_QUIT || (msg.message >= minFilter && msg.message <= maxFilter);
}

// With the mutex held: handles sent messages, then looks for the first matching posted one.
bool Fetch(std::unique_lock<std::mutex>& lock, detail::ThreadQueue& queue, MSG* msg, HWND hwndFilter, UINT minFilter,
           UINT maxFilter, bool remove) {
    // Must come before the scan: the procedures run here may post messages, and those should be
    // found and counted as seen in this same fetch.
    detail::HandleSentMessages(lock, queue);
    // Marks everything queued as seen, including messages the filters skip, so a later
    // WaitMessageTimeout waits for a newer post.
    queue.seenCount = queue.postedCount;
    for (auto it = queue.posted.begin(); it != queue.posted.end(); ++it) {
        if (!Matches(it->msg, hwndFilter, minFilter, maxFilter))
            continue;
        *msg = it->msg;
        if (remove)
            queue.posted.erase(it);
        return true;
    }
    // Timers come last, so a due timer is reported only when no posted message matches.
    return detail::FetchTimer(queue, msg, hwndFilter, minFilter, maxFilter, remove);
}

// With the mutex held: waits for a post, a send or the queue's next timer.
void WaitForWork(std::unique_lock<std::mutex>& lock, detail::ThreadQueue& queue) {
    // May return early, on a spurious wake or for a message the filter rejects; the caller has to
    // fetch again and wait again.
    std::int64_t timerWait = detail::NextTimerWait(queue);
    if (timerWait < 0)
        queue.wake.wait(lock);
    else
        queue.wake.wait_for(lock, std::chrono::milliseconds(timerWait));
}

// With the mutex held: whether a filter window is acceptable, setting the error when not.
bool CheckFilterWindow(HWND hwndFilter) {
    // Checks only that the window exists, not who owns it; for another thread's window the fetch
    // finds nothing, as it searches the caller's own queue.
    if (hwndFilter == 0 || State().findWindow(hwndFilter) != nullptr)
        return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

} // namespace

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, MessageDiscardHook onDiscard) noexcept {
    // Fetched before locking, because CurrentQueue takes the same mutex when it creates the queue.
    // It stays nullptr for window 0 only while the thread is ending.
    detail::ThreadQueue* own = hwnd == 0 ? CurrentQueue() : nullptr;
    std::lock_guard lock(State().mutex);
    detail::ThreadQueue* target = own;
    if (hwnd != 0) {
        detail::Window* window = State().findWindow(hwnd);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        target = window->owner;
    } else if (target == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return detail::Enqueue(*target, {hwnd, message, wParam, lParam, detail::TickCount()}, onDiscard);
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam,
                       MessageDiscardHook onDiscard) noexcept {
    std::lock_guard lock(State().mutex);
    detail::ThreadQueue* target = State().findThread(threadId);
    if (target == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return false;
    }
    return detail::Enqueue(*target, {0, message, wParam, lParam, detail::TickCount()}, onDiscard);
}

void PostQuitMessage(int exitCode) noexcept {
    detail::ThreadQueue* own = CurrentQueue();
    if (own == nullptr)
        return;
    std::lock_guard lock(State().mutex);
    // Passes ignoreLimit, so the quit message gets in even when the queue already holds
    // MESSAGE_QUEUE_LIMIT messages.
    detail::Enqueue(*own, {0, WM_QUIT, static_cast<WPARAM>(exitCode), 0, detail::TickCount()}, nullptr, true);
}

bool PeekMessage(MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter, UINT removeFlags) noexcept {
    detail::ThreadQueue* own = CurrentQueue();
    if (own == nullptr)
        return false;
    std::unique_lock lock(State().mutex);
    if (!CheckFilterWindow(hwndFilter))
        return false;
    return Fetch(lock, *own, msg, hwndFilter, minFilter, maxFilter, (removeFlags & PM_REMOVE) != 0);
}

int GetMessage(MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter) noexcept {
    detail::ThreadQueue* own = CurrentQueue();
    if (own == nullptr) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return -1;
    }
    std::unique_lock lock(State().mutex);
    if (!CheckFilterWindow(hwndFilter))
        return -1;
    // From Fetch's scan to the wait the mutex is held without a break, so a message posted in
    // between cannot be missed.
    while (!Fetch(lock, *own, msg, hwndFilter, minFilter, maxFilter, true))
        WaitForWork(lock, *own);
    return msg->message == WM_QUIT ? 0 : 1;
}

bool WaitMessageTimeout(DWORD timeoutMs) noexcept {
    detail::ThreadQueue* own = CurrentQueue();
    if (own == nullptr)
        return false;
    // The deadline runs on the real steady clock, even while the manual clock is in use.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(State().mutex);
    MSG timer;
    for (;;) {
        detail::HandleSentMessages(lock, *own);
        // Asks for a timer without removing it, so it is still due for the fetch that follows; the
        // message filled in here is thrown away.
        if (own->postedCount != own->seenCount || detail::FetchTimer(*own, &timer, 0, 0, 0, false))
            return true;
        std::int64_t timerWait = detail::NextTimerWait(*own);
        auto until = timerWait < 0
                         ? deadline
                         : std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(timerWait));
        // Only a timeout at the deadline ends the wait. With a timeout of 500 ms and a timer due
        // in 200, the wait ends at 200, the loop goes round and FetchTimer finds the timer, giving
        // true.
        if (own->wake.wait_until(lock, until) == std::cv_status::timeout && until == deadline) {
            // Looks once more, since a message may have arrived between the timeout and getting
            // the mutex back. This also settles a timeout of 0.
            detail::HandleSentMessages(lock, *own);
            return own->postedCount != own->seenCount || detail::FetchTimer(*own, &timer, 0, 0, 0, false);
        }
    }
}

} // namespace winmsg
