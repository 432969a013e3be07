#pragma once
// Live searches at one supplier under a time-out, so that a plug-in that hangs holds neither the
// request nor, call after call, every worker of the host. The search runs on a thread of its own,
// marked in the process's supplier call markers; the caller waits for it at most
// SupplierCallTimeoutMilliseconds (PriceRefreshSettings) and then answers without that supplier.
// A search still inside the plug-in then is stuck: it keeps its thread until the plug-in returns,
// and while a supplier has a stuck search every further search of that supplier skips it at once.
// At most SupplierCallsPerSupplier searches run in one supplier; a further one waits for a place
// within its time-out. Time-outs and skips are logged.
//
// Ownership: the search owns what it captures; it must not refer to the caller's objects, which
// are gone when the caller stopped waiting. Threads: any thread may run searches.
#include <functional>
#include <string_view>

namespace ombrel {

enum class TLiveCallOutcome {
    // The search returned (an exception it raised has been raised again in the caller).
    lcAnswered,
    // The search did not return within the time-out; it goes on on its own thread.
    lcTimedOut,
    // The supplier had a stuck search, or no place came free within the time-out: not searched.
    lcSkipped
};

// Runs Search for the supplier (its GUID keys the limits; its name is for the log).
TLiveCallOutcome RunLiveSupplierCall(std::string_view SupplierGUID, std::string_view SupplierName,
                                     std::function<void()> Search);

} // namespace ombrel
