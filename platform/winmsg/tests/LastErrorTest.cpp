/*
 * Checks that the last error code is separate for each thread and that known and unknown codes
 * give the expected text.
 */
#include <gtest/gtest.h>

#include <thread>

#include "winmsg/last_error.h"

namespace winmsg {
namespace {

TEST(LastError, IsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at a value that is neither code used here, so the check for ERROR_SUCCESS passes only
    // if the other thread really read its own fresh code.
    DWORD seenByOther = 99;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(LastError, FormatsTheSystemText) {
    struct Case {
        DWORD code;
        const char* text;
    };
    const Case cases[] = {
        {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
        {ERROR_NOT_ENOUGH_QUOTA, "Not enough quota is available to process this command."},
        {ERROR_ACCESS_DENIED, "Access is denied."},
        {ERROR_INVALID_THREAD_ID, "Invalid thread identifier."},
        {12345, "Unknown error (12345)."},
        {0xFFFFFFFF, "Unknown error (4294967295)."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMessageText(c.code), c.text) << c.code;
}

} // namespace
} // namespace winmsg
