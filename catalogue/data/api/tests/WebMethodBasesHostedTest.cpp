// The web-method bases end to end: the test library (BasesTestLibrary.cpp) served by ombrel-host
// over JSON and SOAP, its data source an embedded Firebird file, its sessions checked against a
// private identity stand-in with one seeded user. Valid sessions, the refusals of the failure
// table, "Server error." with the cause in the log, the sessions cache outliving the stand-in,
// an identity service that is gone or never answers, and a data source that cannot be had.
#include "HostedSuite.h"
#include "IdentityStandIn.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using host::testing::HttpRequest;

// Both texts are matched as the beginning of a reply's Message. The second ends in a colon and a
// space because the cause follows it, and the tests leave that part open.
const std::string cBlank = "Access denied! Session ID cannot be blank.";
const std::string cSessionRefused = "Failed to get session: ";

// The test library on a root whose LocalOrrin.ini names the identity service and an embedded
// Firebird file.
class TBasesSite {
public:
    // Lays out everything the host reads before Start launches it: the packed root, the client
    // settings, the database file and LocalOrrin.ini beside the root. Without a data source only
    // the [DataSource] section is left out; the database file is copied all the same, so the
    // missing setting is the one difference between the two kinds of site.
    explicit TBasesSite(const std::string& IdentityURL, bool WithDataSource = true) : Suite("bases-site") {
        fs::path Root = Suite.Dir / "root";
        fs::create_directories(Root);
        // EXPECT rather than ASSERT, because ASSERT returns from the function and that is not
        // allowed in a constructor. A failed pack is recorded and the set-up goes on.
        EXPECT_TRUE(
            ombrel::testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"));
        // The short timeouts let the tests with a stopped or silent identity service finish
        // quickly. The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(Root / "Ombrel.ini") << "[HttpClient]\nReadTimeout=500\nConnectTimeout=500\n";
        fs::copy_file(OMBREL_FB_TEMPLATE, Root / "bases.fdb");
        // This stream is closed when the constructor returns, so the file is complete before Start
        // can be called.
        std::ofstream Config(Suite.Dir / "LocalOrrin.ini");
        Config << "[Services]\nIdentityServiceURL=" << IdentityURL << "\n";
        if (WithDataSource)
            Config << "[DataSource]\nDataSourceType=Firebird\nDatabaseFile=bases.fdb\n";
    }
    ::testing::AssertionResult Start(const std::vector<std::string>& Env = {}) {
        // The lock directory comes first and the caller's variables are added after it.
        std::vector<std::string> All{"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR};
        All.insert(All.end(), Env.begin(), Env.end());
        return Suite.Start(Suite.Dir / "root", OMBREL_BASES_LIBRARY, All);
    }

    // The reply object of a JSON call.
    boost::json::object JSON(const std::string& Method, const boost::json::object& Body) const {
        // The body is serialized before the request is built, because Content-Length has to state
        // its size in bytes.
        std::string Text = boost::json::serialize(Body);
        // Method goes into the query string unescaped, so it has to be a plain name.
        auto Reply = HttpRequest(Suite.Port, "POST /?cls=json&jsonmethod=" + Method +
                                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                                 "Content-Length: " +
                                                 std::to_string(Text.size()) + "\r\n\r\n" + Text);
        // Refused and failed calls are expected to answer 200 too; their failure is told in the
        // Result object, not in the HTTP status.
        EXPECT_EQ(Reply.Status, 200) << Reply.Body;
        // With an error code, parse does not throw. Unreadable text is recorded as a failure and
        // leaves a null value, which the last line turns into an empty object, so Success then
        // gives -1.
        boost::system::error_code Error;
        boost::json::value Value = boost::json::parse(Reply.Body, Error);
        EXPECT_FALSE(Error) << Reply.Body;
        return Value.is_object() ? Value.as_object() : boost::json::object();
    }
    // The reply envelope of a SOAP call whose body element holds Inner.
    std::string SOAP(const std::string& Method, const std::string& Inner) const {
        // Inner is inserted as it stands and must be well-formed XML. Text that may hold markup
        // goes through XMLText first.
        std::string Text = "<?xml version=\"1.0\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><" +
                           Method + ">" + Inner + "</" + Method + "></soap:Body></soap:Envelope>";
        auto Reply = HttpRequest(Suite.Port, "POST /?cls=soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                             "text/xml\r\nContent-Length: " +
                                                 std::to_string(Text.size()) + "\r\n\r\n" + Text);
        EXPECT_EQ(Reply.Status, 200) << Reply.Body;
        return Reply.Body;
    }
    // Bodies run and option lines imported so far.
    std::pair<int, int> Stats() const {
        // The counters live in the served library and are fetched by a call of their own, which
        // does not count as a body run. Tests that share a site compare differences from an
        // earlier reading, not absolute values. A missing counter would read as null, and
        // to_number then throws and fails the test.
        boost::json::object Reply = JSON("BasesStats", {});
        return {static_cast<int>(Reply["BodyRuns"].to_number<int>()),
                static_cast<int>(Reply["OptionLines"].to_number<int>())};
    }
    // The log files' text, once it holds Needle (or after two seconds).
    std::string LogHolding(const std::string& Needle) const {
        std::string Text;
        // The log is written by another process and may lag behind the reply, hence the polling:
        // 40 tries of 50 ms make the two seconds.
        for (int Try = 0; Try < 40; ++Try) {
            // Each try reads the files again from their start, so the text of the try before has
            // to go or it would appear twice.
            Text.clear();
            // The folder may not exist yet on an early try; iterating over it would then throw.
            if (fs::exists(Suite.Dir / "root" / "Log"))
                for (const auto& File : fs::directory_iterator(Suite.Dir / "root" / "Log")) {
                    std::ifstream In(File.path());
                    Text.append(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
                }
            if (Text.find(Needle) != std::string::npos)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Without a match this is the text of the last try, so the caller has to search it again
        // and can print it on failure.
        return Text;
    }

    ombrel::testing::THostedSuite Suite;
};

// The reply is taken by value because the non-const operator[] is used on it. A reply without
// Result gives an empty object, which Message reads as "" and Success as -1.
boost::json::object Result(boost::json::object Reply) {
    return Reply.contains("Result") ? Reply["Result"].as_object() : boost::json::object();
}
std::string Message(const boost::json::object& Result) {
    const boost::json::value* V = Result.if_contains("Message");
    return V && V->is_string() ? std::string(V->as_string()) : std::string();
}
// -1 stands for an absent member, so a reply with no result at all cannot pass for a refusal,
// which is 0.
int Success(const boost::json::object& Result) {
    const boost::json::value* V = Result.if_contains("Success");
    return V ? V->to_number<int>() : -1;
}

// The text of the first element Name of an XML text.
std::string Element(const std::string& XML, const std::string& Name) {
    // The tag is searched without its closing bracket, so that attributes may follow the name.
    std::size_t Open = XML.find("<" + Name);
    // A text no reply is expected to hold, so an absent element differs from an empty one.
    if (Open == std::string::npos)
        return "<missing>";
    std::size_t Start = XML.find('>', Open);
    // A self-closed element such as <Message /> has no end tag to search for; its text is empty.
    if (XML[Start - 1] == '/')
        return {};
    std::size_t End = XML.find("</" + Name + ">", Start);
    // For <GUID>G1</GUID> the tag's bracket is at 5 and the end tag at 8, so two characters are
    // taken from position 6.
    return XML.substr(Start + 1, End - Start - 1);
}

// Escapes the five characters XML reserves. It works on one input character at a time, so the
// ampersand of an entity it has just written is not escaped again.
std::string XMLText(const std::string& Text) {
    std::string Out;
    for (char c : Text)
        switch (c) {
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '&':
            Out += "&amp;";
            break;
        case '"':
            Out += "&quot;";
            break;
        case '\'':
            Out += "&apos;";
            break;
        default:
            Out += c;
        }
    return Out;
}

// One stand-in and one site for the suite, with a signed-in session of ann.
class BasesHosted : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StandIn = std::make_unique<TStandIn>();
        ASSERT_TRUE(StandIn->Start());
        Site = std::make_unique<TBasesSite>(StandIn->Url());
        ASSERT_TRUE(Site->Start());
        Session = StandIn->SignIn();
        ASSERT_FALSE(Session.empty());
    }
    // Reverse order of creation: the site goes while the identity service it points to still
    // exists.
    static void TearDownTestSuite() {
        Site.reset();
        StandIn.reset();
    }

    // Static, since one host process and one session serve all tests of the fixture. The tests
    // must therefore leave Session signed in.
    static inline std::unique_ptr<TStandIn> StandIn;
    static inline std::unique_ptr<TBasesSite> Site;
    static inline std::string Session;
};

// The same two methods are called over JSON and then over SOAP, and the counters show that each
// call ran its body once.
TEST_F(BasesHosted, AValidSessionRunsTheBodyOnceWithItsUserAndOptions) {
    auto [Runs, Lines] = Site->Stats();
    boost::json::object Who = Result(Site->JSON("BasesSession", {{"SessionID", Session}}));
    EXPECT_EQ(Success(Who), 1);
    EXPECT_EQ(Message(Who), "U-ANN|ann|A-BASES");
    // Three lines are sent. The reply shows that the first lang line wins and LANG=fr, the same
    // name in other case, does not replace it. The line without an equals sign adds nothing to the
    // reply, yet it is counted as imported.
    boost::json::object Options =
        Result(Site->JSON("BasesOptions", {{"SessionID", Session}, {"Options", {"lang=de", "LANG=fr", "NoEquals"}}}));
    EXPECT_EQ(Success(Options), 1);
    EXPECT_EQ(Message(Options), "Lang=de");
    // Two bodies ran, and three option lines came from the second call alone.
    EXPECT_EQ(Site->Stats(), std::make_pair(Runs + 2, Lines + 3));

    std::string Reply =
        Site->SOAP("BasesOptions", "<SessionID>" + Session + "</SessionID><Options><item>Lang=en</item></Options>");
    EXPECT_EQ(Element(Reply, "Message"), "Lang=en") << Reply;
    EXPECT_EQ(Element(Reply, "Success"), "true") << Reply;
    Reply = Site->SOAP("BasesSession", "<SessionID>" + Session + "</SessionID>");
    EXPECT_EQ(Element(Reply, "Message"), "U-ANN|ann|A-BASES") << Reply;
    // Still measured from the first reading: two JSON and two SOAP calls make 4 runs, three lines
    // and one make 4 lines.
    EXPECT_EQ(Site->Stats(), std::make_pair(Runs + 4, Lines + 4));
}

TEST_F(BasesHosted, RefusedSessionsAnswerTheClientsMessageAndRunNothing) {
    // This session is signed out before the site has seen it, so no cached entry can let it pass
    // and the service has to be asked.
    std::string SignedOut = StandIn->SignIn();
    StandIn->SignOut(SignedOut);
    struct Case {
        std::string Name;
        std::optional<std::string> SessionID; // none: the key is absent
        std::string Message;                  // the message, or its beginning when it ends in ": "
    };
    // The first two cases end at the blank check, with and without the key. The others hold an ID
    // that is not blank, so their message starts with the session failure.
    const Case Cases[] = {
        {"empty", std::string(), cBlank},
        {"absent", std::nullopt, cBlank},
        {"64 KiB", std::string(64 * 1024, 'S'), cSessionRefused},
        {"markup and quotes", std::string("<S&\"'>"), cSessionRefused},
        {"unknown", std::string("0BADCAFE-0000-0000-0000-000000000000"), cSessionRefused},
        {"signed out before first use", SignedOut, cSessionRefused},
    };
    auto [Runs, Lines] = Site->Stats();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // An option line goes along with each call, so the line counter would betray options
        // imported before the session was checked.
        boost::json::object Body{{"Options", {"Lang=de"}}};
        // For the absent case the key is left out altogether, not sent as null.
        if (C.SessionID)
            Body["SessionID"] = *C.SessionID;
        for (const char* Method : {"BasesOptions", "BasesSession", "BasesGet", "BasesDelete"}) {
            SCOPED_TRACE(Method);
            boost::json::object R = Result(Site->JSON(Method, Body));
            EXPECT_EQ(Success(R), 0);
            // rfind with position 0 can match only at the start, so this is a test for the
            // beginning of the text.
            EXPECT_EQ(Message(R).rfind(C.Message, 0), 0u) << Message(R);
        }
        // The ID is escaped here, because the case with markup and quotes would otherwise break
        // the envelope and never reach the session check.
        std::string Reply = Site->SOAP(
            "BasesOptions", (C.SessionID ? "<SessionID>" + XMLText(*C.SessionID) + "</SessionID>" : std::string()) +
                                "<Options><item>Lang=de</item></Options>");
        // The output is cut to 2000 characters, since a reply in the 64 KiB case may be very long.
        EXPECT_EQ(Element(Reply, "Success"), "false") << Reply.substr(0, 2000);
        EXPECT_EQ(Element(Reply, "Message").rfind(C.Message, 0), 0u) << Reply.substr(0, 2000);
    }
    // Six cases with four JSON calls and one SOAP call each are 30 refusals, and neither counter
    // has moved.
    EXPECT_EQ(Site->Stats(), std::make_pair(Runs, Lines));
}

TEST_F(BasesHosted, ServerErrorHidesTheCauseAndTheLogHoldsIt) {
    struct Case {
        const char* Fail;
        const char* Cause;
    };
    // Fail picks where the probe raises: a framework exception, a standard one, or one in the step
    // after the body. The client gets the same answer for all three.
    for (const Case& C : {Case{"framework", "framework body cause"}, Case{"std", "std body cause"},
                          Case{"post", "post-process cause"}}) {
        SCOPED_TRACE(C.Fail);
        boost::json::object R = Result(Site->JSON("BasesSession", {{"SessionID", Session}, {"Fail", C.Fail}}));
        EXPECT_EQ(Success(R), 0);
        EXPECT_EQ(Message(R), "Server error.");
        std::string Log = Site->LogHolding(C.Cause);
        std::size_t At = Log.find(C.Cause);
        // ASSERT, because the search below starts at this position and goes backwards; npos would
        // make it search the whole log.
        ASSERT_NE(At, std::string::npos) << Log;
        // The name of the failing class has to stand in the log before the cause.
        std::size_t Entry = Log.rfind("TSessionProbe", At);
        EXPECT_NE(Entry, std::string::npos) << Log;
    }
    std::string Reply = Site->SOAP("BasesSession", "<SessionID>" + Session + "</SessionID><Fail>std</Fail>");
    EXPECT_EQ(Element(Reply, "Message"), "Server error.") << Reply;
    // Besides showing the general message, the reply must not carry the cause anywhere in its
    // text.
    EXPECT_EQ(Reply.find("std body cause"), std::string::npos) << Reply;
}

TEST_F(BasesHosted, APlainMethodReportsNothing) {
    auto Runs = Site->Stats().first;
    // The reply object is empty both when the body succeeds and when it raises, so the client
    // cannot tell the two apart; only the log can.
    EXPECT_TRUE(Site->JSON("BasesPlain", {}).empty());
    EXPECT_TRUE(Site->JSON("BasesPlain", {{"Fail", "std"}}).empty());
    EXPECT_NE(Site->LogHolding("std body cause").find("TPlainProbe"), std::string::npos);
    std::string Reply = Site->SOAP("BasesPlain", "");
    EXPECT_EQ(Reply.find("<Result"), std::string::npos) << Reply;
    // Two JSON calls and one SOAP call. The one that raised is counted too, so the run is counted
    // before the failure.
    EXPECT_EQ(Site->Stats().first, Runs + 3);
}

TEST_F(BasesHosted, TheCrudBasesAnswerTheirResults) {
    // The probe hands its input back: the filter comes out as Message and the input cursor as
    // OutputCursor, which shows that both parameters reached the body.
    boost::json::object Get =
        Result(Site->JSON("BasesGet", {{"SessionID", Session}, {"Filter", "Name = 'x'"}, {"InputCursor", "500"}}));
    EXPECT_EQ(Success(Get), 1);
    EXPECT_EQ(Message(Get), "Name = 'x'");
    EXPECT_EQ(Get["OutputCursor"], "500");
    EXPECT_EQ(Message(Result(Site->JSON("BasesAdd", {{"SessionID", Session}}))), "added");
    EXPECT_EQ(Message(Result(Site->JSON("BasesUpdate", {{"SessionID", Session}}))), "updated");
    // A delete answers one result for each GUID, in the order of the list, so index 1 belongs to
    // G2.
    boost::json::object Deleted =
        Result(Site->JSON("BasesDelete", {{"SessionID", Session}, {"GUIDList", {"G1", "G2"}}}));
    EXPECT_EQ(Success(Deleted), 1);
    // Both ASSERTs guard the indexing below, which needs an array with a second item.
    ASSERT_TRUE(Deleted["Results"].is_array());
    ASSERT_EQ(Deleted["Results"].as_array().size(), 2u);
    EXPECT_EQ(Deleted["Results"].as_array()[1].as_object().at("GUID"), "G2");

    std::string Reply =
        Site->SOAP("BasesDelete", "<SessionID>" + Session + "</SessionID><GUIDList><item>G1</item></GUIDList>");
    EXPECT_EQ(Element(Reply, "Success"), "true") << Reply;
    EXPECT_EQ(Element(Reply, "GUID"), "G1") << Reply;
    Reply = Site->SOAP("BasesGet", "<SessionID>" + Session + "</SessionID><InputCursor>7</InputCursor>");
    EXPECT_EQ(Element(Reply, "OutputCursor"), "7") << Reply;
}

// Sites of their own: a stand-in that goes away, one that never answers, no data source.

TEST(BasesHostedAlone, ACachedSessionPassesAfterTheStandInStopped) {
    TStandIn StandIn;
    ASSERT_TRUE(StandIn.Start());
    TBasesSite Site(StandIn.Url());
    ASSERT_TRUE(Site.Start());
    std::string Session = StandIn.SignIn();
    std::string Later = StandIn.SignIn();
    ASSERT_FALSE(Later.empty());
    EXPECT_EQ(Success(Result(Site.JSON("BasesSession", {{"SessionID", Session}}))), 1);
    StandIn.Stop();

    boost::json::object Cached = Result(Site.JSON("BasesSession", {{"SessionID", Session}}));
    EXPECT_EQ(Success(Cached), 1);
    EXPECT_EQ(Message(Cached), "U-ANN|ann|A-BASES");
    // Never validated: the service must be asked, and it is gone.
    auto Runs = Site.Stats().first;
    boost::json::object Refused = Result(Site.JSON("BasesSession", {{"SessionID", Later}}));
    EXPECT_EQ(Success(Refused), 0);
    EXPECT_EQ(Message(Refused), "The identity service is not available.");
    EXPECT_EQ(Site.Stats().first, Runs);
}

// A loopback listener that accepts connections and never answers.
class TSilentListener {
public:
    // Binds to port 0, so the system picks a free port, and getsockname reads back which one.
    // Nothing calls accept: the system completes connections up to the backlog by itself, so a
    // client connects and then waits for a reply that does not come.
    TSilentListener() {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address);
        ::listen(FSocket, 16);
        socklen_t Length = sizeof Address;
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&Address), &Length);
        Port = ntohs(Address.sin_port);
    }
    ~TSilentListener() { ::close(FSocket); }
    int Port = 0;

private:
    int FSocket;
};

TEST(BasesHostedAlone, AnIdentityServiceThatNeverAnswersTimesOut) {
    TSilentListener Silent;
    // The URL is valid and the connection succeeds, so it is the read timeout that ends the call.
    TBasesSite Site("http://127.0.0.1:" + std::to_string(Silent.Port) + "/?cls=soap");
    ASSERT_TRUE(Site.Start());
    auto Started = std::chrono::steady_clock::now();
    boost::json::object R = Result(Site.JSON("BasesSession", {{"SessionID", "S-SILENT"}}));
    // A wide limit that shows the call ends without failing on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - Started, std::chrono::seconds(20));
    EXPECT_EQ(Success(R), 0);
    EXPECT_EQ(Message(R), "The identity service is not available.");
    // This site is fresh and has served no other session call, so the count can be compared with 0
    // directly.
    EXPECT_EQ(Site.Stats().first, 0);
}

TEST(BasesHostedAlone, ADataSourceThatCannotBeHadIsReportedFirst) {
    TStandIn StandIn;
    ASSERT_TRUE(StandIn.Start());
    // Passing false leaves the data source out of the configuration, while the identity service
    // works as usual.
    TBasesSite Site(StandIn.Url(), false);
    ASSERT_TRUE(Site.Start());
    std::string Session = StandIn.SignIn();
    // A valid and a blank ID get the same answer. Were the session checked first, the blank one
    // would be answered with cBlank.
    for (const std::string& Id : {Session, std::string()}) {
        boost::json::object R = Result(Site.JSON("BasesSession", {{"SessionID", Id}}));
        EXPECT_EQ(Success(R), 0);
        EXPECT_EQ(Message(R), "Invalid connection to data source.");
    }
    EXPECT_EQ(Site.Stats().first, 0);
}

} // namespace
} // namespace ombrel
