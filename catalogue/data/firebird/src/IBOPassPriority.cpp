#include "IBOPassPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include <ombrel/runtime/Log.h>

namespace ombrel {

namespace {

// Enough weight (about 3x a thread of its own nice) that holders are rarely preempted, not so
// much that requests waiting for the gate starve of the cores for their own host work.
constexpr int PassHolderSteps = 5;

std::atomic<bool> vRaising{true};

thread_local bool tvRaised = false;
thread_local int tvOwnNice = 0;

} // namespace

void RaisePassHolder() {
    if (tvRaised || !vRaising.load(std::memory_order_relaxed))
        return;
    const pid_t Thread = gettid();
    errno = 0;
    const int Own = getpriority(PRIO_PROCESS, static_cast<id_t>(Thread));
    if (Own == -1 && errno != 0)
        return;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(Thread), std::max(Own - PassHolderSteps, -20)) != 0) {
        if (vRaising.exchange(false))
            Logger().Info("Threads inside the embedded engine keep their own priority: raising it is not permitted "
                          "(it needs CAP_SYS_NICE or an RLIMIT_NICE of at least " +
                          std::to_string(20 - Own + PassHolderSteps) + ")");
        return;
    }
    tvOwnNice = Own;
    tvRaised = true;
}

void RestorePassHolder() {
    if (!tvRaised)
        return;
    tvRaised = false;
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), tvOwnNice);
}

bool PassHolderRaised() { return tvRaised; }

} // namespace ombrel
