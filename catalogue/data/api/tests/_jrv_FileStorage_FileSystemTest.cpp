// The file storage on disk over a scratch catalogue root: settings, the default folder, uploads,
// clearing, download addresses, and repository paths that would leave the root.
#include "ActionFailure.h"
#include "ServerTestSupport.h"

#include <ombrel/api/_jrv_FileStorage_FileSystem.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {
namespace {

using test::ActionFailure;

namespace fs = std::filesystem;

// A constant clock, 6 December 2026 08:04:05 UTC, so that expiry times in download addresses can
// be computed exactly.
TDateTime FixedUTC() { return EncodeDate(2026, 12, 6) + EncodeTime(8, 4, 5, 0); }

// Gives each test a scratch catalogue root and the frozen clock, plus helpers to write and read
// files as raw bytes. Storages are made in the tests themselves, since several compare two of them
// or start without settings.
class FileSystemStorage : public ::testing::Test {
protected:
    // The time source is global and outlives the fixture, so the one found at the start is put
    // back.
    void TearDown() override { SetUTCTimeSource(SavedClock); }
    // Makes the parent folders first, so tests can name nested paths directly. The temporary
    // stream closes at the end of its statement, so the file is complete on return.
    static void Write(const fs::path& File, std::string_view Text) {
        fs::create_directories(File.parent_path());
        std::ofstream(File, std::ios::binary) << Text;
    }
    // A missing file reads as an empty string, so comparisons with expected text fail rather than
    // throw.
    static std::string Read(const fs::path& File) {
        std::ifstream In(File, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), {});
    }
    // A storage whose settings are the INI text's.
    static void Configure(TFileStorage_FileSystem& Storage, std::string_view Ini) {
        Storage.ImportFromIni(TIniText::Parse(Ini), "FileStorage");
    }

    testing::TTestRoot Root;
    // The initializer swaps the clock in while the fixture is built, before the test body runs,
    // and keeps the previous source.
    TUTCTimeSource SavedClock = SetUTCTimeSource(&FixedUTC);
};

TEST_F(FileSystemStorage, RootFolderSettingAndTest) {
    TFileStorage_FileSystem Storage;
    // ActionFailure gives the message of the failure, or nullopt when the action succeeds.
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), "File storage folder not specified.");

    Configure(Storage, "[FileStorage]\nFileStorageType=FileSystem\nRootFolder=Store/Files\n");
    EXPECT_EQ(Storage.RootFolder(), "Store/Files");
    // A relative folder is resolved against the catalogue root; the absolute one below is taken as
    // it is.
    EXPECT_EQ(Storage.RootFullPath(), (Root.Dir / "Store/Files").string());
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), "File storage folder does not exist.");
    fs::create_directories(Root.Dir / "Store/Files");
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), std::nullopt);

    const fs::path Absolute = Root.Dir / "elsewhere";
    Configure(Storage, "[FileStorage]\nRootFolder=" + Absolute.string() + "\n");
    EXPECT_EQ(Storage.RootFullPath(), Absolute.string());
    // The text has no FileStorage section, so the import clears the folder set just before. The
    // full path is then empty and doesn't fall back to the catalogue root.
    Configure(Storage, "[Other]\nRootFolder=x\n");
    EXPECT_EQ(Storage.RootFullPath(), "");
}

TEST_F(FileSystemStorage, InitializeMakesTheDefaultFolder) {
    TFileStorage_FileSystem Storage;
    EXPECT_EQ(ActionFailure([&] { Storage.Initialize(); }), std::nullopt);
    // Initialize stores the default it chose as the setting, and TestConnection then accepts it.
    EXPECT_EQ(Storage.RootFolder(), "Data/Files");
    EXPECT_TRUE(fs::is_directory(Root.Dir / "Data/Files"));
    EXPECT_EQ(ActionFailure([&] { Storage.TestConnection(); }), std::nullopt);

    // A file where the folder should be.
    Write(Root.Dir / "blocked", "x");
    TFileStorage_FileSystem Blocked;
    // A folder can't be made beneath a regular file, and the message names the full path.
    Blocked.SetRootFolder("blocked/Files");
    EXPECT_EQ(ActionFailure([&] { Blocked.Initialize(); }),
              "Failed to create folder " + (Root.Dir / "blocked/Files").string());
}

TEST_F(FileSystemStorage, UploadsAndClearing) {
    TFileStorage_FileSystem Storage;
    Storage.SetRootFolder("Files");
    Write(Root.Dir / "src/one.txt", "1");
    // The length is given because the text holds a zero byte: '2', zero, 't', 'w', 'o' make 5.
    // Without it the string would end after the '2'.
    Write(Root.Dir / "src/sub/two.bin", std::string("2\0two", 5));
    const std::string One = (Root.Dir / "src/one.txt").string();

    // The contents of src land directly in parts/p1, without a src level, and subfolders are kept.
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFolder("parts/p1", (Root.Dir / "src").string()); }), std::nullopt);
    EXPECT_EQ(Read(Root.Dir / "Files/parts/p1/one.txt"), "1");
    EXPECT_EQ(Read(Root.Dir / "Files/parts/p1/sub/two.bin"), std::string("2\0two", 5));

    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("parts/p2/doc.pdf", One); }), std::nullopt);
    Write(Root.Dir / "src/one.txt", "newer");
    // Uploading to a path already taken replaces the file.
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("parts/p2/doc.pdf", One); }), std::nullopt);
    EXPECT_EQ(Read(Root.Dir / "Files/parts/p2/doc.pdf"), "newer");

    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("parts/p3.pdf", (Root.Dir / "src/missing.txt").string()); }),
              "Failed to copy file.");
    // The parent "flat" is a regular file, so the failure comes from making the folder, with a
    // message different from the one for a missing source.
    Write(Root.Dir / "Files/flat", "a file, not a folder");
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("flat/x.pdf", One); }), "Failed to create directories");

    // An empty path fails without a message.
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("", One); }), "");
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFolder("", (Root.Dir / "src").string()); }), "");
    // An empty path must not be read as the storage folder itself, which would clear everything.
    // The result is an empty message, not the nullopt of success.
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder(""); }), "");

    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("parts/p1"); }), std::nullopt);
    EXPECT_FALSE(fs::exists(Root.Dir / "Files/parts/p1"));
    EXPECT_TRUE(fs::exists(Root.Dir / "Files/parts/p2/doc.pdf"));
    // Clearing a folder that doesn't exist counts as success.
    EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder("parts/never-made"); }), std::nullopt);
}

TEST_F(FileSystemStorage, PathsThatWouldLeaveTheRootAreRefused) {
    TFileStorage_FileSystem Storage;
    Storage.SetRootFolder("Files");
    Write(Root.Dir / "Files/in/f.txt", "in");
    // A real file outside the storage folder but inside the scratch root, so a path that got out
    // would have something to hit.
    Write(Root.Dir / "x/keep.txt", "keep");
    Write(Root.Dir / "src/one.txt", "1");
    const std::string Source = (Root.Dir / "src/one.txt").string();
    // All but ".." alone lead to x beside Files. For example, "in/../../x" goes from Files/in up
    // to Files, up to the root, then into x. The others try an absolute path behind a slash and an
    // empty segment between the dots.
    const std::string Paths[] = {"../x", "in/../../x", "..", "/" + (Root.Dir / "x").string(), "in/..//../x"};
    for (const auto& Path : Paths) {
        SCOPED_TRACE(Path);
        EXPECT_EQ(ActionFailure([&] { Storage.ClearFolder(Path); }), "Failed to clear folder.");
        EXPECT_EQ(ActionFailure([&] { Storage.UploadFile(Path + "/new.txt", Source); }), "Failed to copy file.");
        EXPECT_EQ(ActionFailure([&] { Storage.UploadFolder(Path, (Root.Dir / "src").string()); }),
                  "Failed to copy files.");
        // The refusal reads the same as for a missing file, although x/keep.txt does exist.
        EXPECT_EQ(ActionFailure([&] { Storage.GetFileDownloadURL(Path + "/keep.txt", "http://host"); }),
                  "File does not exist.");
    }
    // The messages alone don't prove that nothing happened, so the disk is checked for deleted and
    // added files.
    EXPECT_EQ(Read(Root.Dir / "x/keep.txt"), "keep");
    EXPECT_FALSE(fs::exists(Root.Dir / "x/new.txt"));
    EXPECT_FALSE(fs::exists(Root.Dir / "x/one.txt"));
    // A name that merely begins with two dots stays inside.
    EXPECT_EQ(ActionFailure([&] { Storage.UploadFile("in/..name", Source); }), std::nullopt);

    // Without a root no path resolves: nothing lands at the top of the file system.
    TFileStorage_FileSystem NoRoot;
    EXPECT_EQ(ActionFailure([&] { NoRoot.ClearFolder("x"); }), "Failed to clear folder.");
    EXPECT_EQ(ActionFailure([&] { NoRoot.UploadFile("tmp/ombrel-should-not-exist.txt", Source); }),
              "Failed to copy file.");
}

TEST_F(FileSystemStorage, DownloadAddresses) {
    TFileStorage_FileSystem Storage;
    Storage.SetRootFolder("Files");
    Write(Root.Dir / "Files/parts/a b/c.pdf", "pdf");
    const std::string Url = Storage.GetFileDownloadURL("parts/a b/c.pdf", "https://shop.example/dl");
    // An address is valid for 600 seconds from the clock's time, which stands still here.
    const std::string Expires = std::to_string(DateTimeToUnixTimestamp(FixedUTC()) + 600);
    // The space is encoded as %20 while the slashes of the path stay. The signature comes last, so
    // what follows Start is the signature alone.
    const std::string Start = "https://shop.example/dl/parts/a%20b/c.pdf?server=fs&expire=" + Expires + "&signature=";
    ASSERT_EQ(Url.rfind(Start, 0), 0u) << Url;
    std::string Signature = Url.substr(Start.size());
    // 28 Base64 characters ending in "=", strictly encoded.
    EXPECT_TRUE(Signature.ends_with("%3D")) << Signature;
    // In a query a raw "+" would be read as a space, so none of these may appear unencoded.
    EXPECT_EQ(Signature.find_first_of("+/="), std::string::npos);

    // The same object signs the same text alike; a new object has a new key.
    EXPECT_EQ(Storage.GetFileDownloadURL("parts/a b/c.pdf", "https://shop.example/dl/"), Url);
    // Same folder, path and clock as Storage, so only the key can make the addresses differ.
    TFileStorage_FileSystem Other;
    Other.SetRootFolder("Files");
    EXPECT_NE(Other.GetFileDownloadURL("parts/a b/c.pdf", "https://shop.example/dl"), Url);

    EXPECT_EQ(ActionFailure([&] { Storage.GetFileDownloadURL("parts/missing.pdf", "https://shop.example"); }),
              "File does not exist.");
    // "parts/a b" exists but is a folder; only files get an address.
    EXPECT_EQ(ActionFailure([&] { Storage.GetFileDownloadURL("parts/a b", "https://shop.example"); }),
              "File does not exist.");
}

} // namespace
} // namespace ombrel
