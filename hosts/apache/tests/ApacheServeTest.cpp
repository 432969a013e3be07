/*
 * Tests the Apache module end to end, over real connections to an Apache that each test starts for
 * itself. A test constructs a TApacheProcess, requires WaitServing, sends requests through Send or
 * a raw TClientConnection, and checks that Stop gives exit code 0. The first test runs ombrel-host
 * beside Apache and compares the replies; the others cover request bodies, memory, slow clients,
 * kept connections, start, shutdown and failed starts. Logs are read from the state folder, so
 * they must be fetched while the TApacheProcess object still exists.
 */
#include "ApacheProcess.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <filesystem>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::apache::testing;
using namespace ombrel::host::testing;
namespace fs = std::filesystem;

// Head is the request line and any header lines, each ended by CRLF but without the closing blank
// line, which is added here after Host and Connection. No Content-Length is worked out: a caller
// with a body must put the length or the chunked encoding in Head.
THttpReply Send(int Port, const std::string& Head, const std::string& Body = {}) {
    return HttpRequest(Port, Head + "Host: 127.0.0.1:" + std::to_string(Port) + "\r\nConnection: close\r\n\r\n" + Body);
}

std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    // The search moves on by one character, so overlapping finds count too: "aa" occurs twice in
    // "aaa".
    for (auto p = Text.find(Part); p != std::string::npos; p = Text.find(Part, p + 1))
        ++n;
    return n;
}

// The same application packed as a plug-in of ombrel-host (application type 1), for comparison.
fs::path HostTwinRoot() {
    fs::path Root = fs::temp_directory_path() / ("ombrel-apache-twin-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    std::ifstream In(APACHE_ROOT_DESCRIPTION);
    std::string Description((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // 11 is the length of "AppType = 3". Were that text not in the description, find would give
    // npos and replace would throw, so a twin of the wrong type is never packed.
    Description.replace(Description.find("AppType = 3"), 11, "AppType = 1");
    std::ofstream(Root / "description.txt") << Description;
    std::string Command = std::string(YPKPACK_PROGRAM) + " pack --description " + (Root / "description.txt").string() +
                          " --resources " + APACHE_ROOT_RESOURCES + " --output " + (Root / "Ombrel.Ypk").string();
    // The description's stream is already closed here, so the packer reads the complete file. The
    // caller removes the folder after use.
    if (std::system(Command.c_str()) != 0)
        throw std::runtime_error("ypkpack failed: " + Command);
    return Root;
}

std::string Envelope(const std::string& Method) {
    return "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soap:Body><" +
           Method + "><DBObject/></" + Method + "></soap:Body></soap:Envelope>";
}

TEST(ApacheServe, AnswersAsOmbrelHostDoes) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    fs::path HostRoot = HostTwinRoot();
    int HostPort = FreePort();
    THostProcess Host({"--root", HostRoot.string(), "--port", std::to_string(HostPort), "--library", OMBREL_LIBRARY});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();

    struct Case {
        const char* What;
        std::string Head;
        std::string Body;
        int Status; // 0: whatever ombrel-host answers
    };
    // The request line is left open after "jsonmethod=": each case appends the method's name, the
    // HTTP version and its headers.
    const std::string Json = "POST /?cls=json&jsonmethod=";
    const std::string Soap = "POST /?cls=soap HTTP/1.1\r\nContent-Type: text/xml\r\n";
    for (const auto& [What, Head, Body, Status] : std::vector<Case>{
             {"test connection", "GET /?cls=test HTTP/1.1\r\n", "", 200},
             {"unknown kind", "GET /x?cls=nonsense HTTP/1.1\r\n", "", 0},
             {"resource", "GET /robots.txt?cls=res HTTP/1.1\r\n", "", 200},
             {"JSON method", Json + "DummyWebMethod HTTP/1.1\r\nContent-Type: application/json\r\n",
              "{\"DBObject\":{}}", 200},
             {"JSON unknown method", Json + "NoSuchMethod HTTP/1.1\r\nContent-Type: application/json\r\n", "{}", 0},
             {"SOAP method", Soap, Envelope("DummyWebMethod"), 200},
             {"SOAP unknown method", Soap, Envelope("NoSuchMethod"), 0},
             {"compressed JSON", Json + "DummyWebMethod HTTP/1.1\r\nAccept-Encoding: gzip\r\n", "{\"DBObject\":{}}",
              200},
             {"compressed page", "GET /x?cls=nonsense HTTP/1.1\r\nAccept-Encoding: deflate\r\n", "", 0},
         }) {
        std::string Length = Body.empty() ? "" : "Content-Length: " + std::to_string(Body.size()) + "\r\n";
        THttpReply ViaApache = Send(Apache.Port(), Head + Length, Body);
        THttpReply ViaHost = Send(HostPort, Head + Length, Body);
        // Equal replies alone would also pass if both servers failed alike, so where the outcome
        // is known the host's own status is checked against it.
        if (Status) {
            EXPECT_EQ(ViaHost.Status, Status) << What << ": " << ViaHost.Body;
        }
        EXPECT_EQ(ViaApache.Status, ViaHost.Status) << What;
        EXPECT_EQ(ViaApache.Body, ViaHost.Body) << What;
        // Just these headers are compared; others, such as Date, may rightly differ between two
        // servers.
        for (const char* Header : {"Content-Type", "Content-Encoding", "ETag", "ErrorCode"})
            EXPECT_EQ(ViaApache.Header(Header), ViaHost.Header(Header)) << What << " " << Header;
    }
    // The tag goes back exactly as it was received, quotes included, and must give 304. It is
    // checked for being empty first, since an empty If-None-Match would prove nothing.
    THttpReply Resource = Send(Apache.Port(), "GET /robots.txt?cls=res HTTP/1.1\r\n");
    ASSERT_FALSE(Resource.Header("ETag").empty()) << Resource.Body;
    THttpReply Revalidated =
        Send(Apache.Port(), "GET /robots.txt?cls=res HTTP/1.1\r\nIf-None-Match: " + Resource.Header("ETag") + "\r\n");
    EXPECT_EQ(Revalidated.Status, 304);
    // The comparison above would also hold if neither server compressed, so the encoding itself is
    // checked here. The next request accepts no encoding, so that its page can be searched as
    // plain text.
    THttpReply Compressed = Send(Apache.Port(), "GET /x?cls=nonsense HTTP/1.1\r\nAccept-Encoding: deflate\r\n");
    EXPECT_EQ(Compressed.Header("Content-Encoding"), "deflate");
    THttpReply Unknown = Send(Apache.Port(), "GET /x?cls=nonsense HTTP/1.1\r\n");
    EXPECT_NE(Unknown.Body.find("The resource cannot be found"), std::string::npos) << Unknown.Body;
    EXPECT_NE(Unknown.Body.find("Resource URL:/x"), std::string::npos) << Unknown.Body;
    // The host is stopped before its root is deleted, so its files do not vanish while it runs.
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
    fs::remove_all(HostRoot);
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

TEST(ApacheServe, RequestBodiesArriveWithLengthOrInChunks) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_ECHO_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    // The echo returns the body behind the method, path and query, so comparing the whole reply
    // shows a lost, doubled or reordered part of the 100000 bytes. The expected text also fixes
    // the decoding: "/shop/item%20one?q=a%20b" arrives as "shop/item one" and "q=a b".
    std::string Body(100000, 'b');
    THttpReply Sized =
        Send(Apache.Port(),
             "POST /shop/item%20one?q=a%20b HTTP/1.1\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n", Body);
    EXPECT_EQ(Sized.Status, 200) << Apache.ErrorLog();
    EXPECT_EQ(Sized.Header("X-Handler"), "TEchoPageServer");
    EXPECT_EQ(Sized.Header("Content-Type"), "text/plain");
    EXPECT_EQ(Sized.Body, "POST shop/item one q=a b body=" + Body);

    // Each chunk is its size in hexadecimal, then its data: 5 for "hello", 6 for " world" with its
    // leading blank, and 0 for the end. The handler must see the joined "hello world" without the
    // sizes.
    THttpReply Chunked = Send(Apache.Port(), "POST /shop/item?q=c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n",
                              "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    EXPECT_EQ(Chunked.Status, 200);
    EXPECT_EQ(Chunked.Body, "POST shop/item q=c body=hello world");

    THttpReply Get = Send(Apache.Port(), "GET /shop/item?q=d HTTP/1.1\r\n");
    EXPECT_EQ(Get.Body, "GET shop/item q=d body=");
    EXPECT_EQ(Apache.Stop(), 0);
}

TEST(ApacheServe, ChunkedBodiesAreRefusedAtTheKindsLimitWithoutBeingHeld) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_ECHO_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    const std::string Head = "POST /shop/item HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // A first request before the measurement, so that what is set up on first use counts in the
    // baseline and not as growth caused by the bodies.
    EXPECT_EQ(Send(Apache.Port(), "GET /shop/item?q=warm HTTP/1.1\r\n").Status, 200);
    long long Before = ResidentKiB(Apache.Pid());
    auto Flood = SendChunkedBodies(Apache.Port(), Head, 16, 60 * 1024 * 1024, Apache.Pid());
    // Any status but 200 passes here; the test does not fix which refusal is given.
    for (int Status : Flood.Statuses)
        EXPECT_NE(Status, 200);
    // Both figures are in KiB, so the limit of 64 * 1024 is 64 MiB of growth, little more than the
    // 60 MiB passed to SendChunkedBodies.
    EXPECT_LT(Flood.PeakKiB - Before, 64 * 1024) << "before " << Before << " KiB, peak " << Flood.PeakKiB << " KiB";
    RecordProperty("ResidentBeforeKiB", std::to_string(Before));
    RecordProperty("ResidentPeakKiB", std::to_string(Flood.PeakKiB));
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

TEST(ApacheServe, ClientThatSendsItsHeadersTooSlowlyIsDropped) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    TClientConnection Slow(Apache.Port());
    // The blank line that would end the headers is left out, so the request stays incomplete. The
    // X bytes sent below run together into one header line that never ends.
    Slow.Send("GET /?cls=test HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    auto Start = std::chrono::steady_clock::now();
    bool Ended = false;
    // A header byte every half second: below the minimum rate, so the header time-out holds.
    for (int i = 0; i < 40 && !Ended; ++i) {
        Slow.Send("X");
        Ended = Slow.EndsWithin(500);
    }
    EXPECT_TRUE(Ended);
    // The loop can run for about 20 seconds (40 times 500 ms), longer than the 15 allowed here, so
    // a drop that comes late fails as well as one that never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(15));
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

// A header name with a blank before its colon is refused: a peer that trims it would read another
// framing of the body.
TEST(ApacheServe, AHeaderNameWithABlankBeforeItsColonIsRefused) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    for (const std::string Name : {"Transfer-Encoding :", "Transfer-Encoding\t:", "Content-Length :"}) {
        const std::string Value = Name.starts_with("Transfer") ? " chunked" : " 5";
        // The body fits what the header would mean without its blank: "0" and a blank line are an
        // empty chunked body, "hello" is five bytes. The 400 therefore comes from the name and not
        // from a body that is malformed.
        const std::string Body = Name.starts_with("Transfer") ? "0\r\n\r\n" : "hello";
        EXPECT_EQ(Send(Apache.Port(), "POST /?cls=test HTTP/1.1\r\n" + Name + Value + "\r\n", Body).Status, 400)
            << Name;
    }
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

// Twenty clients that send a body of a megabyte at 600 bytes/s each, above the minimum rate, hold
// workers of the recipe's child, which has enough beside them: other calls are answered.
TEST(ApacheServe, TwentySlowBodiesLeaveOtherCallsAnswered) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    std::vector<std::unique_ptr<TClientConnection>> Slow;
    for (int i = 0; i < 20; ++i) {
        Slow.push_back(std::make_unique<TClientConnection>(Apache.Port()));
        ASSERT_TRUE(
            Slow.back()->Send("POST /?cls=test HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000\r\n\r\n"));
    }
    // 150 bytes every 250 ms make the 600 bytes/s. In 16 ticks a client sends 2400 of its
    // announced 1000000 bytes, so no body completes while the other calls are timed.
    const std::string Piece(150, 'b');
    std::vector<long long> Times;
    for (int Tick = 0; Tick < 16; ++Tick) {
        for (auto& c : Slow)
            c->Send(Piece);
        // Every second tick makes a call, at ticks 1, 3 and so on up to 15, which gives eight
        // times. Reply is declared outside ASSERT_NO_THROW because the macro puts its statement in
        // a block of its own.
        if (Tick % 2 == 1) {
            const auto Start = std::chrono::steady_clock::now();
            THttpReply Reply;
            ASSERT_NO_THROW(Reply = Send(Apache.Port(), "GET /?cls=test HTTP/1.1\r\n")) << "a call waited for a worker";
            EXPECT_EQ(Reply.Status, 200);
            Times.push_back(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start)
                    .count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    std::sort(Times.begin(), Times.end());
    // With eight sorted times, index 4 is the fifth, the upper of the two middle ones. The figures
    // go into the test report; only the longest is held to a limit.
    RecordProperty("CallMedianMsWithTwentySlowBodies", std::to_string(Times[Times.size() / 2]));
    RecordProperty("CallLongestMsWithTwentySlowBodies", std::to_string(Times.back()));
    // Far beyond a call's own time, well short of the body time-out a worker would be waited for.
    EXPECT_LT(Times.back(), 3000) << "a call waited for a worker";
    Slow.clear();
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

// Apache's own default would end a kept connection after its hundredth request.
TEST(ApacheServe, AKeptConnectionServesRequestsPastAHundred) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    TClientConnection Kept(Apache.Port());
    for (int i = 0; i < 150; ++i) {
        // HTTP/1.1 keeps a connection open unless told otherwise, so no Connection header is sent.
        // Send is not used here because it asks for the connection to be closed.
        ASSERT_TRUE(Kept.Send("GET /?cls=test HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")) << i;
        // Each reply is read before the next request goes out, so the requests are served one by
        // one and a refusal is reported with its index.
        THttpReply Reply = Kept.Read();
        ASSERT_EQ(Reply.Status, 200) << i;
        ASSERT_NE(Reply.Header("Connection"), "close") << "request " << i + 1;
    }
    // The connection must still be open after the last reply: an end without a "close" header
    // would otherwise go unnoticed.
    EXPECT_FALSE(Kept.EndsWithin(100));
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

TEST(ApacheServe, StartsInTheChildAndShutsDownWithIt) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    EXPECT_EQ(Send(Apache.Port(), "GET /?cls=test HTTP/1.1\r\n").Status, 200);
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
    // Read after Stop, since the shutdown's line is written while Apache ends, and before the
    // object goes and takes the folder with it. A count of exactly one also rules out that the
    // application starts a second time in another process.
    std::string Log = Apache.ApplicationLog();
    EXPECT_EQ(Count(Log, "XApp Starting..."), 1u) << Log;
    EXPECT_EQ(Count(Log, "XApp Shutdown Completed."), 1u) << Log;
}

// A child whose library cannot be loaded, or whose application fails to start, answers 503 naming
// the error log, which says why: the framework's library without its archive, no library, and the
// catalogue's library with a misspelt kind of data source.
TEST(ApacheServe, FailedStartAnswers503) {
    struct Case {
        const char* What;
        std::string Root;
        std::string Library;
        bool RemoveArchive;
        std::string LocalOrrin;
        std::string Logged;
    };
    // Logged is a part of the expected error log text, so time stamps and other lines around it do
    // not matter.
    for (const auto& [What, Served, Library, RemoveArchive, LocalOrrin, Logged] :
         {Case{"no archive", OMBREL_APACHE_ROOT, OMBREL_LIBRARY, true, "", "mod_ombrel: the application did not start"},
          Case{"no library", OMBREL_APACHE_ROOT, "/nonexistent/libOmbrel.so", false, "", "mod_ombrel: cannot load"},
          Case{"the catalogue with DataSourceType misspelt", OMBREL_CATALOGUE_APACHE_ROOT, OMBREL_CATALOGUE_LIBRARY,
               false, "[General]\nDataPath=root/data\n[DataSource]\nDataSourceType=Firebrid\n",
               "mod_ombrel: the application did not start: No data source: DataSourceType \"Firebrid\" is no kind "
               "of data source"}}) {
        // The root is copied before the archive is taken out, so the built root stays whole for
        // the other tests. The cases share one name, hence the clearing before each copy.
        fs::path Root = fs::temp_directory_path() / ("ombrel-apache-broken-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::copy(Served, Root, fs::copy_options::recursive);
        if (RemoveArchive)
            fs::remove(Root / "Ombrel.Ypk");
        TApacheProcess Apache(Root, Library, LocalOrrin);
        fs::remove_all(Root);
        // Apache itself must come up in every case: the application's failure is answered per
        // request and does not keep the server from starting.
        ASSERT_TRUE(Apache.WaitServing()) << What << ": " << Apache.ErrorLog();
        // One target names a kind of request that is otherwise answered, the other is a plain
        // path; both must get the same 503.
        for (const char* Target : {"/?cls=test", "/anything"}) {
            const THttpReply Reply = Send(Apache.Port(), "GET " + std::string(Target) + " HTTP/1.1\r\n");
            EXPECT_EQ(Reply.Status, 503) << What;
            EXPECT_EQ(Reply.Body, "The application did not start; the reason is in Apache's error log (error.log).\n")
                << What;
        }
        EXPECT_EQ(Apache.Stop(), 0) << What;
        // ErrorLog reads files, so it still works after Stop, when Apache has finished writing
        // them.
        EXPECT_NE(Apache.ErrorLog().find(Logged), std::string::npos) << What << ": " << Apache.ErrorLog();
    }
}

} // namespace
} // namespace ombrel
