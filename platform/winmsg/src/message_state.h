// The process-wide state behind the window-message functions: the thread queues and the
// window registry, all guarded by one mutex.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "winmsg/winmsg.h"

namespace winmsg::detail {

struct QueuedMessage {
    MSG msg;
    MessageDiscardHook onDiscard;
};

struct ThreadQueue;

// A message sent from another thread; it lives on the sender's stack until done is set.
struct SentMessage {
    MSG msg;
    ThreadQueue* sender;
    LRESULT result = 0;
    bool delivered = false;
    bool done = false;
};

// One thread's message queue. Only its own thread waits on wake.
struct ThreadQueue {
    DWORD threadId = 0;
    std::deque<QueuedMessage> posted;
    std::deque<SentMessage*> sent;
    std::condition_variable wake;
    std::uint64_t postedCount = 0; // messages ever posted to this queue
    std::uint64_t seenCount = 0;   // postedCount when the thread last fetched
};

struct Window {
    WindowProc proc;
    void* user;
    ThreadQueue* owner;
};

struct Timer {
    HWND hwnd;
    std::uintptr_t id;
    DWORD interval;
    DWORD due; // tick count when it is next due
    ThreadQueue* owner;
};

class MessageState {
public:
    std::mutex mutex;

    // The members below require mutex to be held.
    ThreadQueue* findThread(DWORD threadId);
    Window* findWindow(HWND hwnd);
    HWND addWindow(const Window& window);
    void removeWindow(HWND hwnd);
    void addThread(ThreadQueue& queue);
    // Forgets an ending thread and its windows; answers its posted messages to be discarded.
    std::vector<QueuedMessage> removeThread(ThreadQueue& queue);
    std::vector<Timer>& timers() { return timers_; }
    void wakeAll();

private:
    std::unordered_map<DWORD, ThreadQueue*> threads_;
    std::unordered_map<HWND, Window> windows_;
    std::vector<Timer> timers_;
    HWND lastWindow_ = 0;
};

MessageState& State();

// The manual clock: in use, and its tick count.
extern std::atomic<bool> manualClock;
extern std::atomic<DWORD> manualTicks;

// The calling thread's queue, created on first use; nullptr once the thread is ending.
// Call without holding the state's mutex.
ThreadQueue* CurrentQueue();

DWORD TickCount();

// With the mutex held: the first due timer of the queue's thread that passes the filters, made
// into a WM_TIMER message; when remove, the timer is due again one interval later.
bool FetchTimer(ThreadQueue& queue, MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter, bool remove);
// With the mutex held: milliseconds until the queue's next timer is due (0 when one is due),
// or -1 when it has none or the manual clock is in use.
std::int64_t NextTimerWait(ThreadQueue& queue);

// With the mutex held: appends a posted message, failing with ERROR_NOT_ENOUGH_QUOTA when
// the queue is full, unless ignoreLimit.
bool Enqueue(ThreadQueue& queue, const MSG& msg, MessageDiscardHook onDiscard, bool ignoreLimit = false);

// With the mutex held: runs the window procedures of the messages sent to the queue's
// thread and answers their senders. Releases the mutex while a procedure runs.
void HandleSentMessages(std::unique_lock<std::mutex>& lock, ThreadQueue& queue);

// With the mutex held: gives a sent message back to its blocked sender, undelivered.
void AbandonSentMessage(SentMessage& sent);

// Without the mutex: calls the discard hooks of dropped messages, in queue order.
void Discard(const std::vector<QueuedMessage>& dropped);

} // namespace winmsg::detail
