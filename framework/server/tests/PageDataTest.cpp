/*
 * Exercises the page data without a server or archive: matching URL terms against a page's masks,
 * parsing parameter lists, and splitting a page's state into subforms. The page tests fill in a
 * TPageData by hand and must call BuildUrlMask or BuildSubformsList before they look at the
 * result, since those calls derive the lists that are checked.
 */
#include <ombrel/server/CatalogData.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// Flattens a match into one string, such as "Product Code=X1 Lang=en", so a case can state name,
// parameters and their order together.
std::string Match(const TPageData& Page, std::vector<std::string> Terms) {
    std::string Name;
    TPageParameterList Params;
    if (!Page.MatchesURL(Terms, Name, Params))
        return "<none>";
    for (const auto& p : Params)
        Name += " " + p->Name + "=" + p->Value;
    return Name;
}

TEST(PageData, CleanURLMasks) {
    TPageData Page;
    Page.Name = "Product";
    Page.Params = "Code`Lang";
    Page.URLs = {"shop/items/", "/about/us", "info"};
    Page.URLMasks = {"`Id``"}; // the other URLs have no parameters
    Page.BuildUrlMask();
    // One mask for the page name and one for each URL. Each index is the position of the first
    // parameter term: 1 after "Product", 2 after shop/items and about/us, 1 after info. Slashes at
    // either end add no term.
    ASSERT_EQ(Page.UrlMasks.size(), 4u);
    EXPECT_EQ(Page.ParamMaskIndices, (std::vector<int32_t>{1, 2, 2, 1}));
    struct {
        std::vector<std::string> Terms;
        std::string Expected;
    } Cases[] = {{{"Product", "X1", "en"}, "Product Code=X1 Lang=en"},
                 {{"PRODUCT", "x1", "EN"}, "Product Code=x1 Lang=EN"},
                 {{"Product", "X1"}, "<none>"},
                 {{"Other", "X1", "en"}, "<none>"},
                 {{"shop", "ITEMS", "42"}, "Product Id=42"},
                 {{"shop", "items"}, "<none>"},
                 {{"about", "us"}, "Product"},
                 {{"about", "us", "x"}, "<none>"},
                 {{"info"}, "Product"},
                 {{}, "<none>"}};
    // Fixed terms match in any case while parameter values keep theirs, and the number of terms
    // must fit exactly: "Product" with X1 alone lacks Lang.
    for (const auto& c : Cases)
        EXPECT_EQ(Match(Page, c.Terms), c.Expected) << c.Expected;
}

TEST(PageData, ParameterLists) {
    // AsString gives the newest parameter first. A malformed text makes AddList return false, but
    // what was read before the error stays in the list.
    struct {
        const char* Text;
        bool WellFormed;
        const char* AsString;
    } Cases[] = {{"\"a=1\",\"b=2\"", true, "\"b=2\",\"a=1\""},
                 {" \"a = 1 \" , \"A=3\"", true, "\"a=3\""}, // the same name updates
                 {"\"q=say \\\"hi\\\"\"", true, "\"q=say \\\"hi\\\"\""},
                 {"a=1", false, ""},
                 {"\"a=1\" x", false, "\"a=1\""},
                 {"\"a", false, "\"=\""}, // no delimiters: an empty pair, then "a" where "," belongs
                 {"", true, ""}};
    for (const auto& c : Cases) {
        // A new list for each case, because AddList adds to what is already there.
        TPageSubformParameters p;
        EXPECT_EQ(p.AddList(c.Text), c.WellFormed) << c.Text;
        EXPECT_EQ(p.AsString(), c.AsString) << c.Text;
    }
    TPageSubformParameters p;
    p.AddList("\"x=1\",\"y=2\"");
    EXPECT_EQ(p.GetParamByName("Y")->Value, "2");
    EXPECT_EQ(p.GetParamByName("z"), nullptr);
}

TEST(PageData, SubformsOfTheState) {
    TPageData Page;
    // Two subforms, URL-encoded: an instance with its class, and one name for both.
    Page.State = "(main%3AOrderForm!Content!%22id%3D7%22)I(Side!Left!)";
    // Decoded, the first subform reads main:OrderForm, Content and "id=7", with "!" between the
    // fields.
    Page.BuildSubformsList();
    ASSERT_EQ(Page.Subforms.size(), 2u);
    EXPECT_EQ(Page.Subforms[0]->FormInstanceName, "main");
    EXPECT_EQ(Page.Subforms[0]->FormClassName, "OrderForm");
    EXPECT_EQ(Page.Subforms[0]->Location, "Content");
    EXPECT_EQ(Page.Subforms[0]->ParameterStr, "\"id=7\"");
    EXPECT_EQ(Page.Subforms[1]->FormInstanceName, "Side");
    EXPECT_EQ(Page.Subforms[1]->FormClassName, "Side");
    EXPECT_EQ(Page.GetPageSubform("left"), Page.Subforms[1].get());
    EXPECT_EQ(Page.GetPageSubform("Top"), nullptr);

    // An empty state still yields one subform, with an empty location.
    TPageData Empty;
    Empty.BuildSubformsList();
    ASSERT_EQ(Empty.Subforms.size(), 1u);
    EXPECT_EQ(Empty.Subforms[0]->Location, "");
    // Malformed states must be survived and leave at least one subform; what it contains is not
    // checked.
    for (const char* Bad : {"((((", ")I()I(", "%", "(a!b!\"x=\\", "(:!!!)"}) {
        TPageData Odd;
        Odd.State = Bad;
        Odd.BuildSubformsList();
        EXPECT_FALSE(Odd.Subforms.empty()) << Bad;
    }
}

} // namespace
} // namespace ombrel
