// Identity caches under concurrent use: readers, writers, invalidation and a sweeper running
// every millisecond on one cache; caches destroyed while their sweeper is sweeping; session
// validations on sixteen threads while accounts change, sessions end, records expire and sweeps
// run; and page heads written on many threads from one cached session.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/identity/ISRecords.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "FakeUTCClock.h"
#include "PageHead.h"

namespace ombrel {
namespace {

TEST(ISCacheConcurrency, ReadersWritersAndAFastSweeperShareOneCache) {
    idtest::TFakeUTCClock Clock;
    const std::int32_t OldMax = cMaxSessionTime.exchange(50);
    {
        TISObjectCache Cache(true, 1);
        std::atomic<int> Reads{0};
        std::vector<std::thread> Threads;
        for (int t = 0; t < 6; ++t)
            Threads.emplace_back([&, t] {
                TOwned<TISUserAccount> Mine = New<TISUserAccount>();
                for (int i = 0; i < 300; ++i) {
                    const std::string Key = "session-" + std::to_string((t * 7 + i) % 20);
                    switch (i % 4) {
                    case 0:
                        Mine->UserID = "U-" + std::to_string(t);
                        Mine->SessionID = Key;
                        Cache.AddObject(Key, Mine->UserID, *Mine);
                        break;
                    case 1:
                    case 2: {
                        TOwned<TISUserAccount> Out = New<TISUserAccount>();
                        if (Cache.GetObject(Key, *Out)) {
                            EXPECT_TRUE(StringsEqual(Out->SessionID, Key));
                            ++Reads;
                        }
                        break;
                    }
                    default:
                        if (i % 40 == 3)
                            Cache.Invalidate("U-" + std::to_string((t + 1) % 6));
                        Clock.Advance(1);
                    }
                }
            });
        for (std::thread& T : Threads)
            T.join();
        EXPECT_GT(Reads.load(), 0);
    }
    cMaxSessionTime = OldMax;
}

TEST(ISCacheConcurrency, ACacheDestroyedMidSweepStopsItsSweeperFirst) {
    idtest::TFakeUTCClock Clock;
    for (int Round = 0; Round < 20; ++Round) {
        auto Cache = std::make_unique<TISUserCache>(true, 1);
        TOwned<TISUserAccounts> Users = New<TISUserAccounts>();
        for (int i = 0; i < 50; ++i) {
            TOwned<TISUserAccount> U = New<TISUserAccount>();
            U->UserID = "U-" + std::to_string(i);
            Users->Add(std::move(U));
        }
        Cache->AddObjects(*Users->Users);
        Clock.Advance(Round % 2 ? 0 : 4000000);
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (Round % 5)));
        Cache.reset();
    }
}

// The identity service as the validation test plays it: session "S<u>-<k>" belongs to user
// "U<u>", whose account the writer changes by raising its version. Every field that changes
// carries the version, so an account mixed from two versions or two users shows.
constexpr int cUsers = 6;
constexpr int cSessionsPerUser = 4;

struct TServiceState {
    std::array<std::atomic<int>, cUsers> Versions{};
    // The version every validation begun from now on must see: raised once the change is made
    // and the user's cached sessions are dropped.
    std::array<std::atomic<int>, cUsers> Published{};
};
TServiceState* gService = nullptr;

std::string SessionName(int User, int k) { return "S" + std::to_string(User) + "-" + std::to_string(k); }
std::string UserName(int User) { return "U" + std::to_string(User); }

class TServiceSessions : public TISUserSessionsClient {
public:
    using TISUserSessionsClient::TISUserSessionsClient;
    void DoGetSessionInfo(TISUserAccount& A, bool) override {
        const int User = SessionId()[1] - '0';
        const int Version = gService->Versions[User].load();
        // The answer takes its time on the way back, as a service's does.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        A.SessionID = SessionId();
        A.UserID = UserName(User);
        A.Username = A.UserID + "-v" + std::to_string(Version);
        A.FullName = A.Username;
        A.PrimaryAdministrator = Version % 2;
        TOwned<TISParameter> P = New<TISParameter>();
        P->Name = "Version";
        P->Value = std::to_string(Version);
        A.Parameters->Add(std::move(P));
    }
};

class TServiceClient : public TISClient {
public:
    TISUserSessionsClientClass UserSessionsClass() const override {
        return MakeSubClient<TISUserSessionsClient, TServiceSessions>;
    }
};

// The account answered for session S of User, begun after Published was read.
void ExpectAccountOf(const TISUserAccount& A, const std::string& S, int User, int Published) {
    ASSERT_TRUE(StringsEqual(A.SessionID, S)) << A.SessionID << " for " << S;
    ASSERT_EQ(A.UserID, UserName(User));
    const std::size_t V = A.Username.find("-v");
    ASSERT_NE(V, std::string::npos) << A.Username;
    const int Version = std::stoi(A.Username.substr(V + 2));
    EXPECT_GE(Version, Published) << "a changed account is seen once its sessions were dropped";
    EXPECT_EQ(A.FullName, A.Username);
    EXPECT_EQ(A.PrimaryAdministrator, Version % 2);
    ASSERT_EQ(A.Parameters->Count(), 1);
    EXPECT_EQ(A.Parameters->Items(0)->Value, std::to_string(Version));
    EXPECT_TRUE(A.Password.empty());
}

TEST(ISCacheConcurrency, ValidationsOnSixteenThreadsSeeWholeCurrentAccounts) {
    idtest::TFakeUTCClock Clock;
    const std::int32_t OldMax = cMaxSessionTime.exchange(40);
    const std::int32_t OldIdle = cMaxSessionIdleTime.exchange(25);
    TServiceState Service;
    gService = &Service;
    InitializeIdentityCaches();
    std::atomic<bool> Done{false};
    std::atomic<int> Validations{0};

    // Changes an account and drops its sessions, as an account update does; ends sessions and
    // moves the clock so that records expire.
    std::thread Writer([&] {
        TServiceClient Client;
        for (int i = 0; !Done; ++i) {
            const int User = i % cUsers;
            const int Version = ++Service.Versions[User];
            TOwned<TISUserAccount> Changed = New<TISUserAccount>();
            Changed->UserID = UserName(User);
            Client.UserAccounts().UpdateUserAccount(*Changed);
            Service.Published[User] = Version;
            if (i % 5 == 0)
                SessionsCache().KillObject(SessionName((i / 5) % cUsers, i % cSessionsPerUser));
            Clock.Advance(1);
            std::this_thread::yield();
        }
    });
    std::thread Sweeper([&] {
        while (!Done) {
            SessionsCache().Sweep();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> Readers;
    for (int t = 0; t < 16; ++t)
        Readers.emplace_back([&, t] {
            TServiceClient Client;
            TOwned<TISUserAccount> Mine = TISUserAccount::NewUserAccount();
            for (int i = 0; i < 400; ++i) {
                const int User = (t + i) % cUsers;
                std::string S = SessionName(User, (t * 3 + i) % cSessionsPerUser);
                if (i % 3 == 0)
                    S = LowerCase(S);
                const int Published = Service.Published[User].load();
                if (i % 7 == 0) {
                    Client.ValidateSession(S, i % 14 == 0, *Mine);
                    ExpectAccountOf(*Mine, S, User, Published);
                } else {
                    std::shared_ptr<const TISUserAccount> A = Client.ValidateSession(S, false);
                    ASSERT_TRUE(A);
                    ExpectAccountOf(*A, S, User, Published);
                }
                ++Validations;
            }
        });
    for (std::thread& T : Readers)
        T.join();
    Done = true;
    Writer.join();
    Sweeper.join();
    EXPECT_EQ(Validations.load(), 16 * 400);
    FinalizeIdentityCaches();
    gService = nullptr;
    cMaxSessionTime = OldMax;
    cMaxSessionIdleTime = OldIdle;
}

// Eight threads asking for one session again and again (each finds the record it remembers, without
// the cache's lock) while the account changes and the session ends: every answer is the account
// current when the question began.
TEST(ISCacheConcurrency, OneSessionAskedOnEveryThreadFollowsItsAccount) {
    TServiceState Service;
    gService = &Service;
    InitializeIdentityCaches();
    const std::string S = SessionName(0, 0);
    std::atomic<bool> Done{false};
    std::thread Writer([&] {
        TServiceClient Client;
        for (int i = 0; !Done; ++i) {
            const int Version = ++Service.Versions[0];
            if (i % 2 == 0) {
                TOwned<TISUserAccount> Changed = New<TISUserAccount>();
                Changed->UserID = UserName(0);
                Client.UserAccounts().UpdateUserAccount(*Changed);
            } else {
                SessionsCache().KillObject(S);
            }
            Service.Published[0] = Version;
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    std::vector<std::thread> Readers;
    for (int t = 0; t < 8; ++t)
        Readers.emplace_back([&] {
            TServiceClient Client;
            for (int i = 0; i < 1500; ++i) {
                const int Published = Service.Published[0].load();
                std::shared_ptr<const TISUserAccount> A = Client.ValidateSession(S, false);
                ASSERT_TRUE(A);
                ExpectAccountOf(*A, S, 0, Published);
            }
        });
    for (std::thread& T : Readers)
        T.join();
    Done = true;
    Writer.join();
    FinalizeIdentityCaches();
    gService = nullptr;
}

// Every page head carries the cached account whole, while the session's record is read, replaced
// and dropped by other threads.
TEST(ISCacheConcurrency, PageHeadsShareOneCachedSession) {
    idtest::TFakeUTCClock Clock;
    TServiceState Service;
    gService = &Service;
    InitializeIdentityCaches();
    const TISClientClass OldClass = ISClientClass;
    ISClientClass = [] { return std::unique_ptr<TISClient>(new TServiceClient); };
    const std::string S = SessionName(1, 0);
    std::atomic<bool> Done{false};
    std::thread Changer([&] {
        TServiceClient Client;
        for (int i = 0; !Done; ++i) {
            if (i % 2)
                Client.ValidateSession(S, true);
            else
                SessionsCache().KillObject(S);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> Writers;
    for (int t = 0; t < 8; ++t)
        Writers.emplace_back([&] {
            testing::TFakeEcb Ecb;
            Ecb.Variables = {{"HTTP_HOST", "localhost"}, {"HTTP_COOKIE", "JRV_SID_2=" + S + "; JRV_LLR_2=true"}};
            for (int i = 0; i < 100; ++i) {
                const std::string Head = idtest::PageHeadFor(Ecb);
                EXPECT_NE(Head.find("var _$gv_AutoLoginResult = {\"SessionID\":\"" + S +
                                    "\",\"UserID\":\"U1\",\"AccountID\":\"\",\"Username\":\"U1-v0\""),
                          std::string::npos)
                    << Head;
            }
        });
    for (std::thread& T : Writers)
        T.join();
    Done = true;
    Changer.join();
    ISClientClass = OldClass;
    FinalizeIdentityCaches();
    gService = nullptr;
}

} // namespace
} // namespace ombrel
