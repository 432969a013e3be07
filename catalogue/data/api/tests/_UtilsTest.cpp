// Moving the log and cache folders under a data folder, and the private folder below the
// application's resources.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/XApp.h>
#include <ombrel/api/_Utils.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// A fresh root directory, catalogue and application object per test.
class DataFolders : public ::testing::Test {
protected:
    void SetUp() override {
        // The process ID in the name keeps test processes that run at the same time apart.
        Root = fs::temp_directory_path() / ("ombrel-api-data-" + std::to_string(::getpid()));
        fs::remove_all(Root);
        fs::create_directories(Root / "root");
        ::setenv("OMBREL_ROOT_DIRECTORY", (Root / "root").c_str(), 1);
        // Both globals are dropped after the variable is set, so that the next use builds them on
        // the new root instead of keeping the folders of an earlier test.
        FreeXApp();
        FreeCatalog();
    }
    void TearDown() override {
        // The objects go before the directory they point into is removed.
        FreeXApp();
        FreeCatalog();
        fs::remove_all(Root);
    }
    fs::path Root;
};

TEST_F(DataFolders, LogAndCacheFoldersMoveUnderTheRootAndAreCreated) {
    const std::string Before = Catalog().GetProperty_LogDirectory();
    // An empty folder name changes nothing; the log directory stays as it was.
    SetCustomLogAndCacheDirectory("");
    EXPECT_EQ(Catalog().GetProperty_LogDirectory(), Before);

    // One path without and one with a trailing slash: both must give exactly one slash before logs
    // and cache. The second pass also shows that folders already moved can be moved again.
    for (const std::string& Data : {(Root / "data").string(), (Root / "data2/").string()}) {
        SCOPED_TRACE(Data);
        SetCustomLogAndCacheDirectory(Data);
        const std::string Base = Data.ends_with('/') ? Data : Data + "/";
        EXPECT_EQ(Catalog().GetProperty_LogDirectory(), Base + "logs/" + TXApp::GetProperty_ApplicationName() + "/");
        EXPECT_EQ(XApp().CacheFolder, Base + "cache/");
        EXPECT_TRUE(fs::is_directory(Base + "logs/" + TXApp::GetProperty_ApplicationName()));
        EXPECT_TRUE(fs::is_directory(Base + "cache"));
        // An application named X would get cache/_XCache here, below the folder just set.
        EXPECT_EQ(XApp().GetYarquenCacheFolder(), Base + "cache/_" + TXApp::GetProperty_ApplicationName() + "Cache");
    }
}

TEST_F(DataFolders, PrivateFolderIsBelowTheResources) {
    EXPECT_EQ(GetPrivateFolder(), XApp().GetYarquenResourceFolder() + "/Private");
    // Shows that the resources lie in this test's root, not in one left from an earlier test.
    EXPECT_TRUE(GetPrivateFolder().starts_with((Root / "root").string()));
}

} // namespace
} // namespace ombrel
