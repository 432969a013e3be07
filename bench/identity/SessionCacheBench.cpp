// Validating a cached session, on 1 and 8 threads: the shared account that authenticated web
// methods and the page header read, and a copy into the caller's account (ISLogin by session and
// callers that change what they get), against copying the same account alone.
#include <benchmark/benchmark.h>

#include <ombrel/identity/ISRecords.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

namespace {

using namespace ombrel;

// A signed-in user as the service describes one: a few parameters and two groups.
TOwned<TISUserAccount> SampleAccount(const std::string& SessionID) {
    TOwned<TISUserAccount> U = New<TISUserAccount>();
    U->SessionID = SessionID;
    U->UserID = "7d1c4a52-93f0-4c1e-b0a5-1f6a0f1d2e3c";
    U->AccountID = "0b9e6d2c-5a44-4f7e-9c31-8e2f4d6a1b70";
    U->Username = "ann.lee";
    U->Domain = "demo.example";
    U->FirstName = "Ann";
    U->LastName = "Lee";
    U->FullName = "Ann Lee";
    U->Organisation = "Demo Organisation";
    U->Email = "ann.lee@demo.example";
    // Each parameter is handed over with std::move, so P is made anew in every round.
    for (const char* Name : {"Language", "Theme", "Region"}) {
        TOwned<TISParameter> P = New<TISParameter>();
        P->Name = Name;
        P->Value = "value of " + std::string(Name);
        U->Parameters->Add(std::move(P));
    }
    // A group is itself a list of parameters, here with the single entry GroupName.
    for (const char* Group : {"Buyers", "Editors"}) {
        TOwned<TISParameters> G = New<TISParameters>();
        TOwned<TISParameter> P = New<TISParameter>();
        P->Name = "GroupName";
        P->Value = Group;
        G->Add(std::move(P));
        U->Groups->Add(std::move(G));
    }
    return U;
}

constexpr int SessionCount = 64;

std::string SessionOf(int i) { return "5f0e2b7a-session-" + std::to_string(i); }

// Key and UserID are copied out first, because the account is moved away in the same call that
// needs them.
void FillSessions() {
    for (int i = 0; i < SessionCount; ++i) {
        TOwned<TISUserAccount> U = SampleAccount(SessionOf(i));
        const std::string Key = U->SessionID, UserID = U->UserID;
        SessionsCache().AddObject(Key, UserID, std::move(U));
    }
}

// Only thread 0 fills the cache. The benchmark library holds all threads at the start of the timed
// loop until every one has arrived, so the others find the sessions in place. The code must
// therefore stay ahead of the loop.
void StartCache(benchmark::State& State) {
    if (State.thread_index() == 0) {
        cMaxSessionTime = 3600000;
        FillSessions();
    }
}

void BM_ValidateCachedSession(benchmark::State& State) {
    StartCache(State);
    TISClient Client;
    // Each thread starts at its own index, so with 8 threads the first lookups go to sessions 0 to
    // 7. The modulo then leads each thread round all 64 sessions.
    int i = static_cast<int>(State.thread_index());
    for (auto _ : State) {
        std::shared_ptr<const TISUserAccount> User = Client.ValidateSession(SessionOf(i++ % SessionCount), false);
        benchmark::DoNotOptimize(User->UserID.data());
    }
    State.SetItemsProcessed(State.iterations());
}
// Wall-clock time is used so that waiting for other threads counts in the rate.
BENCHMARK(BM_ValidateCachedSession)->Threads(1)->Threads(8)->UseRealTime();

// One account per thread is made before the loop and filled again in each iteration, so the figure
// holds the validation and the copy but not the creation of an account.
void BM_ValidateCachedSessionIntoAccount(benchmark::State& State) {
    StartCache(State);
    TISClient Client;
    TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
    int i = static_cast<int>(State.thread_index());
    for (auto _ : State) {
        Client.ValidateSession(SessionOf(i++ % SessionCount), false, *User);
        benchmark::DoNotOptimize(User->UserID.data());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ValidateCachedSessionIntoAccount)->Threads(1)->Threads(8)->UseRealTime();

// The baseline without the cache. Every thread has its own source and target, so the threads share
// no account.
void BM_CopyAccount(benchmark::State& State) {
    TOwned<TISUserAccount> Source = SampleAccount(SessionOf(0));
    TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
    for (auto _ : State) {
        Source->CopyTo(*User);
        benchmark::DoNotOptimize(User->UserID.data());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_CopyAccount)->Threads(1)->Threads(8)->UseRealTime();

} // namespace
