// Hosted applications by run mode: the worker mode loads them before its start event and, when
// its host shuts it down, unloads them after its shut-down event; a hosted (plug-in) application
// loads none. The worker case runs in a copy of this program started as Apache's serving process
// starts the library.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpRequest.h>
#include <ombrel/runtime/Processes.h>

#include "XAppPlugins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// A root whose INI file hosts the echo library under /shop, and a second root for the hosted
// copy (it starts as a plug-in of its own archive).
struct HostingRoot {
    TTestRoot Root;
    std::filesystem::path HostedRoot = Root.Dir.string() + "-hosted";

    explicit HostingRoot(uint8_t AppType) {
        auto Global = TTestRoot::PlugInGlobal();
        Global.AppType = AppType;
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.WriteArchive();
        Root.WriteFile("Ombrel.ini", "[XAppPlugins]\nShop=ShopApp\n[ShopApp]\nName=Shop\nPath=" +
                                         std::string(OMBREL_ECHO_LIBRARY) + "\nVirtualFolder=/shop\n");
        std::filesystem::create_directories(HostedRoot);
        TArchiveWriter Hosted;
        Hosted.Add(CatalogRecordEntryName(cGlobalCatalogName), "", WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        std::ofstream(HostedRoot / "Ombrel.Ypk", std::ios::binary) << Hosted.Bytes();
        // This copy resolves its own root now; the hosted copy finds the other one when it loads.
        Catalog().GetProperty_RootDirectory();
        setenv("OMBREL_ROOT_DIRECTORY", HostedRoot.c_str(), 1);
    }
    ~HostingRoot() {
        setenv("OMBREL_ROOT_DIRECTORY", Root.Dir.c_str(), 1);
        std::filesystem::remove_all(HostedRoot);
    }

    static TXAppPlugIn* Shop() {
        std::vector<TXAppPlugIn*> List;
        Catalog().XAppPlugIns->GetPlugins(List);
        return List.empty() ? nullptr : List[0];
    }
    static TFakeEcb Serve(const std::string& Path) {
        TFakeEcb f;
        f.Path = Path;
        f.Variables["HTTP_HOST"] = "127.0.0.1";
        TISAPIServerImplementation Binding(f.Refresh());
        XApp().ProcessHttpRequest(Binding);
        return f;
    }
};

TEST(WorkerMode, LoadsHostedApplicationsAroundItsEvents) {
    if (RunModeFromEnvironment() != TRunMode::rmWorker) {
        std::string Command = "OMBREL_SERVER_MODE=Worker OMBREL_SERVING_HOST=apache /proc/" + std::to_string(getpid()) +
                              "/exe --gtest_filter=WorkerMode.LoadsHostedApplicationsAroundItsEvents";
        int Status = std::system(Command.c_str());
        ASSERT_TRUE(WIFEXITED(Status));
        EXPECT_EQ(WEXITSTATUS(Status), 0);
        return;
    }
    HostingRoot r(xtStandAlone);
    std::vector<std::string> Events;
    XApp().OnStart = [&](TXApp&) {
        TXAppPlugIn* Shop = HostingRoot::Shop();
        Events.push_back(std::string("start:") + (Shop && Shop->DLLHandle() ? "loaded" : "not loaded"));
        // Under its folder the hosted copy answers; a longer folder that begins the same stays here.
        TFakeEcb Under = HostingRoot::Serve("/shop/item");
        EXPECT_EQ(Under.Status, "200 OK");
        EXPECT_NE(Under.Headers.find("X-Handler: TEchoPageServer"), std::string::npos) << Under.Headers;
        EXPECT_EQ(HostingRoot::Serve("/shopping/item").Status, "404 Not Found");
    };
    XApp().OnShutdown = [&](TXApp&) {
        TXAppPlugIn* Shop = HostingRoot::Shop();
        Events.push_back(std::string("shutdown:") + (Shop && Shop->DLLHandle() ? "loaded" : "not loaded"));
    };
    XApp().Run();
    EXPECT_EQ(XApp().GetProperty_ServerMode(), TRunMode::rmWorker);
    EXPECT_EQ(Events, (std::vector<std::string>{"start:loaded"}));
    // The host serves; its shut-down ends the run.
    EXPECT_EQ(HostingRoot::Serve("/shop/item").Status, "200 OK");
    XApp().EndRun();
    EXPECT_EQ(Events, (std::vector<std::string>{"start:loaded", "shutdown:loaded"}));
    ASSERT_NE(HostingRoot::Shop(), nullptr);
    EXPECT_EQ(HostingRoot::Shop()->DLLHandle(), nullptr);
    std::vector<std::string> Expected = {
        "INFO  Loading plugin XApps (ServerMode=Worker)...",
        "INFO  Calling OnStart event handler (ServerMode=Worker)",
        "INFO  Signalling worker ready (ServerMode=Worker)...",
        "INFO  Calling Apache DLL main proc (ServerMode=Worker)...",
        "INFO  Calling OnShutDown event hander (ServerMode=Worker)",
        "INFO  Unloading plugin XApps (ServerMode=Worker)...",
    };
    std::vector<std::string> Seen;
    for (const auto& Line : r.Root.Capture->Lines())
        for (const auto& e : Expected)
            if (Line.rfind(e, 0) == 0)
                Seen.push_back(e);
    EXPECT_EQ(Seen, Expected);
}

TEST(PlugInMode, LoadsNoHostedApplications) {
    HostingRoot r(xtYarquenPlugin);
    bool LoadedAtStart = true;
    XApp().OnStart = [&](TXApp&) { LoadedAtStart = HostingRoot::Shop() && HostingRoot::Shop()->DLLHandle(); };
    XApp().Run();
    EXPECT_EQ(XApp().GetProperty_ServerMode(), TRunMode::rmPlugIn);
    EXPECT_FALSE(LoadedAtStart);
    // Requests under the folder meet the unloaded entry: not found.
    EXPECT_EQ(HostingRoot::Serve("/shop/item").Status, "404 Not Found");
    XApp().OnTerminate();
}

} // namespace
} // namespace ombrel
