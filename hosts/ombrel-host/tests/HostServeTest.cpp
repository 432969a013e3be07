#include "HostProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace ombrel::host::testing {
namespace {

namespace fs = std::filesystem;

// One request on a new connection: the reply's status line, "not connected" when the host took
// no connection, or what ended the connection without a whole reply.
std::string RequestOnANewConnection(int Port) {
    std::unique_ptr<TClientConnection> Connection;
    try {
        Connection = std::make_unique<TClientConnection>(Port);
    } catch (const std::runtime_error&) {
        return "not connected";
    }
    try {
        if (!Connection->Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"))
            return "cut off before the request was sent";
        const THttpReply Reply = Connection->Read(false, 10000);
        return Reply.Body == "REQUEST_METHOD=GET\n" ? Reply.StatusLine : Reply.StatusLine + " with another body";
    } catch (const std::exception& E) {
        return std::string("cut off: ") + E.what();
    }
}

struct HostServe : ::testing::Test {
    fs::path Root = fs::temp_directory_path() / ("ombrel-host-serve-" + std::to_string(getpid()));
    fs::path Marker = Root / "marker.txt";
    int Port = FreePort();

    void SetUp() override { fs::create_directories(Root); }
    void TearDown() override { fs::remove_all(Root); }

    std::vector<std::string> Args() const {
        return {"--root", Root.string(), "--port", std::to_string(Port), "--library", OMBREL_TEST_EXTENSION};
    }
    std::string MarkerText() const {
        std::ifstream In(Marker);
        return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    }
};

TEST_F(HostServe, ServesRequestsAndStopsCleanlyOnSigterm) {
    THostProcess Host(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();

    auto Vars = HttpGet(Port, "/some%20path?URL&PATH_INFO&QUERY_STRING&HTTP_HOST&REQUEST_METHOD");
    EXPECT_EQ(Vars.Status, 200);
    EXPECT_EQ(Vars.Body, "URL=/some path\nPATH_INFO=/some path\n"
                         "QUERY_STRING=URL&PATH_INFO&QUERY_STRING&HTTP_HOST&REQUEST_METHOD\n"
                         "HTTP_HOST=127.0.0.1:" +
                             std::to_string(Port) + "\nREQUEST_METHOD=GET\n");
    EXPECT_EQ(Vars.Header("Content-Length"), std::to_string(Vars.Body.size()));

    std::string Body(300000, 'q');
    auto Echo = HttpRequest(Port, "POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(Body.size()) +
                                      "\r\n\r\n" + Body);
    EXPECT_EQ(Echo.Status, 200);
    EXPECT_EQ(Echo.Header("X-Total"), "300000");
    // Longer than the block: the extension reads it all itself.
    EXPECT_EQ(Echo.Header("X-Available"), "0");
    EXPECT_EQ(Echo.Body, Body);

    auto Chunked = HttpRequest(Port, "POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    EXPECT_EQ(Chunked.Header("X-Total"), "11");
    EXPECT_EQ(Chunked.Body, "hello world");

    auto Flushed = HttpGet(Port, "/flush");
    EXPECT_TRUE(Flushed.Chunked());
    EXPECT_EQ(Flushed.Body, "first,second");

    EXPECT_EQ(HttpGet(Port, "/fail").Status, 500);

    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    EXPECT_EQ(MarkerText(), "stopping\nterminated\n"); // StopServingProc, then TerminateExtension, once each
}

TEST_F(HostServe, SigintStopsToo) {
    THostProcess Host(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    EXPECT_EQ(Host.Stop(SIGINT), 0);
    EXPECT_EQ(MarkerText(), "stopping\nterminated\n");
}

// With every worker taken (one running a handler, one waiting for a body) and more clients
// queued, SIGTERM still ends the host cleanly: the running request and the queued one are
// answered, the body cut off, the silent client ended, the library shut down once.
TEST_F(HostServe, SigtermAtTheWorkerLimitEndsCleanly) {
    std::vector<std::string> Arguments = Args();
    Arguments.insert(Arguments.end(), {"--threads", "2"});
    const fs::path Started = Marker.string() + ".slow";
    THostProcess Host(Arguments,
                      {"OMBREL_TEST_MARKER=" + Marker.string(), "OMBREL_TEST_SLOW_STARTED=" + Started.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    TClientConnection Running(Port), Reading(Port), Queued(Port), Idle(Port);
    ASSERT_TRUE(Running.Send("GET /slow?1500 HTTP/1.1\r\nHost: x\r\n\r\n"));
    // The stop must come while the handler runs, however slowly a loaded machine starts it.
    for (int Waited = 0; !fs::exists(Started) && Waited < 10000; Waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(Started)) << Host.Output();
    ASSERT_TRUE(Reading.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000\r\n\r\npart"));
    ASSERT_TRUE(Queued.Send("GET /?REQUEST_METHOD HTTP/1.1\r\nHost: x\r\n\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    EXPECT_EQ(MarkerText(), "stopping\nterminated\n");
    EXPECT_EQ(Running.Read(false, 1000).Status, 200);
    EXPECT_EQ(Queued.Read(false, 1000).Body, "REQUEST_METHOD=GET\n");
    for (TClientConnection* Left : {&Reading, &Queued, &Idle})
        EXPECT_TRUE(Left->EndsWithin(1000));
}

// A request the library holds until the host stops (a call waiting for the application to load)
// is answered within the stop: the host tells the library it stops before it drains.
TEST_F(HostServe, ARequestTheLibraryHoldsIsAnsweredWhenTheHostStops) {
    const fs::path Started = Marker.string() + ".held";
    THostProcess Host(Args(),
                      {"OMBREL_TEST_MARKER=" + Marker.string(), "OMBREL_TEST_SLOW_STARTED=" + Started.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    TClientConnection Held(Port);
    ASSERT_TRUE(Held.Send("GET /held HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    for (int Waited = 0; !fs::exists(Started) && Waited < 10000; Waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(Started)) << Host.Output();
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    EXPECT_EQ(MarkerText(), "stopping\nterminated\n");
    const THttpReply Reply = Held.Read(false, 1000);
    EXPECT_EQ(Reply.Status, 200);
    EXPECT_EQ(Reply.Body, "stopping");
}

// Clients keep opening connections while the host stops: each connection is either refused or
// answered in full; none the host accepted is cut off without its reply (a balancer in front
// could send that request nowhere else).
TEST_F(HostServe, AStopAnswersEveryConnectionItAccepted) {
    THostProcess Host(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    std::mutex Lock;
    std::map<std::string, int> Outcomes;
    std::vector<std::thread> Clients;
    for (int i = 0; i < 16; ++i)
        Clients.emplace_back([&] {
            for (;;) {
                const std::string Outcome = RequestOnANewConnection(Port);
                std::lock_guard Guard(Lock);
                ++Outcomes[Outcome];
                if (Outcome == "not connected")
                    return;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(Host.Stop(SIGINT), 0) << Host.Output();
    for (auto& Client : Clients)
        Client.join();

    EXPECT_EQ(Outcomes["not connected"], 16);
    EXPECT_GT(Outcomes["HTTP/1.1 200 OK"], 0);
    for (const auto& [Outcome, Count] : Outcomes)
        EXPECT_TRUE(Outcome == "not connected" || Outcome == "HTTP/1.1 200 OK") << Count << " x " << Outcome;
}

// A fatal signal ends the host by that signal, after a last line naming it.
TEST_F(HostServe, AFatalSignalLeavesALastLineNamingIt) {
    // No core files from the signals sent here.
    const rlimit NoCore{0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    const std::vector<std::pair<int, std::string>> Cases = {
        {SIGSEGV, "SIGSEGV (segmentation fault)"}, {SIGABRT, "SIGABRT (aborted)"}, {SIGBUS, "SIGBUS (bus error)"}};
    for (const auto& [Signal, Name] : Cases) {
        SCOPED_TRACE(Name);
        THostProcess Host(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
        ASSERT_TRUE(Host.WaitServing()) << Host.Output();
        EXPECT_EQ(Host.Stop(Signal), 128 + Signal) << Host.Output();
        const std::string Last = "ombrel-host: ended by the fatal signal " + Name + "\n";
        EXPECT_GE(Host.Output().size(), Last.size());
        EXPECT_EQ(Host.Output().substr(Host.Output().size() - std::min(Last.size(), Host.Output().size())), Last)
            << Host.Output();
    }
}

// An exception out of the library ends neither the host nor its worker: the request is logged and
// answered 500, and the next one is served.
TEST_F(HostServe, ARequestThatRaisesIsLoggedAndAnswered500) {
    THostProcess Host(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    for (int Round = 0; Round < 2; ++Round) {
        auto Raised = HttpGet(Port, "/throw");
        EXPECT_EQ(Raised.Status, 500);
        EXPECT_EQ(Raised.Body, "Internal Server Error\n");
        EXPECT_EQ(HttpGet(Port, "/?REQUEST_METHOD").Body, "REQUEST_METHOD=GET\n");
    }
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    const std::string Logged = "ombrel-host: a request failed: the test extension threw\n";
    std::size_t Lines = 0;
    for (std::size_t At = Host.Output().find(Logged); At != std::string::npos; At = Host.Output().find(Logged, At + 1))
        ++Lines;
    EXPECT_EQ(Lines, 2u) << Host.Output();
}

TEST_F(HostServe, FailedStartEndsWithExitCode1) {
    THostProcess Host(Args(), {"OMBREL_TEST_FAIL_START=1"});
    EXPECT_FALSE(Host.WaitServing());
    EXPECT_EQ(Host.WaitExit(), 1);
    EXPECT_NE(Host.Output().find("test start-up failed"), std::string::npos) << Host.Output();
}

TEST_F(HostServe, MissingLibraryOrBadCommandLine) {
    THostProcess NoLibrary(
        {"--root", Root.string(), "--port", std::to_string(Port), "--library", (Root / "libNothing.so").string()});
    EXPECT_EQ(NoLibrary.WaitExit(), 1);
    EXPECT_NE(NoLibrary.Output().find("cannot load"), std::string::npos);
    for (const auto& [Folder, Said] :
         {std::pair{Root / "no-such-root", "does not exist"}, std::pair{Root / "libNothing.txt", "is not a folder"}}) {
        if (Said == std::string("is not a folder"))
            std::ofstream(Folder) << "x";
        THostProcess NoRoot({"--root", Folder.string(), "--port", std::to_string(Port)});
        EXPECT_EQ(NoRoot.WaitExit(), 1);
        EXPECT_NE(NoRoot.Output().find("the root folder \"" + Folder.string() + "\" " + Said), std::string::npos)
            << NoRoot.Output();
    }
    THostProcess Usage({"--port", "80"});
    EXPECT_EQ(Usage.WaitExit(), 2);
    EXPECT_NE(Usage.Output().find("usage: ombrel-host"), std::string::npos);
}

TEST_F(HostServe, BusyPortEndsWithExitCode1) {
    THostProcess First(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    ASSERT_TRUE(First.WaitServing());
    THostProcess Second(Args(), {"OMBREL_TEST_MARKER=" + Marker.string()});
    EXPECT_EQ(Second.WaitExit(), 1);
    EXPECT_NE(Second.Output().find("cannot listen on 127.0.0.1:" + std::to_string(Port)), std::string::npos)
        << Second.Output();
    EXPECT_NE(Second.Output().find("in use"), std::string::npos) << Second.Output();
    EXPECT_NE(Second.Output().find("--port"), std::string::npos) << Second.Output();
    EXPECT_EQ(First.Stop(SIGTERM), 0);
}

} // namespace
} // namespace ombrel::host::testing
