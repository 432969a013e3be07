// The identity and ACL web methods and the page header end to end: the test library
// (IdentityMethodsLibrary.cpp) served by ombrel-host, its identity service a private stand-in
// served by a second ombrel-host. One table of calls runs over JSON and SOAP; the page head is
// read as text with its account value parsed as JSON.
#include "PackedRoot.h"
#include "StandInSuite.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include <ombrel/identity/IdentityManagerServiceSoapIntf.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>
#include <ombrel/identity/_yrq_ISMD5.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using host::testing::HttpRequest;

const std::string cBlank = "Access denied! Session ID cannot be blank.";
const std::string cWrongPassword = "Invalid user name or password.";
// The MD5 digest of "demo", the demo user's password. Tests send it where a client would send a
// digest, and look for it in cookies and pages.
const std::string cDemoDigest = "fe01ce2a7fbac8fafaed7c982a04e229";
// Account id of the demo organisation. SiteEnv makes it the administering account, and bob and eve
// in ReadSeed belong to it as well, so belonging to it does not by itself make a user an
// administrator.
const std::string cDemoAccount = "7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f";
const std::string cAdministratorsOnly = "Access denied! Administrators only.";

// The test library's settings: the demo organisation administers; self-registration as given.
std::vector<std::string> SiteEnv(bool SelfRegistration = false) {
    // Each entry is one "NAME=value" pair for the environment of the host that TMethodsSite
    // starts.
    return {"OMBREL_TEST_ADMINISTRATOR_ACCOUNT=" + cDemoAccount,
            std::string("OMBREL_TEST_SELF_REGISTRATION=") + (SelfRegistration ? "true" : "false")};
}

enum class TTransport { JSON, SOAP };

// Escapes the three characters that matter in element text. Quotes are left alone, so the result
// is not meant for attribute values.
std::string XMLText(const std::string& Text) {
    std::string Out;
    for (char c : Text) {
        if (c == '<')
            Out += "&lt;";
        else if (c == '>')
            Out += "&gt;";
        else if (c == '&')
            Out += "&amp;";
        else
            Out += c;
    }
    return Out;
}

// One answer, over either transport: an error (SOAP fault or JSON error object) or outputs.
struct TAnswer {
    // The transport is fixed at construction because Get reads JSON for one and scans Body for the
    // other.
    explicit TAnswer(TTransport T) : Transport(T) {}

    TTransport Transport;
    int Status = 0;
    std::string Body;
    std::string Error;
    // Set for an error of the whole call. A refusal reported inside a result, with Success "0",
    // leaves it false, and tests rely on that difference.
    bool Failed = false;
    boost::json::object JSON;
    // The reply's Set-Cookie header, empty when it has none.
    std::string Cookie;

    // The value at a path of names ("DeleteResult/Success"); Booleans as "1" or "0"; "<missing>"
    // when a name is not there.
    std::string Get(const std::string& Path) const {
        // Splits the path at the slashes; both branches below then go down one name at a time.
        std::vector<std::string> Names;
        std::stringstream In(Path);
        for (std::string Name; std::getline(In, Name, '/');)
            Names.push_back(Name);
        if (Transport == TTransport::JSON) {
            const boost::json::value* V = nullptr;
            const boost::json::object* O = &JSON;
            for (const std::string& Name : Names) {
                V = O ? O->if_contains(Name) : nullptr;
                if (!V)
                    return "<missing>";
                // A value that is no object leaves O null, so a further name in the path ends in
                // "<missing>" instead of an exception.
                O = V->is_object() ? &V->as_object() : nullptr;
            }
            if (V->is_string())
                return std::string(V->as_string());
            if (V->is_int64())
                return std::to_string(V->as_int64());
            // Other kinds come back as their JSON text, so a null reads "null" and is not taken
            // for a missing name.
            return boost::json::serialize(*V);
        }
        // Rest narrows to the content of the element found for each name, so a name is sought
        // inside its parent. The content is returned as sent, with entities such as the one for
        // "&" not decoded; a test must expect the escaped form.
        std::string_view Rest = Body;
        for (const std::string& Name : Names) {
            std::size_t Open = Rest.find("<" + Name);
            // Skips elements whose name merely begins with the one sought: looking for "User" in a
            // reply with "UserAccount", the character after the match is "A", so the search goes
            // on.
            while (Open != std::string::npos && Rest[Open + Name.size() + 1] != '>' &&
                   Rest[Open + Name.size() + 1] != ' ' && Rest[Open + Name.size() + 1] != '/')
                Open = Rest.find("<" + Name, Open + 1);
            if (Open == std::string::npos)
                return "<missing>";
            std::size_t Start = Rest.find('>', Open);
            // An element closed in its own tag is present but empty, which differs from
            // "<missing>".
            if (Rest[Start - 1] == '/')
                return {};
            std::size_t End = Rest.find("</" + Name + ">", Start);
            Rest = Rest.substr(Start + 1, End - Start - 1);
        }
        if (Rest == "true")
            return "1";
        if (Rest == "false")
            return "0";
        return std::string(Rest);
    }
    // An empty value counts as present; only an absent name gives false.
    bool Has(const std::string& Path) const { return Get(Path) != "<missing>"; }
};

// A call's inputs: strings by name; a value starting with "{" is a record, given as JSON and
// turned into XML elements for SOAP.
struct TCallInputs {
    // Unset leaves the session out altogether, while an empty string sends a blank one. The web
    // methods answer the two differently over JSON, so tests choose between them with care.
    std::optional<std::string> SessionID = {};
    std::vector<std::pair<std::string, std::string>> Strings = {};
    // Values are the texts "true" and "false": SOAP sends them as they are, JSON as 1 and 0. A
    // Boolean left out of the list is left out of the request.
    std::vector<std::pair<std::string, std::string>> Booleans = {};
    std::vector<std::pair<std::string, boost::json::object>> Records = {};
    // Extra request header lines, each ending in "\r\n".
    std::string Headers = {};
};

// Writes one element per member and calls itself for nested records. An array puts each entry in
// an element named "item", and the entries must be objects, since as_object throws on other kinds.
// A number such as 5 is written as its JSON text, "5".
std::string RecordXML(const boost::json::object& O) {
    std::string Out;
    for (const auto& [Key, Value] : O) {
        Out += "<" + std::string(Key) + ">";
        if (Value.is_object())
            Out += RecordXML(Value.as_object());
        else if (Value.is_array()) {
            for (const auto& Item : Value.as_array())
                Out += "<item>" + RecordXML(Item.as_object()) + "</item>";
        } else if (Value.is_string())
            Out += XMLText(std::string(Value.as_string()));
        else
            Out += boost::json::serialize(Value);
        Out += "</" + std::string(Key) + ">";
    }
    return Out;
}

// The test library on a root whose LocalOrrin.ini names the stand-in, with the outgoing HTTP
// client's settings of its Ombrel.ini.
class TMethodsSite {
public:
    // Services: more lines of LocalOrrin.ini's [Services] section.
    TMethodsSite(const std::string& IdentityURL, const std::vector<std::string>& Env = {},
                 const std::string& ClientSettings = "[HttpClient]\nReadTimeout=2000\nConnectTimeout=2000\n",
                 const std::string& Services = {})
        : Suite("identity-methods") {
        // The folder and both settings files have to be in place before Suite.Start below, as the
        // host is started on this root.
        fs::create_directories(Root);
        EXPECT_TRUE(testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"));
        std::ofstream(Root / "Ombrel.ini") << ClientSettings;
        // Written beside the root folder, not in it. Services is appended straight after the URL
        // line, so its lines fall into the same section; each must end in a newline.
        std::ofstream(Suite.Dir / "LocalOrrin.ini") << "[Services]\nIdentityServiceURL=" << IdentityURL << "\n"
                                                    << Services;
        // Keeps the result instead of asserting, because a constructor cannot use the ASSERT
        // macros. A test checks Started before its first call.
        Started = Suite.Start(Root, IDENTITY_METHODS_LIBRARY, Env);
    }

    // What the site has logged so far.
    std::string Log() const {
        // Joins all files of the log folder in whatever order the directory gives them, so search
        // the text for a phrase and do not rely on its order. Before the folder exists the result
        // is empty.
        std::string Text;
        if (fs::is_directory(Root / "Log"))
            for (const auto& File : fs::directory_iterator(Root / "Log")) {
                std::ifstream In(File.path());
                Text += std::string(std::istreambuf_iterator<char>(In), {});
            }
        return Text;
    }

    // Sends the same inputs in either form, so one test body serves both transports. The main
    // difference is the session: a member of the body in JSON, an element of the envelope's header
    // in SOAP.
    TAnswer Call(TTransport Transport, const std::string& Method, const TCallInputs& In) const {
        if (Transport == TTransport::JSON) {
            boost::json::object Body;
            if (In.SessionID)
                Body["SessionID"] = *In.SessionID;
            // A "SessionID" among the strings is an input of the method itself, as ISLogin takes
            // it. In JSON it would overwrite the session set above, so such calls leave
            // In.SessionID unset.
            for (const auto& [Name, Value] : In.Strings)
                Body[Name] = Value;
            for (const auto& [Name, Value] : In.Booleans)
                Body[Name] = Value == "true" ? 1 : 0;
            for (const auto& [Name, Value] : In.Records)
                Body[Name] = Value;
            return JSON(Method, boost::json::serialize(Body), In.Headers);
        }
        // With no session the whole header element is left out, not sent empty.
        std::string Header =
            In.SessionID ? "<soap:Header><SessionID>" + XMLText(*In.SessionID) + "</SessionID></soap:Header>" : "";
        std::string Inner;
        for (const auto& [Name, Value] : In.Strings)
            Inner += "<" + Name + ">" + XMLText(Value) + "</" + Name + ">";
        for (const auto& [Name, Value] : In.Booleans)
            Inner += "<" + Name + ">" + Value + "</" + Name + ">";
        for (const auto& [Name, Value] : In.Records)
            Inner += "<" + Name + ">" + RecordXML(Value) + "</" + Name + ">";
        return SOAP(Method, Header, Inner, In.Headers);
    }

    // Takes the body as text so that tests can send input Call could not build, such as a cut-off
    // object or an array. Headers must end in a line break, because Content-Length follows
    // directly.
    TAnswer JSON(const std::string& Method, const std::string& Text, const std::string& Headers = {}) const {
        TAnswer A(TTransport::JSON);
        auto Reply =
            HttpRequest(Suite.Port, "POST /?cls=json&jsonmethod=" + Method +
                                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + Headers +
                                        "Content-Length: " + std::to_string(Text.size()) + "\r\n\r\n" + Text);
        A.Status = Reply.Status;
        A.Body = Reply.Body;
        A.Cookie = Reply.Header("Set-Cookie");
        boost::system::error_code Error;
        // With an error code the parser does not throw on a bad reply; the expectation below
        // reports it, and A.JSON stays an empty object, so later lookups give "<missing>".
        boost::json::value Value = boost::json::parse(Reply.Body, Error);
        EXPECT_FALSE(Error) << Reply.Body;
        if (Value.is_object())
            A.JSON = Value.as_object();
        // This member marks an error answer. Its text goes to Error, while the code stays readable
        // through Get under "__errorcode__".
        if (const auto* E = A.JSON.if_contains("__jsonerror__")) {
            A.Failed = true;
            A.Error = std::string(E->as_string());
        }
        return A;
    }

    // Header and Inner go into the envelope unescaped, so a caller can repeat elements or close
    // them wrongly. Text that may hold markup characters has to pass through XMLText first, as
    // Call does.
    TAnswer SOAP(const std::string& Method, const std::string& Header, const std::string& Inner,
                 const std::string& Headers = {}) const {
        TAnswer A(TTransport::SOAP);
        std::string Text = "<?xml version=\"1.0\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
                           Header + "<soap:Body><" + Method + ">" + Inner + "</" + Method +
                           "></soap:Body></soap:Envelope>";
        auto Reply =
            HttpRequest(Suite.Port, "POST /?cls=soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                    "text/xml\r\n" +
                                        Headers + "Content-Length: " + std::to_string(Text.size()) + "\r\n\r\n" + Text);
        A.Status = Reply.Status;
        A.Body = Reply.Body;
        A.Cookie = Reply.Header("Set-Cookie");
        // A fault is recognised by its text element anywhere in the reply; Get then reads it under
        // its prefixed name.
        if (A.Body.find("FaultString>") != std::string::npos) {
            A.Failed = true;
            A.Error = A.Get("SOAP-ENV:FaultString");
        }
        return A;
    }

    // The page head for a request with these extra header lines.
    std::string Page(const std::string& Headers) const {
        // Adds no Host line of its own. Headers holds complete lines, each with its line break,
        // and the last break here ends the request head.
        auto Reply = HttpRequest(Suite.Port, "GET /page HTTP/1.1\r\n" + Headers + "\r\n");
        EXPECT_EQ(Reply.Status, 200) << Reply.Body;
        return Reply.Body;
    }

    // Must stay declared before Root, whose initialiser reads Suite.Dir; members are initialised
    // in the order of declaration. Started begins as a failure until Start has given its result.
    testing::THostedSuite Suite;
    const fs::path Root = Suite.Dir / "root";
    ::testing::AssertionResult Started = ::testing::AssertionFailure();
};

// Extends the users of users.ini with two more of the demo organisation. Bob's user id is B0B with
// a zero, so finding it in a reply cannot be confused with his name. The digests are computed here
// so that the passwords stay readable: "bob" and "eve".
std::string ReadSeed() {
    std::ifstream SeedFile(fs::path(IDENTITY_STANDIN_ROOT) / "users.ini");
    std::stringstream Seed;
    Seed << SeedFile.rdbuf();
    // A second user of the demo organisation, without administrator rights.
    Seed << "\n[User bob]\nUserId=B0B\nAccountId=7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f\nPasswordMD5="
         << String_MD5Digest("bob") << "\nFirstName=Bob\nLastName=O'Brien|Smith\nFullName=Bob\n";
    // A user whose name tries to end the page's script block.
    Seed << "\n[User eve]\nUserId=E0E\nAccountId=7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f\nPasswordMD5="
         << String_MD5Digest("eve") << "\nFirstName=</script><script>alert(1)</script>\nFullName=Eve \"&\" <b>\n";
    return Seed.str();
}

class ISWebMethodsHosted : public ::testing::TestWithParam<TTransport> {
protected:
    static void SetUpTestSuite() {
        StandIn = std::make_unique<testing::THostedSuite>("identity-methods-standin");
        ASSERT_TRUE(testing::StartIdentityStandIn(*StandIn, ReadSeed()));
        Site = std::make_unique<TMethodsSite>(testing::IdentityStandInUrl(*StandIn), SiteEnv());
        ASSERT_TRUE(Site->Started);
    }
    static void TearDownTestSuite() {
        Site.reset();
        StandIn.reset();
    }

    TAnswer Call(const std::string& Method, const TCallInputs& In) const { return Site->Call(GetParam(), Method, In); }
    // A new session of a user.
    std::string SignIn(const std::string& User = "demo", const std::string& Password = "demo") const {
        // Sends a blank session on purpose: signing in has to work without one. If it fails, the
        // expectation reports the body and the caller gets "<missing>" as its session, so look at
        // the first failure in the output.
        TAnswer A = Call("ISLogin",
                         {std::string(), {{"Username", User}, {"Password", Password}}, {{"PasswordEncoded", "false"}}});
        EXPECT_FALSE(A.Failed) << A.Body;
        return A.Get("UserAccount/SessionID");
    }

    static inline std::unique_ptr<testing::THostedSuite> StandIn;
    static inline std::unique_ptr<TMethodsSite> Site;
};

TEST_P(ISWebMethodsHosted, SignInByDigestBySessionAndWithAnInvalidSession) {
    // By digest, the password sent unchanged.
    TAnswer ByDigest = Call("ISLogin", {std::nullopt,
                                        {{"Username", "demo"}, {"Password", cDemoDigest}, {"SessionID", ""}},
                                        {{"PasswordEncoded", "true"}}});
    ASSERT_FALSE(ByDigest.Failed) << ByDigest.Body;
    const std::string Session = ByDigest.Get("UserAccount/SessionID");
    EXPECT_FALSE(Session.empty());
    EXPECT_EQ(ByDigest.Get("UserAccount/Username"), "demo");
    EXPECT_EQ(ByDigest.Get("UserAccount/FullName"), "Demo User");
    EXPECT_EQ(ByDigest.Get("UserAccount/Password"), "");

    // By session: no password needed.
    TAnswer BySession =
        Call("ISLogin", {std::nullopt, {{"Username", "x"}, {"Password", "y"}, {"SessionID", Session}}, {}});
    // "x" and "y" are no valid credentials, so the session alone can have produced this answer,
    // and the name in it is that of the session's user.
    ASSERT_FALSE(BySession.Failed) << BySession.Body;
    EXPECT_EQ(BySession.Get("UserAccount/SessionID"), Session);
    EXPECT_EQ(BySession.Get("UserAccount/Username"), "demo");

    // An invalid session with good credentials signs in by password; with bad ones the answer is
    // the sign-in error (code -1), not the session's.
    TAnswer Fallback = Call("ISLogin", {std::nullopt,
                                        {{"Username", "demo"}, {"Password", "demo"}, {"SessionID", "NO-SUCH-SESSION"}},
                                        {{"PasswordEncoded", "false"}}});
    ASSERT_FALSE(Fallback.Failed) << Fallback.Body;
    // The answer must carry a newly made session and not echo the invalid one.
    EXPECT_NE(Fallback.Get("UserAccount/SessionID"), "NO-SUCH-SESSION");
    EXPECT_FALSE(Fallback.Get("UserAccount/SessionID").empty());
    TAnswer Wrong = Call("ISLogin", {std::nullopt,
                                     {{"Username", "demo"}, {"Password", "wrong"}, {"SessionID", "NO-SUCH-SESSION"}},
                                     {{"PasswordEncoded", "false"}}});
    EXPECT_TRUE(Wrong.Failed) << Wrong.Body;
    EXPECT_EQ(Wrong.Error, cWrongPassword);
    if (GetParam() == TTransport::JSON) {
        // Get turns the number into text, hence "-1" in quotes.
        EXPECT_EQ(Wrong.Get("__errorcode__"), "-1");
    }
}

TEST_P(ISWebMethodsHosted, AnAbsentPasswordEncodedIsFalseOverSOAPAndNilOverJSON) {
    // Over SOAP the password is then digested here; over JSON the nil Boolean counts as true
    // and the plain password goes to the service as if it were the digest.
    TAnswer A = Call("ISLogin", {std::nullopt, {{"Username", "demo"}, {"Password", "demo"}, {"SessionID", ""}}});
    // The plain "demo" is not equal to the stored digest, so the service refuses it over JSON.
    // Over SOAP it is digested first and matches.
    if (GetParam() == TTransport::SOAP) {
        EXPECT_FALSE(A.Failed) << A.Body;
        EXPECT_EQ(A.Get("UserAccount/Username"), "demo");
    } else {
        EXPECT_TRUE(A.Failed) << A.Body;
        EXPECT_EQ(A.Error, cWrongPassword);
    }
}

TEST_P(ISWebMethodsHosted, AccountsAndGroupsRoundTrip) {
    const std::string Admin = SignIn();
    // The name differs by transport because both runs share the service. Its markup characters
    // have to survive the escaping on the way in, at the service and on the way back.
    const std::string Name = GetParam() == TTransport::JSON ? "carl<&>json" : "carl<&>soap";
    boost::json::object Account{{"Username", Name},
                                {"Password", "pw1"},
                                {"FirstName", "Carl"},
                                {"AccountID", "7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f"}};
    TAnswer Added = Call("ISAddUserAccount", {Admin, {}, {}, {{"UserAccount", Account}}});
    ASSERT_EQ(Added.Get("AddResult/Success"), "1") << Added.Body;
    const std::string Id = Added.Get("AddResult/Id");
    EXPECT_FALSE(Id.empty());

    // The added user signs in with the password it was given, and is found by its name.
    EXPECT_FALSE(SignIn(Name, "pw1").empty());
    TAnswer Found = Call("ISQueryUserAccount", {Admin, {{"Query", "UserName=" + Name}, {"AccountId", ""}}});
    // Looks for the id and not the name, since the name comes back escaped in a SOAP reply and
    // would not be found as written here.
    EXPECT_NE(Found.Body.find(Id), std::string::npos) << Found.Body;

    // A user whose account the administrator creates signs in and changes its password.
    boost::json::object Own{{"Username", "self-" + Name}, {"Password", "pw1"}, {"FirstName", "Self"}};
    TAnswer Created = Call("ISCreateUserAccount", {Admin, {}, {}, {{"UserAccount", Own}}});
    ASSERT_EQ(Created.Get("CreateResult/Success"), "1") << Created.Body;
    TAnswer Self = Call("ISLogin", {std::nullopt,
                                    {{"Username", "self-" + Name}, {"Password", "pw1"}, {"SessionID", ""}},
                                    {{"PasswordEncoded", "false"}}});
    ASSERT_FALSE(Self.Failed) << Self.Body;
    EXPECT_EQ(Self.Get("UserAccount/UserID"), Created.Get("CreateResult/Id"));
    // Called with the new user's session, not the administrator's: the method names no user and
    // changes the password of the session's own. Signing in again with "pw2" below proves the
    // change.
    TAnswer NewPassword = Call("ISUpdatePassword", {Self.Get("UserAccount/SessionID"), {{"Password", "pw2"}}});
    EXPECT_FALSE(NewPassword.Failed) << NewPassword.Body;
    TAnswer Again = Call("ISLogin", {std::nullopt,
                                     {{"Username", "self-" + Name}, {"Password", "pw2"}, {"SessionID", ""}},
                                     {{"PasswordEncoded", "false"}}});
    EXPECT_FALSE(Again.Failed) << Again.Body;

    TAnswer Group = Call("ISCreateGroup", {Admin, {{"GroupName", "Group " + Name}}});
    ASSERT_EQ(Group.Get("CreateResult/Success"), "1") << Group.Body;
    TAnswer GroupGone = Call("ISDeleteGroup", {Admin, {{"GroupId", Group.Get("CreateResult/Id")}}});
    EXPECT_EQ(GroupGone.Get("DeleteResult/Success"), "1") << GroupGone.Body;
    // Ends the added user's sessions by user id; the administrator's session goes on and is used
    // for the calls that follow.
    TAnswer Out = Call("ISLogoutUserAccount", {Admin, {{"UserID", Id}}});
    EXPECT_EQ(Out.Get("LogoutResult/Success"), "1") << Out.Body;
    TAnswer Gone = Call("ISDeleteUserAccount", {Admin, {{"UserID", Id}}});
    EXPECT_EQ(Gone.Get("DeleteResult/Success"), "1") << Gone.Body;
    TAnswer NoMore = Call("ISQueryUserAccount", {Admin, {{"Query", "UserName=" + Name}, {"AccountId", ""}}});
    // Finding nobody is still a successful query, so the deletion is proved by the missing id and
    // not by Success.
    EXPECT_EQ(NoMore.Get("QueryResult/Success"), "1") << NoMore.Body;
    EXPECT_EQ(NoMore.Body.find(Id), std::string::npos) << NoMore.Body;

    // Without a password the account could never sign in: the service refuses it.
    TAnswer NoPassword = Call("ISAddUserAccount", {Admin, {}, {}, {{"UserAccount", {{"Username", Name + "-nopw"}}}}});
    EXPECT_EQ(NoPassword.Get("AddResult/Success"), "0") << NoPassword.Body;
    // The message joins the failed step and the service's own reason.
    EXPECT_EQ(NoPassword.Get("AddResult/Message"), "Failed to create user account: A password is required.");
}

TEST_P(ISWebMethodsHosted, ABlankSessionIsAFaultBeforeAnyResult) {
    // All six get the same inputs. The session is checked before the others are looked at, so it
    // does not matter that most of them take no UserID.
    for (const char* Method : {"ISDeleteUserAccount", "ISLogout", "ISGetSessionInfo", "ISGetUserSpaces",
                               "ISGetACLEntries", "ISSetACLEntries"}) {
        TAnswer A = Call(Method, {std::string(), {{"UserID", "B0B"}}, {}});
        EXPECT_TRUE(A.Failed) << Method << " " << A.Body;
        EXPECT_EQ(A.Error, cBlank) << Method;
        // An error must stand alone: a result beside it would mean that the method had begun its
        // work.
        EXPECT_FALSE(A.Has("DeleteResult")) << Method;
    }
    // SOAP without the header element carries an empty session; JSON without the key carries
    // the nil string, which the service refuses.
    TAnswer NoSession = Call("ISDeleteUserAccount", {std::nullopt, {{"UserID", "B0B"}}, {}});
    EXPECT_TRUE(NoSession.Failed) << NoSession.Body;
    if (GetParam() == TTransport::SOAP) {
        EXPECT_EQ(NoSession.Error, cBlank);
    } else {
        EXPECT_EQ(NoSession.Error.rfind("Failed to get session: ", 0), 0u) << NoSession.Error;
    }
}

TEST_P(ISWebMethodsHosted, BodyFailuresAnswerInTheResult) {
    const std::string Admin = SignIn();
    TAnswer Unknown = Call("ISDeleteUserAccount", {Admin, {{"UserID", "NO-SUCH-USER"}}, {}});
    // The session is good, so the failure belongs in the result. The call itself must not count as
    // failed, unlike the blank session in the test above.
    ASSERT_FALSE(Unknown.Failed) << Unknown.Body;
    EXPECT_EQ(Unknown.Get("DeleteResult/Success"), "0");
    EXPECT_NE(Unknown.Get("DeleteResult/Message"), "");

    // Bob is no administrator: updating the organisation is refused by the service.
    const std::string Bob = SignIn("bob", "bob");
    TAnswer Refused = Call(
        "ISUpdateOrgAccount",
        {Bob, {}, {}, {{"OrgAccount", {{"AccountID", "7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f"}, {"AccountName", "X"}}}}});
    ASSERT_FALSE(Refused.Failed) << Refused.Body;
    EXPECT_EQ(Refused.Get("UpdateResult/Success"), "0");
    EXPECT_EQ(Refused.Get("UpdateResult/Message"),
              "Failed to update organisation account: Only a primary administrator of the account may update it.");

    // The session's own account and organisation.
    TAnswer Own = Call("ISGetUserAccount", {Bob, {}, {}});
    EXPECT_EQ(Own.Get("UserResult/Success"), "1") << Own.Body;
    // Bob sent no user id, so the account comes from his session.
    EXPECT_EQ(Own.Get("UserAccount/UserID"), "B0B");
    TAnswer Org = Call("ISGetOrgAccount", {Bob, {}, {}});
    EXPECT_EQ(Org.Get("OrgResult/Success"), "1") << Org.Body;
    EXPECT_EQ(Org.Get("OrgAccount/AccountName"), "Demo Organisation");
}

TEST_P(ISWebMethodsHosted, QueryTextReachesTheServiceFilter) {
    const std::string Admin = SignIn();
    struct TCase {
        std::string Query;
        bool FindsBob;
    };
    // Fields joined by "|" must all match, so bob with the full name "Nobody" finds no one. Quotes
    // around a whole item are removed, while quotes around the value alone stay part of it and
    // match nothing. Empty items are skipped, and O'Brien is part of Bob's last name, not his full
    // name.
    const TCase Cases[] = {
        {"FullName=Bob", true},
        {"username=bob", true},
        {"UserName=bob|FullName=Nobody", false},
        {"FullName=\"Bob\"", false},
        {"\"FullName=Bob\"", true},
        {"||||FullName=Bob||||", true},
        {"=Bob", false},
        {"FullName=O'Brien", false},
        {std::string(10240, 'q'), false},
    };
    for (const TCase& Case : Cases) {
        TAnswer A =
            Call("ISQueryUserAccount", {Admin, {{"Query", Case.Query}, {"AccountId", ""}}, {{"Exact", "false"}}});
        // Cuts the texts because one query is 10240 characters long. An unusable query is no
        // error: it succeeds and finds nobody.
        ASSERT_FALSE(A.Failed) << Case.Query.substr(0, 40) << " " << A.Body.substr(0, 400);
        EXPECT_EQ(A.Get("QueryResult/Success"), "1") << Case.Query.substr(0, 40) << A.Body.substr(0, 400);
        EXPECT_EQ(A.Body.find("B0B") != std::string::npos, Case.FindsBob) << Case.Query.substr(0, 40) << A.Body;
    }
}

TEST_P(ISWebMethodsHosted, ExactReachesTheServiceAsGiven) {
    const std::string Admin = SignIn();
    // "Bo" is a part of bob's full name only. Without "Exact" (JSON: the nil Boolean, SOAP:
    // false) the service's default, a search for a part, applies.
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Booleans;
        bool FindsBob;
    };
    // Trace of "Bo": exact matching compares it with the whole name "Bob" and fails; a search for
    // a part finds it. The third case sends no Boolean and must behave like "false".
    const TCase Cases[] = {{{{"Exact", "true"}}, false}, {{{"Exact", "false"}}, true}, {{}, true}};
    for (const TCase& Case : Cases) {
        TAnswer A = Call("ISQueryUserAccount", {Admin, {{"Query", "FullName=Bo"}, {"AccountId", ""}}, Case.Booleans});
        ASSERT_EQ(A.Get("QueryResult/Success"), "1") << A.Body;
        EXPECT_EQ(A.Body.find("B0B") != std::string::npos, Case.FindsBob) << Case.Booleans.size() << A.Body;
    }
}

TEST_P(ISWebMethodsHosted, SpacesWithToolsThenFromTheCacheAndSessionInfoPastIt) {
    const std::string Admin = SignIn();
    // This first call also fills the site's space cache, which the call after the sign-out on the
    // service depends on.
    TAnswer First = Call("ISGetUserSpaces", {Admin, {}, {}});
    ASSERT_FALSE(First.Failed) << First.Body;
    EXPECT_EQ(First.Get("GetResult/Success"), "1");
    EXPECT_NE(First.Body.find("Parts catalogue"), std::string::npos) << First.Body;
    EXPECT_NE(First.Body.find("1a2b3c4d5e6f47889900aabbccddeeff"), std::string::npos) << "the space's tool";

    // The session ends on the service behind this host's back: the session and space caches
    // still answer; DontUseCache asks the service, which refuses.
    TIdentityManagerServiceSoapIntf Proxy;
    Proxy.FUrl = testing::IdentityStandInUrl(*StandIn);
    Proxy.APIVersion = "3.0";
    Proxy.SessionID = Admin;
    Proxy.Logout();
    // An empty fault text is the sign that the service did end the session. Without this check the
    // cached answers below would prove nothing.
    ASSERT_EQ(Proxy.FFaultString, "");
    TAnswer Cached = Call("ISGetUserSpaces", {Admin, {}, {}});
    EXPECT_EQ(Cached.Get("GetResult/Success"), "1") << Cached.Body;
    EXPECT_NE(Cached.Body.find("Parts catalogue"), std::string::npos) << Cached.Body;
    TAnswer FromCache = Call("ISGetSessionInfo", {Admin, {}, {{"DontUseCache", "false"}}});
    EXPECT_FALSE(FromCache.Failed) << FromCache.Body;
    EXPECT_EQ(FromCache.Get("UserAccount/Username"), "demo");
    // The same session that was just answered from the cache is refused here, so the flag does
    // reach the service.
    TAnswer Bypass = Call("ISGetSessionInfo", {Admin, {}, {{"DontUseCache", "true"}}});
    EXPECT_TRUE(Bypass.Failed) << Bypass.Body;
}

TEST_P(ISWebMethodsHosted, SignOutEndsTheSessionHereAndOnTheService) {
    const std::string Session = SignIn();
    TAnswer Out = Call("ISLogout", {Session, {}, {}});
    ASSERT_FALSE(Out.Failed) << Out.Body;
    // The answer to signing out must not carry the account of the ended session.
    EXPECT_FALSE(Out.Has("UserAccount"));
    // DontUseCache is false on purpose: an entry left in the site's cache would still answer, so
    // the failure shows that it was dropped there too.
    TAnswer After = Call("ISGetSessionInfo", {Session, {}, {{"DontUseCache", "false"}}});
    EXPECT_TRUE(After.Failed) << After.Body;
}

TEST_P(ISWebMethodsHosted, TheACLMethodsCheckTheSessionThenAnswerThatNoStoreIsThere) {
    const std::string Admin = SignIn();
    TAnswer Get = Call("ISGetACLEntries", {Admin, {{"ObjectID", "O1"}}, {}});
    ASSERT_FALSE(Get.Failed) << Get.Body;
    // The missing store is reported in the result, after the session has been accepted; a bad
    // session would have been a fault.
    EXPECT_EQ(Get.Get("QueryResult/Success"), "0");
    EXPECT_EQ(Get.Get("QueryResult/Message"), "ACL store not available.");
    EXPECT_FALSE(Get.Has("QueryResult/ACLEntries")) << Get.Body;

    // Call sends this as a nested object in JSON. For SOAP, RecordXML turns the array into "item"
    // elements within "Entries".
    boost::json::object Entries{{"Entries", boost::json::array{boost::json::object{
                                                {"ObjectID", "O1"}, {"UserScope", "U"}, {"AllowPermissions", 5}}}}};
    TAnswer Set = Call("ISSetACLEntries", {Admin,
                                           {{"ObjectID", "O1"}, {"ObjectType", "Item"}},
                                           {{"ApplyToChildren", "true"}},
                                           {{"ACLEntries", Entries}}});
    ASSERT_FALSE(Set.Failed) << Set.Body;
    EXPECT_EQ(Set.Get("UpdateResult/Success"), "0");
    EXPECT_EQ(Set.Get("UpdateResult/Message"), "ACL store not available.");
}

TEST_P(ISWebMethodsHosted, BadInputGetsAnErrorAndNothingElse) {
    const std::string Admin = SignIn();
    // The two transports fail in different ways, so each has its own inputs, sent through
    // Site->JSON and Site->SOAP because Call builds nothing but well-formed requests.
    if (GetParam() == TTransport::JSON) {
        struct TCase {
            const char* Method;
            std::string Body;
        };
        // Each body is wrong in one way: a text, an array or a Boolean where a record belongs, a
        // number among the entries, a null or blank session, a body that is no object, and a body
        // that breaks off.
        const TCase Cases[] = {
            {"ISAddUserAccount", "{\"SessionID\":\"" + Admin + "\",\"UserAccount\":\"ann\"}"},
            {"ISCreateUserAccount", "{\"UserAccount\":[1,2]}"},
            {"ISSetACLEntries", "{\"SessionID\":\"" + Admin + "\",\"ACLEntries\":{\"Entries\":[7]}}"},
            {"ISUpdateOrgAccount", "{\"SessionID\":\"" + Admin + "\",\"OrgAccount\":true}"},
            {"ISGetSessionInfo", "{\"SessionID\":null}"},
            {"ISGetSessionInfo", "{\"SessionID\":\"\"}"},
            {"ISLogin", "[1]"},
            {"ISLogin", "{\"Username\":"},
        };
        for (const TCase& Case : Cases) {
            TAnswer A = Site->JSON(Case.Method, Case.Body);
            EXPECT_TRUE(A.Failed) << Case.Method << " " << Case.Body << " " << A.Body;
        }
        // Booleans as texts: "true" in any case is true, anything else false.
        TAnswer Texts = Site->JSON("ISGetSessionInfo", "{\"SessionID\":\"" + Admin + "\",\"DontUseCache\":\"TRUE\"}");
        // The session is live, so it is answered whether or not the cache is used. These two
        // checks show that a text is accepted for a Boolean, not which value it became.
        EXPECT_EQ(Texts.Get("UserAccount/Username"), "demo") << Texts.Body;
        TAnswer Other = Site->JSON("ISGetSessionInfo", "{\"SessionID\":\"" + Admin + "\",\"DontUseCache\":\"maybe\"}");
        EXPECT_EQ(Other.Get("UserAccount/Username"), "demo") << Other.Body;
        // Without "UserAccount" the service gets an account of empty fields, and refuses it.
        TAnswer Empty = Site->JSON("ISCreateUserAccount", "{\"SessionID\":\"" + Admin + "\"}");
        EXPECT_EQ(Empty.Get("CreateResult/Success"), "0") << Empty.Body;
        EXPECT_EQ(Empty.Get("CreateResult/Message"), "Failed to create user account: A user name is required.");
    } else {
        // Repeated elements: the first counts. A header without SessionID: the blank session.
        TAnswer Twice =
            Site->SOAP("ISGetSessionInfo",
                       "<soap:Header><SessionID>" + Admin + "</SessionID><SessionID>x</SessionID></soap:Header>",
                       "<DontUseCache>false</DontUseCache><DontUseCache>true</DontUseCache>");
        // The second session, "x", is invalid. Had the last element counted, the call would have
        // failed.
        EXPECT_EQ(Twice.Get("UserAccount/Username"), "demo") << Twice.Body;
        TAnswer NoSession = Site->SOAP("ISGetSessionInfo", "<soap:Header><APIVersion>3</APIVersion></soap:Header>", "");
        EXPECT_EQ(NoSession.Error, cBlank) << NoSession.Body;
        TAnswer Missing =
            Site->SOAP("ISDeleteGroup", "<soap:Header><SessionID>" + Admin + "</SessionID></soap:Header>", "");
        // Without a group id the method still runs, and the failure comes back in its result.
        EXPECT_EQ(Missing.Get("DeleteResult/Success"), "0") << Missing.Body;
        TAnswer Broken = Site->SOAP("ISLogin", "", "<Username>demo</Password>");
        // The start and end tags do not match. Either a fault or an HTTP error status will do;
        // what must not happen is a normal answer.
        EXPECT_TRUE(Broken.Failed || Broken.Status != 200) << Broken.Body;
    }
}

TEST_P(ISWebMethodsHosted, AccountsAreCreatedAndAddedByTheAdministratorAlone) {
    const std::string Suffix = GetParam() == TTransport::JSON ? "-json" : "-soap";
    const std::string Admin = SignIn();
    // Another organisation's primary administrator: the administrator made its account.
    TAnswer Other =
        Call("ISCreateUserAccount",
             {Admin,
              {},
              {},
              {{"UserAccount",
                {{"Username", "other" + Suffix}, {"Password", "pw"}, {"Organisation", "Other Organisation"}}}}});
    // The new user is primary administrator of an organisation of its own, needed below to show
    // that this is not enough to administer the catalogue.
    ASSERT_EQ(Other.Get("CreateResult/Success"), "1") << Other.Body;
    struct TCaller {
        std::string Name;
        std::optional<std::string> Session;
        std::string Refusal;
    };
    // Each caller with the start of the error it should get. Without a session the transports
    // differ: SOAP carries a blank one, while JSON carries the nil string, which the service
    // refuses with "Failed to get session".
    const TCaller Refused[] = {{"anonymous", std::nullopt, GetParam() == TTransport::SOAP ? cBlank : "Failed to get"},
                               {"blank", std::string(), cBlank},
                               {"plain user", SignIn("bob", "bob"), cAdministratorsOnly},
                               {"other organisation", SignIn("other" + Suffix, "pw"), cAdministratorsOnly}};
    for (const char* Method : {"ISCreateUserAccount", "ISAddUserAccount"})
        for (const TCaller& Caller : Refused) {
            SCOPED_TRACE(std::string(Method) + " as " + Caller.Name);
            TAnswer A =
                Call(Method, {Caller.Session,
                              {},
                              {},
                              {{"UserAccount", {{"Username", std::string(Method) + Suffix}, {"Password", "pw"}}}}});
            EXPECT_TRUE(A.Failed) << A.Body;
            // rfind from position 0 finds the text at the start or not at all, so this is a test
            // for the prefix.
            EXPECT_EQ(A.Error.rfind(Caller.Refusal, 0), 0u) << A.Error;
            EXPECT_FALSE(A.Has("CreateResult") || A.Has("AddResult")) << A.Body;
        }
    // Nothing was made: the administrator can still take both names.
    TAnswer Created =
        Call("ISCreateUserAccount",
             {Admin, {}, {}, {{"UserAccount", {{"Username", "ISCreateUserAccount" + Suffix}, {"Password", "pw"}}}}});
    // These are the names used in the refused calls: over JSON, "ISCreateUserAccount-json" and
    // "ISAddUserAccount-json". Had a refused call created its user, the name would be taken and
    // this would fail.
    EXPECT_EQ(Created.Get("CreateResult/Success"), "1") << Created.Body;
    const boost::json::object Account{{"Username", "ISAddUserAccount" + Suffix}, {"Password", "pw"}};
    TAnswer Added = Call("ISAddUserAccount", {Admin, {}, {}, {{"UserAccount", Account}}});
    EXPECT_EQ(Added.Get("AddResult/Success"), "1") << Added.Body;
}

// A user who administers nothing updates its account within the own organisation: whatever
// AccountID it sends, the update carries the session's, so it is done and moves no one; the
// administrator's AccountID goes as sent (and the stand-in moves no one either).
TEST_P(ISWebMethodsHosted, AnUpdateByAUserWhoAdministersNothingKeepsItsOrganisation) {
    const std::string Suffix = GetParam() == TTransport::JSON ? "-json" : "-soap";
    const std::string Admin = SignIn();
    TAnswer Other = Call("ISCreateUserAccount",
                         {Admin, {}, {}, {{"UserAccount", {{"Username", "elsewhere" + Suffix}, {"Password", "pw"}}}}});
    ASSERT_EQ(Other.Get("CreateResult/Success"), "1") << Other.Body;
    // Created without an AccountID, the user got an account of its own. Its id is read back from
    // the service through a session of that user.
    const std::string OtherAccount =
        Call("ISGetSessionInfo", {SignIn("elsewhere" + Suffix, "pw"), {}, {{"DontUseCache", "true"}}})
            .Get("UserAccount/AccountID");
    ASSERT_FALSE(OtherAccount.empty());
    // Guards the test: if both users were in one organisation, naming the other account below
    // would not be an attempt to move.
    ASSERT_NE(OtherAccount, cDemoAccount);
    TAnswer Added = Call("ISAddUserAccount",
                         {Admin, {}, {}, {{"UserAccount", {{"Username", "mover" + Suffix}, {"Password", "pw"}}}}});
    ASSERT_EQ(Added.Get("AddResult/Success"), "1") << Added.Body;
    const std::string Mover = SignIn("mover" + Suffix, "pw");
    struct TCase {
        std::string Who, Session, AccountID, FirstName;
        bool Done;
    };
    // The three updates by the user itself are done, and the id it sends is ignored. In the fourth
    // the administrator's id is passed on as sent, so the service gets another organisation's id
    // and answers "0".
    const TCase Cases[] = {
        {"the user, naming another organisation", Mover, OtherAccount, "Moved", true},
        {"the user, naming none", Mover, "", "Unnamed", true},
        {"the user, naming its own", Mover, cDemoAccount, "Own", true},
        {"the administrator, naming another organisation", Admin, OtherAccount, "Administered", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Who);
        TAnswer Updated = Call("ISUpdateUserAccount", {Case.Session,
                                                       {},
                                                       {},
                                                       {{"UserAccount",
                                                         {{"UserID", Added.Get("AddResult/Id")},
                                                          {"Username", "mover" + Suffix},
                                                          {"FirstName", Case.FirstName},
                                                          {"AccountID", Case.AccountID}}}}});
        EXPECT_EQ(Updated.Get("UpdateResult/Success"), Case.Done ? "1" : "0") << Updated.Body;
        // Asked with the mover's session and past the cache, so the check sees what the service
        // holds after the update and not the account cached earlier.
        TAnswer Info = Call("ISGetSessionInfo", {Mover, {}, {{"DontUseCache", "true"}}});
        EXPECT_EQ(Info.Get("UserAccount/AccountID"), cDemoAccount) << Info.Body;
        // After the refused update the first name is not compared; the unchanged organisation is
        // what counts there.
        if (Case.Done) {
            EXPECT_EQ(Info.Get("UserAccount/FirstName"), Case.FirstName) << Info.Body;
        }
    }
}

TEST_P(ISWebMethodsHosted, SelfRegistrationOpensAccountCreationOnlyWhenTurnedOn) {
    TMethodsSite Open(testing::IdentityStandInUrl(*StandIn), SiteEnv(true));
    ASSERT_TRUE(Open.Started);
    const std::string Name = GetParam() == TTransport::JSON ? "joiner-json" : "joiner-soap";
    TAnswer Created = Open.Call(GetParam(), "ISCreateUserAccount",
                                {std::nullopt, {}, {}, {{"UserAccount", {{"Username", Name}, {"Password", "pw"}}}}});
    EXPECT_EQ(Created.Get("CreateResult/Success"), "1") << Created.Body;
    // Adding a user to an organisation stays its administrators' matter (the service's rule).
    const std::string Self = SignIn(Name, "pw");
    TAnswer Added = Open.Call(GetParam(), "ISAddUserAccount",
                              {Self, {}, {}, {{"UserAccount", {{"Username", Name + "-added"}, {"Password", "pw"}}}}});
    // With self-registration on, the site leaves the decision to the service, and the joiner
    // administers the organisation that was created for it. On the ordinary site the same call is
    // refused, as the next test shows.
    EXPECT_EQ(Added.Get("AddResult/Success"), "1") << Added.Body;
}

// A self-registered user who names the administrators' account id in another letter case gets an
// account of its own (the service tells ids apart by case), which administers nothing here; a
// user who does not administer the catalogue finds the users of its own organisation alone.
TEST_P(ISWebMethodsHosted, ASelfRegisteredUserAdministersNothingAndSearchesItsOwnOrganisation) {
    TMethodsSite Open(testing::IdentityStandInUrl(*StandIn), SiteEnv(true));
    ASSERT_TRUE(Open.Started);
    const std::string Name = GetParam() == TTransport::JSON ? "upper-json" : "upper-soap";
    // Another form per transport: the first makes its account, which a second could not join.
    std::string Upper = cDemoAccount;
    const auto Letters = GetParam() == TTransport::JSON ? Upper.end() : Upper.begin() + 2;
    // JSON turns all letters to upper case; SOAP covers just the first two characters, turning
    // "7d3f..." into "7D3f...". Both differ from cDemoAccount and from each other.
    std::transform(Upper.begin(), Letters, Upper.begin(), [](unsigned char C) { return std::toupper(C); });
    TAnswer Created = Open.Call(
        GetParam(), "ISCreateUserAccount",
        {std::nullopt,
         {},
         {},
         {{"UserAccount",
           {{"Username", Name}, {"Password", "pw"}, {"AccountID", Upper}, {"Email", Name + "@example.test"}}}}});
    ASSERT_EQ(Created.Get("CreateResult/Success"), "1") << Created.Body;
    const std::string Self = SignIn(Name, "pw");
    TAnswer Info = Call("ISGetSessionInfo", {Self, {}, {{"DontUseCache", "false"}}});
    // The id came back in the letter case it was sent in, so the service did not take it for the
    // demo organisation's.
    EXPECT_EQ(Info.Get("UserAccount/AccountID"), Upper) << Info.Body;
    EXPECT_EQ(Info.Get("UserAccount/PrimaryAdministrator"), "1") << Info.Body;
    TAnswer Added = Call("ISAddUserAccount",
                         {Self, {}, {}, {{"UserAccount", {{"Username", Name + "-added"}, {"Password", "pw"}}}}});
    // The user is primary administrator of its own account, yet refused: the site must compare ids
    // with regard to case, or this user would administer the catalogue. Created on Open, it is
    // tested here against the ordinary site.
    EXPECT_EQ(Added.Error, cAdministratorsOnly) << Added.Body;

    const std::string Admin = SignIn();
    const std::string Bob = SignIn("bob", "bob");
    struct TCase {
        std::string Who, Session, Query, AccountId;
        bool FindsDemo, FindsSelf, Refused;
    };
    // A blank AccountId means the caller's own organisation for an ordinary user and all
    // organisations for the administrator. Naming a foreign one is refused to the former and
    // narrows the search for the latter. Asking by name or user id must not reach outside the own
    // organisation either.
    const TCase Cases[] = {
        {"self", Self, "*", "", false, true, false},
        {"self", Self, "UserName=demo", "", false, false, false},
        {"self", Self, "*", Upper, false, true, false},
        {"self", Self, "*", cDemoAccount, false, false, true},
        {"self", Self, "UserIds=0c9e2f4a6b8d4c1e8f3a5b7d9e1f2a3b", "", false, false, false},
        {"plain user", Bob, "*", "", true, false, false},
        {"plain user", Bob, "*", Upper, false, false, true},
        {"administrator", Admin, "*", "", true, true, false},
        {"administrator", Admin, "*", Upper, false, true, false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Who + " " + Case.Query + " in \"" + Case.AccountId + "\"");
        TAnswer A = Call("ISQueryUserAccount",
                         {Case.Session, {{"Query", Case.Query}, {"AccountId", Case.AccountId}}, {{"Exact", "false"}}});
        ASSERT_FALSE(A.Failed) << A.Body.substr(0, 400);
        // A refused search is reported in the result with Success "0" and is not a fault, hence
        // the check on Failed above holds for all rows.
        EXPECT_EQ(A.Get("QueryResult/Success"), Case.Refused ? "0" : "1") << A.Body.substr(0, 400);
        if (Case.Refused) {
            EXPECT_EQ(A.Get("QueryResult/Message"), cAdministratorsOnly);
        }
        // The two e-mail addresses stand for the two users: demo's comes from the seed, the other
        // was given when the account was created.
        EXPECT_EQ(A.Body.find("demo@example.org") != std::string::npos, Case.FindsDemo) << A.Body.substr(0, 600);
        EXPECT_EQ(A.Body.find(Name + "@example.test") != std::string::npos, Case.FindsSelf) << A.Body.substr(0, 600);
    }
}

TEST_P(ISWebMethodsHosted, PasswordResetAnswersKnownAndUnknownNamesAlike) {
    TAnswer Known = Call("ISResetPassword", {std::nullopt, {{"UserName", "demo"}}});
    TAnswer Unknown = Call("ISResetPassword", {std::nullopt, {{"UserName", "nobody-at-all"}}});
    TAnswer Hostile = Call("ISResetPassword", {std::nullopt, {{"UserName", std::string(10000, '\'')}}});
    EXPECT_FALSE(Known.Failed) << Known.Body;
    EXPECT_EQ(Unknown.Status, Known.Status);
    // The bodies must be equal to the byte; a difference of any kind would tell a caller without a
    // session which names exist. Ten thousand apostrophes must get the same answer too.
    EXPECT_EQ(Unknown.Body, Known.Body);
    EXPECT_EQ(Hostile.Body, Known.Body);
}

TEST_P(ISWebMethodsHosted, TheRememberedPasswordCookieOnlyWhenAskedHttpOnlyAndClearedOnSignOut) {
    // An empty value with Max-Age=0 and a date in the past makes the browser drop the cookie.
    const std::string Cleared = "JRV_PID_2=; Path=/; Max-Age=0; Expires=Thu, 01 Jan 1970 00:00:00 GMT; HttpOnly; "
                                "SameSite=Strict";
    // Has neither Max-Age nor Expires, so the browser keeps it for its session. The value is the
    // digest, although the sign-in below sends the plain password.
    const std::string Remembered = "JRV_PID_2=" + cDemoDigest + "; Path=/; HttpOnly; SameSite=Strict";
    // Tells the site that the browser's connection was HTTPS; the cookie then gets "Secure", also
    // when it is being cleared.
    const std::string Tls = "X-Forwarded-Proto: https\r\n";
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Booleans;
        std::string Headers;
        std::string Cookie;
    };
    // A sign-in that does not ask to be remembered clears the cookie actively, so a digest from an
    // earlier sign-in does not stay behind. Leaving RememberMe out counts as false.
    const TCase Cases[] = {
        {{{"PasswordEncoded", "false"}, {"RememberMe", "true"}}, "", Remembered},
        {{{"PasswordEncoded", "false"}, {"RememberMe", "true"}}, Tls, Remembered + "; Secure"},
        {{{"PasswordEncoded", "false"}, {"RememberMe", "false"}}, "", Cleared},
        {{{"PasswordEncoded", "false"}}, "", Cleared},
        {{{"PasswordEncoded", "false"}}, Tls, Cleared + "; Secure"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Cookie);
        TAnswer A = Call("ISLogin", {std::nullopt,
                                     {{"Username", "demo"}, {"Password", "demo"}, {"SessionID", ""}},
                                     Case.Booleans,
                                     {},
                                     Case.Headers});
        ASSERT_FALSE(A.Failed) << A.Body;
        EXPECT_EQ(A.Cookie, Case.Cookie);
    }
    // A refused sign-in sets nothing; signing out clears it.
    TAnswer Wrong = Call("ISLogin", {std::nullopt,
                                     {{"Username", "bob"}, {"Password", "not-bob"}, {"SessionID", ""}},
                                     {{"PasswordEncoded", "false"}, {"RememberMe", "true"}}});
    EXPECT_TRUE(Wrong.Failed);
    // Empty means no Set-Cookie header at all: a refused sign-in neither stores nor clears.
    EXPECT_EQ(Wrong.Cookie, "");
    TAnswer Out = Call("ISLogout", {SignIn(), {}, {}, {}, Tls});
    EXPECT_FALSE(Out.Failed) << Out.Body;
    EXPECT_EQ(Out.Cookie, Cleared + "; Secure");
}

TEST_P(ISWebMethodsHosted, RepeatedWrongPasswordsLockTheNameThenTheAddressAtOnce) {
    if (GetParam() == TTransport::SOAP)
        GTEST_SKIP() << "one transport: the counts are the process's";
    // A site of its own, so the counts start at nothing.
    TMethodsSite Guarded(testing::IdentityStandInUrl(*StandIn), SiteEnv());
    ASSERT_TRUE(Guarded.Started);
    const auto Login = [&](const std::string& User, const std::string& Password) {
        return Guarded.Call(TTransport::JSON, "ISLogin",
                            {std::nullopt,
                             {{"Username", User}, {"Password", Password}, {"SessionID", ""}},
                             {{"PasswordEncoded", "false"}}});
    };
    // Odd attempts use "bob" and even ones "BOB". All five must count for one name, or the sign-in
    // below would not be locked.
    for (int Attempt = 1; Attempt <= 5; ++Attempt)
        EXPECT_EQ(Login(Attempt % 2 ? "bob" : "BOB", "guess").Error, cWrongPassword) << Attempt;
    // Locked: even the right password is refused, at once and without asking the service.
    TAnswer Locked = Login("bob", "bob");
    EXPECT_TRUE(Locked.Failed);
    // A lock has its own message, different from that of a wrong password, which is how the tests
    // tell the two apart.
    EXPECT_EQ(Locked.Error, "Sign in failed!");
    EXPECT_EQ(Locked.Get("__errorcode__"), "-1");
    // Another name from the same address still signs in, until the address has failed 20 times.
    EXPECT_FALSE(Login("demo", "demo").Failed);
    // The address has 5 failures from bob; attempts 6 to 19 add 14, making 19, and "guess-last" is
    // the 20th, still answered as a wrong password. The refused try on the locked name was not
    // counted, nor did demo's successful sign-in reset the count, or these numbers would not come
    // out.
    for (int Attempt = 6; Attempt < 20; ++Attempt)
        EXPECT_EQ(Login("guess-" + std::to_string(Attempt), "x").Error, cWrongPassword) << Attempt;
    EXPECT_EQ(Login("guess-last", "x").Error, cWrongPassword);
    // The right password of a name that is not locked: the refusal comes from the address alone.
    EXPECT_EQ(Login("demo", "demo").Error, "Sign in failed!");
}

INSTANTIATE_TEST_SUITE_P(Transports, ISWebMethodsHosted, ::testing::Values(TTransport::JSON, TTransport::SOAP),
                         [](const auto& Info) { return Info.param == TTransport::JSON ? "JSON" : "SOAP"; });

// The identity service frozen (SIGSTOP), then stopped, then started again, under a site with
// the default identity time-outs (and the HTTP client's default read time-out of minutes). A call
// that needs the service fails with the SOAP client's connection error once the read time-out
// passes, and the next ones at once; a page that does not need it is served meanwhile; once the
// service answers a probe, calls succeed again without a restart of the site. The probe interval
// is longer than the default, so that "at once" still holds when a loaded machine stalls the
// test for a few seconds between two calls.
TEST(IdentityServiceOutageHosted, CallsFailWithinTheTimeOutAndRecoverWithoutARestart) {
    testing::THostedSuite StandIn("identity-outage-standin");
    ASSERT_TRUE(testing::StartIdentityStandIn(StandIn, ReadSeed()));
    const auto ProbeInterval = std::chrono::seconds(8);
    // The empty client settings leave Ombrel.ini without a read time-out, so the identity client's
    // own defaults must end the call. The probe interval is written in milliseconds: 8 seconds
    // become 8000.
    TMethodsSite Site(testing::IdentityStandInUrl(StandIn), SiteEnv(), "",
                      "IdentityProbeInterval=" + std::to_string(ProbeInterval.count() * 1000) + "\n");
    ASSERT_TRUE(Site.Started);
    // The caller learns that the service is away; the log keeps the client's error and the address.
    const std::string Unreachable =
        " : unable to connect to server " + testing::IdentityStandInUrl(StandIn) + " with code 0";
    auto SignIn = [&] {
        return Site.Call(TTransport::JSON, "ISLogin",
                         {std::string(), {{"Username", "demo"}, {"Password", "demo"}}, {{"PasswordEncoded", "false"}}});
    };
    // Goes past the cache; a cached session would be answered without the service and hide the
    // outage.
    auto SessionInfo = [&](const std::string& Session) {
        return Site.Call(TTransport::JSON, "ISGetSessionInfo", {Session, {}, {{"DontUseCache", "true"}}});
    };
    // Checks both sides of a failure: the caller gets a general message without the service's
    // address, while the site's log names the operation and the address.
    auto Unanswered = [&](const TAnswer& A, const std::string& Operation) {
        EXPECT_TRUE(A.Failed) << Operation << " was answered: " << A.Body;
        EXPECT_EQ(A.Error, "The identity service is not available.") << A.Body;
        EXPECT_EQ(A.Body.find(testing::IdentityStandInUrl(StandIn)), std::string::npos) << A.Body;
        EXPECT_NE(Site.Log().find("SOAP error in " + Operation + Unreachable), std::string::npos)
            << Operation << ": the log lacks the client's error";
    };
    // Whether Call succeeds within a few probe intervals.
    auto Eventually = [&](const std::function<bool()>& Call) {
        // Tries about every 200 ms for up to three probe intervals, 24 seconds. The site notices
        // the service again only at a probe, so a single try right after the recovery could still
        // fail.
        for (auto Until = std::chrono::steady_clock::now() + 3 * ProbeInterval;
             std::chrono::steady_clock::now() < Until; std::this_thread::sleep_for(std::chrono::milliseconds(200)))
            if (Call())
                return true;
        return false;
    };
    // The site was started without limits of its own, so these defaults are the ones it works
    // with.
    const TIdentityServiceLimits Limits;
    // Signs in while the service still answers, because the calls during the freeze need a
    // session.
    const std::string Session = SignIn().Get("UserAccount/SessionID");
    ASSERT_FALSE(Session.empty());
    {
        // Wakes the process when the block ends, also when an assertion leaves it early; a stopped
        // process would otherwise stay frozen. It is declared before the future, so the pending
        // call is waited for first and ends by its own time-out.
        struct TThaw {
            int Pid;
            ~TThaw() { kill(Pid, SIGCONT); }
        } Thaw{StandIn.Pid()};
        ASSERT_TRUE(host::testing::Freeze(StandIn.Pid()));
        // Runs in a thread of its own, with launch::async ruling out that it is put off until get
        // is called. The page below is then requested while this call hangs.
        auto Frozen = std::async(std::launch::async, [&] { return SessionInfo(Session); });
        EXPECT_NE(Site.Page("").find("</head>"), std::string::npos);
        // A wait of zero just asks for the state: the identity call is still pending although the
        // page has been delivered.
        EXPECT_EQ(Frozen.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
            << "the page waited for the identity call";
        // Waits until the read time-out ends the call. The sign-in after it is measured on its
        // own, from a start time taken once this failure is known.
        Unanswered(Frozen.get(), "GetSessionInfo");
        const auto Started = std::chrono::steady_clock::now();
        Unanswered(SignIn(), "Login");
        // Less than one read time-out shows that the site refused without trying the service
        // again.
        EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::milliseconds(Limits.ReadTimeout))
            << "the sign-in waited for the frozen service";
    }
    // The service was merely frozen and still knows the session, so the old one must work again.
    EXPECT_TRUE(Eventually([&] { return !SessionInfo(Session).Failed; }));

    StandIn.Stop();
    // Now the process is gone and not just silent, another way of failing that must look the same
    // to the caller.
    Unanswered(SessionInfo(Session), "GetSessionInfo");
    Unanswered(SignIn(), "Login");
    ASSERT_TRUE(testing::StartIdentityStandIn(StandIn, ReadSeed()));
    // Checks the recovery with a new sign-in, so that it does not depend on a session from the
    // process that was stopped.
    EXPECT_TRUE(Eventually([&] { return !SignIn().Failed; }));
    if (HasFailure())
        ADD_FAILURE() << "The site's log:\n" << Site.Log();
}

// The page head: the fixed block, the cookie domain, and the automatic sign-in block.
class PageHeadHosted : public ISWebMethodsHosted {
protected:
    // The account of the automatic sign-in block, or null when the head has none.
    static std::optional<boost::json::object> AutoLoginAccount(const std::string& Page) {
        // Lines in the page head end in a bare carriage return, and the search text must match
        // that to the byte. If the writer of the block changes its layout, this finds nothing and
        // the tests take it for no sign-in.
        const std::string Start = "<script type=\"text/javascript\">\rvar _$gv_AutoLoginResult = ";
        std::size_t At = Page.find(Start);
        if (At == std::string::npos)
            return std::nullopt;
        std::size_t From = At + Start.size();
        // The account is the text between the assignment and this end mark. Were the account to
        // contain a raw script end, the cut-out text would not be valid JSON and the parse below
        // would report it.
        std::size_t End = Page.find(";\r</script>\r", From);
        boost::system::error_code Error;
        boost::json::value V = boost::json::parse(Page.substr(From, End - From), Error);
        EXPECT_FALSE(Error) << Page;
        return V.is_object() ? std::optional(V.as_object()) : std::nullopt;
    }
    // The block as the page has to contain it, with the spaces before the equals sign and the
    // carriage returns. Domain is empty or starts with a dot.
    static std::string FixedBlock(const std::string& Domain) {
        return "<script type=\"text/javascript\">\rvar _$gv_AutoLoginAtStartup = true;\r"
               "var _$gv_CookieDomainName   = \"" +
               Domain + "\";\rvar _$fLoginManager = null;\r</script>\r";
    }
};

TEST_P(PageHeadHosted, TheFixedBlockAndTheCookieDomain) {
    struct TCase {
        std::string Host;
        std::string Domain;
    };
    // A plain host name loses its port and gets a leading dot. Addresses, localhost and names with
    // characters outside a normal host name give an empty domain, so the Host header cannot put
    // script or markup into the page.
    const TCase Cases[] = {
        {"127.0.0.1", ""},       {"LOCALHOST:8080", ""}, {"shop.example.org:8443", ".shop.example.org"},
        {"a\";alert(1);//", ""}, {"a<b>.org", ""},       {"[::1]:8080", ""},
        {"caf\xc3\xa9.org", ""}};
    for (const TCase& Case : Cases) {
        auto Reply = HttpRequest(Site->Suite.Port, "GET /page HTTP/1.1\r\nHost: " + Case.Host + "\r\n\r\n");
        if (Reply.Status != 200) {
            // The host may turn a malformed Host header away before the page is made; otherwise
            // the page must pass the check below.
            EXPECT_EQ(Reply.Status, 400) << Case.Host << " is refused or served, nothing else";
            continue;
        }
        // The head has to consist of the fixed block alone: with no cookies sent, nothing may
        // stand between it and the end of the head.
        EXPECT_NE(Reply.Body.find("<head>\r" + FixedBlock(Case.Domain) + "</head>"), std::string::npos)
            << Case.Host << "\n"
            << Reply.Body;
    }
    // Without a Host header.
    auto NoHost = HttpRequest(Site->Suite.Port, "GET /page HTTP/1.0\r\n\r\n");
    // The host may also refuse the request; what is checked is that a served page has the empty
    // domain.
    if (NoHost.Status == 200) {
        EXPECT_NE(NoHost.Body.find(FixedBlock("")), std::string::npos) << NoHost.Body;
    }
}

TEST_P(PageHeadHosted, TheDomainSettingsStripTheirLabels) {
    TMethodsSite Labelled(testing::IdentityStandInUrl(*StandIn),
                          {"OMBREL_TEST_SUBDOMAIN_NAME=www", "OMBREL_TEST_COOKIE_SUBDOMAIN=app"});
    ASSERT_TRUE(Labelled.Started);
    struct TCase {
        std::string Host;
        std::string Domain;
    };
    for (const TCase& Case :
         {TCase{"www.app.example.org:81", ".example.org"}, TCase{"WWW.shop.example.org", ".shop.example.org"},
          TCase{"app.example.org", ".example.org"}, TCase{"wwwapp.example.org", ".wwwapp.example.org"}}) {
        std::string Page = Labelled.Page("Host: " + Case.Host + "\r\n");
        EXPECT_NE(Page.find(FixedBlock(Case.Domain)), std::string::npos) << Case.Host << "\n" << Page;
    }
}

TEST_P(PageHeadHosted, AutomaticSignInBySessionAndByRememberedDigest) {
    const std::string Session = SignIn();
    struct TCase {
        std::string Cookie;
        std::string User; // empty: no sign-in block
    };
    // The session cookie counts only together with JRV_LLR_2, and the name with its digest only
    // together with JRV_RID_2, in any order and with "true" in any letter case. JRV_USO_2 turns
    // the digest way off. An invalid session falls back to the digest, and a plain password in
    // place of the digest signs no one in.
    const TCase Cases[] = {
        {"", ""},
        {"JRV_SID_2=" + Session + "; JRV_LLR_2=true", "demo"},
        {"JRV_LLR_2=TRUE; JRV_SID_2=" + Session, "demo"},
        {"JRV_SID_2=NO-SUCH-SESSION; JRV_LLR_2=true", ""},
        {"JRV_SID_2=" + Session, ""},
        {"JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=" + cDemoDigest, "demo"},
        {"JRV_UID_2=demo; JRV_PID_2=" + cDemoDigest + "; JRV_RID_2=True", "demo"},
        {"JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=demo", ""},
        {"JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=" + cDemoDigest + "; JRV_USO_2=TRUE", ""},
        {"JRV_SID_2=NO-SUCH; JRV_LLR_2=true; JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=" + cDemoDigest, "demo"},
        {"JRV_RID_2=true; JRV_UID_2=demo; JRV_PID_2=" + std::string(8000, 'x'), ""},
        {"; ; =; JRV_RID_2; \"JRV_UID_2=demo\"", ""},
    };
    for (const TCase& Case : Cases) {
        // The empty case sends no Cookie line at all, not an empty one.
        std::string Page = Site->Page("Host: shop.example.org\r\n" +
                                      (Case.Cookie.empty() ? std::string() : "Cookie: " + Case.Cookie + "\r\n"));
        // The fixed block comes last in the head, so a sign-in block has to stand before it.
        EXPECT_NE(Page.find(FixedBlock(".shop.example.org") + "</head>"), std::string::npos) << Case.Cookie << Page;
        std::optional<boost::json::object> Account = AutoLoginAccount(Page);
        EXPECT_EQ(Account.has_value(), !Case.User.empty()) << Case.Cookie.substr(0, 120) << "\n" << Page.substr(0, 600);
        if (Account && !Case.User.empty()) {
            EXPECT_EQ(std::string((*Account)["Username"].as_string()), Case.User);
            EXPECT_FALSE((*Account)["SessionID"].as_string().empty());
            EXPECT_EQ(std::string((*Account)["Password"].as_string()), "");
        }
        // Holds for every row, also where the digest was what signed the user in: the page gives
        // out the session instead.
        EXPECT_EQ(Page.find(cDemoDigest), std::string::npos) << "the digest never reaches the page";
    }
}

// Wrong passwords in any form of a name, over either transport, and wrong remembered digests count
// in one throttle; while a name is locked, no way of signing in by a secret gets through.
TEST_P(PageHeadHosted, EveryWayOfSigningInByASecretSharesOneThrottle) {
    // A site of its own, so the counts start at nothing.
    TMethodsSite Guarded(testing::IdentityStandInUrl(*StandIn), SiteEnv());
    ASSERT_TRUE(Guarded.Started);
    const auto Login = [&](TTransport Transport, const std::string& User, const std::string& Password, bool Encoded) {
        return Guarded.Call(Transport, "ISLogin",
                            {std::nullopt,
                             {{"Username", User}, {"Password", Password}, {"SessionID", ""}},
                             {{"PasswordEncoded", Encoded ? "true" : "false"}}});
    };
    // Tries the remembered digest by way of cookies and reports whether the page came back with a
    // sign-in block.
    const auto PageSignsIn = [&](const std::string& User, const std::string& Digest) {
        const std::string Page = Guarded.Page("Host: 127.0.0.1\r\nCookie: JRV_RID_2=true; JRV_UID_2=" + User +
                                              "; JRV_PID_2=" + Digest + "\r\n");
        return AutoLoginAccount(Page).has_value();
    };
    const std::string BobDigest = String_MD5Digest("bob");
    int Form = 0;
    // Five wrong guesses that are all the name "bob" once blanks are trimmed and case is ignored.
    // Form alternates the transport, beginning with JSON, so the lock below can come about only if
    // both transports and all spellings share one count.
    for (const char* Name : {" bob", "BOB", "  Bob  ", "\tbob", "bob"}) {
        TAnswer A = Login(Form++ % 2 ? TTransport::SOAP : TTransport::JSON, Name, "guess", false);
        EXPECT_EQ(A.Error, cWrongPassword) << "\"" << Name << "\" " << A.Body;
    }
    struct TCase {
        TTransport Transport;
        std::string Name, Password;
        bool Encoded;
    };
    // The right password and the right digest, in several spellings over both transports: all must
    // meet the lock and not the wrong-password answer.
    for (const TCase& Case :
         {TCase{TTransport::JSON, "bob", "bob", false}, TCase{TTransport::SOAP, "bob", "bob", false},
          TCase{TTransport::JSON, " bob", "bob", false}, TCase{TTransport::SOAP, "BOB ", "bob", false},
          TCase{TTransport::JSON, "bob", BobDigest, true}, TCase{TTransport::SOAP, "Bob", BobDigest, true}}) {
        TAnswer A = Login(Case.Transport, Case.Name, Case.Password, Case.Encoded);
        EXPECT_EQ(A.Error, "Sign in failed!") << "\"" << Case.Name << "\" " << A.Body;
        EXPECT_FALSE(A.Has("UserAccount/SessionID") && !A.Get("UserAccount/SessionID").empty()) << A.Body;
    }
    EXPECT_FALSE(PageSignsIn("bob", BobDigest)) << "the remembered digest passed the lock";
    EXPECT_FALSE(PageSignsIn("BOB", BobDigest)) << "the remembered digest passed the lock";
    // The address has five failures so far, below the 20 that would lock it for every name.
    EXPECT_FALSE(Login(TTransport::JSON, "demo", "demo", false).Failed) << "another name is locked too";

    // Wrong remembered digests lock the name as wrong passwords do.
    const std::string EveDigest = String_MD5Digest("eve");
    // Shows that the digest does work, so the refusal after the wrong guesses can be put down to
    // the lock.
    EXPECT_TRUE(PageSignsIn("eve", EveDigest));
    // Five guesses through the page alone, in two spellings. They bring the address to ten
    // failures, so what follows is the lock on eve's name, reached here also by the plain
    // password.
    for (int Guess = 1; Guess <= 5; ++Guess)
        EXPECT_FALSE(PageSignsIn(Guess % 2 ? "eve" : "EVE", String_MD5Digest("guess-" + std::to_string(Guess))));
    EXPECT_FALSE(PageSignsIn("eve", EveDigest));
    EXPECT_EQ(Login(TTransport::JSON, "eve", "eve", false).Error, "Sign in failed!");
}

TEST_P(PageHeadHosted, AScriptEndInANameStaysInsideItsString) {
    std::string Page = Site->Page(
        "Host: 127.0.0.1\r\nCookie: JRV_RID_2=true; JRV_UID_2=eve; JRV_PID_2=" + String_MD5Digest("eve") + "\r\n");
    std::optional<boost::json::object> Account = AutoLoginAccount(Page);
    ASSERT_TRUE(Account) << Page;
    // Parsed as JSON, the name is the original text again: the page escapes it without changing
    // its value.
    EXPECT_EQ(std::string((*Account)["FirstName"].as_string()), "</script><script>alert(1)</script>");
    EXPECT_EQ(std::string((*Account)["FullName"].as_string()), "Eve \"&\" <b>");
    std::size_t Closings = 0;
    for (std::size_t At = Page.find("</script>"); At != std::string::npos; At = Page.find("</script>", At + 1))
        ++Closings;
    // One end for the fixed block and one for the sign-in block. Eve's first name holds two more,
    // which would make four if they were written out raw.
    EXPECT_EQ(Closings, 2u) << Page;
    EXPECT_EQ(Page.find("<b>"), std::string::npos) << Page;
}

INSTANTIATE_TEST_SUITE_P(Page, PageHeadHosted, ::testing::Values(TTransport::JSON), [](const auto&) { return "JSON"; });

} // namespace
} // namespace ombrel
