// Web methods end to end through ombrel-host: curl for JSON, compression and caching headers,
// SOAP::Lite as an outside SOAP peer, and the size limits on real connections.
#include "HostedSuite.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
namespace fs = std::filesystem;

// The output of a shell command.
std::string Shell(const std::string& Command) {
    // Output is read in blocks until fread returns 0, so any length and NUL bytes are kept. popen
    // gives standard output only, and a command that cannot be started gives an empty text.
    std::string Out;
    if (FILE* p = popen(Command.c_str(), "r")) {
        char Buffer[4096];
        std::size_t n;
        while ((n = fread(Buffer, 1, sizeof Buffer, p)) > 0)
            Out.append(Buffer, n);
        pclose(p);
    }
    return Out;
}

// A root with compression on, served with the library that adds the bulk JSON method.
struct HostedWebMethods : ::testing::Test {
    // One host process serves the whole suite, so a test that upset it would show in the tests
    // after it.
    static inline std::unique_ptr<ombrel::testing::THostedSuite> Suite;
    static inline int Port = 0;

    static void SetUpTestSuite() {
        Suite = std::make_unique<ombrel::testing::THostedSuite>("webmethods");
        Port = Suite->Port;
        // The root is packed before Start, which is given the directory that holds it.
        ASSERT_TRUE(ombrel::testing::PackRoot(
            Suite->Dir, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\nUseCompression=true\n"));
        ASSERT_TRUE(Suite->Start(Suite->Dir, OMBREL_BULK_LIBRARY));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    // The single quotes keep the shell from taking "&" as its own operator, so Query must not hold
    // a single quote.
    std::string Url(const std::string& Query) const {
        return "'http://127.0.0.1:" + std::to_string(Port) + "/?" + Query + "'";
    }
    // With -i the reply headers come first in the output, so a test can search headers and body in
    // one text.
    std::string Curl(const std::string& Options, const std::string& Query) const {
        return Shell("curl -s -i " + Options + " " + Url(Query));
    }
    // The request goes out as written: each line in Headers brings its own "\r\n", and the caller
    // states the body's length or chunking itself.
    static THttpReply Post(const std::string& Query, const std::string& Headers, const std::string& Body) {
        return HttpRequest(Port, "POST /?" + Query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Headers + "\r\n" + Body);
    }
};

TEST_F(HostedWebMethods, JSONThroughCurl) {
    std::string Dummy = Curl("-X POST --data-binary '{}'", "cls=json&jsonmethod=DummyWebMethod");
    EXPECT_NE(Dummy.find("HTTP/1.1 200 OK"), std::string::npos) << Dummy;
    EXPECT_NE(Dummy.find("Cache-Control: no-store"), std::string::npos) << Dummy;
    EXPECT_NE(Dummy.find("Last-Modified: "), std::string::npos) << Dummy;
    // Six bytes are the blank line's "\r\n\r\n" and "{}", so nothing may follow the body.
    EXPECT_EQ(Dummy.substr(Dummy.size() - 6), "\r\n\r\n{}") << Dummy;

    std::string Unknown = Curl("-X POST --data-binary '{}'", "cls=json&jsonmethod=Nope");
    EXPECT_NE(Unknown.find("ErrorCode: -1"), std::string::npos) << Unknown;
    EXPECT_NE(Unknown.find("{\"__jsonerror__\":\"Unknown operation \\\"Nope\\\"!\", \"__errorcode__\":\"-1\"}"),
              std::string::npos)
        << Unknown;
}

TEST_F(HostedWebMethods, CompressedReplyDecodes) {
    std::string Query = "cls=json&jsonmethod=BulkReply";
    std::string Plain = Shell("curl -s -X POST --data-binary '{\"Size\":400000}' " + Url(Query));
    EXPECT_EQ(Plain, "{\"Text\":\"" + std::string(400000, 'a') + "\"}");
    // With --compressed curl offers encodings and decodes the reply, which must then equal the
    // plain one.
    std::string Decoded = Shell("curl -s --compressed -X POST --data-binary '{\"Size\":400000}' " + Url(Query));
    EXPECT_EQ(Decoded, Plain);
    // The raw request shows that compression really took place: the plain reply is 9 + 400000 + 2
    // = 400011 bytes, and this body must stay under 10000.
    auto Raw = Post(Query, "Accept-Encoding: gzip\r\nContent-Length: 15\r\n", "{\"Size\":400000}");
    EXPECT_EQ(Raw.Header("Content-Encoding"), "gzip");
    EXPECT_LT(Raw.Body.size(), 10000u);
}

TEST_F(HostedWebMethods, SoapLitePeer) {
    // The error stream is merged in, so a peer that fails to run shows its message in the
    // comparison.
    std::string Out = Shell("perl " OMBREL_SOAPLITE_PEER " " + Url("cls=soap") + " 2>&1");
    EXPECT_EQ(Out, "dummy fault=0\n"
                   "dummy response=1\n"
                   "unknown fault=1\n"
                   "unknown faultcode=soap:Server\n"
                   "unknown faultstring=Unknown operation \"NoSuchOperation\"!\n");
}

TEST_F(HostedWebMethods, SizeLimitsAndBadInput) {
    std::string Big(1100000, 'a');
    auto Declared =
        Post("cls=json&jsonmethod=DummyWebMethod", "Content-Length: " + std::to_string(Big.size()) + "\r\n", Big);
    EXPECT_EQ(Declared.Header("ErrorCode"), "-1");
    EXPECT_NE(Declared.Body.find("Http Error 413 - Request too large"), std::string::npos);

    // The chunk size is hexadecimal: 0x10000 is 65536 bytes, and 20 chunks make 1310720. No total
    // is declared, so the host can find the excess only by counting.
    std::string Chunked;
    for (int i = 0; i < 20; ++i)
        Chunked += "10000\r\n" + std::string(0x10000, 'c') + "\r\n";
    Chunked += "0\r\n\r\n";
    auto Soap = Post("cls=soap", "Transfer-Encoding: chunked\r\n", Chunked);
    EXPECT_EQ(Soap.Status, 200);
    EXPECT_NE(Soap.Body.find("<SOAP-ENV:FaultString>Http Error 413 - Request too large"), std::string::npos);

    // An object cut short, an array where an object is due, bytes that are not UTF-8, and 5000
    // nested braces.
    for (const std::string& Body :
         {std::string("{\"a\":"), std::string("[1]"), std::string("\xff\xfe{"), std::string(5000, '{')}) {
        auto r =
            Post("cls=json&jsonmethod=DummyWebMethod", "Content-Length: " + std::to_string(Body.size()) + "\r\n", Body);
        EXPECT_EQ(r.Header("ErrorCode"), "-1") << Body.substr(0, 10);
    }
    // An unknown "cls" has no reply form of its own, so the HTTP status carries the error.
    auto Unknown = Post("cls=whatever", "Content-Length: 0\r\n", "");
    EXPECT_EQ(Unknown.Status, 404);
    // Still serving.
    EXPECT_EQ(Post("cls=json&jsonmethod=DummyWebMethod", "Content-Length: 2\r\n", "{}").Body, "{}");
}

} // namespace
} // namespace ombrel
