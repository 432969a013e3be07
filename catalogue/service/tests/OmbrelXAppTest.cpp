#include "OmbrelXApp.h"
#include "ServerTestSupport.h"

#include <ombrel/runtime/Log.h>
#include <ombrel/dbc/ZSqlLog.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/server/Catalog.h>
#include <ombrel/server/ServerSettings.h>
#include "_UpdateThread.h"
#include <ombrel/identity/_yrq_ISCache.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// A data source that passes its test and connects nowhere.
class TNoDataSource : public TDataSource_Abstract {
public:
    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkFirebird; }
    void ExportToIni(TIniText&, std::string_view) const override {}
    void ImportFromIni(const TIniText&, std::string_view) override {}
    std::unique_ptr<TDataConnection_Abstract> CreateConnection() const override {
        throw std::runtime_error("no database in this test");
    }
    void TestConnection() const override {}
    void Initialize() override {}
    std::string Upgrade(std::string_view) override { return ""; }
};

// The root's folder of its own, so that LocalOrrin.ini, one folder above, is the test's.
std::filesystem::path OwnConfigFolder(const TTestRoot& Root) {
    std::filesystem::create_directories(Root.Dir / "root");
    setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
    FreeCatalog();
    return Root.Dir;
}

// Without LocalOrrin.ini the start handler fails the start, naming the file, after fixing the
// logger's level.
TEST(OmbrelXApp, XAppStartWithoutItsConfigurationFailsNamingIt) {
    TTestRoot Root;
    const std::filesystem::path Folder = OwnConfigFolder(Root);
    Logger().SetLogLevel(llAll);
    OmbrelXApp App;
    App.SetEventHandler("OnStart", "XAppStart");
    try {
        App.OnStart(App);
        ADD_FAILURE() << "the start went on without LocalOrrin.ini";
    } catch (const EXAppStartupFailure& E) {
        EXPECT_NE(std::string(E.what()).find("\"" + (Folder / "LocalOrrin.ini").string() + "\" does not exist"),
                  std::string::npos)
            << E.what();
    }
    EXPECT_EQ(Logger().LogLevel(), llInfo);
    Logger().SetLogLevel(llAll);
    FreeGlobalConfig();
}

// The start handler fixes the catalogue's settings whatever they were, registers the table
// adapters and tests the connections in order.
TEST(OmbrelXApp, XAppStartFixesTheProcessWideSettings) {
    TTestRoot Root;
    std::ofstream(OwnConfigFolder(Root) / "LocalOrrin.ini") << "[General]\nDataPath=data\n";
    GetConnectionManager().SetDataSource(std::make_unique<TNoDataSource>());
    Logger().SetLogLevel(llAll);
    gvSlowQueryDuration = 0;
    cSessionCacheEnabled = false;
    cMaxSessionTime = 1;
    OmbrelXApp App;
    App.SetEventHandler("OnStart", "XAppStart");
    App.SetEventHandler("OnShutdown", "XAppShutdown");
    ASSERT_TRUE(App.OnStart && App.OnShutdown);
    App.OnStart(App);
    EXPECT_EQ(Logger().LogLevel(), llInfo);
    EXPECT_EQ(gvSlowQueryDuration.load(), 500);
    EXPECT_TRUE(cSessionCacheEnabled.load());
    EXPECT_EQ(cMaxSessionTime.load(), 20000);
    EXPECT_NO_THROW(GetAdapterManager().GetAdapterByClassName("CAT_SItem"));
    EXPECT_NO_THROW(GetRequestHandlerManager().GetRequestHandlerByClassName("CAT_SItem"));
    const std::string Log = Root.Capture->Text();
    const auto DataSource = Log.find("---- Testing data source connection...");
    const auto FileStorage = Log.find("---- Testing file storage connection...");
    const auto AccessControl = Log.find("---- Testing access control connection...");
    EXPECT_LT(DataSource, FileStorage) << Log;
    EXPECT_LT(FileStorage, AccessControl) << Log;
    EXPECT_NE(AccessControl, std::string::npos) << Log;
    // The start left the supplier loading to the watchdog; a shut-down before its delay ends it at
    // once and loads nothing.
    EXPECT_TRUE(NeedWaitLazyLoading());
    const auto Stop = std::chrono::steady_clock::now();
    App.OnShutdown(App);
    EXPECT_LT(std::chrono::steady_clock::now() - Stop, std::chrono::seconds(10));
    EXPECT_FALSE(NeedWaitLazyLoading());
    EXPECT_EQ(UpdateManager(), nullptr);
    Logger().SetLogLevel(llAll);
    FreeGlobalConfig();
}

TEST(OmbrelXApp, OnlyItsTwoHandlersArePublished) {
    TTestRoot Root;
    OmbrelXApp App;
    App.SetEventHandler("OnStart", "xappstart");
    EXPECT_TRUE(App.OnStart);
    App.SetEventHandler("OnStart", "Run");
    EXPECT_FALSE(App.OnStart);
    App.SetEventHandler("OnPrintHTML", "XAppStart");
    EXPECT_FALSE(App.OnPrintHTML);
}

} // namespace
} // namespace ombrel
