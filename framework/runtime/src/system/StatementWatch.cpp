#include <ombrel/runtime/StatementWatch.h>

#include <ombrel/runtime/Log.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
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
        {
            std::lock_guard Guard(FLock);
            FWatches.insert(Watch);
            if (!FThread.joinable())
                FThread = std::thread([this] { Run(); });
        }
        FWake.notify_all();
    }

    void Remove(TStatementWatch* Watch) {
        std::lock_guard Guard(FLock);
        FWatches.erase(Watch);
    }

private:
    void Run() {
        std::unique_lock Guard(FLock);
        while (!FStopping) {
            if (FWatches.empty()) {
                FWake.wait(Guard);
                continue;
            }
            const auto Now = TStatementWatch::TClock::now();
            auto Next = Now + cClientProbeInterval;
            for (TStatementWatch* Watch : FWatches) {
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
            FWake.wait_until(Guard, Next);
        }
    }

    std::mutex FLock;
    std::condition_variable FWake;
    std::set<TStatementWatch*> FWatches;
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

TRequestStatementScope::~TRequestStatementScope() { tvRequestScope = FOuter; }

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
