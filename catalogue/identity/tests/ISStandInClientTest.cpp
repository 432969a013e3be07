// The remote identity client end to end against the identity stand-in served by ombrel-host:
// digest sign-in, cached validation revalidated after the limit, a revoked session refused once
// the limit passes, a session named in other letter case, sign-out, the account, group,
// user-query and space operations, and an operation the stand-in does not support.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <ombrel/server/HttpClient.h>
#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include "FakeUTCClock.h"
#include "StandInSuite.h"

namespace ombrel {
namespace {

// Posts made through CountingTransport. SetUp zeroes it, and a test zeroes it again after signing
// in, so that what remains tells whether a validation asked the service or was answered from the
// cache.
std::atomic<int> Posts{0};

std::int32_t CountingTransport(const std::string& Url, const std::string& SoapAction, TSoapSSLVersion SSLVersion,
                               std::string& Encoding, std::string& Status, std::string& Reply,
                               const std::string& Request) {
    ++Posts;
    return HTTPClient_PostCurl(Url, SoapAction, SSLVersion, Encoding, Status, Reply, Request);
}

class ISStandInClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Suite = new testing::THostedSuite("identity-client");
        std::ifstream SeedFile(std::filesystem::path(IDENTITY_STANDIN_ROOT) / "users.ini");
        std::stringstream Seed;
        Seed << SeedFile.rdbuf();
        ASSERT_TRUE(testing::StartIdentityStandIn(*Suite, Seed.str()));
    }
    static void TearDownTestSuite() {
        delete Suite;
        Suite = nullptr;
    }

    void SetUp() override {
        InitializeIdentityModule();
        SetIdentityServiceURL(testing::IdentityStandInUrl(*Suite));
        SetHttpPostImpl(&CountingTransport);
        // The exchange stores 20000 and returns the former limit, which TearDown puts back. Tests
        // advance the clock by 20001, one past this limit.
        FOldMax = cMaxSessionTime.exchange(20000);
        Posts = 0;
    }
    void TearDown() override {
        cMaxSessionTime = FOldMax;
        SetHttpPostImpl(&HTTPClient_PostCurl);
        FinalizeIdentityModule();
    }

    // A new session of the demo user.
    std::string SignIn(TISUserAccount& Account) {
        // This client is gone when the method returns, so whatever a later client knows of the
        // session comes from state the process shares.
        TISRemoteClient Client;
        Client.UserSessions().Login("DEMO", "demo", Account, false);
        return Account.SessionID;
    }

    static testing::THostedSuite* Suite;
    // Lets a test pass the session limit without waiting. As a member it outlives TearDown.
    idtest::TFakeUTCClock Clock;
    std::int32_t FOldMax = 0;
};

testing::THostedSuite* ISStandInClientTest::Suite = nullptr;

TEST_F(ISStandInClientTest, DigestSignInAndItsRefusals) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    const std::string Session = SignIn(*Account);
    EXPECT_FALSE(Session.empty());
    EXPECT_EQ(Account->Username, "demo");
    EXPECT_EQ(Account->FullName, "Demo User");
    EXPECT_EQ(Account->PrimaryAdministrator, 1);
    EXPECT_EQ(Account->Password, "");

    TISRemoteClient Client;
    // A wrong password and an unknown name must give the same message and code, so the answer does
    // not tell which names exist.
    for (const auto& [User, Password] : {std::pair{"demo", "wrong"}, std::pair{"nobody", "demo"}}) {
        try {
            Client.UserSessions().Login(User, Password, *Account, false);
            FAIL() << User;
        } catch (const EYRQClientException& E) {
            EXPECT_STREQ(E.what(), "Invalid user name or password.");
            EXPECT_EQ(E.ErrorCode(), -1);
        }
    }
}

TEST_F(ISStandInClientTest, CachedValidationIsRenewedByTheServiceAfterTheLimit) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    const std::string Session = SignIn(*Account);
    TISRemoteClient Client;
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // Drops the posts made by signing in. The validation below uses another client object, so zero
    // posts also shows that the cache is not the client's own.
    Posts = 0;
    Client.ValidateSession(Session, false, *User);
    EXPECT_EQ(Posts, 0) << "signing in cached the session";
    // One past the limit of 20000: the next validation posts once, and the one after it posts
    // nothing, because the service's answer renewed the cached entry.
    Clock.Advance(20001);
    Client.ValidateSession(Session, false, *User);
    EXPECT_EQ(Posts, 1);
    EXPECT_EQ(User->Username, "demo");
    Client.ValidateSession(Session, false, *User);
    EXPECT_EQ(Posts, 1);
}

TEST_F(ISStandInClientTest, ARevokedSessionIsRefusedOnceTheLimitPasses) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    const std::string Session = SignIn(*Account);
    // Ended on the service by another party: this process's cache does not know.
    TIdentityManagerServiceSoapIntf Proxy;
    // The proxy calls the service directly, passing by TISRemoteClient and with it the cache that
    // the client keeps up to date.
    Proxy.FUrl = cISUrl;
    Proxy.APIVersion = "3.0";
    Proxy.SessionID = Session;
    Proxy.Logout();
    ASSERT_EQ(Proxy.FFaultString, "");

    TISRemoteClient Client;
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // Still accepted from the cache although the service has ended the session; an exception here
    // would fail the test.
    Client.ValidateSession(Session, false, *User);
    Clock.Advance(20001);
    try {
        Client.ValidateSession(Session, false, *User);
        FAIL();
    } catch (const EYRQClientException& E) {
        // Tests the start of the message alone; the text after the prefix is left open and printed
        // on failure.
        EXPECT_EQ(std::string(E.what()).rfind("Failed to get session: ", 0), 0u) << E.what();
        EXPECT_EQ(E.LogLevel(), llDebug);
    }
}

TEST_F(ISStandInClientTest, ASessionNamedInOtherLetterCaseIsAccepted) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    std::string Session = SignIn(*Account);
    // Swaps the case of every letter; digits stay as they are.
    for (char& C : Session)
        C = static_cast<char>(std::islower(static_cast<unsigned char>(C)) ? std::toupper(C) : std::tolower(C));
    TISRemoteClient Client;
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.ValidateSession(Session, true, *User);
    EXPECT_EQ(User->Username, "demo");
}

TEST_F(ISStandInClientTest, SignOutEndsTheSession) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    const std::string Session = SignIn(*Account);
    TISRemoteClient Client;
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.ValidateSession(Session, false, *User);
    // Logout takes no session: it ends the one the client took on in ValidateSession, so that call
    // has to come first.
    Client.UserSessions().Logout();
    // The clock has not moved, so a cached entry would still be accepted here. The exception shows
    // that signing out removed it.
    EXPECT_THROW(Client.ValidateSession(Session, false, *User), EYRQClientException);
}

TEST_F(ISStandInClientTest, AccountGroupQueryAndSpaceOperations) {
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    TISRemoteClient Client;
    Client.ValidateSession(SignIn(*Account), false, *Account);

    TOwned<TISUserAccount> Me = New<TISUserAccount>();
    Client.UserAccounts().GetUserAccount(*Me, true);
    EXPECT_EQ(Me->UserID, Account->UserID);
    EXPECT_EQ(Me->SessionID, Client.SessionId);
    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Client.UserAccounts().GetOrgAccount(*Org, true);
    EXPECT_EQ(Org->AccountName, "Demo Organisation");

    std::string GroupId;
    ASSERT_TRUE(Client.UserAccounts().CreateGroup("Editors <EU>", GroupId));
    EXPECT_FALSE(GroupId.empty());
    EXPECT_TRUE(Client.UserAccounts().DeleteGroup(GroupId));

    // "DEM" finds "demo": without exact matching, a part of the name in any letter case is enough.
    TOwned<TISUserAccounts> Found = Client.UserAccounts().QueryUsers("UserName=DEM", "", 10, false);
    ASSERT_EQ(Found->Count(), 1);
    EXPECT_EQ(Found->Items(0)->Email, "demo@example.org");
    EXPECT_EQ(Client.UserAccounts().QueryUsers("UserName=nobody", "", 10, false)->Count(), 0);
    TStringList Ids;
    Ids.Add(Account->UserID);
    EXPECT_EQ(Client.UserAccounts().QueryUsers(Ids, true)->Count(), 1);

    TOwned<TISSpaces> Spaces = New<TISSpaces>();
    ASSERT_TRUE(Client.UserSpaces().GetUserSpaces(*Spaces));
    // Fatal on purpose, since the next lines read the first item.
    ASSERT_GE(Spaces->Count(), 1);
    EXPECT_EQ(Spaces->Items(0)->Name, "Parts catalogue");
    ASSERT_GE(Spaces->Items(0)->Tools->Count(), 1);
    EXPECT_EQ(Spaces->Items(0)->Tools->Items(0)->Name, "Catalogue");

    try {
        Client.UserAccounts().SpendReputationPoints(Org->AccountID, 1);
        FAIL();
    } catch (const EYRQException& E) {
        // The client puts its own prefix before the service's fault text.
        EXPECT_STREQ(E.what(), "Failed to spend reputation points: \"SpendReputationPoints\" is not supported.");
    }
}

} // namespace
} // namespace ombrel
