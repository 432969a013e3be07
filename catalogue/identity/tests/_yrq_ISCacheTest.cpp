// Identity caches on the fake clock: expiry on read and by sweeps, the limits at their edge,
// replacement, keys without case, shared and copied reads, Invalidate, AddObjects, masked context
// lines, a sweeper that stops at once, and the record a reader remembers giving way to every
// removal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/identity/ISRecords.h>
#include <ombrel/identity/_yrq_ISCache.h>

#include "FakeUTCClock.h"

namespace ombrel {
namespace {

using idtest::TFakeUTCClock;

// Sets the two process-wide limits, in milliseconds, for the length of a scope and puts the
// earlier values back at its end. Tests declare it before their cache, so the cache is destroyed
// first and does not outlive the limits it was tested with.
class TLimits {
public:
    // MaxTime limits the age since a record was stored, MaxIdle the time since it was last read.
    // Each exchange sets the new value and returns the old one in a single step.
    TLimits(std::int32_t MaxTime, std::int32_t MaxIdle)
        : FTime(cMaxSessionTime.exchange(MaxTime)), FIdle(cMaxSessionIdleTime.exchange(MaxIdle)) {}
    // Runs also when an ASSERT returns early, so a failed test does not pass its limits on to the
    // next one.
    ~TLimits() {
        cMaxSessionTime = FTime;
        cMaxSessionIdleTime = FIdle;
    }

private:
    std::int32_t FTime, FIdle;
};

// Builds an account with these two fields set. The result can be moved into a cache or kept and
// passed by reference, which stores a copy.
TOwned<TISUserAccount> User(const char* UserID, const char* SessionID = "") {
    TOwned<TISUserAccount> U = New<TISUserAccount>();
    U->UserID = UserID;
    U->SessionID = SessionID;
    return U;
}

// Looks a key up through the copying read. It counts as a read: it restarts the idle time of a
// record it finds and drops one that has expired, so where it stands in a test matters.
bool Has(TISObjectCache& Cache, std::string_view Key) {
    TOwned<TISUserAccount> Out = New<TISUserAccount>();
    return Cache.GetObject(Key, *Out);
}

TEST(ISCache, ARecordExpiredAtReadTimeIsAbsentAndDropped) {
    TFakeUTCClock Clock;
    TLimits Limits(20000, 600000);
    // Made with false, the cache runs no sweeper of its own, and a test decides when Sweep is
    // called.
    TISObjectCache Cache(false, 0);
    Cache.AddObject("sess-1", "U-1", User("U-1", "sess-1"));
    Clock.Advance(20000);
    EXPECT_TRUE(Has(Cache, "sess-1")) << "a value equal to the limit is not expired";
    // The age is now 20001 against a limit of 20000. The idle limit is far away, so the age alone
    // decides.
    Clock.Advance(1);
    // No sweep has run: the read itself refuses the record (a revoked session must not live
    // until the next sweep, 600 s later).
    EXPECT_FALSE(Has(Cache, "sess-1"));
    // The refused read also removed the record, since no sweep was there to do it.
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ISCache, AgesAreMeasuredOnTheMonotonicCounterWhateverTheWallClockDoes) {
    // The wall clock goes back an hour, back by exactly the age limit, or forward an hour. An age
    // taken from it would be negative or far past the limit, yet the results below must be the
    // same for each step.
    for (const std::int64_t Step : {-3600000, -20000, 3600000}) {
        SCOPED_TRACE(Step);
        TFakeUTCClock Clock;
        TLimits Limits(20000, 10000);
        TISObjectCache Cache(false, 0);
        Cache.AddObject("aged", "", User("U-1"));
        Cache.AddObject("idle", "", User("U-2"));
        // Moves the wall time alone. Advance below is what lets the records age.
        Clock.StepUTC(Step);
        Clock.Advance(10000);
        // This read restarts the idle time of "aged" at 10000, while "idle" is left alone from the
        // start.
        EXPECT_TRUE(Has(Cache, "aged"));
        Cache.Sweep();
        // "idle" has waited exactly 10000, which equals its limit and is still allowed.
        EXPECT_EQ(Cache.Count(), 2);
        // At 10001 "idle" is past the idle limit, while "aged" was read 1 ms ago.
        Clock.Advance(1);
        Cache.Sweep();
        EXPECT_EQ(Cache.Count(), 1) << "idle past its limit";
        // The counter reaches 20000. "aged" is now exactly at both limits, 20000 old and 10000
        // since its last read, and must still be found.
        Clock.Advance(9999);
        EXPECT_TRUE(Has(Cache, "aged"));
        // The read just before restarted the idle time, so at 20001 the age limit alone refuses
        // the record.
        Clock.Advance(1);
        EXPECT_FALSE(Has(Cache, "aged"));
        EXPECT_EQ(Cache.Count(), 0);
    }
}

TEST(ISCache, IdleAndAgeLimitsBothApply) {
    TFakeUTCClock Clock;
    TLimits Limits(60000, 10000);
    TISObjectCache Cache(false, 0);
    Cache.AddObject("k", "", User("U-1"));
    // Read every 9 s: never idle, but still too old after 60 s since it was stored.
    for (int i = 0; i < 6; ++i) {
        Clock.Advance(9000);
        EXPECT_TRUE(Has(Cache, "k")) << i;
    }
    // Six steps of 9000 and this one of 7000 make an age of 61000, over the limit of 60000. The
    // record has been idle for 7000 of the allowed 10000, so only its age can remove it.
    Clock.Advance(7000);
    Cache.Sweep();
    EXPECT_EQ(Cache.Count(), 0);

    Cache.AddObject("idle", "", User("U-2"));
    // The other way round: an age of 10001 is well within 60000, and the idle limit is what
    // removes the record.
    Clock.Advance(10001);
    Cache.Sweep();
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ISCache, SweepDropsOnlyExpiredRecordsAndReplacementRestartsTheClock) {
    TFakeUTCClock Clock;
    TLimits Limits(20000, 600000);
    TISObjectCache Cache(false, 0);
    Cache.AddObject("old", "", User("U-1"));
    Clock.Advance(15000);
    Cache.AddObject("new", "", User("U-2"));
    Cache.AddObject("replaced", "", User("U-3"));
    // The counter stands at 25000. "old" has that age and goes, while the two records stored at
    // 15000 are 10000 old and stay.
    Clock.Advance(10000);
    Cache.Sweep();
    EXPECT_EQ(Cache.Count(), 2);
    EXPECT_FALSE(Has(Cache, "old"));

    // Storing under the same key replaces the record and both of its time stamps.
    Cache.AddObject("REPLACED", "", User("U-4"));
    EXPECT_EQ(Cache.Count(), 2);
    // At 40000 "new" is 25000 old and expires. The replaced record was stored again at 25000 and
    // is 15000 old; had it kept its first time stamp it would be gone as well.
    Clock.Advance(15000);
    Cache.Sweep();
    TOwned<TISUserAccount> Out = New<TISUserAccount>();
    ASSERT_TRUE(Cache.GetObject("replaced", *Out));
    EXPECT_EQ(Out->UserID, "U-4");
    EXPECT_FALSE(Has(Cache, "new"));
}

TEST(ISCache, KeysIgnoreCaseAndReadersGetTheirOwnCopies) {
    TFakeUTCClock Clock;
    TISObjectCache Cache(false, 0);
    TOwned<TISUserAccount> Stored = User("U-1", "AbCdEf0123");
    Stored->FullName = "Zoë <b>&amp;</b>";
    // Passed by reference, so the cache stores a copy and the change on the next line does not
    // reach it.
    Cache.AddObject("AbCdEf0123", "U-1", *Stored);
    Stored->FullName = "changed after storing";

    TOwned<TISUserAccount> A = New<TISUserAccount>();
    TOwned<TISUserAccount> B = New<TISUserAccount>();
    // Both reads use a case other than the stored one, and each fills an object of its own.
    ASSERT_TRUE(Cache.GetObject("abcdef0123", *A));
    ASSERT_TRUE(Cache.GetObject("ABCDEF0123", *B));
    EXPECT_EQ(A->FullName, "Zoë <b>&amp;</b>");
    A->FullName = "changed by a reader";
    EXPECT_EQ(B->FullName, "Zoë <b>&amp;</b>");

    // An absent key leaves the object untouched.
    TOwned<TISUserAccount> Untouched = User("mine");
    EXPECT_FALSE(Cache.GetObject("other", *Untouched));
    EXPECT_EQ(Untouched->UserID, "mine");

    Cache.KillObject("ABCDEF0123");
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ISCache, InvalidateMatchesUserDataWithoutCase) {
    TISObjectCache Cache(false, 0);
    // The second argument is the user data that Invalidate compares, apart from the UserID inside
    // the record. In "s2" the two differ in case.
    Cache.AddObject("s1", "User-A", User("User-A"));
    Cache.AddObject("s2", "user-a", User("User-A"));
    Cache.AddObject("s3", "User-B", User("User-B"));
    Cache.AddObject("s4", "", User(""));
    Cache.Invalidate("USER-A");
    EXPECT_EQ(Cache.Count(), 2);
    // An empty argument matches the records stored with empty user data, here "s4". It is no
    // wildcard, as "s3" stays.
    Cache.Invalidate("");
    EXPECT_EQ(Cache.Count(), 1);
    EXPECT_TRUE(Has(Cache, "s3"));
    Cache.Clear();
    EXPECT_EQ(Cache.Count(), 0);
}

TEST(ISCache, AddObjectsStoresUsersAndOrganisationsByTheirIdentifiers) {
    TISObjectCache Plain(false, 0);
    TOwned<TISUserAccounts> Users = New<TISUserAccounts>();
    Users->Add(User("U-1"));
    Users->Add(User("U-2"));
    try {
        // The plain cache does not know which field of an item is its key, so it raises. The user
        // and organisation caches below supply one.
        Plain.AddObjects(*Users->Users);
        FAIL() << "the plain cache stores no lists";
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "TISObjectCache.AddObjects Not implemented!");
    }

    TISUserCache UserCache(false, 0);
    // Stored under the key of the first user but with another UserID, to show that AddObjects
    // replaces a record already present. The count is then 2, not 3.
    UserCache.AddObject("U-1", "", User("stale"));
    UserCache.AddObjects(*Users->Users);
    EXPECT_EQ(UserCache.Count(), 2);
    TOwned<TISUserAccount> Out = New<TISUserAccount>();
    ASSERT_TRUE(UserCache.GetObject("u-1", *Out));
    EXPECT_EQ(Out->UserID, "U-1");
    EXPECT_EQ(Users->Count(), 2) << "the items stay the caller's";

    TISOrgCache OrgCache(false, 0);
    TOwned<TISOrgAccounts> Orgs = New<TISOrgAccounts>();
    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Org->AccountID = "A-1";
    Org->AccountName = "Demo";
    Orgs->Add(std::move(Org));
    // The key of an organisation is its AccountID, not its name.
    OrgCache.AddObjects(*Orgs->Organisations);
    TOwned<TISOrgAccount> OrgOut = New<TISOrgAccount>();
    ASSERT_TRUE(OrgCache.GetObject("A-1", *OrgOut));
    EXPECT_EQ(OrgOut->AccountName, "Demo");
}

// Copying raises, so the cache's context line shows up in the error.
class TFailingRecord : public TSerializable {
    OMBREL_DECLARE_CLASS(TFailingRecord, TSerializable)
public:
    // Called when a record is stored by reference or read with GetObject. Handing over an owned
    // object and reading with Get make no copy, and the test below uses both to get this record in
    // and out. The error reaches the test as an EYRQException with the context added.
    void CopyTo(TFailingRecord&) const { throw std::runtime_error("uncopyable"); }
};
OMBREL_DEFINE_CLASS(TFailingRecord)

TEST(ISCache, ErrorsCarryTheContextWithSessionKeysMasked) {
    // The context stack has to stand before the first cache call, as the checks read the context
    // from the error. It is taken down in reverse order at the end.
    InitializeContextStack();
    ContextStack().Initialize("test");
    // The third argument chooses masking: this cache shortens its keys in context lines, the next
    // one shows them whole.
    TISObjectCache Sessions(false, 0, true);
    TISObjectCache Users(false, 0, false);
    TFailingRecord Failing;
    try {
        Sessions.AddObject("7f3a9c2e-secret-session", "U-1", Failing);
        FAIL();
    } catch (const EYRQException& E) {
        // The method name and the first label run together without a separator. The key is cut to
        // four characters, and the user data is shown in full.
        EXPECT_NE(E.Context().find("TISObjectCache.AddObjectObjectID = 7f3a...; UserData = U-1"), std::string::npos)
            << E.Context();
        EXPECT_EQ(E.Context().find("secret"), std::string::npos) << E.Context();
    }
    // Handed over as an owned object, so nothing is copied and the store succeeds. Both caches now
    // hold a record whose copying read fails.
    Sessions.AddObject("7f3a9c2e-secret-session", "U-1", New<TFailingRecord>());
    Users.AddObject("U-1", "", New<TFailingRecord>());
    try {
        Sessions.GetObject("7f3a9c2e-secret-session", Failing);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_NE(E.Context().find("TISObjectCache.GetObjectObjectID = 7f3a..."), std::string::npos) << E.Context();
        EXPECT_EQ(E.Context().find("secret"), std::string::npos) << E.Context();
    }
    try {
        Users.GetObject("U-1", Failing);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_NE(E.Context().find("TISObjectCache.GetObjectObjectID = U-1"), std::string::npos) << E.Context();
    }
    // The failed reads left the cache usable.
    EXPECT_TRUE(Sessions.Get<TFailingRecord>("7f3a9c2e-secret-session"));
    ContextStack().Finalize();
    FinalizeContextStack();
    // A key longer than four characters shows its first four, so 12345 gives 1234... with one
    // character hidden. At four or fewer that would show the whole key, so dots alone are given.
    for (const auto& [Session, Masked] : {std::pair{"1234567890", "1234..."}, std::pair{"12345", "1234..."},
                                          std::pair{"1234", "..."}, std::pair{"123", "..."}, std::pair{"", "..."}})
        EXPECT_EQ(MaskSessionID(Session), Masked) << Session;
}

TEST(ISCache, SharedReadersGetTheStoredObjectOfItsClassOnly) {
    TFakeUTCClock Clock;
    TISObjectCache Cache(false, 0);
    TOwned<TISUserAccount> Stored = User("U-1", "s-1");
    // Taken before the move, which leaves Stored empty, to compare addresses later.
    const TISUserAccount* Given = Stored.get();
    Cache.AddObject("s-1", "U-1", std::move(Stored));
    std::shared_ptr<const TISUserAccount> A = Cache.Get<TISUserAccount>("S-1");
    std::shared_ptr<const TISUserAccount> B = Cache.Get<TISUserAccount>("s-1");
    ASSERT_TRUE(A);
    EXPECT_EQ(A.get(), Given) << "an object handed over is stored as it is, not copied";
    EXPECT_EQ(A, B);
    EXPECT_FALSE(Cache.Get<TISSpace>("s-1")) << "another class reads as absent";
    TISSpace Space;
    // The copying read treats a class mismatch as absent too, and answers false instead of
    // raising.
    EXPECT_FALSE(Cache.GetObject("s-1", Space));
    EXPECT_FALSE(Cache.Get<TISUserAccount>("s-2"));

    // A reader keeps its account after the record is replaced or dropped.
    Cache.AddObject("s-1", "U-1", User("U-1b", "s-1"));
    EXPECT_EQ(A->UserID, "U-1");
    EXPECT_EQ(Cache.Get<TISUserAccount>("s-1")->UserID, "U-1b");
    Cache.Clear();
    EXPECT_EQ(A->UserID, "U-1");
}

// A reader thread remembers the record it found last and finds it again without the lock: every
// way the record leaves its cache, done on the reader's thread or on another, must be seen by the
// reader's next look-up.
TEST(ISCache, ARememberedRecordGivesWayToEveryRemoval) {
    TFakeUTCClock Clock;
    TLimits Limits(20000, 600000);
    struct TCase {
        const char* Name;
        // Gets the cache as an argument, because each round makes a new one.
        std::function<void(TISObjectCache&)> Remove;
    };
    const TCase Cases[] = {
        {"KillObject", [](TISObjectCache& C) { C.KillObject("sess-1"); }},
        {"KillObject in another case", [](TISObjectCache& C) { C.KillObject("SESS-1"); }},
        {"Clear", [](TISObjectCache& C) { C.Clear(); }},
        {"Invalidate", [](TISObjectCache& C) { C.Invalidate("u-1"); }},
        {"Sweep after expiry",
         [&](TISObjectCache& C) {
             // Moves the clock shared by the whole test. Later rounds are not disturbed, since
             // they store their records at the new time and ages are counted from there.
             Clock.Advance(20001);
             C.Sweep();
         }},
    };
    for (const TCase& Case : Cases)
        for (const bool OnAnotherThread : {false, true}) {
            SCOPED_TRACE(std::string(Case.Name) + (OnAnotherThread ? " on another thread" : ""));
            TISObjectCache Cache(false, 0);
            Cache.AddObject("sess-1", "U-1", User("U-1", "sess-1"));
            // The first read finds the record under the lock and remembers it, the second can take
            // the remembered one.
            for (int Read = 0; Read < 2; ++Read)
                ASSERT_TRUE(Cache.Get<TISUserAccount>("sess-1"));
            if (OnAnotherThread)
                std::thread([&] { Case.Remove(Cache); }).join();
            else
                Case.Remove(Cache);
            // The sharing and the copying read are both tried, as either could answer from the
            // remembered record.
            EXPECT_FALSE(Cache.Get<TISUserAccount>("sess-1"));
            EXPECT_FALSE(Has(Cache, "sess-1"));
            // Stored again: the new record is found, and then remembered in its turn.
            Cache.AddObject("sess-1", "U-1", User("U-1b", "sess-1"));
            for (int Read = 0; Read < 2; ++Read) {
                std::shared_ptr<const TISUserAccount> Again = Cache.Get<TISUserAccount>("sess-1");
                ASSERT_TRUE(Again);
                EXPECT_EQ(Again->UserID, "U-1b");
            }
        }

    // Replaced under the same key, in another case: the next look-up answers the new account.
    TISObjectCache Cache(false, 0);
    Cache.AddObject("sess-1", "U-1", User("U-1", "sess-1"));
    // Makes this thread remember the first account before another thread replaces it.
    ASSERT_TRUE(Cache.Get<TISUserAccount>("sess-1"));
    std::thread([&] { Cache.AddObject("SESS-1", "U-1", User("U-2", "sess-1")); }).join();
    EXPECT_EQ(Cache.Get<TISUserAccount>("sess-1")->UserID, "U-2");

    // A cache freed and a new one made, perhaps at the freed one's place: the new one is empty
    // until stored into.
    for (int Round = 0; Round < 4; ++Round) {
        {
            // The inner scope frees this cache while the thread still remembers its record. If the
            // next cache gets the same address, a memory tied to the address and key alone would
            // answer with the old account. Several rounds make such a reuse more likely.
            TISObjectCache Old(false, 0);
            Old.AddObject("sess-1", "", User("old"));
            ASSERT_TRUE(Old.Get<TISUserAccount>("sess-1"));
        }
        TISObjectCache New(false, 0);
        EXPECT_FALSE(New.Get<TISUserAccount>("sess-1")) << Round;
    }
}

TEST(ISCache, TheSweepPeriodIsAQuarterOfTheShorterLimitWithinItsBounds) {
    struct TCase {
        std::int32_t MaxTime, MaxIdle, Interval, Period;
    };
    // The shorter limit is divided by four, raised to at least 1000 and then held to the interval.
    // 20000 gives 5000 and 600000 gives 150000; 3600000 gives 900000, which the interval cuts
    // down; 2000 gives 500, raised to 1000. An interval of 5 wins over the lower bound, which lets
    // tests sweep quickly.
    for (const TCase& Case :
         {TCase{20000, 600000, cSessionSweepInterval, 5000}, TCase{3600000, 600000, cSessionSweepInterval, 150000},
          TCase{3600000, 3600000, cSessionSweepInterval, cSessionSweepInterval},
          TCase{2000, 600000, cSessionSweepInterval, 1000}, TCase{20000, 600000, 5, 5}}) {
        TLimits Limits(Case.MaxTime, Case.MaxIdle);
        EXPECT_EQ(SweepPeriod(Case.Interval), Case.Period)
            << Case.MaxTime << " " << Case.MaxIdle << " " << Case.Interval;
    }
}

// Sign-ins that are never read again: once the sweeper has run, the cache holds the records of the
// last limit alone, however many were stored before (a 5 ms period: a sweep after every step).
TEST(ISCache, TheSweeperKeepsOnlyTheRecordsOfTheLastLimit) {
    TFakeUTCClock Clock;
    TLimits Limits(20000, 600000);
    TISObjectCache Cache(true, 5);
    int Stored = 0;
    for (int Second = 0; Second < 120; ++Second) {
        for (int I = 0; I < 100; ++I)
            Cache.AddObject("sess-" + std::to_string(Stored++), "U-1", User("U-1"));
        // The youngest batch is now 1000 old. The batches aged 1000 to 20000 are within the limit,
        // 20 of 100 records each, which makes the 2000 expected below.
        Clock.Advance(1000);
        // Waits in real time for the sweeper thread, up to 10 s a step. The fake clock stands
        // still meanwhile, so waiting expires nothing more, and Count is used because a read could
        // drop records itself.
        for (int Wait = 0; Wait < 2000 && Cache.Count() > 2000; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // During the first 20 steps nothing has expired and the count equals what was stored. A
        // failure ends the test instead of repeating the long wait at every step.
        ASSERT_EQ(Cache.Count(), std::min(Stored, 2000)) << Second;
    }
}

TEST(ISCache, TheSweeperRunsEveryIntervalAndStopsAtOnce) {
    TFakeUTCClock Clock;
    TLimits Limits(20000, 600000);
    {
        TISObjectCache Cache(true, 5);
        Cache.AddObject("k", "", User("U-1"));
        Clock.Advance(30000);
        // Waits at most 2 s of real time. The key is not read, so its removal is the work of the
        // sweeper.
        for (int i = 0; i < 400 && Cache.Count() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(Cache.Count(), 0);
    }
    // Measured on the real clock. For this interval and these limits SweepPeriod gives 5000 ms, so
    // a destructor that waited out such a period would not meet the 5 s bound.
    const auto Start = std::chrono::steady_clock::now();
    { TISObjectCache Idle(true, cSessionSweepInterval); }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
}

TEST(ISCache, TheProcessWideCachesAreMadeOnceAndFreedInOrder) {
    InitializeIdentityCaches();
    TISObjectCache* First = &SessionsCache();
    EXPECT_EQ(First, &SessionsCache());
    SessionsCache().AddObject("s", "", User("U"));
    FinalizeIdentityCaches();
    // Asking for the cache after it was freed makes a new one. It is recognised by being empty,
    // since its address may be the same as before.
    EXPECT_EQ(SessionsCache().Count(), 0) << "a new cache after the old one was freed";
    // Frees the cache that the line above made, so finalizing has to work a second time.
    FinalizeIdentityCaches();
}

} // namespace
} // namespace ombrel
