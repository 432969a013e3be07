// The remote identity client over a scripted transport: one table over its operations (the
// call sent, the session header, the fault texts and levels), sign-in digests and fault codes,
// session validation end to end, bounded paging, query texts, record mapping, broken replies
// that cache nothing, the caches touched only after the service accepted a change, and the
// warning for a plain-http address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <thread>
#include <map>
#include <functional>

#include <ombrel/server/HttpClient.h>
#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/identity/IdentityModule.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISMD5.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include "FakeUTCClock.h"
#include "LoopbackHttpServer.h"

namespace ombrel {
namespace {

// What the transport was sent, and the replies it gives in turn (the last one again when
// the script runs out).
struct TExchange {
    // The operation's bare name as the client sent it; the tests match it against the first column
    // of their tables.
    std::string SoapAction;
    std::string Request;
    // The HTTP client's options for the post: time-out, and whether it may go twice.
    std::int32_t ReadTimeout = 0;
    bool Repeatable = false;
};
// Grows with each post until a test clears it, so an index such as Sent[1] counts from the last
// clear or from SetUp.
std::vector<TExchange> Sent;
// Must hold at least one reply whenever a call can go out, because the transport takes the front
// without checking. SetUp provides a neutral one.
std::deque<std::string> Replies;
// Applies to every reply until it is changed again; it is not part of the reply script.
std::int32_t ReplyCode = 200;

std::int32_t ScriptedTransport(const std::string&, const std::string& SoapAction, TSoapSSLVersion, std::string&,
                               std::string& Status, std::string& Reply, const std::string& Request) {
    // The options are read during the post, where the HTTP client would look for them. With no
    // scope active, the exchange records time-out 0 and not repeatable.
    const THttpCallOptions* Options = THttpCallScope::Current();
    Sent.push_back({SoapAction, Request, Options ? Options->ReadTimeout : 0, Options && Options->Repeatable});
    Reply = Replies.front();
    // The last reply stays in the queue. A script of one entry therefore answers any number of
    // calls, which the test of the repeated locator relies on.
    if (Replies.size() > 1)
        Replies.pop_front();
    Status = "HTTP/1.1 " + std::to_string(ReplyCode);
    return ReplyCode;
}

std::string Envelope(const std::string& Body) {
    // Declares the SOAP-ENV and xsi prefixes, so bodies passed in may use both without declaring
    // them.
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><SOAP-ENV:Body>" +
           Body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string Response(const std::string& Op, const std::string& Inner = {}) {
    // Wraps the fields in the element a service would answer with: Op "Login" gives LoginResponse.
    // Without Inner it is a success that carries no data.
    return Envelope("<" + Op + "Response xmlns=\"urn:ombrel:identity\">" + Inner + "</" + Op + "Response>");
}

std::string Fault(const std::string& Text, const std::string& Code) {
    // The code travels in the fault detail, apart from the HTTP status; an empty Code still gives
    // an ErrorCode element. The text goes in unescaped, so it must be valid XML content.
    return Envelope("<SOAP-ENV:Fault><faultcode>soap:Server</faultcode><faultstring>" + Text +
                    "</faultstring><SOAP-ENV:FaultDetail><ErrorCode>" + Code +
                    "</ErrorCode></SOAP-ENV:FaultDetail></SOAP-ENV:Fault>");
}

std::string WireUser(const std::string& Id, const std::string& Extra = {}) {
    return "<UserId>" + Id + "</UserId><AccountId>A-1</AccountId>" + Extra;
}

std::string LoginResult(const std::string& Session, const std::string& UserType = "IDS_User",
                        const std::string& UserFields = WireUser("U-1", "<UserName>ann</UserName>")) {
    // The defaults describe user "U-1" of account "A-1", signed in as "ann". PasswordExpired is
    // true on purpose: the sign-in test checks what becomes of it.
    return "<LoginResult xsi:type=\"IDS_LoginResult\"><SessionId>" + Session + "</SessionId><User xsi:type=\"" +
           UserType + "\">" + UserFields +
           "</User><LastUseDate>2026-01-02T03:04:05.000Z</LastUseDate><PasswordExpired>true</PasswordExpired>"
           "</LoginResult>";
}

// Makes one page of users numbered from From to From + Count - 1. UsersPage(false, "4", 0, 4)
// holds U-0 to U-3, says that more follow and gives "4" as the place to go on from. Count 0 gives
// an empty page.
std::string UsersPage(bool Done, const std::string& Locator, int From, int Count) {
    std::string Records;
    for (int i = From; i < From + Count; ++i)
        Records += "<item>" + WireUser("U-" + std::to_string(i)) + "</item>";
    return Response("QueryUsersDetails", "<QueryResult xsi:type=\"IDS_QueryUsers\"><Done>" +
                                             std::string(Done ? "true" : "false") + "</Done><RecordLocator>" + Locator +
                                             "</RecordLocator><Records>" + Records + "</Records></QueryResult>");
}

// The text of the first element Name in a sent request, or "<absent>".
std::string ElementText(const std::string& Request, const std::string& Name) {
    // The name is searched without its closing bracket, so that elements with attributes are found
    // too. Letter case counts: UserID and UserId are different elements on this wire.
    const std::size_t Open = Request.find("<" + Name);
    if (Open == std::string::npos)
        return "<absent>";
    const std::size_t Close = Request.find('>', Open);
    // An empty element written as <Name/> is present with no text. It must differ from "<absent>",
    // because leaving a field out and sending it blank mean different things to the tests.
    if (Request[Close - 1] == '/')
        return "";
    // The text runs from just after the opening tag to the closing one. For <Points>3</Points>
    // Close is 7 and the closing tag starts at 9, so one character is taken. Entities stay as
    // sent, so expected values are written escaped.
    return Request.substr(Close + 1, Request.find("</" + Name + ">", Close) - Close - 1);
}

class CaptureAppender : public TLogAppender {
public:
    // Takes events of every level. The name is also the key with which the tests unregister the
    // appender.
    CaptureAppender() : TLogAppender("IdentityCapture", llAll) {}
    void AppendEvent(const TLogEvent& AEvent) override {
        // Events may be logged from more than one thread; the lock keeps simultaneous additions
        // from damaging the list.
        std::lock_guard Guard(FLock);
        Lines.push_back(AEvent.Message);
    }
    std::vector<std::string> Lines;

private:
    std::mutex FLock;
};

class ISRemoteClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sent.clear();
        // A script with one harmless answer, so a test that makes an unplanned call still finds a
        // reply at the front of the queue.
        Replies = {Response("Nothing")};
        ReplyCode = 200;
        SetHttpPostImpl(&ScriptedTransport);
        InitializeIdentityModule();
        // A loopback address, for which plain http brings no warning, as the test of the address
        // warnings shows.
        SetIdentityServiceURL("http://127.0.0.1:8081/?cls=soap");
        Client.SessionId = "Sess-0123456789";
    }
    void TearDown() override {
        FinalizeIdentityModule();
        // The transport and the limits are global. The real transport and the default limits go
        // back in place here, so that a test may change either without tidying up itself.
        SetHttpPostImpl(&HTTPClient_PostCurl);
        SetIdentityServiceLimits({});
    }

    idtest::TFakeUTCClock Clock;
    TISRemoteClient Client;
};

TEST_F(ISRemoteClientTest, EveryOperationSendsItsCallAndRaisesItsFaultText) {
    using TCall = std::function<void(TISRemoteClient&)>;
    struct TCase {
        const char* Action;
        // Whether the request must carry the client's session. Operations used before sign-in,
        // such as ResetPassword and CreateNewUser, must go out without it.
        bool Session;
        std::string Error; // the error text for the fault "boom" (empty: no error)
        TCall Call;
    };
    // The cases share these objects, and some pass them as the account to fill. Since every reply
    // is a fault, they must come through unchanged: the UpdateUser request is later checked for
    // "U-7", after two calls that could have overwritten the id.
    TOwned<TISUserAccount> Account = New<TISUserAccount>();
    Account->UserID = "U-7";
    Account->AccountID = "A-7";
    Account->Username = "ann";
    Account->Password = "plain pw";
    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Org->AccountID = "A-7";
    // The angle brackets check that text is escaped on its way into the request.
    Org->AccountName = "Demo <Org>";
    std::map<std::string, std::string> Requests;
    std::string Out;
    auto Accounts = [](TISRemoteClient& C) -> TISUserAccountsClient& { return C.UserAccounts(); };
    // One row per operation. Most put a text of their own before the fault's; the group changes
    // pass the fault text on bare, and AddIDSEvent names the event instead of the fault. The four
    // rows with an empty error swallow the fault, and the three about spaces return false.
    const TCase Cases[] = {
        {"TestConnection", false, "Failed to check connection: boom", [](auto& C) { C.CheckConnection(); }},
        {"ResetPassword", false, "Failed to reset password: boom",
         [&](auto& C) { Accounts(C).ResetPassword("ann", Out); }},
        {"UpdatePassword", true, "Failed to change password: boom",
         [&](auto& C) { Accounts(C).ChangePassword("new"); }},
        {"QueryFullUserDetails", true, "Failed to retrieve user: boom",
         [&](auto& C) { Accounts(C).QueryFullUserDetails("U-1", *Account, false); }},
        {"GetUserInfo", true, "Failed to get user account: boom",
         [&](auto& C) { Accounts(C).GetUserAccount(*Account, false); }},
        {"GetAccountInfo", true, "Failed to get org account: boom",
         [&](auto& C) { Accounts(C).GetOrgAccount(*Org, false); }},
        {"CreateNewUser", false, "Failed to create user account: boom",
         [&](auto& C) { Accounts(C).CreateUserAccount(*Account); }},
        {"AddUser", true, "Failed to create user account: boom",
         [&](auto& C) { Accounts(C).AddUserAccount(*Account, Out); }},
        {"UpdateUser", true, "Failed to update user account: boom",
         [&](auto& C) { Accounts(C).UpdateUserAccount(*Account); }},
        {"ActivateUser", true, "Failed to activate user account: boom",
         [&](auto& C) { Accounts(C).ActivateUserAccount("U-1", "pw", "msg", "pic"); }},
        {"DeactivateUser", true, "Failed to deactivate user account: boom",
         [&](auto& C) { Accounts(C).DeactivateUserAccount("U-1"); }},
        {"DeleteUser", true, "Failed to delete user account: boom",
         [&](auto& C) { Accounts(C).DeleteUserAccount("U-1"); }},
        {"LogoutUser", true, "Failed to logout user account: boom",
         [&](auto& C) { Accounts(C).LogoutUserAccount("U-1"); }},
        {"UpdateAccount", true, "Failed to update organisation account: boom",
         [&](auto& C) { Accounts(C).UpdateOrgAccount(*Org); }},
        {"GainReputationPoints", true, "Failed to gain reputation points: boom",
         [&](auto& C) { Accounts(C).GainReputationPoints("A-1", 3); }},
        {"SpendReputationPoints", true, "Failed to spend reputation points: boom",
         [&](auto& C) { Accounts(C).SpendReputationPoints("A-1", 3); }},
        {"GainReputationPointsForUser", true, "Failed to gain reputation points: boom",
         [&](auto& C) { Accounts(C).GainReputationPointsForUser("U-1", 3); }},
        {"SpendReputationPointsForUser", true, "Failed to spend reputation points: boom",
         [&](auto& C) { Accounts(C).SpendReputationPointsForUser("U-1", 3); }},
        {"CreateGroup", true, "boom", [&](auto& C) { Accounts(C).CreateGroup("g", Out); }},
        {"DeleteGroup", true, "boom", [&](auto& C) { Accounts(C).DeleteGroup("G-1"); }},
        {"UpdateGroup", true, "boom", [&](auto& C) { Accounts(C).UpdateGroup("G-1", "g"); }},
        {"AddUsersToGroup", true, "boom", [&](auto& C) { Accounts(C).AddUsersToGroup("G-1", "U-1,U-2"); }},
        {"RemoveUsersFromGroup", true, "boom", [&](auto& C) { Accounts(C).RemoveUsersFromGroup("G-1", "U-1"); }},
        {"AddUserToGroups", true, "boom", [&](auto& C) { Accounts(C).AddUserToGroups("U-1", "G-1,G-2"); }},
        {"RemoveUserFromGroups", true, "boom", [&](auto& C) { Accounts(C).RemoveUserFromGroups("U-1", "G-1"); }},
        {"QueryGroupDetails", true, "QueryGroups Failed: boom",
         [&](auto& C) { Accounts(C).QueryGroups(std::string_view("A-1")); }},
        {"QueryUsersDetails", true, "QueryUsersDetails Failed: boom",
         [&](auto& C) { Accounts(C).QueryUsers("*", "A-1", 5, false); }},
        {"QueryAccountDetails", true, "QueryAccountDetails Failed: boom",
         [&](auto& C) {
             // A list of ids leads to the same kind of batch query as the users, but without a
             // bound; the argument table below expects BatchSize 0 for it.
             TStringList Ids;
             Ids.Add("A-9");
             Accounts(C).QueryOrganisations(Ids);
         }},
        {"GetUserIDBySession", true, "Failed to get user Id: boom",
         [&](auto& C) { C.UserSessions().GetUserIDBySession(true); }},
        {"AddIDSEvent", true, "Failed to register event: Opened",
         [&](auto& C) { C.UserSessions().DoAddISEvent("Opened"); }},
        {"Logout", true, "", [&](auto& C) { C.UserSessions().Logout(); }},
        {"GetUserSpaces", true, "",
         [&](auto& C) {
             TOwned<TISSpaces> Spaces = New<TISSpaces>();
             EXPECT_FALSE(C.UserSpaces().GetUserSpaces(*Spaces));
         }},
        {"GetSpace", false, "",
         [&](auto& C) {
             // GetSpace goes out without the session while GetSpaceByDomain sends it, so the two
             // rows differ in their second column.
             TOwned<TISSpace> Space = New<TISSpace>();
             EXPECT_FALSE(C.UserSpaces().GetSpace("SP-1", *Space));
         }},
        {"GetSpaceByDomain", true, "",
         [&](auto& C) {
             TOwned<TISSpace> Space = New<TISSpace>();
             EXPECT_FALSE(C.UserSpaces().GetSpaceByDomain("demo.example", *Space));
         }},
    };
    // Three different values, so that the wrong limit in the wrong place would show: the read
    // time-out of each post must be the second one, 1500.
    SetIdentityServiceLimits({1000, 1500, 700});
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Action);
        Sent.clear();
        Replies = {Fault("boom", "500")};
        try {
            Case.Call(Client);
            // Reached when nothing was thrown, which is right just for rows with an empty error. A
            // throw from such a row fails in the handler, where its text cannot equal "".
            EXPECT_EQ(Case.Error, "") << "no error raised";
        } catch (const EYRQException& E) {
            EXPECT_EQ(E.what(), Case.Error);
            EXPECT_EQ(E.ErrorCode(), 0);
            EXPECT_EQ(E.LogLevel(), llError);
        }
        ASSERT_EQ(Sent.size(), 1u);
        // Kept by operation name for the argument checks after the loop, as Sent is cleared for
        // each case.
        Requests[Case.Action] = Sent[0].Request;
        EXPECT_EQ(Sent[0].SoapAction, Case.Action);
        EXPECT_EQ(ElementText(Sent[0].Request, "APIVersion"), "3.0");
        EXPECT_EQ(ElementText(Sent[0].Request, "SessionID"), Case.Session ? "Sess-0123456789" : "<absent>");
        // Within the service's time-out; a read may go again when a kept connection broke, a
        // change never.
        const std::string_view Action = Case.Action;
        EXPECT_EQ(Sent[0].ReadTimeout, 1500);
        // The expectation follows from the name alone: QueryGroupDetails may be repeated,
        // GainReputationPoints may not. A new operation that reads must start with Get or Query to
        // fit this rule.
        EXPECT_EQ(Sent[0].Repeatable,
                  Action.starts_with("Get") || Action.starts_with("Query") || Action == "TestConnection");
    }
    // Every call above failed, so not one of the four caches may hold anything.
    EXPECT_EQ(SessionsCache().Count() + UserCache().Count() + OrgCache().Count() + SpaceCache().Count(), 0);

    // The arguments as the table of operations passes them.
    struct TArgument {
        // Must match an Action of the table above. A name not found there gives an empty request,
        // in which each element reads as "<absent>".
        const char* Action;
        const char* Element;
        const char* Text;
    };
    // The absences matter as much as the values. CreateNewUser sends a blank UserId though the
    // account holds "U-7", and UpdateUser leaves the password out though the account has one.
    const TArgument Arguments[] = {
        {"ResetPassword", "Username", "ann"},
        {"UpdatePassword", "NewPassword", "new"},
        {"QueryFullUserDetails", "UserID", "U-1"},
        {"CreateNewUser", "Password", "plain pw"},
        {"CreateNewUser", "UserId", ""},
        {"CreateNewUser", "AccountId", "A-7"},
        {"AddUser", "UserName", "ann"},
        {"AddUser", "Password", "plain pw"},
        {"UpdateUser", "UserId", "U-7"},
        {"UpdateUser", "Password", "<absent>"},
        {"ActivateUser", "NewPassword", "pw"},
        {"ActivateUser", "ProfilePicture", "pic"},
        {"DeactivateUser", "UserID", "U-1"},
        {"UpdateAccount", "AccountName", "Demo &lt;Org&gt;"},
        {"GainReputationPoints", "AccountID", "A-1"},
        {"GainReputationPoints", "Points", "3"},
        {"SpendReputationPointsForUser", "UserID", "U-1"},
        {"CreateGroup", "GroupName", "g"},
        {"AddUsersToGroup", "UserIds", "U-1,U-2"},
        {"AddUserToGroups", "GroupIds", "G-1,G-2"},
        {"QueryGroupDetails", "OrganisationGUID", "A-1"},
        {"QueryUsersDetails", "BatchSize", "5"},
        {"QueryAccountDetails", "BatchSize", "0"},
        {"AddIDSEvent", "EventKind", "Opened"},
        {"GetSpace", "SpaceID", "SP-1"},
        {"GetSpaceByDomain", "Domain", "demo.example"},
    };
    for (const TArgument& A : Arguments)
        EXPECT_EQ(ElementText(Requests[A.Action], A.Element), A.Text) << A.Action << " " << A.Element;
    // The record type depends on the password: an account that has one is sent as IDS_CreateUser.
    // A later test shows the plain type for an account without.
    EXPECT_NE(Requests["AddUser"].find("<User xsi:type=\"IDS_CreateUser\""), std::string::npos) << "with its password";
    EXPECT_EQ(Requests["ActivateUser"].find("msg"), std::string::npos) << "the custom message is not sent";
    EXPECT_EQ(Requests["UpdateAccount"].find("<item>"), std::string::npos) << "no groups, no users";
}

TEST_F(ISRemoteClientTest, SignInSendsTheDigestAndMapsItsFaults) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Replies = {Response("Login", LoginResult("NEW-1"))};
    Client.UserSessions().Login("ann", "demo", *User, false);
    ASSERT_EQ(Sent.size(), 1u);
    // The password leaves the client as its MD5 digest, and SecureLogin tells the service so.
    EXPECT_EQ(ElementText(Sent[0].Request, "Password"), String_MD5Digest("demo"));
    EXPECT_EQ(ElementText(Sent[0].Request, "SecureLogin"), "true");
    EXPECT_EQ(ElementText(Sent[0].Request, "SessionID"), "<absent>");
    EXPECT_EQ(User->SessionID, "NEW-1");
    EXPECT_EQ(User->Username, "ann");
    // The reply said true, but the flag in the sign-in result is not carried over to the account.
    EXPECT_EQ(User->PasswordExpired, 0);
    EXPECT_EQ(SessionsCache().Count(), 1);

    // With true as the last argument the password goes out exactly as given. Digesting it a second
    // time would send something the service cannot match.
    Client.UserSessions().Login("ann", "fe9d483299598c8a8a7727714d57daa4", *User, true);
    EXPECT_EQ(ElementText(Sent[1].Request, "Password"), "fe9d483299598c8a8a7727714d57daa4");

    struct TCase {
        std::string Code;
        bool ClientError;
    };
    // Which handler runs is the check here. Codes 401 and 404 are the user's mistake and stay at
    // debug level; 500 and a missing code are errors of the service. The client handler must stand
    // first, or the general one would take its cases.
    for (const TCase& Case : {TCase{"401", true}, TCase{"404", true}, TCase{"500", false}, TCase{"", false}}) {
        Replies = {Fault("Invalid user name or password.", Case.Code)};
        try {
            Client.UserSessions().Login("ann", "wrong", *User, false);
            FAIL();
        } catch (const EYRQClientException& E) {
            EXPECT_TRUE(Case.ClientError) << Case.Code;
            // The service's text reaches the user as it is, with no "Failed to" in front, unlike
            // the other operations.
            EXPECT_STREQ(E.what(), "Invalid user name or password.");
            EXPECT_EQ(E.ErrorCode(), -1);
            EXPECT_EQ(E.LogLevel(), llDebug);
        } catch (const EYRQException& E) {
            EXPECT_FALSE(Case.ClientError) << Case.Code;
            EXPECT_STREQ(E.what(), "Invalid user name or password.");
            EXPECT_EQ(E.LogLevel(), llError);
        }
    }

    // An answer without a session is a failed sign-in, cached nowhere.
    SessionsCache().Clear();
    // Two ways to lack a session: no LoginResult at all, and a result whose SessionId is blank.
    // Both must end in the same error.
    for (const std::string& Empty : {Response("Login"), Response("Login", LoginResult(""))}) {
        Replies = {Empty};
        try {
            Client.UserSessions().Login("ann", "demo", *User, false);
            FAIL();
        } catch (const EYRQException& E) {
            EXPECT_STREQ(E.what(), "Sign in failed!");
        }
        EXPECT_EQ(SessionsCache().Count(), 0);
    }
}

TEST_F(ISRemoteClientTest, SessionsAreValidatedByTheServiceThenFromTheCache) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // The record has neither UserName nor FullName but does carry a password, to check both
    // fall-backs and the removal in one answer.
    Replies = {Response("GetSessionInfo", LoginResult("SESS-0123456789", "IDS_CreateUser",
                                                      WireUser("U-1", "<FirstName>Ann</FirstName><LastName>Lee"
                                                                      "</LastName><Email>ann@x.test</Email>"
                                                                      "<Password>pw</Password>")))};
    Client.ValidateSession("sess-0123456789", false, *User);
    // Differs in letter case from the first call and must be served from the cache. The fields
    // checked below are therefore those of the cached copy, which is where the password has to be
    // missing.
    Client.ValidateSession("Sess-0123456789", false, *User);
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(ElementText(Sent[0].Request, "SessionID"), "sess-0123456789");
    EXPECT_EQ(User->UserID, "U-1");
    EXPECT_EQ(User->Username, "ann@x.test") << "no user name: the e-mail address";
    EXPECT_EQ(User->FullName, "Ann Lee") << "no full name: first and last names";
    EXPECT_EQ(User->Password, "");

    struct TCase {
        std::string Code;
        bool ClientError;
    };
    // Code 402 counts as the caller's problem, an ended session, and 500 as the service's. The
    // text is the same for both; the exception class and the log level tell them apart.
    for (const TCase& Case : {TCase{"402", true}, TCase{"500", false}}) {
        Replies = {Fault("Session expired", Case.Code)};
        try {
            Client.ValidateSession("other-session", false, *User);
            FAIL();
        } catch (const EYRQClientException& E) {
            EXPECT_TRUE(Case.ClientError);
            EXPECT_STREQ(E.what(), "Failed to get session: Session expired");
            EXPECT_EQ(E.LogLevel(), llDebug);
        } catch (const EYRQException& E) {
            EXPECT_FALSE(Case.ClientError);
            EXPECT_STREQ(E.what(), "Failed to get session: Session expired");
        }
    }
    // The one entry is that of the first validation; the two failures added none.
    EXPECT_EQ(SessionsCache().Count(), 1);
}

TEST_F(ISRemoteClientTest, BrokenRepliesGiveClearErrorsAndCacheNothing) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    // 200 characters end the text before the session id, with elements still open, as when a
    // connection breaks in the middle of a reply.
    const std::string Truncated = Response("GetSessionInfo", LoginResult("S-1")).substr(0, 200);
    struct TCase {
        std::string Reply;
        std::int32_t Code;
    };
    // Covers a cut reply, plain text, an HTML page with a gateway's status, a fault with an empty
    // text and an empty body. Each must surface as EYRQException, so that callers have one type to
    // handle.
    const TCase Cases[] = {
        {Truncated, 200},
        {"not a SOAP envelope", 200},
        {"<html><body>Bad gateway</body></html>", 502},
        {Envelope("<SOAP-ENV:Fault><faultstring></faultstring></SOAP-ENV:Fault>"), 500},
        {"", 200},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Reply);
        Replies = {Case.Reply};
        ReplyCode = Case.Code;
        EXPECT_THROW(Client.ValidateSession("S-1", false, *User), EYRQException);
    }
    ReplyCode = 200;

    // A fault without detail or code is an error at llError; an unexpected element order, extra
    // elements and a User of unknown type are read as far as they match.
    Replies = {Envelope("<SOAP-ENV:Fault><faultstring>no detail</faultstring></SOAP-ENV:Fault>")};
    // Faults come with HTTP status 500 in SOAP 1.1. The body must still be read, or the text "no
    // detail" would be lost.
    ReplyCode = 500;
    try {
        Client.ValidateSession("S-1", false, *User);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "Failed to get session: no detail");
    }
    ReplyCode = 200;
    EXPECT_EQ(SessionsCache().Count(), 0);

    Replies = {Response("GetSessionInfo", "<Extra>x</Extra><LoginResult><User xsi:type=\"IDS_Unknown\">" +
                                              WireUser("U-5", "<Surprise>1</Surprise>") +
                                              "</User><SessionId>S-2</SessionId></LoginResult>")};
    Client.ValidateSession("S-2", false, *User);
    // The user's fields were read although the type name is unknown and the session id comes after
    // the user, so neither the type nor the order decides.
    EXPECT_EQ(User->UserID, "U-5");

    // An answer for another session is refused and cached nowhere.
    Replies = {Response("GetSessionInfo", LoginResult("S-OTHER"))};
    EXPECT_THROW(Client.ValidateSession("S-3", false, *User), EYRQException);
    // The entry counted is "S-2" from the call before. The refused answer left nothing, neither
    // under "S-3" nor under "S-OTHER".
    EXPECT_EQ(SessionsCache().Count(), 1);
}

TEST_F(ISRemoteClientTest, PagedQueriesFollowTheLocatorWithinBounds) {
    // BatchSize 10: the first page's locator "4" asks for 6 more.
    Replies = {UsersPage(false, "4", 0, 4), UsersPage(true, "10", 4, 6)};
    TOwned<TISUserAccounts> Users = Client.UserAccounts().QueryUsers("*", "A-1", 10, false);
    ASSERT_EQ(Sent.size(), 2u);
    EXPECT_EQ(ElementText(Sent[0].Request, "BatchSize"), "10");
    // The second page asks for no more than is still missing: 10 wanted less 4 delivered. Together
    // the pages give the 10 records counted below.
    EXPECT_EQ(ElementText(Sent[1].Request, "BatchSize"), "6");
    EXPECT_EQ(ElementText(Sent[1].Request, "RecordLocator"), "4");
    EXPECT_EQ(Users->Count(), 10);

    // A locator that is not a number, negative or huge asks for the whole batch again.
    for (const char* Locator : {"page-two", "-5", "99999999999999999999"}) {
        Sent.clear();
        Replies = {UsersPage(false, Locator, 0, 2), UsersPage(true, "", 2, 1)};
        EXPECT_EQ(Client.UserAccounts().QueryUsers("*", "", 10, false)->Count(), 3) << Locator;
        ASSERT_EQ(Sent.size(), 2u);
        EXPECT_EQ(ElementText(Sent[1].Request, "BatchSize"), "10") << Locator;
    }

    // The query stops once the records asked for arrived, whatever Done says.
    Sent.clear();
    // The single reply would be repeated for a second call, so a client that trusted Done here
    // would show up as a second post.
    Replies = {UsersPage(false, "3", 0, 3)};
    EXPECT_EQ(Client.UserAccounts().QueryUsers("*", "", 3, false)->Count(), 3);
    EXPECT_EQ(Sent.size(), 1u);

    // BatchSize 0 pages until Done or an empty page.
    Sent.clear();
    // The third page is empty and still not Done, which ends the query: 2 + 2 + 0 records in three
    // calls. Without this stop, a service that never says Done would keep the client asking.
    Replies = {UsersPage(false, "a", 0, 2), UsersPage(false, "b", 2, 2), UsersPage(false, "c", 4, 0)};
    TStringList Ids;
    Ids.Add("U-0");
    EXPECT_EQ(Client.UserAccounts().QueryUsers(Ids, true)->Count(), 4);
    EXPECT_EQ(Sent.size(), 3u);
    // An unbounded query stays unbounded on its later pages; no remainder is worked out.
    EXPECT_EQ(ElementText(Sent[2].Request, "BatchSize"), "0");
}

TEST_F(ISRemoteClientTest, APagedQueryThatNeverEndsFailsInsteadOfAnsweringPart) {
    TStringList Ids;
    Ids.Add("U-0");
    // The one reply is given again and again, so the second page brings the same locator as the
    // first. Following it would lead to the same page for ever, and the query fails after two
    // calls.
    Replies = {UsersPage(false, "same", 0, 1)};
    try {
        Client.UserAccounts().QueryUsers(Ids, true);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "QueryUsersDetails Failed: the service repeated a record locator");
    }
    EXPECT_EQ(Sent.size(), 2u);
    // Records had arrived by then, but a failed query must not leave part of its answer in the
    // cache.
    EXPECT_EQ(UserCache().Count(), 0);

    // Always a new locator: the query gives up after 1000 pages.
    Sent.clear();
    // Static, because the lambda below has to convert to a plain function pointer and so cannot
    // capture anything.
    static int Counter = 0;
    SetHttpPostImpl([](const std::string&, const std::string& SoapAction, TSoapSSLVersion, std::string&,
                       std::string& Status, std::string& Reply, const std::string& Request) -> std::int32_t {
        const THttpCallOptions* Options = THttpCallScope::Current();
        Sent.push_back({SoapAction, Request, Options ? Options->ReadTimeout : 0, Options && Options->Repeatable});
        ++Counter;
        // Each page has a locator not seen before and one new user. Neither the check for repeats
        // nor the empty page can stop this query, which leaves the page limit.
        Reply = UsersPage(false, "L" + std::to_string(Counter), Counter, 1);
        Status = "HTTP/1.1 200";
        return 200;
    });
    try {
        Client.UserAccounts().QueryUsers(Ids, true);
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_STREQ(E.what(), "QueryUsersDetails Failed: the service sent more than 1000 pages");
    }
    // The limit is checked before another request goes out: 1000 pages are fetched and a 1001st is
    // not asked for.
    EXPECT_EQ(Sent.size(), 1000u);
    EXPECT_EQ(UserCache().Count(), 0);
}

TEST_F(ISRemoteClientTest, QueryTextsBuildTheFilterOrMakeNoCall) {
    // An empty text, an unknown field name and a field without ids select nobody. They give an
    // empty list without a call, since an empty filter sent to the service might be taken to mean
    // every user.
    for (const char* Text : {"", "Name=ann", "UserIds="}) {
        EXPECT_EQ(Client.UserAccounts().QueryUsers(Text, "A-1", 5, false)->Count(), 0);
        EXPECT_TRUE(Sent.empty()) << Text;
    }
    Replies = {UsersPage(true, "", 0, 1)};
    // Entries are separated by bars and named without regard to case, so "email" fills EMail. An
    // unquoted value ends at the blank, which is why "Ann Lee" is sent as "Ann". The quoted entry
    // gives one item per id.
    Client.UserAccounts().QueryUsers("FullName=Ann Lee|email=<b>@x.test|\"UserIds=U-1,U-2\"", "A-1", 5, true);
    ASSERT_EQ(Sent.size(), 1u);
    const std::string& Request = Sent[0].Request;
    EXPECT_EQ(ElementText(Request, "FullName"), "Ann");
    EXPECT_EQ(ElementText(Request, "EMail"), "&lt;b&gt;@x.test");
    EXPECT_EQ(ElementText(Request, "AccountId"), "A-1");
    EXPECT_EQ(ElementText(Request, "Exact"), "true");
    EXPECT_NE(Request.find("<item>U-1</item>"), std::string::npos);
    EXPECT_NE(Request.find("<item>U-2</item>"), std::string::npos);

    // Exact as the caller gave it; a nil Boolean is left out, for the service's default.
    const std::pair<std::uint8_t, const char*> Exacts[] = {{0, "false"}, {1, "true"}, {NilBoolean, "<absent>"}};
    for (const auto& [Exact, Text] : Exacts) {
        Sent.clear();
        // The Boolean is passed as a byte because it has three states: 0, 1 and the nil value.
        Client.UserAccounts().QueryUsers("UserName=ann", "", 5, Exact);
        ASSERT_EQ(Sent.size(), 1u);
        EXPECT_EQ(ElementText(Sent[0].Request, "Exact"), Text) << int(Exact);
    }
}

TEST_F(ISRemoteClientTest, AnAccountWithoutAPasswordIsAddedAsAPlainUser) {
    // An empty password and the nil string both mean that there is none. The nil string in
    // particular must not be sent as if it were text.
    for (const std::string_view Password : {std::string_view(), NilString}) {
        TOwned<TISUserAccount> Account = New<TISUserAccount>();
        Account->Username = "ann";
        Account->Password = Password;
        Sent.clear();
        Replies = {Response("AddUser", "<AddUserGUID>U-9</AddUserGUID>")};
        std::string Id;
        EXPECT_TRUE(Client.UserAccounts().AddUserAccount(*Account, Id));
        EXPECT_EQ(Id, "U-9");
        ASSERT_EQ(Sent.size(), 1u);
        // Without a password the record goes out as IDS_User and has no Password element at all,
        // not even an empty one.
        EXPECT_NE(Sent[0].Request.find("<User xsi:type=\"IDS_User\""), std::string::npos) << Sent[0].Request;
        EXPECT_EQ(ElementText(Sent[0].Request, "Password"), "<absent>");
    }
}

TEST_F(ISRemoteClientTest, CachesChangeOnlyAfterTheServiceAcceptedAnUpdate) {
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Replies = {Response("GetSessionInfo", LoginResult("S-1"))};
    Client.ValidateSession("S-1", false, *User);
    // Puts the user's record beside the session, so that both caches have something to lose. Its
    // full name is still empty, which tells the old copy from the changed one later.
    Client.UpdateUser(*User);
    ASSERT_EQ(SessionsCache().Count(), 1);

    User->Password = "new secret";
    User->FullName = "Changed";
    Replies = {Fault("refused", "403")};
    // The service refuses first and the caches are left alone: the session stays, and the cached
    // record keeps its old name although the caller's account already has the new one.
    EXPECT_THROW(Client.UserAccounts().UpdateUserAccount(*User), EYRQException);
    EXPECT_EQ(SessionsCache().Count(), 1);
    TOwned<TISUserAccount> Cached = New<TISUserAccount>();
    ASSERT_TRUE(UserCache().GetObject("U-1", *Cached));
    EXPECT_EQ(Cached->FullName, "");
    // The new password in the account is not part of an update; changing it is an operation of its
    // own.
    EXPECT_EQ(ElementText(Sent.back().Request, "Password"), "<absent>");

    Replies = {Response("UpdateUser")};
    Client.UserAccounts().UpdateUserAccount(*User);
    // On success the entries are dropped, not rewritten, so the next read fetches what the service
    // really stored.
    EXPECT_EQ(SessionsCache().Count(), 0);
    EXPECT_EQ(UserCache().Count(), 0);

    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Org->AccountID = "A-1";
    // The same pair of checks for an organisation: the refused update keeps the entry, the
    // accepted one removes it.
    Client.UpdateOrganisation(*Org);
    Replies = {Fault("refused", "403")};
    EXPECT_THROW(Client.UserAccounts().UpdateOrgAccount(*Org), EYRQException);
    EXPECT_EQ(OrgCache().Count(), 1);
    Replies = {Response("UpdateAccount")};
    Client.UserAccounts().UpdateOrgAccount(*Org);
    EXPECT_EQ(OrgCache().Count(), 0);
}

TEST_F(ISRemoteClientTest, SpacesAndAccountsAreMappedFromTheirWireRecords) {
    // Covers nested record lists, an escaped ampersand and a letter outside ASCII, which must come
    // through as the same UTF-8 bytes.
    Replies = {Response("GetUserSpaces",
                        "<Spaces xsi:type=\"IDS_Spaces\"><Records><item><SpaceID>SP-1</SpaceID><Name>Zoë &amp; co"
                        "</Name><IsPublic>false</IsPublic><Tools><Records><item><ToolID>T-1</ToolID><Order>2</Order>"
                        "<IsFooterItem>true</IsFooterItem></item></Records></Tools></item></Records></Spaces>")};
    TOwned<TISSpaces> Spaces = New<TISSpaces>();
    ASSERT_TRUE(Client.UserSpaces().GetUserSpaces(*Spaces));
    ASSERT_EQ(Spaces->Count(), 1);
    EXPECT_EQ(Spaces->Items(0)->Name, "Zoë & co");
    EXPECT_EQ(Spaces->Items(0)->IsPublic, 0);
    ASSERT_EQ(Spaces->Items(0)->Tools->Count(), 1);
    EXPECT_EQ(Spaces->Items(0)->Tools->Items(0)->Order, 2);
    // Spaces that arrive as a list are cached as well, as those fetched singly are.
    EXPECT_EQ(SpaceCache().Count(), 1);

    Replies = {Response("GetAccountInfo",
                        "<AccountDetails><AccountId>A-1</AccountId><AccountName>Demo</AccountName><Users><Records>"
                        "<item>" +
                            WireUser("U-1") + "</item><item>" + WireUser("U-2") +
                            "</item></Records></Users></AccountDetails>")};
    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Client.UserAccounts().GetOrgAccount(*Org, false);
    EXPECT_EQ(Org->AccountName, "Demo");
    // The organisation brings its users as a nested list, which is mapped to accounts in the order
    // of the reply.
    ASSERT_EQ(Org->UserAccounts->Count(), 2);
    EXPECT_EQ(Org->UserAccounts->Items(1)->UserID, "U-2");

    Replies = {Response("CreateGroup", "<NewGUID>G-9</NewGUID>")};
    std::string GroupId;
    EXPECT_TRUE(Client.UserAccounts().CreateGroup("Buyers", GroupId));
    // The id comes from the reply's NewGUID element, while the Boolean reports the success.
    EXPECT_EQ(GroupId, "G-9");
    Replies = {Response("GainReputationPoints", "<CurrentPoints>42</CurrentPoints>")};
    // 42 is the total reported by the service, not the 2 points passed in.
    EXPECT_EQ(Client.UserAccounts().GainReputationPoints("A-1", 2), 42);
}

// Over the real HTTP client against a loopback peer that records every request.
struct ISRemoteClientOverHttp : ISRemoteClientTest {
    void SetUp() override {
        // The base set-up installs the scripted transport, so the real one has to be set after it.
        // Its loopback address is replaced by the peer's in each test.
        ISRemoteClientTest::SetUp();
        SetHttpPostImpl(&HTTPClient_PostCurl);
    }
    // Waits until the peer has closed Count connections (so a request does not race the close).
    static void WaitClosed(const testing::TLoopbackHttpServer& Peer, int Count) {
        // Polls for at most 500 times 2 ms, about a second, and then returns in either case; a
        // peer that did not close shows up in the checks of the test.
        for (int i = 0; i < 500 && Peer.Closed() < Count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// The service ends each kept connection after its answer: every next call finds a new one.
TEST_F(ISRemoteClientOverHttp, AServiceThatClosesKeptConnectionsIsReachedAgain) {
    testing::TLoopbackHttpServer Peer([](const testing::TReceivedRequest&) {
        return testing::TLoopbackHttpServer::Closing(
            testing::TLoopbackHttpServer::Reply(200, Response("GetSessionInfo", LoginResult("S-1"))));
    });
    SetIdentityServiceURL(Peer.Url("/?cls=soap"));
    for (int i = 0; i < 3; ++i) {
        // Round i needs the i connections before it closed; the first waits for none. Otherwise a
        // request could go out on a connection just being closed.
        WaitClosed(Peer, i);
        TOwned<TISUserAccount> User = New<TISUserAccount>();
        // Validation is forced, since the cached session would answer rounds two and three without
        // a request.
        Client.ValidateSession("S-1", true, *User);
        EXPECT_EQ(User->UserID, "U-1");
    }
    EXPECT_EQ(Peer.Requests().size(), 3u);
    // Three requests over three connections show that no closed connection was used again and that
    // no request was sent twice.
    EXPECT_EQ(Peer.Connections(), 3);
}

// The service drops the kept connection of the second sign-in after receiving it, unanswered:
// the sign-in is not sent again (the service may have signed the user in), it fails with the
// plain "not available" message while the log keeps the SOAP client's connection error and the
// address, and the breaker then fails the next call at once, alike.
TEST_F(ISRemoteClientOverHttp, ASignInIsNeverSentTwice) {
    // Atomic, as the peer may run its handler on threads other than the test's.
    std::atomic<int> Received{0};
    testing::TLoopbackHttpServer Peer([&](const testing::TReceivedRequest&) {
        // Only the second request is dropped. A third would be answered normally, so the failure
        // of the third call proves that it never reached the peer.
        return ++Received == 2 ? testing::TLoopbackHttpServer::Closing("")
                               : testing::TLoopbackHttpServer::Reply(200, Response("Login", LoginResult("S-1")));
    });
    SetIdentityServiceURL(Peer.Url("/?cls=soap"));
    // The text expected in the log, including the address, which the exception's message must not
    // reveal to the user.
    const std::string Unreachable = "SOAP error in Login : unable to connect to server " + Peer.Url("/?cls=soap");
    TOwned<TISUserAccount> User = New<TISUserAccount>();
    Client.UserSessions().Login("ann", "demo", *User, false);
    EXPECT_EQ(User->SessionID, "S-1");
    auto Capture = std::make_shared<CaptureAppender>();
    Logger().Appenders().RegisterAppender(Capture);
    for (int Call = 2; Call <= 3; ++Call) {
        // Emptied before each call, so that the connection error has to be logged again for the
        // third one and is not found among the lines of the second.
        Capture->Lines.clear();
        try {
            Client.UserSessions().Login("ann", "demo", *User, false);
            ADD_FAILURE() << "signed in";
        } catch (const EYRQException& E) {
            EXPECT_STREQ(E.what(), "The identity service is not available.");
            EXPECT_EQ(E.UserMessage(), "");
        }
        // Two requests after both calls: the dropped sign-in was not repeated, and the open
        // breaker held back the next.
        EXPECT_EQ(Peer.Requests().size(), 2u) << "call " << Call;
        EXPECT_TRUE(std::any_of(Capture->Lines.begin(), Capture->Lines.end(),
                                [&](const std::string& Line) { return Line.find(Unreachable) != std::string::npos; }))
            << "call " << Call << ": the log lacks the connection error";
    }
    // The logger is global and would keep feeding this appender after the test.
    Logger().Appenders().UnRegisterAppender("IdentityCapture");
    EXPECT_TRUE(IdentityServiceBreaker().IsOpen());
}

TEST_F(ISRemoteClientTest, APlainHttpAddressOfAnotherHostIsWarnedAboutOnce) {
    auto Capture = std::make_shared<CaptureAppender>();
    Logger().Appenders().RegisterAppender(Capture);
    struct TCase {
        const char* URL;
        bool Warned;
    };
    // The scheme is matched without case, and a user name and port in front of or behind the host
    // do not hide it. The loopback host counts in all three spellings: address, name and IPv6. An
    // https address brings no warning whatever the host.
    for (const TCase& Case :
         {TCase{"http://identity.example.test/?cls=soap", true}, TCase{"HTTP://user:pw@10.1.2.3:8081/?cls=soap", true},
          TCase{"https://identity.example.test/?cls=soap", false}, TCase{"http://127.0.0.1:8081/?cls=soap", false},
          TCase{"http://localhost/?cls=soap", false}, TCase{"http://[::1]:80/", false}}) {
        Capture->Lines.clear();
        SetIdentityServiceURL(Case.URL);
        // The address is kept as given, with its user name and password; it is the log line that
        // must leave them out.
        EXPECT_EQ(cISUrl, Case.URL);
        ASSERT_EQ(Capture->Lines.size(), Case.Warned ? 1u : 0u) << Case.URL;
        if (Case.Warned) {
            EXPECT_EQ(Capture->Lines[0].find("pw@"), std::string::npos) << Capture->Lines[0];
        }
    }
    Logger().Appenders().UnRegisterAppender("IdentityCapture");

    std::unique_ptr<TIdentityManagerServiceSoapIntf> Proxy = Client.CreateRemoteIntf();
    // The proxy must list the elements that carry session ids and passwords as secret. An
    // operation that sends a secret under a new name needs its element added to this list.
    for (const char* Secret : {"SessionID", "Password", "NewPassword"})
        EXPECT_NE(std::find(Proxy->SecretElements.begin(), Proxy->SecretElements.end(), Secret),
                  Proxy->SecretElements.end());
}

TEST_F(ISRemoteClientTest, TheModuleMakesRemoteClients) {
    std::unique_ptr<TISClient> Made = CreateISClient(nullptr);
    // The test sets no hook itself. SetUp's InitializeIdentityModule must have installed the
    // factory, as CreateISClient gives null without one.
    EXPECT_NE(dynamic_cast<TISRemoteClient*>(Made.get()), nullptr);
    EXPECT_EQ(ISUserAccountClass, TISUserAccount::StaticClass());
}

} // namespace
} // namespace ombrel
