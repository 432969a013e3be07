// The JSON web-method road in process through the ISAPI binding, as bench/identity/webmethods-wrk.sh
// drives it through ombrel-host: DummyWebMethod (binding, body read, dispatch, reply written)
// against ISGetSessionInfo with the session cached (the same road plus the cached validation and
// the account's JSON). Goal: ISGetSessionInfo at least 0.8 of DummyWebMethod's calls per second.
#include <benchmark/benchmark.h>

#include <string>

#include <ombrel/server/HttpServer.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "BenchSession.h"
#include "FakeEcb.h"
#include "ServerTestSupport.h"

namespace {

using namespace ombrel;

const std::string cSession = "5f0e2b7a-session-json";

// The application root, the identity module and one cached session, made once.
void StartServer() {
    static testing::TTestRoot* Root = [] {
        auto* R = new testing::TTestRoot;
        R->StartApplication({});
        RegisterServerCore();
        bench::StartIdentityWithSession(cSession);
        return R;
    }();
    benchmark::DoNotOptimize(Root);
}

void CallJSON(benchmark::State& State, const char* Method, const std::string& Body) {
    StartServer();
    const std::string Query = std::string("cls=json&jsonmethod=") + Method;
    for (auto _ : State) {
        testing::TFakeEcb Ecb;
        Ecb.Variables["CONTENT_TYPE"] = "application/json";
        TISAPIServerImplementation Binding(Ecb.Post("/", Query, Body));
        XApp().ProcessHttpRequest(Binding);
        if (Ecb.Status != "200 OK")
            State.SkipWithError("the method failed");
        benchmark::DoNotOptimize(Ecb.Output);
    }
}

void BM_JsonDummyWebMethod(benchmark::State& State) { CallJSON(State, "DummyWebMethod", "{}"); }
BENCHMARK(BM_JsonDummyWebMethod)->Unit(benchmark::kMicrosecond);

void BM_JsonISGetSessionInfo(benchmark::State& State) {
    CallJSON(State, "ISGetSessionInfo", "{\"SessionID\":\"" + cSession + "\",\"DontUseCache\":0}");
}
BENCHMARK(BM_JsonISGetSessionInfo)->Unit(benchmark::kMicrosecond);

} // namespace
