// A hosted framework application loaded the way the worker mode loads it: the echo library
// named in the INI file, as its own copy, answering requests under its URL folder.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/XApp.h>

#include "XAppPlugins.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(HostedXApp, AnswersUnderItsFolderAndNotUnderALongerOne) {
    TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.WriteArchive();
    Root.WriteFile("Ombrel.ini", "[XAppPlugins]\nShop=ShopApp\n[ShopApp]\nName=Shop\nPath=" +
                                     std::string(OMBREL_ECHO_LIBRARY) + "\nVirtualFolder=/shop\n");
    Catalog().Initialize();
    Catalog().LoadConfigFromIniFile();
    ASSERT_TRUE(Catalog().HasPlugins);
    // The hosted copy finds a root of its own while it loads (this copy has resolved its root).
    std::filesystem::path HostedRoot = Root.Dir.string() + "-hosted";
    std::filesystem::create_directories(HostedRoot);
    std::filesystem::copy_file(Root.Dir / "Ombrel.Ypk", HostedRoot / "Ombrel.Ypk");
    setenv("OMBREL_ROOT_DIRECTORY", HostedRoot.c_str(), 1);
    Catalog().LoadPlugInXApps();
    setenv("OMBREL_ROOT_DIRECTORY", Root.Dir.c_str(), 1);

    auto Route = [](TFakeEcb& f) {
        f.Variables["HTTP_HOST"] = "127.0.0.1:8080";
        TISAPIServerImplementation Binding(f.Refresh());
        THttpRequest Request(Binding);
        return Catalog().GetPluginXApp(Request);
    };
    TFakeEcb Shop;
    Shop.Path = "/shop/item";
    Shop.Query = "q=1";
    TXAppPlugIn* PlugIn = Route(Shop);
    ASSERT_NE(PlugIn, nullptr);
    ASSERT_NE(PlugIn->EntryProc(), nullptr);
    PlugIn->EntryProc()(&Shop.Ecb);
    EXPECT_EQ(Shop.Status, "200 OK");
    EXPECT_NE(Shop.Headers.find("X-Handler: TEchoPageServer"), std::string::npos) << Shop.Headers;
    EXPECT_EQ(Shop.Output.rfind("GET ", 0), 0u) << Shop.Output;
    // This process has no echo handler: the hosted library answered with its own copy.
    EXPECT_EQ(HttpServerClass(rkPage), nullptr);

    TFakeEcb Longer;
    Longer.Path = "/shopping/item";
    EXPECT_EQ(Route(Longer), nullptr);

    // Through this application's dispatch: the request under /shop reaches the hosted copy,
    // the one under /shopping stays here (no page handler: the error page).
    TFakeEcb Dispatched;
    Dispatched.Path = "/shop/other";
    Dispatched.Variables["HTTP_HOST"] = "127.0.0.1";
    {
        TISAPIServerImplementation Binding(Dispatched.Refresh());
        EXPECT_EQ(XApp().ProcessHttpRequest(Binding), rrOK);
    }
    EXPECT_EQ(Dispatched.Status, "200 OK");
    EXPECT_EQ(Dispatched.HeaderCalls, 1);
    EXPECT_EQ(Dispatched.Output.rfind("GET ", 0), 0u) << Dispatched.Output;
    TFakeEcb Here;
    Here.Path = "/shopping/item";
    Here.Variables["HTTP_HOST"] = "127.0.0.1";
    {
        TISAPIServerImplementation Binding(Here.Refresh());
        XApp().ProcessHttpRequest(Binding);
    }
    EXPECT_EQ(Here.Status, "404 Not Found");
    EXPECT_NE(Here.Output.find("The resource cannot be found"), std::string::npos);

    Catalog().UnloadPlugInXApps();
    std::filesystem::remove_all(HostedRoot);
    EXPECT_EQ(PlugIn->DLLHandle(), nullptr);
    EXPECT_EQ(PlugIn->EntryProc(), nullptr);
}

} // namespace
} // namespace ombrel
