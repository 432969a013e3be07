// The connection manager of this build makes the file storage that LocalOrrin.ini names, with
// its settings, and keeps it only when its test passes.
#include "LoopbackHttpServer.h"
#include "ServerTestSupport.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_FileStorage_FileSystem.h>
#include <ombrel/api/_jrv_FileStorage_S3.h>

namespace ombrel {
namespace {

using testing::TLoopbackHttpServer;
using testing::TReceivedRequest;
using testing::TTestRoot;

// Writes a [FileStorage] section into LocalOrrin.ini, builds a new connection manager on it and
// checks which storage the manager holds and what reached the log. The fixture first sets up a
// catalogue root and starts the application on it. The settings must be on disk before the manager
// that is to use them is made. S3 is played by a loopback HTTP server, so the request it receives
// can be compared as text.
struct FileStorageKinds : ::testing::Test {
    TTestRoot Root;

    void SetUp() override {
        // The record has to be in the archive before its bytes are written out, and the root
        // variable has to be set before the application runs.
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteFile("root/Ombrel.Ypk", Root.Archive.Bytes());
        setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
        XApp().Run();
    }
    // Replaces the whole file, so no key of an earlier section remains. The temporary stream
    // closes at the end of the statement, so the next manager finds the full text.
    void WriteConfig(const std::string& Text) const { std::ofstream(Root.Dir / "LocalOrrin.ini") << Text; }
    // Searches all that was captured so far in the test, not just the latest manager's lines.
    bool Logged(const std::string& Text) const { return Root.Capture->Text().find(Text) != std::string::npos; }
};

TEST_F(FileStorageKinds, FileSystemStorageFromTheConfiguration) {
    // The folder must exist before the storage is tested. The relative RootFolder is resolved
    // against the catalogue root.
    std::filesystem::create_directories(Root.Dir / "root/Store");
    WriteConfig("[FileStorage]\nFileStorageType=filesystem\nRootFolder=Store\n");
    TConnectionManager Manager(BuiltInDataProviderKinds());
    Manager.TestConnection();
    auto Storage = std::dynamic_pointer_cast<TFileStorage_FileSystem>(Manager.GetFileStorage());
    ASSERT_NE(Storage, nullptr);
    EXPECT_EQ(Storage->RootFullPath(), (Root.Dir / "root/Store").string());

    // A root folder that does not exist fails the test: nothing is kept.
    WriteConfig("[FileStorage]\nFileStorageType=FileSystem\nRootFolder=Missing\n");
    TConnectionManager Missing(BuiltInDataProviderKinds());
    EXPECT_EQ(Missing.FileStorage(), nullptr);
    EXPECT_TRUE(Logged("File storage connection failed: File storage folder does not exist."));
}

TEST_F(FileStorageKinds, S3StorageFromTheConfigurationIsTestedAndSavedBack) {
    // An empty, untruncated listing is answer enough for the storage's connection test to pass.
    TLoopbackHttpServer Server([](const TReceivedRequest&) {
        return TLoopbackHttpServer::Reply(200, "<ListBucketResult><IsTruncated>false</IsTruncated></ListBucketResult>");
    });
    // The endpoint is the running server's own URL, so the server has to be made first.
    const std::string Settings =
        "[FileStorage]\nFileStorageType=S3\nPublicKey=AK\nPrivateKey=the-s3cret\nBucket=parts\n"
        "KeyPrefix=files\nEndpoint=" +
        Server.Url("") + "\n";
    WriteConfig(Settings);
    TConnectionManager Manager(BuiltInDataProviderKinds());
    auto Storage = std::dynamic_pointer_cast<TFileStorage_S3>(Manager.FileStorage());
    ASSERT_NE(Storage, nullptr);
    ASSERT_EQ(Server.Requests().size(), 1u);
    // With position 0, rfind is a test for a prefix. The bucket appears in the path and KeyPrefix
    // as the listing's prefix.
    EXPECT_EQ(Server.Requests()[0].Head.rfind("GET /parts?prefix=files HTTP/1.1\r\n", 0), 0u);

    // Saved and read again, the settings are the same.
    Manager.SaveConfig();
    const TIniText Saved = TIniText::Load((Root.Dir / "LocalOrrin.ini").string());
    EXPECT_EQ(Saved.ReadString("FileStorage", "FileStorageType", ""), "S3");
    EXPECT_EQ(Saved.ReadString("FileStorage", "PrivateKey", ""), "the-s3cret");
    EXPECT_EQ(Saved.ReadString("FileStorage", "Endpoint", ""), Server.Url(""));
    // Reads the saved file without a manager, so the comparison rests on the stored settings
    // alone.
    TFileStorage_S3 Reloaded;
    Reloaded.ImportFromIni(Saved, "FileStorage");
    const std::string A = Storage->GetFileDownloadURL("p.pdf", "");
    const std::string B = Reloaded.GetFileDownloadURL("p.pdf", "");
    // The expiry depends on when each URL is made, so the two are compared up to that parameter.
    EXPECT_EQ(A.substr(0, A.find("&Expires")), B.substr(0, B.find("&Expires")));
    EXPECT_EQ(A.rfind(Server.Url("/parts/files/p.pdf?AWSAccessKeyId=AK&Expires="), 0), 0u) << A;

    // Incomplete settings fail the test and are logged without the key.
    WriteConfig("[FileStorage]\nFileStorageType=S3\nPublicKey=AK\nPrivateKey=the-s3cret\n");
    // Bucket, KeyPrefix and Endpoint are absent from these settings, so the storage is dropped and
    // the getter returns null.
    TConnectionManager Incomplete(BuiltInDataProviderKinds());
    Incomplete.TestConnection();
    EXPECT_EQ(Incomplete.GetFileStorage(), nullptr);
    EXPECT_TRUE(Logged("File storage connection failed: Invalid connection to S3."));
    EXPECT_TRUE(Logged("---- Invalid file storage connection."));
    // The capture covers the whole test, so this also holds for the first manager and its save.
    EXPECT_FALSE(Logged("the-s3cret"));
}

} // namespace
} // namespace ombrel
