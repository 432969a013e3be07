/*
 * Runs the real ombrel-host program on a temporary copy of the minimal root and talks to it over
 * HTTP. The fixture prepares the root and the port; a test starts a THostProcess with Args, waits
 * until it serves, sends requests, stops it with SIGTERM and looks at its exit code, output and
 * log. The tests of failing starts wait for the process to end by itself instead. Those go through
 * several broken roots in one test and call SetUp again to get a fresh copy for each.
 */
#include "HostProcess.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
namespace fs = std::filesystem;

// A copy of the minimal root served by ombrel-host on a free port.
struct HostedLibrary : ::testing::Test {
    fs::path Root = fs::temp_directory_path() / ("ombrel-hosted-" + std::to_string(getpid()));
    // Chosen once per test, so each host that a test starts in turn uses the same port.
    int Port = FreePort();

    void SetUp() override {
        fs::remove_all(Root);
        fs::copy(OMBREL_MINIMAL_ROOT, Root, fs::copy_options::recursive);
    }
    void TearDown() override { fs::remove_all(Root); }

    // The command line for the host. Tests that need to see the request as a handler got it pass
    // the echo library in place of the default one.
    std::vector<std::string> Args(const char* Library = OMBREL_LIBRARY) const {
        return {"--root", Root.string(), "--port", std::to_string(Port), "--library", Library};
    }
    // Unlike the root itself, the Log folder may be absent when a host ended early; the result is
    // then empty, and the assertion on it fails with a message instead of an exception.
    std::string Log() const {
        std::string Text;
        if (fs::exists(Root / "Log"))
            for (const auto& f : fs::directory_iterator(Root / "Log")) {
                std::ifstream In(f.path());
                Text += std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
            }
        return Text;
    }
};

TEST_F(HostedLibrary, MinimalRootIsServedAndStopsCleanly) {
    THostProcess Host(Args());
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    auto Test = HttpGet(Port, "/?cls=test");
    EXPECT_EQ(Test.Status, 200);
    auto Unknown = HttpGet(Port, "/x?cls=nonsense");
    EXPECT_EQ(Unknown.Status, 404);
    EXPECT_NE(Unknown.Body.find("The resource cannot be found"), std::string::npos);
    // The host is stopped before the log is read, since the shutdown line is expected in it.
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    EXPECT_NE(Log().find("INFO  XApp Shutdown Completed."), std::string::npos) << Log();
}

TEST_F(HostedLibrary, RequestTravelsToAPageHandler) {
    THostProcess Host(Args(OMBREL_ECHO_LIBRARY));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    // Large enough that the body is unlikely to arrive in a single read, so the pieces must be put
    // together in order to match.
    std::string Body(100000, 'b');
    auto Reply = HttpRequest(Port, "POST /shop/item%20one?q=a%20b HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                       std::to_string(Body.size()) + "\r\n\r\n" + Body);
    EXPECT_EQ(Reply.Status, 200);
    EXPECT_EQ(Reply.Header("X-Handler"), "TEchoPageServer");
    EXPECT_EQ(Reply.Header("Content-Type"), "text/plain");
    // The handler sees decoded values: %20 has become a space in both the path and q, and the
    // leading slash of the path is gone.
    EXPECT_EQ(Reply.Body, "POST shop/item one q=a b body=" + Body);
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
}

TEST_F(HostedLibrary, ChunkedBodiesAreRefusedAtTheKindsLimitWithoutBeingHeld) {
    THostProcess Host(Args(OMBREL_ECHO_LIBRARY));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    const std::string Head = "POST /shop/item HTTP/1.1\r\nHost: x\r\n";
    // The chunk framing must not reach the handler: a chunk of 5 bytes and the closing chunk of 0
    // arrive as the plain body hello.
    auto Small = HttpRequest(Port, Head + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    EXPECT_EQ(Small.Body, "POST shop/item q= body=hello");
    // Past the 1 MB limit of the kind ("*"), in chunks of unknown total.
    auto Over = SendChunkedBodies(Port, Head, 1, 2 * 1024 * 1024, Host.Pid());
    EXPECT_EQ(Over.Statuses[0], 413);

    // Measured after the small requests, so the memory of the normal start is not counted as
    // growth.
    long long Before = ResidentKiB(Host.Pid());
    // Held in memory, 16 bodies of 60 MiB would take 960 MiB; the peak may grow by less than 64
    // MiB, which shows that the host drops what it refuses.
    auto Flood = SendChunkedBodies(Port, Head, 16, 60 * 1024 * 1024, Host.Pid());
    long long After = ResidentKiB(Host.Pid());
    for (int Status : Flood.Statuses)
        EXPECT_TRUE(Status == 413 || Status == 0) << Status; // refused, or cut off while sending
    EXPECT_LT(Flood.PeakKiB - Before, 64 * 1024) << "before " << Before << " KiB, peak " << Flood.PeakKiB << " KiB";
    RecordProperty("ResidentBeforeKiB", std::to_string(Before));
    RecordProperty("ResidentPeakKiB", std::to_string(Flood.PeakKiB));
    RecordProperty("ResidentAfterKiB", std::to_string(After));
    // After the flood the host must still take an ordinary request.
    EXPECT_EQ(HttpRequest(Port, Head + "Content-Length: 2\r\n\r\nok").Body, "POST shop/item q= body=ok");
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
}

// A client that sends a body past its kind's limit whole, and only then reads, gets the refusal:
// a page's error page with 413, an upload's error callback, the same for a body with a length
// and one in chunks.
TEST_F(HostedLibrary, BodiesPastTheLimitSentWholeGetTheRefusal) {
    THostProcess Host(Args(OMBREL_ECHO_LIBRARY));
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    // 6 MiB lies past the limits of both kinds tried below, the page and the upload.
    const std::string Body(6 * 1024 * 1024, 'b');
    // Writes the complete request before reading anything. The host therefore has to keep taking
    // the body after it has decided to refuse, or the send fails and the client never sees the
    // answer.
    auto Send = [&](const std::string& Target, bool Chunked) {
        std::string Raw = "POST " + Target +
                          " HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=XB\r\n" +
                          (Chunked ? "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody(Body)
                                   : "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body);
        TClientConnection Connection(Port);
        EXPECT_TRUE(Connection.Send(Raw)) << Target << ": the host stopped taking the body";
        return Connection.Read();
    };
    for (bool Chunked : {false, true}) {
        auto Page = Send("/shop/item", Chunked);
        EXPECT_EQ(Page.Status, 413) << Chunked;
        EXPECT_NE(Page.Body.find("Http Error 413 - Request too large"), std::string::npos) << Chunked << Page.Body;
        // An upload is answered with a script and not with an error page. The function named in
        // cbf is called on the top window with the upid, false for failure and the message: here
        // done("7", false, ...).
        auto Upload = Send("/?cls=upl&cbf=$gv_.done&upid=7", Chunked);
        EXPECT_EQ(Upload.Body, "<script language=\"javascript\" type=\"text/javascript\">\r\n"
                               "window.top.window.$gv_.done(\"7\",false,\"Http Error 413 - Request too large\");\r\n"
                               "</script>\r\n")
            << Chunked;
        // A request on a new connection shows that the refusals left the host serving.
        EXPECT_EQ(HttpGet(Port, "/?cls=test").Status, 200) << Chunked;
    }
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
}

// Each case damages a fresh root, then expects the message on the host's output and, marked FATAL,
// in the log. The second message stops at the opening bracket, so the reason given inside it is
// not compared.
TEST_F(HostedLibrary, BrokenRootsEndWithTheFatalMessageAndExitCode1) {
    struct Case {
        const char* What;
        std::function<void(const fs::path&)> Break;
        std::string Message;
    };
    std::string Archive = (Root / "Ombrel.Ypk").string();
    for (const auto& [What, Break, Message] : std::vector<Case>{
             {"no archive", [](const fs::path& r) { fs::remove(r / "Ombrel.Ypk"); },
              "YPK file \"" + Archive + "\" not found! The XApp will now terminate"},
             {"truncated archive", [](const fs::path& r) { fs::resize_file(r / "Ombrel.Ypk", 40); },
              "YPK file \"" + Archive + "\" is corrupt ("},
         }) {
        // The fixture's own SetUp has run already, but the root must be restored before each case,
        // or the archive removed by the first would be missing for the second.
        SetUp();
        Break(Root);
        THostProcess Host(Args());
        // The host is not told to stop here; it has to give up by itself.
        EXPECT_EQ(Host.WaitExit(), 1) << What;
        EXPECT_NE(Host.Output().find(Message), std::string::npos) << What << ": " << Host.Output();
        EXPECT_NE(Log().find("FATAL " + Message), std::string::npos) << What;
    }
}

// A root that requires its database is served over the default (embedded Firebird) connector
// with the build's template as its database; a missing file, or a file that is no database,
// ends start-up with the Fatal message and exit code 1.
TEST_F(HostedLibrary, RootThatRequiresTheDatabaseOpensItAtStartOrStops) {
    // Points the lock directory of the embedded Firebird engine at a place given by the build, so
    // the test does not depend on the system's default one.
    const std::vector<std::string> Env{"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR};
    const std::string Message = "Unable to connect to the Firebird database server; the XApp will now terminate";
    struct Case {
        const char* What;
        std::function<void(const fs::path&)> Lay;
    };
    for (const auto& [What, Lay] : std::vector<Case>{
             {"no database file", [](const fs::path&) {}},
             {"a file that is no database",
              [](const fs::path& r) { std::ofstream(r / "catalog.fdb") << std::string(8192, 'x'); }},
         }) {
        SetUp();
        // DBName is relative, and the files that the cases lay out stand directly below the root
        // under that name.
        ASSERT_TRUE(
            ombrel::testing::PackRoot(Root, "[GlobalCatalog]\nAppType=1\nDBName=catalog.fdb\nRequiresDatabase=true\n"));
        Lay(Root);
        THostProcess Host(Args(), Env);
        EXPECT_EQ(Host.WaitExit(), 1) << What;
        EXPECT_NE(Host.Output().find(Message), std::string::npos) << What << ": " << Host.Output();
        EXPECT_NE(Log().find("FATAL " + Message), std::string::npos) << What;
    }

    // Clears the last failing case: its bogus catalog.fdb would make copy_file throw, and its log
    // would bring FATAL lines into the final check.
    SetUp();
    ASSERT_TRUE(
        ombrel::testing::PackRoot(Root, "[GlobalCatalog]\nAppType=1\nDBName=catalog.fdb\nRequiresDatabase=true\n"));
    fs::copy_file(OMBREL_FB_TEMPLATE, Root / "catalog.fdb");
    THostProcess Host(Args(), Env);
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    EXPECT_EQ(HttpGet(Port, "/?cls=test").Status, 200);
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    EXPECT_EQ(Log().find("FATAL"), std::string::npos) << Log();
}

} // namespace
} // namespace ombrel
