// A hosted framework application loaded the way the worker mode loads it: the echo library
// named in the INI file, as its own copy, answering requests under its URL folder.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/HttpRequest.h>
#include <ombrel/HttpServer.h>
#include <ombrel/XAppPlugins.h>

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
    Catalog().LoadPlugInXApps();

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

    Catalog().UnloadPlugInXApps();
    EXPECT_EQ(PlugIn->DLLHandle(), nullptr);
    EXPECT_EQ(PlugIn->EntryProc(), nullptr);
}

} // namespace
} // namespace ombrel
