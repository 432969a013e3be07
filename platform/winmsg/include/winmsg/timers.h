// Window timers and the tick clock. A timer belongs to a window of the calling thread; when it
// is due and no other message matches a fetch, the fetch answers WM_TIMER (wParam: the timer's
// id) and the timer is due again one interval later. Destroying the window kills its timers.
//
// The clock is a monotonic millisecond count; tests switch it to a manual clock that only
// AdvanceManualClock moves, so timed behaviour runs without waiting. All functions are
// thread-safe; the clock mode is process-wide.
#pragma once

#include <cstdint>

#include "winmsg/winmsg.h"

namespace winmsg {

inline constexpr UINT WM_TIMER = 0x0113;

using UINT_PTR = std::uintptr_t;

// Starts or restarts timer id of a window of the calling thread, due elapseMs from now
// (0 counts as 1). Answers id, or 0 for an unknown window (ERROR_INVALID_WINDOW_HANDLE) or one
// of another thread (ERROR_ACCESS_DENIED).
WINMSG_API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs) noexcept;

// Stops a timer; false when there is no such timer (ERROR_INVALID_PARAMETER). A WM_TIMER
// already fetched still reaches its window.
WINMSG_API bool KillTimer(HWND hwnd, UINT_PTR id) noexcept;

// Milliseconds of the clock: the monotonic clock, or the manual one while it is in use.
WINMSG_API DWORD GetTickCount() noexcept;

// Switches to the manual clock (starting at the current tick count) or back to the real one.
WINMSG_API void UseManualClock(bool manual) noexcept;
// Moves the manual clock forward and wakes the threads waiting for messages; does nothing
// while the real clock is in use.
WINMSG_API void AdvanceManualClock(DWORD ms) noexcept;

} // namespace winmsg
