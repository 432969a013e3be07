// The S3 client and storage against s3rver on loopback (scripts/services start): objects go up
// from files and streams, are listed over several pages, fetched through pre-signed addresses
// and cleared. s3rver leaves the date out of the text it checks header signatures against, so
// those requests go to its lax server, which still refuses an unknown access key; the
// pre-signed addresses go to the strict one. Skipped, with the reason, without s3rver.
#include "ActionFailure.h"

#include <ombrel/api/_jrv_FileStorage_S3.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/server/HttpClient.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_S3.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using test::ActionFailure;

// What scripts/services wrote of the peer; Why says what is missing.
struct TPeer {
    // The order matters: Find fills these by position. An empty Why means the peer can be used.
    std::string Strict, Lax, AccessKey, SecretKey, Bucket, Why;

    // Reads the service's settings file, then asks both servers for an answer. Every failure ends
    // up as a text in Why rather than an exception, so the tests can skip with it.
    static TPeer Find() {
        const char* Dir = std::getenv("OMBREL_SERVICES_DIR");
        // A variable that is unset or set to an empty string falls back to the folder compiled in.
        std::string File = std::string(Dir != nullptr && *Dir != '\0' ? Dir : OMBREL_API_SERVICES_DIR) + "/s3rver.env";
        std::ifstream In(File);
        // A missing file yields an empty text here; the check on the two endpoints below then
        // reports it.
        std::string Text((std::istreambuf_iterator<char>(In)), {});
        // The file holds bare name=value lines, so a section header is put in front for the INI
        // reader.
        TIniText Env = TIniText::Parse("[env]\n" + Text);
        TPeer Peer{Env.ReadString("env", "S3RVER_ENDPOINT", ""),   Env.ReadString("env", "S3RVER_LAX_ENDPOINT", ""),
                   Env.ReadString("env", "S3RVER_ACCESS_KEY", ""), Env.ReadString("env", "S3RVER_SECRET_KEY", ""),
                   Env.ReadString("env", "S3RVER_BUCKET", ""),     ""};
        if (Peer.Strict.empty() || Peer.Lax.empty()) {
            Peer.Why = "s3rver is not running (no " + File + "); start it with scripts/services start";
            return Peer;
        }
        // Only an exception counts as no answer. The status of the reply isn't looked at, so a
        // refusal still shows that the server is up.
        try {
            HttpSendRequest("GET", Peer.Strict + "/", {}, std::string_view());
            HttpSendRequest("GET", Peer.Lax + "/", {}, std::string_view());
        } catch (const std::exception& E) {
            Peer.Why = std::string("s3rver is not answering: ") + E.what();
        }
        return Peer;
    }
};

// Gives each test its own key prefix in the shared bucket and its own local folder, so tests and
// parallel runs don't see each other's objects. Objects left on the server aren't removed by
// TearDown; the tests that clean up do so themselves.
class S3Peer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Peer.Why.empty())
            GTEST_SKIP() << Peer.Why;
        // The process id keeps parallel runs apart, the counter the tests within one process.
        static std::atomic<int> Counter{0};
        Prefix = "t" + std::to_string(getpid()) + "-" + std::to_string(Counter++);
        Local = fs::temp_directory_path() / ("ombrel-s3peer-" + Prefix);
        fs::create_directories(Local);
    }
    // Runs after a skipped SetUp too, when Local is still empty. The error code overload keeps a
    // failed removal from throwing.
    void TearDown() override {
        // Puts the system clock back even if a test ended while the hour-old one was set.
        SetUTCTimeSource(nullptr);
        std::error_code Error;
        fs::remove_all(Local, Error);
    }
    void WriteLocal(const std::string& Name, const std::string& Text) const {
        fs::create_directories((Local / Name).parent_path());
        std::ofstream(Local / Name, std::ios::binary) << Text;
    }
    // Settings of a storage on Endpoint under this test's key prefix.
    std::string Settings(const std::string& Endpoint, const std::string& AccessKey,
                         const std::string& SecretKey) const {
        return "[FileStorage]\nFileStorageType=S3\nPublicKey=" + AccessKey + "\nPrivateKey=" + SecretKey +
               "\nBucket=" + Peer.Bucket + "\nKeyPrefix=" + Prefix + "\nEndpoint=" + Endpoint + "\n";
    }
    void Configure(TFileStorage_S3& Storage, const std::string& Endpoint) const {
        Storage.ImportFromIni(TIniText::Parse(Settings(Endpoint, Peer.AccessKey, Peer.SecretKey)), "FileStorage");
    }
    // Lists the full keys, prefix included, that begin with Under. It goes to the lax server
    // whichever endpoint the test's storage uses, because listing signs its headers.
    std::vector<std::string> Keys(const std::string& Under) const {
        TS3Manager Manager(Peer.AccessKey, Peer.SecretKey, Peer.Lax);
        TS3ObjectList Objects;
        TS3Result Result;
        EXPECT_TRUE(Manager.ListBucket(Peer.Bucket, Objects, 0, "", Under, Result)) << Result.ErrorMessage;
        std::vector<std::string> Names;
        for (const auto& o : Objects)
            Names.push_back(o.Key);
        return Names;
    }

    // Looked up once, while the program starts, and shared by the tests, so the services must be
    // running before then.
    static inline TPeer Peer = TPeer::Find();
    std::string Prefix;
    fs::path Local;
};

TEST_F(S3Peer, ObjectsGoUpAreListedOverPagesAndAreDeleted) {
    TS3Manager Manager(Peer.AccessKey, Peer.SecretKey, Peer.Lax);
    WriteLocal("hello.txt", "hello");
    TS3Result Result;
    const std::string File = (Local / "hello.txt").string();
    // The checksum passed here agrees with the file's content; the one in the next call doesn't.
    EXPECT_TRUE(Manager.PutObject(Peer.Bucket, Prefix + "/f.txt", Result, "5d41402abc4b2a76b9719d911017c592", "", File))
        << Result.ErrorMessage;
    EXPECT_FALSE(
        Manager.PutObject(Peer.Bucket, Prefix + "/g.txt", Result, "00000000000000000000000000000000", "", File));
    EXPECT_EQ(Result.ErrorMessage, "Checksum check error");
    // ErrorCode carries the HTTP status when the server refuses, as with the 403 further down.
    // This failure has none.
    EXPECT_EQ(Result.ErrorCode, 0);
    // The length is given because of the zero byte in the middle: 6 + 1 + 5 = 12.
    std::istringstream Stream(std::string("stream\0bytes", 12));
    EXPECT_TRUE(Manager.PutObject(Peer.Bucket, Prefix + "/s.bin", Result, "", "private", Stream))
        << Result.ErrorMessage;
    for (int i = 0; i < 4; ++i) {
        std::istringstream Small(std::to_string(i));
        ASSERT_TRUE(Manager.PutObject(Peer.Bucket, Prefix + "/many/" + std::to_string(i), Result, "", "", Small));
    }

    TS3ObjectList Objects;
    // The 2 is the page size, not a limit: the 7 objects arrive in pages of 2, 2, 2 and 1 and are
    // gathered into one list.
    ASSERT_TRUE(Manager.ListBucket(Peer.Bucket, Objects, 2, "", Prefix + "/", Result)) << Result.ErrorMessage;
    // f.txt, g.txt, four under many/ and s.bin make 7. The upload that failed its checksum is
    // counted because its object is stored all the same, and a caller has to delete it, as is done
    // below.
    ASSERT_EQ(Objects.size(), 7u);
    EXPECT_EQ(Objects[0].Key, Prefix + "/f.txt");
    EXPECT_EQ(Objects[0].Size, 5);
    // Dates count in days, so 1.0 / 24 is one hour. The wide margin allows for clock differences.
    EXPECT_GT(Objects[0].Date, UTCNow() - 1.0 / 24);
    // Keys come sorted, so s.bin follows the "many/" keys and stands last.
    EXPECT_EQ(Objects[6].Key, Prefix + "/s.bin");
    EXPECT_EQ(Objects[6].Size, 12);
    // Emptied so that the next count covers that listing alone: 4 objects at 3 to a page need a
    // second page.
    Objects.clear();
    ASSERT_TRUE(Manager.ListBucket(Peer.Bucket, Objects, 3, "", Prefix + "/many/", Result));
    EXPECT_EQ(Objects.size(), 4u);

    EXPECT_TRUE(Manager.DeleteObject(Peer.Bucket, Prefix + "/g.txt", Result)) << Result.ErrorMessage;
    EXPECT_EQ(Keys(Prefix + "/g"), std::vector<std::string>{});

    // An unknown access key is refused even by the lax server.
    TS3Manager Stranger("NOBODY", Peer.SecretKey, Peer.Lax);
    EXPECT_FALSE(Stranger.DeleteObject(Peer.Bucket, Prefix + "/f.txt", Result));
    EXPECT_EQ(Result.ErrorCode, 403);
    // The refused delete must leave the object in place.
    EXPECT_EQ(Keys(Prefix + "/f.txt"), std::vector<std::string>{Prefix + "/f.txt"});
}

TEST_F(S3Peer, StorageUploadsAndClearsOverSeveralPages) {
    TFileStorage_S3 Storage;
    Configure(Storage, Peer.Lax);
    EXPECT_EQ(ActionFailure([&] { Storage.Initialize(); }), std::nullopt);
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), std::nullopt);

    WriteLocal("tree/a.txt", "a");
    WriteLocal("tree/sub/b.txt", "b");
    WriteLocal("tree/sub/deeper/c.txt", "c");
    WriteLocal("tree/sub/deeper/d.txt", "d");
    WriteLocal("tree/e.txt", "e");
    // Only files become objects, so this folder leaves no key in the listing below.
    fs::create_directories(Local / "tree/empty");
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFolder("x", (Local / "tree").string()); }), std::nullopt);
    // "xy" begins with "x": clearing the folder x must match "x/" and not the bare letters, or
    // this file would go too.
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("xy/keep.txt", (Local / "tree/a.txt").string()); }), std::nullopt);
    EXPECT_EQ(Keys(Prefix + "/"), (std::vector<std::string>{Prefix + "/x/a.txt", Prefix + "/x/e.txt",
                                                            Prefix + "/x/sub/b.txt", Prefix + "/x/sub/deeper/c.txt",
                                                            Prefix + "/x/sub/deeper/d.txt", Prefix + "/xy/keep.txt"}));

    // Five objects lie under x, so clearing has to get through pages of 2, 2 and 1 while it
    // deletes.
    Storage.ListPageSize = 2;
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("x"); }), std::nullopt);
    EXPECT_EQ(Keys(Prefix + "/"), std::vector<std::string>{Prefix + "/xy/keep.txt"});
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("xy"); }), std::nullopt);
    EXPECT_EQ(Keys(Prefix + "/"), std::vector<std::string>{});

    // Only the file's name is looked for, since the rest of the message isn't fixed here.
    const std::optional<std::string> Missing =
        ActionFailure([&] { Storage.UploadFile("z.txt", (Local / "missing.txt").string()); });
    ASSERT_TRUE(Missing.has_value());
    EXPECT_NE(Missing->find("missing.txt"), std::string::npos) << *Missing;

    TFileStorage_S3 Stranger;
    Stranger.ImportFromIni(TIniText::Parse(Settings(Peer.Lax, "NOBODY", Peer.SecretKey)), "FileStorage");
    const std::optional<std::string> Refused = ActionFailure([&] { Stranger.TestConnection(); });
    ASSERT_TRUE(Refused.has_value());
    EXPECT_NE(Refused->find("403"), std::string::npos) << *Refused;
}

// Reads the system clock directly, not through the replaceable source, because this function is
// installed as that source.
TDateTime AnHourAgo() { return SystemUTCNow() - 1.0 / 24; }

TEST_F(S3Peer, PreSignedAddressesAreCheckedByTheStrictServer) {
    // s3rver takes an unsigned put.
    const std::string Key = Prefix + "/docs/part-1.pdf";
    // Uploaded by a plain request, since the storage signs its uploads in the headers and the
    // strict server would refuse them.
    THttpReply Put = HttpSendRequest("PUT", Peer.Strict + "/" + Peer.Bucket + "/" + Key,
                                     {"Content-Type: binary/octet-stream"}, "%PDF bytes");
    ASSERT_EQ(Put.Code, 200) << Put.Body;

    TFileStorage_S3 Storage;
    Configure(Storage, Peer.Strict);
    const std::string Url = Storage.GetFileDownloadURL("docs/part-1.pdf", "");
    THttpReply Got = HttpSendRequest("GET", Url, {}, std::string_view());
    EXPECT_EQ(Got.Code, 200) << Got.Body;
    EXPECT_EQ(Got.Body, "%PDF bytes");

    // One character of the signature changed.
    std::string Changed = Url;
    // "&Signature=" is 11 characters long, so At is the first character of the signature. Picking
    // 'B' for an 'A' and 'A' for anything else makes sure that it changes.
    std::size_t At = Changed.find("&Signature=") + 11;
    Changed[At] = Changed[At] == 'A' ? 'B' : 'A';
    EXPECT_EQ(HttpSendRequest("GET", Changed, {}, std::string_view()).Code, 403);

    // Signing happens locally, so a wrong secret still produces an address. The server refuses it
    // only when it is fetched.
    TFileStorage_S3 WrongSecret;
    WrongSecret.ImportFromIni(TIniText::Parse(Settings(Peer.Strict, Peer.AccessKey, "not-the-secret")), "FileStorage");
    EXPECT_EQ(
        HttpSendRequest("GET", WrongSecret.GetFileDownloadURL("docs/part-1.pdf", ""), {}, std::string_view()).Code,
        403);

    // The address is made as if an hour ago and has run out by the real time. The clock is put
    // back before the request, so only the address is old.
    SetUTCTimeSource(&AnHourAgo);
    const std::string Expired = Storage.GetFileDownloadURL("docs/part-1.pdf", "");
    SetUTCTimeSource(nullptr);
    EXPECT_EQ(HttpSendRequest("GET", Expired, {}, std::string_view()).Code, 403);

    TS3Manager Manager(Peer.AccessKey, Peer.SecretKey, Peer.Lax);
    TS3Result Result;
    EXPECT_TRUE(Manager.DeleteObject(Peer.Bucket, Key, Result));
}

} // namespace
} // namespace ombrel
