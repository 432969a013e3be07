// Per-thread last error code, as the window-message functions and their callers set it,
// and the system text for a code.
#pragma once

#include <cstdint>
#include <string>

#include "winmsg/export.h"

namespace winmsg {

using DWORD = std::uint32_t;

inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;
inline constexpr DWORD ERROR_NOT_ENOUGH_QUOTA = 1816;

// The calling thread's last error code; 0 on a thread that never set one.
WINMSG_API DWORD GetLastError() noexcept;
WINMSG_API void SetLastError(DWORD code) noexcept;

// The system's message text for an error code, without a trailing line break
// (1400 gives "Invalid window handle."); codes without a text of their own get a generic one.
WINMSG_API std::string FormatMessageText(DWORD code);

} // namespace winmsg
