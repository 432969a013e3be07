// Window timers and the manual clock.
#include <algorithm>

#include "message_state.h"
#include "winmsg/timers.h"

namespace winmsg {

using detail::State;

namespace detail {

namespace {

// Whether a tick count has been reached, across the 32-bit wrap.
bool Reached(DWORD now, DWORD due) { return static_cast<std::int32_t>(now - due) >= 0; }

} // namespace

bool FetchTimer(ThreadQueue& queue, MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter, bool remove) {
    // Timers carry the one number WM_TIMER, so a range without it rules them all out before the
    // list is searched.
    if (!(minFilter == 0 && maxFilter == 0) && (WM_TIMER < minFilter || WM_TIMER > maxFilter))
        return false;
    DWORD now = TickCount();
    Timer* first = nullptr;
    for (Timer& timer : State().timers()) {
        if (timer.owner != &queue || (hwndFilter != 0 && timer.hwnd != hwndFilter) || !Reached(now, timer.due))
            continue;
        // Picks the timer that has been due longest, by signed difference to survive the wrap: due
        // 0xFFFFFFF0 against 0x10 gives -32, so the first is earlier. On a tie the one listed
        // first stays.
        if (first == nullptr || static_cast<std::int32_t>(timer.due - first->due) < 0)
            first = &timer;
    }
    if (first == nullptr)
        return false;
    *msg = {first->hwnd, WM_TIMER, first->id, 0, now};
    // Counts from now, not from the old due time, so missed intervals are not made up: a 100 ms
    // timer due at 1000 but fetched at 1250 fires once and is next due at 1350.
    if (remove)
        first->due = now + first->interval;
    return true;
}

std::int64_t NextTimerWait(ThreadQueue& queue) {
    // Real time does not bring a manual timer closer, so the thread waits without a timer limit
    // and relies on AdvanceManualClock to wake it.
    if (manualClock)
        return -1;
    DWORD now = TickCount();
    std::int64_t wait = -1;
    for (const Timer& timer : State().timers()) {
        if (timer.owner != &queue)
            continue;
        // An overdue timer gives a negative difference, raised to 0 so that it does not look like
        // the -1 for no timer.
        std::int64_t left = std::max<std::int32_t>(0, static_cast<std::int32_t>(timer.due - now));
        wait = wait < 0 ? left : std::min(wait, left);
    }
    return wait;
}

} // namespace detail

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) noexcept {
    detail::ThreadQueue* self = detail::CurrentQueue();
    std::lock_guard lock(State().mutex);
    detail::Window* window = State().findWindow(hwnd);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // An ending thread has a null self, which matches no window's owner, so it is refused here
    // too.
    if (window->owner != self) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // With an interval of 0 a timer would be due again as soon as it was fetched, and a loop that
    // peeks until nothing is left would not end.
    DWORD interval = std::max<UINT>(elapseMs, 1);
    DWORD due = detail::TickCount() + interval;
    auto& timers = State().timers();
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const detail::Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    // Restarting changes the entry in place, which keeps at most one timer for each window and id.
    if (it != timers.end()) {
        it->interval = interval;
        it->due = due;
    } else {
        timers.push_back({hwnd, id, interval, due, self});
    }
    self->wake.notify_one();
    return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) noexcept {
    std::lock_guard lock(State().mutex);
    auto erased = std::erase_if(State().timers(),
                                [&](const detail::Timer& timer) { return timer.hwnd == hwnd && timer.id == id; });
    if (erased == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

DWORD GetTickCount() noexcept { return detail::TickCount(); }

void UseManualClock(bool manual) noexcept {
    std::lock_guard lock(State().mutex);
    // Takes over the tick count only when entering manual mode; a second call with true keeps the
    // ticks already advanced.
    if (manual && !detail::manualClock)
        detail::manualTicks = detail::TickCount();
    detail::manualClock = manual;
    // Waiting threads worked out their wait under the previous clock, so they must wake and work
    // it out again.
    State().wakeAll();
}

void AdvanceManualClock(DWORD ms) noexcept {
    std::lock_guard lock(State().mutex);
    if (!detail::manualClock)
        return;
    detail::manualTicks += ms;
    State().wakeAll();
}

} // namespace winmsg
