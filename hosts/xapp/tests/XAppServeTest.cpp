// ombrel-xapp on a stand-alone root with a real Apache: the files it writes, what Apache serves
// (compared with ombrel-host serving the same application), TLS, the stop and restart signals,
// the debug mode with the test as development host, and the starts that must fail.
#include "XAppProcess.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::xapp::testing;
using namespace ombrel::host::testing;
namespace fs = std::filesystem;

// Head holds the request line and any extra headers, each already ended by CR LF, because the
// headers added here follow it directly. Content-Length is sent just for a non-empty Body: "{}"
// gives "Content-Length: 2", a GET gives none.
THttpReply Send(int Port, const std::string& Head, const std::string& Body = {}) {
    std::string Length = Body.empty() ? "" : "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    return HttpRequest(Port, Head + Length + "Host: 127.0.0.1:" + std::to_string(Port) +
                                 "\r\nConnection: close\r\n\r\n" + Body);
}

// Method goes into the XML as it is, so it must be a plain element name. The empty DBObject is the
// counterpart of the JSON body {"DBObject":{}}.
std::string Envelope(const std::string& Method) {
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body><" +
           Method + "><DBObject/></" + Method + "></soap:Body></soap:Envelope>";
}

// The search goes on one character after each hit, so overlapping matches count too: "aa" in "aaa"
// gives 2.
std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (auto p = Text.find(Part); p != std::string::npos; p = Text.find(Part, p + 1))
        ++n;
    return n;
}

// The same application packed for ombrel-host (application type 1).
struct HostTwin {
    // The process id keeps test processes that run side by side apart. Two twins alive in one
    // process would share this folder, and the second constructor would empty it.
    fs::path Root = fs::temp_directory_path() / ("ombrel-xapp-twin-" + std::to_string(getpid()));
    int Port = FreePort();
    std::unique_ptr<THostProcess> Host;
    HostTwin() {
        fs::remove_all(Root);
        fs::create_directories(Root);
        // The stream is a temporary that is destroyed at the end of this statement, so the
        // description is flushed and closed before ypkpack reads it.
        std::ofstream(Root / "description.txt")
            << "[GlobalCatalog]\nTitle = Ombrel\nBrowserCharSet = utf-8\nAppType = 1\nDefaultPage = index\n"
               "ResourcesPackaged = true\nUseCompression = true\nIE6Support = false\nRequiresDatabase = false\n"
               "MIME = text/html|html\nMIME = text/plain|txt\nMIME = application/json|json\n"
               "[XAppGUID]\nGUID = 6C1F4E22-9B3A-4D57-8E0C-2A7B5D9F3E14\n";
        std::string Command = std::string(YPKPACK_PROGRAM) + " pack --description " +
                              (Root / "description.txt").string() + " --resources " + MINIMAL_ROOT_RESOURCES +
                              " --output " + (Root / "Ombrel.Ypk").string();
        // A constructor cannot use gtest's ASSERT macros, so a failed pack leaves it as an
        // exception, which gtest reports as a failure of the test.
        if (std::system(Command.c_str()) != 0)
            throw std::runtime_error("ypkpack failed");
        // The constructor does not wait for the host to answer. A test that sends requests to the
        // twin calls WaitServing first; one that needs just the packed archive can go on at once.
        Host = std::make_unique<THostProcess>(std::vector<std::string>{
            "--root", Root.string(), "--port", std::to_string(Port), "--library", OMBREL_LIBRARY});
    }
    ~HostTwin() {
        // The host goes before its folder does; left to the member destructors, it would outlive
        // the files it serves from.
        Host.reset();
        fs::remove_all(Root);
    }
};

// Apache's own check of the files ombrel-xapp wrote.
std::string ApacheCheck(const TStagedRoot& Root) {
    // The output goes beside the staged root, not into it, so the check adds nothing to the tree
    // under test.
    std::string Out = (Root.Dir().parent_path() / "check.out").string();
    // The order of the redirections matters: 2>&1 after the file sends both streams there, and
    // Apache writes the result of -t to its error stream.
    std::string Command =
        std::string(APACHE_PROGRAM) + " -t -f " + (Root.CacheFolder() / "httpd.conf").string() + " >" + Out + " 2>&1";
    int Status = std::system(Command.c_str());
    std::ifstream In(Out);
    // The parentheses around the first iterator keep this from being parsed as the declaration of
    // a function named Text.
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // The first word gives the verdict that the caller tests; Apache's text follows so that a
    // failure can be read in the test's output.
    return (Status == 0 ? "OK " : "FAILED ") + Text;
}

TEST(XAppServe, MasterServesThroughApacheAsOmbrelHostDoes) {
    TStagedRoot Root;
    TDevelopmentHost Starter(TServingUser::Get());
    // The event names contain the id of the started process, so they can be made only in this
    // callback. The checks at the end build the same names from XApp.Pid().
    TXAppProcess XApp(Root, {"--root", Root.Dir().string(), "--library", Root.Library().string()}, [&](int Pid) {
        Starter.CreateEvent("ap" + std::to_string(Pid) + "_shutdown");
        Starter.CreateEvent("ap" + std::to_string(Pid) + "_restart");
    });
    // Nothing below makes sense without a serving Apache, so this ends the test and prints what
    // both programs had to say.
    ASSERT_TRUE(XApp.WaitServing(Root.HttpPort())) << XApp.Output() << Root.CacheFile("error.log");
    for (const char* File : {"httpd.conf", "mime.types", "Index.htm", "server.crt", "server.key"})
        EXPECT_TRUE(fs::exists(Root.CacheFolder() / File)) << File;
    // The mask leaves the nine read, write and execute bits, which must be exactly 0600: a private
    // key that its owner alone can read and write.
    EXPECT_EQ(fs::status(Root.CacheFolder() / "server.key").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    std::string Check = ApacheCheck(Root);
    // rfind from position 0 can match at the very beginning only, so this is a test for the prefix
    // "OK ".
    EXPECT_EQ(Check.rfind("OK ", 0), 0u) << Check;

    HostTwin Twin;
    ASSERT_TRUE(Twin.Host->WaitServing()) << Twin.Host->Output();
    struct Case {
        const char* What;
        std::string Head, Body;
    };
    // Left open after "jsonmethod=" so that a case can add the method name and the rest of its
    // head.
    const std::string Json = "POST /?cls=json&jsonmethod=";
    // The replies have no expected values here: what ombrel-host answers is the measure. This
    // covers failures too, as the unknown method must give the same status, body and ErrorCode
    // through Apache.
    for (const auto& [What, Head, Body] : std::vector<Case>{
             {"JSON method", Json + "DummyWebMethod HTTP/1.1\r\nContent-Type: application/json\r\n",
              "{\"DBObject\":{}}"},
             {"SOAP method", "POST /?cls=soap HTTP/1.1\r\nContent-Type: text/xml\r\n", Envelope("DummyWebMethod")},
             {"resource", "GET /robots.txt?cls=res HTTP/1.1\r\n", ""},
             {"unknown JSON method", Json + "NoSuchMethod HTTP/1.1\r\n", "{}"},
         }) {
        // Both requests come from the same Head and Body and differ only in the port within the
        // Host header.
        THttpReply ViaXApp = Send(Root.HttpPort(), Head, Body);
        THttpReply ViaHost = Send(Twin.Port, Head, Body);
        EXPECT_EQ(ViaXApp.Status, ViaHost.Status) << What;
        EXPECT_EQ(ViaXApp.Body, ViaHost.Body) << What;
        for (const char* Header : {"Content-Type", "ETag", "ErrorCode"})
            EXPECT_EQ(ViaXApp.Header(Header), ViaHost.Header(Header)) << What << " " << Header;
    }
    THttpReply Resource = Send(Root.HttpPort(), "GET /robots.txt?cls=res HTTP/1.1\r\n");
    EXPECT_EQ(Resource.Status, 200);
    // The next request sends this tag back, so an empty one has to end the test here;
    // If-None-Match without a value would prove nothing.
    ASSERT_FALSE(Resource.Header("ETag").empty());
    // The tag is still current, so the server must answer 304 instead of sending the resource
    // again.
    EXPECT_EQ(
        Send(Root.HttpPort(), "GET /robots.txt?cls=res HTTP/1.1\r\nIf-None-Match: " + Resource.Header("ETag") + "\r\n")
            .Status,
        304);

    // TLS on the HTTPS port with the test's certificate, logged to its own request log.
    std::string Curl = "curl -sS -o /dev/null -w '%{http_code}' --cacert " + Root.Certificate().string() +
                       " 'https://127.0.0.1:" + std::to_string(Root.HttpsPort()) + "/robots.txt?cls=res'";
    // curl drops the body and prints the status code alone, so the pipe carries just "200" on
    // success. A certificate that does not verify against --cacert makes curl fail instead.
    FILE* Pipe = popen(Curl.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    // Starts as an empty string, so the comparison below is well defined even when fgets reads
    // nothing.
    char Code[16] = "";
    EXPECT_NE(fgets(Code, sizeof Code, Pipe), nullptr);
    pclose(Pipe);
    EXPECT_STREQ(Code, "200");
    EXPECT_NE(Root.CacheFile("ssl_request.log").find("GET /robots.txt?cls=res"), std::string::npos);

    // Taken while the process is still running, because the event names are needed after it has
    // ended.
    const std::string Pid = std::to_string(XApp.Pid());
    EXPECT_EQ(XApp.Stop(SIGTERM), 0) << XApp.Output();
    // The process has ended by now, so its event must already be set and no waiting is allowed.
    // SIGTERM sets the shut-down event and must leave the restart event alone; SIGHUP does the
    // reverse.
    EXPECT_TRUE(Starter.WaitEvent("ap" + Pid + "_shutdown", 0));
    EXPECT_FALSE(Starter.WaitEvent("ap" + Pid + "_restart", 0));
    std::string Log = Root.ApplicationLog();
    // Both processes shut down: the master, and the worker when Apache stopped it.
    EXPECT_EQ(Count(Log, "INFO  XApp Shutdown Completed."), 2u) << Log;
    // The first two lines come from the master and the last two from the worker, each once. The
    // texts are matched to the character, including the two blanks before "(ServerMode=Master)" in
    // the second.
    for (const char* Line : {"INFO  Loading plugin XApps (ServerMode=Master)...",
                             "INFO  Launching master Apache DLL  (ServerMode=Master)...",
                             "INFO  Calling Apache DLL main proc (ServerMode=Worker)...",
                             "INFO  Unloading plugin XApps (ServerMode=Worker)..."})
        EXPECT_EQ(Count(Log, Line), 1u) << Line << "\n" << Log;
    // With Apache gone the connection is refused and HttpGet throws, which shows that no process
    // kept the port open.
    EXPECT_THROW(HttpGet(Root.HttpPort(), "/?cls=test"), std::exception);
}

// A master on a root without certificates, serving without a browser, started by a development
// host that made its shut-down and restart events.
struct TStartedMaster {
    // The order of the members matters: XApp is built from Root and its callback uses Starter, so
    // both must exist before it. Destruction runs the other way, so XApp goes while its folder and
    // events are still there.
    TStagedRoot Root{false};
    TDevelopmentHost Starter{TServingUser::Get()};
    TXAppProcess XApp{
        Root, {"--root", Root.Dir().string(), "--library", Root.Library().string(), "-nb"}, [this](int Pid) {
            // The callback reaches Starter through this, so the object has to stay where it was
            // built.
            Starter.CreateEvent("ap" + std::to_string(Pid) + "_shutdown");
            Starter.CreateEvent("ap" + std::to_string(Pid) + "_restart");
        }};
};

// Apache ending on its own ends the application with exit code 1 and leaves none of its children;
// the master's shut-down runs.
TEST(XAppServe, ApacheEndingOnItsOwnShutsTheApplicationDown) {
    TStartedMaster Master;
    // The names are bound by position, in the order in which TStartedMaster declares its members.
    auto& [Root, Starter, XApp] = Master;
    ASSERT_TRUE(XApp.WaitServing(Root.HttpPort())) << XApp.Output() << Root.CacheFile("error.log");
    const std::string Pid = std::to_string(XApp.Pid());
    const int Apache = std::atoi(Root.CacheFile("httpd.pid").c_str());
    // atoi gives 0 for an empty or unreadable pid file, and kill with 0 would hit the test's own
    // process group.
    ASSERT_GT(Apache, 0);
    // SIGKILL cannot be caught, so Apache has no chance to stop its children itself; clearing them
    // away is left to ombrel-xapp.
    ASSERT_EQ(kill(Apache, SIGKILL), 0);
    EXPECT_EQ(XApp.WaitExit(), 1) << XApp.Output();
    EXPECT_NE(XApp.Output().find("Apache ended"), std::string::npos) << XApp.Output();
    EXPECT_TRUE(Starter.WaitEvent("ap" + Pid + "_shutdown", 0));
    // One line is enough here, unlike the two after SIGTERM: the master's is required, the
    // worker's is not, since its Apache was killed.
    EXPECT_GE(Count(Root.ApplicationLog(), "INFO  XApp Shutdown Completed."), 1u) << Root.ApplicationLog();
    // Apache's children went with it (once reaped as orphans).
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Signal 0 delivers nothing and only asks whether the group led by Apache still has a member.
    // Ended children count until they are reaped, hence the polling.
    while (kill(-Apache, 0) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop may also have ended at its deadline, so the group is asked about once more.
    EXPECT_NE(kill(-Apache, 0), 0) << "processes of Apache's group are left";
}

TEST(XAppServe, HangUpRestartsThroughTheStartingProcess) {
    TStartedMaster Master;
    auto& [Root, Starter, XApp] = Master;
    ASSERT_TRUE(XApp.WaitServing(Root.HttpPort())) << XApp.Output() << Root.CacheFile("error.log");
    // Without certificate resources nothing listens on the HTTPS port.
    EXPECT_EQ(Root.CacheFile("httpd.conf").find(std::to_string(Root.HttpsPort())), std::string::npos);
    EXPECT_THROW(HttpGet(Root.HttpsPort(), "/"), std::exception);
    const std::string Pid = std::to_string(XApp.Pid());
    // ombrel-xapp does not restart itself: it sets the restart event and ends with 0. The test
    // does not start it again, so the port must stay silent afterwards.
    EXPECT_EQ(XApp.Stop(SIGHUP), 0) << XApp.Output();
    EXPECT_TRUE(Starter.WaitEvent("ap" + Pid + "_restart", 0));
    EXPECT_FALSE(Starter.WaitEvent("ap" + Pid + "_shutdown", 0));
    EXPECT_THROW(HttpGet(Root.HttpPort(), "/?cls=test"), std::exception);
}

// A port bound by someone else on 127.0.0.1.
struct BusyPort {
    int Socket = socket(AF_INET, SOCK_STREAM, 0);
    int Port;
    BusyPort() {
        sockaddr_in a{};
        // The port is left at 0, which makes the system choose a free one; getsockname then tells
        // which it was.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(Socket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t Length = sizeof a;
        getsockname(Socket, reinterpret_cast<sockaddr*>(&a), &Length);
        Port = ntohs(a.sin_port);
        // The system completes connections to a listening socket though nobody accepts them, so
        // the port looks taken both to a program that binds it and to one that tries to connect.
        listen(Socket, 1);
    }
    ~BusyPort() { close(Socket); }
};

TEST(XAppServe, BusyConfiguredPortMovesToAFreeOne) {
    // Declared first and so destroyed last: the port stays taken for as long as ombrel-xapp runs.
    BusyPort Busy;
    TStagedRoot Root(false, "", Busy.Port);
    TXAppProcess XApp(Root, {"--root", Root.Dir().string(), "--library", Root.Library().string()});
    // The configuration names the port it moved to.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // WaitServing needs a port, and the new one is known only from the written configuration, so
    // the test waits for that file first.
    while (Root.CacheFile("httpd.conf").empty() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::string Conf = Root.CacheFile("httpd.conf");
    auto At = Conf.find("Listen                    127.0.0.1:");
    ASSERT_NE(At, std::string::npos) << Conf << XApp.Output();
    int Port = std::atoi(Conf.c_str() + At + 36);
    EXPECT_NE(Port, Busy.Port);
    // The new port must come from a range of 100 ports, 9119 to 9218, both included.
    EXPECT_GE(Port, 9119);
    EXPECT_LE(Port, 9218);
    ASSERT_TRUE(XApp.WaitServing(Port)) << XApp.Output();
    EXPECT_NE(Root.ApplicationLog().find("Specified port (" + std::to_string(Busy.Port) + ") was busy. Using port " +
                                         std::to_string(Port) + "."),
              std::string::npos);
    EXPECT_EQ(XApp.Stop(SIGTERM), 0) << XApp.Output();
}

TEST(XAppServe, StartsThatCannotServeEndWithExitCode1) {
    BusyPort Busy;
    struct Case {
        const char* What;
        std::vector<std::string> Extra;
        std::string Ini;
        std::string Message;
    };
    // A busy port given with -d is an error, whereas a busy port from the configuration, as in the
    // test before, is exchanged for a free one.
    for (const auto& [What, Extra, Ini, Message] : std::vector<Case>{
             {"port given busy", {"-d" + std::to_string(Busy.Port)}, "", "Address already in use"},
             {"no Apache program", {}, "Program=/nonexistent/apache2\n", "/nonexistent/apache2"},
             {"worker switch", {"-Z"}, "", "-Z is the worker"},
             {"manual configuration Apache refuses", {}, "", "Apache ended"},
         }) {
        // Each case gets a root of its own, so an error.log left by one case cannot supply the
        // message that the next one looks for.
        TStagedRoot Root(false, Ini);
        // Written before the start. That Apache then stumbles over this directive shows that an
        // httpd.conf already present is used and not generated anew.
        if (std::string(What) == "manual configuration Apache refuses")
            Root.WriteFile("httpd.conf", "NoSuchDirective on\n");
        std::vector<std::string> Args = {"--root", Root.Dir().string(), "--library", Root.Library().string()};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        TXAppProcess XApp(Root, Args);
        EXPECT_EQ(XApp.WaitExit(), 1) << What << ": " << XApp.Output();
        // Depending on the case the reason is reported by ombrel-xapp or by Apache, so both texts
        // are searched.
        std::string Output = XApp.Output() + Root.CacheFile("error.log");
        EXPECT_NE(Output.find(Message), std::string::npos) << What << ": " << Output;
    }
}

// The master checks the application's embedded database at start; Apache's serving process
// opens the same file afterwards, which the engine allows one process at a time.
TEST(XAppServe, TheServingProcessOpensTheEmbeddedDatabaseTheMasterChecked) {
    TStagedRoot Root(false, "", 0, "application.fdb");
    // ombrel-xapp inherits the variable from the test's environment when it is started. It is
    // removed right after, so that processes started by later tests do not get it.
    setenv("FIREBIRD_LOCK", Root.FirebirdLock().c_str(), 1);
    TXAppProcess XApp(Root, {"--root", Root.Dir().string(), "--library", Root.Library().string()});
    unsetenv("FIREBIRD_LOCK");
    ASSERT_TRUE(XApp.WaitServing(Root.HttpPort())) << XApp.Output() << Root.CacheFile("error.log");
    THttpReply Reply = Send(Root.HttpPort(),
                            "POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\nContent-Type: application/json\r\n",
                            "{\"DBObject\":{}}");
    EXPECT_EQ(Reply.Status, 200) << Reply.Body << Root.CacheFile("error.log") << Root.ApplicationLog();
    // Exactly one such line means that the first worker got through; a worker that failed and was
    // replaced would leave a second.
    EXPECT_EQ(Count(Root.ApplicationLog(), "INFO  Calling Apache DLL main proc (ServerMode=Worker)..."), 1u)
        << Root.ApplicationLog();
    EXPECT_EQ(XApp.Stop(SIGTERM), 0) << XApp.Output();
}

TEST(XAppServe, NotAStandAloneApplicationIsRefused) {
    // Only the twin's archive is used, so there is no wait for its host.
    HostTwin Twin; // an archive of application type 1
    TStagedRoot Root(false);
    // copy_file fails on an existing target unless told to overwrite, and the archive has to take
    // the name that ombrel-xapp loads.
    fs::copy_file(Twin.Root / "Ombrel.Ypk", Root.Dir() / "Ombrel.Ypk", fs::copy_options::overwrite_existing);
    TXAppProcess XApp(Root, {"--root", Root.Dir().string(), "--library", Root.Library().string()});
    EXPECT_EQ(XApp.WaitExit(), 1) << XApp.Output();
    EXPECT_NE(XApp.Output().find("not as a stand-alone application"), std::string::npos) << XApp.Output();
}

// The test is the development host: it starts ombrel-xapp -x, listens for the texts of both
// processes and signals its events.
TEST(XAppServe, DebugModeTalksToTheDevelopmentHost) {
    TStagedRoot Root(false);
    TServingUser User = TServingUser::Get();
    TDevelopmentHost Host(User);
    // This listener can be opened before the start because the test knows its own id. The one for
    // Apache's serving process needs the id of ombrel-xapp and is opened in the callback below.
    Host.Listen(getpid());
    // Both events are made before the start, so they exist however early the process looks for
    // them.
    Host.CreateEvent("ZPH_ServerForceDebugBreak");
    Host.CreateEvent("ZPH_UpdateSQLMonitorSettings");
    TXAppProcess XApp(Root, {"--root", Root.Dir().string(), "--library", Root.Library().string(), "-x"},
                      [&](int Pid) { Host.Listen(Pid); });
    ASSERT_TRUE(XApp.WaitServing(Root.HttpPort())) << XApp.Output() << Root.CacheFile("error.log");
    EXPECT_NE(Root.CacheFile("httpd.conf").find("ThreadsPerChild           20\n"), std::string::npos);
    // Log texts of both processes: ombrel-xapp's (its parent is the test) and those of Apache's
    // serving process (its parent is ombrel-xapp).
    EXPECT_TRUE(Host.WaitText("INFO  Generating Apache configuration file (ServerMode=Debug)...", 5000));
    EXPECT_TRUE(Host.WaitText("INFO  Setting up Debug Event Receiver (ServerMode=Debug)...", 5000));

    const std::string Json = "POST /?cls=json&jsonmethod=DummyWebMethod HTTP/1.1\r\n";
    EXPECT_EQ(Send(Root.HttpPort(), Json, "{\"DBObject\":{}}").Status, 200);
    // The call must go unreported while the monitor settings are untouched; without this check the
    // text found later could not be put down to the new settings. Absence can only be shown by
    // waiting out the 500 ms.
    EXPECT_FALSE(Host.WaitText("JSON~$!@$^DummyWebMethod", 500));
    // The file has to be complete before the event is signalled, since the signal is what makes
    // the process read it.
    Root.WriteFile("Monitor.txt", "False\nFalse\nFalse\nFalse\nTrue\n");
    Host.Signal("ZPH_UpdateSQLMonitorSettings");
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The file disappears once it has been taken up. Sending the second request earlier could
    // still meet the old settings.
    while (fs::exists(Root.Dir() / "Monitor.txt") && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(fs::exists(Root.Dir() / "Monitor.txt"));
    EXPECT_EQ(Send(Root.HttpPort(), Json, "{\"DBObject\":{}}").Status, 200);
    EXPECT_TRUE(Host.WaitText("JSON~$!@$^DummyWebMethod", 5000));

    Host.Signal("ZPH_ServerForceDebugBreak");
    Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The text may end up in Apache's error log or in the output of ombrel-xapp, so both are
    // polled.
    while (Root.CacheFile("error.log").find("_PauseDebugger") == std::string::npos &&
           XApp.Output().find("_PauseDebugger") == std::string::npos && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_NE((Root.CacheFile("error.log") + XApp.Output()).find("_PauseDebugger"), std::string::npos);

    EXPECT_EQ(XApp.Stop(SIGTERM), 0) << XApp.Output();
    std::string Log = Root.ApplicationLog();
    // Two processes write to this log, yet each line must occur once: the event receiver is set up
    // and ended in one of them only.
    for (const char* Line : {"INFO  Setting up Debug Event Receiver (ServerMode=Debug)...",
                             "INFO  Unloading plugin XApps (ServerMode=Debug)...",
                             "INFO  Terminating Debug Event Receiver (ServerMode=Debug)..."})
        EXPECT_EQ(Count(Log, Line), 1u) << Line << "\n" << Log;
}

} // namespace
} // namespace ombrel
