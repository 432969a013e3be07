#include "OmbrelXApp.h"
#include "ServerTestSupport.h"

#include <ombrel/runtime/Log.h>
#include <ombrel/dbc/ZSqlLog.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include "_UpdateThread.h"
#include <ombrel/identity/_yrq_ISCache.h>

#include <chrono>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The start handler fixes the catalogue's settings whatever they were, registers the table
// adapters and tests the connections even when LocalOrrin.ini is missing (nothing raised: the
// start goes on).
TEST(OmbrelXApp, XAppStartFixesTheProcessWideSettings) {
    TTestRoot Root;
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
