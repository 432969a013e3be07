#include "IBOEngineGate.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ombrel {

namespace {

// The gate the calling thread holds a place in and its passes there: they share that place, which
// is given back with the last of them.
thread_local TIB_EngineGate* tvHeldGate = nullptr;
thread_local std::size_t tvPassesHeld = 0;

} // namespace

TIB_EngineGate::TPass& TIB_EngineGate::TPass::operator=(TPass&& Other) noexcept {
    if (this != &Other) {
        Leave();
        FGate = Other.FGate;
        FShared = Other.FShared;
        Other.FGate = nullptr;
    }
    return *this;
}

void TIB_EngineGate::TPass::Leave() {
    if (FGate == nullptr)
        return;
    TIB_EngineGate* Gate = FGate;
    FGate = nullptr;
    if (FShared) {
        if (--tvPassesHeld > 0)
            return;
        tvHeldGate = nullptr;
    }
    Gate->Release();
}

TIB_EngineGate::TIB_EngineGate(std::size_t Size) : FSize(std::max<std::size_t>(Size, 1)) {}

TIB_EngineGate::TPass TIB_EngineGate::Enter() {
    if (tvHeldGate == this) {
        ++tvPassesHeld;
        return TPass(this, true);
    }
    std::unique_lock Guard(FLock);
    if (FQueue.empty() && FInside < FSize) {
        ++FInside;
    } else {
        TWaiter Me;
        FQueue.push_back(&Me);
        Me.Wake.wait(Guard, [&] { return Me.Admitted; });
    }
    // A thread inside another gate (a test's) keeps its place there apart.
    if (tvHeldGate != nullptr)
        return TPass(this, false);
    tvHeldGate = this;
    tvPassesHeld = 1;
    return TPass(this, true);
}

void TIB_EngineGate::AdmitWaiting() {
    while (!FQueue.empty() && FInside < FSize) {
        TWaiter* Next = FQueue.front();
        FQueue.pop_front();
        ++FInside;
        Next->Admitted = true;
        Next->Wake.notify_one();
    }
}

void TIB_EngineGate::Release() {
    std::lock_guard Guard(FLock);
    --FInside;
    AdmitWaiting();
}

void TIB_EngineGate::SetSize(std::size_t Size) {
    std::lock_guard Guard(FLock);
    FSize = std::max<std::size_t>(Size, 1);
    AdmitWaiting();
}

std::size_t TIB_EngineGate::Size() {
    std::lock_guard Guard(FLock);
    return FSize;
}

std::size_t TIB_EngineGate::Inside() {
    std::lock_guard Guard(FLock);
    return FInside;
}

std::size_t TIB_EngineGate::Waiting() {
    std::lock_guard Guard(FLock);
    return FQueue.size();
}

std::size_t IBUsableProcessors() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (sched_getaffinity(0, sizeof Set, &Set) == 0 && CPU_COUNT(&Set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&Set));
    return std::max(1u, std::thread::hardware_concurrency());
}

TIB_EngineGate& IBEngineGate() {
    // Never destroyed: statements may end while the library's static objects go.
    static auto* Gate = new TIB_EngineGate(IBUsableProcessors());
    return *Gate;
}

} // namespace ombrel
