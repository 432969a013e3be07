/*
 * Takes the application object through start, requests and shut-down as a plug-in, and checks its
 * log, folders, settings and answers. XAppRun writes an archive but leaves the call of Run to the
 * test, because handlers and folders have to be set before it. Dispatch goes further: it starts
 * the application, registers an echo handler for pages and sends requests through a fake host
 * block, whose status, headers and output the tests then read. The handler registration is shared
 * by the whole process, so it is taken back after each of these tests.
 */
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpServer.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

struct XAppRun : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        // The records have to be added before WriteArchive, which writes the archive that Run
        // loads.
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.WriteArchive();
    }
};

TEST_F(XAppRun, StartAndShutDownOrder) {
    std::vector<std::string> Events;
    auto& App = XApp();
    // Records how many resources the catalog holds when the handler runs: "start:0", as this
    // archive has none.
    App.OnStart = [&](TXApp&) { Events.push_back("start:" + std::to_string(Catalog().ResourceDataList.size())); };
    App.OnShutdown = [&](TXApp&) { Events.push_back("shutdown"); };
    App.Run();
    EXPECT_TRUE(App.IsRunning);
    EXPECT_EQ(App.GetProperty_ServerMode(), TRunMode::rmPlugIn);
    App.OnTerminate();
    EXPECT_EQ(Events, (std::vector<std::string>{"start:0", "shutdown"}));
    std::vector<std::string> Expected = {
        "INFO  XApp Starting...",
        "INFO  Loading Application Resources (YPK)...",
        "INFO  Loading Service Connectors catalog data...",
        "INFO  Scanning resource files...",
        "INFO  Loading document templates...",
        "INFO  Loading configuration from ini file...",
        "INFO  Catalog initialization complete",
        "INFO  Server cache validated",
        "INFO  Calling OnStart event handler (ServerMode=Plugin)",
        "INFO  OnStart event completed  (ServerMode=Plugin)",
        "INFO  Unloading XApp...",
        "INFO  Calling OnShutDown event hander (ServerMode=Plugin)",
        "INFO  OnShutDown event completed (ServerMode=Plugin)",
        "INFO  XApp Shutdown Completed.",
    };
    std::vector<std::string> Seen;
    // Lines are matched by their beginning and collected in log order, so a step that is missing,
    // repeated or out of place makes Seen differ. Other log lines are passed over.
    for (const auto& Line : Root.Capture->Lines())
        for (const auto& e : Expected)
            if (Line.rfind(e, 0) == 0)
                Seen.push_back(e);
    EXPECT_EQ(Seen, Expected);
    // Cache folders below the root.
    EXPECT_TRUE(std::filesystem::is_directory(Root.Dir / "_OmbrelCache" / "G1"));
    // "G1" comes from the GUID record. This path ends in a slash, unlike the two below, which
    // matters to code that appends a file name.
    EXPECT_EQ(App.YarquenServerCacheFolder(), Root.Dir.string() + "/_OmbrelCache/G1/");
    EXPECT_EQ(App.GetYarquenResourceFolder(), Root.Dir.string() + "/_OmbrelResources");
    EXPECT_EQ(App.GetYarquenBuildFolder(), Root.Dir.string() + "/_OmbrelBuild");
}

TEST_F(XAppRun, NoHandlersLogNoEventLines) {
    XApp().Run();
    XApp().OnTerminate();
    EXPECT_EQ(Root.Capture->Text().find("OnStart"), std::string::npos);
    EXPECT_EQ(Root.Capture->Text().find("OnShutDown"), std::string::npos);
}

TEST_F(XAppRun, FailingStartHandlerIsLoggedFatalAndRaised) {
    // The error is logged as fatal, with its class in brackets, and then goes on to the caller of
    // Run.
    XApp().OnStart = [](TXApp&) { RaiseError("no start"); };
    EXPECT_THROW(XApp().Run(), EYRQException);
    EXPECT_NE(Root.Capture->Text().find(
                  "FATAL Error occurred in OnStart event (ServerMode=Plugin):\r\n[EYRQException] no start"),
              std::string::npos)
        << Root.Capture->Text();
}

TEST_F(XAppRun, FailingShutdownHandlerIsLoggedAsError) {
    XApp().OnShutdown = [](TXApp&) { throw std::runtime_error("stuck"); };
    XApp().Run();
    // The handler's own exception comes through OnTerminate. It is logged as an error, not as
    // fatal as at the start, and the text check stops at the bracket before the class name.
    EXPECT_THROW(XApp().OnTerminate(), std::runtime_error);
    EXPECT_NE(Root.Capture->Text().find("ERROR Error occurred in OnShutDown event (ServerMode=Plugin):\r\n["),
              std::string::npos);
}

TEST_F(XAppRun, CacheFolderThatCannotBeMadeFailsStartUp) {
    // A folder can't be made below a plain file, whatever rights the user has, so the failure
    // doesn't depend on who runs the test.
    Root.WriteFile("blocker", "a file, not a folder");
    XApp().CacheFolder = (Root.Dir / "blocker").string() + "/";
    try {
        XApp().Run();
        FAIL();
    } catch (const EXAppStartupFailure& E) {
        EXPECT_EQ(E.Message(),
                  "Cannot create the cache folder (" + (Root.Dir / "blocker").string() + "/_OmbrelCache)!");
    }
    EXPECT_TRUE(XApp().StartupFailed());
}

TEST_F(XAppRun, StandAloneArchivesWithoutARunModeAreRefused) {
    unsetenv("OMBREL_SERVER_MODE");
    // This root is set up after the fixture's, and Run must read its archive: the fixture's is a
    // plug-in and would start.
    TTestRoot Other;
    auto Global = TTestRoot::PlugInGlobal();
    Global.AppType = xtStandAlone;
    Other.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
    Other.WriteArchive();
    EXPECT_THROW(XApp().Run(), EXAppStartupFailure);
    EXPECT_NE(XApp().StartupFailure().find("runs under ombrel-xapp"), std::string::npos);
}

TEST(XApp, ReplacingObjectKeepsTheSettings) {
    TTestRoot Root;
    auto& First = XApp();
    First.UseTrayIcon = false;
    First.ServerName = "srv";
    First.SuppressNoScript = true;
    // Creating a second object makes it the one XApp() returns. It takes over the tray icon
    // setting and the server name, but SuppressNoScript starts again as false.
    std::unique_ptr<TXApp> Second(new TXApp);
    EXPECT_EQ(&XApp(), Second.get());
    EXPECT_FALSE(Second->UseTrayIcon);
    EXPECT_EQ(Second->GetProperty_ServerName(), "srv");
    EXPECT_FALSE(Second->SuppressNoScript);
    EXPECT_EQ(Second->ApacheUser.empty(), false);
    Second.reset();
}

TEST(XApp, FoldersAndURLs) {
    TTestRoot Root;
    auto& App = XApp();
    EXPECT_EQ(App.GetProperty_ServerName(), "Ombrel");
    // No slash is added: "/var/cache/x" becomes "/var/cache/x_OmbrelCache", so a folder has to be
    // given with its slash.
    App.CacheFolder = "/var/cache/x";
    EXPECT_EQ(App.GetYarquenCacheFolder(), "/var/cache/x_OmbrelCache"); // used as given
    EXPECT_EQ(TXApp::GetDirectoryIndex(), "_OmbrelCache/Index");
    Catalog().WebsiteDomainName = "shop.example";
    Catalog().WebServiceDomainName = "api.example";
    // Both names are replaced wherever they occur, here "$domain" twice.
    EXPECT_EQ(App.ResolveURL("https://$domain/x?s=$servicedomain&$domain"),
              "https://shop.example/x?s=api.example&shop.example");
}

// A handler that answers with what it saw of the request.
class TEchoServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TEchoServer"; }
    void Execute() override {
        // Raised before the answer is filled in, so the error page can't mix with a handler's
        // content.
        if (Request.GetURLParameterValue("fail") == "1")
            RaiseError("Handler failed", {});
        Response.ContentType = "text/plain";
        Response.Content = "kind=" + std::to_string(Request.RequestKind()) + " file=" + Request.UrlFileName() +
                           " doc=" + Request.UrlDocumentName() + " q=" + Request.GetURLParameterValue("q") +
                           " body=" + Request.GetAsText();
    }
};

struct Dispatch : XAppRun {
    void SetUp() override {
        // The base must run first to write the archive, and the ini file must be there before Run,
        // which loads it.
        XAppRun::SetUp();
        Root.WriteFile("Ombrel.ini", "[WebForwarding]\nold.example=http://new.example/\n");
        XApp().Run();
        // The factory makes a new handler for the request and response it is given.
        RegisterHttpServerClass(rkPage, [](THttpRequest& q, THttpResponse& r) -> std::unique_ptr<THttpServer> {
            return std::make_unique<TEchoServer>(q, r);
        });
    }
    void TearDown() override { RegisterHttpServerClass(rkPage, nullptr); }

    TFakeEcb Serve(const std::string& Path, const std::string& Query, const std::string& Body = "") {
        TFakeEcb f;
        f.Path = Path;
        f.Query = Query;
        f.Body = Body;
        // Less than the length of the body the tests post, which must still reach the handler
        // whole.
        f.Preload = 3;
        f.Variables["HTTP_HOST"] = "127.0.0.1:8080";
        // Refresh comes after the fields are set, and f has to outlive b, which works on its
        // block.
        TISAPIServerImplementation b(f.Refresh());
        EXPECT_EQ(b.NativeRequestResult(XApp().ProcessHttpRequest(b)), 1);
        return f;
    }
};

TEST_F(Dispatch, RequestReachesTheHandlerOfItsKind) {
    auto f = Serve("/shop/item.html", "q=a%20b+c&x", "posted body");
    EXPECT_EQ(f.Status, "200 OK");
    // The first 54 characters end just before the date, which changes with each run. The content
    // length 66 is that of the echoed line below.
    EXPECT_EQ(f.Headers.substr(0, 54), "Allow: Post\r\nContent-Type: text/plain\r\nLast-Modified: ");
    EXPECT_NE(f.Headers.find(" GMT\r\nCache-Control: no-store\r\nContent-Length: 66"), std::string::npos) << f.Headers;
    // In the query, "%20" and "+" both become a space, so "a%20b+c" arrives as "a b c". The
    // document name is the file name without its extension.
    EXPECT_EQ(f.Output, "kind=13 file=shop/item.html doc=shop/item q=a b c body=posted body");
}

TEST_F(Dispatch, UnknownKindGivesTheErrorPage) {
    // The cls parameter names the request kind; one that is not known gives 404 and not the page
    // handler.
    auto f = Serve("/x", "cls=nonsense");
    EXPECT_EQ(f.Status, "404 Not Found");
    EXPECT_NE(f.Output.find("<title>The resource cannot be found</title>"), std::string::npos);
    EXPECT_NE(f.Output.find("temporarily unavailable. Resource URL:/x"), std::string::npos);
}

TEST_F(Dispatch, HandlerExceptionIsLoggedAndAnswered) {
    auto f = Serve("/x", "fail=1");
    EXPECT_NE(f.Output.find("Handler failed"), std::string::npos);
    EXPECT_NE(Root.Capture->Text().find("TEchoServer exception details:"), std::string::npos);
}

TEST_F(Dispatch, TestConnectionAndForwarding) {
    auto t = Serve("/", "cls=TEST");
    EXPECT_EQ(t.Status, "200 OK");
    // The echo handler would have written its "kind=" line, so the empty output shows that the
    // test request is answered without it.
    EXPECT_EQ(t.Output, "");
    TFakeEcb f;
    // The entry in the ini file is "old.example", so the port must not count in the comparison.
    // The block is built by hand because Serve sets a host of its own.
    f.Variables["HTTP_HOST"] = "old.example:80";
    TISAPIServerImplementation b(f.Refresh());
    XApp().ProcessHttpRequest(b);
    EXPECT_EQ(f.Status, "302 Moved Temporarily");
    EXPECT_NE(f.Headers.find("location: http://new.example/"), std::string::npos);
}

TEST(XApp, FailedStartAnswers503) {
    TTestRoot Root; // no archive
    EXPECT_THROW(XApp().Run(), EXAppStartupFailure);
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    // After a failed start, a request gets an answer instead of an exception.
    XApp().ProcessHttpRequest(b);
    EXPECT_EQ(f.Status, "503 Service Unavailable");
}

} // namespace
} // namespace ombrel
