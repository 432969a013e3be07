// scripts/demo as a new user meets it: it serves, prints a walk-through whose lines, run as
// printed in a second shell, sign in, add LM358DR and read its prices from both suppliers, also
// when the part was added before the suppliers had their options; a failed step stops the lines
// after it with the server's message; a second demo on the same state folder while the first
// serves leaves it serving; a later run starts on the kept database and the kept sample parts
// database (on another port while its port is held) and repeats its set-up; Ctrl-C ends it with
// exit code 0 and no listener left; a start that cannot work says why.
#include "Browser.h"
#include "CatalogueRoad.h"

#include <HostProcess.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

const char* const cServing = "Serving until Ctrl-C.";

// The walk-through's command lines: the demo's lines indented by four spaces.
std::vector<std::string> WalkThrough(const std::string& Output) {
    std::vector<std::string> Lines;
    std::istringstream In(Output);
    for (std::string Line; std::getline(In, Line);)
        if (Line.rfind("    ", 0) == 0)
            Lines.push_back(Line.substr(4));
    return Lines;
}

// The value after "Label " on a line of Output.
std::string Labelled(const std::string& Output, const std::string& Label) {
    std::smatch Match;
    return std::regex_search(Output, Match, std::regex("(^|\n)" + Label + " ([^\n]*)")) ? Match[2].str() : "";
}

// The price rows printed for a supplier (five tab-separated columns, the supplier first).
int RowsOf(const std::string& Output, const std::string& Supplier) {
    int Rows = 0;
    std::istringstream In(Output);
    for (std::string Line; std::getline(In, Line);)
        Rows += Line.rfind(Supplier + "\t", 0) == 0 && std::count(Line.begin(), Line.end(), '\t') == 4;
    return Rows;
}

// The price rows of the walk-through's part, read again over JSON.
std::string PricingDetails(int Port, const std::string& Session, const std::string& Part) {
    const std::string Body = "{\"SessionID\":\"" + Session + "\",\"MItemGUIDs\":[\"" + Part + "\"]}";
    return host::testing::HttpRequest(Port, "POST /?cls=json&jsonmethod=GETCAT_PricingDetails HTTP/1.1\r\nHost: "
                                            "127.0.0.1\r\nConnection: close\r\nContent-Type: application/json\r\n"
                                            "Content-Length: " +
                                                std::to_string(Body.size()) + "\r\n\r\n" + Body)
        .Body;
}

// A listener on 127.0.0.1:Port while the object lives, when nothing else listens there.
class THeldPort {
public:
    explicit THeldPort(int Port) : FSocket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(static_cast<uint16_t>(Port));
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Held also while the port's last connections linger after the first run.
        const int Reuse = 1;
        setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &Reuse, sizeof Reuse);
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || listen(FSocket, 1) != 0) {
            close(FSocket);
            FSocket = -1;
        }
    }
    ~THeldPort() {
        if (FSocket >= 0)
            close(FSocket);
    }

private:
    int FSocket;
};

// Line with every From replaced by To.
std::string Replaced(std::string Line, const std::string& From, const std::string& To) {
    for (std::size_t At = Line.find(From); At != std::string::npos; At = Line.find(From, At + To.size()))
        Line.replace(At, From.size(), To);
    return Line;
}

// The walk-through's lines changed to fail at one step: what they print, the step's message among
// it, and nothing of the steps after it. Also its `call` on replies that fail elsewhere than in
// MethodResult's message: the reply's own Success, an identity result's, a per-record message.
void FailedStepsSayWhy(const std::vector<std::string>& Lines) {
    ASSERT_EQ(Lines.size(), 6u);
    struct TCase {
        std::string Script;
        std::vector<std::string> Says;
        std::string NotSaid;
    };
    const std::string& Start = Lines[0];
    const std::vector<TCase> Cases = {
        {Start + "\n" + Replaced(Lines[1], "\"Password\":\"demo\"", "\"Password\":\"wrong\"") + "\n" + Lines[2] + "\n" +
             Lines[3],
         {"ISLogin failed: Invalid user name or password."},
         "part "},
        // A part no supplier knows: the loop says how far it got and that it gave up.
        {Start + "\n" + Lines[1] + "\n" + Replaced(Lines[2], "LM358DR", "NOSUCHPART-1") + "\n" +
             Replaced(Lines[3], "seq 24", "seq 2"),
         {"priced by 0 of 2 suppliers so far", "not priced by both suppliers within two minutes"},
         "\t"},
        {Start + "\n" + Replaced(Lines[5], "\"Supplier\":\"ODBC\"", "\"Supplier\":\"Nobody\""),
         {"SearchByManufacturerPartNumber failed: Invalid supplier name Nobody"},
         "LM358"},
        {Start + "\n" + Replaced(Lines[5], "\"Supplier\":\"ODBC\"", "\"Supplier\":\"odbc\""),
         {"SearchByManufacturerPartNumber failed: Invalid supplier name odbc"},
         "LM358"},
        {Start + "\n" + Replaced(Lines[5], "\"Supplier\":\"ODBC\"", "\"Supplier\":\"StubA\""),
         {"SearchByManufacturerPartNumber failed: Invalid supplier name StubA"},
         "LM358"},
        {Start + "\n" + "call ValidateDBConnection '{\"SessionID\":\"nonsense\",\"ConnStr\":\"x\"}' && echo answered",
         {"ValidateDBConnection failed: Failed to get session: Invalid or expired session."},
         "answered"},
        {Start + "\n" + Lines[1] + "\n" +
             "call ISCreateUserAccount '{\"SessionID\":\"'\"$SID\"'\",\"UserAccount\":{}}' && echo answered",
         {"ISCreateUserAccount failed: Failed to create user account: A user name is required."},
         "answered"},
        {Start + "\n" + Lines[1] + "\n" +
             "call DeleteCAT_MItems "
             "'{\"SessionID\":\"'\"$SID\"'\",\"GUIDList\":[\"00000000-0000-0000-0000-000000000001\"]}' && "
             "echo answered",
         {"DeleteCAT_MItems failed: Invalid or deleted Manufactured Item."},
         "answered"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Says[0]);
        std::string Printed;
        RunShell(Case.Script, Printed, 120);
        for (const std::string& Said : Case.Says)
            EXPECT_NE(Printed.find(Said), std::string::npos) << Printed;
        EXPECT_EQ(Printed.find(Case.NotSaid), std::string::npos) << Printed;
    }
}

// The printed address opened in a user's browser, scripts on: nothing the page names fails to load
// and no script fails, so no "Loading..." is left that nothing replaces.
void PrintedAddressWorksInABrowser(int Port) {
    const documents::testing::TBrowser Browser;
    if (const std::string Why = Browser.Missing(); !Why.empty()) {
        std::cout << "the printed address is not opened in a browser: " << Why << "\n";
        return;
    }
    std::vector<std::string> Problems;
    std::string Text;
    ASSERT_TRUE(Browser.OpenAsAUser("http://" + std::string(documents::testing::TBrowser::HostName) + ":" +
                                        std::to_string(Port) + "/",
                                    Problems, Text));
    EXPECT_EQ(Problems, std::vector<std::string>());
    EXPECT_EQ(Text.find("Loading..."), std::string::npos) << Text;
}

struct TDemoRun {
    int Port = 0;
    int Pid = 0;
    std::string Printed, Answers;
};

// Starts the demo, runs its printed lines in a shell, then ends it with SIGINT.
// The pid of the identity stand-in of scripts/services, 0 when none runs.
int StandInPid() {
    std::string Pid;
    RunShell("p=$(cat '" + (SourceDir() / "build/services/identity.pid").string() +
                 "' 2>/dev/null) && kill -0 \"$p\" 2>/dev/null && echo \"$p\"",
             Pid);
    return Pid.empty() ? 0 : std::stoi(Pid);
}

// The demo's port and catalogue pid from its road.env.
void ServedAt(const fs::path& State, TDemoRun& Run) {
    std::string Env;
    RunShell("source '" + (State / "road.env").string() + "' && echo \"$CATALOGUE_PORT $CATALOGUE_PID\"", Env);
    std::istringstream(Env) >> Run.Port >> Run.Pid;
}

// With AddPartEarly, LM358DR is added as soon as the catalogue serves, before the suppliers have
// their options: the walk-through must still find it priced by both. With TryFailures, the
// walk-through's lines are also run changed to fail.
// With Crash, the run ends by a fatal signal of ombrel-host instead of Ctrl-C: the demo says so with
// the host's last line and ends with exit code 1.
TDemoRun RunDemo(const fs::path& State, int PreferredPort, bool AddPartEarly = false, bool TryFailures = false,
                 bool Crash = false) {
    TDemoRun Run;
    // A stand-in that ran before the demo is left running; one the demo started ends with it.
    const bool StandInBefore = StandInPid() != 0;
    TScriptProcess Demo(SourceDir() / "scripts/demo", {"--state", State.string(), "--build", BuildDir().string(),
                                                       "--port", std::to_string(PreferredPort)});
    if (AddPartEarly) {
        EXPECT_TRUE(Demo.WaitFor("The catalogue runs at", 300)) << Demo.Output();
        ServedAt(State, Run);
        std::string Added;
        RunShell("SID=$('" + RoadScript().string() + "' signin '" + State.string() +
                     "') && curl -s -H 'Content-Type: application/json' 'http://127.0.0.1:" + std::to_string(Run.Port) +
                     "/?cls=json&jsonmethod=UpsertCAT_ManufacturedItem' -d '{\"SessionID\":\"'\"$SID\"'\","
                     "\"ManufacturerHRID\":\"TI\",\"ManufacturerName\":\"Texas Instruments\",\"Category1Name\":"
                     "\"Amplifiers\",\"ItemSKU\":\"LM358DR\"}'",
                 Added, 120);
        EXPECT_NE(Added.find("\"Success\":1"), std::string::npos) << Added;
        EXPECT_EQ(Demo.Output().find("The suppliers are registered"), std::string::npos)
            << "the part was added after the suppliers had their options";
    }
    if (!Demo.WaitFor(cServing, 300)) {
        ADD_FAILURE() << "the demo did not serve: " << Demo.Output();
        return Run;
    }
    Run.Printed = Demo.Output();
    ServedAt(State, Run);
    EXPECT_NE(Run.Printed.find("The suppliers are registered"), std::string::npos) << Run.Printed;
    const int StandIn = StandInPid();
    EXPECT_NE(StandIn, 0) << "no identity stand-in runs";
    const std::vector<std::string> Lines = WalkThrough(Run.Printed);
    EXPECT_EQ(Lines.size(), 6u) << Run.Printed;
    EXPECT_EQ(Lines.empty() ? "" : Lines[0].substr(0, Lines[0].find(';')),
              "URL=http://127.0.0.1:" + std::to_string(Run.Port));
    std::string Script;
    for (const auto& Line : Lines)
        Script += Line + "\n";
    EXPECT_EQ(RunShell(Script, Run.Answers, 200), 0) << Run.Answers;
    // The second-source row of the ODBC database (onsemi LM358DR2G) is no price of LM358DR.
    const std::string Details =
        PricingDetails(Run.Port, Labelled(Run.Answers, "session"), Labelled(Run.Answers, "part"));
    EXPECT_NE(Details.find("\"Records\":["), std::string::npos) << Details;
    EXPECT_EQ(Details.find("LM358DR2G"), std::string::npos) << Details;
    EXPECT_EQ(Details.find("onsemi"), std::string::npos) << Details;
    // The demo says when each supplier's first pass with its options has ended.
    for (const std::string Supplier : {"StubA", "ODBC"})
        EXPECT_TRUE(Demo.WaitFor("demo: the first refresh pass of " + Supplier + " with its options ended in ", 120))
            << Demo.Output();
    if (TryFailures) {
        // The README's lines that add a supplier, after the walk-through's sign-in.
        const std::string AddSupplier = ReadmeLines("B=$(call GetCAT_Suppliers", "StubB has priced LM358DR");
        EXPECT_FALSE(AddSupplier.empty()) << "the README's lines that add a supplier are gone";
        std::string Added;
        EXPECT_EQ(Lines.size() < 2 ? -1
                                   : RunShell("cd " + QuotedArgument(SourceDir().string()) + "\n" + Lines[0] + "\n" +
                                                  Lines[1] + "\n" + AddSupplier,
                                              Added, 200),
                  0)
            << Added;
        EXPECT_NE(Added.find("options of StubB stored\nStubB has priced LM358DR\n"), std::string::npos) << Added;
        FailedStepsSayWhy(Lines);
        PrintedAddressWorksInABrowser(Run.Port);
    }

    // A second demo on this state folder says so and leaves this one serving.
    TScriptProcess Again(SourceDir() / "scripts/demo", {"--state", State.string(), "--build", BuildDir().string()});
    EXPECT_EQ(Again.Wait(120), 1) << Again.Output();
    EXPECT_NE(Again.Output().find("a catalogue already runs from " + State.string()), std::string::npos)
        << Again.Output();
    EXPECT_TRUE(Listening(Run.Port)) << "the second demo stopped the first";
    EXPECT_EQ(kill(Run.Pid, 0), 0) << "the second demo ended ombrel-host";

    if (Crash) {
        // No core file from the signal.
        const rlimit NoCore{0, 0};
        prlimit(Run.Pid, RLIMIT_CORE, &NoCore, nullptr);
        kill(Run.Pid, SIGSEGV);
        EXPECT_EQ(Demo.Wait(120), 1) << Demo.Output();
        EXPECT_NE(Demo.Output().find("demo: the catalogue ended by itself (its last line: ombrel-host: ended by the "
                                     "fatal signal SIGSEGV (segmentation fault))"),
                  std::string::npos)
            << Demo.Output();
    } else {
        Demo.Signal(SIGINT);
        EXPECT_EQ(Demo.Wait(120), 0) << Demo.Output();
    }
    EXPECT_FALSE(Listening(Run.Port)) << "the catalogue still listens";
    EXPECT_NE(kill(Run.Pid, 0), 0) << "ombrel-host is still there";
    if (!StandInBefore && StandIn != 0) {
        EXPECT_NE(kill(StandIn, 0), 0) << "the stand-in the demo started is still there";
    }
    return Run;
}

TEST(Demo, TheWalkThroughAnswersAsPrintedAndASecondRunStartsOnTheKeptDatabase) {
    const fs::path State = FreshStateFolder("demo");
    // The demo's port (8080 unless told), one of this test's own so that tests may run in parallel.
    const int Preferred = host::testing::FreePort();
    const TDemoRun First = RunDemo(State, Preferred, true, true);
    EXPECT_EQ(First.Port, Preferred);
    EXPECT_EQ(First.Printed.find("is taken by another program"), std::string::npos) << First.Printed;
    ASSERT_FALSE(First.Answers.empty());
    const std::string Session = Labelled(First.Answers, "session");
    const std::string Part = Labelled(First.Answers, "part");
    EXPECT_FALSE(Session.empty() || Session == "null") << First.Answers;
    EXPECT_TRUE(std::regex_match(Part, std::regex("\\{?[0-9A-F-]{36}\\}?", std::regex::icase))) << First.Answers;
    // Two breaks of StubA's options, one from the ODBC database; its second-source row is not taken.
    EXPECT_EQ(RowsOf(First.Answers, "StubA"), 2) << First.Answers;
    EXPECT_EQ(RowsOf(First.Answers, "ODBC"), 1) << First.Answers;
    // The supplier list and the live search at the ODBC supplier.
    EXPECT_TRUE(std::regex_search(First.Answers, std::regex("(^|\n)StubA\t\\{?[0-9A-F-]{36}"))) << First.Answers;
    EXPECT_TRUE(std::regex_search(First.Answers, std::regex("(^|\n)ODBC\t\\{?[0-9A-F-]{36}"))) << First.Answers;
    EXPECT_NE(First.Answers.find("\"LM358DR\""), std::string::npos) << First.Answers;
    EXPECT_TRUE(fs::exists(State / "catalogue.fdb"));
    EXPECT_EQ(fs::status(State / "LocalOrrin.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // Again on the kept database, with its port held: the set-up repeats, the part keeps its GUID
    // and its prices come at once.
    THeldPort Held(Preferred);
    ASSERT_TRUE(Listening(Preferred)) << Preferred << " could not be held";
    const auto Initialised = fs::last_write_time(State / "dbtool.log");
    // A part the user added to the sample parts database stays, and so do the options.
    const std::string Parts = "sqlite3 '" + (State / "parts.db").string() + "' ";
    std::string Answer;
    ASSERT_EQ(RunShell(Parts + "\"INSERT INTO Parts (StockCode, Manufacturer, MfrPartNumber) VALUES ('U-9999', "
                               "'Own', 'OWN-1')\"",
                       Answer),
              0)
        << Answer;
    const auto OptionsWritten = fs::last_write_time(State / "odbc.options");
    // This run ends with a crash of the host, which the demo reports.
    const TDemoRun Second = RunDemo(State, Preferred, false, false, true);
    EXPECT_NE(Second.Port, Preferred);
    EXPECT_NE(Second.Printed.find("demo: port " + std::to_string(Preferred) +
                                  " is taken by another program; the catalogue takes a free port instead\n"),
              std::string::npos)
        << Second.Printed;
    EXPECT_EQ(fs::last_write_time(State / "dbtool.log"), Initialised) << "the database was made again";
    RunShell(Parts + "\"SELECT MfrPartNumber FROM Parts WHERE StockCode = 'U-9999'\"", Answer);
    EXPECT_EQ(Answer, "OWN-1\n") << "the sample parts database was made again";
    EXPECT_EQ(fs::last_write_time(State / "odbc.options"), OptionsWritten) << "the options were written again";
    EXPECT_EQ(Labelled(Second.Answers, "part"), Part) << Second.Answers;
    EXPECT_EQ(RowsOf(Second.Answers, "StubA"), 2) << Second.Answers;
    EXPECT_EQ(RowsOf(Second.Answers, "ODBC"), 1) << Second.Answers;
}

// A start that cannot work says why and ends with exit code 1; nothing is left serving.
TEST(Demo, AFailedStartSaysWhyWithExitCode1) {
    const fs::path State = FreshStateFolder("demo-failed");
    const fs::path EmptyBuild = State / "empty-build";
    fs::create_directories(EmptyBuild);
    const fs::path File = State / "a-file";
    std::ofstream(File) << "not a folder";
    struct Case {
        std::vector<std::string> Args;
        std::string Reason;
    };
    const std::vector<Case> Cases{
        {{"--state", (State / "s1").string(), "--build", EmptyBuild.string()}, "the catalogue is not built in"},
        {{"--state", (File / "below").string(), "--build", BuildDir().string()}, "cannot write the state folder"},
        {{"--unknown"}, "usage: scripts/demo"}};
    for (const Case& C : Cases) {
        TScriptProcess Demo(SourceDir() / "scripts/demo", C.Args);
        const int Code = Demo.Wait(120);
        EXPECT_EQ(Code, C.Reason.rfind("usage", 0) == 0 ? 2 : 1) << Demo.Output();
        EXPECT_NE(Demo.Output().find(C.Reason), std::string::npos) << Demo.Output();
    }
}

} // namespace
} // namespace ombrel::system::testing
