// The SOAP client against test transports and a loopback server: addresses and SSL modes,
// replies, faults read without an exception, and every kind of unusable reply raising.
#include "LoopbackHttpServer.h"

#include <ombrel/server/SoapClient.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <gtest/gtest.h>

#include <chrono>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

// Global because the transport is a free function with no access to the running test.
std::string LastUrl;

// Answers without a network. The HTTP code is the return value, while status line and body go out
// through the reference parameters. The body holds OpResponse, the response name the tests using
// this transport give to BeginInvoke, so the client accepts it.
std::int32_t RecordingTransport(const std::string& Url, const std::string&, TSoapSSLVersion, std::string&,
                                std::string& Status, std::string& Reply, const std::string&) {
    LastUrl = Url;
    Status = "HTTP/1.1 200 OK";
    Reply = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
            "<SOAP-ENV:Body><OpResponse/></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return 200;
}

struct SoapClient : ::testing::Test {
    // The transport is set for the whole process. Without the reset, the tests that talk to a
    // loopback server would still reach the transport of an earlier test.
    void TearDown() override { SetHttpPostImpl(&HTTPClient_PostCurl); }
};

TEST_F(SoapClient, SSLModeAndOverrideChooseTheAddress) {
    struct TCase {
        TSoapClientSSLMode Mode;
        std::string Override, Given, Posted;
    } Cases[] = {
        {smSSLDefault, "", "http://a/s", "http://a/s"},    {smSSLRequired, "", "HTTP://a/s", "https://a/s"},
        {smSSLRequired, "", "https://a/s", "https://a/s"}, {smSSLDisabled, "", "HTTPS://a/s", "http://a/s"},
        {smSSLDisabled, "", "http://a/s", "http://a/s"},   {smSSLDefault, "http://b/t", "http://a/s", "http://b/t"},
    };
    SetHttpPostImpl(&RecordingTransport);
    for (const auto& c : Cases) {
        TSoapHttpClient Client;
        Client.SSLMode = c.Mode;
        Client.FUrl = c.Override;
        Client.BeginInvoke(c.Given, "Op", ssRPC, "urn:x#Op", "OpResponse");
        Client.Invoke();
        EXPECT_EQ(LastUrl, c.Posted) << c.Given;
        EXPECT_NE(Client.ReplyBody(), nullptr);
        EXPECT_EQ(Client.FFaultString, "");
        // Whatever is needed from the call is read before this point; afterwards Request and
        // Method are null.
        Client.EndInvoke();
        EXPECT_EQ(Client.Request, nullptr);
        EXPECT_EQ(Client.Method, nullptr);
    }
}

// Holds an empty detail element beside SOAP-ENV:FaultDetail, so the error code and message have to
// come from the latter.
const std::string cFaultReply =
    "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<SOAP-ENV:Body><SOAP-ENV:Fault><faultcode>soap:Server</faultcode><faultstring>Out of stock</faultstring>"
    "<faultactor>shop</faultactor><detail/>"
    "<SOAP-ENV:FaultDetail><ErrorCode>42</ErrorCode><ErrorMessage>Nothing left</ErrorMessage></SOAP-ENV:FaultDetail>"
    "</SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// Status 500 is the usual one for a SOAP fault over HTTP, so the code alone must not raise. The
// body decides: the same status with an ordinary response raises in
// UnusableRepliesRaiseTheSoapError.
TEST_F(SoapClient, FaultWithStatus500IsReadWithoutException) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(500, cFaultReply, "Content-Type: text/xml\r\n");
    });
    TSoapHttpClient Client;
    Client.BeginInvoke(Server.Url("/?cls=soap"), "Order", ssRPC, "urn:Shop#Order", "OrderResponse");
    Client.RequestBody()->AddChild("Item", "7");
    ASSERT_NO_THROW(Client.Invoke());
    EXPECT_EQ(Client.FFaultCode, "soap:Server");
    EXPECT_EQ(Client.FFaultString, "Out of stock");
    EXPECT_EQ(Client.FFaultActor, "shop");
    EXPECT_EQ(Client.FErrorCode, "42");
    EXPECT_EQ(Client.FErrorMessage, "Nothing left");
    // Copied from the last recorded request, to check what really went over the wire: the action
    // as a header, the parameter and the envelope in the body.
    TReceivedRequest In = Server.Requests().back();
    EXPECT_TRUE(In.HasHeaderLine("SOAPAction: urn:Shop#Order")) << In.Head;
    EXPECT_NE(In.Body.find("<Item>7</Item>"), std::string::npos) << In.Body;
    EXPECT_NE(In.Body.find("SOAP-ENV:Envelope"), std::string::npos) << In.Body;
}

TEST_F(SoapClient, UnusableRepliesRaiseTheSoapError) {
    // A complete, usable reply. Cut in half or sent with status 500 it has just one defect, so the
    // exception can be put down to that defect.
    std::string Good = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/"
                       "envelope/\"><SOAP-ENV:Body><OrderResponse><Id>1</Id></OrderResponse></SOAP-ENV:Body>"
                       "</SOAP-ENV:Envelope>";
    // Code is the number expected in the message: the HTTP status where the reply could be read,
    // even 200 for a useless body, but 0 where inflating failed and the transport delivered no
    // reply.
    struct TCase {
        const char* What;
        std::string Answer;
        int Code;
    } Cases[] = {
        {"not XML", TLoopbackHttpServer::Reply(200, "hello"), 200},
        {"empty", TLoopbackHttpServer::Reply(200, ""), 200},
        {"XML but no envelope", TLoopbackHttpServer::Reply(200, "<?xml version=\"1.0\"?><html/>"), 200},
        {"cut short", TLoopbackHttpServer::Reply(200, Good.substr(0, Good.size() / 2)), 200},
        {"gzip that does not inflate", TLoopbackHttpServer::Reply(200, "xxxx", "Content-Encoding: gzip\r\n"), 0},
        {"500 without a fault", TLoopbackHttpServer::Reply(500, Good), 500},
        {"404", TLoopbackHttpServer::Reply(404, "missing"), 404},
    };
    // Each case gets its own server, and so its own address. The handler refers to c, which
    // outlives the server within the round.
    for (const auto& c : Cases) {
        TLoopbackHttpServer Server([&](const TReceivedRequest&) { return c.Answer; });
        TSoapHttpClient Client;
        Client.BeginInvoke(Server.Url("/svc"), "Order", ssRPC, "urn:Shop#Order", "OrderResponse");
        // A hand-written try block instead of EXPECT_THROW, because the message is checked as
        // well; ADD_FAILURE reports the case where nothing was thrown.
        try {
            Client.Invoke();
            ADD_FAILURE() << c.What << ": no exception";
        } catch (const EYRQException& E) {
            EXPECT_EQ(E.Message(), "SOAP error in urn:Shop#Order : unable to connect to server " + Server.Url("/svc") +
                                       " with code " + std::to_string(c.Code))
                << c.What;
        }
    }
}

TEST_F(SoapClient, RefusedConnectionRaisesTheSoapError) {
    int Port;
    {
        // The server lives only long enough to be given a port. Once the block ends nobody listens
        // there, so connecting fails quickly without a guess at a free number.
        TLoopbackHttpServer Gone([](const TReceivedRequest&) { return std::string(); });
        Port = Gone.Port();
    }
    TSoapHttpClient Client;
    Client.BeginInvoke("http://127.0.0.1:" + std::to_string(Port) + "/", "Op", ssRPC, "", "OpResponse");
    EXPECT_THROW(Client.Invoke(), EYRQException);
    // The reason is kept in the client although Invoke threw, so a caller can still report it.
    EXPECT_FALSE(Client.StatusText.empty());
}

TEST_F(SoapClient, SilentServerEndsInTheSoapError) {
    // The settings apply to the whole process, so the old ones are kept for the end of the test.
    // The short read time-out spares the test the normal wait.
    THttpClientSettings Saved = GetHttpClientSettings(), Short = Saved;
    Short.ReadTimeout = 300;
    SetHttpClientSettings(Short);
    // An empty answer gives the client nothing to read, so the connection succeeds and the wait
    // for the reply is what runs out.
    TLoopbackHttpServer Silent([](const TReceivedRequest&) { return std::string(); });
    TSoapHttpClient Client;
    Client.BeginInvoke(Silent.Url(), "Op", ssRPC, "", "OpResponse");
    EXPECT_THROW(Client.Invoke(), EYRQException);
    EXPECT_EQ(Client.StatusText, "Read timed out");
    // Reached even when a check above fails, since the EXPECT macros carry on; an ASSERT before
    // this line could leave the short time-out in force for later tests.
    SetHttpClientSettings(Saved);
}

// A peer that is down (the transport raises), answers with an error page, or answers; each post
// counted with the read time-out it was given.
struct TPeer {
    enum { Down, ErrorPage, Up } State = Up;
    int Posts = 0;
    // The value seen at the latest post, or 0 if that post ran without call options.
    std::int32_t ReadTimeout = 0;
} gvPeer;

std::int32_t PeerTransport(const std::string& Url, const std::string& Action, TSoapSSLVersion Version,
                           std::string& Encoding, std::string& Status, std::string& Reply, const std::string& Request) {
    // Counted before the peer can fail, so a post that ends in an exception counts too. The
    // breaker test needs this to tell a failed post from a call that was never sent.
    ++gvPeer.Posts;
    // Current gives null when no call options are in force, hence the test before the read.
    const THttpCallOptions* Options = THttpCallScope::Current();
    gvPeer.ReadTimeout = Options ? Options->ReadTimeout : 0;
    if (gvPeer.State == TPeer::Down)
        throw EHttpClientError("Failed to connect");
    // An error page is returned, not thrown: the call fails for the client, yet the breaker sees
    // that the peer answered.
    if (gvPeer.State == TPeer::ErrorPage) {
        Reply = "Bad gateway";
        return 502;
    }
    return RecordingTransport(Url, Action, Version, Encoding, Status, Reply, Request);
}

// The breaker lets the first call find the peer down, fails the next ones at once with the same
// text and without a post, lets one probe go each interval, and closes at the first answer (an
// error page counts: the peer is there).
TEST_F(SoapClient, ABreakerFailsCallsAtOnceWhileThePeerDoesNotAnswer) {
    // Time stands still except where a step advances it. The breaker reads it through the lambda,
    // so waits are exact and nothing sleeps.
    auto Now = std::chrono::steady_clock::time_point();
    TPeerBreaker Breaker("The peer", std::chrono::milliseconds(1000), [&] { return Now; });
    SetHttpPostImpl(&PeerTransport);
    gvPeer = {};
    // The first failure at 0 ms opens the breaker. At 999 nothing goes, at 1000 a probe goes and
    // fails. At 1500 the peer is up again, but only 500 ms have passed since that probe, so the
    // call is refused. At 2000 the probe gets the error page: the call fails, the breaker closes.
    // After one success the peer fails again at 2000, and the probe at 3000 closes the breaker for
    // good.
    const struct {
        int AdvanceMs;
        // The enum has no name, so its type is taken from the member.
        decltype(TPeer::State) State;
        bool Posted, Succeeded, OpenAfter;
    } Steps[] = {
        {0, TPeer::Down, true, false, true},    {0, TPeer::Down, false, false, true},
        {999, TPeer::Down, false, false, true}, {1, TPeer::Down, true, false, true},
        {500, TPeer::Up, false, false, true},   {500, TPeer::ErrorPage, true, false, false},
        {0, TPeer::Up, true, true, false},      {0, TPeer::Down, true, false, true},
        {1000, TPeer::Up, true, true, false},
    };
    int Step = 0;
    for (const auto& s : Steps) {
        SCOPED_TRACE(Step++);
        Now += std::chrono::milliseconds(s.AdvanceMs);
        gvPeer.State = s.State;
        const int Before = gvPeer.Posts;
        TSoapHttpClient Client;
        // The breaker outlives the clients: each step uses a new client, and what one learned
        // about the peer governs the next.
        Client.Breaker = &Breaker;
        // The second value is the read time-out that PeerTransport must find in force during the
        // post.
        Client.CallOptions = THttpCallOptions{1000, 2500, false};
        Client.BeginInvoke("http://a/s", "Op", ssRPC, "Op", "OpResponse");
        try {
            Client.Invoke();
            EXPECT_TRUE(s.Succeeded);
        } catch (const EYRQException& E) {
            EXPECT_FALSE(s.Succeeded);
            // 502 appears only if the error page was really fetched. A refused connection and a
            // call stopped by the breaker both give 0, so callers see the same message for either.
            EXPECT_EQ(E.Message(), "SOAP error in Op : unable to connect to server http://a/s with code " +
                                       std::string(s.State == TPeer::ErrorPage && s.Posted ? "502" : "0"));
        }
        EXPECT_EQ(gvPeer.Posts - Before, s.Posted ? 1 : 0);
        EXPECT_EQ(Breaker.IsOpen(), s.OpenAfter);
        // PeerTransport records the time-out only when it runs, so a step without a post would be
        // checked against an older value.
        if (s.Posted) {
            EXPECT_EQ(gvPeer.ReadTimeout, 2500);
        }
    }
}

// One probe at a time: while a probe has not reported, no other call goes, however long it takes;
// with growth, each failed probe doubles the wait up to the bound, and an answer starts again
// from the first wait.
TEST(PeerBreaker, OneProbeAtATimeAfterGrowingWaits) {
    auto Now = std::chrono::steady_clock::time_point();
    TPeerBreaker Breaker("The peer", std::chrono::milliseconds(100), [&] { return Now; });
    // The first wait is 100 ms; failed probes make it 200 and then 350, as 400 would exceed the
    // bound.
    Breaker.GrowProbeIntervalUpTo(std::chrono::milliseconds(350));
    enum TReport { None, Fails, Answers };
    // The probe allowed at 100 ms reports nothing, so a call 5000 ms later is still held back. Its
    // failure is then reported in a row that allows no call itself, and the 200 ms wait runs from
    // that report: no at 199, yes at 200. After the answer, a new failure waits 100 ms again. The
    // last two rows leave a probe unreported once more, and 60000 ms later a call is expected to
    // go.
    const struct {
        int AdvanceMs;
        bool Allowed;
        TReport Report;
    } Steps[] = {
        {0, true, Fails},   {99, false, None}, {1, true, None},    {5000, false, None}, {0, false, Fails},
        {199, false, None}, {1, true, Fails},  {349, false, None}, {1, true, Fails},    {349, false, None},
        {1, true, Answers}, {0, true, Fails},  {100, true, Fails}, {200, true, None},   {60000, true, Answers},
    };
    int Step = 0;
    for (const auto& S : Steps) {
        SCOPED_TRACE(Step++);
        Now += std::chrono::milliseconds(S.AdvanceMs);
        EXPECT_EQ(Breaker.Allow(), S.Allowed);
        // Reports go in after Allow and independently of its result, because a report may belong
        // to a probe from an earlier row. None calls nothing and leaves the probe pending.
        if (S.Report == Fails)
            Breaker.NoAnswer("refused");
        else if (S.Report == Answers)
            Breaker.Answered();
    }
    EXPECT_FALSE(Breaker.IsOpen());
}

TEST_F(SoapClient, RegisteredObjectsDieWithTheClientUnlessFreedFirst) {
    // Counts destructor runs through a pointer, since the count is read after the objects are
    // gone.
    struct TProbe : TSerializable {
        explicit TProbe(int* C) : Count(C) {}
        ~TProbe() override { ++*Count; }
        int* Count;
    };
    int Freed = 0;
    {
        TSoapHttpClient Client;
        auto* Early = new TProbe(&Freed);
        Client.RegisterObject(Early);
        Client.RegisterObject(new TProbe(&Freed));
        // Freeing a registered object must also take it off the client's list; otherwise the
        // client's destructor would delete it a second time.
        Free(Early);
        EXPECT_EQ(Client.GarbageCollector.size(), 1u);
        EXPECT_EQ(Freed, 1);
    }
    // Two and not three: the early object went once through Free, the other with the client at the
    // end of the block.
    EXPECT_EQ(Freed, 2);
}

// Names in the list carry no prefix, yet "SessionID" must match "ns1:SessionID" in the header, and
// "Password" is found two levels down inside Login.
TEST_F(SoapClient, SecretElementsAreMaskedWhateverTheirPrefixOrDepth) {
    TXMLDocument Doc("SOAP-ENV:Envelope");
    TXMLElement* Header = Doc.AddChild("SOAP-ENV:Header");
    Header->AddChild("ns1:SessionID", "7f3a9c2e-secret");
    Header->AddChild("APIVersion", "3.0");
    TXMLElement* Login = Doc.AddChild("SOAP-ENV:Body")->AddChild("Login");
    Login->AddChild("Username", "ann");
    Login->AddChild("Password", "fe9d483299598c8a8a7727714d57daa4");
    // Changes the document in place, so a caller that still has to send the original must mask a
    // copy. The text below is therefore taken afterwards.
    MaskSecretElements(Doc, {"SessionID", "Password"});
    const std::string Text = Doc.Value();
    EXPECT_EQ(Text.find("secret"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("fe01ce2a"), std::string::npos) << Text;
    // The element stays and only its content is replaced, so a reader still sees that a password
    // was given. The neighbours Username and APIVersion must come through untouched.
    EXPECT_NE(Text.find("<Password>***</Password>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<Username>ann</Username>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<APIVersion>3.0</APIVersion>"), std::string::npos) << Text;
}

} // namespace
} // namespace ombrel
