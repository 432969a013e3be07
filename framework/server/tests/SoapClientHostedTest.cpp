// The SOAP client calling a second application served by ombrel-host: the framework's test
// method, a fault read into the client, a compressed reply; and the SOAP and JSON proxy
// handlers of that application forwarding to itself, and refusing targets not listed.
#include "HostedSuite.h"
#include "PackedRoot.h"

#include <ombrel/Format.h>
#include <ombrel/SoapClient.h>
#include <ombrel/SystemExceptions.h>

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
    static inline std::unique_ptr<ombrel::testing::THostedSuite> Suite;
    static inline int Port = 0;

    static void SetUpTestSuite() {
        Suite = std::make_unique<ombrel::testing::THostedSuite>("soap-peer");
        Port = Suite->Port;
        const fs::path& Root = Suite->Dir;
        ASSERT_TRUE(ombrel::testing::PackRoot(
            Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n"));
        std::ofstream(Root / "Ombrel.ini") << "[ProxyTargets]\nSelf=http://127.0.0.1:" << Port << "/\n";
        ASSERT_TRUE(Suite->Start(Root, OMBREL_LIBRARY));
    }
    static void TearDownTestSuite() { Suite.reset(); }
    static std::string Url() { return "http://127.0.0.1:" + std::to_string(Port) + "/?cls=soap"; }
};

TEST_F(HostedSoapPeer, DummyWebMethodAnswers) {
    TSoapHttpClient Client;
    Client.BeginInvoke(Url(), "DummyWebMethod", ssRPC, "urn:_SystemWebMethod#DummyWebMethod", "DummyWebMethodResponse");
    Client.RequestBody()->AddChild("DBObject");
    ASSERT_NO_THROW(Client.Invoke());
    EXPECT_EQ(Client.FFaultString, "");
    EXPECT_FALSE(Client.Reply->HasFault());
    EXPECT_EQ(Client.ReplyBody()->ShortName(), "DummyWebMethodResponse");
    Client.EndInvoke();
}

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
    ASSERT_FALSE(Encoding.empty()) << "the peer did not compress";
    std::string Status, Reply;
    EXPECT_EQ(SendSoapHTTPRequest(Url(), "", lvSSLv3, Status, Reply, Request), 200);
    EXPECT_NE(Reply.find("DummyWebMethodResponse"), std::string::npos) << Encoding << ": " << Reply;
}

TEST_F(HostedSoapPeer, UnusableAddressEndsInTheSoapError) {
    TSoapHttpClient Client;
    Client.BeginInvoke("http://127.0.0.1:" + std::to_string(Port) + "/?cls=nonsense", "DummyWebMethod", ssRPC, "",
                       "DummyWebMethodResponse");
    EXPECT_THROW(Client.Invoke(), EYRQException);
}

std::string Encoded(const std::string& Url) {
    std::string Out;
    for (char c : Url)
        Out += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c) : Format("%%%.2X", {int(c)});
    return Out;
}

const std::string cDummyEnvelope = "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas."
                                   "xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><DummyWebMethod><DBObject/>"
                                   "</DummyWebMethod></SOAP-ENV:Body></SOAP-ENV:Envelope>";

TEST_F(HostedSoapPeer, SoapProxyForwardsToAListedTargetOnly) {
    std::string Base = "http://127.0.0.1:" + std::to_string(Port) + "/?cls=spxy&soapaction=x&ServiceURL=";
    THttpReply Allowed = HttpSendRequest("POST", Base + Encoded(Url()), {"Content-Type: text/xml"}, cDummyEnvelope);
    EXPECT_EQ(Allowed.Code, 200);
    EXPECT_NE(Allowed.Body.find("DummyWebMethodResponse"), std::string::npos) << Allowed.Body;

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
    EXPECT_EQ(Allowed.Body, "{}\r") << Allowed.Body;

    THttpReply Refused = HttpSendRequest("POST", Base + Encoded("http://localhost:1/"), {}, "{}");
    EXPECT_NE(Refused.Body.find("__jsonerror__"), std::string::npos) << Refused.Body;
    EXPECT_NE(Refused.Body.find("is not allowed"), std::string::npos) << Refused.Body;
}

} // namespace
} // namespace ombrel
