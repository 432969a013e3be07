// The S3 client without a peer: header signatures against golden values computed apart from
// this code (openssl dgst -sha1 -hmac, then base64), the date text whatever the locale, path
// encoding, and requests and replies through the loopback test server: the listing query,
// continued pages, replies that are no listing, ETags, status lines and failures without answer.
#include "LoopbackHttpServer.h"

#include <ombrel/api/_jrv_S3.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/server/HttpClient.h>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;

constexpr const char* cAccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* cSecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

TDateTime UTC(int Year, int Month, int Day, int Hour, int Min, int Sec) {
    return EncodeDate(Year, Month, Day) + EncodeTime(Hour, Min, Sec, 0);
}

TEST(S3Signature, GoldenHeaderSignatures) {
    struct TCase {
        const char* Verb;
        const char* CustomHeader;
        std::string Bucket, Key;
        TDateTime When;
        const char* Resource;
        const char* DateText;
        const char* Signature;
    };
    const TCase Cases[] = {
        {"GET", "", "bucket", "", UTC(2026, 12, 6, 8, 4, 5), "/bucket", "Sun, 6 Dec 2026 08:04:05 GMT",
         "ZKOcGbTPmAyAWzEHsHSCopD1npI="},
        {"PUT", "x-amz-acl:public-read", "bucket", "folder/file.pdf", UTC(2026, 12, 15, 23, 59, 59),
         "/bucket/folder/file.pdf", "Tue, 15 Dec 2026 23:59:59 GMT", "OsjgqStG2ktr+N/Oo4fgxIaTROY="},
        // Blanks, quotes, "%", "+", non-ASCII and control bytes; "?" and "#" would end the path.
        {"DELETE", "", "my bucket", std::string("a b/q\"uote%p+plus\xC3\xA9\x01_~?#.txt"), UTC(2027, 1, 1, 0, 0, 0),
         "/my%20bucket/a%20b/q%22uote%25p+plus%C3%A9%01%5F%7E%3F%23.txt", "Fri, 1 Jan 2027 00:00:00 GMT",
         "aFrd+3cayq5LthBHcuGU23Kt/uo="},
        {"PUT", "", "b", std::string("<a>[\\]^`{|}\x7F\xFF/x"), UTC(2026, 3, 9, 7, 5, 3),
         "/b/%3Ca%3E%5B%5C%5D%5E%60%7B%7C%7D%7F%FF/x", "Mon, 9 Mar 2026 07:05:03 GMT", "4qMiSjYaExrmHc5Hvl+8jqS4rN0="},
    };
    TS3Manager Manager(cAccessKey, cSecretKey);
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.Resource);
        std::string Resource = S3Resource(c.Bucket, c.Key);
        std::string DateText = S3DateText(c.When);
        EXPECT_EQ(Resource, c.Resource);
        EXPECT_EQ(DateText, c.DateText);
        EXPECT_EQ(Manager.GetRESTAuthenticationHeader(c.Verb, cS3ContentType, c.CustomHeader, Resource, DateText),
                  std::string("Authorization: AWS ") + cAccessKey + ":" + c.Signature);
    }
    // Another secret signs differently.
    TS3Manager Other(cAccessKey, "another secret");
    EXPECT_NE(
        Other.GetRESTAuthenticationHeader("GET", cS3ContentType, "", "/bucket", "Sun, 6 Dec 2026 08:04:05 GMT"),
        Manager.GetRESTAuthenticationHeader("GET", cS3ContentType, "", "/bucket", "Sun, 6 Dec 2026 08:04:05 GMT"));
}

// Makes a German locale for the process when the system has none, in a folder of its own.
bool UseGermanLocale(const std::filesystem::path& Folder) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
        return true;
    std::filesystem::create_directories(Folder);
    std::string Command = "localedef -i de_DE -f UTF-8 '" + (Folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(Command.c_str()) != 0)
        return false;
    setenv("LOCPATH", Folder.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(S3Signature, DateTextIsEnglishUnderAGermanLocale) {
    std::filesystem::path Folder = std::filesystem::temp_directory_path() / ("s3-locale-" + std::to_string(getpid()));
    bool German = UseGermanLocale(Folder);
    std::string Text = S3DateText(UTC(2026, 3, 1, 9, 8, 7));
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    std::filesystem::remove_all(Folder);
    if (!German)
        GTEST_SKIP() << "no German locale and localedef cannot make one";
    EXPECT_EQ(Text, "Sun, 1 Mar 2026 09:08:07 GMT");
}

// A fixed UTC time for the request dates.
TDateTime FixedUTC() { return 46000.5; }

struct S3Client : ::testing::Test {
    THttpClientSettings Saved = GetHttpClientSettings();
    TUTCTimeSource SavedClock = SetUTCTimeSource(&FixedUTC);
    void TearDown() override {
        SetHttpClientSettings(Saved);
        SetUTCTimeSource(SavedClock);
    }
    static std::string Listing(const std::string& Contents, const std::string& Truncated = "false") {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ListBucketResult "
               "xmlns=\"http://doc.s3.amazonaws.com/2006-03-01/\"><Name>b</Name><IsTruncated>" +
               Truncated + "</IsTruncated>" + Contents + "</ListBucketResult>";
    }
    static std::string Object(const std::string& Key, const std::string& Size = "5") {
        return "<Contents><Key>" + Key +
               "</Key><LastModified>2026-12-13T16:30:05.000Z</LastModified><ETag>&quot;"
               "x&quot;</ETag><Size>" +
               Size + "</Size></Contents>";
    }
};

TEST_F(S3Client, RequestsCarryTheSignedHeadersInOrder) {
    TLoopbackHttpServer Server([](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, ""); });
    TS3Manager Manager(cAccessKey, cSecretKey, Server.Url("/"));
    TS3Result Result;
    std::istringstream Bytes("hello");
    ASSERT_TRUE(Manager.PutObject("b", "k/x.txt", Result, "", "public-read", Bytes)) << Result.ErrorMessage;
    TReceivedRequest Put = Server.Requests().back();
    std::string Date = S3DateText(FixedUTC());
    std::string Expected =
        "Content-Type: binary/octet-stream\r\nDate: " + Date + "\r\nx-amz-acl:public-read\r\n" +
        Manager.GetRESTAuthenticationHeader("PUT", cS3ContentType, "x-amz-acl:public-read", "/b/k/x.txt", Date) +
        "\r\n";
    EXPECT_EQ(Put.Head.rfind("PUT /b/k/x.txt HTTP/1.1\r\n", 0), 0u) << Put.Head;
    EXPECT_NE(Put.Head.find(Expected), std::string::npos) << Put.Head;
    EXPECT_EQ(Put.Body, "hello");

    // GET and DELETE send and sign the content type too.
    ASSERT_TRUE(Manager.DeleteObject("b", "k/x.txt", Result));
    TReceivedRequest Delete = Server.Requests().back();
    EXPECT_EQ(Delete.Head.rfind("DELETE /b/k/x.txt HTTP/1.1\r\n", 0), 0u) << Delete.Head;
    EXPECT_TRUE(Delete.HasHeaderLine("Content-Type: binary/octet-stream"));
    EXPECT_TRUE(
        Delete.HasHeaderLine(Manager.GetRESTAuthenticationHeader("DELETE", cS3ContentType, "", "/b/k/x.txt", Date)));
    EXPECT_EQ(Delete.Head.find(cSecretKey), std::string::npos);
}

TEST_F(S3Client, ListingQueryIsEncodedAndContinuedFromTheLastKey) {
    TLoopbackHttpServer Server([](const TReceivedRequest& r) {
        if (r.Head.find("marker=") == std::string::npos)
            return TLoopbackHttpServer::Reply(200, Listing(Object("a&b+c/1") + Object("a&b+c/2"), "true"));
        return TLoopbackHttpServer::Reply(200, Listing(Object("a&b+c/3", "2147483648")));
    });
    TS3Manager Manager(cAccessKey, cSecretKey, Server.Url());
    TS3ObjectList Objects;
    TS3Result Result;
    ASSERT_TRUE(Manager.ListBucket("b", Objects, 2, "", "a&b+c/", Result)) << Result.ErrorMessage;
    ASSERT_EQ(Objects.size(), 3u);
    EXPECT_EQ(Objects[2].Key, "a&b+c/3");
    EXPECT_EQ(Objects[2].Size, 2147483648);
    EXPECT_EQ(Objects[0].Size, 5);
    EXPECT_EQ(Objects[0].Date, UTC(2026, 12, 13, 16, 30, 5));
    auto Requests = Server.Requests();
    ASSERT_EQ(Requests.size(), 2u);
    EXPECT_EQ(Requests[0].Head.rfind("GET /b?prefix=a%26b%2Bc%2F&max-keys=2 HTTP/1.1\r\n", 0), 0u) << Requests[0].Head;
    EXPECT_EQ(Requests[1].Head.rfind("GET /b?prefix=a%26b%2Bc%2F&max-keys=2&marker=a%26b%2Bc%2F2 HTTP/1.1\r\n", 0), 0u)
        << Requests[1].Head;
    // The resource signed is the bucket's, without the query.
    std::string Date = S3DateText(FixedUTC());
    EXPECT_TRUE(Requests[1].HasHeaderLine(Manager.GetRESTAuthenticationHeader("GET", cS3ContentType, "", "/b", Date)));

    // One page when the caller continues itself.
    Objects.clear();
    std::string Next;
    ASSERT_TRUE(Manager.ListBucket("b", Objects, 0, "", "", Result, &Next));
    EXPECT_EQ(Objects.size(), 2u);
    EXPECT_EQ(Next, "a&b+c/2");
    EXPECT_EQ(Server.Requests().back().Head.rfind("GET /b HTTP/1.1\r\n", 0), 0u);
}

TEST_F(S3Client, RepliesThatAreNoListingFail) {
    const std::string Bodies[] = {
        "not xml at all",
        Listing(Object("a")).substr(0, 150),
        "<?xml version=\"1.0\"?><Error><Code>X</Code></Error>",
        Listing(Object("a", "five")),
        Listing(Object("a", "")),
        Listing(Object("a", "-1")),
        Listing("", "true"),
        "",
    };
    for (const auto& Body : Bodies) {
        SCOPED_TRACE(Body);
        TLoopbackHttpServer Server([&Body](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, Body); });
        TS3Manager Manager(cAccessKey, cSecretKey, Server.Url());
        TS3ObjectList Objects;
        TS3Result Result;
        EXPECT_FALSE(Manager.ListBucket("b", Objects, 0, "", "", Result));
        EXPECT_FALSE(Result.Success);
        EXPECT_EQ(Result.ErrorCode, 0);
        EXPECT_FALSE(Result.ErrorMessage.empty());
    }
}

TEST_F(S3Client, StatusLinesAndChecksums) {
    std::string ETag;
    int Code = 200;
    TLoopbackHttpServer Server([&](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(Code, "", ETag.empty() ? "" : "ETag: " + ETag + "\r\n");
    });
    TS3Manager Manager(cAccessKey, cSecretKey, Server.Url());
    struct TCase {
        std::string ETag, Checksum;
        bool Success;
    };
    const TCase Cases[] = {
        {"\"5d41402abc4b2a76b9719d911017c592\"", "5d41402abc4b2a76b9719d911017c592", true},
        {"5d41402abc4b2a76b9719d911017c592", "5d41402abc4b2a76b9719d911017c592", true},
        {"\"5d41402abc4b2a76b9719d911017c592\"", "00000000000000000000000000000000", false},
        {"\"\"5d41402abc4b2a76b9719d911017c592\"\"", "5d41402abc4b2a76b9719d911017c592", false},
        {"", "5d41402abc4b2a76b9719d911017c592", false},
        {"\"", "\"", true},
        {"", "", true},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.ETag + " " + c.Checksum);
        ETag = c.ETag;
        TS3Result Result;
        std::istringstream Bytes("hello");
        EXPECT_EQ(Manager.PutObject("b", "k", Result, c.Checksum, "", Bytes), c.Success);
        EXPECT_EQ(Result.ErrorMessage, c.Success ? "" : "Checksum check error");
        EXPECT_EQ(Result.ErrorCode, 0);
    }
    Code = 403;
    TS3Result Result;
    EXPECT_FALSE(Manager.DeleteObject("b", "k", Result));
    EXPECT_EQ(Result.ErrorCode, 403);
    EXPECT_EQ(Result.ErrorMessage, "HTTP/1.1 403 Status 403");
    TS3ObjectList Objects;
    EXPECT_FALSE(Manager.ListBucket("b", Objects, 0, "", "", Result));
    EXPECT_EQ(Result.ErrorCode, 403);
}

TEST_F(S3Client, FailuresWithoutAnswerCarryCodeZero) {
    int Port;
    {
        TLoopbackHttpServer Closed([](const TReceivedRequest&) { return std::string(); });
        Port = Closed.Port();
    }
    TS3Manager Manager(cAccessKey, cSecretKey, "http://127.0.0.1:" + std::to_string(Port) + "/");
    TS3Result Result;
    EXPECT_FALSE(Manager.DeleteObject("b", "k", Result));
    EXPECT_EQ(Result.ErrorCode, 0);
    EXPECT_FALSE(Result.ErrorMessage.empty());
    EXPECT_EQ(Result.ErrorMessage.find(cSecretKey), std::string::npos);
    EXPECT_FALSE(Manager.PutObject("b", "k", Result, "", "", std::string("/nonexistent/file")));
    EXPECT_EQ(Result.ErrorMessage, "Cannot open file \"/nonexistent/file\"");
    // A header line break in a key would split the request: nothing is sent.
    TS3Manager Broken("key\r\nX-Injected: 1", cSecretKey, "http://127.0.0.1:" + std::to_string(Port));
    EXPECT_FALSE(Broken.DeleteObject("b", "k", Result));
    EXPECT_EQ(Result.ErrorCode, 0);
}

} // namespace
} // namespace ombrel
