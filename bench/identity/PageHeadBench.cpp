// The page-header procedure in process: a request without sign-in cookies (the fixed block
// only) against one with a cached valid session (validation, the account's JSON and both
// blocks), and the cached validation alone, so the cost the auto-login block adds shows apart
// from the HTTP road.
#include <benchmark/benchmark.h>

#include <ombrel/identity/IdentityModule.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "BenchSession.h"
#include "PageHead.h"

namespace {

using namespace ombrel;

const std::string cSession = "5f0e2b7a-session-page";

// The identity module with one cached session, as after a sign-in.
void StartIdentity() {
    static bool Started = false;
    if (Started)
        return;
    Started = true;
    bench::StartIdentityWithSession(cSession);
}

void WriteHead(benchmark::State& State, const std::string& Cookie) {
    StartIdentity();
    testing::TFakeEcb Ecb;
    Ecb.Variables = {{"HTTP_HOST", "shop.example.org"}, {"HTTP_COOKIE", Cookie}};
    for (auto _ : State) {
        const std::string Head = idtest::PageHeadFor(Ecb);
        benchmark::DoNotOptimize(Head.data());
    }
}

void BM_HeadWithoutCookies(benchmark::State& State) { WriteHead(State, ""); }
BENCHMARK(BM_HeadWithoutCookies);

void BM_HeadWithSessionCookie(benchmark::State& State) {
    WriteHead(State, "JRV_SID_2=" + cSession + "; JRV_LLR_2=true");
}
BENCHMARK(BM_HeadWithSessionCookie);

void BM_CachedValidationAlone(benchmark::State& State) {
    StartIdentity();
    for (auto _ : State) {
        std::unique_ptr<TISClient> Client = CreateISClient(nullptr);
        std::shared_ptr<const TISUserAccount> Account = Client->ValidateSession(cSession, false);
        benchmark::DoNotOptimize(Account->UserID.data());
    }
}
BENCHMARK(BM_CachedValidationAlone);

} // namespace
