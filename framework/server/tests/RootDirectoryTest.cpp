/*
 * Checks where the application finds its folders and which base URL a request belongs to. Both
 * depend on environment variables and on files near the root, so each test makes a TTestRoot and
 * changes its surroundings before asking the catalogue. That order matters: the root directory is
 * resolved on first use and then kept. The base URL is instead detected anew for each request and
 * belongs to the thread that serves it.
 */
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Linux keeps a link to the running program at this path; resolving it gives the real folder,
// whatever the working directory is.
std::string ProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }

TEST(RootDirectory, FromTheEnvironmentWithoutATrailingDelimiter) {
    TTestRoot Root;
    setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir.string() + "/").c_str(), 1);
    auto& c = Catalog();
    EXPECT_EQ(c.GetProperty_RootDirectory(), Root.Dir.string());
    EXPECT_EQ(c.GetProperty_ModuleFileName(), Root.Dir.string() + "/Ombrel"); // stand-alone when resolved
    EXPECT_FALSE(c.GetIsSystemApp());
    EXPECT_EQ(c.GetProperty_LogDirectory(), Root.Dir.string() + "/Log/");
    EXPECT_EQ(c.GetProperty_LanguagesDirectory(), Root.Dir.string() + "/_OmbrelLanguages/");
    EXPECT_EQ(c.ResourceArchiveFileName(), Root.Dir.string() + "/Ombrel.Ypk");
    // Resolved once: later changes of the variable are not seen.
    setenv("OMBREL_ROOT_DIRECTORY", "/elsewhere", 1);
    EXPECT_EQ(c.GetProperty_RootDirectory(), Root.Dir.string());
}

TEST(RootDirectory, PlugInModuleFileName) {
    TTestRoot Root;
    // Set before the file name is first asked for; as a plug-in the module is the shared library
    // and no longer "Ombrel".
    Catalog().XAppType = xtYarquenPlugin;
    EXPECT_EQ(Catalog().GetProperty_ModuleFileName(), Root.Dir.string() + "/libOmbrel.so");
}

TEST(RootDirectory, WithoutTheVariableTheFolderOfTheCodeIsUsed) {
    TTestRoot Root;
    unsetenv("OMBREL_ROOT_DIRECTORY");
    // Linked into this program, the library's folder is the program's.
    EXPECT_EQ(Catalog().GetProperty_RootDirectory(), ProgramFolder());
}

// A system.node file one folder above the application's root makes it a system application. The
// log folder then lies beside that file and not below the application, until another one is set.
TEST(RootDirectory, SystemNodeMakesASystemApplication) {
    TTestRoot Root;
    std::filesystem::path AppRoot = Root.Dir / "app";
    std::filesystem::create_directories(AppRoot);
    Root.WriteFile("system.node", "[General]\nNodeID=node-7\nWindowsUserName=svc\n");
    setenv("OMBREL_ROOT_DIRECTORY", AppRoot.c_str(), 1);
    auto& c = Catalog();
    EXPECT_TRUE(c.GetIsSystemApp());
    EXPECT_EQ(c.GetProperty_LogDirectory(), Root.Dir.string() + "/Log/");
    EXPECT_EQ(c.GetProperty_NodeID(), "node-7");
    // Both start with a value, to show which one is replaced: the file has a user name but no
    // password.
    std::string User = "u", Password = "p";
    GetSysNodeAcc(AppRoot.string(), User, Password);
    EXPECT_EQ(User, "svc");
    EXPECT_EQ(Password, "p"); // a missing key keeps the value
    c.SetProperty_LogDirectory("/var/log/x/");
    EXPECT_EQ(c.GetProperty_LogDirectory(), "/var/log/x/");
}

// A base URL matches without regard to case and must end where a path segment ends: "/shopping"
// does not belong to "/shop" and falls back to "/". The result has the configured spelling and a
// trailing slash.
TEST(BaseURL, RequestsChooseTheirBaseURL) {
    TTestRoot Root;
    setenv("OMBREL_BASE_URL", "/shop", 1);
    auto& c = Catalog();
    EXPECT_EQ(c.GetProperty_BaseURLs(), std::vector<std::string>{"/shop"});
    struct Case {
        const char* Url;
        const char* Base;
    };
    for (auto [Url, Base] : {Case{"/shop/index.html?x=1", "/shop/"}, Case{"/SHOP", "/shop/"},
                             Case{"/shop?cls=soap", "/shop/"}, Case{"/shopping", "/"}, Case{"/", "/"}}) {
        c.DetectCurrentBaseURL(Url);
        EXPECT_EQ(c.GetProperty_BaseURL(), Base) << Url;
    }
    // Once the request has ended, the thread is back at the default.
    TCatalog::EndRequestBaseURL();
    EXPECT_EQ(c.GetProperty_BaseURL(), "/");
}

TEST(BaseURL, PublishedBaseURLIsTheLastSource) {
    TTestRoot Root;
    auto& c = Catalog();
    c.PublishedBaseURL = "/pub";
    EXPECT_EQ(c.GetProperty_BaseURLs(), std::vector<std::string>{"/pub"});
}

// Before any request is detected, the base URL loaded from the archive applies, with a slash
// added.
TEST(BaseURL, NoBaseURLsLeaveTheLoadedOne) {
    TTestRoot Root;
    auto Global = TTestRoot::PlugInGlobal();
    Global.AppType = xtIISPlugin;
    Global.PublishedBaseURL = "/catalog";
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
    Root.WriteArchive();
    auto& c = Catalog();
    c.LoadResourcesFromYPKFile();
    EXPECT_EQ(c.GetProperty_BaseURL(), "/catalog/");
    c.DetectCurrentBaseURL("/catalog/x"); // the published URL is a base URL now
    EXPECT_EQ(c.GetProperty_BaseURL(), "/catalog/");
}

// The two threads expect different results from the same catalogue: /a/page lies below the base
// URL "/a", while /b/page matches none and gets "/".
TEST(BaseURL, EachRequestThreadKeepsItsOwn) {
    TTestRoot Root;
    setenv("OMBREL_BASE_URL", "/a", 1);
    auto& c = Catalog();
    c.GetProperty_BaseURLs();
    std::atomic<int> Wrong{0};
    auto Worker = [&](const char* Url, const char* Expected) {
        for (int i = 0; i < 2000; ++i) {
            c.DetectCurrentBaseURL(Url);
            // Gives the other thread a chance to run between detecting and reading. If the value
            // were shared, one thread would now read the other's base URL.
            std::this_thread::yield();
            if (c.GetProperty_BaseURL() != Expected)
                ++Wrong;
            TCatalog::EndRequestBaseURL();
        }
    };
    std::thread t1(Worker, "/a/page", "/a/"), t2(Worker, "/b/page", "/");
    t1.join();
    t2.join();
    EXPECT_EQ(Wrong, 0);
}

} // namespace
} // namespace ombrel
