/*
 * Checks the table that picks a hosted application for a request, along with its entries' load and
 * unload calls. Entries come either from a helper that gives them a library path or from INI text,
 * and lookups go through a second helper that turns the result into a name. The lookup cases load
 * no library, so they exercise matching alone.
 */
#include "ServerTestSupport.h"

#include <ombrel/ini/IniText.h>

#include "XAppPlugins.h"

#include <gtest/gtest.h>

#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::testing;

std::unique_ptr<TXAppPlugIn> Plugin(const char* Name, const char* Folder, const char* Host) {
    return std::make_unique<TXAppPlugIn>(Name, Folder, Host, "/nowhere/lib.so");
}

const char* Chosen(const TXAppPlugins& Table, std::string_view Host, std::string_view Url) {
    auto* Found = Table.GetPluginByHost(Host, Url);
    return Found ? Found->Name().c_str() : "<none>";
}

TEST(XAppPlugins, ChoiceByHostThenFolder) {
    TXAppPlugins Table;
    Table.Add(Plugin("shop", "", "shop.example"));
    // The host differs from the first entry's only in case, so "Shop.Example" with /second/x still
    // gives "shop", while host "other" reaches this entry by its folder.
    Table.Add(Plugin("second", "/second", "SHOP.example")); // host already indexed
    Table.Add(Plugin("sub", "/sub", ""));
    // Written without the leading slash and with a trailing one, this folder never wins over the
    // earlier /sub in the cases below.
    Table.Add(Plugin("sub2", "sub/", ""));
    struct {
        const char* Host;
        const char* Url;
        const char* Expected;
    } Cases[] = {
        {"shop.example", "/x", "shop"}, {"Shop.Example", "/second/x", "shop"}, {"other", "/second/page", "second"},
        {"other", "/sub/page", "sub"},  {"other", "/sub?x=1", "sub"},          {"other", "/SUB", "sub"},
        {"other", "/subway", "<none>"}, {"other", "/sub-x/page", "<none>"},    {"other", "/", "<none>"},
        {"", "/anything", "sub"}}; // no host: the empty name
    for (const auto& c : Cases)
        EXPECT_STREQ(Chosen(Table, c.Host, c.Url), c.Expected) << c.Host << " " << c.Url;
    // The null element shows that the call replaces the list's contents: four entries come back,
    // not five.
    std::vector<TXAppPlugIn*> List{nullptr};
    Table.GetPlugins(List);
    ASSERT_EQ(List.size(), 4u);
    EXPECT_EQ(List[1]->Name(), "second");
}

TEST(XAppPlugins, EntriesFromTheIniFile) {
    TIniText Ini = TIniText::Parse("[XAppPlugins]\n1=A\n2=NoPath\n3=NoPlace\n4=Missing\n5=B\nnot a line\n"
                                   "[A]\nName=a\nPath=/lib/a.so\nHost=a.example\n"
                                   "[NoPath]\nName=n\nHost=n.example\n"
                                   "[NoPlace]\nName=p\nPath=/lib/p.so\n"
                                   "[B]\nName=b\nPath=/lib/b.so\nVirtualFolder=/b\n");
    TXAppPlugins Table;
    // Only A and B count: NoPath has no Path, NoPlace has neither host nor folder, and Missing has
    // no section.
    EXPECT_EQ(Table.AddFromIni(Ini), 2);
    EXPECT_STREQ(Chosen(Table, "A.EXAMPLE", "/"), "a");
    EXPECT_STREQ(Chosen(Table, "x", "/b/page"), "b");
    EXPECT_EQ(Table.GetPluginByHost("a.example", "/")->Addr(), "/lib/a.so");
}

TEST(XAppPlugins, AMissingLibraryStaysUnloaded) {
    TXAppPlugIn Missing("m", "/m", "", "/nowhere/libmissing.so");
    Missing.StartUp();
    EXPECT_EQ(Missing.DLLHandle(), nullptr);
    EXPECT_EQ(Missing.EntryProc(), nullptr);
    // Shutting down an entry that never loaded must be harmless.
    Missing.ShutDown();
    TTestRoot Root;
    Root.WriteFile("notalibrary.so", "text");
    TXAppPlugIn Broken("b", "/b", "", (Root.Dir / "notalibrary.so").string());
    Broken.StartUp();
    EXPECT_EQ(Broken.DLLHandle(), nullptr);
}

TEST(XAppPlugins, ConcurrentLookupsWhileAdding) {
    TXAppPlugins Table;
    Table.Add(Plugin("first", "/first", "first.example"));
    std::vector<std::thread> Readers;
    for (int t = 0; t < 4; ++t)
        Readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                EXPECT_STREQ(Chosen(Table, "x", "/first/p"), "first");
        });
    // Each add brings a new host, h0 to h199, while the readers' host "x" matches none and they
    // must find "first" by folder.
    for (int i = 0; i < 200; ++i)
        Table.Add(Plugin("more", "/more", ("h" + std::to_string(i)).c_str()));
    for (auto& r : Readers)
        r.join();
}

} // namespace
} // namespace ombrel
