// The outgoing HTTP client: the SOAP post and its headers, compressed replies, redirections not
// followed, refused connections, silent peers, connection reuse and the port test.
#include "LoopbackHttpServer.h"

#include <ombrel/server/HttpClient.h>
#include <ombrel/runtime/HttpStream.h>

#include "HttpDecompression.h"
#include "PortTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <sstream>
#include <thread>
#include <streambuf>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

// Gives Text compressed as a reply body. The names choose the format: gzip, deflate for raw
// deflate data, z-deflate for the same with a zlib header. The string is built with an explicit
// size because compressed data may contain NUL bytes.
std::string Compressed(const std::string& Text, const char* Encoding) {
    THttpStream s;
    s.WriteString(Text);
    EXPECT_TRUE(s.Compress(Encoding));
    return std::string(reinterpret_cast<const char*>(s.Buffer()), static_cast<std::size_t>(s.Size()));
}

// Restores the client's settings and transport after each test.
struct HttpClient : ::testing::Test {
    // Read when the fixture is constructed, before the test body can change anything. The settings
    // and the transport belong to the whole process, so a change left behind would reach the tests
    // that follow.
    THttpClientSettings Saved = GetHttpClientSettings();
    void TearDown() override {
        SetHttpClientSettings(Saved);
        SetHttpPostImpl(&HTTPClient_PostCurl);
    }
    // Changes one field of a copy and sets the whole again, so the other settings keep their
    // values.
    static void SetReadTimeout(int Ms) {
        THttpClientSettings s = GetHttpClientSettings();
        s.ReadTimeout = Ms;
        SetHttpClientSettings(s);
    }
};

// Runs the same call with and without an action. An empty one must still send the SOAPAction
// header, with a pair of quotes as its value.
TEST_F(HttpClient, PostCarriesSoapHeadersAndReturnsTheReply) {
    struct TCase {
        std::string Action, ExpectedLine;
    } Cases[] = {{"urn:Shop#Order", "SOAPAction: urn:Shop#Order"}, {"", "SOAPAction: \"\""}};
    TLoopbackHttpServer Server([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "<ok/>"); });
    for (const auto& c : Cases) {
        std::string Status, Reply;
        EXPECT_EQ(SendSoapHTTPRequest(Server.Url("/svc"), c.Action, lvSSLv3, Status, Reply, "<request/>"), 200);
        EXPECT_EQ(Reply, "<ok/>");
        // The status is the complete first line of the reply, not just the number; its last words
        // are the reason that the loopback server gives.
        EXPECT_EQ(Status, "HTTP/1.1 200 Status 200");
        // The newest request is the one just sent, since the server is shared by both cases.
        TReceivedRequest r = Server.Requests().back();
        // Searching backwards from position 0 can match at the start alone, so this tests a
        // prefix.
        EXPECT_EQ(r.Head.rfind("POST /svc HTTP/1.1\r\n", 0), 0u) << r.Head;
        EXPECT_TRUE(r.HasHeaderLine(c.ExpectedLine)) << r.Head;
        EXPECT_TRUE(r.HasHeaderLine("Content-Type: text/xml; charset=utf-8")) << r.Head;
        EXPECT_TRUE(r.HasHeaderLine("Accept-Encoding: gzip, deflate")) << r.Head;
        EXPECT_EQ(r.Body, "<request/>");
    }
}

// The reply must be the original text whichever form it came in. Both kinds of deflate travel
// under the same header, so the client has to tell them apart by the data, and the encoding's name
// is accepted with an x- prefix and in capitals.
TEST_F(HttpClient, CompressedRepliesAreInflated) {
    const std::string Text(5000, 'x');
    struct TCase {
        const char* Header;
        std::string Body;
    } Cases[] = {
        {"Content-Encoding: gzip\r\n", Compressed(Text, "gzip")},
        {"Content-Encoding: deflate\r\n", Compressed(Text, "deflate")},   // raw deflate data
        {"Content-Encoding: deflate\r\n", Compressed(Text, "z-deflate")}, // with a zlib header
        {"Content-Encoding: x-GZIP\r\n", Compressed(Text, "gzip")},
    };
    for (const auto& c : Cases) {
        TLoopbackHttpServer Server(
            [&](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, c.Body, c.Header); });
        std::string Status, Reply;
        EXPECT_EQ(SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, "<r/>"), 200) << c.Header;
        EXPECT_EQ(Reply, Text) << c.Header;
    }
}

// A damaged reply must raise and not return the part that could be unpacked. Two bodies are cut
// short and two were never compressed data: the bytes FF are no zlib header, and read as raw
// deflate their first three bits ask for the reserved block type 3.
TEST_F(HttpClient, DamagedCompressedRepliesRaise) {
    std::string Gzip = Compressed(std::string(5000, 'y'), "gzip");
    std::string Deflate = Compressed(std::string(5000, 'y'), "deflate");
    struct TCase {
        const char* Header;
        std::string Body;
    } Cases[] = {
        {"Content-Encoding: gzip\r\n", Gzip.substr(0, Gzip.size() / 2)}, // cut short
        {"Content-Encoding: gzip\r\n", "plain text, not gzip"},
        {"Content-Encoding: deflate\r\n", Deflate.substr(0, Deflate.size() - 3)},
        {"Content-Encoding: deflate\r\n", std::string("\xff\xff\xff\xff", 4)},
    };
    for (const auto& c : Cases) {
        TLoopbackHttpServer Server(
            [&](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, c.Body, c.Header); });
        std::string Status, Reply;
        EXPECT_THROW(SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, "<r/>"), EDecompressionError)
            << c.Header;
    }
}

// Following the redirection would show twice: the code would be 200 from /moved and not 302, and
// the server would have counted two requests.
TEST_F(HttpClient, RedirectionIsReturnedNotFollowed) {
    TLoopbackHttpServer Server([](const TReceivedRequest& r) {
        return r.Head.rfind("POST /moved", 0) == 0 ? TLoopbackHttpServer::Reply(200, "followed")
                                                   : TLoopbackHttpServer::Reply(302, "", "Location: /moved\r\n");
    });
    std::string Status, Reply;
    EXPECT_EQ(SendSoapHTTPRequest(Server.Url("/old"), "", lvSSLv3, Status, Reply, "<r/>"), 302);
    EXPECT_EQ(Server.Requests().size(), 1u);
}

TEST_F(HttpClient, RefusedConnectionRaisesWithStatus) {
    // Taken from a server that is gone when the block ends, which gives a port where nothing
    // listens.
    int Port;
    {
        TLoopbackHttpServer Gone([](const TReceivedRequest&) { return std::string(); });
        Port = Gone.Port();
    }
    // Filled beforehand, so the checks below prove that a failed call replaces both and leaves no
    // result of an earlier one.
    std::string Status = "old", Reply = "old";
    EXPECT_THROW(
        SendSoapHTTPRequest("http://127.0.0.1:" + std::to_string(Port) + "/", "", lvSSLv3, Status, Reply, "<r/>"),
        EHttpClientError);
    // The first letter is left out so that both Connect and connect match.
    EXPECT_NE(Status.find("onnect"), std::string::npos) << Status;
    EXPECT_EQ(Reply, "");
}

// The read time-out of the settings, or of the caller's scope in their place.
TEST_F(HttpClient, SilentPeerEndsInReadTimeOut) {
    // An empty reply makes the server take the request and send nothing back.
    TLoopbackHttpServer Silent([](const TReceivedRequest&) { return std::string(); });
    for (bool Scoped : {false, true}) {
        SCOPED_TRACE(Scoped ? "scope" : "settings");
        // In the scoped round the settings allow 120000 ms and the scope 300. A scope that was
        // ignored would keep the test waiting for two minutes.
        SetReadTimeout(Scoped ? 120000 : 300);
        std::optional<THttpCallScope> Scope;
        if (Scoped)
            Scope.emplace(THttpCallOptions{10000, 300, false});
        std::string Status, Reply;
        EXPECT_THROW(SendSoapHTTPRequest(Silent.Url(), "", lvSSLv3, Status, Reply, "<r/>"), EHttpClientError);
        EXPECT_EQ(Status, "Read timed out");
    }
}

// The calls follow one another, so one kept connection serves all three even with a limit of 1.
// With a limit of 0 nothing is kept and each call opens its own.
TEST_F(HttpClient, CallsShareTheKeptConnectionUpToTheIdleLimit) {
    struct TCase {
        std::int32_t MaxIdle;
        int Connections;
    } Cases[] = {{16, 1}, {1, 1}, {0, 3}};
    for (const TCase& c : Cases) {
        THttpClientSettings s = GetHttpClientSettings();
        s.MaxIdleConnections = c.MaxIdle;
        SetHttpClientSettings(s);
        // A new server for each case starts its count of connections at zero.
        TLoopbackHttpServer Server([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "<ok/>"); });
        for (int i = 0; i < 3; ++i) {
            std::string Status, Reply;
            ASSERT_EQ(SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, "<r/>"), 200);
        }
        EXPECT_EQ(Server.Connections(), c.Connections) << c.MaxIdle;
    }
}

// The peer ends each kept connection after its reply: the next request finds it closed before
// anything is sent and goes on a new connection, a POST included.
TEST_F(HttpClient, AKeptConnectionThePeerClosedIsReplacedBeforeTheRequestGoes) {
    TLoopbackHttpServer Server(
        [](const TReceivedRequest&) { return TLoopbackHttpServer::Closing(TLoopbackHttpServer::Reply(200, "<ok/>")); });
    // The wait lasts at most 500 times 2 ms, about a second, for each request. The first has no
    // earlier connection to wait for and goes at once.
    for (int i = 0; i < 3; ++i) {
        // The close has happened before the next request (not racing it).
        for (int Wait = 0; Wait < 500 && Server.Closed() < i; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::string Status, Reply;
        ASSERT_EQ(SendSoapHTTPRequest(Server.Url(), "", lvSSLv3, Status, Reply, "<r/>"), 200) << i;
    }
    EXPECT_EQ(Server.Requests().size(), 3u);
    EXPECT_EQ(Server.Connections(), 3);
}

// A kept connection breaks after the peer got the request and before any answer. A POST is not
// sent again, since the peer may have acted on it (a sign-in, an account change): it fails. A
// POST its caller marks repeatable, and a GET, go once more on a new connection.
TEST_F(HttpClient, ARequestThePeerMayHaveReceivedIsSentAgainOnlyWhenRepeatable) {
    struct TCase {
        const char* Method;
        bool Repeatable;
        std::size_t Received;
        bool Answered;
    } Cases[] = {{"POST", false, 2, false}, {"POST", true, 3, true}, {"GET", false, 3, true}};
    for (const TCase& c : Cases) {
        SCOPED_TRACE(std::string(c.Method) + (c.Repeatable ? " repeatable" : ""));
        std::atomic<int> Calls{0};
        TLoopbackHttpServer Server([&](const TReceivedRequest&) {
            // The first request leaves a kept connection; the second is dropped unanswered.
            return ++Calls == 2 ? TLoopbackHttpServer::Closing("") : TLoopbackHttpServer::Reply(200, "<ok/>");
        });
        // The third option marks the calls in this scope as repeatable; the GET case leaves it
        // false and is still sent again.
        THttpCallScope Scope(THttpCallOptions{10000, 120000, c.Repeatable});
        ASSERT_EQ(HttpSendRequest(c.Method, Server.Url(), {}, "<first/>").Code, 200);
        bool Answered = false;
        // The exception is an expected outcome for the plain POST, so it just leaves Answered
        // false for the comparison below.
        try {
            Answered = HttpSendRequest(c.Method, Server.Url(), {}, "<second/>").Code == 200;
        } catch (const EHttpClientError&) {
        }
        EXPECT_EQ(Answered, c.Answered);
        EXPECT_EQ(Server.Requests().size(), c.Received);
        if (c.Answered) {
            // The kept connection that broke and the one that replaced it.
            EXPECT_EQ(Server.Connections(), 2);
        }
    }
}

// The scheme is refused even though curl itself can read file URLs; otherwise an address could
// return the contents of a local file.
TEST_F(HttpClient, OnlyHttpAndHttpsAreFetched) {
    std::string Status, Reply;
    EXPECT_THROW(SendSoapHTTPRequest("file:///etc/passwd", "", lvSSLv3, Status, Reply, ""), EHttpClientError);
    EXPECT_EQ(Reply, "");
}

// Stands in for the network: it fills the outputs from its inputs and returns 201, so the caller's
// results show that they came from here.
std::int32_t FakeTransport(const std::string& Url, const std::string&, TSoapSSLVersion, std::string& Encoding,
                           std::string& Status, std::string& Reply, const std::string& Request) {
    Encoding = "";
    Status = "fake " + Url;
    Reply = Request;
    return 201;
}

// With the fake set, the host x is never contacted. Without a transport the call returns -1 and
// empties Reply, which still held the echo of the call before; TearDown puts the curl transport
// back.
TEST_F(HttpClient, TransportIsExchangeable) {
    SetHttpPostImpl(&FakeTransport);
    std::string Status, Reply;
    EXPECT_EQ(SendSoapHTTPRequest("http://x/", "", lvSSLv3, Status, Reply, "echo"), 201);
    EXPECT_EQ(Status, "fake http://x/");
    EXPECT_EQ(Reply, "echo");
    SetHttpPostImpl(nullptr);
    EXPECT_EQ(SendSoapHTTPRequest("http://x/", "", lvSSLv3, Status, Reply, "echo"), -1);
    EXPECT_EQ(Reply, "");
}

TEST_F(HttpClient, GeneralRequestKeepsMethodHeadersAndBody) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(404, "missing", "Content-Encoding: identity\r\nX-Thing: 1\r\n");
    });
    // Unlike a failure to connect, an error code from the server is no exception: the reply comes
    // back with its 404, body and headers.
    THttpReply r = HttpSendRequest("PUT", Server.Url("/a?b=c"), {"Content-Type: text/plain"}, "body");
    EXPECT_EQ(r.Code, 404);
    EXPECT_EQ(r.Body, "missing");
    // Header names are compared without regard to case, and an absent one gives an empty text.
    EXPECT_EQ(r.Header("x-thing"), "1");
    EXPECT_EQ(r.Header("Absent"), "");
    TReceivedRequest In = Server.Requests().back();
    EXPECT_EQ(In.Head.rfind("PUT /a?b=c HTTP/1.1\r\n", 0), 0u) << In.Head;
    EXPECT_TRUE(In.HasHeaderLine("Content-Type: text/plain"));
    EXPECT_EQ(In.Body, "body");
    // A POST without a body must still state its length as 0.
    THttpReply Empty = HttpSendRequest("POST", Server.Url("/e"), {}, std::string_view());
    EXPECT_EQ(Empty.Code, 404);
    EXPECT_TRUE(Server.Requests().back().HasHeaderLine("Content-Length: 0")) << Server.Requests().back().Head;
    // A body given with GET is dropped, not sent.
    THttpReply g = HttpSendRequest("GET", Server.Url("/g"), {}, "ignored");
    EXPECT_EQ(Server.Requests().back().Head.rfind("GET /g HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(Server.Requests().back().Body, "");
}

// A stream that gives its bytes but cannot tell its position.
struct TUnseekableBuffer : std::streambuf {
    // Points the read area straight at Text, which must therefore outlive the buffer. The seek
    // functions are not overridden, and those of std::streambuf report failure, so tellg on a
    // stream over it gives -1.
    explicit TUnseekableBuffer(std::string& Text) { setg(Text.data(), Text.data(), Text.data() + Text.size()); }
};

// The length to announce is worked out from the stream's position and its end, which is why a
// stream that cannot tell them has to be refused.
TEST_F(HttpClient, StreamBodyIsSentFromItsPositionToItsEnd) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, ""); });
    // The size is given because the text contains a NUL, where a plain literal would end. Of the
    // 17 bytes the first 4 are skipped, so 13 are sent, starting with the NUL.
    std::string Bytes("skip\0binary\xFF tail", 17);
    std::istringstream In(Bytes);
    In.seekg(4);
    THttpReply r = HttpSendRequest("PUT", Server.Url("/o"), {"Content-Type: binary/octet-stream"}, In);
    EXPECT_EQ(r.Code, 200);
    TReceivedRequest Put = Server.Requests().back();
    EXPECT_EQ(Put.Head.rfind("PUT /o HTTP/1.1\r\n", 0), 0u) << Put.Head;
    EXPECT_TRUE(Put.HasHeaderLine("Content-Length: 13")) << Put.Head;
    EXPECT_EQ(Put.Body, Bytes.substr(4));

    std::istringstream Empty;
    HttpSendRequest("POST", Server.Url("/e"), {}, Empty);
    EXPECT_EQ(Server.Requests().back().Head.rfind("POST /e HTTP/1.1\r\n", 0), 0u);
    EXPECT_TRUE(Server.Requests().back().HasHeaderLine("Content-Length: 0")) << Server.Requests().back().Head;

    std::string Text = "abc";
    TUnseekableBuffer Buffer(Text);
    std::istream Unseekable(&Buffer);
    std::size_t Before = Server.Requests().size();
    // The refusal must come before anything is sent, so the server's count stays as it was.
    EXPECT_THROW(HttpSendRequest("PUT", Server.Url("/u"), {}, Unseekable), EHttpClientError);
    EXPECT_EQ(Server.Requests().size(), Before);
}

// One function takes both forms of deflate, with and without the zlib header. Empty or meaningless
// input raises and is not taken for an empty text.
TEST(HttpDecompression, RawDeflateThenZlib) {
    std::string Text = "some text some text some text";
    EXPECT_EQ(ZDecompressHTTPReply(Compressed(Text, "deflate")), Text);
    EXPECT_EQ(ZDecompressHTTPReply(Compressed(Text, "z-deflate")), Text);
    EXPECT_EQ(GZipDecompress(Compressed(Text, "gzip")), Text);
    EXPECT_THROW(GZipDecompress(""), EDecompressionError);
    EXPECT_THROW(ZDecompressHTTPReply("x"), EDecompressionError);
}

// A port with a listener is busy and the port of a destroyed server is free again, whichever value
// the second argument has. 70000 lies above the highest port, 65535, and counts as not free.
TEST(PortTest, BusyAndFreePorts) {
    TLoopbackHttpServer Busy([](const TReceivedRequest&) { return std::string(); });
    EXPECT_FALSE(IsPortFree(Busy.Port(), true));
    EXPECT_FALSE(IsPortFree(Busy.Port(), false));
    int Released;
    {
        TLoopbackHttpServer Gone([](const TReceivedRequest&) { return std::string(); });
        Released = Gone.Port();
    }
    EXPECT_TRUE(IsPortFree(Released, true));
    EXPECT_TRUE(IsPortFree(Released, false));
    EXPECT_FALSE(IsPortFree(70000, true));
}

} // namespace
} // namespace ombrel
