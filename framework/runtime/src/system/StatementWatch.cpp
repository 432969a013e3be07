#include <ombrel/runtime/StatementWatch.h>

#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/RequestWork.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ombrel {

namespace {

std::atomic<std::int32_t> gvRequestStatementLimit{0};
thread_local const TRequestStatementScope* tvRequestScope = nullptr;

// How often the watch thread asks whether a watched statement's client is still there.
constexpr auto cClientProbeInterval = std::chrono::milliseconds(250);
// How long a cancelled statement may go on before it is cancelled again: a cancel that reached
// the engine before the statement began there is lost.
constexpr auto cCancelAgain = std::chrono::seconds(1);

std::string CancelMessage(TStatementCancel Reason, std::int32_t LimitSeconds) {
    if (Reason == TStatementCancel::scClientGone)
        return "The client closed its connection before the query ended.";
    return "The query took too long (limit " + std::to_string(LimitSeconds) + " s).";
}

} // namespace

// The one thread that cancels watched statements; started with the first watch, ended when the
// library ends. Cancel and ClientGone run under its lock, so a watch that finishes waits for them.
// Every engine call of a web request adds and removes a watch: the watches are an intrusive list
// (no allocation), and the thread is woken only when a new watch's deadline comes before its next
// look, or when it sleeps without one. It looks four times a second while watches come and go,
// and sleeps without a time only after a look found none for a whole interval, so that a busy
// server's list, empty between engine calls, does not wake it at each call.
class TStatementWatchThread {
public:
    ~TStatementWatchThread() {
        {
            std::lock_guard Guard(FLock);
            FStopping = true;
        }
        FWake.notify_all();
        if (FThread.joinable())
            FThread.join();
    }

    void Add(TStatementWatch* Watch) {
        bool Wake = false;
        {
            std::lock_guard Guard(FLock);
            Watch->FPrevious = nullptr;
            Watch->FNext = FFirst;
            if (FFirst)
                FFirst->FPrevious = Watch;
            FFirst = Watch;
            if (!FThread.joinable())
                FThread = std::thread([this] { Run(); });
            Wake = FAsleep || Watch->FDeadline < FNextLook;
        }
        if (Wake)
            FWake.notify_all();
    }

    void Remove(TStatementWatch* Watch) {
        std::lock_guard Guard(FLock);
        (Watch->FPrevious ? Watch->FPrevious->FNext : FFirst) = Watch->FNext;
        if (Watch->FNext)
            Watch->FNext->FPrevious = Watch->FPrevious;
    }

private:
    void Run() {
        std::unique_lock Guard(FLock);
        bool SawNone = false;
        while (!FStopping) {
            const auto Now = TStatementWatch::TClock::now();
            if (FFirst == nullptr) {
                FAsleep = SawNone;
                SawNone = true;
                FNextLook = Now + cClientProbeInterval;
                if (FAsleep)
                    FWake.wait(Guard);
                else
                    FWake.wait_until(Guard, FNextLook);
                FAsleep = false;
                continue;
            }
            SawNone = false;
            auto Next = Now + cClientProbeInterval;
            for (TStatementWatch* Watch = FFirst; Watch != nullptr; Watch = Watch->FNext) {
                if (Watch->FReason != TStatementCancel::scNone) {
                    if (Now >= Watch->FCancelAgain) {
                        Watch->FCancel();
                        Watch->FCancelAgain = Now + cCancelAgain;
                    }
                    Next = std::min(Next, Watch->FCancelAgain);
                    continue;
                }
                TStatementCancel Reason = TStatementCancel::scNone;
                if (Now >= Watch->FDeadline)
                    Reason = TStatementCancel::scTimeLimit;
                else if (Watch->FClientGone && *Watch->FClientGone && (*Watch->FClientGone)())
                    Reason = TStatementCancel::scClientGone;
                if (Reason == TStatementCancel::scNone) {
                    Next = std::min(Next, Watch->FDeadline);
                    continue;
                }
                Watch->FReason = Reason;
                Watch->FCancel();
                Watch->FCancelAgain = Now + cCancelAgain;
                Next = std::min(Next, Watch->FCancelAgain);
            }
            FNextLook = Next;
            FWake.wait_until(Guard, Next);
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    TStatementWatch* FFirst = nullptr;
    // When the thread looks next at the watches it has.
    TStatementWatch::TClock::time_point FNextLook;
    // The thread sleeps until a watch comes.
    bool FAsleep = false;
    std::thread FThread;
    bool FStopping = false;
};

namespace {

TStatementWatchThread& WatchThread() {
    static TStatementWatchThread Thread;
    return Thread;
}

} // namespace

EStatementCancelled::EStatementCancelled(TStatementCancel Reason, std::int32_t LimitSeconds)
    : Exception(CancelMessage(Reason, LimitSeconds)), FReason(Reason) {}

void SetRequestStatementLimit(std::int32_t Seconds) { gvRequestStatementLimit = std::max(Seconds, 0); }

std::int32_t RequestStatementLimit() { return gvRequestStatementLimit; }

TRequestStatementScope::TRequestStatementScope(std::function<bool()> ClientGone)
    : FClientGone(std::move(ClientGone)), FLimitSeconds(RequestStatementLimit()), FOuter(tvRequestScope) {
    tvRequestScope = this;
}

TRequestStatementScope::~TRequestStatementScope() {
    tvRequestScope = FOuter;
    if (FOuter == nullptr)
        EndRequestWork();
}

bool InWebRequest() { return tvRequestScope != nullptr; }

TStatementWatch::TStatementWatch(std::function<void()> Cancel, TClock::time_point Started) {
    const TRequestStatementScope* Scope = tvRequestScope;
    if (!Scope || !Cancel || (Scope->FLimitSeconds == 0 && !Scope->FClientGone))
        return;
    FCancel = std::move(Cancel);
    FClientGone = &Scope->FClientGone;
    FLimitSeconds = Scope->FLimitSeconds;
    FDeadline = FLimitSeconds > 0 ? Started + std::chrono::seconds(FLimitSeconds) : TClock::time_point::max();
    FWatched = true;
    WatchThread().Add(this);
}

TStatementCancel TStatementWatch::Finish() {
    if (FWatched) {
        WatchThread().Remove(this);
        FWatched = false;
    }
    return FReason;
}

void TStatementWatch::Raise(TStatementCancel Reason) const {
    Logger().Warn(Reason == TStatementCancel::scClientGone
                      ? std::string("A database statement was cancelled: its client closed the connection")
                      : "A database statement was cancelled: it ran past the time limit of " +
                            std::to_string(FLimitSeconds) + " s");
    throw EStatementCancelled(Reason, FLimitSeconds);
}

} // namespace ombrel
