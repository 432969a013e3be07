// Attacks on signing in and on account rights, tried from outside on ombrel-host over embedded
// Firebird with an identity stand-in of the test's own (the demo administrator and a user of
// another organisation): every way of signing in by a secret, whatever the form of the name,
// meets one throttle, and a name of 800 KB is counted like a short one; a self-registered user
// gains no administrator rights and finds only its own organisation's users; an identity service
// that is away is named to callers without its address.
#include "CatalogueRoad.h"
#include "SystemSecrets.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <ombrel/identity/_yrq_ISMD5.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

const std::string cLocked = "Sign in failed!";
const std::string cWrongPassword = "Invalid user name or password.";
const std::string cAdministratorsOnly = "Access denied! Administrators only.";
const std::string cAdministratorsAccount = "7d3f1c80a2b54e6c9f0e1a2b3c4d5e6f";

// The error text of a JSON reply, empty when it has none.
std::string ErrorOf(const boost::json::value& Reply) {
    const auto* Error = Reply.is_object() ? Reply.as_object().if_contains("__jsonerror__") : nullptr;
    return Error && Error->is_string() ? std::string(Error->as_string()) : std::string();
}

// The session a sign-in answered, empty when none.
std::string SessionOf(const boost::json::value& Reply) {
    const auto* Account = Reply.is_object() ? Reply.as_object().if_contains("UserAccount") : nullptr;
    const auto* Session = Account && Account->is_object() ? Account->as_object().if_contains("SessionID") : nullptr;
    return Session && Session->is_string() ? std::string(Session->as_string()) : std::string();
}

// MethodResult.Success and Message of a reply ("-1" when there is none).
std::string ResultOf(const boost::json::value& Reply) {
    const auto* Result = Reply.is_object() ? Reply.as_object().if_contains("MethodResult") : nullptr;
    if (!Result || !Result->is_object())
        return "-1 " + boost::json::serialize(Reply).substr(0, 300);
    const auto* Success = Result->as_object().if_contains("Success");
    const auto* Message = Result->as_object().if_contains("Message");
    return (Success ? boost::json::serialize(*Success) : "?") + " " +
           (Message && Message->is_string() ? std::string(Message->as_string()) : std::string());
}

std::string WholeFile(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// Everything the road's catalogue has logged (its log files and folders, blank separated).
std::string CatalogueLog(const TCatalogueRoad& Road) {
    std::string Text;
    std::istringstream Places(Road.Env("CATALOGUE_LOGS"));
    for (std::string Place; Places >> Place;) {
        if (fs::is_regular_file(Place))
            Text += WholeFile(Place);
        else if (fs::is_directory(Place))
            for (const auto& Entry : fs::recursive_directory_iterator(Place))
                if (Entry.is_regular_file())
                    Text += WholeFile(Entry.path());
    }
    return Text;
}

// The identity stand-in with the test user's seed and ombrel-host on embedded Firebird served
// with it; Settings, when given, are added to the catalogue's LocalOrrin.ini before it serves.
struct TRoadWithUsers {
    explicit TRoadWithUsers(const std::string& Name)
        : State(FreshStateFolder(Name)), StandIn(State / "services", State / "users.ini"),
          Road("host-firebird", State / "road") {
        WriteTestUserSeed(State / "users.ini");
    }
    ::testing::AssertionResult Start(const std::string& Settings = {}) {
        if (auto Started = StandIn.Start(); !Started)
            return Started;
        if (auto Started = Road.Start({"--identity", StandIn.Url()}); !Started || Settings.empty())
            return Started;
        // The first start wrote LocalOrrin.ini: settings replace its lines and serve from the next.
        const fs::path Ini = Road.State() / "LocalOrrin.ini";
        std::string Text = WholeFile(Ini);
        const std::string Key = Settings.substr(0, Settings.find('=') + 1);
        const auto At = Text.find(Key);
        if (Road.Stop() != 0 || At == std::string::npos)
            return ::testing::AssertionFailure() << "no " << Key << " in LocalOrrin.ini to replace";
        Text.replace(At, Text.find('\n', At) - At, Settings);
        std::ofstream(Ini, std::ios::trunc) << Text;
        return Road.Start({"--identity", StandIn.Url()});
    }
    // A page's head signs in with the remembered-password cookie of User and Digest.
    bool PageSignsIn(const std::string& User, const std::string& Digest) const {
        const auto Reply = host::testing::HttpRequest(
            Road.Port(),
            "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nCookie: JRV_RID_2=true; JRV_UID_2=" + User +
                "; JRV_PID_2=" + Digest + "\r\n\r\n");
        EXPECT_EQ(Reply.Status, 200) << Reply.Body.substr(0, 300);
        return Reply.Body.find("_$gv_AutoLoginResult") != std::string::npos;
    }
    boost::json::value Login(const std::string& User, const std::string& Password, bool Encoded = false) const {
        return Road.JSON("ISLogin", {{"Username", User}, {"Password", Password}, {"PasswordEncoded", Encoded}});
    }
    std::string SOAPLogin(const std::string& User, const std::string& Password) const {
        return Road.SOAP("ISLogin", "",
                         "<Username>" + User + "</Username><Password>" + Password +
                             "</Password><PasswordEncoded>false</PasswordEncoded>");
    }

    fs::path State;
    TIdentityStandIn StandIn;
    TCatalogueRoad Road;
};

// The attacks of a locked name: its forms with leading blanks, SOAP, the encoded password and the
// remembered-password cookie on a page; and wrong remembered digests guessed in a burst.
TEST(IdentityAttacks, EveryWayOfSigningInByASecretMeetsOneThrottle) {
    TRoadWithUsers Served("identity-attacks-throttle");
    ASSERT_TRUE(Served.Start());
    const std::string DemoDigest = String_MD5Digest("demo");
    ASSERT_TRUE(Served.PageSignsIn("demo", DemoDigest)) << "the remembered password does not sign in at all";

    // Five wrong passwords spread over forms of the name lock it (the sixth never reaches the service).
    for (const char* Name : {"demo", " demo", "  demo", "   demo", "DEMO"})
        EXPECT_EQ(ErrorOf(Served.Login(Name, "wrong")), cWrongPassword) << "\"" << Name << "\"";
    for (const char* Name : {"demo", " demo", "   demo", "Demo", "demo "}) {
        const boost::json::value Reply = Served.Login(Name, "demo");
        EXPECT_EQ(ErrorOf(Reply), cLocked) << "\"" << Name << "\": " << boost::json::serialize(Reply);
        EXPECT_EQ(SessionOf(Reply), "") << "\"" << Name << "\" signed in while locked";
    }
    const std::string SOAP = Served.SOAPLogin(" demo", "demo");
    EXPECT_NE(SOAP.find(cLocked), std::string::npos) << SOAP;
    EXPECT_EQ(SOAP.find("<SessionID>"), std::string::npos) << SOAP;
    EXPECT_EQ(ErrorOf(Served.Login("demo", DemoDigest, true)), cLocked);
    EXPECT_FALSE(Served.PageSignsIn("demo", DemoDigest)) << "the remembered password passed the lock";
    EXPECT_FALSE(Served.PageSignsIn("DEMO", DemoDigest)) << "the remembered password passed the lock";

    // A burst of wrong remembered digests locks that name too.
    const std::string TestDigest = String_MD5Digest(cTestPassword);
    for (int Guess = 0; Guess < 60; ++Guess)
        EXPECT_FALSE(Served.PageSignsIn(cTestUser, String_MD5Digest("guess-" + std::to_string(Guess))));
    EXPECT_FALSE(Served.PageSignsIn(cTestUser, TestDigest)) << "60 wrong digests locked nothing";
    EXPECT_EQ(ErrorOf(Served.Login(cTestUser, cTestPassword)), cLocked);
}

// User names of 800 KB, each a new one, cost the throttle what short ones do (the unit tests count
// its memory); here the forms of one long name share one count and lock it, and a name one letter
// apart is counted on its own.
TEST(IdentityAttacks, ALongUserNameIsCountedAndLockedLikeAShortOne) {
    TRoadWithUsers Served("identity-attacks-long-names");
    ASSERT_TRUE(Served.Start());
    const std::string Long(800 * 1024, 'q');
    for (const std::string& Name : {Long, " " + Long, Long + " ", "  " + Long, "Q" + Long.substr(1)})
        EXPECT_EQ(ErrorOf(Served.Login(Name, "wrong")), cWrongPassword);
    EXPECT_EQ(ErrorOf(Served.Login(Long, "wrong")), cLocked);
    EXPECT_EQ(ErrorOf(Served.Login(Long.substr(1) + "r", "wrong")), cWrongPassword);
    EXPECT_NE(SessionOf(Served.Login("demo", "demo")), "");
    const std::string Log = CatalogueLog(Served.Road);
    EXPECT_NE(Log.find("user name " + std::string(64, 'q')), std::string::npos);
    EXPECT_EQ(Log.find(std::string(65, 'q')), std::string::npos) << "the log holds more of the name than 64 characters";
}

// A self-registered user who names the administrators' account id in upper case gets an account
// of its own (the service tells ids apart by letter case) and with it no rights over the
// suppliers; its searches of users find its own organisation alone.
TEST(IdentityAttacks, ASelfRegisteredUserGainsNoAdministratorRights) {
    TRoadWithUsers Served("identity-attacks-self-registration");
    ASSERT_TRUE(Served.Start("SelfRegistration=true"));
    const TCatalogueRoad& Road = Served.Road;
    std::string Upper = cAdministratorsAccount;
    for (char& C : Upper)
        C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
    const boost::json::value Created = Road.JSON("ISCreateUserAccount", {{"UserAccount",
                                                                          {{"Username", "intruder"},
                                                                           {"Password", "intruder-pw"},
                                                                           {"AccountID", Upper},
                                                                           {"Email", "intruder@example.test"}}}});
    ASSERT_TRUE(Created.is_object() && Created.as_object().contains("CreateResult")) << boost::json::serialize(Created);
    ASSERT_EQ(boost::json::serialize(Created.as_object().at("CreateResult").as_object().at("Success")), "1")
        << boost::json::serialize(Created);
    const std::string Intruder = Road.SignIn("intruder", "intruder-pw");
    ASSERT_FALSE(Intruder.empty());
    RecordIssuedSession(Intruder);
    const std::string Admin = Road.SignIn();
    ASSERT_FALSE(Admin.empty());
    RecordIssuedSession(Admin);

    // The supplier options' calls wait for the supplier plug-ins, loaded 30 s after the start: a
    // call made at once would be answered just as the client gives up after its 30 s.
    ASSERT_EQ(Road.AwaitLogLines("Suppliers loaded", 1, std::chrono::seconds(120)), 1);
    EXPECT_EQ(ResultOf(Road.JSON("GetCAT_SupplierOptions", {{"SessionID", Admin}})).substr(0, 1), "1");
    for (const char* Method : {"GetCAT_SupplierOptions", "UpdateCAT_SupplierOptions"}) {
        const std::string Result =
            ResultOf(Road.JSON(Method, {{"SessionID", Intruder}, {"Records", boost::json::array{}}}));
        EXPECT_EQ(Result, "0 " + cAdministratorsOnly) << Method;
    }

    struct TCase {
        std::string Who, Session, AccountId;
        bool FindsOthers, Refused;
    };
    const TCase Cases[] = {
        {"intruder", Intruder, "", false, false},
        {"intruder", Intruder, Upper, false, false},
        {"intruder", Intruder, cAdministratorsAccount, false, true},
        {"administrator", Admin, "", true, false},
    };
    for (const TCase& Case : Cases) {
        const boost::json::value Reply =
            Road.JSON("ISQueryUserAccount",
                      {{"SessionID", Case.Session}, {"Query", "*"}, {"Exact", false}, {"AccountId", Case.AccountId}});
        const std::string Text = boost::json::serialize(Reply);
        const std::string Label = Case.Who + " in \"" + Case.AccountId + "\": " + Text.substr(0, 600);
        const auto* Result = Reply.is_object() ? Reply.as_object().if_contains("QueryResult") : nullptr;
        ASSERT_TRUE(Result && Result->is_object()) << Label;
        EXPECT_EQ(boost::json::serialize(Result->as_object().at("Success")), Case.Refused ? "0" : "1") << Label;
        EXPECT_EQ(Text.find("intruder@example.test") != std::string::npos, !Case.Refused) << Label;
        for (const char* Other : {"demo@example.org", "sysuser@example.test"})
            EXPECT_EQ(Text.find(Other) != std::string::npos, Case.FindsOthers) << Other << " " << Label;
    }
}

// A frozen identity service: a sign-in is told that the service is away, without its address,
// which the catalogue's log keeps with the client's error.
TEST(IdentityAttacks, AFrozenIdentityServiceIsNamedWithoutItsAddress) {
    TRoadWithUsers Served("identity-attacks-frozen");
    ASSERT_TRUE(Served.Start());
    const std::string Pid = WholeFile(Served.State / "services" / "identity.pid");
    ASSERT_FALSE(Pid.empty()) << "no pid of the stand-in";
    const bool Frozen = host::testing::Freeze(std::stoi(Pid));
    const boost::json::value Reply = Served.Login("demo", "demo");
    const std::string SOAP = Served.SOAPLogin("demo", "demo");
    kill(std::stoi(Pid), SIGCONT);
    ASSERT_TRUE(Frozen) << "the stand-in did not stop";
    const std::string Address = Served.StandIn.Url().substr(0, Served.StandIn.Url().find('?'));
    EXPECT_EQ(ErrorOf(Reply), "The identity service is not available.") << boost::json::serialize(Reply);
    EXPECT_NE(SOAP.find("The identity service is not available."), std::string::npos) << SOAP;
    for (const std::string& Answer : {boost::json::serialize(Reply), SOAP}) {
        EXPECT_EQ(Answer.find(Address), std::string::npos) << Answer;
        EXPECT_EQ(Answer.find("unable to connect"), std::string::npos) << Answer;
    }
    const std::string Log = CatalogueLog(Served.Road);
    EXPECT_NE(Log.find("unable to connect to server " + Address), std::string::npos) << "the log lacks the address";
}

} // namespace
} // namespace ombrel::system::testing
