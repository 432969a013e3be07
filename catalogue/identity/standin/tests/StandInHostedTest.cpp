// The identity stand-in served by ombrel-host and called through the identity proxy: sign-in
// with a digest, sessions in other letter case, idle and ended sessions, the account, group,
// user-query and space operations, every refusal with its code, an operation it does not
// keep; and start-ups refused for a bad seed or setting.

#include "StandInSuite.h"

#include <ombrel/server/HttpClient.h>
#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_TIDS_ParametersListUnit.h>
#include <ombrel/identity/_TIDS_SpaceListUnit.h>
#include <ombrel/identity/_TIDS_ToolListUnit.h>
#include <ombrel/identity/_TIDS_UserListUnit.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <memory>
#include <thread>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using ombrel::testing::THostedSuite;

// Drives the identity operations over HTTP against one served process, which the fixture starts
// once from cSeed and which the tests share. A call goes through a new SOAP proxy carrying an API
// version and a session; the test then reads the result, or the proxy's FFaultString and
// FErrorCode. Changes stay in the running host, so a test that adds users or groups removes them
// again, because others count them. Malformed bodies are posted as raw text, and the start-up
// cases run hosts of their own on bad files.
std::string Md5(const std::string& S) {
    unsigned char D[EVP_MAX_MD_SIZE];
    unsigned int Size = 0;
    EVP_Digest(S.data(), S.size(), D, &Size, EVP_md5(), nullptr);
    std::string Hex;
    for (unsigned i = 0; i < Size; ++i) {
        static constexpr char Digits[] = "0123456789abcdef";
        // High half first, in lower case, the form the seed parser demands: byte 167 gives 167 >>
        // 4 = 10, "a", then 167 & 15 = 7, "7". Sixteen bytes make 32 digits.
        Hex += Digits[D[i] >> 4];
        Hex += Digits[D[i] & 15];
    }
    return Hex;
}

// Account A: the administrator "admin" and "bob"; account B: "carol", whose name holds markup
// and letters beyond ASCII.
const std::string cSeed =
    "[Account A]\nAccountName=Alpha & Co\n[Account B]\nAccountName=Beta\n"
    "[User admin]\nUserId=UA\nAccountId=A\nPrimaryAdministrator=true\nPasswordMD5=" +
    Md5("pw-a") + "\n[User bob]\nUserId=UB\nAccountId=A\nEmail=bob@alpha.example\nPasswordMD5=" + Md5("pw-b") +
    "\n[User carol]\nUserId=UC\nAccountId=B\nFullName=<Carol> & Çelik\nPasswordMD5=" + Md5("pw-c") +
    "\n[Group G1]\nGroupName=Buyers\nAccountId=A\nMembers=UA,UB\n"
    "[Space S1]\nAccountID=A\nName=Alpha space\n[Tool T1]\nSpaceID=S1\nName=Catalogue\n";

// Sessions and edits outlive a single test here, since the host is set up per suite and not per
// test. Tests sign in for themselves instead of passing sessions on, because a session lasts only
// two idle seconds.
struct IdentityStandIn : ::testing::Test {
    // Held by pointer so that TearDownTestSuite can end the host while the test program still
    // runs, not at static destruction.
    static inline std::unique_ptr<THostedSuite> Suite;

    static void SetUpTestSuite() {
        RegisterIdentityServiceTypes();
        Suite = std::make_unique<THostedSuite>("identity-standin");
        // Both settings are small on purpose: two users to a page splits the three seeded ones
        // over two pages, and two idle seconds let a test outwait a session.
        ASSERT_TRUE(ombrel::testing::StartIdentityStandIn(*Suite, cSeed, "PageSize=2\nSessionIdleSeconds=2\n"));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    // Without a Session the call goes out unauthenticated, as sign-in needs. The version must be
    // "3.0" here; "2.0" is refused with 400.
    static std::unique_ptr<TIdentityManagerServiceSoapIntf> Proxy(const std::string& Session = {}) {
        auto P = std::make_unique<TIdentityManagerServiceSoapIntf>();
        P->FUrl = ombrel::testing::IdentityStandInUrl(*Suite);
        P->APIVersion = "3.0";
        P->SessionID = Session;
        return P;
    }
    static std::string SignIn(const std::string& Name, const std::string& Password) {
        auto P = Proxy();
        // The last argument, 1, says that the password is already a digest; 0 sends it plain.
        TIDS_LoginResult* R = P->Login(Name, Md5(Password), 1);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
        // string. A refused sign-in is therefore recorded and the test goes on.
        EXPECT_EQ(P->FFaultString, "");
        return R->SessionId;
    }
};

TEST_F(IdentityStandIn, DigestSignInAndSessionsInOtherCase) {
    auto P = Proxy();
    // The seed spells the name "admin": names match without regard to case.
    TIDS_LoginResult* R = P->Login("ADMIN", Md5("pw-a"), 1);
    ASSERT_EQ(P->FFaultString, "");
    EXPECT_EQ(R->User->UserId, "UA");
    EXPECT_EQ(R->User->PrimaryAdministrator, 1);
    EXPECT_GT(R->LastUseDate, 0);
    ASSERT_EQ(R->User->Groups->Records->Count(), 1);
    // A group is a list of named values. The second one, index 1, is its name.
    EXPECT_EQ(R->User->Groups->Records->GetItems(0)->Records->GetItems(1)->Value, "Buyers");
    std::string Upper = R->SessionId;
    // The identifier is upper-cased by way of unsigned char, since toupper on a negative char is
    // undefined.
    for (char& c : Upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto Q = Proxy(Upper);
    TIDS_LoginResult* Info = Q->GetSessionInfo();
    EXPECT_EQ(Q->FFaultString, "");
    EXPECT_EQ(Info->User->UserName, "admin");
    EXPECT_EQ(Q->GetUserIDBySession(), "");
    EXPECT_EQ(Q->FErrorCode, "501");

    // The plain password, hashed by the stand-in.
    auto Plain = Proxy();
    EXPECT_EQ(Plain->Login("bob", "pw-b", 0)->User->UserId, "UB");
    EXPECT_GT(Plain->TestConnection(), 40000.0);
}

// Runs a table of calls that must fail. An unknown name and a wrong password differ in code, 404
// and 401, but share one text.
TEST_F(IdentityStandIn, RefusalsCarryTheirCodes) {
    const std::string Bob = SignIn("bob", "pw-b");
    struct TCase {
        std::string Name;
        // Takes the proxy by reference, so the loop can set the session beforehand and read the
        // fault afterwards.
        std::function<void(TIdentityManagerServiceSoapIntf&)> Call;
        // An empty Text means that the wording is not compared; some fault text must still be
        // there.
        std::string Session, Code, Text;
    } Cases[] = {
        {"unknown user", [](auto& P) { P.Login("nobody", Md5("x"), 1); }, "", "404", "Invalid user name or password."},
        {"wrong password", [](auto& P) { P.Login("bob", Md5("x"), 1); }, "", "401", "Invalid user name or password."},
        {"unknown session", [](auto& P) { P.GetSessionInfo(); }, "0123456789abcdef0123456789abcdef", "402", ""},
        {"empty session", [](auto& P) { P.GetAccountInfo(); }, "", "402", ""},
        {"not an administrator", [](auto& P) { P.UpdateAccount(New<TIDS_Account>().get()); }, Bob, "403", ""},
        {"someone else", [](auto& P) { P.DeleteUser("UC"); }, Bob, "403", ""},
        {"name taken",
         [](auto& P) {
             // Creating a user this way needs no session, so the row leaves it empty and still
             // reaches the name check. "BOB" collides with the seeded "bob", giving 409.
             TOwned<TIDS_CreateUser> U = New<TIDS_CreateUser>();
             U->UserName = "BOB";
             P.CreateNewUser(U.get());
         },
         "", "409", ""},
        {"name missing", [](auto& P) { P.CreateNewUser(New<TIDS_CreateUser>().get()); }, "", "400", ""},
        {"not kept", [](auto& P) { P.AddSpace(New<TIDS_Space>().get()); }, Bob, "501",
         "\"AddSpace\" is not supported."},
        {"bad locator", [](auto& P) { P.QueryUsersDetails(New<TIDS_UserFilter>().get(), 0, "-3"); }, Bob, "400", ""},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Name);
        // A new proxy per row keeps the code and text of one call from being taken for those of
        // the next.
        auto P = Proxy(c.Session);
        c.Call(*P);
        EXPECT_EQ(P->FErrorCode, c.Code);
        EXPECT_FALSE(P->FFaultString.empty());
        if (!c.Text.empty()) {
            EXPECT_EQ(P->FFaultString, c.Text);
        }
    }
    // The session is a real one, so the version is all that can be refused.
    auto OldClient = Proxy(Bob);
    OldClient->APIVersion = "2.0";
    OldClient->GetUserInfo();
    EXPECT_EQ(OldClient->FErrorCode, "400");
    EXPECT_EQ(OldClient->FFaultString, "API version \"2.0\" is not supported.");
}

TEST_F(IdentityStandIn, SignOutAndIdleSessionsAreRefused) {
    const std::string S = SignIn("bob", "pw-b");
    auto P = Proxy(S);
    P->Logout();
    EXPECT_EQ(P->FFaultString, "");
    // The same proxy still sends the ended identifier, which is now as unknown as one that was
    // made up.
    P->GetSessionInfo();
    EXPECT_EQ(P->FErrorCode, "402");

    const std::string Idle = SignIn("bob", "pw-b");
    // 3000 ms against an idle limit of 2000 ms leaves a second to spare.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    auto Q = Proxy(Idle);
    Q->GetSessionInfo();
    EXPECT_EQ(Q->FErrorCode, "402");

    // An administrator signs another user out.
    const std::string Bob = SignIn("bob", "pw-b"), Admin = SignIn("admin", "pw-a");
    // Takes a user id, not a session. The outcome is not read here; the 402 on Bob's own session
    // below shows that it worked.
    Proxy(Admin)->LogoutUser("UB");
    auto R = Proxy(Bob);
    R->GetUserInfo();
    EXPECT_EQ(R->FErrorCode, "402");
}

// The order matters: the seeded account name is read before UpdateAccount replaces it, and the new
// name stays in the host. The added group and user are deleted again.
TEST_F(IdentityStandIn, AccountGroupsUsersAndSpaces) {
    const std::string Admin = SignIn("admin", "pw-a");
    auto P = Proxy(Admin);
    TIDS_Account* A = P->GetAccountInfo();
    EXPECT_EQ(A->AccountName, "Alpha & Co");
    // admin and bob; carol belongs to account B and is not counted.
    EXPECT_EQ(A->Users->Records->Count(), 2);
    EXPECT_EQ(A->Groups->Records->Count(), 1);

    const std::string G = P->CreateGroup("Sellers");
    EXPECT_EQ(G.size(), 32u);
    EXPECT_EQ(P->GetAccountInfo()->Groups->Records->Count(), 2);
    P->DeleteGroup(G);
    EXPECT_EQ(P->FFaultString, "");
    EXPECT_EQ(P->GetAccountInfo()->Groups->Records->Count(), 1);

    TOwned<TIDS_Account> Changed = New<TIDS_Account>();
    Changed->AccountId = "A";
    // Markup in a value has to come back as text, so the name must survive escaping in both
    // directions.
    Changed->AccountName = "Alpha <Ltd>";
    P->UpdateAccount(Changed.get());
    EXPECT_EQ(P->FFaultString, "");
    EXPECT_EQ(P->GetAccountInfo()->AccountName, "Alpha <Ltd>");

    TIDS_Spaces* Spaces = P->GetUserSpaces();
    ASSERT_EQ(Spaces->Records->Count(), 1);
    // T1 is nested under S1 through its SpaceID.
    ASSERT_EQ(Spaces->Records->GetItems(0)->Tools->Records->Count(), 1);
    EXPECT_EQ(Spaces->Records->GetItems(0)->Tools->Records->GetItems(0)->Name, "Catalogue");

    TOwned<TIDS_CreateUser> Dan = New<TIDS_CreateUser>();
    Dan->UserName = "dan";
    Dan->Password = "pw-d";
    const std::string DanId = P->AddUser(Dan.get());
    EXPECT_EQ(P->FFaultString, "");
    auto D = Proxy();
    EXPECT_EQ(D->Login("dan", "pw-d", 0)->User->UserId, DanId);
    // Takes the host back to three users, the number the paging test relies on.
    P->DeleteUser(DanId);
    EXPECT_EQ(P->FFaultString, "");

    auto Reset = Proxy();
    // Needs no session and answers with the user's address. Other tests sign bob in with "pw-b"
    // after this, so the password stays as it was.
    EXPECT_EQ(Reset->ResetPassword("Bob"), "bob@alpha.example");
}

TEST_F(IdentityStandIn, UserQueriesPageAndKeepMarkup) {
    auto P = Proxy(SignIn("carol", "pw-c"));
    TOwned<TIDS_UserFilter> All = New<TIDS_UserFilter>();
    // A batch size of 0 means the PageSize setting, here 2. The query spans accounts: carol of B
    // sees the users of A too.
    TIDS_QueryUsers* First = P->QueryUsersDetails(All.get(), 0, "");
    EXPECT_EQ(First->Records->Count(), 2);
    EXPECT_EQ(First->Done, 0);
    TIDS_QueryUsers* Second = P->QueryUsersDetails(All.get(), 0, First->RecordLocator);
    EXPECT_EQ(Second->Records->Count(), 1);
    EXPECT_EQ(Second->Done, 1);
    // The locator is the number of users passed so far: 2 after the first page, 2 + 1 = 3 after
    // the second, which also sets Done.
    EXPECT_EQ(Second->RecordLocator, "3");

    TOwned<TIDS_UserFilter> Named = New<TIDS_UserFilter>();
    Named->FullName = "<CAROL> & çelik";
    // Exact compares the whole name but still ignores case, beyond ASCII as well: "ç" finds "Ç".
    Named->Exact = 1;
    TIDS_QueryUsers* Found = P->QueryUsersDetails(Named.get(), 10, "");
    ASSERT_EQ(Found->Records->Count(), 1);
    EXPECT_EQ(Found->Records->GetItems(0)->FullName, "<Carol> & Çelik");
    TOwned<TIDS_UserFilter> ById = New<TIDS_UserFilter>();
    ById->UserIds.Add("UB");
    ById->UserIds.Add("UC");
    // Criteria are joined with "and": UB and UC are both listed, but only UB is in account A, so
    // one record is left.
    ById->AccountId = "A";
    EXPECT_EQ(P->QueryUsersDetails(ById.get(), 10, "")->Records->Count(), 1);
}

// Requests that are broken or odd: each gets a fault or a sound answer, and the stand-in
// goes on serving.
TEST_F(IdentityStandIn, BrokenRequestsGetFaults) {
    const std::string Session = SignIn("bob", "pw-b");
    // A valid version and session open each envelope, so the reply depends on the body alone.
    // Leaving out Tail gives a document that is cut off.
    const std::string Head = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
                             "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Header>"
                             "<APIVersion>3.0</APIVersion><SessionID>" +
                             Session + "</SessionID></SOAP-ENV:Header><SOAP-ENV:Body>";
    const std::string Tail = "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    struct TCase {
        // Expected is a piece of the reply, not all of it. Batch sizes of -5 and "lots" both fall
        // back to the page size, hence locator 2, while a locator of twenty nines is beyond 64
        // bits and gets 400. The update with a wrong xsi:type sends bob's own name and address,
        // leaving them unchanged for other tests.
        std::string Body, Expected;
    } Cases[] = {
        {"not xml at all", "Fault"},
        {Head + "<Login><Username>bob", "Fault"},
        {Head + Tail, "Fault"},
        {Head + "<Login/>" + Tail, "<ErrorCode>404</ErrorCode>"},
        {Head + "<NoSuchOperation/>" + Tail, "Fault"},
        {Head + "<QueryUsersDetails><BatchSize>-5</BatchSize></QueryUsersDetails>" + Tail,
         "<RecordLocator xsi:type=\"xsd:string\">2</RecordLocator>"},
        {Head +
             "<QueryUsersDetails><BatchSize>lots</BatchSize><Filter><UserIds>x</UserIds></Filter>"
             "</QueryUsersDetails>" +
             Tail,
         "<RecordLocator xsi:type=\"xsd:string\">2</RecordLocator>"},
        {Head + "<QueryUsersDetails><RecordLocator>99999999999999999999</RecordLocator></QueryUsersDetails>" + Tail,
         "<ErrorCode>400</ErrorCode>"},
        {Head +
             "<UpdateUser><User xsi:type=\"IDS_Tool\"><UserId>UB</UserId><UserName>bob</UserName><Email>bob@alpha.example</Email></User>"
             "</UpdateUser>" +
             Tail,
         "<UpdateUserResponse"},
        {Head + "<GetUserInfo/>" + Tail, "<UserName xsi:type=\"xsd:string\">bob</UserName>"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Body);
        THttpReply Reply =
            HttpSendRequest("POST", ombrel::testing::IdentityStandInUrl(*Suite), {"Content-Type: text/xml"}, c.Body);
        EXPECT_NE(Reply.Body.find(c.Expected), std::string::npos) << Reply.Body;
    }
    // The session used by the bad requests must still work after them.
    auto P = Proxy(Session);
    EXPECT_EQ(P->GetUserInfo()->UserId, "UB");
}

// The log of refused calls: no password, digest or session identifier in it.
// Refused calls write nothing (one entry each would grow the log without bound under load), and
// nothing written holds a secret.
TEST_F(IdentityStandIn, LogHoldsNoSecretsAndNoEntryPerRefusal) {
    const std::string S = SignIn("bob", "pw-b");
    // One refused sign-in with a digest and one with a plain password, so that either form would
    // show if it were written.
    Proxy()->Login("bob", Md5("wrong-secret"), 1);
    Proxy()->Login("bob", "plain-secret", 0);
    auto P = Proxy(S);
    P->DeleteUser("UA");
    P->Logout();
    // Twenty refusals in a row: a log with an entry for each would hold the refusal text searched
    // for below.
    for (int i = 0; i < 20; ++i) {
        P->GetSessionInfo();
        EXPECT_EQ(P->FErrorCode, "402");
    }
    std::string Log;
    // Entries may reach the files late, so the directory is read up to 50 times, 100 ms apart,
    // about five seconds in all.
    for (int Attempt = 0; Attempt < 50 && Log.find("Identity stand-in serving") == std::string::npos; ++Attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Each attempt reads the files from their start; keeping the old text would double it.
        Log.clear();
        for (const auto& File : fs::directory_iterator(Suite->Dir / "Log")) {
            std::ifstream In(File.path());
            Log.append(std::istreambuf_iterator<char>(In), {});
        }
    }
    // Guards the checks that follow: in an empty log nothing would be found, and they would pass
    // without proving anything.
    EXPECT_NE(Log.find("Identity stand-in serving"), std::string::npos) << Log;
    for (const char* Refusal : {"Invalid or expired session.", "Invalid user name or password."})
        EXPECT_EQ(Log.find(Refusal), std::string::npos) << Refusal << "\n" << Log;
    for (const std::string& Secret :
         {S, Md5("pw-b"), Md5("wrong-secret"), std::string("plain-secret"), std::string("pw-b")})
        EXPECT_EQ(Log.find(Secret), std::string::npos) << Secret;
}

// A start-up that fails: the host ends with exit code 1 and says why.
std::string FailedStart(const std::string& Seed, const std::string& Settings, int& ExitCode) {
    // A suite of its own, with its own directory and port, apart from the shared host.
    THostedSuite Bad("identity-standin-bad");
    std::filesystem::copy_file(fs::path(IDENTITY_STANDIN_ROOT) / "Ombrel.Ypk", Bad.Dir / "Ombrel.Ypk");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // host reads it.
    std::ofstream(Bad.Dir / "users.ini") << Seed;
    // Settings comes last and so falls into the [IdentityStandIn] section.
    std::ofstream(Bad.Dir / "Ombrel.ini") << "[IdentityStandIn]\nSeedFile=users.ini\n" << Settings;
    host::testing::THostProcess Host(
        {"--root", Bad.Dir.string(), "--port", std::to_string(Bad.Port), "--library", IDENTITY_STANDIN_LIBRARY});
    EXPECT_FALSE(Host.WaitServing());
    // The exit is awaited before Output is taken, so the message written on the way out is in it.
    ExitCode = Host.WaitExit();
    return Host.Output();
}

TEST(IdentityStandInStart, BadSeedsAndSettingsStopTheStart) {
    // Expected is looked for inside the output. In the first row PasswordMD5 stands on the fifth
    // line, hence "users.ini:5".
    struct TCase {
        std::string Seed, Settings, Expected;
    } Cases[] = {
        {"[Account A]\n[User ann]\nUserId=U\nAccountId=A\nPasswordMD5=secret\n", "",
         "users.ini:5: PasswordMD5 is not 32 lower-case hexadecimal digits"},
        {"[Person x]\n", "", "users.ini:1: unknown section kind \"Person\""},
        {"", "PageSize=0\n", "Ombrel.ini: [IdentityStandIn] PageSize is not a positive whole number"},
        {"", "SessionIdleSeconds=soon\n", "[IdentityStandIn] SessionIdleSeconds is not a positive whole number"},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.Seed + c.Settings);
        int ExitCode = 0;
        std::string Output = FailedStart(c.Seed, c.Settings, ExitCode);
        EXPECT_EQ(ExitCode, 1) << Output;
        EXPECT_NE(Output.find(c.Expected), std::string::npos) << Output;
        // The first row's bad value is "secret": the message may name the key and the line, but
        // not repeat the value.
        EXPECT_EQ(Output.find("secret"), std::string::npos) << Output;
    }
}

} // namespace
} // namespace ombrel
