// Window registration, dispatching and sending.
#include <algorithm>

#include "message_state.h"

namespace winmsg {

using detail::CurrentQueue;
using detail::State;

DWORD GetCurrentThreadId() noexcept {
    detail::ThreadQueue* queue = CurrentQueue();
    return queue == nullptr ? 0 : queue->threadId;
}

HWND CreateMessageWindow(WindowProc proc, void* user) noexcept {
    detail::ThreadQueue* queue = CurrentQueue();
    if (queue == nullptr)
        return 0;
    std::lock_guard lock(State().mutex);
    return State().addWindow({proc, user, queue});
}

bool DestroyWindow(HWND hwnd) noexcept {
    // Called before locking, because CurrentQueue locks the mutex itself on a thread's first use.
    detail::ThreadQueue* self = CurrentQueue();
    std::vector<detail::QueuedMessage> dropped;
    {
        std::lock_guard lock(State().mutex);
        detail::Window* window = State().findWindow(hwnd);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if (window->owner != self) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
        }
        State().removeWindow(hwnd);
        // Keep the thread's other messages in order; hand this window's to the discard hooks.
        auto ofWindow = [hwnd](const detail::QueuedMessage& entry) { return entry.msg.hwnd == hwnd; };
        // Copies the window's messages out in queue order before they are erased, so that the
        // hooks see them in the order they were posted.
        std::copy_if(self->posted.begin(), self->posted.end(), std::back_inserter(dropped), ofWindow);
        std::erase_if(self->posted, ofWindow);
        std::erase_if(self->sent, [hwnd](detail::SentMessage* sent) {
            if (sent->msg.hwnd != hwnd)
                return false;
            // Only marks the message done and wakes its sender; the sender cannot go on until this
            // function releases the mutex, so the entry is still valid while it is erased.
            detail::AbandonSentMessage(*sent);
            return true;
        });
    }
    // Runs after the mutex is released, since a hook may call back into the library. By then the
    // window is unknown, so a hook posting to it fails.
    detail::Discard(dropped);
    return true;
}

bool IsWindow(HWND hwnd) noexcept {
    std::lock_guard lock(State().mutex);
    return State().findWindow(hwnd) != nullptr;
}

LRESULT DispatchMessage(const MSG* msg) noexcept {
    if (msg->hwnd == 0)
        return 0;
    WindowProc proc;
    void* user;
    {
        std::lock_guard lock(State().mutex);
        detail::Window* window = State().findWindow(msg->hwnd);
        if (window == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // Copied under the mutex, because the window pointer must not be used after it is
        // released, and the procedure has to run unlocked: it may post, send or even destroy its
        // own window.
        proc = window->proc;
        user = window->user;
    }
    return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam, user);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    detail::ThreadQueue* self = CurrentQueue();
    std::unique_lock lock(State().mutex);
    detail::Window* window = State().findWindow(hwnd);
    if (window == nullptr || self == nullptr) {
        SetLastError(window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
        return 0;
    }
    // A thread sending to its own window calls the procedure directly; queued, the message would
    // wait for a thread that is itself blocked here.
    if (window->owner == self) {
        WindowProc proc = window->proc;
        void* user = window->user;
        lock.unlock();
        return proc(hwnd, message, wParam, lParam, user);
    }
    detail::SentMessage sent{{hwnd, message, wParam, lParam, detail::TickCount()}, self};
    // Queues a pointer to this stack frame, so the function must not return before done is set; by
    // then the receiver has taken the pointer off its queue.
    window->owner->sent.push_back(&sent);
    window->owner->wake.notify_one();
    // Messages sent to this thread meanwhile are handled, so two threads sending to each
    // other do not wait for each other forever.
    while (!sent.done) {
        detail::HandleSentMessages(lock, *self);
        // The condition also covers sends to this thread, so the loop goes back to handle them. If
        // done was set while a procedure ran above, the wait returns at once.
        self->wake.wait(lock, [&] { return sent.done || !self->sent.empty(); });
    }
    // Tells an undelivered message from a procedure that answered 0: both give 0, but only the
    // first sets the error.
    if (!sent.delivered)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return sent.result;
}

} // namespace winmsg
