// Faults the served catalogue lives through, each on a road with services of the test's own, each
// printing what clients saw during and after it: its MariaDB server stopped with writes in flight
// and started again; that server stopped under eight reading clients, probed rather than hammered; a
// Firebird server stopped under eight writing and reading clients and started again; its identity stand-in gone and back; the stub brand StubB failing, then
// answering later than the test waits; StubB hanging in live searches; StubB ending ombrel-host,
// which disables it at the next start; ombrel-host killed while StubB searches, which keeps it;
// StubB ending Apache's child with a signal;
// ombrel-host killed again and again while it writes its embedded Firebird database; and that
// database replaced by ombrel-dbtool while ombrel-host serves it.
#include "CatalogueRoad.h"
#include "ClientCalls.h"
#include "OwnServices.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "HostProcess.h"

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Fails for every part answered Success 1 that is not stored, and prints how many there were.
void ExpectStored(const std::string& Test, const std::set<std::string>& Acknowledged,
                  const std::set<std::string>& Stored) {
    int Lost = 0;
    for (const std::string& SKU : Acknowledged)
        if (!Stored.count(SKU)) {
            ++Lost;
            ADD_FAILURE() << SKU << " was answered Success 1 but is not stored";
        }
    std::printf("[%s] %zu parts answered Success 1, %d of them not stored\n", Test.c_str(), Acknowledged.size(), Lost);
}

// Waits up to a minute until Count of the calls made in Phase were answered Success 1 (other
// threads add to Calls under Lock); how many were.
long AwaitSuccesses(std::mutex& Lock, const std::vector<std::pair<std::string, TAnswer>>& Calls,
                    const std::string& Phase, long Count) {
    const auto Start = Clock::now();
    for (;;) {
        long Succeeded;
        {
            std::lock_guard Guard(Lock);
            Succeeded = std::count_if(Calls.begin(), Calls.end(),
                                      [&](const auto& C) { return C.first == Phase && C.second.Success == 1; });
        }
        if (Succeeded >= Count || Clock::now() - Start >= 60s)
            return Succeeded;
        std::this_thread::sleep_for(500ms);
    }
}

TEST(FaultsSurvived, MariaDbStoppedWithWritesInFlightThenStarted) {
    TMariaDbRoadOfItsOwn Served(FreshStateFolder("fault-mariadb-stopped"), "fault_mariadb");
    ASSERT_TRUE(Served.Start());
    TOwnServices& Db = Served.Db;
    const TCatalogueRoad& Road = Served.Road;
    const std::string& Session = Served.Session;

    std::atomic<int> Phase{0};
    std::atomic<bool> Done{false};
    const char* const PhaseNames[] = {"1 before", "2 server stopped", "3 server started again"};
    std::mutex Lock;
    std::vector<std::pair<std::string, TAnswer>> Calls;
    std::map<std::string, std::string> LastOutcome;
    std::set<std::string> Acknowledged;
    auto Client = [&](const std::string& Name) {
        for (int N = 1; N <= 2000 && !Done; ++N) {
            const std::string SKU = "FAULT-" + Name + "-" + std::to_string(N);
            const int At = Phase;
            TAnswer Answer = Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, SKU));
            std::lock_guard Guard(Lock);
            if (Answer.Success == 1)
                Acknowledged.insert(SKU);
            LastOutcome[Name] = Answer.Success == 1 ? "Success 1" : Answer.Message;
            Calls.emplace_back(PhaseNames[At], std::move(Answer));
            std::this_thread::sleep_for(100ms);
        }
    };
    // The health check a load balancer polls: 200 while the database answers (once the supplier
    // plug-ins have loaded), 503 while it is gone.
    const auto Health = [&] { return host::testing::HttpGet(Road.Port(), "/?cls=health"); };
    EXPECT_EQ(Road.AwaitReady(), "200 OK");
    std::thread A(Client, "A"), B(Client, "B");
    std::this_thread::sleep_for(3s);
    Phase = 1;
    Db.Stop();
    std::this_thread::sleep_for(12s);
    const host::testing::THttpReply Gone = Health();
    EXPECT_EQ(Gone.Status, 503) << Gone.Body;
    EXPECT_EQ(Gone.Body, "Database unavailable");
    Phase = 2;
    ASSERT_TRUE(Db.Start());
    const long SucceededSince = AwaitSuccesses(Lock, Calls, PhaseNames[2], 10);
    EXPECT_EQ(Health().Status, 200) << "the health check did not recover with the database";
    Done = true;
    A.join();
    B.join();

    PrintSeen("mariadb-stopped", Calls);
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 30) << Phase << ": beyond the data layer's time-outs";
    }
    EXPECT_TRUE(std::any_of(Calls.begin(), Calls.end(), [&](const auto& C) {
        return C.first == PhaseNames[1] && C.second.Success == 0;
    })) << "no write failed while the server was gone";
    EXPECT_GE(SucceededSince, 10) << "writes did not succeed again without a restart";
    for (const auto& [Name, Outcome] : LastOutcome)
        EXPECT_EQ(Outcome, "Success 1") << "client " << Name << "'s last write";
    ExpectStored("mariadb-stopped", Acknowledged, Db.Column("fault_mariadb", "SELECT SKU FROM CAT_MItem"));
}

// Eight clients reading as fast as the answers come while the MariaDB server is stopped for 15 s:
// they are answered at once with the same clear text, the catalogue probes the server one connect
// at a time (its log has one line when the server goes, with the client library's reason, and one
// when it is back, instead of a line per call), and the reads succeed again once it runs.
TEST(FaultsSurvived, AStoppedMariaDbIsProbedNotHammered) {
    TMariaDbRoadOfItsOwn Served(FreshStateFolder("fault-mariadb-backoff"), "fault_backoff");
    ASSERT_TRUE(Served.Start());
    const TCatalogueRoad& Road = Served.Road;

    // The reads, each named by the phase it began in.
    struct TReads {
        const char* const Names[3] = {"1 before", "2 server stopped", "3 server started again"};
        std::atomic<int> Phase{0};
        std::atomic<bool> Done{false};
        std::mutex Lock;
        std::vector<std::pair<std::string, TAnswer>> Calls;
    } Reads;
    std::vector<std::thread> Clients;
    for (int I = 0; I < 8; ++I)
        Clients.emplace_back([&] {
            while (!Reads.Done) {
                const char* Name = Reads.Names[Reads.Phase];
                TAnswer Answer = Call(Road, "GetCAT_MItems", {{"SessionID", Served.Session}, {"PageSize", 5}});
                std::lock_guard Guard(Reads.Lock);
                Reads.Calls.emplace_back(Name, std::move(Answer));
            }
        });
    std::this_thread::sleep_for(2s);
    const std::string Reason = "Can't connect";
    const int ReasonLinesBefore = Road.LogLines(Reason);
    const int LinesBefore = Road.LogLines("");
    Reads.Phase = 1;
    Served.Db.Stop();
    std::this_thread::sleep_for(15s);
    const int ReasonLinesDown = Road.LogLines(Reason) - ReasonLinesBefore;
    const int LinesDown = Road.LogLines("") - LinesBefore;
    Reads.Phase = 2;
    ASSERT_TRUE(Served.Db.Start());
    const long SucceededSince = AwaitSuccesses(Reads.Lock, Reads.Calls, Reads.Names[2], 40);
    Reads.Done = true;
    for (std::thread& C : Clients)
        C.join();

    PrintSeen("mariadb-backoff", Reads.Calls);
    std::printf("[mariadb-backoff] log lines while stopped: %d, %d of them naming the connect failure\n", LinesDown,
                ReasonLinesDown);
    long Down = 0, Other = 0;
    for (const auto& [Phase, Answer] : Reads.Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        if (Phase == Reads.Names[1]) {
            ++Down;
            Other += Answer.Success != 1 &&
                     Answer.Message != "The database does not answer at the moment; please try again later.";
        }
    }
    EXPECT_GE(Down, 100) << "the clients were not answered at once while the server was stopped";
    EXPECT_LE(Other, 16) << "besides the calls under way at the stop, a failure answered another text";
    EXPECT_LE(ReasonLinesDown, 1) << "the connect failure was logged per call";
    EXPECT_LE(LinesDown, 60) << "the log grew with the calls";
    EXPECT_EQ(Road.LogLines("The database server mysql://"), 2) << "the server's going and coming back, once each";
    EXPECT_EQ(Road.LogLines("answers again"), 1);
    EXPECT_GE(SucceededSince, 40) << "reads did not succeed again without a restart";
}

// Eight clients each adding parts and reading a page in turn through ombrel-host on a Firebird
// server while the server is stopped (SIGTERM) for 10 s and started again: the host lives on, every
// call is answered, those made while the server is away at once with the clear text of a database
// that does not answer (besides the calls under way at the stop), writes succeed again without a
// restart, and every part answered Success 1 is stored.
TEST(FaultsSurvived, FirebirdServerStoppedUnderLoadThenStarted) {
    const fs::path State = FreshStateFolder("fault-fbserver-stopped");
    TOwnServices Db(State / "services", "firebird");
    TIdentityStandIn StandIn(State / "services");
    TCatalogueRoad Road("host-fbserver", State / "road");
    ASSERT_TRUE(Db.Start());
    ASSERT_TRUE(StandIn.Start());
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--firebird-env", Db.EnvFile("firebird").string()}));
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());

    const char* const PhaseNames[] = {"1 before", "2 server stopped", "3 server started again"};
    std::atomic<int> Phase{0};
    std::atomic<bool> Done{false};
    std::mutex Lock;
    std::vector<std::pair<std::string, TAnswer>> Calls;
    std::map<std::string, std::string> LastOutcome;
    std::set<std::string> Acknowledged;
    auto Client = [&](const std::string& Name) {
        for (int N = 1; !Done; ++N) {
            const std::string SKU = "FBFAULT-" + Name + "-" + std::to_string(N);
            const int WriteAt = Phase;
            TAnswer Written = Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, SKU));
            const int ReadAt = Phase;
            TAnswer Read = Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
            std::lock_guard Guard(Lock);
            if (Written.Success == 1)
                Acknowledged.insert(SKU);
            LastOutcome[Name] = Written.Success == 1 ? "Success 1" : Written.Message;
            Calls.emplace_back(PhaseNames[WriteAt], std::move(Written));
            Calls.emplace_back(PhaseNames[ReadAt], std::move(Read));
            std::this_thread::sleep_for(50ms);
        }
    };
    std::vector<std::thread> Clients;
    for (int I = 0; I < 8; ++I)
        Clients.emplace_back(Client, std::string(1, static_cast<char>('A' + I)));
    std::this_thread::sleep_for(3s);
    Phase = 1;
    Db.Stop();
    std::this_thread::sleep_for(10s);
    const host::testing::THttpReply Gone = host::testing::HttpGet(Road.Port(), "/?cls=health");
    EXPECT_EQ(Gone.Status, 503) << Gone.Body;
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended while the server was stopped";
    Phase = 2;
    ASSERT_TRUE(Db.Start());
    const long SucceededSince = AwaitSuccesses(Lock, Calls, PhaseNames[2], 40);
    Done = true;
    for (std::thread& C : Clients)
        C.join();

    PrintSeen("fbserver-stopped", Calls);
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";
    long Down = 0, Other = 0;
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 30) << Phase;
        if (Phase == PhaseNames[1] && Answer.Success != 1) {
            ++Down;
            Other += Answer.Message != "The database does not answer at the moment; please try again later.";
        }
    }
    EXPECT_GE(Down, 40) << "the clients were not answered at once while the server was stopped";
    EXPECT_LE(Other, 16) << "besides the calls under way at the stop, a failure answered another text";
    EXPECT_GE(SucceededSince, 40) << "calls did not succeed again without a restart";
    for (const auto& [Name, Outcome] : LastOutcome)
        EXPECT_EQ(Outcome, "Success 1") << "client " << Name << "'s last write";
    ExpectStored("fbserver-stopped", Acknowledged,
                 Db.FirebirdColumn(Road.Env("CATALOGUE_DATABASE"),
                                   "SELECT SKU FROM CAT_MItem WHERE SKU STARTING WITH 'FBFAULT-'"));
    EXPECT_EQ(Road.Stop(), 0);
}

// The test's own identity stand-in (in State/services) and ombrel-host on embedded Firebird (in
// State/road) served with it, and a session of the demo user once started.
struct TFirebirdRoadOfItsOwn {
    explicit TFirebirdRoadOfItsOwn(const fs::path& State)
        : StandIn(State / "services"), Road("host-firebird", State / "road") {}
    ::testing::AssertionResult Start() {
        if (auto Started = StandIn.Start(); !Started)
            return Started;
        if (auto Started = Road.Start({"--identity", StandIn.Url()}); !Started)
            return Started;
        Session = Road.SignIn();
        return Session.empty() ? ::testing::AssertionFailure() << "demo could not sign in"
                               : ::testing::AssertionSuccess();
    }
    TIdentityStandIn StandIn;
    TCatalogueRoad Road;
    std::string Session;
};

TEST(FaultsSurvived, IdentityStandInDownThenBack) {
    TFirebirdRoadOfItsOwn Served(FreshStateFolder("fault-identity-down"));
    ASSERT_TRUE(Served.Start());
    TIdentityStandIn& StandIn = Served.StandIn;
    const TCatalogueRoad& Road = Served.Road;
    const std::string& Session = Served.Session;
    const auto SignedIn = Clock::now();
    const boost::json::object Items{{"SessionID", Session}, {"PageSize", 5}};
    std::vector<std::pair<std::string, TAnswer>> Calls;
    Calls.emplace_back("1 up, signed in", Call(Road, "GetCAT_MItems", Items));
    Calls.emplace_back("1 up, no session", Call(Road, "GetCAT_Suppliers", {}));

    StandIn.Stop();
    // The session cache answers for 20 s from the sign-in; then the stand-in is asked.
    while (Clock::now() - SignedIn < 32s) {
        const bool Cached = Clock::now() - SignedIn < 18s;
        const bool Expired = Clock::now() - SignedIn > 22s;
        Calls.emplace_back(Cached    ? "2 down, signed in, cached"
                           : Expired ? "3 down, signed in, expired"
                                     : "2 down, signed in, at the limit",
                           Call(Road, "GetCAT_MItems", Items));
        Calls.emplace_back("2 down, no session", Call(Road, "GetCAT_Suppliers", {}));
        std::this_thread::sleep_for(2s);
    }
    Calls.emplace_back("3 down, sign-in",
                       Call(Road, "ISLogin", {{"Username", "demo"}, {"Password", "demo"}, {"PasswordEncoded", false}}));

    ASSERT_TRUE(StandIn.Start());
    // Calls fail at once until the catalogue's next probe (every 2 s) finds the service back.
    std::string Again;
    for (const auto Back = Clock::now(); Again.empty() && Clock::now() - Back < 15s;) {
        Again = Road.SignIn();
        if (Again.empty())
            std::this_thread::sleep_for(500ms);
    }
    Calls.emplace_back("4 back, signed in anew", Call(Road, "GetCAT_MItems", {{"SessionID", Again}, {"PageSize", 5}}));
    PrintSeen("identity-down", Calls);

    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 30) << Phase;
        if (Phase.find("no session") != std::string::npos || Phase.rfind("1 ", 0) == 0 ||
            Phase.find("cached") != std::string::npos || Phase.rfind("4 ", 0) == 0) {
            EXPECT_EQ(Answer.Success, 1) << Phase << ": " << Answer.Message;
        }
        if (Phase.rfind("3 down, signed in", 0) == 0) {
            EXPECT_EQ(Answer.Success, 0) << Phase << " answered without the identity service";
        }
    }
    const TAnswer& SignInDown = Calls[Calls.size() - 2].second;
    const auto* Account =
        SignInDown.Body.is_object() ? SignInDown.Body.as_object().if_contains("UserAccount") : nullptr;
    const auto* Issued = Account && Account->is_object() ? Account->as_object().if_contains("SessionID") : nullptr;
    EXPECT_TRUE(!Issued || !Issued->is_string() || Issued->as_string().empty())
        << "a session came without the identity service: " << SignInDown.Message;
    EXPECT_FALSE(Again.empty()) << "no sign-in once the stand-in was back";
}

// The supplier of each row the part's pricing shows.
std::multiset<std::string> PricingRows(const TCatalogueRoad& Road, const std::string& Session,
                                       const std::string& Part) {
    std::multiset<std::string> Names;
    const TAnswer Answer =
        Call(Road, "GETCAT_PricingDetails", {{"SessionID", Session}, {"MItemGUIDs", boost::json::array{Part}}});
    if (const auto* Records = Answer.Body.is_object() ? Answer.Body.as_object().if_contains("Records") : nullptr;
        Records && Records->is_array())
        for (const auto& Record : Records->as_array())
            if (const auto* Name = Record.as_object().if_contains("SItemSupplierName"); Name && Name->is_string())
                Names.insert(std::string(Name->as_string()));
    return Names;
}

// The suppliers whose rows the part's pricing shows.
std::set<std::string> PricedBy(const TCatalogueRoad& Road, const std::string& Session, const std::string& Part) {
    const std::multiset<std::string> Rows = PricingRows(Road, Session, Part);
    return {Rows.begin(), Rows.end()};
}

std::string PartGUID(const TAnswer& Added) {
    const auto* Guid = Added.Body.is_object() ? Added.Body.as_object().if_contains("Guid") : nullptr;
    return Guid && Guid->is_string() ? std::string(Guid->as_string()) : std::string();
}

void WriteFile(const fs::path& Path, const std::string& Text) { std::ofstream(Path) << Text; }

// The file's text; empty when there is no such file.
std::string ReadText(const fs::path& Path) {
    std::stringstream Text;
    if (std::ifstream In(Path); In)
        Text << In.rdbuf();
    return Text.str();
}

TEST(FaultsSurvived, OnlyTheFailingOrSlowSupplierMisses) {
    const fs::path State = FreshStateFolder("fault-slow-supplier");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    ASSERT_TRUE(
        Road.Start({"--identity", StandIn.Url(), "--plugin", (BuildDir() / "suppliers/Supplier_Stub.so").string()}));
    const std::string StubA = "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string();
    const fs::path StubB = State / "stubb.options";
    const std::string Items = "item=LM358DR|B-LM358DR|Texas Instruments|Dual op amp|70|0.99@1|\n"
                              "item=NE555P|B-NE555P|Texas Instruments|Timer|70|0.98@1|\n";
    WriteFile(StubB, Items + "fail=1\n");
    ASSERT_TRUE(Road.SetUpSuppliers({"--stub", StubA, "--stub", "StubB=" + StubB.string()}));
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    // The window: each supplier's next pass comes within about a minute.
    constexpr auto Window = 150s;
    std::vector<std::pair<std::string, TAnswer>> Calls;

    // Waits for StubA's rows of the part, asking other requests meanwhile.
    auto Watch = [&](const std::string& Phase, const std::string& SKU) {
        const TAnswer Added = Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, SKU));
        const std::string Part = PartGUID(Added);
        EXPECT_FALSE(Part.empty()) << Added.Message;
        const auto Start = Clock::now();
        std::set<std::string> Priced;
        while (Clock::now() - Start < Window) {
            Calls.emplace_back(Phase + ", items",
                               Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}}));
            Calls.emplace_back(Phase + ", suppliers", Call(Road, "GetCAT_Suppliers", {}));
            Priced = PricedBy(Road, Session, Part);
            if (Priced.count("StubA"))
                break;
            std::this_thread::sleep_for(5s);
        }
        std::string Names;
        for (const std::string& Name : Priced)
            Names += (Names.empty() ? "" : ", ") + Name;
        std::printf("[slow-supplier] %s: %s priced by [%s] after %.0f s\n", Phase.c_str(), SKU.c_str(), Names.c_str(),
                    std::chrono::duration<double>(Clock::now() - Start).count());
        return Priced;
    };

    const std::set<std::string> Failing = Watch("1 StubB fails", "LM358DR");
    EXPECT_TRUE(Failing.count("StubA")) << "StubA did not price LM358DR while StubB failed";
    EXPECT_FALSE(Failing.count("StubB")) << "StubB's failing search wrote rows";

    WriteFile(StubB, Items + "delay=" + std::to_string(std::chrono::milliseconds(Window + 120s).count()) + "\n");
    ASSERT_TRUE(Road.SetUpSuppliers({"--stub", "StubB=" + StubB.string()}));
    const std::set<std::string> Slow = Watch("2 StubB waits", "NE555P");
    EXPECT_TRUE(Slow.count("StubA")) << "StubA did not price NE555P while StubB's refresh waited";

    PrintSeen("slow-supplier", Calls);
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_EQ(Answer.Success, 1) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 10) << Phase;
    }
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";
    // StubB's refresh thread is still inside its plug-in: the shut-down leaves it behind.
    const auto Stopping = Clock::now();
    EXPECT_EQ(Road.Stop(), 0);
    std::printf("[slow-supplier] SIGTERM ended the host in %.1f s\n",
                std::chrono::duration<double>(Clock::now() - Stopping).count());
}

// The record GetCAT_Suppliers lists for the supplier; empty while it lists none of that name.
boost::json::object SupplierRecord(const TCatalogueRoad& Road, const std::string& Name) {
    const TAnswer Listed = Call(Road, "GetCAT_Suppliers", {});
    if (const auto* Records = Listed.Body.is_object() ? Listed.Body.as_object().if_contains("Records") : nullptr;
        Records && Records->is_array())
        for (const auto& Record : Records->as_array())
            if (const auto* Named = Record.as_object().if_contains("Name"); Named && *Named == Name.c_str())
                return Record.as_object();
    return {};
}

bool IsActive(const boost::json::object& Supplier) {
    const auto* Active = Supplier.if_contains("IsActive");
    return Active && (Active->is_bool() ? Active->as_bool() : Active->is_int64() && Active->as_int64() != 0);
}

// Waits for the supplier loading (about 30 s after a start) to list the supplier.
boost::json::object LoadedSupplier(const TCatalogueRoad& Road, const std::string& Name) {
    const auto Start = Clock::now();
    boost::json::object Supplier;
    while ((Supplier = SupplierRecord(Road, Name)).empty() && Clock::now() - Start < 150s)
        std::this_thread::sleep_for(1s);
    return Supplier;
}

// Stores the options of the supplier; the largest interval makes it a live-mode supplier.
TAnswer StoreOptions(const TCatalogueRoad& Road, const std::string& Session, const std::string& Supplier,
                     const std::string& Options, std::int64_t Interval) {
    const std::string GUID(SupplierRecord(Road, Supplier)["GUID"].as_string());
    return Call(
        Road, "UpsertCAT_SupplierOption",
        {{"SessionID", Session},
         {"Item",
          {{"GUID", ""}, {"SupplierGUID", GUID}, {"FileName", ""}, {"Data", Options}, {"Interval", Interval}}}});
}

// The lines of the catalogue's logs that hold Text.
std::string LoggedLines(const TCatalogueRoad& Road, const std::string& Text) {
    std::string Output;
    RunShell("grep -rhF -- " + QuotedArgument(Text) + " " + Road.Env("CATALOGUE_LOGS"), Output);
    return Output;
}

constexpr std::int64_t cLiveModeInterval = 2147483647;

TEST(FaultsSurvived, AHangingLiveSupplierIsAnsweredWithoutAndHoldsNoWorker) {
    const fs::path State = FreshStateFolder("fault-hanging-live-supplier");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    // Named after StubB, the plug-in file serves StubB's live searches by name too.
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--plugin",
                            (BuildDir() / "suppliers/Supplier_Stub.so").string() + ":Supplier_StubB.so"}));
    const fs::path StubAFile = SourceDir() / "tools/tessaly-cli/samples/stuba.options";
    const fs::path StubB = State / "stubb.options";
    const std::string Hanging = "item=LM358DR|B-LM358DR|Texas Instruments|Dual op amp|70|0.99@1|\ndelay=600000\n";
    WriteFile(StubB, Hanging);
    ASSERT_TRUE(Road.SetUpSuppliers({"--stub", "StubA=" + StubAFile.string(), "--stub", "StubB=" + StubB.string()}));
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    std::stringstream StubA;
    StubA << std::ifstream(StubAFile).rdbuf();
    EXPECT_EQ(StoreOptions(Road, Session, "StubA", StubA.str(), cLiveModeInterval).Success, 1);
    EXPECT_EQ(StoreOptions(Road, Session, "StubB", Hanging, cLiveModeInterval).Success, 1);
    const std::string Part = PartGUID(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "LM358DR")));
    ASSERT_FALSE(Part.empty());
    const boost::json::object Pricing{{"SessionID", Session}, {"MItemGUIDs", boost::json::array{Part}}};
    std::vector<std::pair<std::string, TAnswer>> Calls;

    // The refresh passes (each minute) hand the live suppliers their options; from then on the
    // part's pricing asks both.
    std::set<std::string> Priced;
    const auto Start = Clock::now();
    while (!Priced.count("StubA") && Clock::now() - Start < 150s) {
        std::this_thread::sleep_for(3s);
        Priced = PricedBy(Road, Session, Part);
    }
    EXPECT_TRUE(Priced.count("StubA")) << "no live rows of StubA";
    EXPECT_FALSE(Priced.count("StubB"));
    Calls.emplace_back("1 pricing", Call(Road, "GETCAT_PricingDetails", Pricing));
    const TAnswer Searched =
        Call(Road, "SearchByManufacturerPartNumber", {{"ManufacturerPartNumber", "LM358DR"}, {"Supplier", "StubB"}});
    const auto* Rows = Searched.Body.is_object() ? Searched.Body.as_object().if_contains("Result") : nullptr;
    EXPECT_TRUE(Rows && Rows->is_array() && Rows->as_array().empty()) << Searched.Message;
    EXPECT_LT(Searched.Seconds, 30);
    const std::string TimedOut = LoggedLines(Road, "Live search at supplier StubB did not answer within");
    EXPECT_FALSE(TimedOut.empty()) << "no live search of StubB timed out";

    // Far more pricing calls than the host has workers, while anonymous calls go on.
    std::mutex Lock;
    std::vector<std::thread> Clients;
    for (int N = 0; N < 140; ++N)
        Clients.emplace_back([&] {
            TAnswer Answer = Call(Road, "GETCAT_PricingDetails", Pricing);
            std::lock_guard Guard(Lock);
            Calls.emplace_back("2 pricing, 140 at once", std::move(Answer));
        });
    for (int N = 0; N < 20; ++N) {
        TAnswer Answer = Call(Road, "GetCAT_Suppliers", {});
        {
            std::lock_guard Guard(Lock);
            Calls.emplace_back("2 no session, meanwhile", std::move(Answer));
        }
        std::this_thread::sleep_for(250ms);
    }
    for (std::thread& Client : Clients)
        Client.join();
    PrintSeen("hanging-live-supplier", Calls);
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 30) << Phase;
        EXPECT_EQ(Answer.Success, 1) << Phase << ": " << Answer.Message;
    }
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";

    const auto Stopping = Clock::now();
    EXPECT_EQ(Road.Stop(), 0);
    const double Stopped = std::chrono::duration<double>(Clock::now() - Stopping).count();
    std::printf("[hanging-live-supplier] SIGTERM ended the host in %.1f s\n", Stopped);
    EXPECT_LT(Stopped, 30) << "the shut-down waited for the hanging plug-in";
}

// A road's start options: the test's identity stand-in and the stub plug-in.
std::vector<std::string> StubPluginOptions(TIdentityStandIn& StandIn) {
    return {"--identity", StandIn.Url(), "--plugin", (BuildDir() / "suppliers/Supplier_Stub.so").string()};
}

TEST(FaultsSurvived, ACrashingSupplierEndsTheHostOnceAndIsThenDisabled) {
    const fs::path State = FreshStateFolder("fault-crashing-supplier");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    const std::vector<std::string> Options = StubPluginOptions(StandIn);
    ASSERT_TRUE(Road.Start(Options));
    const std::string Items = "item=LM358DR|B-LM358DR|Texas Instruments|Dual op amp|70|0.99@1|\n";
    const fs::path StubB = State / "stubb.options";
    // StubB ends the host 5 s into its search, once StubA's search of the same part has ended also
    // on a loaded machine: a supplier whose search a crash interrupts is disabled too, by design.
    WriteFile(StubB, Items + "delay=5000\ncrash=1\n");
    ASSERT_TRUE(
        Road.SetUpSuppliers({"--stub", "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string(),
                             "--stub", "StubB=" + StubB.string()}));
    std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    EXPECT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "LM358DR")).Success, 1);

    // StubB's refresh searches the new part within its next pass (about a minute) and ends the host.
    const std::string Crashed = Road.Env("CATALOGUE_PID");
    const auto Start = Clock::now();
    while (Alive(Crashed) && Clock::now() - Start < 150s)
        std::this_thread::sleep_for(1s);
    ASSERT_FALSE(Alive(Crashed)) << "StubB did not end the host";
    std::printf("[crashing-supplier] the host ended after %.0f s\n",
                std::chrono::duration<double>(Clock::now() - Start).count());

    // Started again, the host disables StubB before any search and serves on.
    ASSERT_TRUE(Road.Start(Options));
    const boost::json::object Disabled = LoadedSupplier(Road, "StubB");
    ASSERT_FALSE(Disabled.empty()) << "StubB is not listed after the restart";
    EXPECT_FALSE(IsActive(Disabled)) << boost::json::serialize(Disabled);
    const boost::json::object StubA = LoadedSupplier(Road, "StubA");
    EXPECT_TRUE(IsActive(StubA)) << boost::json::serialize(StubA) << "\n" << LoggedLines(Road, "Supplier StubA (");
    std::printf("[crashing-supplier] logged: %s", LoggedLines(Road, "Supplier StubB (").c_str());
    EXPECT_NE(LoggedLines(Road, "Supplier StubB (").find("is disabled"), std::string::npos);
    // The first refresh pass, which ended the host before, has run by now.
    std::this_thread::sleep_for(15s);
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended again";
    EXPECT_EQ(Call(Road, "GetCAT_Suppliers", {}).Success, 1);

    // An administrator mends StubB's options and enables it again.
    Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    EXPECT_EQ(StoreOptions(Road, Session, "StubB", Items, 0).Success, 1);
    boost::json::object Enabled = Disabled;
    Enabled["IsActive"] = Disabled.at("IsActive").is_bool() ? boost::json::value(true) : boost::json::value(1);
    const TAnswer Updated =
        Call(Road, "UpdateCAT_Suppliers", {{"SessionID", Session}, {"Records", boost::json::array{Enabled}}});
    EXPECT_EQ(Updated.Success, 1) << Updated.Message;
    EXPECT_TRUE(IsActive(SupplierRecord(Road, "StubB"))) << "StubB was not enabled again";
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID")));
    EXPECT_EQ(Road.Stop(), 0);
}

// The markers of calls into StubB's plug-in in the road's data folder.
int StubBCallsIn(const TCatalogueRoad& Road) {
    std::string Output;
    RunShell("grep -rlx StubB --include='*.call' " + QuotedArgument(Road.Env("CATALOGUE_DATA")) + " | wc -l", Output);
    return std::atoi(Output.c_str());
}

// ombrel-host killed with SIGKILL while StubB's refresh is inside its plug-in (a search that
// blocks): the next start keeps StubB enabled, and its stored prices are still answered.
TEST(FaultsSurvived, AHostKilledWhileAPlugInSearchesKeepsItsSupplier) {
    const std::string Items = "item=LM358DR|B-LM358DR|Texas Instruments|Dual op amp|70|0.99@1|\n"
                              "item=NE555P|B-NE555P|Texas Instruments|Timer|70|0.98@1|\n";
    const fs::path State = FreshStateFolder("fault-killed-in-plugin"), StubB = State / "stubb.options";
    WriteFile(StubB, Items);
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    const std::vector<std::string> Options = StubPluginOptions(StandIn);
    ASSERT_TRUE(Road.Start(Options));
    ASSERT_TRUE(Road.SetUpSuppliers({"--stub", "StubB=" + StubB.string()}));
    std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    const std::string Part = PartGUID(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "LM358DR")));
    ASSERT_FALSE(Part.empty());
    auto Start = Clock::now();
    while (!PricedBy(Road, Session, Part).count("StubB") && Clock::now() - Start < 150s)
        std::this_thread::sleep_for(3s);
    const std::size_t Before = PricingRows(Road, Session, Part).count("StubB");
    ASSERT_GT(Before, 0u) << "StubB priced nothing";

    // StubB's next search blocks; the host is killed while it is inside.
    WriteFile(StubB, Items + "delay=600000\n");
    ASSERT_TRUE(Road.SetUpSuppliers({"--stub", "StubB=" + StubB.string()}));
    EXPECT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "NE555P")).Success, 1);
    Start = Clock::now();
    while (StubBCallsIn(Road) == 0 && Clock::now() - Start < 150s)
        std::this_thread::sleep_for(1s);
    ASSERT_GT(StubBCallsIn(Road), 0) << "no search of StubB went in";
    const std::string Killed = Road.Env("CATALOGUE_PID");
    ::kill(std::stoi(Killed), SIGKILL);
    Start = Clock::now();
    while (Alive(Killed) && Clock::now() - Start < 30s)
        std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(Alive(Killed));

    ASSERT_TRUE(Road.Start(Options));
    const boost::json::object Kept = LoadedSupplier(Road, "StubB");
    ASSERT_FALSE(Kept.empty()) << "StubB is not listed after the restart";
    EXPECT_TRUE(IsActive(Kept)) << boost::json::serialize(Kept) << "\n" << LoggedLines(Road, "Supplier StubB (");
    std::printf("[killed-in-plugin] logged: %s", LoggedLines(Road, "Supplier StubB (").c_str());
    EXPECT_NE(LoggedLines(Road, "Supplier StubB (").find("stays enabled"), std::string::npos);
    Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    const std::size_t After = PricingRows(Road, Session, Part).count("StubB");
    std::printf("[killed-in-plugin] StubB's priced rows of the part: %zu before the kill, %zu after\n", Before, After);
    EXPECT_EQ(After, Before) << "StubB's stored prices are no longer answered as before";
    EXPECT_EQ(Road.Stop(), 0);
}

TEST(FaultsSurvived, ApacheReplacesAChildAPluginEnded) {
    const fs::path State = FreshStateFolder("fault-plugin-crash");
    TOwnServices Db(State / "services");
    ASSERT_TRUE(Db.Start());
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("apache-mariadb", State / "road");
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--mariadb-env", Db.EnvFile().string(), "--database",
                            "fault_crash", "--plugin", (BuildDir() / "suppliers/Supplier_Stub.so").string()}));
    const fs::path StubB = State / "stubb.options";
    WriteFile(StubB, "item=LM358DR|B-LM358DR|Texas Instruments|Dual op amp|70|0.99@1|\ncrash=1\n");
    ASSERT_TRUE(
        Road.SetUpSuppliers({"--stub", "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string(),
                             "--stub", "StubB=" + StubB.string()}));
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    const std::string Apache = Road.Env("CATALOGUE_PID");
    auto Children = [&] {
        std::string Output;
        RunShell("pgrep -P " + Apache + " | sort | paste -sd' ' -", Output);
        while (!Output.empty() && Output.back() == '\n')
            Output.pop_back();
        return Output;
    };
    const std::string Before = Children();
    const TAnswer Added = Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "LM358DR"));
    EXPECT_EQ(Added.Success, 1) << Added.Message;

    // StubB's refresh searches the new part within its next pass (about a minute) and ends the child.
    const fs::path ErrorLog = State / "road/apache/error.log";
    auto Logged = [&] {
        std::ifstream In(ErrorLog);
        std::string Line;
        while (std::getline(In, Line))
            if (Line.find("exit signal") != std::string::npos)
                return Line;
        return std::string();
    };
    const auto Start = Clock::now();
    while (Logged().empty() && Clock::now() - Start < 150s)
        std::this_thread::sleep_for(2s);
    std::printf("[plugin-crash] Apache logged: %s\n", Logged().empty() ? "no child ended" : Logged().c_str());
    EXPECT_NE(Logged().find("exit signal Abort (6)"), std::string::npos) << "no child ended by SIGABRT";

    // The next request: the replacement child answers (it loads the catalogue afresh).
    std::vector<std::pair<std::string, TAnswer>> Calls;
    const auto After = Clock::now();
    while (Clock::now() - After < 60s) {
        Calls.emplace_back("after the crash", Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}}));
        if (Calls.back().second.Success == 1)
            break;
        std::this_thread::sleep_for(1s);
    }
    PrintSeen("plugin-crash", Calls);
    const std::string Replaced = Children();
    std::printf("[plugin-crash] Apache's children before: [%s], after: [%s]\n", Before.c_str(), Replaced.c_str());
    EXPECT_TRUE(Alive(Apache)) << "Apache itself ended";
    EXPECT_FALSE(Replaced.empty());
    EXPECT_NE(Replaced, Before) << "the child was not replaced";
    ASSERT_FALSE(Calls.empty());
    EXPECT_EQ(Calls.back().second.Success, 1) << "no request answered after the crash: " << Calls.back().second.Message;
}

// isql's output of SQL (in list form) on a Firebird file, with the road's lock folder; its exit code.
int Isql(const TCatalogueRoad& Road, const std::string& Database, const std::string& SQL, std::string& Output) {
    return RunShell("echo " + QuotedArgument("set list on; " + SQL) +
                        " | FIREBIRD_LOCK=" + QuotedArgument((Road.State() / "firebird-lock").string()) +
                        " " ISQL_PROGRAM " -q -user SYSDBA " + QuotedArgument(Database),
                    Output);
}

// The values of a column in isql's list lines (the column name, blanks, the value).
std::vector<std::string> ListValues(const std::string& Output, const std::string& Column) {
    std::vector<std::string> Values;
    std::istringstream Lines(Output);
    for (std::string Line; std::getline(Lines, Line);) {
        if (Line.rfind(Column + " ", 0) != 0)
            continue;
        const std::string Value = Line.substr(Column.size());
        Values.push_back(Value.substr(std::min(Value.size(), Value.find_first_not_of(' '))));
    }
    return Values;
}

// The engine's own validation of a Firebird file no process holds (gfix -v -full with the road's
// lock folder): its output, empty when it found nothing, and its exit code. gfix prints only the
// summary; what it found at each record goes to the engine's log.
std::pair<int, std::string> Validate(const TCatalogueRoad& Road) {
    std::string Output;
    const int Code =
        RunShell("FIREBIRD_LOCK=" + QuotedArgument((Road.State() / "firebird-lock").string()) +
                     " " GFIX_PROGRAM " -v -full -user SYSDBA " + QuotedArgument(Road.Env("CATALOGUE_DATABASE")),
                 Output);
    return {Code, Output};
}

// The engine's validation of the same file through its service manager, which prints each table
// and index it checks and each error at the index it was found in.
std::string ValidationDetails(const TCatalogueRoad& Road) {
    std::string Output;
    RunShell("FIREBIRD_LOCK=" + QuotedArgument((Road.State() / "firebird-lock").string()) +
                 " " FBSVCMGR_PROGRAM " service_mgr -user SYSDBA action_validate dbname " +
                 QuotedArgument(Road.Env("CATALOGUE_DATABASE")),
             Output);
    return Output;
}

// The lines of the detailed validation that name an error or a warning, and the tables they are in.
std::string Findings(const std::string& Details) {
    static const std::regex Finding(R"(Error|Warning|ERRORS|WARNINGS)");
    std::istringstream Lines(Details);
    std::string Found;
    for (std::string Line; std::getline(Lines, Line);) {
        if (std::regex_search(Line, Finding))
            Found += Line + "\n";
    }
    return Found;
}

// The lines of a validation's output that name damage. Its warnings (a pointer page's full or
// swept flag left behind by the kill) are bookkeeping the engine settles as it goes, not damage.
std::string Damage(const std::string& Found) {
    std::istringstream Lines(Found);
    std::string Damaged;
    for (std::string Line; std::getline(Lines, Line);) {
        std::string Lower = Line;
        std::transform(Lower.begin(), Lower.end(), Lower.begin(), [](unsigned char C) { return std::tolower(C); });
        if (Lower.find_first_not_of(" \t") != std::string::npos &&
            Lower.find("summary of validation") == std::string::npos && Lower.find("warning") == std::string::npos)
            Damaged += Line + "\n";
    }
    return Damaged;
}

// What the database holds at each record that the detailed validation found missing from an index
// ("Relation T (name)", then "... {missing entries for record R}"): the row a reader sees there, if
// any, with the transaction that wrote it, and how many rows its GUID finds through the primary
// key. A row that is seen but not found is an index that lost an entry; no row is a version nobody
// reads.
std::string MissingEntries(const TCatalogueRoad& Road, const std::string& Details) {
    static const std::regex Relation(R"(Relation (\d+) \((\w+)\))"), Missing(R"(missing entries for record (\d+)\})");
    std::string Report, Name;
    unsigned long Table = 0;
    std::istringstream Lines(Details);
    for (std::string Line; std::getline(Lines, Line);) {
        std::smatch Match;
        if (std::regex_search(Line, Match, Relation)) {
            Table = std::stoul(Match[1]);
            Name = Match[2];
            continue;
        }
        if (Name.empty() || !std::regex_search(Line, Match, Missing))
            continue;
        const unsigned long long Record = std::stoull(Match[1]);
        // A database key: the table's id, the record number's fifth byte, a zero, then its low
        // four bytes, each little-endian.
        char Key[17];
        std::snprintf(Key, sizeof Key, "%02lX%02lX%02llX00%02llX%02llX%02llX%02llX", Table & 0xFF, (Table >> 8) & 0xFF,
                      (Record >> 32) & 0xFF, Record & 0xFF, (Record >> 8) & 0xFF, (Record >> 16) & 0xFF,
                      (Record >> 24) & 0xFF);
        const std::string At = Name + " where rdb$db_key = x'" + Key + "'";
        std::string Output;
        Isql(Road, Road.Env("CATALOGUE_DATABASE"),
             "select rdb$record_version as WRITTEN_BY_TRANSACTION, " + Name + ".* from " + At +
                 "; select count(*) as FOUND_BY_PRIMARY_KEY from " + Name + " where GUID = (select GUID from " + At +
                 ");",
             Output);
        Report += "record " + Match[1].str() + " of " + Name + ":" + Output + "\n";
    }
    return Report;
}

// Waits until the process has ended: gone, or a zombie whose threads have all ended (the first
// thread turns zombie while others may still be ending and holding the process's files).
bool Ended(const std::string& Pid, std::chrono::seconds Limit) {
    const auto Start = Clock::now();
    while (Clock::now() - Start < Limit) {
        std::ifstream Stat("/proc/" + Pid + "/stat");
        std::string Line;
        if (!Stat || !std::getline(Stat, Line))
            return true;
        std::error_code Error;
        const auto Threads =
            std::distance(fs::directory_iterator("/proc/" + Pid + "/task", Error), fs::directory_iterator());
        if (Line.find(") Z ") != std::string::npos && (Error || Threads <= 1))
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// ombrel-host on its embedded Firebird database, killed with SIGKILL while clients add parts and
// the price refresh writes its update history, eight times over. The killed host leaves its
// marker beside the database; the engine may leave an index that misses entries (Firebird 3's
// own fault, seen about once in eight runs), never other damage. Each start after a kill notices
// the marker and validates the database, and mends such an index before it serves; a clean stop
// removes the marker, after which the engine's validation finds nothing (warnings at most). Every
// part answered Success 1 is stored.
TEST(FaultsSurvived, EmbeddedFirebirdKilledDuringWritesStaysValid) {
    const fs::path State = FreshStateFolder("fault-firebird-killed");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    const std::vector<std::string> Options = {"--identity", StandIn.Url(), "--plugin",
                                              (BuildDir() / "suppliers/Supplier_Stub.so").string()};
    std::mutex Lock;
    std::set<std::string> Acknowledged;
    std::string KilledPid, DamageLeft;
    fs::path Marker;
    // A start after a kill notices the killed host's marker and validates the database before it
    // serves; what its validation found and mended is printed when gfix saw damage.
    auto Start = [&](int Cycle) -> ::testing::AssertionResult {
        if (auto Started = Road.Start(Options); !Started)
            return Started << " (cycle " << Cycle << ")";
        if (!KilledPid.empty()) {
            EXPECT_FALSE(LoggedLines(Road, "(" + KilledPid + ") did not stop cleanly").empty())
                << "cycle " << Cycle << ": the start did not notice the kill";
        }
        if (!DamageLeft.empty()) {
            std::printf("[firebird-killed] cycle %d: the start's validations so far:\n%s%s", Cycle,
                        LoggedLines(Road, "The validation of the Firebird database").c_str(),
                        LoggedLines(Road, "Rebuilt the ").c_str());
        }
        DamageLeft.clear();
        return ::testing::AssertionSuccess();
    };
    constexpr int Cycles = 8;
    for (int Cycle = 1; Cycle <= Cycles; ++Cycle) {
        ASSERT_TRUE(Start(Cycle));
        const auto Started = Clock::now();
        if (Cycle == 1) {
            ASSERT_TRUE(Road.SetUpSuppliers(
                {"--stub", "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string()}));
        }
        const fs::path Database = Road.Env("CATALOGUE_DATABASE");
        Marker = Database.parent_path() / ("." + Database.filename().string() + ".serving");
        EXPECT_EQ(ReadText(Marker), Road.Env("CATALOGUE_PID") + "\n") << "cycle " << Cycle;
        const std::string Session = Road.SignIn();
        ASSERT_FALSE(Session.empty());
        std::atomic<bool> Done{false};
        auto Client = [&](const std::string& Name) {
            for (int N = 1; !Done; ++N) {
                const std::string SKU = "KILL-" + std::to_string(Cycle) + "-" + Name + "-" + std::to_string(N);
                if (Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, SKU)).Success == 1) {
                    std::lock_guard Guard(Lock);
                    Acknowledged.insert(SKU);
                }
            }
        };
        std::thread A(Client, "A"), B(Client, "B");
        // The supplier plug-ins load 30 s after the start; the refresh then seeds and writes the
        // update history of every part: the kill falls into that pass, at another moment each time
        // (the first cycle, which sets the suppliers up meanwhile, gives its clients 5 s).
        std::this_thread::sleep_until(
            std::max(Started + 31s + std::chrono::milliseconds(1100 * Cycle), Clock::now() + 5s));
        KilledPid = Road.Env("CATALOGUE_PID");
        ASSERT_EQ(kill(std::stoi(KilledPid), SIGKILL), 0);
        const bool Gone = Ended(KilledPid, 30s);
        Done = true;
        A.join();
        B.join();
        ASSERT_TRUE(Gone) << "the host did not end";
        EXPECT_TRUE(fs::exists(Marker)) << "cycle " << Cycle << ": the killed host left no marker";
        const auto [Code, Found] = Validate(Road);
        std::printf("[firebird-killed] cycle %d: %zu parts acknowledged so far, validation: %s\n", Cycle,
                    Acknowledged.size(), Found.empty() ? "nothing found" : Found.c_str());
        std::fflush(stdout);
        EXPECT_EQ(Code, 0) << "cycle " << Cycle << ": " << Found;
        DamageLeft = Damage(Found);
        if (!DamageLeft.empty()) {
            const std::string Details = ValidationDetails(Road);
            std::printf("[firebird-killed] cycle %d: the kill left damage for the next start to mend:\n%s%s\n", Cycle,
                        Findings(Details).c_str(), MissingEntries(Road, Details).c_str());
            std::istringstream Lines(DamageLeft);
            for (std::string Line; std::getline(Lines, Line);) {
                std::transform(Line.begin(), Line.end(), Line.begin(), [](unsigned char C) { return std::tolower(C); });
                EXPECT_NE(Line.find("index"), std::string::npos)
                    << "cycle " << Cycle << ": damage beyond an index: " << Found;
            }
        }
        // The first damaged file stays beside the road's state for a closer look.
        const fs::path Kept = Road.State() / "catalogue-damaged.fdb";
        if (!DamageLeft.empty() && !fs::exists(Kept))
            fs::copy_file(Road.Env("CATALOGUE_DATABASE"), Kept);
    }
    // A last start mends what the last kill left; its clean stop removes the marker.
    ASSERT_TRUE(Start(Cycles + 1));
    ASSERT_EQ(Road.Stop(), 0);
    EXPECT_FALSE(fs::exists(Marker)) << "a clean stop left the marker";
    const auto [Code, Found] = Validate(Road);
    EXPECT_EQ(Code, 0) << Found;
    EXPECT_EQ(Damage(Found), "") << "after the last start: " << Found << Findings(ValidationDetails(Road));
    std::string Output;
    ASSERT_EQ(Isql(Road, Road.Env("CATALOGUE_DATABASE"),
                   "select SKU from CAT_MItem; select count(*) as HISTORY_ROWS from CAT_MItemUpdateHistory;", Output),
              0)
        << Output;
    const std::vector<std::string> SKUs = ListValues(Output, "SKU"), Counts = ListValues(Output, "HISTORY_ROWS");
    const std::set<std::string> Stored(SKUs.begin(), SKUs.end());
    const long HistoryRows = Counts.empty() ? 0 : std::stol(Counts.front());
    std::printf("[firebird-killed] %ld update-history rows written by the refresh\n", HistoryRows);
    EXPECT_GT(HistoryRows, 0) << "the refresh wrote no update history: the kills fell beside it";
    ExpectStored("firebird-killed", Acknowledged, Stored);
}

// ombrel-host serving its embedded Firebird database while the file is moved away and
// ombrel-dbtool makes a new one under its name: calls in between fail with a message, never
// hang; then the host serves the new file, and nothing holds the former one any more (another
// process attaches it and finds no other attachment in MON$ATTACHMENTS).
TEST(FaultsSurvived, EmbeddedFirebirdReplacedByTheDbToolWhileServed) {
    TFirebirdRoadOfItsOwn Served(FreshStateFolder("fault-firebird-replaced"));
    ASSERT_TRUE(Served.Start());
    TCatalogueRoad& Road = Served.Road;
    const std::string& Session = Served.Session;
    ASSERT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "FORMER-PART")).Success, 1);
    const std::string Database = Road.Env("CATALOGUE_DATABASE"), Former = Database + ".former";

    std::atomic<int> Phase{0};
    std::atomic<bool> Done{false};
    const char* const PhaseNames[] = {"1 before", "2 file moved away", "3 new file made"};
    std::mutex Lock;
    std::vector<std::pair<std::string, TAnswer>> Calls;
    std::map<std::string, int> LastSuccess;
    auto Client = [&](const std::string& Name) {
        for (int N = 1; N <= 2000 && !Done; ++N) {
            TAnswer Answer = Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
            // A call counts in the phase its answer came back in: one sent just before the move,
            // on a loaded machine, can reach the host after it.
            const int At = Phase;
            std::lock_guard Guard(Lock);
            LastSuccess[Name] = Answer.Success;
            Calls.emplace_back(PhaseNames[At], std::move(Answer));
            std::this_thread::sleep_for(50ms);
        }
    };
    std::thread A(Client, "A"), B(Client, "B");
    std::this_thread::sleep_for(2s);
    Phase = 1;
    fs::rename(Database, Former);
    std::this_thread::sleep_for(3s);
    std::string Made;
    const int ToolCode = RunShell("FIREBIRD_LOCK=" + QuotedArgument((Road.State() / "firebird-lock").string()) + " " +
                                      QuotedArgument((BuildDir() / "bin/ombrel-dbtool").string()) + " --root " +
                                      QuotedArgument(Road.Env("CATALOGUE_ROOT")) + " init",
                                  Made);
    Phase = 2;
    const long SucceededSince = AwaitSuccesses(Lock, Calls, PhaseNames[2], 10);
    const auto Listed = Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"PageSize", 5}});
    const auto Added = Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "NEW-PART"));
    std::string FormerSeen;
    const int FormerCode = Isql(Road, Former,
                                "select count(*) as OTHERS from mon$attachments where mon$system_flag = 0 and "
                                "mon$attachment_id <> current_connection; select SKU from CAT_MItem;",
                                FormerSeen);
    Done = true;
    A.join();
    B.join();
    PrintSeen("firebird-replaced", Calls);

    ASSERT_EQ(ToolCode, 0) << Made;
    EXPECT_TRUE(Alive(Road.Env("CATALOGUE_PID"))) << "the host ended";
    for (const auto& [Phase, Answer] : Calls) {
        EXPECT_TRUE(Answer.Answered) << Phase << ": " << Answer.Message;
        EXPECT_LT(Answer.Seconds, 30) << Phase << ": a call waited on the missing file";
        if (Answer.Success != 1) {
            EXPECT_FALSE(Answer.Message.empty()) << Phase << ": a failure without a message";
        }
        if (Phase == PhaseNames[0]) {
            EXPECT_EQ(Answer.Success, 1) << Phase << ": " << Answer.Message;
        }
    }
    EXPECT_TRUE(std::any_of(Calls.begin(), Calls.end(), [&](const auto& C) {
        return C.first == PhaseNames[1] && C.second.Success == 0;
    })) << "a call succeeded on a file that was gone";
    EXPECT_GE(SucceededSince, 10) << "the new file was not served";
    for (const auto& [Name, Success] : LastSuccess)
        EXPECT_EQ(Success, 1) << "client " << Name << "'s last call";
    EXPECT_EQ(Listed.Success, 1) << Listed.Message;
    EXPECT_EQ(boost::json::serialize(Listed.Body).find("FORMER-PART"), std::string::npos)
        << "the former file is still served";
    EXPECT_EQ(Added.Success, 1) << Added.Message;
    ASSERT_EQ(FormerCode, 0) << "the former file is still held: " << FormerSeen;
    EXPECT_EQ(ListValues(FormerSeen, "OTHERS"), std::vector<std::string>{"0"}) << FormerSeen;
    EXPECT_EQ(ListValues(FormerSeen, "SKU"), std::vector<std::string>{"FORMER-PART"}) << FormerSeen;

    ASSERT_EQ(Road.Stop(), 0);
    std::string NewSeen;
    ASSERT_EQ(Isql(Road, Database, "select SKU from CAT_MItem;", NewSeen), 0) << NewSeen;
    EXPECT_EQ(ListValues(NewSeen, "SKU"), std::vector<std::string>{"NEW-PART"}) << NewSeen;
}

// The searches of the stub's brand for one part, by process id, from its search log
// (OMBREL_STUB_SEARCH_LOG): lines "<pid> <brand> mpn <part>".
std::map<std::string, std::map<std::string, int>> SearchesByPart(const fs::path& Log, const std::string& Brand) {
    std::map<std::string, std::map<std::string, int>> Searches;
    std::ifstream In(Log);
    for (std::string Pid, Name, Search, Part; In >> Pid >> Name >> Search >> Part;)
        if (Name == Brand && Search == "mpn")
            ++Searches[Part][Pid];
    return Searches;
}

// Appends a section to the road's LocalOrrin.ini (kept between its starts).
void AppendToIni(const TCatalogueRoad& Road, const std::string& Text) {
    std::ofstream(Road.State() / "LocalOrrin.ini", std::ios::app) << Text;
}

// Two ombrel-host processes on one MariaDB database: only the one holding the refresh lease asks
// the supplier, each due part once; killed with SIGKILL, its lease moves to the other within about
// one lease period, which prices the parts added since, and no part's price is written twice.
TEST(FaultsSurvived, TheRefreshRunsInOneOfTwoHostsAndMovesWhenItsHostIsKilled) {
    const fs::path State = FreshStateFolder("fault-refresh-lease");
    TOwnServices Db(State / "services");
    ASSERT_TRUE(Db.Start());
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    const fs::path SearchLog = State / "searches.log";
    ASSERT_EQ(setenv("OMBREL_STUB_SEARCH_LOG", SearchLog.c_str(), 1), 0);
    constexpr int cLeaseSeconds = 10;
    const std::vector<std::string> Options = {
        "--identity", StandIn.Url(),   "--mariadb-env", Db.EnvFile().string(),
        "--database", "refresh_lease", "--plugin",      (BuildDir() / "suppliers/Supplier_Stub.so").string()};
    // Each host reads the lease period at its start: a first start writes LocalOrrin.ini (and the
    // database), the second serves with the period added.
    std::vector<std::unique_ptr<TCatalogueRoad>> Nodes;
    for (const char* Name : {"node1", "node2"}) {
        Nodes.push_back(std::make_unique<TCatalogueRoad>("host-mariadb", State / Name));
        ASSERT_TRUE(Nodes.back()->Start(Options));
        ASSERT_EQ(Nodes.back()->Stop(), 0);
        AppendToIni(*Nodes.back(), "[PriceRefresh]\nLeasePeriodSeconds=" + std::to_string(cLeaseSeconds) + "\n");
        ASSERT_TRUE(Nodes.back()->Start(Options));
    }
    // StubA offers every part the test adds.
    std::string Offers;
    for (const char* Phase : {"both", "survivor"})
        for (int N = 0; N < 6; ++N)
            Offers += std::string("item=LM358DR-") + Phase + "-" + std::to_string(N) + "|A-" + Phase + "-" +
                      std::to_string(N) + "|Texas Instruments|Dual op amp|70|0.99@1,0.80@100|\n";
    WriteFile(State / "stuba.options", Offers);
    ASSERT_TRUE(Nodes[0]->SetUpSuppliers({"--stub", "StubA=" + (State / "stuba.options").string()}));
    const std::string Session = Nodes[0]->SignIn();
    ASSERT_FALSE(Session.empty());

    // Parts added through both nodes; the next refresh pass prices each, read through both.
    auto AddAndAwaitPrices = [&](const std::string& Phase, const std::vector<TCatalogueRoad*>& Through) {
        std::vector<std::string> Parts;
        for (int N = 0; N < 6; ++N) {
            const std::string SKU = "LM358DR-" + Phase + "-" + std::to_string(N);
            const std::string Part =
                PartGUID(Call(*Through[N % Through.size()], "UpsertCAT_ManufacturedItem", AddPart(Session, SKU)));
            EXPECT_FALSE(Part.empty()) << SKU;
            Parts.push_back(Part);
        }
        const auto Start = Clock::now();
        std::size_t Priced = 0;
        while (Priced < Parts.size() && Clock::now() - Start < 150s) {
            std::this_thread::sleep_for(2s);
            Priced = 0;
            for (std::size_t N = 0; N < Parts.size(); ++N)
                Priced += PricedBy(*Through[N % Through.size()], Session, Parts[N]).count("StubA");
        }
        std::printf("[refresh-lease] %s: %zu of %zu parts priced by StubA after %.0f s\n", Phase.c_str(), Priced,
                    Parts.size(), std::chrono::duration<double>(Clock::now() - Start).count());
        std::fflush(stdout);
        EXPECT_EQ(Priced, Parts.size()) << Phase;
    };
    // Who searched the parts of a phase: each part once, all by one process, whose pid it answers.
    auto SearchedOnceBy = [&](const std::string& Phase) {
        std::set<std::string> Pids;
        int Parts = 0;
        for (const auto& [Part, ByPid] : SearchesByPart(SearchLog, "StubA")) {
            if (Part.find("-" + Phase + "-") == std::string::npos)
                continue;
            ++Parts;
            int Searches = 0;
            for (const auto& [Pid, Count] : ByPid) {
                Searches += Count;
                Pids.insert(Pid);
            }
            EXPECT_EQ(Searches, 1) << Part << " was searched " << Searches << " times";
        }
        std::printf("[refresh-lease] %s: %d parts searched at StubA, by %zu process(es)\n", Phase.c_str(), Parts,
                    Pids.size());
        EXPECT_EQ(Parts, 6) << Phase;
        EXPECT_EQ(Pids.size(), 1u) << Phase;
        return Pids.empty() ? std::string() : *Pids.begin();
    };

    AddAndAwaitPrices("both", {Nodes[0].get(), Nodes[1].get()});
    const std::string HolderPid = SearchedOnceBy("both");
    const int Holder = Nodes[0]->Env("CATALOGUE_PID") == HolderPid ? 0 : 1;
    ASSERT_EQ(Nodes[Holder]->Env("CATALOGUE_PID"), HolderPid) << "the parts were searched by neither host";
    TCatalogueRoad& Survivor = *Nodes[1 - Holder];
    EXPECT_FALSE(LoggedLines(*Nodes[Holder], "Price refresh lease taken by").empty());
    EXPECT_TRUE(LoggedLines(Survivor, "Price refresh lease taken by").empty());

    const auto Killed = Clock::now();
    ASSERT_EQ(kill(std::stoi(HolderPid), SIGKILL), 0);
    std::string TakenOver;
    while (TakenOver.empty() && Clock::now() - Killed < std::chrono::seconds(6 * cLeaseSeconds)) {
        std::this_thread::sleep_for(250ms);
        TakenOver = LoggedLines(Survivor, "(taken over from");
    }
    const double Seconds = std::chrono::duration<double>(Clock::now() - Killed).count();
    std::printf("[refresh-lease] the survivor took the lease over %.1f s after the holder was killed (period %d s): "
                "%s",
                Seconds, cLeaseSeconds, TakenOver.c_str());
    ASSERT_FALSE(TakenOver.empty()) << "the survivor never took the lease over";
    // A lease period, plus the survivor's look and a busy machine's delay.
    EXPECT_LE(Seconds, 2.0 * cLeaseSeconds);

    AddAndAwaitPrices("survivor", {&Survivor});
    EXPECT_EQ(SearchedOnceBy("survivor"), Survivor.Env("CATALOGUE_PID"));
    SearchedOnceBy("both");
    // Prices did not change: one snapshot per supplier item, none written twice.
    EXPECT_EQ(
        Db.Column("refresh_lease", "SELECT SItemGUID FROM CAT_SItemHistory GROUP BY SItemGUID HAVING COUNT(*) > 1"),
        std::set<std::string>{});
    EXPECT_EQ(Db.Column("refresh_lease", "SELECT COUNT(*) FROM CAT_SItemHistory"), std::set<std::string>{"12"});
    EXPECT_EQ(Survivor.Stop(), 0);
    EXPECT_FALSE(LoggedLines(Survivor, "Price refresh lease released by").empty());
    unsetenv("OMBREL_STUB_SEARCH_LOG");
}

} // namespace
} // namespace ombrel::system::testing
