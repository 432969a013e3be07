/*
 * Keeps one error code per thread in a thread-local variable and maps the known codes to fixed
 * texts.
 */
#include "winmsg/last_error.h"

namespace winmsg {

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

DWORD GetLastError() noexcept { return lastError; }

// The window functions set a code when they fail but do not clear it on success, so read it only
// right after a failure.
void SetLastError(DWORD code) noexcept { lastError = code; }

std::string FormatMessageText(DWORD code) {
    switch (code) {
    case ERROR_SUCCESS:
        return "The operation completed successfully.";
    case ERROR_ACCESS_DENIED:
        return "Access is denied.";
    case ERROR_INVALID_PARAMETER:
        return "The parameter is incorrect.";
    case ERROR_INVALID_WINDOW_HANDLE:
        return "Invalid window handle.";
    case ERROR_INVALID_THREAD_ID:
        return "Invalid thread identifier.";
    case ERROR_NOT_ENOUGH_QUOTA:
        return "Not enough quota is available to process this command.";
    default:
        return "Unknown error (" + std::to_string(code) + ").";
    }
}

} // namespace winmsg
