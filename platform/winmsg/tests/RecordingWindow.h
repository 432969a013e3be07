// A test window whose procedure records every message it gets and the thread it ran on.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "winmsg/winmsg.h"

namespace winmsg::testing {

struct RecordingWindow {
    std::mutex mutex;
    std::vector<MSG> received;
    std::vector<DWORD> threads;
    LRESULT answer = 0;

    static LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* user) {
        auto* self = static_cast<RecordingWindow*>(user);
        std::lock_guard lock(self->mutex);
        self->received.push_back({hwnd, message, wParam, lParam, 0});
        self->threads.push_back(GetCurrentThreadId());
        return self->answer + static_cast<LRESULT>(wParam);
    }

    HWND create() { return CreateMessageWindow(&Proc, this); }
};

// Counts the messages dropped through the discard hook, with their wParam.
struct DiscardLog {
    static inline std::mutex mutex;
    static inline std::vector<MSG> dropped;

    static void Hook(const MSG& msg) {
        std::lock_guard lock(mutex);
        dropped.push_back(msg);
    }
    static std::vector<MSG> take() {
        std::lock_guard lock(mutex);
        return std::exchange(dropped, {});
    }
};

} // namespace winmsg::testing
