// Page requests: the default page for the site's root and the catalogued page a clean URL
// names, with the clean URL's parameters joining the request's.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/HttpRequest.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// One case of the default-page test sends this as HTTP_USER_AGENT. With UseIPhonePage set it turns
// the page for "/" from Home into HomePhone, while an empty agent gets Home.
const char* cIPhone = "Mozilla/5.0 (iPhone; CPU iPhone OS 14_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
                      "Gecko) Version/14.0 Mobile/15E148 Safari/604.1";

// SetUp puts the global and the page catalogue into Root, writes the archive and runs the
// application, in that order, so that each Parse meets an application started with both
// catalogues. The tests share this setup and differ in what they hand to Parse.
struct CleanURLs : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        auto Global = TTestRoot::PlugInGlobal();
        Global.DefaultPageName = "Home";
        Global.DefaultiPhonePage = "HomePhone";
        Global.UseIPhonePage = true;
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        // URLs and Masks pair up by position: for Sale the mask of shop/sale is empty and that of
        // offers/region is Region, so /offers/region/north gives Region=north. Product lists no
        // URL and is reached by its own name, with the backtick parting its parameters Code and
        // Lang.
        auto Page = [](std::string Name, std::string Params, std::vector<std::string> URLs,
                       std::vector<std::string> Masks) {
            TPageRecord r;
            r.Name = std::move(Name);
            r.Params = std::move(Params);
            r.URLs = std::move(URLs);
            r.URLMasks = std::move(Masks);
            return r;
        };
        // Three pages answer the URL deals/today: the longer name wins, an equal one later does not.
        Root.AddRecord(cPageCatalogName,
                       WritePageCatalogRecord({Page("Product", "Code`Lang", {}, {}),
                                               Page("Sale", "", {"shop/sale", "offers/region"}, {"", "Region"}),
                                               Page("Deal", "", {"deals/today"}, {}),
                                               Page("DealsOfTheDay", "", {"deals/today"}, {}),
                                               Page("DealsForToday", "", {"deals/today"}, {})}));
        Root.WriteArchive();
        XApp().Run();
    }

    // Holds copies of what the request answered, because the request and its binding are locals of
    // Parse and are gone when it returns.
    struct Parsed {
        TRequestKind Kind;
        std::string Page, File, Document;
        std::vector<std::string> Parameters; // name=value in order
    };
    // Path, query and agent must be set before Refresh, whose result the binding is built on. Each
    // call makes its own control block, binding and request, so no case sees the parameters of
    // another.
    Parsed Parse(const std::string& Path, const std::string& Query = "", const std::string& UserAgent = "") {
        TFakeEcb f;
        f.Path = Path;
        f.Query = Query;
        f.Variables["HTTP_USER_AGENT"] = UserAgent;
        TISAPIServerImplementation Binding(f.Refresh());
        THttpRequest Request(Binding);
        Parsed p{Request.RequestKind(), Request.UrlPageName(), Request.UrlFileName(), Request.UrlDocumentName(), {}};
        // The order of the list is kept, so the tests also check where clean parameters land among
        // those of the query.
        for (const auto& u : Request.URLParameters)
            p.Parameters.push_back(u->Name + "=" + u->Value);
        return p;
    }
};

// An empty path and the index file of the cache directory count as the root. File and document
// name follow the page, so for the iPhone all three are HomePhone.
TEST_F(CleanURLs, RootAndDirectoryIndexGiveTheDefaultPage) {
    struct {
        std::string Path, UserAgent, Page;
    } Cases[] = {
        {"/", "", "Home"}, {"", "", "Home"}, {"/_OmbrelCache/Index.html", "", "Home"}, {"/", cIPhone, "HomePhone"}};
    for (const auto& c : Cases) {
        Parsed p = Parse(c.Path, "", c.UserAgent);
        EXPECT_EQ(p.Kind, rkPage) << c.Path;
        EXPECT_EQ(p.Page, c.Page) << c.Path;
        EXPECT_EQ(p.File, c.Page) << c.Path;
        EXPECT_EQ(p.Document, c.Page) << c.Path;
    }
}

// Product needs a value for both of its parameters, so /Product/X1 matches nothing, and the empty
// mask of shop/sale leaves no place for "extra". With code=old&x=1&lang=fr, code and lang are
// dropped despite their case, x=1 stays first, and Code=X1 and Lang=en follow it. An unmatched
// path is still a page request, and its escapes stay undecoded in the name.
TEST_F(CleanURLs, MasksNameThePageAndYieldTheirParameters) {
    struct {
        std::string Path, Query, Page;
        std::vector<std::string> Parameters;
    } Cases[] = {
        {"/Product/X1/en", "", "Product", {"Code=X1", "Lang=en"}},
        // Path terms compare without regard to case; values keep theirs.
        {"/PRODUCT/x1/EN", "", "Product", {"Code=x1", "Lang=EN"}},
        // Query parameters of a clean parameter's name give way to it.
        {"/Product/X1/en", "code=old&x=1&lang=fr", "Product", {"x=1", "Code=X1", "Lang=en"}},
        {"/shop/sale", "", "Sale", {}},
        {"/offers/region/north", "", "Sale", {"Region=north"}},
        {"/deals/today", "", "DealsOfTheDay", {}},
        // No page matches: the file name stands, nothing is added.
        {"/Product/X1", "q=1", "Product/X1", {"q=1"}},
        {"/shop/sale/extra", "", "shop/sale/extra", {}},
        {"/no/such/page", "", "no/such/page", {}},
        {"/%2e%2e/Product/X1/en", "", "%2e%2e/Product/X1/en", {}},
    };
    for (const auto& c : Cases) {
        Parsed p = Parse(c.Path, c.Query);
        EXPECT_EQ(p.Kind, rkPage) << c.Path;
        EXPECT_EQ(p.Page, c.Page) << c.Path;
        EXPECT_EQ(p.Parameters, c.Parameters) << c.Path;
    }
}

// The path alone would match Product, but cls=res makes this a resource request. The page name is
// then empty, Code and Lang are not added, and cls stays among the parameters.
TEST_F(CleanURLs, OtherKindsHaveNoPageName) {
    Parsed p = Parse("/Product/X1/en", "cls=res");
    EXPECT_EQ(p.Kind, rkResource);
    EXPECT_EQ(p.Page, "");
    EXPECT_EQ(p.Parameters, (std::vector<std::string>{"cls=res"}));
}

} // namespace
} // namespace ombrel
