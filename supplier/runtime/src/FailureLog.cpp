/*
 * Sends failure lines to a replaceable sink, by default standard error, and turns stored
 * exceptions into text for such lines. SetFailureLogSink and LogFailure share one sink under one
 * lock. Neither LogFailure nor FailureText lets an exception out, so both can be called from error
 * paths.
 */
#include "tessaly/FailureLog.h"

#include <unistd.h>

#include <mutex>

#include "tessaly/ExceptionReport.h"

namespace tessaly {
namespace {

void StandardSink(const std::string& text) {
    const std::string line = "Tessaly.so: " + text + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nowhere left to say it.
    }
}

// The installed sink and the lock that guards it.
struct TInstalledSink {
    std::mutex lock;
    TFailureLogSink sink = StandardSink;
};

TInstalledSink& Installed() {
    static TInstalledSink installed;
    return installed;
}

} // namespace

TFailureLogSink SetFailureLogSink(TFailureLogSink sink) {
    TInstalledSink& installed = Installed();
    std::lock_guard guard(installed.lock);
    TFailureLogSink previous = std::move(installed.sink);
    // An empty sink brings back the standard one, so LogFailure has something to call.
    installed.sink = sink ? std::move(sink) : TFailureLogSink(StandardSink);
    return previous;
}

void LogFailure(const std::string& text) noexcept {
    try {
        TFailureLogSink sink;
        {
            // Copying under the lock and calling after it is released lets a sink log or replace
            // the sink itself without deadlock.
            std::lock_guard guard(Installed().lock);
            sink = Installed().sink;
        }
        sink(text);
    } catch (...) {
        // A sink that fails loses the line; the caller's answer stands.
    }
}

std::string FailureText(const std::exception_ptr& failure) noexcept {
    // The outer try catches what the inner handlers throw while building the text, such as a
    // failed allocation. A runtime_error "no file" gives "std::runtime_error: no file".
    try {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            return ExceptionClassName(e) + ": " + e.what();
        } catch (...) {
            return "an exception of an unknown kind";
        }
    } catch (...) {
        return "a failure whose text could not be made";
    }
}

} // namespace tessaly
