#include "ApacheProcess.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace ombrel {
namespace {

using namespace ombrel::apache::testing;
using namespace ombrel::host::testing;
namespace fs = std::filesystem;

THttpReply Send(int Port, const std::string& Head, const std::string& Body = {}) {
    return HttpRequest(Port, Head + "Host: 127.0.0.1:" + std::to_string(Port) + "\r\nConnection: close\r\n\r\n" + Body);
}

std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t n = 0;
    for (auto p = Text.find(Part); p != std::string::npos; p = Text.find(Part, p + 1))
        ++n;
    return n;
}

TEST(ApacheServe, AnswersAsOmbrelHostDoes) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    fs::path HostRoot = fs::temp_directory_path() / ("ombrel-apache-host-" + std::to_string(getpid()));
    fs::remove_all(HostRoot);
    fs::copy(OMBREL_MINIMAL_ROOT, HostRoot, fs::copy_options::recursive);
    int HostPort = FreePort();
    THostProcess Host({"--root", HostRoot.string(), "--port", std::to_string(HostPort), "--library", OMBREL_LIBRARY});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();

    for (const char* Target : {"/?cls=test", "/x?cls=nonsense", "/some/page?a=1", "/?cls=res&n=robots.txt"}) {
        THttpReply ViaApache = Send(Apache.Port(), "GET " + std::string(Target) + " HTTP/1.1\r\n");
        THttpReply ViaHost = Send(HostPort, "GET " + std::string(Target) + " HTTP/1.1\r\n");
        EXPECT_EQ(ViaApache.Status, ViaHost.Status) << Target;
        EXPECT_EQ(ViaApache.Body, ViaHost.Body) << Target;
        if (!ViaHost.Body.empty()) {
            EXPECT_EQ(ViaApache.Header("Content-Type"), ViaHost.Header("Content-Type")) << Target;
        }
        EXPECT_EQ(ViaApache.Header("ETag"), ViaHost.Header("ETag")) << Target;
    }
    THttpReply Unknown = Send(Apache.Port(), "GET /x?cls=nonsense HTTP/1.1\r\n");
    EXPECT_NE(Unknown.Body.find("The resource cannot be found"), std::string::npos) << Unknown.Body;
    EXPECT_NE(Unknown.Body.find("Resource URL:/x"), std::string::npos) << Unknown.Body;
    EXPECT_EQ(Host.Stop(SIGTERM), 0);
    fs::remove_all(HostRoot);
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
}

TEST(ApacheServe, RequestBodiesArriveWithLengthOrInChunks) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_ECHO_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    std::string Body(100000, 'b');
    THttpReply Sized = Send(Apache.Port(),
                            "POST /shop/item%20one?q=a%20b HTTP/1.1\r\nContent-Length: " + std::to_string(Body.size()) +
                                "\r\n",
                            Body);
    EXPECT_EQ(Sized.Status, 200) << Apache.ErrorLog();
    EXPECT_EQ(Sized.Header("X-Handler"), "TEchoPageServer");
    EXPECT_EQ(Sized.Header("Content-Type"), "text/plain");
    EXPECT_EQ(Sized.Body, "POST shop/item one q=a b body=" + Body);

    THttpReply Chunked = Send(Apache.Port(), "POST /shop/item?q=c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n",
                              "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
    EXPECT_EQ(Chunked.Status, 200);
    EXPECT_EQ(Chunked.Body, "POST shop/item q=c body=hello world");

    THttpReply Get = Send(Apache.Port(), "GET /shop/item?q=d HTTP/1.1\r\n");
    EXPECT_EQ(Get.Body, "GET shop/item q=d body=");
    EXPECT_EQ(Apache.Stop(), 0);
}

TEST(ApacheServe, StartsInTheChildAndShutsDownWithIt) {
    TApacheProcess Apache(OMBREL_APACHE_ROOT, OMBREL_LIBRARY);
    ASSERT_TRUE(Apache.WaitServing()) << Apache.ErrorLog();
    EXPECT_EQ(Send(Apache.Port(), "GET /?cls=test HTTP/1.1\r\n").Status, 200);
    EXPECT_EQ(Apache.Stop(), 0) << Apache.ErrorLog();
    std::string Log = Apache.ApplicationLog();
    EXPECT_EQ(Count(Log, "XApp Starting..."), 1u) << Log;
    EXPECT_EQ(Count(Log, "XApp Shutdown Completed."), 1u) << Log;
}

TEST(ApacheServe, FailedStartAnswers503) {
    struct Case {
        const char* What;
        std::string Library;
        bool RemoveArchive;
    };
    for (const auto& [What, Library, RemoveArchive] :
         {Case{"no archive", OMBREL_LIBRARY, true}, Case{"no library", "/nonexistent/libOmbrel.so", false}}) {
        fs::path Root = fs::temp_directory_path() / ("ombrel-apache-broken-" + std::to_string(getpid()));
        fs::remove_all(Root);
        fs::copy(OMBREL_APACHE_ROOT, Root, fs::copy_options::recursive);
        if (RemoveArchive)
            fs::remove(Root / "Ombrel.Ypk");
        TApacheProcess Apache(Root, Library);
        fs::remove_all(Root);
        ASSERT_TRUE(Apache.WaitServing()) << What << ": " << Apache.ErrorLog();
        for (const char* Target : {"/?cls=test", "/anything"})
            EXPECT_EQ(Send(Apache.Port(), "GET " + std::string(Target) + " HTTP/1.1\r\n").Status, 503) << What;
        EXPECT_EQ(Apache.Stop(), 0) << What;
        EXPECT_NE(Apache.ErrorLog().find("mod_ombrel: "), std::string::npos) << What << ": " << Apache.ErrorLog();
    }
}

} // namespace
} // namespace ombrel
