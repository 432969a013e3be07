#include "IBOEngineGate.h"

#include <ombrel/runtime/RequestWork.h>

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <utility>

namespace ombrel {

namespace {

// The calling thread's share: its gate is written only by the thread itself; its count also by
// whichever thread leaves one of its passes.
thread_local const auto tvShare = std::make_shared<TIB_EngineGate::TShare>();

// One more pass on a share that still holds its place; false once its last pass has gone.
bool JoinShare(TIB_EngineGate::TShare& Share) {
    std::size_t Passes = Share.Passes.load();
    while (Passes > 0)
        if (Share.Passes.compare_exchange_weak(Passes, Passes + 1))
            return true;
    return false;
}

} // namespace

TIB_EngineGate::TPass& TIB_EngineGate::TPass::operator=(TPass&& Other) noexcept {
    if (this != &Other) {
        Leave();
        FGate = Other.FGate;
        FShare = std::move(Other.FShare);
        FOut = Other.FOut;
        Other.FGate = nullptr;
    }
    return *this;
}

void TIB_EngineGate::TPass::Leave() {
    if (FGate == nullptr)
        return;
    TIB_EngineGate* Gate = FGate;
    FGate = nullptr;
    const std::shared_ptr<TShare> Share = std::move(FShare);
    if (Share && Share->Passes.fetch_sub(1) > 1)
        return;
    if (std::exchange(FOut, false))
        return;
    Gate->Release();
}

void TIB_EngineGate::TPass::StepOut() {
    if (FGate == nullptr || FShare || FOut)
        return;
    FOut = true;
    FGate->Release();
}

void TIB_EngineGate::TPass::StepIn() {
    if (!FOut)
        return;
    FOut = false;
    FGate->Rejoin();
}

TIB_EngineGate::TIB_EngineGate(std::size_t Size) : FSize(std::max<std::size_t>(Size, 1)) {}

TIB_EngineGate::TPass TIB_EngineGate::Enter() {
    TShare& Share = *tvShare;
    if (Share.Gate == this && JoinShare(Share))
        return TPass(this, tvShare);
    std::unique_lock Guard(FLock);
    TakePlace(Guard, std::nullopt);
    // A thread inside another gate (a test's) keeps its place there apart.
    if (Share.Passes.load() > 0 && Share.Gate != this)
        return TPass(this, nullptr);
    Share.Gate = this;
    Share.Passes.fetch_add(1);
    return TPass(this, tvShare);
}

TIB_EngineGate::TPass TIB_EngineGate::EnterBy(std::chrono::steady_clock::time_point GiveUpAt) {
    std::unique_lock Guard(FLock);
    TakePlace(Guard, GiveUpAt);
    return TPass(this, nullptr);
}

void TIB_EngineGate::TakePlace(std::unique_lock<std::mutex>& Guard,
                               std::optional<std::chrono::steady_clock::time_point> GiveUpAt) {
    if (FQueue.empty() && FInside < FSize) {
        ++FInside;
        return;
    }
    TWaiter Me;
    FQueue.push_back(&Me);
    const auto Admitted = [&] { return Me.Admitted; };
    if (!GiveUpAt) {
        Me.Wake.wait(Guard, Admitted);
    } else if (!Me.Wake.wait_until(Guard, *GiveUpAt, Admitted)) {
        FQueue.erase(std::find(FQueue.begin(), FQueue.end(), &Me));
        ++FInside;
        ++FGaveUp;
    }
}

void TIB_EngineGate::Rejoin() {
    std::lock_guard Guard(FLock);
    ++FInside;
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

std::size_t TIB_EngineGate::GaveUp() {
    std::lock_guard Guard(FLock);
    return FGaveUp;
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

namespace {

// How long a web request waits for its place at most, in milliseconds: far beyond a wait in line
// under load (some milliseconds), so only a request that waits for one holding a place (a cache
// another request fills) goes in over the size.
std::atomic<std::int64_t> gvRequestPlaceWait{1000};

thread_local TIB_EngineGate::TPass tvRequestPlace;

} // namespace

TIB_EngineGate& IBRequestGate() {
    // Never destroyed, as IBEngineGate; the handlers are the request's own from the first use on.
    static auto* Gate = [] {
        auto* Made = new TIB_EngineGate(IBUsableProcessors());
        SetRequestWorkHandlers(
            {[] { tvRequestPlace.StepOut(); }, [] { tvRequestPlace.StepIn(); }, [] { tvRequestPlace.Leave(); }});
        return Made;
    }();
    return *Gate;
}

void IBTakeRequestPlace() {
    if (tvRequestPlace.Held() || !InWebRequest())
        return;
    tvRequestPlace = IBRequestGate().EnterBy(std::chrono::steady_clock::now() +
                                             std::chrono::milliseconds(gvRequestPlaceWait.load()));
}

void IBSetRequestPlaceWait(std::chrono::milliseconds Wait) { gvRequestPlaceWait = Wait.count(); }

} // namespace ombrel
