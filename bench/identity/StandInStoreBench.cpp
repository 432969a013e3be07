// The identity stand-in's store alone: a session check and a sign-in with no other session held
// against the same with 100,000 more (goal: at least 0.9 of the rate), so the service's cost
// stays flat however many sessions it holds.
#include <benchmark/benchmark.h>

#include "StandInSeed.h"
#include "StandInStore.h"

#include <ombrel/identity/_yrq_ISMD5.h>

#include <memory>
#include <string>

namespace {

using namespace ombrel;
using namespace ombrel::standin;

// A store of the shipped seed holding Sessions sessions of the demo user; Session is one of them.
struct TFilledStore {
    std::unique_ptr<TIdentityStore> Store;
    std::string Session;

    explicit TFilledStore(std::int64_t Sessions)
        : Store(std::make_unique<TIdentityStore>(LoadIdentitySeed(IDENTITY_STANDIN_SEED), TStandInSettings{})) {
        Session = Store->Login("demo", "demo", false)->SessionId;
        for (std::int64_t i = 1; i < Sessions; ++i)
            Store->Login("demo", "demo", false);
    }
};

void BM_GetSessionInfo(benchmark::State& State) {
    TFilledStore Filled(State.range(0));
    for (auto _ : State)
        benchmark::DoNotOptimize(Filled.Store->GetSessionInfo(Filled.Session));
}
BENCHMARK(BM_GetSessionInfo)->Arg(1)->Arg(100000);

void BM_Login(benchmark::State& State) {
    TFilledStore Filled(State.range(0));
    const std::string Digest = String_MD5Digest("demo");
    for (auto _ : State)
        benchmark::DoNotOptimize(Filled.Store->Login("demo", Digest, true));
}
BENCHMARK(BM_Login)->Arg(1)->Arg(100000);

} // namespace
