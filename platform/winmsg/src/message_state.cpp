/*
 * Holds the registry of threads, windows and timers, and the queue operations the public functions
 * are built on. A thread gets its queue and id on its first CurrentQueue call; the thread-local
 * slot owns the queue, while the registry keeps a plain pointer to it until the thread ends.
 * Window procedures and discard hooks run with the mutex released, because they may call back into
 * the library and the mutex is not recursive.
 */
#include "message_state.h"

#include <atomic>
#include <chrono>
#include <memory>

namespace winmsg::detail {

namespace {

// Atomic because a new thread draws its id before it takes the mutex.
std::atomic<DWORD> lastThreadId{0};

DWORD NewThreadId() {
    DWORD id = 0;
    // Skips 0 when the counter wraps, since GetCurrentThreadId answers 0 for a thread without a
    // queue.
    while (id == 0)
        id = ++lastThreadId;
    return id;
}

// Trivially destructible, so still readable while the thread's other objects are destroyed.
thread_local bool threadEnding = false;

// Owns the calling thread's queue; when the thread ends its windows go and the messages
// still queued are dropped.
struct ThreadSlot {
    std::unique_ptr<ThreadQueue> queue;

    ~ThreadSlot() {
        // Set first, so a discard hook or a later thread-local destructor that asks for the queue
        // gets nullptr instead of the one being torn down.
        threadEnding = true;
        if (!queue)
            return;
        std::vector<QueuedMessage> dropped;
        {
            std::lock_guard lock(State().mutex);
            dropped = State().removeThread(*queue);
        }
        // The hooks run after the lock's block has closed, so they can post or send to other
        // threads' windows without deadlocking.
        Discard(dropped);
    }
};

thread_local ThreadSlot currentSlot;

} // namespace

// Atomic because GetTickCount reads both without the mutex.
std::atomic<bool> manualClock{false};
std::atomic<DWORD> manualTicks{0};

namespace {} // namespace

ThreadQueue* MessageState::findThread(DWORD threadId) {
    auto it = threads_.find(threadId);
    return it == threads_.end() ? nullptr : it->second;
}

// The pointer aims into the map and holds only until the window is erased, so callers copy proc
// and user before they release the mutex.
Window* MessageState::findWindow(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : &it->second;
}

HWND MessageState::addWindow(const Window& window) {
    // Handles count up and wrap, so a destroyed window's handle is not reused soon.
    do {
        ++lastWindow_;
    } while (lastWindow_ == 0 || windows_.contains(lastWindow_));
    windows_.emplace(lastWindow_, window);
    return lastWindow_;
}

void MessageState::removeWindow(HWND hwnd) {
    windows_.erase(hwnd);
    std::erase_if(timers_, [hwnd](const Timer& timer) { return timer.hwnd == hwnd; });
}

void MessageState::wakeAll() {
    for (auto& entry : threads_)
        entry.second->wake.notify_all();
}

void MessageState::addThread(ThreadQueue& queue) { threads_.emplace(queue.threadId, &queue); }

std::vector<QueuedMessage> MessageState::removeThread(ThreadQueue& queue) {
    threads_.erase(queue.threadId);
    std::erase_if(windows_, [&](const auto& entry) { return entry.second.owner == &queue; });
    std::erase_if(timers_, [&](const Timer& timer) { return timer.owner == &queue; });
    // Wakes each sender still blocked on this thread; delivered stays false, so its SendMessage
    // answers 0 with an error.
    for (SentMessage* sent : queue.sent)
        AbandonSentMessage(*sent);
    queue.sent.clear();
    std::vector<QueuedMessage> dropped(queue.posted.begin(), queue.posted.end());
    queue.posted.clear();
    return dropped;
}

MessageState& State() {
    // Never destroyed: threads may still post while the process exits.
    static MessageState* state = new MessageState;
    return *state;
}

ThreadQueue* CurrentQueue() {
    if (threadEnding)
        return nullptr;
    if (!currentSlot.queue) {
        auto queue = std::make_unique<ThreadQueue>();
        queue->threadId = NewThreadId();
        std::lock_guard lock(State().mutex);
        State().addThread(*queue);
        // Moving the unique_ptr does not move the ThreadQueue, so the pointer registered just
        // before stays valid.
        currentSlot.queue = std::move(queue);
    }
    return currentSlot.queue.get();
}

DWORD TickCount() {
    if (manualClock)
        return manualTicks;
    auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    // Cut to 32 bits, the count wraps about every 49.7 days; compare ticks by signed difference,
    // not with a plain less-than.
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
}

bool Enqueue(ThreadQueue& queue, const MSG& msg, MessageDiscardHook onDiscard, bool ignoreLimit) {
    if (!ignoreLimit && queue.posted.size() >= MESSAGE_QUEUE_LIMIT) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return false;
    }
    queue.posted.push_back({msg, onDiscard});
    // Counts posts and does not drop when messages are removed, so WaitMessageTimeout can tell new
    // posts from old ones left in the queue.
    ++queue.postedCount;
    queue.wake.notify_one();
    return true;
}

void HandleSentMessages(std::unique_lock<std::mutex>& lock, ThreadQueue& queue) {
    while (!queue.sent.empty()) {
        SentMessage& sent = *queue.sent.front();
        // Taken off before the procedure runs: a nested fetch or send inside it cannot run the
        // message twice, and destroying the window there does not abandon it.
        queue.sent.pop_front();
        Window* window = State().findWindow(sent.msg.hwnd);
        if (window == nullptr || window->owner != &queue) {
            AbandonSentMessage(sent);
            continue;
        }
        WindowProc proc = window->proc;
        void* user = window->user;
        lock.unlock();
        LRESULT result = proc(sent.msg.hwnd, sent.msg.message, sent.msg.wParam, sent.msg.lParam, user);
        lock.lock();
        sent.result = result;
        sent.delivered = true;
        // The message lives on the sender's stack and the sender may return once done is set; the
        // held mutex keeps it there until the wake below is through.
        sent.done = true;
        sent.sender->wake.notify_one();
    }
}

void AbandonSentMessage(SentMessage& sent) {
    sent.done = true;
    sent.sender->wake.notify_one();
}

void Discard(const std::vector<QueuedMessage>& dropped) {
    for (const QueuedMessage& entry : dropped) {
        if (entry.onDiscard != nullptr)
            entry.onDiscard(entry.msg);
    }
}

} // namespace winmsg::detail
