// The connection manager with the built-in kinds over an embedded Firebird database named by
// LocalOrrin.ini in a temporary root.
#include "FirebirdTestSupport.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/api/_jrv_ConnectionManager.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Runs the connection manager with the real Firebird provider. SetUp builds a root folder with its
// catalogue archive, points OMBREL_ROOT_DIRECTORY at it, then starts the data layer and the
// application. Each test writes its own configuration and makes its own manager, so no provider is
// carried from one test to the next.
struct ConnectionManagerFirebird : ::testing::Test {
    TTestRoot Root;

    void SetUp() override {
        test::UseTestLockFolder();
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteFile("root/Ombrel.Ypk", Root.Archive.Bytes());
        setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
        InitializeDataLayer();
        XApp().Run();
    }
    void TearDown() override {
        // Attachments are let go while the data layer is still up; the shut-down comes second.
        ReleaseFirebirdAttachments();
        FinalizeDataLayer();
    }
    // The file goes into Root.Dir, one level above the "root" folder that the environment variable
    // names.
    void WriteConfig(const std::string& Text) const { Root.WriteFile("LocalOrrin.ini", Text); }
};

// The database is created at root/db/catalog.fdb, so the load succeeds only if "db\catalog.fdb" is
// resolved against the root folder and its backslash taken as a separator.
TEST_F(ConnectionManagerFirebird, LoadsTheConfiguredEmbeddedDatabase) {
    std::filesystem::create_directories(Root.Dir / "root" / "db");
    CreateFirebirdDatabase((Root.Dir / "root" / "db" / "catalog.fdb").string());
    // Relative to the root, "\" as separator, the kind in lower case.
    WriteConfig("[DataSource]\r\nDataSourceType=firebird\r\nDatabaseFile=db\\catalog.fdb\r\nUser=SYSDBA\r\n"
                "Password=masterkey\r\n");
    TConnectionManager Manager(BuiltInDataProviderKinds());
    std::string Error;
    ASSERT_TRUE(Manager.CheckConnection(Error)) << Error;
    const auto Source = Manager.DataSource();
    EXPECT_EQ(Source->DatabaseKind(), TDatabaseKind::dkFirebird);
    const auto Connection = Source->CreateConnection();
    EXPECT_EQ(Connection->DatabaseKind(), TDatabaseKind::dkFirebird);
    // The same pointer again: a source that loaded is kept, not opened anew for each call.
    EXPECT_EQ(Manager.DataSource(), Source);
    EXPECT_EQ(Root.Capture->Text().find("masterkey"), std::string::npos);
}

TEST_F(ConnectionManagerFirebird, AMissingDatabaseFileIsRetriedOnEveryCall) {
    WriteConfig(
        "[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/missing.fdb\nUser=SYSDBA\nPassword=masterkey\n");
    // One manager serves both halves of the test, so the later success can't come from a fresh
    // object.
    TConnectionManager Manager(BuiltInDataProviderKinds());
    std::string Error;
    EXPECT_FALSE(Manager.CheckConnection(Error));
    // The caller gets the fixed message, while the cause goes to the log after its own prefix.
    EXPECT_EQ(Error, cInvalidDataSourceMessage);
    EXPECT_NE(Root.Capture->Text().find("Data source connection failed: "), std::string::npos) << Root.Capture->Text();

    std::filesystem::create_directories(Root.Dir / "root" / "db");
    // Only the database appears now; the configuration is unchanged. The next call succeeds
    // because the earlier failure wasn't remembered.
    CreateFirebirdDatabase((Root.Dir / "root" / "db" / "missing.fdb").string());
    EXPECT_TRUE(Manager.CheckConnection(Error)) << Error;
    EXPECT_EQ(Root.Capture->Text().find("masterkey"), std::string::npos);
}

} // namespace
} // namespace ombrel
