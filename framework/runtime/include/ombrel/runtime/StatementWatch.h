#pragma once
// The time limit of a web request's database statements, and the cancel of a statement whose
// limit passed or whose client has gone.
//
// The host binding opens a TRequestStatementScope on the request's thread for the request's
// length; a connector puts a TStatementWatch around each engine call of a statement on that
// thread. One process-wide watch thread looks at the running watches: once a statement has run
// longer than RequestStatementLimit() seconds since it started, or the request's ClientGone
// answers true (asked four times a second), it calls the watch's Cancel (again each second while
// the call goes on: a cancel that came before the engine began the statement is lost), which asks
// the engine to stop the statement (from that thread, while the statement's own thread waits in the
// engine call). The connector then raises EStatementCancelled, which the callers answer with its
// message. Threads outside a scope (the refresh threads, start-up) are never watched.
//
// Threads: a scope belongs to its thread; a watch to the thread that made it. Cancel and
// ClientGone run on the watch thread, never after the watch's Finish (or destructor) returned.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include <ombrel/runtime/Exception.h>

namespace ombrel {

enum class TStatementCancel : std::uint8_t { scNone, scTimeLimit, scClientGone };

// A statement stopped by its watch. The message is what the request's caller is answered:
// "The query took too long (limit N s)." for the time limit.
class EStatementCancelled : public Exception {
public:
    EStatementCancelled(TStatementCancel Reason, std::int32_t LimitSeconds);
    TStatementCancel Reason() const noexcept { return FReason; }
    const char* ClassName() const noexcept override { return "EStatementCancelled"; }

private:
    TStatementCancel FReason;
};

// Seconds a statement of a web request may run (0: no limit). Process-wide; start-up sets it.
void SetRequestStatementLimit(std::int32_t Seconds);
std::int32_t RequestStatementLimit();

// The web request the calling thread serves, while it lives. ClientGone (may be empty) tells
// whether the request's client closed its connection. The outermost scope's end ends the
// request's work (RequestWork.h).
class TRequestStatementScope {
public:
    explicit TRequestStatementScope(std::function<bool()> ClientGone);
    ~TRequestStatementScope();
    TRequestStatementScope(const TRequestStatementScope&) = delete;
    TRequestStatementScope& operator=(const TRequestStatementScope&) = delete;

private:
    friend class TStatementWatch;
    std::function<bool()> FClientGone;
    std::int32_t FLimitSeconds;
    const TRequestStatementScope* FOuter;
};

// One engine call of a statement that Started at the given time, watched while it lives; on a
// thread outside a request scope it watches nothing.
class TStatementWatch {
public:
    using TClock = std::chrono::steady_clock;

    TStatementWatch(std::function<void()> Cancel, TClock::time_point Started = TClock::now());
    ~TStatementWatch() { Finish(); }
    TStatementWatch(const TStatementWatch&) = delete;
    TStatementWatch& operator=(const TStatementWatch&) = delete;

    // Ends the watch (Cancel is not called after it returns) and says why Cancel was called.
    TStatementCancel Finish();
    // Logs the cancel (one line, in the request's context) and raises EStatementCancelled.
    [[noreturn]] void Raise(TStatementCancel Reason) const;

private:
    friend class TStatementWatchThread;
    std::function<void()> FCancel;
    const std::function<bool()>* FClientGone = nullptr;
    TClock::time_point FDeadline;
    TClock::time_point FCancelAgain; // once cancelled
    std::int32_t FLimitSeconds = 0;
    bool FWatched = false;
    std::atomic<TStatementCancel> FReason{TStatementCancel::scNone};
    // The watch thread's list, under its lock.
    TStatementWatch *FPrevious = nullptr, *FNext = nullptr;
};

} // namespace ombrel
