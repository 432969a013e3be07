// The connection manager with the built-in kinds against the MariaDB server of
// scripts/services; skipped with the reason when it is absent.
#include "MariaDbServer.h"
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/api/_jrv_ConnectionManager.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Runs the connection manager against a live MariaDB server whose address and login come from the
// base fixture. SetUp prepares the root folder and starts the data layer; each test then writes a
// configuration with a right or wrong password and loads through a new manager.
struct ConnectionManagerMariaDb : test::MariaDbTest {
    TTestRoot Root;

    void SetUp() override {
        test::MariaDbTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the rest
        // of the set-up would still run with no server to use.
        if (IsSkipped())
            return;
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteFile("root/Ombrel.Ypk", Root.Archive.Bytes());
        setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
        InitializeDataLayer();
        XApp().Run();
    }
    void TearDown() override { FinalizeDataLayer(); }
    // Only the password varies; location, user and database are taken from the server, so a failed
    // load in these tests points to the password.
    void WriteConfig(const std::string& Password) const {
        Root.WriteFile("LocalOrrin.ini", "[DataSource]\nDataSourceType=mysql\nDBLocation=" + Server->Location() +
                                             "\nUser=" + Server->User() + "\nPassword=" + Password +
                                             "\nDatabaseName=" + Server->Database() + "\n");
    }
};

TEST_F(ConnectionManagerMariaDb, LoadsTheConfiguredServer) {
    WriteConfig(Server->Password());
    TConnectionManager Manager(BuiltInDataProviderKinds());
    std::string Error;
    ASSERT_TRUE(Manager.CheckConnection(Error)) << Error;
    // The kind was written as "mysql" in lower case, and both the source and its connection report
    // dkMySQL.
    EXPECT_EQ(Manager.DataSource()->DatabaseKind(), TDatabaseKind::dkMySQL);
    EXPECT_EQ(Manager.DataSource()->CreateConnection()->DatabaseKind(), TDatabaseKind::dkMySQL);
    EXPECT_EQ(Root.Capture->Text().find(Server->Password()), std::string::npos);
}

TEST_F(ConnectionManagerMariaDb, AWrongPasswordFailsWithTheServersTextAndIsNotLogged) {
    WriteConfig("not-the-password");
    TConnectionManager Manager(BuiltInDataProviderKinds());
    std::string Error;
    EXPECT_FALSE(Manager.CheckConnection(Error));
    EXPECT_EQ(Error, cInvalidDataSourceMessage);
    // One copy of the log serves the three checks: the prefix and the server's own refusal must be
    // there, the password that was tried must not.
    const std::string Log = Root.Capture->Text();
    EXPECT_NE(Log.find("Data source connection failed: "), std::string::npos) << Log;
    EXPECT_NE(Log.find("Access denied"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("not-the-password"), std::string::npos) << Log;

    // Mended settings are read on the next call.
    WriteConfig(Server->Password());
    EXPECT_TRUE(Manager.CheckConnection(Error)) << Error;
}

} // namespace
} // namespace ombrel
