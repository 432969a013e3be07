// The identity client model over a scripted service: session validation (cache first, letter
// case, the refused answer for another session), sign-in and sign-out, the cache maintenance of
// the account operations (after the service, never a password), all-or-nothing reads of users
// from the cache, the space cache, and the factory hooks.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISClient.h>

#include "FakeUTCClock.h"

namespace ombrel {
namespace {

// What the scripted service knows and how often it was asked.
struct TScript {
    std::string AnswerSessionID; // the session the service answers for (empty: the asked one)
    // All three session hooks report this id. A test that changes it between calls can tell a
    // fresh answer from one read out of the cache.
    std::string UserID = "U-1";
    // Each counter goes up inside a hook, so a call served from the cache leaves it as it was. The
    // tests compare the totals to prove whether the service was asked.
    int SessionCalls = 0;
    int UserIDCalls = 0;
    int QueryCalls = 0;
    // Holds the ids of the latest DoQueryUsers call alone, in the order they were asked for.
    std::vector<std::string> QueriedIds;
    // DoGetSpace fills the space before it returns this value, so with false a caller gets data
    // together with a refusal. Only the result may then decide about caching.
    bool SpacesFound = true;
    int SpaceCalls = 0;
    // Counted in the constructor of TScriptedSessions, which shows whether a client had to create
    // its sessions sub-client at all.
    int SessionClientsMade = 0;
    // Runs while the service answers for users, as another request's change of them would.
    std::function<void()> WhileAnswering;
};
// The sub-clients get nothing but their owner when they are made, so they reach the script through
// this pointer. It points at the fixture's member between SetUp and TearDown, and the hooks use it
// unchecked, so no scripted client may work outside that span.
TScript* gScript = nullptr;

class TScriptedSessions : public TISUserSessionsClient {
public:
    explicit TScriptedSessions(TISClient* aOwner) : TISUserSessionsClient(aOwner) { ++gScript->SessionClientsMade; }
    void DoLogin(std::string_view aUserName, std::string_view, TISUserAccount& aUserAccount, bool) override {
        aUserAccount.UserID = gScript->UserID;
        aUserAccount.Username.assign(aUserName);
        // The user name "nosession" selects a sign-in that succeeds without a session id; other
        // names get the same fixed id, in capitals so that look-ups in small letters test the
        // key's case.
        aUserAccount.SessionID = aUserName == "nosession" ? "" : "NEW-SESSION-1";
    }
    void DoGetSessionInfo(TISUserAccount& aUserAccount, bool) override {
        ++gScript->SessionCalls;
        // By default the service confirms the session the client works for. A scripted id takes
        // its place to play a reply that differs in letter case or belongs to another session.
        aUserAccount.SessionID = gScript->AnswerSessionID.empty() ? SessionId() : gScript->AnswerSessionID;
        aUserAccount.UserID = gScript->UserID;
        // The call number travels inside the account. A later read that gives "call 1" while the
        // counter stands at 2 must therefore come from the copy cached after the first call.
        aUserAccount.FullName = "call " + std::to_string(gScript->SessionCalls);
    }
    std::string DoGetUserIDBySession() override {
        ++gScript->UserIDCalls;
        return gScript->UserID;
    }
};

class TScriptedAccounts : public TISUserAccountsClient {
public:
    using TISUserAccountsClient::TISUserAccountsClient;
    void DoQueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount) override {
        UserAccount.UserID.assign(UserID);
        UserAccount.FullName = "before the change";
        // The hook runs when the answer is already filled in but not yet returned, so a change
        // made in it is newer than the data the caller is about to receive.
        if (gScript->WhileAnswering)
            gScript->WhileAnswering();
    }
    TOwned<TISUserAccounts> DoQueryUsers(const TStringList& Guids) override {
        ++gScript->QueryCalls;
        if (gScript->WhileAnswering)
            gScript->WhileAnswering();
        gScript->QueriedIds.clear();
        // Builds one account per id, in the order asked and with no other field set, so callers
        // can check the count and order of what comes back.
        TOwned<TISUserAccounts> Result = New<TISUserAccounts>();
        for (std::int32_t i = 0; i < Guids.Count(); ++i) {
            gScript->QueriedIds.push_back(Guids.Strings(i));
            TOwned<TISUserAccount> U = New<TISUserAccount>();
            U->UserID = Guids.Strings(i);
            Result->Add(std::move(U));
        }
        return Result;
    }
};

class TScriptedSpaces : public TISUserSpacesClient {
public:
    using TISUserSpacesClient::TISUserSpacesClient;
    bool DoGetSpace(std::string_view SpaceID, TISSpace& aSpace) override {
        ++gScript->SpaceCalls;
        aSpace.SpaceID.assign(SpaceID);
        aSpace.Name = "Space from the service";
        return gScript->SpacesFound;
    }
};

class TScriptedClient : public TISClient {
public:
    TISUserAccountsClientClass UserAccountsClass() const override {
        // The hook returns a maker function rather than an object. The client can then create the
        // sub-client when it first needs it, which is what SessionClientsMade observes.
        return MakeSubClient<TISUserAccountsClient, TScriptedAccounts>;
    }
    TISUserSessionsClientClass UserSessionsClass() const override {
        return MakeSubClient<TISUserSessionsClient, TScriptedSessions>;
    }
    TISUserSpacesClientClass UserSpacesClass() const override {
        return MakeSubClient<TISUserSpacesClient, TScriptedSpaces>;
    }
};

class ISClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script is in place before anything can call a hook. The fixture's members, the fake
        // clock among them, are constructed before SetUp, so the caches are initialised with that
        // clock already there.
        gScript = &Script;
        InitializeIdentityCaches();
    }
    void TearDown() override {
        FinalizeIdentityCaches();
        gScript = nullptr;
    }

    static bool Cached(TISObjectCache& Cache, std::string_view Key, TISUserAccount* Out = nullptr) {
        TOwned<TISUserAccount> Scratch = New<TISUserAccount>();
        // GetObject needs an account to fill even when the caller wants just the yes or no; the
        // scratch account serves then. Works for the session and user caches, which both hold user
        // accounts.
        return Cache.GetObject(Key, Out ? *Out : *Scratch);
    }

    idtest::TFakeUTCClock Clock;
    TScript Script;
    TScriptedClient Client;
};

TEST_F(ISClientTest, ABlankSessionIsRefusedAsAClientError) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have three different types and could not stand in one braced list.
    for (auto Call : {+[](TScriptedClient&C, TISUserAccount&U) { C.ValidateSession("", false, U); },
                      +[](TScriptedClient&C, TISUserAccount&U) { C.UserSessions().GetSessionInfo(U, true); },
                      +[](TScriptedClient&C, TISUserAccount&) { C.UserSessions().GetUserIDBySession(true); }}) {
        try {
            Call(Client, *User);
            FAIL();
        } catch (const EYRQClientException& E) {
            EXPECT_STREQ(E.what(), "Access denied! Session ID cannot be blank.");
            // Code -1 at debug level marks a mistake of the caller. A refusal of the service's
            // answer, as in the "Bad Session ID!" test below, has code 0 at error level.
            EXPECT_EQ(E.ErrorCode(), -1);
            EXPECT_EQ(E.LogLevel(), llDebug);
        }
    }
    // The refusal comes before the service is asked, so a blank id costs no call.
    EXPECT_EQ(Script.SessionCalls, 0);
}

TEST_F(ISClientTest, ValidationAsksTheServiceOnceThenReadsTheCacheWithoutCase) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // The cache is empty here, so this goes to the service and stores "call 1" under the session
    // id.
    Client.ValidateSession("Sess-ABC-123", false, *User);
    EXPECT_EQ(Client.SessionId, "Sess-ABC-123");
    EXPECT_EQ(User->FullName, "call 1");
    TOwned<TISUserAccount> Again = New<TISUserAccount>();
    // The key differs from the stored one in letter case alone. The total staying at 1 shows that
    // ValidateRequest found the same entry.
    Client.ValidateRequest("sess-abc-123", false, *Again);
    EXPECT_EQ(Script.SessionCalls, 1);
    EXPECT_EQ(Again->UserID, "U-1");

    // A forced refresh asks again and renews the cached copy.
    Client.ValidateSession("Sess-ABC-123", true, *Again);
    EXPECT_EQ(Script.SessionCalls, 2);
    TOwned<TISUserAccount> Third = New<TISUserAccount>();
    Client.ValidateSession("Sess-ABC-123", false, *Third);
    EXPECT_EQ(Third->FullName, "call 2");

    // The cached copy goes once the maximum session time has passed.
    const std::int32_t Old = cMaxSessionTime.exchange(20000);
    Clock.Advance(20001);
    Client.ValidateSession("Sess-ABC-123", false, *Third);
    EXPECT_EQ(Script.SessionCalls, 3);
    cMaxSessionTime = Old;
}

TEST_F(ISClientTest, ASessionEndedAtTheServiceIsRefusedOnceItsCacheTimeHasPassedWhateverTheWallClockDoes) {
    // Lowered before the first validation here, so the whole life of the entry runs under the 20 s
    // limit.
    const std::int32_t Old = cMaxSessionTime.exchange(20000);
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.ValidateSession("sess-1", false, *User);
    // Signed out through another node: the service no longer answers for the session.
    Script.AnswerSessionID = "sess-other";
    // The wall clock goes back one hour. If the age were taken from it, the entry would seem to
    // come from the future and outlive its 20 s.
    Clock.StepUTC(-3600000);
    Clock.Advance(20000);
    Client.ValidateSession("sess-1", false, *User);
    EXPECT_EQ(Script.SessionCalls, 1) << "cached for its 20 s";
    // At 20000 ms the entry still counted, at 20001 it does not. The service is asked again,
    // answers for "sess-other", and that mismatch raises the exception.
    Clock.Advance(1);
    EXPECT_THROW(Client.ValidateSession("sess-1", false, *User), EYRQException);
    EXPECT_EQ(Script.SessionCalls, 2);
    cMaxSessionTime = Old;
}

TEST_F(ISClientTest, TheSharedAccountOfACachedSessionNeedsNoSessionsClient) {
    // Each step on a new client, as each request makes its own: what the service was asked, the
    // answer and whether the sessions sub-client had to be made for it.
    struct Step {
        std::string_view Session;
        bool DontUseCache;
        bool CacheOn;
        // ServiceCalls and ClientsMade are running totals over all steps, not counts for one step,
        // so a step served from the cache repeats the numbers of the step before it.
        int ServiceCalls;
        std::string_view FullName;
        int ClientsMade;
    };
    // Order matters, as each step builds on the cache left by the earlier ones. The last two show
    // the switch: with the cache off, "s-2" gets "call 4" from the service, yet the next step with
    // the cache on still reads "call 2". The switched-off cache was neither read nor overwritten.
    for (const Step& s : {Step{"s-1", false, true, 1, "call 1", 1}, Step{"S-1", false, true, 1, "call 1", 1},
                          Step{"s-2", false, true, 2, "call 2", 2}, Step{"s-1", false, true, 2, "call 1", 2},
                          Step{"s-1", true, true, 3, "call 3", 3}, Step{"s-1", false, true, 3, "call 3", 3},
                          Step{"s-2", false, false, 4, "call 4", 4}, Step{"s-2", false, true, 4, "call 2", 4}}) {
        cSessionCacheEnabled = s.CacheOn;
        TScriptedClient Fresh;
        // This overload hands out a shared, read-only account instead of filling one of the
        // caller's, which is how a cache hit can do without the sessions sub-client.
        std::shared_ptr<const TISUserAccount> Account = Fresh.ValidateSession(s.Session, s.DontUseCache);
        cSessionCacheEnabled = true;
        EXPECT_EQ(Account->FullName, s.FullName) << s.Session;
        // The id is kept as the caller wrote it: for "S-1" the client holds "S-1", though the
        // entry was stored under "s-1".
        EXPECT_EQ(Fresh.SessionId, s.Session) << "the client works for the session asked";
        EXPECT_EQ(Script.SessionCalls, s.ServiceCalls) << s.Session;
        EXPECT_EQ(Script.SessionClientsMade, s.ClientsMade) << s.Session;
    }

    // A blank session is refused before the cache, and a signed-out one is asked for again.
    TScriptedClient Fresh;
    EXPECT_THROW(Fresh.ValidateSession("", false), EYRQClientException);
    // Four service calls were made in the steps above. Once sign-out has dropped "s-1", validating
    // it again needs the fifth, hence "call 5".
    Fresh.SessionId = "s-1";
    Fresh.UserSessions().Logout();
    EXPECT_EQ(TScriptedClient().ValidateSession("s-1", false)->FullName, "call 5");
}

TEST_F(ISClientTest, AnAnswerInOtherLetterCaseIsAcceptedAndOneForAnotherSessionRefused) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // Same session in other letters: the comparison of the asked and the answered id must ignore
    // case, like the cache key.
    Script.AnswerSessionID = "SESS-1";
    Client.ValidateSession("sess-1", false, *User);
    EXPECT_TRUE(Cached(SessionsCache(), "sess-1"));

    Script.AnswerSessionID = "someone-elses-session";
    try {
        Client.ValidateSession("mine-0123456789", false, *User);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "Bad Session ID!");
        EXPECT_EQ(E.ErrorCode(), 0);
        EXPECT_EQ(E.LogLevel(), llError);
    }
    // Both ids are checked because a wrong entry could be filed under either: the session asked
    // for or the one the service named.
    EXPECT_FALSE(Cached(SessionsCache(), "mine-0123456789"));
    EXPECT_FALSE(Cached(SessionsCache(), "someone-elses-session"));
}

TEST_F(ISClientTest, UserIdBySessionReadsOnlyTheCacheUnlessTold) {
    // With false, a session missing from the cache gives an empty id and no error; with true the
    // service is asked. The count of 1 is therefore due to the second call alone.
    Client.SessionId = "not-cached";
    EXPECT_EQ(Client.UserSessions().GetUserIDBySession(false), "");
    EXPECT_EQ(Script.UserIDCalls, 0);
    EXPECT_EQ(Client.UserSessions().GetUserIDBySession(true), "U-1");
    EXPECT_EQ(Script.UserIDCalls, 1);
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // The validation stores the new id and makes "cached" the client's session. The look-up then
    // finds "U-7" without another DoGetUserIDBySession call.
    Script.UserID = "U-7";
    Client.ValidateSession("cached", false, *User);
    EXPECT_EQ(Client.UserSessions().GetUserIDBySession(false), "U-7");
    EXPECT_EQ(Script.UserIDCalls, 1);
}

TEST_F(ISClientTest, SignInCachesTheSessionWithoutThePasswordAndSignOutDropsIt) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // The caller's account arrives with a password in it. Blanking it for the cache must happen on
    // a copy, or the caller would lose its own value.
    User->Password = "plain secret";
    Client.UserSessions().Login("ann", "plain secret", *User, false);
    TOwned<TISUserAccount> Out = New<TISUserAccount>();
    ASSERT_TRUE(Cached(SessionsCache(), "new-session-1", Out.get()));
    EXPECT_EQ(Out->Username, "ann");
    EXPECT_EQ(Out->Password, "");
    EXPECT_EQ(User->Password, "plain secret") << "the caller's account is left as it was";

    // Logout works on the client's SessionId and takes no argument, so the id of the session to
    // end is set first.
    Client.SessionId = "NEW-SESSION-1";
    Client.UserSessions().Logout();
    EXPECT_FALSE(Cached(SessionsCache(), "NEW-SESSION-1"));

    // A sign-in that brought no session caches nothing under an empty key.
    TOwned<TISUserAccount> NoSession = New<TISUserAccount>();
    // The first session is gone after the sign-out above, so a count of 0 means that this sign-in
    // added nothing.
    Client.UserSessions().Login("nosession", "x", *NoSession, false);
    EXPECT_EQ(SessionsCache().Count(), 0);
}

TEST_F(ISClientTest, AccountChangesDropTheUsersSessionsAndRecord) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.ValidateSession("s-1", false, *User);
    // Both sessions belong to "U-1", because the scripted service reports one user for every
    // session. The first operation in the loop must drop them both; the later ones start with
    // "s-1" alone.
    Client.ValidateSession("s-2", false, *User);
    Client.UpdateUser(*User);
    ASSERT_EQ(SessionsCache().Count(), 2);
    ASSERT_TRUE(Cached(UserCache(), "U-1"));

    using TOp = void (*)(TISUserAccountsClient&, TISUserAccount&);
    const TOp Ops[] = {
        [](TISUserAccountsClient& A, TISUserAccount& U) { A.UpdateUserAccount(U); },
        [](TISUserAccountsClient& A, TISUserAccount& U) { A.ActivateUserAccount(U.UserID, "pw", "", ""); },
        [](TISUserAccountsClient& A, TISUserAccount& U) { A.DeactivateUserAccount(U.UserID); },
        [](TISUserAccountsClient& A, TISUserAccount& U) { A.DeleteUserAccount(U.UserID); },
        [](TISUserAccountsClient& A, TISUserAccount& U) { A.LogoutUserAccount(U.UserID); },
    };
    for (TOp Op : Ops) {
        Client.ValidateSession("s-1", false, *User);
        Client.UpdateUser(*User);
        // Changes go into a clone so that the password does not reach the account used to fill the
        // cache in the next round.
        TOwned<TISUserAccount> Changed = User->Clone();
        Changed->Password = "new password";
        Op(Client.UserAccounts(), *Changed);
        EXPECT_EQ(SessionsCache().Count(), 0);
        EXPECT_FALSE(Cached(UserCache(), "U-1"));
    }
}

TEST_F(ISClientTest, UsersChangedWhileTheServiceAnswersAreNotCachedFromTheOldAnswer) {
    TOwned<TISUserAccount> Details = New<TISUserAccount>();
    Client.UserAccounts().QueryFullUserDetails("U-1", *Details, true);
    ASSERT_TRUE(Cached(UserCache(), "U-1")) << "an answer with no change meanwhile is cached";
    // Removed so that the loop starts without a record; otherwise QueryUsers could answer from the
    // cache and never run the hook.
    UserCache().KillObject("U-1");

    TStringList Ids;
    Ids.Add("U-1");
    using TFetch = void (*)(TISClient&, const TStringList&, TISUserAccount&);
    const TFetch Fetches[] = {
        [](TISClient& C, const TStringList& I, TISUserAccount& U) {
            C.UserAccounts().QueryFullUserDetails(I.Strings(0), U, true);
        },
        [](TISClient& C, const TStringList& I, TISUserAccount&) { C.UserAccounts().QueryUsers(I, false); },
    };
    for (TFetch Fetch : Fetches) {
        // Plays a second request that updates "U-1" while the fetch is under way. The update drops
        // the record from the cache, and the fetch must not put its older data back afterwards.
        Script.WhileAnswering = [&] {
            TOwned<TISUserAccount> Changed = New<TISUserAccount>();
            Changed->UserID = "U-1";
            Client.UserAccounts().UpdateUserAccount(*Changed);
        };
        Fetch(Client, Ids, *Details);
        EXPECT_FALSE(Cached(UserCache(), "U-1")) << "the answer predates the change";
        Script.WhileAnswering = nullptr;
        // The same fetch without the hook does store the record. Skipping the store is thus tied
        // to the one overtaken answer and does not block the user for later fetches.
        Fetch(Client, Ids, *Details);
        EXPECT_TRUE(Cached(UserCache(), "U-1"));
        UserCache().KillObject("U-1");
    }
}

TEST_F(ISClientTest, UserRecordsAreCachedWithoutPasswordOrSession) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    User->UserID = "U-9";
    User->Password = "secret";
    // Session ids are blanked in the user cache on a copy too, as the last check shows: the caller
    // keeps its own.
    User->SessionID = "my-own-session";
    Client.UpdateUser(*User);
    TOwned<TISUserAccount> Out = New<TISUserAccount>();
    ASSERT_TRUE(Cached(UserCache(), "U-9", Out.get()));
    EXPECT_EQ(Out->Password, "");
    EXPECT_EQ(Out->SessionID, "") << "another user reading this record must not get the session";
    EXPECT_EQ(User->SessionID, "my-own-session");
}

TEST_F(ISClientTest, UpdateOrgAccountDropsOnlyThatOrganisation) {
    for (const char* Id : {"A-1", "A-2"}) {
        TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
        Org->AccountID = Id;
        Client.UpdateOrganisation(*Org);
    }
    // An account without an id names no organisation, so the update drops nothing and both entries
    // stay.
    TOwned<TISOrgAccount> Empty = New<TISOrgAccount>();
    Client.UserAccounts().UpdateOrgAccount(*Empty);
    EXPECT_EQ(OrgCache().Count(), 2);
    TOwned<TISOrgAccount> First = New<TISOrgAccount>();
    // The id is written in small letters while the entry was stored as "A-1". It must still be
    // found, and "A-2" must stay.
    First->AccountID = "a-1";
    Client.UserAccounts().UpdateOrgAccount(*First);
    EXPECT_EQ(OrgCache().Count(), 1);
}

TEST_F(ISClientTest, UsersComeFromTheCacheAllOrNothing) {
    // An empty list is no cache hit: the service is asked, and the result is an empty list rather
    // than null. The totals below count on from this call.
    TStringList Empty;
    TOwned<TISUserAccounts> None = Client.UserAccounts().QueryUsers(Empty, false);
    EXPECT_EQ(Script.QueryCalls, 1);
    ASSERT_TRUE(None);
    EXPECT_EQ(None->Count(), 0);

    TStringList Ids;
    for (const char* Id : {"U-1", "U-2", "U-3"})
        Ids.Add(Id);
    // "U-1" and "U-3" are cached and "U-2" is not. One gap is enough: all three ids go to the
    // service, not just the missing one.
    TOwned<TISUserAccount> Cached1 = New<TISUserAccount>();
    Cached1->UserID = "U-1";
    Client.UpdateUser(*Cached1);
    Cached1->UserID = "U-3";
    Client.UpdateUser(*Cached1);
    TOwned<TISUserAccounts> Fetched = Client.UserAccounts().QueryUsers(Ids, false);
    EXPECT_EQ(Script.QueryCalls, 2);
    EXPECT_EQ(Script.QueriedIds, (std::vector<std::string>{"U-1", "U-2", "U-3"}));
    ASSERT_EQ(Fetched->Count(), 3);

    // All three are cached now: no service call; DontUseCache asks again.
    TOwned<TISUserAccounts> FromCache = Client.UserAccounts().QueryUsers(Ids, false);
    EXPECT_EQ(Script.QueryCalls, 2);
    ASSERT_EQ(FromCache->Count(), 3);
    // The list read from the cache keeps the order of the ids asked for.
    EXPECT_EQ(FromCache->Items(1)->UserID, "U-2");
    Client.UserAccounts().QueryUsers(Ids, true);
    EXPECT_EQ(Script.QueryCalls, 3);
}

TEST_F(ISClientTest, SpacesAreCachedOnlyWhenTheServiceFoundThem) {
    TOwned<TISSpace> Space = New<TISSpace>();
    Script.SpacesFound = false;
    EXPECT_FALSE(Client.UserSpaces().GetSpace("SP-1", *Space));
    EXPECT_EQ(SpaceCache().Count(), 0);
    Script.SpacesFound = true;
    EXPECT_TRUE(Client.UserSpaces().GetSpace("SP-1", *Space));
    TOwned<TISSpace> Again = New<TISSpace>();
    EXPECT_TRUE(Client.UserSpaces().GetSpace("sp-1", *Again));
    // One call for the refused space and one for the found one. The look-up of "sp-1" adds none,
    // as the key ignores letter case.
    EXPECT_EQ(Script.SpaceCalls, 2);
    EXPECT_EQ(Again->Name, "Space from the service");
    TOwned<TISSpaces> Spaces = New<TISSpaces>();
    // TScriptedSpaces does not override the hook behind this, so the base's answer is seen: no
    // spaces and no error.
    EXPECT_FALSE(Client.UserSpaces().GetUserSpaces(*Spaces));

    Client.InvalidateCache();
    EXPECT_EQ(SpaceCache().Count(), 0);
}

TEST_F(ISClientTest, InvalidateCacheEmptiesEveryEnabledCache) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.ValidateSession("s-1", false, *User);
    Client.UpdateUser(*User);
    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Client.UpdateOrganisation(*Org);
    // The switch decides which caches InvalidateCache empties. The record survives the first call
    // and goes with the second, made after the switch is back on.
    cUserCacheEnabled = false;
    Client.InvalidateCache();
    cUserCacheEnabled = true;
    EXPECT_EQ(SessionsCache().Count(), 0);
    EXPECT_EQ(OrgCache().Count(), 0);
    EXPECT_EQ(UserCache().Count(), 1) << "a switched-off cache is left alone";
    Client.InvalidateCache();
    EXPECT_EQ(UserCache().Count(), 0);
}

TEST_F(ISClientTest, TheBaseHooksFailWithTheirTexts) {
    // A plain client with no scripted sub-clients, so the default hooks answer. The text "Sign in
    // failed!" comes from the hook and not from Login, which accepted an empty session in the
    // "nosession" case above.
    TISClient Base;
    Base.SessionId = "abcdef-0123456789";
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    try {
        Base.UserSessions().Login("ann", "pw", *User, false);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "Sign in failed!");
    }
    EXPECT_EQ(SessionsCache().Count(), 0);
    try {
        Base.ValidateSession("abcdef-0123456789", false, *User);
        FAIL();
    } catch (const EYRQException& E) {
        // The text shows the first four characters of the id and then dots, so a full session id
        // does not end up in messages or logs.
        EXPECT_STREQ(E.what(), "Failed to get session: abcd...");
    }
    // Preset to "x" here and for GroupId below, to prove that the default hooks clear their output
    // instead of leaving it untouched.
    std::string Email = "x";
    Base.UserAccounts().ResetPassword("ann", Email);
    EXPECT_EQ(Email, "");
    // With no service behind it, the default hook hands back the points it was given.
    EXPECT_EQ(Base.UserAccounts().GainReputationPoints("A", 5), 5);
    std::string GroupId = "x";
    EXPECT_FALSE(Base.UserAccounts().CreateGroup("g", GroupId));
    EXPECT_EQ(GroupId, "");
    EXPECT_EQ(Base.OwnerAccountId(), "");
}

TEST_F(ISClientTest, FactoryHooksMakeAndDisposeOfClients) {
    // With no hook set there is nothing to build, and the result is null instead of an error.
    EXPECT_EQ(CreateISClient(nullptr), nullptr);
    ISClientClass = [] { return std::unique_ptr<TISClient>(new TScriptedClient()); };
    EXPECT_NE(dynamic_cast<TScriptedClient*>(CreateISClient(nullptr).get()), nullptr);
    static int Made = 0, Disposed = 0;
    // ISClientClass is still set at this point, so Made reaching 1 shows that the procedure is the
    // one asked when both are there.
    CreateISClientProc = [](TObject*) {
        ++Made;
        return std::make_unique<TISClient>();
    };
    DestroyISClientProc = [](std::unique_ptr<TISClient>) { ++Disposed; };
    DestroyISClient(CreateISClient(nullptr));
    EXPECT_EQ(Made, 1);
    EXPECT_EQ(Disposed, 1);
    // The hooks are globals and would outlive the test, so they are cleared for whatever runs
    // next.
    CreateISClientProc = nullptr;
    DestroyISClientProc = nullptr;
    ISClientClass = nullptr;
}

} // namespace
} // namespace ombrel
