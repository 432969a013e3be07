/*
 * Tells installed handlers when a web request starts and stops waiting on something outside, and
 * when its work ends. TOutsideWait objects nest through a per-thread counter, and only the
 * outermost one reports. A null handler is skipped.
 */
#include <ombrel/runtime/RequestWork.h>

#include <atomic>

namespace ombrel {

namespace {

using THandler = void (*)();

std::atomic<THandler> gvWaitBegins{nullptr}, gvWaitEnds{nullptr}, gvEnded{nullptr};
thread_local int tvOutsideWaits = 0;

void Run(const std::atomic<THandler>& Handler) {
    if (const THandler Call = Handler.load(std::memory_order_acquire))
        Call();
}

} // namespace

void SetRequestWorkHandlers(const TRequestWorkHandlers& Handlers) {
    gvWaitBegins.store(Handlers.WaitBegins, std::memory_order_release);
    gvWaitEnds.store(Handlers.WaitEnds, std::memory_order_release);
    gvEnded.store(Handlers.Ended, std::memory_order_release);
}

void EndRequestWork() { Run(gvEnded); }

// The counter rises even outside a request. FOutermost keeps the decision, so the destructor
// reports an end exactly when a begin was due.
TOutsideWait::TOutsideWait() : FOutermost(tvOutsideWaits++ == 0 && InWebRequest()) {
    if (FOutermost)
        Run(gvWaitBegins);
}

TOutsideWait::~TOutsideWait() {
    --tvOutsideWaits;
    if (FOutermost)
        Run(gvWaitEnds);
}

} // namespace ombrel
