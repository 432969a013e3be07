// Window messages: window handles owned by threads, one message queue per thread, posting
// and sending messages, and the loops that fetch and dispatch them.
//
// Everything lives in one shared library so that the host program, the supplier system and
// the plug-ins see the same windows and queues. All functions are thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "winmsg/export.h"
#include "winmsg/last_error.h"

namespace winmsg {

using HWND = std::uint32_t; // 0 is no window
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // milliseconds of a monotonic clock when the message was posted
};

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

// Most posted messages one thread's queue holds; a further post fails with
// ERROR_NOT_ENOUGH_QUOTA.
inline constexpr std::size_t MESSAGE_QUEUE_LIMIT = 10000;

// A window procedure; user is the pointer given when the window was created.
// It runs on the window's owning thread and must not throw.
using WindowProc = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* user);

// Called for a posted message that is dropped before anyone fetched it: its window was
// destroyed or its thread ended. It releases whatever the message carries (for example a
// reference held through wParam). It runs on the thread that drops the message, outside
// any lock of this library, and must not throw.
using MessageDiscardHook = void (*)(const MSG& msg);

// The calling thread's identifier: non-zero and not reused while the process runs.
WINMSG_API DWORD GetCurrentThreadId() noexcept;

// Registers a window owned by the calling thread; its messages go to that thread's queue.
// Handles are not reused soon after a window is destroyed.
WINMSG_API HWND CreateMessageWindow(WindowProc proc, void* user) noexcept;

// Destroys a window of the calling thread. Its posted messages still queued are dropped
// through their discard hooks, and threads blocked sending to it get 0 back.
// Fails with ERROR_INVALID_WINDOW_HANDLE for an unknown window and ERROR_ACCESS_DENIED
// for a window of another thread.
WINMSG_API bool DestroyWindow(HWND hwnd) noexcept;

WINMSG_API bool IsWindow(HWND hwnd) noexcept;

// Queues a message for a window (hwnd 0: the calling thread's own queue) and returns at once.
// On success the queue owns what the message carries: the receiver once fetched, or
// onDiscard when dropped. On failure (false, last error ERROR_INVALID_WINDOW_HANDLE or
// ERROR_NOT_ENOUGH_QUOTA) the caller still owns it and the hook is not called.
WINMSG_API bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                            MessageDiscardHook onDiscard = nullptr) noexcept;

// Queues a message with no window for a thread; fails with ERROR_INVALID_THREAD_ID when the
// thread is unknown or has ended, or ERROR_NOT_ENOUGH_QUOTA.
WINMSG_API bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam,
                                  MessageDiscardHook onDiscard = nullptr) noexcept;

// Queues WM_QUIT (wParam: exitCode) for the calling thread; never fails.
WINMSG_API void PostQuitMessage(int exitCode) noexcept;

// Filters of the fetch functions: hwndFilter 0 takes any message of the calling thread's
// queue, otherwise only that window's; minFilter and maxFilter both 0 take every message
// number, otherwise those from minFilter to maxFilter. WM_QUIT passes every number filter.
// Messages sent to the thread's windows from other threads are handled first.

// Takes the first matching message in posting order, or false when there is none.
// removeFlags PM_REMOVE takes it out of the queue; PM_NOREMOVE leaves it there.
// An unknown filter window fails with ERROR_INVALID_WINDOW_HANDLE.
WINMSG_API bool PeekMessage(MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter, UINT removeFlags) noexcept;

// Waits for and removes the first matching message: 1, or 0 when it is WM_QUIT, or -1 for
// an unknown filter window (ERROR_INVALID_WINDOW_HANDLE).
WINMSG_API int GetMessage(MSG* msg, HWND hwndFilter, UINT minFilter, UINT maxFilter) noexcept;

// Waits up to timeoutMs for a message posted to the calling thread since it last called
// PeekMessage or GetMessage: true when there is one (at once when it is already queued),
// false when the time ran out. Sent messages are handled while waiting.
WINMSG_API bool WaitMessageTimeout(DWORD timeoutMs) noexcept;

// Calls the window procedure of msg->hwnd and answers its result; 0 for a message without
// a window, and 0 with ERROR_INVALID_WINDOW_HANDLE when the window is gone.
WINMSG_API LRESULT DispatchMessage(const MSG* msg) noexcept;

// Runs the window procedure on the window's owning thread and answers its result: directly
// when called on that thread; otherwise the caller blocks until the owner handles the
// message in one of its fetch or wait calls (meanwhile handling messages sent to its own
// windows). 0 with ERROR_INVALID_WINDOW_HANDLE when the window is unknown or is destroyed,
// or its thread ends, before the message is handled.
WINMSG_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

} // namespace winmsg
