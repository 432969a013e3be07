// The S3 storage against the loopback test server: settings, what is tried again and what not,
// pre-signed addresses against golden values (openssl dgst -sha1 -hmac, then base64), and
// which objects a clear deletes in which order.
#include "ActionFailure.h"
#include "LoopbackHttpServer.h"

#include <ombrel/api/_jrv_FileStorage_S3.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/server/HttpClient.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using test::ActionFailure;
using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

TDateTime FixedUTC() { return EncodeDate(2026, 12, 6) + EncodeTime(8, 4, 5, 0); }

std::string Settings(const std::string& Endpoint, const std::string& Bucket = "b", const std::string& Prefix = "a") {
    return "[FileStorage]\nFileStorageType=S3\nPublicKey=AKIAIOSFODNN7EXAMPLE\n"
           "PrivateKey=wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\nBucket=" +
           Bucket + "\nKeyPrefix=" + Prefix + "\nEndpoint=" + Endpoint + "\n";
}

class S3Storage : public ::testing::Test {
protected:
    void SetUp() override {
        File = fs::temp_directory_path() / ("ombrel-s3-" + std::to_string(getpid()) + ".txt");
        std::ofstream(File) << "bytes";
    }
    void TearDown() override {
        SetHttpClientSettings(Saved);
        SetUTCTimeSource(SavedClock);
        fs::remove(File);
    }
    static void Configure(TFileStorage_S3& Storage, const std::string& Ini) {
        Storage.ImportFromIni(TIniText::Parse(Ini), "FileStorage");
    }
    static std::string RequestLine(const TReceivedRequest& r) { return r.Head.substr(0, r.Head.find("\r\n")); }

    fs::path File;
    THttpClientSettings Saved = GetHttpClientSettings();
    TUTCTimeSource SavedClock = SetUTCTimeSource(&FixedUTC);
};

TEST_F(S3Storage, IncompleteSettingsFailWithoutARequest) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, ""); });
    const std::string Incomplete[] = {
        "[FileStorage]\nPrivateKey=s\nBucket=b\nEndpoint=" + Server.Url(),
        "[FileStorage]\nPublicKey=p\nBucket=b\nEndpoint=" + Server.Url(),
        "[FileStorage]\nPublicKey=p\nPrivateKey=s\nBucket=\nEndpoint=" + Server.Url(),
        "",
    };
    for (const auto& Ini : Incomplete) {
        TFileStorage_S3 Storage;
        Configure(Storage, Ini);
        EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), "Invalid connection to S3.");
        EXPECT_EQ(ActionFailure([&] { Storage.Initialize(); }), "Invalid connection to S3.");
    }
    EXPECT_EQ(Server.Requests().size(), 0u);
}

TEST_F(S3Storage, TestConnectionListsOnePageUnderThePrefix) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(200,
                                          "<ListBucketResult><IsTruncated>true</IsTruncated><Contents><Key>a/1</Key>"
                                          "<Size>1</Size></Contents></ListBucketResult>");
    });
    TFileStorage_S3 Storage;
    Configure(Storage, Settings(Server.Url()));
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), std::nullopt);
    ASSERT_EQ(Server.Requests().size(), 1u);
    EXPECT_EQ(RequestLine(Server.Requests()[0]), "GET /b?prefix=a HTTP/1.1");
}

TEST_F(S3Storage, A403IsAskedOnceASilentPeerThreeTimes) {
    TLoopbackHttpServer Refusing([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(403, "no"); });
    TFileStorage_S3 Storage;
    Configure(Storage, Settings(Refusing.Url()));
    const auto Upload = [&] { return ActionFailure([&] { Storage.UploadFile("p/x.txt", File.string()); }); };
    EXPECT_EQ(Upload(), "HTTP/1.1 403 Status 403");
    EXPECT_EQ(Refusing.Requests().size(), 1u);

    THttpClientSettings Short = Saved;
    Short.ReadTimeout = 200;
    SetHttpClientSettings(Short);
    TLoopbackHttpServer Silent([](const TReceivedRequest&) { return std::string(); });
    Configure(Storage, Settings(Silent.Url()));
    EXPECT_EQ(Upload(), "Read timed out");
    EXPECT_EQ(Silent.Requests().size(), 3u);
    // The listing is asked once.
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("p"); }), "Read timed out");
    EXPECT_EQ(Silent.Requests().size(), 4u);

    // Nothing listens: the failure carries the client's message and no secret.
    int Port;
    {
        TLoopbackHttpServer Closed([](const TReceivedRequest&) { return std::string(); });
        Port = Closed.Port();
    }
    Configure(Storage, Settings("http://127.0.0.1:" + std::to_string(Port)));
    const std::optional<std::string> Unreached = Upload();
    ASSERT_TRUE(Unreached.has_value());
    EXPECT_FALSE(Unreached->empty());
    EXPECT_EQ(Unreached->find("wJalrXUtnFEMI"), std::string::npos);
}

TEST_F(S3Storage, PreSignedAddressesMatchGoldenValues) {
    TFileStorage_S3 Storage;
    Configure(Storage, Settings("http://127.0.0.1:9/", "x", "a"));
    EXPECT_EQ(Storage.GetFileDownloadURL("b/c.pdf", "ignored"),
              "http://127.0.0.1:9/x/a/b/c.pdf?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE&Expires=1796544845"
              "&Signature=6YVVtEUV7yefjBIBrCDbz9cckRc%3D");

    Configure(Storage, Settings("https://s3.example", "my bucket", "a/"));
    EXPECT_EQ(Storage.GetFileDownloadURL("b c/d?.pdf", ""),
              "https://s3.example/my%20bucket/a/b%20c/d%3F.pdf?AWSAccessKeyId=AKIAIOSFODNN7EXAMPLE"
              "&Expires=1796544845&Signature=hgnIZTwWR1tO1QrXpfFuE%2B0Zt5g%3D");

    // Without an endpoint setting the addresses go to the default one over https.
    TFileStorage_S3 Default;
    Default.ImportFromIni(TIniText::Parse("[FileStorage]\nPublicKey=k\nPrivateKey=s\nBucket=x\n"), "FileStorage");
    EXPECT_EQ(Default.GetFileDownloadURL("f", "").rfind(
                  "https://s3.amazonaws.com/x/f?AWSAccessKeyId=k&Expires=1796544845&Signature=", 0),
              0u);
}

TEST_F(S3Storage, KeysOfRepositoryPaths) {
    TFileStorage_S3 Storage;
    EXPECT_EQ(Storage.FullKey("b/c.pdf"), "b/c.pdf");
    EXPECT_EQ(Storage.FullKey("/b/c.pdf"), "b/c.pdf");
    Configure(Storage, Settings("http://h", "x", "a"));
    EXPECT_EQ(Storage.FullKey("b/c.pdf"), "a/b/c.pdf");
    EXPECT_EQ(Storage.FullKey("/b"), "a/b");
    Configure(Storage, Settings("http://h", "x", "/a/"));
    EXPECT_EQ(Storage.FullKey("b"), "a/b");
}

TEST_F(S3Storage, ClearDeletesTheFolderFromTheLastObjectAndStopsAtAFailure) {
    std::string FailOn;
    TLoopbackHttpServer Server([&FailOn](const TReceivedRequest& r) {
        if (r.Head.starts_with("GET "))
            return TLoopbackHttpServer::Reply(200, "<ListBucketResult><IsTruncated>false</IsTruncated>"
                                                   "<Contents><Key>a/x/1</Key><Size>1</Size></Contents>"
                                                   "<Contents><Key>a/x/2</Key><Size>1</Size></Contents>"
                                                   "<Contents><Key>a/x/3</Key><Size>1</Size></Contents>"
                                                   "</ListBucketResult>");
        bool Fail = !FailOn.empty() && r.Head.find(FailOn) != std::string::npos;
        return TLoopbackHttpServer::Reply(Fail ? 500 : 204, "");
    });
    TFileStorage_S3 Storage;
    Configure(Storage, Settings(Server.Url()));
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("x"); }), std::nullopt);
    auto Requests = Server.Requests();
    ASSERT_EQ(Requests.size(), 4u);
    // The "/" keeps "a/xy" and its objects out of the folder "a/x".
    EXPECT_EQ(RequestLine(Requests[0]), "GET /b?prefix=a%2Fx%2F HTTP/1.1");
    EXPECT_EQ(RequestLine(Requests[1]), "DELETE /b/a/x/3 HTTP/1.1");
    EXPECT_EQ(RequestLine(Requests[3]), "DELETE /b/a/x/1 HTTP/1.1");

    FailOn = "/a/x/2 ";
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("x"); }), "HTTP/1.1 500 Status 500");
    EXPECT_EQ(Server.Requests().size(), 7u); // a listing, 3 and 2, not 1

    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder(""); }), "");
    EXPECT_EQ(Server.Requests().size(), 7u);
}

} // namespace
} // namespace ombrel
