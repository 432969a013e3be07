// The script proxy handler ("cpxy") through the application's dispatch, against a loopback
// service: plain scripts are fetched as "xcode", generic ones wrapped in the provider
// statements, and a service outside the allow-list is never asked.
#include "FakeEcb.h"
#include "LoopbackHttpServer.h"
#include "ServerTestSupport.h"

#include <ombrel/server/ServerCore.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrel {
namespace {

using namespace ombrel::testing;

struct ScriptProxy : ::testing::Test {
    TTestRoot Root;
    TLoopbackHttpServer Service{[](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "remote();"); }};
    std::string Host = "127.0.0.1:" + std::to_string(Service.Port());

    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteArchive();
        XApp().Run();
        RegisterServerCore();
        Catalog().ProxyTargets = {"http://" + Host};
    }

    TFakeEcb Get(const std::string& Path, const std::string& Query) {
        TFakeEcb f;
        f.Path = Path;
        f.Query = Query;
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return f;
    }
};

TEST_F(ScriptProxy, PlainScriptIsFetchedAsExternalScript) {
    TFakeEcb f = Get("/lib/tools.js", "cls=cpxy&ServiceURL=" + Host + "&lng=de");
    EXPECT_EQ(f.Status, "200 OK");
    EXPECT_EQ(f.Output, "remote();");
    ASSERT_EQ(Service.Requests().size(), 1u);
    EXPECT_EQ(Service.Requests()[0].Head.rfind("GET /lib/tools.js?cls=xcode&lng=de HTTP/1.1\r\n", 0), 0u)
        << Service.Requests()[0].Head;
}

TEST_F(ScriptProxy, GenericScriptIsWrappedInTheProviderStatements) {
    TFakeEcb f = Get("/lib/tools.js", "cls=cpxy&Generic=TRUE&ServiceURL=" + Host + "&cbf=$gv_.ready");
    EXPECT_EQ(f.Output, "$gv_.currentprovider=\"" + Host +
                            "\";\r\n"
                            "remote();"
                            "if ($gv_.loadedscripts[\"lib/tools\"]==null) {\r\n"
                            "   $gv_.loadedscripts[\"lib/tools\"]=[];\r\n"
                            "}\r\n"
                            "$gv_.loadedscripts[\"lib/tools\"].push($gv_.currentprovider);\r\n"
                            "window.setTimeout(\"$gv_.ready\",1);\r\n"
                            "$gv_.serverexception=\"\";\r\n");
    ASSERT_EQ(Service.Requests().size(), 1u);
    // Without a request kind the file is asked for without a query.
    EXPECT_EQ(Service.Requests()[0].Head.rfind("GET /lib/tools.js HTTP/1.1\r\n", 0), 0u) << Service.Requests()[0].Head;
}

TEST_F(ScriptProxy, ServiceOutsideTheAllowListIsNeverAsked) {
    struct {
        std::string Query;
    } Cases[] = {{"cls=cpxy&ServiceURL=127.0.0.1:1"},
                 {"cls=cpxy&Generic=true&ServiceURL=127.0.0.1:1"},
                 {"cls=cpxy&Generic=true&ServiceURL=%22;alert(1);%22"},
                 {"cls=cpxy&Generic=true"}};
    for (const auto& c : Cases) {
        TFakeEcb f = Get("/lib/tools.js", c.Query);
        // The script handlers answer a failure with the exception statement; nothing of the
        // refused target is written.
        EXPECT_EQ(f.Output.rfind("$gv_.serverexception=\"", 0), 0u) << c.Query << ": " << f.Output;
        EXPECT_EQ(f.Output.find("currentprovider"), std::string::npos) << c.Query;
        // A refusal is never kept by the client.
        EXPECT_NE(f.Headers.find("Cache-Control: no-store\r\n"), std::string::npos) << f.Headers;
        EXPECT_EQ(f.Headers.find("max-age"), std::string::npos) << f.Headers;
        // One string statement: the message's double quotes became apostrophes.
        EXPECT_EQ(std::count(f.Output.begin(), f.Output.end(), '"'), 2) << c.Query << ": " << f.Output;
    }
    EXPECT_TRUE(Service.Requests().empty());
}

TEST_F(ScriptProxy, UnsafeScriptNameIsEscaped) {
    TFakeEcb f = Get("/lib/a\"];x[\"b.js", "cls=cpxy&Generic=true&ServiceURL=" + Host);
    EXPECT_NE(f.Output.find("$gv_.loadedscripts[\"lib/a\\\"];x[\\\"b\"].push"), std::string::npos) << f.Output;

    // An allowed service followed by text that would end the provider's string.
    TFakeEcb g = Get("/lib/tools.js", "cls=cpxy&Generic=true&ServiceURL=" + Host + "/p%22;alert(1);//");
    EXPECT_EQ(g.Output.rfind("$gv_.currentprovider=\"" + Host + "/p\\\";alert(1);//\";\r\n", 0), 0u) << g.Output;
}

} // namespace
} // namespace ombrel
