// The SOAP client calling a second application served by ombrel-host: the framework's test
// method, a fault read into the client, a compressed reply; and the SOAP and JSON proxy
// handlers of that application forwarding to itself, and refusing targets not listed, target
// URLs that leave an allowed prefix (for every proxy kind), header values with line breaks and
// replies too large.
#include "HostedSuite.h"
#include "LoopbackHttpServer.h"
#include "PackedRoot.h"

#include <ombrel/runtime/HttpStream.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/server/SoapClient.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using ombrel::host::testing::FreePort;
using ombrel::host::testing::THostProcess;

// A root with compression on, served by ombrel-host for the whole suite.
struct HostedSoapPeer : ::testing::Test {
    // Static, so one host process and one backend serve all tests of the suite. Requests pile up
    // in the backend across tests, which is why the tests compare with a count taken at their
    // start instead of with fixed numbers.
    static inline std::unique_ptr<ombrel::testing::THostedSuite> Suite;
    static inline int Port = 0;
    // A backend listed as ".../api/" that records what arrives; "/api/bomb" answers with 64 MiB
    // of zeros in gzip, past the client's default cap.
    static inline std::unique_ptr<ombrel::testing::TLoopbackHttpServer> Backend;

    // The blank after the path belongs to the comparison: it ends the path in the request line, so
    // "/api/bomb2" would get the ordinary reply. rfind with position 0 tests the start only.
    static std::string BackendAnswer(const ombrel::testing::TReceivedRequest& Request) {
        using ombrel::testing::TLoopbackHttpServer;
        if (Request.Head.rfind("POST /api/bomb ", 0) != 0)
            return TLoopbackHttpServer::Reply(200, "<?xml version=\"1.0\"?><r/>");
        // Built at the first bomb request and kept, so the compression of 64 MiB is paid once and
        // not at all in runs that leave that test out.
        static const std::string Bomb = [] {
            THttpStream Stream;
            Stream.WriteString(std::string(64 * 1024 * 1024, '0'));
            Stream.Compress("gzip");
            // The size is passed along because compressed data can hold NUL bytes, at which a
            // string made from the pointer alone would end.
            return std::string(reinterpret_cast<const char*>(Stream.Buffer()), static_cast<std::size_t>(Stream.Size()));
        }();
        return TLoopbackHttpServer::Reply(200, Bomb, "Content-Encoding: gzip\r\n");
    }

    // The order matters: the backend must exist before its address can be written to Ombrel.ini,
    // the suite supplies folder and port, and the archive and the ini file must be complete before
    // the host starts.
    static void SetUpTestSuite() {
        Backend = std::make_unique<ombrel::testing::TLoopbackHttpServer>(&BackendAnswer);
        Suite = std::make_unique<ombrel::testing::THostedSuite>("soap-peer");
        Port = Suite->Port;
        const fs::path& Root = Suite->Dir;
        ASSERT_TRUE(ombrel::testing::PackRoot(
            Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n"));
        // Self admits any path on the host's own port, Api only what lies below "/api/" on the
        // backend. The refusal tests depend on this difference. The stream closes at the end of
        // the statement, so the host finds the whole file.
        std::ofstream(Root / "Ombrel.ini") << "[ProxyTargets]\nSelf=http://127.0.0.1:" << Port << "/\n"
                                           << "Api=" << Backend->Url("/api/") << "\n";
        ASSERT_TRUE(Suite->Start(Root, OMBREL_LIBRARY));
    }
    // The host goes first because its proxies call the backend; the other order would leave it
    // running with a target that is gone.
    static void TearDownTestSuite() {
        Suite.reset();
        Backend.reset();
    }
    static std::string Url() { return "http://127.0.0.1:" + std::to_string(Port) + "/?cls=soap"; }
};

TEST_F(HostedSoapPeer, DummyWebMethodAnswers) {
    TSoapHttpClient Client;
    Client.BeginInvoke(Url(), "DummyWebMethod", ssRPC, "urn:_SystemWebMethod#DummyWebMethod", "DummyWebMethodResponse");
    // Parameters are added between BeginInvoke, which sets up the request, and Invoke, which sends
    // it.
    Client.RequestBody()->AddChild("DBObject");
    ASSERT_NO_THROW(Client.Invoke());
    EXPECT_EQ(Client.FFaultString, "");
    EXPECT_FALSE(Client.Reply->HasFault());
    EXPECT_EQ(Client.ReplyBody()->ShortName(), "DummyWebMethodResponse");
    Client.EndInvoke();
}

// A fault is an answer, not an exception: Invoke returns normally and the caller has to look at
// the fault fields to learn that the operation failed.
TEST_F(HostedSoapPeer, FaultIsReadIntoTheClient) {
    TSoapHttpClient Client;
    Client.BeginInvoke(Url(), "NoSuchMethod", ssRPC, "urn:x#NoSuchMethod", "NoSuchMethodResponse");
    ASSERT_NO_THROW(Client.Invoke());
    EXPECT_NE(Client.FFaultString.find("Unknown operation"), std::string::npos) << Client.FFaultString;
    EXPECT_FALSE(Client.FFaultCode.empty());
}

TEST_F(HostedSoapPeer, CompressedReplyIsInflated) {
    std::string Request = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/"
                          "soap/envelope/\"><SOAP-ENV:Body><DummyWebMethod><DBObject/></DummyWebMethod>"
                          "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    THttpReply Raw =
        HttpSendRequest("POST", Url(), {"Accept-Encoding: gzip, deflate", "Content-Type: text/xml"}, Request);
    std::string Encoding = Raw.Header("Content-Encoding");
    // Guards the second half of the test: if the peer sent plain text, the check below would pass
    // without anything having been inflated.
    ASSERT_FALSE(Encoding.empty()) << "the peer did not compress";
    std::string Status, Reply;
    EXPECT_EQ(SendSoapHTTPRequest(Url(), "", lvSSLv3, Status, Reply, Request), 200);
    EXPECT_NE(Reply.find("DummyWebMethodResponse"), std::string::npos) << Encoding << ": " << Reply;
}

// The port is that of the running host, so the exception comes from an answer the client cannot
// use and not from a failed connection.
TEST_F(HostedSoapPeer, UnusableAddressEndsInTheSoapError) {
    TSoapHttpClient Client;
    Client.BeginInvoke("http://127.0.0.1:" + std::to_string(Port) + "/?cls=nonsense", "DummyWebMethod", ssRPC, "",
                       "DummyWebMethodResponse");
    EXPECT_THROW(Client.Invoke(), EYRQException);
}

// Escapes everything but letters and digits, including "%" itself, so that a target survives one
// decoding by the front server unchanged. "/api/%2e" becomes "%2Fapi%2F%252e", and the proxy sees
// "/api/%2e" again. The cast is needed because isalnum is undefined for negative values.
std::string Encoded(const std::string& Url) {
    std::string Out;
    for (char c : Url)
        Out += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : Format("%%%.2X", {int(c)});
    return Out;
}

// Sent to accepted and refused targets alike, so that only the target can account for a different
// outcome.
const std::string cDummyEnvelope = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas."
                                   "xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><DummyWebMethod><DBObject/>"
                                   "</DummyWebMethod></SOAP-ENV:Body></SOAP-ENV:Envelope>";

TEST_F(HostedSoapPeer, SoapProxyForwardsToAListedTargetOnly) {
    std::string Base = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=spxy&soapaction=x&ServiceURL=";
    THttpReply Allowed = HttpSendRequest("POST", Base + Encoded(Url()), {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_EQ(Allowed.Code, 200);
    EXPECT_NE(Allowed.Body.find("DummyWebMethodResponse"), std::string::npos) << Allowed.Body;

    // Differs from the listed Self target in the port alone. Nothing has to listen there, as the
    // expected text is the proxy's refusal and not a connection error.
    std::string Other = "http://127.0.0.1:" + std::to_string(Port + 1) + "/?cls=soap";
    THttpReply Refused = HttpSendRequest("POST", Base + Encoded(Other), {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_NE(Refused.Body.find("Fault"), std::string::npos) << Refused.Body;
    EXPECT_NE(Refused.Body.find("is not allowed"), std::string::npos) << Refused.Body;
}

TEST_F(HostedSoapPeer, JSONProxyForwardsToAListedTargetOnly) {
    std::string Base = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=jpxy&ServiceURL=";
    std::string Target = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=json&jsonmethod=DummyWebMethod";
    THttpReply Allowed = HttpSendRequest("POST", Base + Encoded(Target), {}, "{}");
    EXPECT_EQ(Allowed.Code, 200);
    // The proxied JSON reply ends in a carriage return, which is part of the expected body.
    EXPECT_EQ(Allowed.Body, "{}\r") << Allowed.Body;

    // Refusals carry the same wording as in the SOAP proxy but are wrapped as a JSON error, the
    // form a JSON caller can read.
    THttpReply Refused = HttpSendRequest("POST", Base + Encoded("http://localhost:1/"), {}, "{}");
    EXPECT_NE(Refused.Body.find("__jsonerror__"), std::string::npos) << Refused.Body;
    EXPECT_NE(Refused.Body.find("is not allowed"), std::string::npos) << Refused.Body;
}

TEST_F(HostedSoapPeer, ProxyTargetsAreFetchedExactlyAsChecked) {
    std::string Base = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=spxy&ServiceURL=";
    std::size_t Before = Backend->Requests().size();
    // Four ways to climb out of "/api/": plain dots, encoded dots, an encoded slash and
    // backslashes. Each starts with the listed prefix as text, so comparing the raw address would
    // let it through.
    for (const char* Path : {"/api/../admin", "/api/%2e%2e/admin", "/api/..%2Fadmin", "/api/x/..\\..\\admin"}) {
        THttpReply Refused =
            HttpSendRequest("POST", Base + Encoded(Backend->Url(Path)), {"Content-Type: text/xml"}, cDummyEnvelope);
        EXPECT_NE(Refused.Body.find("is not allowed"), std::string::npos) << Path << ": " << Refused.Body;
        EXPECT_EQ(Refused.Header("Cache-Control"), "no-store") << Path;
    }
    // Line breaks in the forwarded action never reach the backend.
    THttpReply Split =
        HttpSendRequest("POST", Base + Encoded(Backend->Url("/api/call")) + "&soapaction=a%0D%0AX-Injected:%201",
                        {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_NE(Split.Body.find("holds CR, LF or NUL"), std::string::npos) << Split.Body;
    // Neither the four refused paths nor the split action caused a request: refusal happens before
    // anything is sent.
    EXPECT_EQ(Backend->Requests().size(), Before);

    // Dot segments as such are no reason to refuse. "." drops out and "%2E%2E" takes back "v1",
    // which leaves "/api/call", still inside the prefix.
    THttpReply Allowed = HttpSendRequest("POST", Base + Encoded(Backend->Url("/api/v1/./%2E%2E/call")),
                                         {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_EQ(Allowed.Body.find("Fault"), std::string::npos) << Allowed.Body;
    auto Arrived = Backend->Requests();
    ASSERT_EQ(Arrived.size(), Before + 1);
    // The request line must show the resolved path. If the proxy checked the resolved form but
    // sent the raw one, the backend could read the path differently from the check.
    EXPECT_EQ(Arrived.back().Head.rfind("POST /api/call HTTP/1.1\r\n", 0), 0u) << Arrived.back().Head;
}

// The script and upload proxies take a service host that may carry a path: dot segments in it,
// plain, percent-encoded or with backslashes, never lead out of the listed ".../api/".
TEST_F(HostedSoapPeer, ScriptAndUploadProxiesStayInsideTheListedPrefix) {
    // Has no scheme, unlike the addresses given to the SOAP and JSON proxies, although the list
    // entry it is compared with has one.
    const std::string Service = "127.0.0.1:" + std::to_string(Backend->Port());
    const std::string Front = "http://127.0.0.1:" + std::to_string(Port);
    // The boundary XB must agree with the Content-Type that Send sets for the upload.
    const std::string Upload = "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\n"
                               "x\r\n--XB--\r\n";
    // Hides the different shapes of the two calls: the script proxy takes a GET whose path names
    // the script, the upload proxy a POST with a callback name and a multipart body.
    auto Send = [&](const char* Cls, const std::string& ServiceURL) {
        if (std::string(Cls) == "cpxy")
            return HttpSendRequest("GET", Front + "/app.js?cls=cpxy&ServiceURL=" + Encoded(ServiceURL), {}, "");
        return HttpSendRequest("POST", Front + "/?cls=upxy&cbf=$gv_.done&ServiceURL=" + Encoded(ServiceURL),
                               {"Content-Type: multipart/form-data; boundary=XB"}, Upload);
    };
    std::size_t Before = Backend->Requests().size();
    // The empty path belongs here too: the bare host lies above "/api/" and is not covered by the
    // entry.
    for (const char* Cls : {"cpxy", "upxy"})
        for (const char* Path : {"", "/api/../../admin", "/api/../admin", "/api/%2e%2e/%2E%2E/admin", "/api/.%2E/admin",
                                 "/api/..%2Fadmin", "/api\\..\\..\\admin", "/api/x/../../admin"}) {
            THttpReply Refused = Send(Cls, Service + Path);
            EXPECT_NE(Refused.Body.find("is not allowed"), std::string::npos)
                << Cls << " " << Path << ": " << Refused.Body;
        }
    EXPECT_EQ(Backend->Requests().size(), Before) << Backend->Requests().back().Head;

    // "v1/%2e%2e" cancels itself out, so both calls end exactly at the listed prefix, the
    // outermost place still allowed.
    for (const char* Cls : {"cpxy", "upxy"})
        EXPECT_EQ(Send(Cls, Service + "/api/v1/%2e%2e").Code, 200) << Cls;
    auto Arrived = Backend->Requests();
    ASSERT_EQ(Arrived.size(), Before + 2);
    // The arrivals follow the loop above, script first. The proxy puts app.js behind the resolved
    // prefix and exchanges its own cls value for the one the target serves; the upload proxy does
    // likewise and encodes the "$" of the callback again as "%24".
    EXPECT_EQ(Arrived[Before].Head.rfind("GET /api/app.js?cls=xcode HTTP/1.1\r\n", 0), 0u) << Arrived[Before].Head;
    EXPECT_EQ(Arrived[Before + 1].Head.rfind("POST /api/?cls=upl&cbf=%24gv_.done HTTP/1.1\r\n", 0), 0u)
        << Arrived[Before + 1].Head;
}

// The backend's 64 MiB are twice the cap of 33554432 bytes (32 MiB), while the compressed reply on
// the wire is far smaller. Only counting while inflating can catch it.
TEST_F(HostedSoapPeer, AReplyInflatingPastTheCapEndsInAFault) {
    std::string Base = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=spxy&ServiceURL=";
    THttpReply Bomb =
        HttpSendRequest("POST", Base + Encoded(Backend->Url("/api/bomb")), {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_NE(Bomb.Body.find("inflates to more than 33554432 bytes"), std::string::npos) << Bomb.Body.substr(0, 400);
    // The fault must be short: none of the data inflated before the stop may be passed on to the
    // caller.
    EXPECT_LT(Bomb.Body.size(), 4096u);
    EXPECT_EQ(Bomb.Header("Cache-Control"), "no-store");
}

} // namespace
} // namespace ombrel
