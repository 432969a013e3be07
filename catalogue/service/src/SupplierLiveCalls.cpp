/*
 * Runs a supplier search on a detached thread and bounds how long its caller waits.
 * RunLiveSupplierCall first takes a place among the supplier's running searches, then starts
 * RunSearch and waits for it, both under one deadline. The two sides share a TLiveCall, whose lock
 * settles whether the search finished or was abandoned first. An abandoned search counts as stuck
 * until it returns, and meanwhile new searches of that supplier are skipped.
 */
#include "SupplierLiveCalls.h"

#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/RequestWork.h>
#include <ombrel/catalogue/PriceRefreshSettings.h>
#include "SupplierCallMarkers.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ombrel {

namespace {

// The searches of one supplier: inside its plug-in, and of those, abandoned by their caller.
struct TSupplierCalls {
    // Includes the stuck ones: with three searches in and one abandoned, Running is 3 and Stuck 1;
    // when that one returns they become 2 and 0.
    int Running = 0;
    int Stuck = 0;
};

// The counts of every supplier searched; never freed, since a stuck search may return while the
// process ends.
struct TLiveCallCounts {
    std::mutex Lock;
    std::condition_variable PlaceFreed;
    std::map<std::string, TSupplierCalls, std::less<>> Suppliers;

    // Call with Lock held. The reference stays valid after the lock is released, since map entries
    // do not move and none is erased.
    TSupplierCalls& Of(std::string_view SupplierGUID) {
        auto It = Suppliers.find(SupplierGUID);
        if (It == Suppliers.end())
            It = Suppliers.emplace(std::string(SupplierGUID), TSupplierCalls{}).first;
        return It->second;
    }
};

TLiveCallCounts& Counts() {
    static TLiveCallCounts* const Counts = new TLiveCallCounts;
    return *Counts;
}

// One search, shared by its caller and its thread.
struct TLiveCall {
    std::mutex Lock;
    std::condition_variable Returned;
    bool Finished = false;
    bool Abandoned = false;
    std::exception_ptr Error;
};

// The search's thread: the marked search, then the supplier's counts.
void RunSearch(std::shared_ptr<TLiveCall> Call, std::string SupplierGUID, std::string SupplierName,
               std::function<void()> Search) {
    try {
        // Its scope ends before Finished is set, also when the search throws, so the mark is gone
        // by the time the caller is told.
        TSupplierCallMark Mark(SupplierGUID, SupplierName);
        Search();
    } catch (...) {
        // Written without the lock: the caller reads it only after seeing Finished, which is set
        // later under the lock.
        Call->Error = std::current_exception();
    }
    bool Abandoned;
    {
        std::lock_guard Guard(Call->Lock);
        Call->Finished = true;
        // Read in the same locked step that sets Finished, so either the caller sees the finish or
        // this thread sees the abandonment, not both.
        Abandoned = Call->Abandoned;
    }
    Call->Returned.notify_all();
    {
        std::lock_guard Guard(Counts().Lock);
        TSupplierCalls& Calls = Counts().Of(SupplierGUID);
        --Calls.Running;
        if (Abandoned)
            --Calls.Stuck;
    }
    Counts().PlaceFreed.notify_all();
    if (Abandoned)
        Logger().Warn("Live search at supplier %s returned after its caller had stopped waiting", {SupplierName});
}

} // namespace

TLiveCallOutcome RunLiveSupplierCall(std::string_view SupplierGUID, std::string_view SupplierName,
                                     std::function<void()> Search) {
    // What the request holds for its database work goes to another while the supplier answers.
    TOutsideWait Waiting;
    const TPriceRefreshSettings& Settings = PriceRefreshSettings();
    // One deadline for both waits: with a time-out of 10000 ms, 4000 ms spent waiting for a place
    // leave 6000 ms for the answer.
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Settings.SupplierCallTimeoutMilliseconds);
    {
        std::unique_lock Guard(Counts().Lock);
        TSupplierCalls& Calls = Counts().Of(SupplierGUID);
        // Also wakes when a search gets stuck, so waiting callers give up at once instead of
        // sitting out their deadline.
        const bool Placed = Counts().PlaceFreed.wait_until(
            Guard, Deadline, [&] { return Calls.Stuck > 0 || Calls.Running < Settings.SupplierCallsPerSupplier; });
        const bool Stuck = Calls.Stuck > 0;
        if (Stuck || !Placed) {
            Guard.unlock();
            Logger().Warn(Stuck ? "Live search skipped supplier %s: a search of it is stuck in its plug-in"
                                : "Live search skipped supplier %s: no place among its searches in time",
                          {SupplierName});
            return TLiveCallOutcome::lcSkipped;
        }
        // Counted under the same lock as the check, so two callers cannot both take the last
        // place.
        ++Calls.Running;
    }
    auto Call = std::make_shared<TLiveCall>();
    try {
        // Detached because a search stuck in a plug-in cannot be joined in bounded time; the
        // thread owns copies of the names and a share of Call.
        std::thread(RunSearch, Call, std::string(SupplierGUID), std::string(SupplierName), std::move(Search)).detach();
    } catch (...) {
        {
            std::lock_guard Guard(Counts().Lock);
            // No thread started, so RunSearch will not give the place back; without this it would
            // stay taken for good.
            --Counts().Of(SupplierGUID).Running;
        }
        Counts().PlaceFreed.notify_all();
        throw;
    }
    std::unique_lock Guard(Call->Lock);
    if (!Call->Returned.wait_until(Guard, Deadline, [&] { return Call->Finished; })) {
        // Call->Lock stays held until Stuck is raised, so RunSearch cannot see Abandoned and lower
        // Stuck before that. Taking the counts' lock inside it cannot deadlock, as RunSearch holds
        // the two one after the other.
        Call->Abandoned = true;
        {
            std::lock_guard CountsGuard(Counts().Lock);
            ++Counts().Of(SupplierGUID).Stuck;
        }
        Guard.unlock();
        // Searches waiting for a place skip the supplier now.
        Counts().PlaceFreed.notify_all();
        Logger().Error("Live search at supplier %s did not answer within %d ms; answered without it",
                       {SupplierName, Settings.SupplierCallTimeoutMilliseconds});
        return TLiveCallOutcome::lcTimedOut;
    }
    if (Call->Error)
        std::rethrow_exception(Call->Error);
    return TLiveCallOutcome::lcAnswered;
}

} // namespace ombrel
