// Two catalogue nodes behind Apache's mod_proxy_balancer, as a deployment over several machines
// runs them: ombrel-host twice on one MariaDB server, the catalogue's file storage in one S3 peer,
// one identity stand-in and (as root) one upload folder mounted into both roots. What was done
// through one node is served by the other and through the balancer; the nodes count wrong
// passwords per client behind the balancer; with one node killed under load the balancer keeps
// serving from the other, and a node stopped and restarted on its port costs no request an error.
#include "CatalogueRoad.h"
#include "ClientCalls.h"
#include "OwnServices.h"
#include "SystemSecrets.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "HostProcess.h"

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The balancer's log lines that say it left the node on Port out: a health check that failed, or
// a connection refused or not accepted in time.
bool LeftOut(const std::string& Line, int Port) {
    const std::string Node = "127.0.0.1:" + std::to_string(Port);
    return Line.find("Health check DISABLING http://" + Node + " ") != std::string::npos ||
           Line.find("disabling worker for (" + Node + ")") != std::string::npos;
}

// The length of the balancer's log, where a later look at it begins.
std::uintmax_t LogEnd(const TCatalogueRoad& Balancer) {
    std::error_code Error;
    const std::uintmax_t Size = fs::file_size(Balancer.State() / "apache/error.log", Error);
    return Error ? 0 : Size;
}

// Whether the balancer's log, from the byte From on, says it put the node on Port out (a health
// check or a connection).
bool BalancerNoticed(const TCatalogueRoad& Balancer, int Port, std::uintmax_t From) {
    std::ifstream Log(Balancer.State() / "apache/error.log");
    Log.seekg(static_cast<std::streamoff>(From));
    for (std::string Line; std::getline(Log, Line);)
        if (LeftOut(Line, Port))
            return true;
    return false;
}

// Whether the balancer offers the node on Port requests: its log did not leave the node out, or
// a health check took it in again after.
bool BalancerOffers(const TCatalogueRoad& Balancer, int Port) {
    std::ifstream Log(Balancer.State() / "apache/error.log");
    bool Offered = true;
    for (std::string Line; std::getline(Log, Line);)
        if (LeftOut(Line, Port))
            Offered = false;
        else if (Line.find("Health check ENABLING http://127.0.0.1:" + std::to_string(Port) + " ") != std::string::npos)
            Offered = true;
    return Offered;
}

// Nodes A and B (ombrel-host on the database "balanced", each with the stub plug-in) and the
// balancer in front of both, with services of their own below State.
struct TBalancedNodes {
    explicit TBalancedNodes(const fs::path& State)
        : Services(State / "services", "mariadb s3rver"), StandIn(State / "services"), A("host-mariadb", State / "a"),
          B("host-mariadb", State / "b"), Balancer("balancer", State / "balancer"), Uploads(State / "uploads") {}

    // SharedUploads: the upload folder Uploads mounted into both roots (needs root).
    ::testing::AssertionResult Start(bool SharedUploads) {
        if (auto Started = Services.Start(); !Started)
            return Started;
        if (auto Started = StandIn.Start(); !Started)
            return Started;
        // The balancer reaches the nodes from 127.0.0.1: its X-Forwarded-For names the client.
        Options = {"--identity",      StandIn.Url(),
                   "--mariadb-env",   Services.EnvFile().string(),
                   "--database",      "balanced",
                   "--s3-env",        Services.EnvFile("s3rver").string(),
                   "--plugin",        (BuildDir() / "suppliers/Supplier_Stub.so").string(),
                   "--trusted-proxy", "127.0.0.1"};
        if (SharedUploads) {
            fs::create_directories(Uploads);
            Options.insert(Options.end(), {"--uploads", Uploads.string()});
        }
        for (TCatalogueRoad* Node : {&A, &B})
            if (auto Started = Node->Start(Options); !Started)
                return Started;
        if (auto Started = Balancer.StartBalancer({A.Env("CATALOGUE_URL"), B.Env("CATALOGUE_URL")}); !Started)
            return Started;
        return AwaitOffered();
    }

    // Waits until both nodes are ready (their plug-ins loaded) and the balancer offers them requests.
    ::testing::AssertionResult AwaitOffered() const {
        for (const TCatalogueRoad* Node : {&A, &B})
            if (const std::string Health = Node->AwaitReady(); Health != "200 OK")
                return ::testing::AssertionFailure() << Node->State() << " is not ready: " << Health;
        // A health check the balancer sent before the nodes were ready may still be answered.
        std::this_thread::sleep_for(5s);
        for (const TCatalogueRoad* Node : {&A, &B}) {
            bool Offered = false;
            for (const auto Start = Clock::now(); !Offered && Clock::now() - Start < 60s;
                 std::this_thread::sleep_for(200ms))
                Offered = BalancerOffers(Balancer, Node->Port());
            if (!Offered)
                return ::testing::AssertionFailure() << "the balancer does not offer " << Node->State() << " requests";
        }
        return ::testing::AssertionSuccess();
    }

    TOwnServices Services;
    TIdentityStandIn StandIn;
    TCatalogueRoad A, B, Balancer;
    fs::path Uploads;
    std::vector<std::string> Options; // of the nodes' start
};

const TCatalogueRoad& Named(const TBalancedNodes& Nodes, char Name) {
    return Name == 'A' ? Nodes.A : Name == 'B' ? Nodes.B : Nodes.Balancer;
}

TEST(BalancedNodes, ASessionAndAPriceOfOneNodeAreServedByTheOtherAndTheBalancer) {
    TBalancedNodes Nodes(FreshStateFolder("balanced-shared"));
    ASSERT_TRUE(Nodes.Start(false));

    // Signed in through one, served by each (L: the balancer).
    for (const auto& [SignedInAt, ServedBy] : {std::pair{'A', 'B'}, {'B', 'A'}, {'A', 'L'}, {'L', 'B'}}) {
        const std::string Session = Named(Nodes, SignedInAt).SignIn();
        ASSERT_FALSE(Session.empty()) << "sign-in through " << SignedInAt;
        const TAnswer Served = Call(Named(Nodes, ServedBy), "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
        EXPECT_EQ(Served.Success, 1) << "signed in through " << SignedInAt << ", served by " << ServedBy << ": "
                                     << Served.Message;
    }

    // StubA's price of NE555P, written through A by the part's batch (which prices it), read
    // through A, B and the balancer alike.
    const std::string StubA = "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string();
    ASSERT_TRUE(Nodes.A.SetUpSuppliers({"--stub", StubA}));
    ASSERT_TRUE(Nodes.B.SetUpSuppliers({"--stub", StubA}));
    const std::string Session = Nodes.A.SignIn();
    const boost::json::object Element{
        {"BatchedMItem",
         {{"MOrganization", {{"GUID", ""}, {"HRID", "Texas Instruments"}, {"Name", "Texas Instruments"}}},
          {"MItemCategory", {{"GUID", ""}, {"HRID", "Timers"}}},
          {"MItem", {{"GUID", ""}, {"SKU", "NE555P"}}}}},
        {"BatchedSItems", boost::json::array{}}};
    const TAnswer Written = Call(Nodes.A, "UpsertCAT_SupplierInformation",
                                 {{"SessionID", Session}, {"BatchItems", boost::json::array{Element}}});
    ASSERT_EQ(Written.Success, 1) << Written.Message;
    const boost::json::value& Part = Written.Body.at("BatchItems").at(0).at("BatchedMItem").at("MItem").at("GUID");
    // Supplier, its part number, break quantity and price of each row.
    auto Prices = [&](const TCatalogueRoad& Road) {
        std::set<std::tuple<std::string, std::string, std::int64_t, double>> Rows;
        const TAnswer Read =
            Call(Road, "GETCAT_PricingDetails", {{"SessionID", Session}, {"MItemGUIDs", boost::json::array{Part}}});
        if (const auto* Records = Read.Body.is_object() ? Read.Body.as_object().if_contains("Records") : nullptr;
            Records && Records->is_array())
            for (const auto& Record : Records->as_array()) {
                const auto& R = Record.as_object();
                if (R.at("SItemPricing_Price").is_number())
                    Rows.emplace(R.at("SItemSupplierName").as_string(), R.at("SItem_SKU").as_string(),
                                 R.at("SItemPricing_BreakQuantity").to_number<std::int64_t>(),
                                 R.at("SItemPricing_Price").to_number<double>());
            }
        return Rows;
    };
    // The price is written by the time the batch answers, or by the next refresh pass.
    auto ThroughA = Prices(Nodes.A);
    for (const auto Start = Clock::now(); ThroughA.empty() && Clock::now() - Start < 150s; ThroughA = Prices(Nodes.A))
        std::this_thread::sleep_for(1s);
    ASSERT_EQ(ThroughA, (decltype(ThroughA){{"StubA", "296-1411-5-ND", 1, 0.52}}));
    EXPECT_EQ(Prices(Nodes.B), ThroughA);
    EXPECT_EQ(Prices(Nodes.Balancer), ThroughA);
}

// ISLogin through Road on a connection from the address From, with more header lines: the
// session, else the error answered.
std::string SignInFrom(const TCatalogueRoad& Road, const std::string& From, const std::string& User,
                       const std::string& Password, const std::string& Headers = {}) {
    const std::string Text = boost::json::serialize(
        boost::json::object{{"Username", User}, {"Password", Password}, {"PasswordEncoded", false}});
    const auto Reply = host::testing::HttpRequest(
        Road.Port(),
        "POST /?cls=json&jsonmethod=ISLogin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/json\r\n" +
            Headers + "Content-Length: " + std::to_string(Text.size()) + "\r\n\r\n" + Text,
        From);
    boost::system::error_code Error;
    const boost::json::value Value = boost::json::parse(Reply.Body, Error);
    const auto* Object = Error ? nullptr : Value.if_object();
    if (const auto* Account = Object ? Object->if_contains("UserAccount") : nullptr; Account && Account->is_object())
        if (const auto* Session = Account->as_object().if_contains("SessionID"); Session && Session->is_string())
            return "session " + std::string(Session->as_string());
    if (const auto* Failure = Object ? Object->if_contains("__jsonerror__") : nullptr; Failure && Failure->is_string())
        return std::string(Failure->as_string());
    return "HTTP " + std::to_string(Reply.Status) + ": " + Reply.Body.substr(0, 200);
}

// Wrong passwords from one client (127.0.0.2) through the balancer, which the nodes both see
// coming from 127.0.0.1, lock that client on both nodes, whatever X-Forwarded-For it sends itself,
// and nobody else: another client (127.0.0.3) signs in through the balancer. The nodes' logs
// name the guessing client.
TEST(BalancedNodes, WrongPasswordsFromOneClientLockNoOtherClient) {
    TBalancedNodes Nodes(FreshStateFolder("balanced-clients"));
    ASSERT_TRUE(Nodes.Start(false));
    const std::string Guesser = "127.0.0.2", Other = "127.0.0.3";
    const std::string Locked = "Sign in failed!";
    // A new user name each time, so that only the address counts; the headers the guesser adds
    // would name other clients if they were believed.
    const std::string Forged[] = {"", "X-Forwarded-For: 10.66.0.1\r\n", "X-Forwarded-For: 10.66.0.2, 127.0.0.3\r\n",
                                  "X-Forwarded-For: 10.66.0.3\r\nX_Forwarded_For: 10.66.0.4\r\n",
                                  "X-Forwarded-For: garbage\r\n"};
    int InARow = 0, Guesses = 0;
    std::string Last;
    for (; Guesses < 200 && InARow < 4; ++Guesses) {
        Last = SignInFrom(Nodes.Balancer, Guesser, "guess-" + std::to_string(Guesses), "wrong",
                          Forged[Guesses % std::size(Forged)]);
        InARow = Last == Locked ? InARow + 1 : 0;
        if (Last != Locked) {
            ASSERT_EQ(Last, "Invalid user name or password.") << "guess " << Guesses;
        }
    }
    ASSERT_EQ(InARow, 4) << "the guesser was not locked after " << Guesses << " wrong passwords: " << Last;
    // Locked on both nodes, whichever client its headers name.
    for (int Try = 0; Try < 2; ++Try)
        for (const std::string& Headers : Forged)
            EXPECT_EQ(SignInFrom(Nodes.Balancer, Guesser, "demo", "demo", Headers), Locked) << Try << " " << Headers;
    // The other client signs in through the balancer, on either node.
    for (int Try = 0; Try < 4; ++Try) {
        const std::string Signed = SignInFrom(Nodes.Balancer, Other, "demo", "demo");
        EXPECT_EQ(Signed.rfind("session ", 0), 0u) << "try " << Try << ": " << Signed;
        if (Signed.rfind("session ", 0) == 0)
            RecordIssuedSession(Signed.substr(8));
    }
    for (const TCatalogueRoad* Node : {&Nodes.A, &Nodes.B}) {
        EXPECT_EQ(Node->AwaitLogLines("client address 127.0.0.2", 1), 1) << Node->State();
        for (const char* Wrong : {"client address 127.0.0.1", "client address 10.66.", "client address garbage"})
            EXPECT_EQ(Node->LogLines(Wrong), 0) << Wrong << " in " << Node->State();
    }
}

TEST(BalancedNodes, AFileUploadedThroughOneNodeIsDownloadedThroughTheOther) {
    std::string Output;
    if (geteuid() != 0 || RunShell("unshare --mount --propagation private true", Output) != 0)
        GTEST_SKIP() << "the shared upload folder is mounted into each node's root: run as root, allowed to mount "
                     << Output;
    TBalancedNodes Nodes(FreshStateFolder("balanced-uploads"));
    ASSERT_TRUE(Nodes.Start(true));
    // Uploads need a session; the nodes share the identity service that knows it.
    const std::string Session = Nodes.A.SignIn();
    for (const auto& [Through, From] : {std::pair{'A', 'B'}, {'B', 'A'}, {'L', 'A'}}) {
        const std::string Name = std::string("note-") + Through + ".txt";
        const std::string Content = std::string("uploaded through ") + Through + "\n";
        const std::string Body = "--XB\r\nContent-Disposition: form-data; name=\"SessionID\"\r\n\r\n" + Session +
                                 "\r\n--XB\r\nContent-Disposition: form-data; name=\"YRQ$UPLOADCONTENT\"; filename=\"" +
                                 Name + "\"\r\nContent-Type: text/plain\r\n\r\n" + Content + "\r\n--XB--\r\n";
        const auto Uploaded = host::testing::HttpRequest(
            Named(Nodes, Through).Port(),
            "POST /?cls=upl&upid=u1&cbf=$gv_.done HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
            "Content-Type: multipart/form-data; boundary=XB\r\nContent-Length: " +
                std::to_string(Body.size()) + "\r\n\r\n" + Body);
        EXPECT_NE(Uploaded.Body.find("$gv_.done(\"u1\",true"), std::string::npos) << Through << ": " << Uploaded.Body;
        for (const char Reader : {From, 'L'}) {
            // Reading the upload folder needs the session too (the sign-in cookie).
            const auto Downloaded = host::testing::HttpRequest(
                Named(Nodes, Reader).Port(), "GET /_OmbrelUploads/" + Name +
                                                 "?cls=file HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                                 "Cookie: JRV_SID_2=" +
                                                 Session + "\r\n\r\n");
            EXPECT_EQ(Downloaded.Status, 200) << Name << " through " << Reader;
            EXPECT_EQ(Downloaded.Body, Content) << Name << " through " << Reader;
        }
    }
}

TEST(BalancedNodes, ANodeKilledUnderLoadLeavesTheOtherServingThroughTheBalancer) {
    TBalancedNodes Nodes(FreshStateFolder("balanced-kill"));
    ASSERT_TRUE(Nodes.Start(false));
    const std::string Session = Nodes.Balancer.SignIn();
    ASSERT_FALSE(Session.empty());

    // Clients call through the balancer without pause. A call counts in phase 1 when it ended
    // before the kill, 3 when it started after the balancer noticed, else 2 (it may have been in
    // flight on the killed node).
    const char* const PhaseNames[] = {"1 both nodes", "2 around the kill", "3 the balancer noticed"};
    std::atomic<int> Phase{0};
    std::atomic<bool> Done{false};
    std::mutex Lock;
    std::vector<std::pair<std::string, TAnswer>> Calls;
    auto Client = [&] {
        while (!Done) {
            const int Started = Phase;
            TAnswer Answer = Call(Nodes.Balancer, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
            const int Counted = Phase == 0 ? 0 : Started == 2 ? 2 : 1;
            std::lock_guard Guard(Lock);
            Calls.emplace_back(PhaseNames[Counted], std::move(Answer));
        }
    };
    // Waits up to two minutes until Count calls of the phase were answered Success 1.
    auto AwaitSuccesses = [&](int Of, long Count) {
        for (const auto Start = Clock::now(); Clock::now() - Start < 120s; std::this_thread::sleep_for(100ms)) {
            std::lock_guard Guard(Lock);
            if (std::count_if(Calls.begin(), Calls.end(), [&](const auto& C) {
                    return C.first == PhaseNames[Of] && C.second.Success == 1;
                }) >= Count)
                return true;
        }
        return false;
    };
    std::vector<std::thread> Clients;
    for (int I = 0; I < 16; ++I)
        Clients.emplace_back(Client);

    const bool Served = AwaitSuccesses(0, 200);
    Phase = 1;
    const std::uintmax_t Logged = LogEnd(Nodes.Balancer);
    kill(std::stoi(Nodes.A.Env("CATALOGUE_PID")), SIGKILL);
    bool Noticed = false;
    for (const auto Start = Clock::now(); !Noticed && Clock::now() - Start < 60s; std::this_thread::sleep_for(50ms))
        Noticed = BalancerNoticed(Nodes.Balancer, Nodes.A.Port(), Logged);
    if (Noticed)
        Phase = 2;
    const bool ServedAfter = Noticed && AwaitSuccesses(2, 500);
    Done = true;
    for (auto& Client : Clients)
        Client.join();

    PrintSeen("balanced-kill", Calls);
    EXPECT_TRUE(Served) << "the balancer did not serve before the kill";
    ASSERT_TRUE(Noticed) << "the balancer's log never said node A was put in error";
    EXPECT_TRUE(ServedAfter) << "the balancer did not go on serving from node B";
    EXPECT_TRUE(Alive(Nodes.B.Env("CATALOGUE_PID"))) << "node B ended";
    EXPECT_TRUE(Alive(Nodes.Balancer.Env("CATALOGUE_PID"))) << "the balancer ended";
    for (const auto& [At, Answer] : Calls) {
        EXPECT_NE(Answer.Status, 0) << At << ": no answer (" << Answer.Message << ")";
        // Calls on the killed node in flight may fail; none that ended before or started after.
        if (At != PhaseNames[1]) {
            EXPECT_EQ(Answer.Success, 1) << At << ": HTTP " << Answer.Status << " " << Answer.Message;
        }
    }
}

// Whether a connection to 127.0.0.1:Port is established (the balancer reaches the node there).
bool Connected(int Port) {
    std::string Output;
    RunShell("ss -tnH state established '( dport = :" + std::to_string(Port) + " )'", Output, 30);
    return Output.find(":" + std::to_string(Port)) != std::string::npos;
}

TEST(BalancedNodes, ANodeStoppedAndRestartedOnItsPortCostsNoRequestItsError) {
    TBalancedNodes Nodes(FreshStateFolder("balanced-restart"));
    ASSERT_TRUE(Nodes.Start(false));
    const std::string Session = Nodes.Balancer.SignIn();
    ASSERT_FALSE(Session.empty());
    const int Port = Nodes.A.Port();

    // One request at a time through the balancer, as a light load sends them, while node A is
    // stopped (SIGINT), restarted on its port and reached by the balancer again.
    std::atomic<bool> Done{false};
    std::mutex Lock;
    std::vector<std::pair<std::string, TAnswer>> Calls;
    std::atomic<int> Phase{0};
    const char* const PhaseNames[] = {"1 both nodes", "2 A stopping and stopped", "3 A restarted"};
    std::thread Client([&] {
        while (!Done) {
            TAnswer Answer = Call(Nodes.Balancer, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
            std::lock_guard Guard(Lock);
            Calls.emplace_back(PhaseNames[Phase], std::move(Answer));
        }
    });
    auto AwaitCalls = [&](std::size_t Count) {
        for (const auto Start = Clock::now(); Clock::now() - Start < 120s; std::this_thread::sleep_for(50ms)) {
            std::lock_guard Guard(Lock);
            if (Calls.size() >= Count)
                return true;
        }
        return false;
    };
    const bool Served = AwaitCalls(40);
    Phase = 1;
    std::size_t Before = 0;
    {
        std::lock_guard Guard(Lock);
        Before = Calls.size();
    }
    kill(std::stoi(Nodes.A.Env("CATALOGUE_PID")), SIGINT);
    bool Ended = false;
    for (const auto Start = Clock::now(); !Ended && Clock::now() - Start < 60s; std::this_thread::sleep_for(50ms))
        Ended = !Alive(Nodes.A.Env("CATALOGUE_PID"));
    const bool Answered = AwaitCalls(Before + 40);
    EXPECT_EQ(Nodes.A.Stop(), 0);
    std::vector<std::string> Options = Nodes.Options;
    Options.insert(Options.end(), {"--port", std::to_string(Port)});
    const auto Restarted = Nodes.A.Start(Options);
    Phase = 2;
    // The balancer offers node A requests again once its health check answers 200, when its
    // plug-ins have loaded (30 s after its start).
    bool Reached = false;
    for (const auto Start = Clock::now(); Restarted && !Reached && Clock::now() - Start < 150s;
         std::this_thread::sleep_for(200ms))
        Reached = Connected(Port);
    {
        std::lock_guard Guard(Lock);
        Before = Calls.size();
    }
    const bool ServedAfter = AwaitCalls(Before + 40);
    Done = true;
    Client.join();

    PrintSeen("balanced-restart", Calls);
    EXPECT_TRUE(Served) << "the balancer did not serve before the stop";
    EXPECT_TRUE(Ended) << "node A did not end on SIGINT";
    EXPECT_TRUE(Answered) << "the balancer did not answer while node A was stopped";
    ASSERT_TRUE(Restarted);
    EXPECT_EQ(Nodes.A.Port(), Port);
    EXPECT_TRUE(Reached) << "the balancer did not reach node A again on port " << Port;
    EXPECT_TRUE(ServedAfter);
    for (const auto& [At, Answer] : Calls)
        EXPECT_TRUE(Answer.Status == 200 && Answer.Success == 1)
            << At << ": HTTP " << Answer.Status << " " << Answer.Message;
}

// The names GetCAT_Suppliers lists.
std::set<std::string> SupplierNames(const TAnswer& Answer) {
    std::set<std::string> Names;
    if (const auto* Records = Answer.Body.is_object() ? Answer.Body.as_object().if_contains("Records") : nullptr;
        Records && Records->is_array())
        for (const auto& Record : Records->as_array())
            if (const auto* Name = Record.is_object() ? Record.as_object().if_contains("Name") : nullptr;
                Name && Name->is_string())
                Names.emplace(Name->as_string());
    return Names;
}

// Whether the connection from the address From to the node on Port is established and the node
// has read all that was sent on it.
bool ReadByNode(int Port, const std::string& From) {
    std::string Output;
    RunShell("ss -tnH state established '( sport = :" + std::to_string(Port) + " and dst " + From + " )'", Output, 30);
    std::istringstream Lines(Output);
    for (std::string Line; std::getline(Lines, Line);) {
        std::istringstream Fields(Line);
        long Unread = -1;
        if (Fields >> Unread && Unread == 0)
            return true;
    }
    return false;
}

// A node just restarted holds the supplier lists until its plug-ins load (its health check
// answers 503 meanwhile): stopped then, it answers the call it holds that the service is
// stopping, and restarted again, the balancer offers it no call until its health check answers
// 200, while the other node answers every call.
TEST(BalancedNodes, ANodeStartingIsOfferedNoCallUntilReadyAndAnswersWhatItHoldsWhenStopped) {
    TBalancedNodes Nodes(FreshStateFolder("balanced-readiness"));
    ASSERT_TRUE(Nodes.Start(false));
    const int Port = Nodes.A.Port();
    const TAnswer Listed = Call(Nodes.Balancer, "GetCAT_Suppliers", {});
    ASSERT_EQ(Listed.Success, 1) << Listed.Message;
    const std::set<std::string> Suppliers = SupplierNames(Listed);
    ASSERT_TRUE(Suppliers.count("StubA")) << boost::json::serialize(Listed.Body);
    std::vector<std::string> Options = Nodes.Options;
    Options.insert(Options.end(), {"--port", std::to_string(Port)});
    const auto Loading = [&] {
        const auto Health = host::testing::HttpGet(Port, "/?cls=health");
        return Health.Status == 503 && Health.Body == "Supplier plug-ins still loading";
    };

    // Restarted, node A holds a call for the supplier list; stopped, it answers it.
    kill(std::stoi(Nodes.A.Env("CATALOGUE_PID")), SIGINT);
    EXPECT_EQ(Nodes.A.Stop(), 0);
    ASSERT_TRUE(Nodes.A.Start(Options));
    EXPECT_TRUE(Loading()) << "node A's health check did not answer that its plug-ins load";
    const std::string From = "127.0.0.9";
    host::testing::TClientConnection Held(Port, From);
    ASSERT_TRUE(Held.Send("POST /?cls=json&jsonmethod=GetCAT_Suppliers HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Connection: close\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}"));
    bool Read = false;
    for (const auto Start = Clock::now(); !Read && Clock::now() - Start < 60s; std::this_thread::sleep_for(200ms))
        Read = ReadByNode(Port, From);
    ASSERT_TRUE(Read) << "node A did not read the call";
    EXPECT_TRUE(Loading()) << "node A loaded its plug-ins before the stop: the call was not held";
    kill(std::stoi(Nodes.A.Env("CATALOGUE_PID")), SIGINT);
    host::testing::THttpReply Reply;
    EXPECT_NO_THROW(Reply = Held.Read(false, 60000));
    EXPECT_EQ(Reply.Status, 200);
    boost::system::error_code Error;
    const boost::json::value Body = boost::json::parse(Reply.Body, Error);
    ASSERT_FALSE(Error) << Reply.Body;
    const auto& Result = Body.at("MethodResult").as_object();
    EXPECT_EQ(Result.at("Success").as_int64(), 0) << Reply.Body;
    EXPECT_EQ(Result.at("Message").as_string(), "The service is stopping; send the call again.");
    EXPECT_TRUE(Body.at("Records").as_array().empty()) << Reply.Body;
    EXPECT_EQ(Nodes.A.Stop(), 0);

    // Started again: while node A loads, every call through the balancer is answered by node B
    // (node A answers none before its plug-ins have loaded).
    ASSERT_TRUE(Nodes.A.Start(Options));
    ASSERT_TRUE(Loading()) << "node A's health check did not answer that its plug-ins load";
    bool LeftOutA = false;
    for (const auto Start = Clock::now(); !LeftOutA && Clock::now() - Start < 60s; std::this_thread::sleep_for(200ms))
        LeftOutA = !BalancerOffers(Nodes.Balancer, Port);
    EXPECT_TRUE(LeftOutA) << "the balancer's log never said node A was left out";
    int WhileLoading = 0;
    for (int Sent = 0; Sent < 300 && Loading(); ++Sent) {
        const TAnswer Answer = Call(Nodes.Balancer, "GetCAT_Suppliers", {});
        const bool Still = Loading();
        EXPECT_EQ(Answer.Success, 1) << "call " << Sent << ": HTTP " << Answer.Status << " " << Answer.Message;
        EXPECT_EQ(SupplierNames(Answer), Suppliers) << "call " << Sent;
        if (!Still) {
            // Sent as node A's loading ended: node A would have held it until then.
            EXPECT_LT(Answer.Seconds, 10) << "call " << Sent << " waited for node A's plug-ins";
            break;
        }
        ++WhileLoading;
        std::this_thread::sleep_for(50ms);
    }
    std::printf("[balanced-readiness] %d calls answered while node A loaded its plug-ins\n", WhileLoading);
    EXPECT_GT(WhileLoading, 0) << "node A loaded before a call was answered";

    // Ready, node A is offered calls again.
    EXPECT_EQ(Nodes.A.AwaitReady(), "200 OK");
    bool Offered = false;
    for (const auto Start = Clock::now(); !Offered && Clock::now() - Start < 60s; std::this_thread::sleep_for(200ms))
        Offered = BalancerOffers(Nodes.Balancer, Port);
    EXPECT_TRUE(Offered) << "the balancer did not take node A in again";
    for (int Sent = 0; Sent < 4; ++Sent) {
        const TAnswer Answer = Call(Nodes.Balancer, "GetCAT_Suppliers", {});
        EXPECT_EQ(Answer.Success, 1) << Answer.Message;
        EXPECT_EQ(SupplierNames(Answer), Suppliers);
    }
}

} // namespace
} // namespace ombrel::system::testing
