// Forms of the sample root served by ombrel-host over embedded Firebird: pages of records with
// their hidden record-count and offset inputs, bad paging values, the markup loaded in chromium
// holding exactly the elements written, the uploader's fields and its refusal without a session;
// unknown and hostile names get the form handler's error reply; the proxy form ("fpxy") is
// answered by a second ombrel-host named in the proxy targets and refused for any other target.
#include "Browser.h"
#include "MultipartBody.h"
#include "PackedRoot.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using documents::testing::TBrowser;

struct FormsHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-forms");
        ASSERT_TRUE(testing::StartSampleRoot(*Suite));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    static int CountMatches(const std::string& Text, const std::regex& Pattern) {
        return static_cast<int>(
            std::distance(std::sregex_iterator(Text.begin(), Text.end(), Pattern), std::sregex_iterator()));
    }
    static std::string Input(const std::string& Text, const std::string& Name) {
        std::smatch m;
        std::regex_search(Text, m,
                          std::regex("<input id=\"Parts_" + Name + "\" +type=\"hidden\" value=\"([^\"]*)\"/>"));
        return m.empty() ? "<missing>" : std::string(m[1]);
    }
};

// 120 parts in 4 categories, 10 a page unless asked otherwise.
TEST_F(FormsHosted, PagesOfRecordsWithTheirCountAndOffset) {
    const struct {
        const char* Query;
        int Rows, Headers;
        const char* Offset;
        const char* RecordCount = "120";
    } Cases[] = {
        {"PageSize=3", 3, 1, "0"},
        {"", 10, 1, "0"},
        {"PageSize=10&StartingOffset=115", 5, 0, "115"},
        {"ViewMode=vmSingle", 1, 1, "0", "11"}, // the quick count: a page past the offset
        {"ViewMode=vmContinuousEditable&PageSize=2", 2, 1, "0"},
        // Past the end, huge, negative and unreadable values: no rows or every row, no failure.
        {"PageSize=10&StartingOffset=500", 0, 0, "500"},
        {"PageSize=2147483647&StartingOffset=2147483647", 0, 0, "2147483647"},
        {"PageSize=99999999999999999999", 120, 4, "0"},
        {"PageSize=-5", 120, 4, "0"},
        {"PageSize=abc", 120, 4, "0"},
        {"StartingOffset=-3", 10, 1, "0"},
    };
    for (const auto& c : Cases) {
        auto r = testing::Get(*Suite, std::string("/Parts?cls=form&") + c.Query);
        ASSERT_EQ(r.Status, 200) << c.Query << ": " << r.Body;
        EXPECT_EQ(CountMatches(r.Body, std::regex("id=\"Parts_Detail(_\\d+)?\"")), c.Rows) << c.Query;
        EXPECT_EQ(CountMatches(r.Body, std::regex("id=\"Parts_GHeader0(_\\d+)?\"")), c.Headers) << c.Query;
        EXPECT_EQ(Input(r.Body, "PMStartingOffset"), c.Offset) << c.Query;
        EXPECT_EQ(Input(r.Body, "PMRecordCount"), c.RecordCount) << c.Query;
    }
}

TEST_F(FormsHosted, BrowserHoldsExactlyTheElementsWrittenWithHostileValuesAsText) {
    TBrowser Browser;
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    const std::string Target = "/Parts?cls=form&PageSize=200";
    auto Served = testing::Get(*Suite, Target);
    ASSERT_EQ(Served.Status, 200);
    std::string Ids;
    const std::regex Id("id=\"([^\"]+)\"");
    for (std::sregex_iterator i(Served.Body.begin(), Served.Body.end(), Id), End; i != End; ++i)
        Ids += (Ids.empty() ? "" : " ") + (*i)[1].str();
    boost::json::array Values;
    ASSERT_TRUE(
        Browser.Evaluate("http://" + std::string(TBrowser::HostName) + ":" + std::to_string(Suite->Port) + Target,
                         {"[...document.body.querySelectorAll('[id]')].map(e => e.id).join(' ')",
                          "document.scripts.length", "document.querySelectorAll('b').length",
                          "[...document.querySelectorAll('[id^=Parts_Description]')].map(e => "
                          "e.textContent).filter(t => t.includes('alert')).join('|')",
                          "document.getElementById('Parts_PMRecordCount').value"},
                         Values));
    ASSERT_EQ(Values.size(), 5u);
    EXPECT_EQ(Values[0], boost::json::string(Ids));
    EXPECT_EQ(Values[1], 0);
    EXPECT_EQ(Values[2], 0);
    EXPECT_EQ(Values[3], "<script>alert(\"x\")</script> & \"quoted\" <b>bold</b>");
    EXPECT_EQ(Values[4], "120");
}

// With scripts the client fills each supplier's sub-form: it is written as an empty place under
// the row's identifier. Each repeater row's controls carry the supplier's row and their own.
TEST_F(FormsHosted, SubFormPlacesAndRepeaterRowsInTheBrowser) {
    TBrowser Browser;
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    boost::json::array Values;
    ASSERT_TRUE(Browser.Evaluate(
        "http://" + std::string(TBrowser::HostName) + ":" + std::to_string(Suite->Port) + "/Suppliers?cls=form",
        {"[...document.querySelectorAll('[id^=Suppliers_SupplierParts]')].map(e => e.id + ':' + "
         "e.children.length)",
         "[...document.querySelectorAll('[id^=Suppliers_BoltNo]')].map(e => e.id + '=' + e.textContent)",
         // Each bolt row and file input that is not drawn whole inside every box that clips it.
         "(() => { const Whole = e => { const b = e.getBoundingClientRect(); if (b.width < 1 || b.height < 1)"
         " return false; for (let a = e.parentElement; a; a = a.parentElement) { if (getComputedStyle(a).overflow"
         " === 'visible') continue; const c = a.getBoundingClientRect(); if (b.left < c.left - 0.5 || b.top <"
         " c.top - 0.5 || b.right > c.right + 0.5 || b.bottom > c.bottom + 0.5) return false; } return true; };"
         " return [...document.querySelectorAll('[id^=Suppliers_BoltNo], input[type=file]')].filter(e =>"
         " !Whole(e)).map(e => e.id); })()"},
        Values));
    ASSERT_EQ(Values.size(), 3u);
    EXPECT_EQ(Values[0], (boost::json::array{"Suppliers_SupplierParts:0", "Suppliers_SupplierParts_2:0",
                                             "Suppliers_SupplierParts_3:0"}))
        << Values[0];
    boost::json::array Bolts;
    for (const std::string Row : {"", "_2", "_3"})
        for (int i = 1; i <= 4; ++i) // the first 4 bolts (every fourth part), MaxRepeats 4
            Bolts.push_back(boost::json::string("Suppliers_BoltNo" + Row + (i > 1 ? "__" + std::to_string(i) : "") +
                                                "=P-00" + (i < 3 ? "0" : "") + std::to_string(4 * i)));
    EXPECT_EQ(Values[1], Bolts) << Values[1];
    EXPECT_EQ(Values[2], boost::json::array()) << "hidden or cut off: " << Values[2];
}

// The uploader writes the fields the upload handler reads: the control, the form, the form's
// table and the bound column, and the key of the row it stands in; then the file input and the
// script that sends the form.
TEST_F(FormsHosted, UploaderWritesTheFieldsOfAnUploadPost) {
    auto Served = testing::Get(*Suite, "/Suppliers?cls=form&PageSize=1");
    ASSERT_EQ(Served.Status, 200);
    std::vector<std::pair<std::string, std::string>> Fields;
    const std::regex Hidden("<input type=\"hidden\" name=\"([^\"]+)\" id=\"[^\"]+\" value=\"([^\"]*)\"/>");
    for (std::sregex_iterator i(Served.Body.begin(), Served.Body.end(), Hidden), End; i != End; ++i)
        Fields.emplace_back((*i)[1].str(), (*i)[2].str());
    const std::vector<std::pair<std::string, std::string>> Written{
        {"YRQ$CTRL_NAME", "Drawing"},  {"YRQ$FORM_NAME", "Suppliers"},        {"YRQ$TABLE_NAME", "SUPPLIERS"},
        {"YRQ$FIELD_NAME", "DRAWING"}, {"YRQ$KEY_FIELD_NAME", "SUPPLIER_ID"}, {"YRQ$KEY_FIELD_VALUE", "1"}};
    EXPECT_EQ(Fields, Written) << Served.Body;
    EXPECT_TRUE(std::regex_search(Served.Body, std::regex("<input type=file name=\"YRQ\\$UPLOADCONTENT\"")));
    EXPECT_TRUE(std::regex_search(Served.Body, std::regex("<form target=\"Suppliers_DrawingIFrame\" +id=\"Suppliers_"
                                                          "DrawingForm\" +method=\"POST\" "
                                                          "enctype=\"multipart/form-data\" action=\"\">")));
    EXPECT_NE(Served.Body.find("</form>\r\n<script type=\"text/javascript\">(function(Frame){"), std::string::npos)
        << Served.Body;
    EXPECT_NE(Served.Body.find("})(\"Suppliers_DrawingIFrame\");</script>"), std::string::npos) << Served.Body;

    // The post built from those fields as written names the row; without a session it is refused
    // and stores nothing (the stored upload is UploadsHosted's).
    const std::string File("\x89PNG\r\n\x1a\n\0drawing", 16), Boundary = "b0undary";
    std::vector<testing::TFormPart> Parts;
    for (const auto& [Name, Value] : Fields)
        Parts.push_back({Name, Value, ""});
    Parts.push_back({"YRQ$UPLOADCONTENT", File, "drawing.png"});
    const std::string Body = testing::MultipartBody(Boundary, Parts);
    auto Posted = host::testing::HttpRequest(
        Suite->Port, "POST /Suppliers?cls=upl&cbf=$gv_.sent&upid=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                     "close\r\nContent-Type: multipart/form-data; boundary=" +
                         Boundary + "\r\nContent-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + Body);
    EXPECT_EQ(Posted.Status, 200) << Posted.Body;
    EXPECT_NE(Posted.Body.find("window.top.window.$gv_.sent(\"1\",false,\"Access denied! Sign in to upload files.\");"),
              std::string::npos)
        << Posted.Body;
    auto Stored = testing::Get(*Suite, "/drawing?cls=blob&DS=SUPPLIERS&CN=DRAWING&KN=SUPPLIER_ID&KV=1");
    EXPECT_NE(Stored.Body, File);
}

TEST_F(FormsHosted, UnknownAndHostileNamesGetTheErrorReply) {
    const struct {
        const char* Target;
        const char* Name;
    } Cases[] = {
        {"/NoSuchForm?cls=form", "NoSuchForm"},
        {"/NoSuchForm?cls=xform", "NoSuchForm"},
        {"/PartsReport?cls=form", "PartsReport"}, // a report, not a form
        {"/a%22b%3C%2Fscript%3E?cls=form", "a\"b</script>"},
        {"/x'%3B%20DROP%20TABLE%20PARTS?cls=form", "x'; DROP TABLE PARTS"},
    };
    for (const auto& c : Cases) {
        auto r = testing::Get(*Suite, c.Target);
        EXPECT_EQ(r.Status, 400) << c.Target;
        EXPECT_EQ(r.Header("Content-Type"), "text/plain") << c.Target;
        EXPECT_EQ(r.Body, std::string("####\r\nForm '") + c.Name + "' not found in catalog!\r\n") << c.Target;
    }
}

// Filters from the URL reach SQL only as plain conditions over the form's own columns: anything
// else gets the form handler's error reply, the data stays as it was and the host keeps serving.
TEST_F(FormsHosted, FilterAttacksGetTheErrorReplyAndChangeNothing) {
    const char* Attacks[] = {
        "PART_ID%3D1%3B%20DELETE%20FROM%20PARTS",                 // a second statement
        "1%3D1%3B%20DROP%20TABLE%20PARTS",                        // a second statement
        "PART_ID%20IN%20(SELECT%20PART_ID%20FROM%20SUPPLIERS)",   // a subquery
        "PART_ID%3D1%20UNION%20SELECT%20NAME%20FROM%20SUPPLIERS", // another table's rows
        "PART_ID%3D1%20--%20x",                                   // a comment
        "PART_ID%3D1%20%2F*%20x%20*%2F",                          // a comment
        "PASSWORD%3D'x'",                                         // a column the data lacks
        "NAME%3D'Halden%20Bearings'",                             // a column of another table
        "PART_ID%3D1%20ORDER%20BY%20PART_NO",                     // ordering
        "PART_ID%3D1%20ORDER%20BY%20PART_NO%20LIMIT%201",         // a limit
        "PART_ID%3D1%20ROWS%201",                                 // a limit
        "PART_ID%3D%3AMasterField",                               // a parameter
        "DESCRIPTION%3D'x",                                       // an open string
        "DESCRIPTION%3D'x%00'",                                   // a NUL byte in a literal
        "DESCRIPTION%3D'x%1B'",                                   // a control byte in a literal
    };
    for (const char* Filter : Attacks) {
        for (const char* Kind : {"form", "xform"}) {
            auto r = testing::Get(*Suite, std::string("/Parts?cls=") + Kind + "&SQLFilter=" + Filter);
            EXPECT_EQ(r.Status, 400) << Kind << " " << Filter;
            EXPECT_EQ(r.Header("Content-Type"), "text/plain") << Filter;
            EXPECT_EQ(r.Body.rfind("####\r\nInvalid filter.", 0), 0u) << Filter << ": " << r.Body;
            EXPECT_EQ(r.Body.find("<div"), std::string::npos) << Filter;
        }
    }
    // Every part is still there, and an accepted filter still selects.
    auto All = testing::Get(*Suite, "/Parts?cls=form&PageSize=200");
    ASSERT_EQ(All.Status, 200) << All.Body;
    EXPECT_EQ(Input(All.Body, "PMRecordCount"), "120");
    auto Seals = testing::Get(*Suite, "/Parts?cls=form&PageSize=200&SQLFilter=CATEGORY%3D'Seals'");
    ASSERT_EQ(Seals.Status, 200) << Seals.Body;
    EXPECT_EQ(CountMatches(Seals.Body, std::regex("id=\"Parts_Detail(_\\d+)?\"")), 30);
    EXPECT_EQ(Input(Seals.Body, "PMRecordCount"), "30");
    // A literal holding quotes and SQL is one value: it selects nothing.
    auto Quoted =
        testing::Get(*Suite, "/Parts?cls=form&PageSize=200&SQLFilter=CATEGORY%3D'Seals''%20OR%20''1''%3D''1'");
    ASSERT_EQ(Quoted.Status, 200) << Quoted.Body;
    EXPECT_EQ(Input(Quoted.Body, "PMRecordCount"), "0");
    // A column outside the form's groups: the group counts are filtered as the rows are.
    auto One = testing::Get(*Suite, "/Parts?cls=form&SQLFilter=PART_ID%3D2");
    ASSERT_EQ(One.Status, 200) << One.Body;
    EXPECT_EQ(CountMatches(One.Body, std::regex("id=\"Parts_Detail(_\\d+)?\"")), 1);
    EXPECT_EQ(CountMatches(One.Body, std::regex("id=\"Parts_GHeader0(_\\d+)?\"")), 1);
    EXPECT_NE(One.Body.find(">P-0002<"), std::string::npos) << One.Body;
}

// The front host serves a root without forms; only its proxy targets lead to the sample root.
struct ProxyFormHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Upstream, Front;

    static void SetUpTestSuite() {
        Upstream = std::make_unique<testing::THostedSuite>("documents-proxy-upstream");
        ASSERT_TRUE(testing::StartSampleRoot(*Upstream));
        Front = std::make_unique<testing::THostedSuite>("documents-proxy-front");
        const fs::path Root = Front->Dir / "root";
        fs::create_directories(Root);
        ASSERT_TRUE(testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Front\nAppType=1\nRequiresDatabase=false\n"));
        std::ofstream(Root / "Ombrel.ini") << "[ProxyTargets]\nForms=http://127.0.0.1:" << Upstream->Port
                                           << "/\n[HttpClient]\nReadTimeout=5000\nConnectTimeout=2000\n";
        ASSERT_TRUE(Front->Start(Root, OMBREL_DOCUMENTS_LIBRARY));
    }
    static void TearDownTestSuite() {
        Front.reset();
        Upstream.reset();
    }
    static std::string Service() { return "127.0.0.1:" + std::to_string(Upstream->Port); }
};

TEST_F(ProxyFormHosted, ListedServiceAnswersAsAnExternalForm) {
    auto Direct = testing::Get(*Upstream, "/Parts?cls=xform&PageSize=5");
    ASSERT_EQ(Direct.Status, 200) << Direct.Body;
    auto Proxied = testing::Get(*Front, "/Parts?cls=fpxy&PageSize=5&ServiceURL=" + Service());
    EXPECT_EQ(Proxied.Status, 200) << Proxied.Body;
    EXPECT_EQ(Proxied.Body, Direct.Body);
    // A name only the service could judge comes back with the service's own words.
    auto Unknown = testing::Get(*Front, "/NoSuchForm?cls=fpxy&ServiceURL=" + Service());
    EXPECT_NE(Unknown.Body.find("Form 'NoSuchForm' not found in catalog!"), std::string::npos) << Unknown.Body;
    // The front itself knows no form of that name.
    EXPECT_EQ(testing::Get(*Front, "/Parts?cls=form").Status, 400);
}

TEST_F(ProxyFormHosted, TargetsOutsideTheListAreRefused) {
    const std::string Port = std::to_string(Upstream->Port);
    const std::string Services[] = {
        "",                                         // no service
        "localhost:" + Port,                        // the same server under a name not listed
        "127.0.0.1:" + std::to_string(Front->Port), // a port not listed
        "127.0.0.1:" + Port + "%40other.example",   // user information before another host
        "other.example%2F127.0.0.1:" + Port,        // the listed address as a path
    };
    for (const auto& s : Services) {
        auto r = testing::Get(*Front, "/Parts?cls=fpxy&ServiceURL=" + s);
        EXPECT_EQ(r.Status, 400) << s;
        EXPECT_NE(r.Body.find("is not allowed"), std::string::npos) << s << ": " << r.Body;
    }
}

} // namespace
} // namespace ombrel
