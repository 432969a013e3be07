// A session validation that misses the cache (DontUseCache) against posting the same
// GetSessionInfo envelope with the bare HTTP client: the cost the identity client adds to the
// round trip. Needs a running identity stand-in: IDENTITY_URL, else build/services/identity.env
// (scripts/services start).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>

#include <ombrel/server/HttpClient.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/identity/_yrq_ISClient.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

namespace {

using namespace ombrel;

std::string IdentityUrl() {
    if (const char* Url = std::getenv("IDENTITY_URL"))
        return Url;
    std::ifstream Env(OMBREL_SERVICES_DIR "/identity.env");
    std::string Line;
    while (std::getline(Env, Line))
        if (Line.rfind("IDENTITY_URL=", 0) == 0)
            return Line.substr(13);
    return {};
}

// The identity module started against the stand-in, with a signed-in demo session.
struct TStandIn {
    std::string Url;
    std::string Session;
    std::string Envelope;

    TStandIn() : Url(IdentityUrl()) {
        if (Url.empty())
            return;
        InitializeIdentityModule();
        SetIdentityServiceURL(Url);
        TISRemoteClient Client;
        TOwned<TISUserAccount> Account = New<TISUserAccount>();
        Client.UserSessions().Login("demo", "demo", *Account, false);
        Session = Account->SessionID;
        // The envelope the client posts for this session, taken from the transport.
        static std::string* Captured = &Envelope;
        THttpPostImpl Old = GetHttpPostImpl();
        SetHttpPostImpl([](const std::string& U, const std::string& A, TSoapSSLVersion V, std::string& E,
                           std::string& S, std::string& R, const std::string& Request) {
            *Captured = Request;
            return HTTPClient_PostCurl(U, A, V, E, S, R, Request);
        });
        TOwned<TISUserAccount> User = New<TISUserAccount>();
        Client.ValidateSession(Session, true, *User);
        SetHttpPostImpl(Old);
    }
};

TStandIn& StandIn() {
    static TStandIn Instance;
    return Instance;
}

void BM_ValidateSessionMiss(benchmark::State& State) {
    if (StandIn().Url.empty()) {
        State.SkipWithError("no identity stand-in: set IDENTITY_URL or run scripts/services start");
        return;
    }
    TISRemoteClient Client;
    for (auto _ : State) {
        // A fresh account per request, as a web method has (groups are appended to an account).
        TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
        Client.ValidateSession(StandIn().Session, true, *User);
    }
}
BENCHMARK(BM_ValidateSessionMiss)->UseRealTime();

void BM_PostGetSessionInfoEnvelope(benchmark::State& State) {
    if (StandIn().Url.empty()) {
        State.SkipWithError("no identity stand-in: set IDENTITY_URL or run scripts/services start");
        return;
    }
    const std::vector<std::string> Headers = {"Content-Type: text/xml; charset=utf-8",
                                              "SOAPAction: \"GetSessionInfo\""};
    for (auto _ : State) {
        THttpReply Reply = HttpSendRequest("POST", StandIn().Url, Headers, StandIn().Envelope);
        benchmark::DoNotOptimize(Reply.Body.data());
    }
}
BENCHMARK(BM_PostGetSessionInfoEnvelope)->UseRealTime();

} // namespace
