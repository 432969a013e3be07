// Pages of the sample root served by ombrel-host: the blank page, the bootstrap document read in
// chromium (its client object parsed from URL values that try to leave their strings), the root
// opened as a user's browser does (nothing fails, the form's text shows), the
// script-less root form drawn with scripts off, the redirect of unknown pages, the automatic
// sign-in against an identity stand-in, and the rights of the database user the sample attaches as.
#include "Browser.h"
#include "SampleRootSuite.h"
#include "SignedInSampleRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

using documents::testing::TBrowser;

struct PagesHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-pages");
        ASSERT_TRUE(testing::StartSampleRoot(*Suite));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    static std::string Url(const std::string& Target, const std::string& Host = TBrowser::HostName) {
        return "http://" + Host + ":" + std::to_string(Suite->Port) + Target;
    }

    TBrowser Browser;
};

TEST_F(PagesHosted, BlankPageIsFiveLines) {
    for (const char* Target : {"/_blank", "/_BLANK", "/_blank?thm=x"}) {
        auto r = testing::Get(*Suite, Target);
        EXPECT_EQ(r.Status, 200) << Target;
        EXPECT_EQ(r.Body, "<html>\r\n<title>Blank Form</title>\r\n<head></head>\r\n<body></body>\r\n</html>\r\n")
            << Target;
    }
}

TEST_F(PagesHosted, UnknownPagesRedirectWithinThisSite) {
    for (const char* Target : {"/NoSuchPage", "//other.example/NoSuchPage", "/%5Cother.example/NoSuchPage",
                               "/%5C%5Cother.example/NoSuchPage", "///other.example/NoSuchPage?x=1"}) {
        auto r = testing::Get(*Suite, Target);
        EXPECT_EQ(r.Status, 303) << Target;
        const std::string Location = r.Header("Location");
        ASSERT_FALSE(Location.empty()) << Target;
        EXPECT_EQ(Location[0], '/') << Target;
        EXPECT_TRUE(Location.size() == 1 || (Location[1] != '/' && Location[1] != '\\'))
            << Target << " -> " << Location;
    }
}

TEST_F(PagesHosted, ClientObjectHoldsUrlValuesAsText) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    const struct {
        const char* Query;
        const char* Language;
        const char* Parameters;
    } Cases[] = {
        {"", "en", ""},
        {"?lng=de&Part=P-0001", "de", "%22lng%3Dde%22%2C%22Part%3DP-0001%22"},
        {"?lng=x%22%2Cinjected%3A%22y&thm=%3C%2Fscript%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E", "x\",injected:\"y",
         "%22lng%3Dx%22%2Cinjected%3A%22y%22"},
        {"?lng=%3C%2Fscript%3E&a=%22%3C%2Fscript%3E", "</script>",
         "%22lng%3D%3C%2Fscript%3E%22%2C%22a%3D%22%3C%2Fscript%3E%22"},
    };
    for (const auto& c : Cases) {
        boost::json::array Values;
        ASSERT_TRUE(
            Browser.Evaluate(Url(std::string("/Home") + c.Query),
                             {"$gv_.mainformid", "$gv_.currentlanguage", "$gv_.currenttheme", "$gv_.startingparameters",
                              "Object.keys($gv_).length", "typeof injected", "document.title"},
                             Values))
            << c.Query;
        ASSERT_EQ(Values.size(), 7u);
        EXPECT_EQ(Values[0], "Home") << c.Query;
        EXPECT_EQ(Values[1], c.Language) << c.Query;
        EXPECT_EQ(Values[2], "") << c.Query << ": a theme the catalogue lacks gives the default (none)";
        EXPECT_EQ(Values[3], c.Parameters) << c.Query;
        EXPECT_EQ(Values[4], 26) << c.Query << ": no entry added";
        EXPECT_EQ(Values[5], "undefined") << c.Query;
        EXPECT_EQ(Values[6], "Suppliers") << c.Query;
    }
}

// A user's browser opening the sample root, scripts on: every script and style the page names is
// served, no script fails, and the root form's text shows (the root has no client script, so the
// form is the page rather than a "Loading..." that nothing replaces).
TEST_F(PagesHosted, TheRootWorksInAUsersBrowser) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    for (const char* Target : {"/", "/Home"}) {
        std::vector<std::string> Problems;
        std::string Text;
        ASSERT_TRUE(Browser.OpenAsAUser(Url(Target), Problems, Text)) << Target;
        EXPECT_EQ(Problems, std::vector<std::string>()) << Target;
        EXPECT_NE(Text.find("Northwind Fasteners"), std::string::npos) << Target << ": " << Text;
        EXPECT_EQ(Text.find("Loading..."), std::string::npos) << Target << ": " << Text;
    }
}

TEST_F(PagesHosted, ScriptlessRootFormDrawsTheBannerAtItsDesignedPixels) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    canvas::TBitmap32 Pixels;
    ASSERT_TRUE(Browser.Screenshot(Url("/"), 800, 600, Pixels));
    // The banner: 96 x 24 pixels of #3366CC at (24,12) of the form, which starts at the page's
    // top left corner.
    const struct {
        int X, Y;
        canvas::TPixel Colour;
    } Points[] = {{24, 12, 0xFF3366CC},  {119, 35, 0xFF3366CC}, {70, 20, 0xFF3366CC}, {23, 12, 0xFFFFFFFF},
                  {120, 35, 0xFFFFFFFF}, {70, 11, 0xFFFFFFFF},  {70, 36, 0xFFFFFFFF}};
    for (const auto& p : Points)
        EXPECT_EQ(Pixels.Pixel(p.X, p.Y) | 0xFF000000u, p.Colour) << p.X << "," << p.Y;
}

// The document start the page writes for old engines named by the User-Agent header.
TEST_F(PagesHosted, OldEnginesGetTheirDocumentStart) {
    const std::string Doctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\r\n"
                                "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\r\n"
                                "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">\r\n";
    const std::string Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    const struct {
        const char* UserAgent;
        std::string Start;
        const char* Background;
    } Cases[] = {
        {"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", Doctype, "#FFFFFF;overflow:hidden;"},
        {"Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)", Xml + Doctype, "#FFFFFF ;overflow:hidden;"},
        {"Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)", Xml + Doctype, "#FFFFFF ;overflow:auto;"},
        {"Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0", Xml + Doctype,
         "#FFFFFF ;overflow:auto;"},
    };
    for (const auto& c : Cases) {
        for (const char* Target : {"/", "/Home"}) {
            auto r =
                testing::Get(*Suite, Target, std::string("Host: 127.0.0.1\r\nUser-Agent: ") + c.UserAgent + "\r\n");
            ASSERT_EQ(r.Status, 200) << c.UserAgent;
            EXPECT_EQ(r.Body.substr(0, c.Start.size()), c.Start) << c.UserAgent;
            // The sample root has no client script: nothing to call at load.
            EXPECT_NE(
                r.Body.find("\r\n<body style=\"margin:0;padding:0;background:" + std::string(c.Background) + "\">\r\n"),
                std::string::npos)
                << c.UserAgent;
        }
    }
}

// The identity module of the served library registers a header procedure: its lines stand in
// the head before the client object, and the browser runs them there.
TEST_F(PagesHosted, HeaderProceduresOfTheLibraryWriteIntoTheServedHead) {
    auto r = testing::Get(*Suite, "/Home");
    ASSERT_EQ(r.Status, 200);
    const std::string Lines = "<script type=\"text/javascript\">\rvar _$gv_AutoLoginAtStartup = true;\r"
                              "var _$gv_CookieDomainName   = \"\";\rvar _$fLoginManager = null;\r</script>\r";
    const std::size_t Head = r.Body.find("<head>\r\n"), At = r.Body.find(Lines), Client = r.Body.find("var $gv_ = {"),
                      End = r.Body.find("</head>");
    ASSERT_NE(At, std::string::npos) << r.Body.substr(0, 2000);
    EXPECT_LT(Head, At);
    EXPECT_LT(At, Client);
    EXPECT_LT(Client, End);
    EXPECT_EQ(r.Body.find(Lines, At + 1), std::string::npos) << "written once";

    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    boost::json::array Values;
    ASSERT_TRUE(Browser.Evaluate(Url("/Home"),
                                 {"_$gv_AutoLoginAtStartup", "_$fLoginManager", "_$gv_CookieDomainName",
                                  "[...document.head.querySelectorAll('script')].findIndex(s => "
                                  "s.textContent.includes('_$gv_AutoLoginAtStartup')) < "
                                  "[...document.head.querySelectorAll('script')].findIndex(s => "
                                  "s.textContent.includes('var $gv_ = {'))"},
                                 Values));
    EXPECT_EQ(Values, (boost::json::array{true, nullptr, ".ombrel.test", true}));
}

// With scripts off the page's root form embeds each sub-form, linked to its master's record.
TEST_F(PagesHosted, ScriptlessSubFormsShowTheirMastersRecords) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    boost::json::array Values;
    ASSERT_TRUE(Browser.EvaluateWithoutScripts(
        Url("/"),
        {"[...document.querySelectorAll('div')].filter(e => e.children.length === 0 && "
         "/^(Northwind|Halden|Kestrel) /.test(e.textContent)).map(e => e.textContent + ':' + "
         "[...e.parentElement.children[2].querySelectorAll('div')].map(d => d.textContent).filter(t => "
         "/^P-\\d+$/.test(t)).map(t => ' ' + t).join(''))",
         "document.querySelectorAll('[id]').length"},
        Values));
    ASSERT_EQ(Values.size(), 2u);
    EXPECT_EQ(Values[0], (boost::json::array{"Northwind Fasteners: P-0001 P-0004 P-0007 P-0010",
                                             "Halden Bearings: P-0002 P-0005 P-0008 P-0011",
                                             "Kestrel Seals: P-0003 P-0006 P-0009 P-0012"}))
        << Values[0];
    EXPECT_GT(Values[1].as_int64(), 0);
}

// Many clients at once get the same default page; the script-less form is made once for all.
TEST_F(PagesHosted, ParallelRequestsForTheDefaultPageGetTheSamePage) {
    const std::string First = testing::Get(*Suite, "/").Body;
    ASSERT_NE(First.find("Northwind Fasteners"), std::string::npos);
    constexpr int cThreads = 8, cRequests = 25;
    std::vector<std::vector<std::string>> Failures(cThreads);
    std::vector<std::thread> Threads;
    for (int t = 0; t < cThreads; ++t)
        Threads.emplace_back([&, t] {
            for (int i = 0; i < cRequests; ++i) {
                auto r = testing::Get(*Suite, "/");
                if (r.Status != 200 || r.Body != First)
                    Failures[t].push_back(std::to_string(r.Status) + " " + r.Body.substr(0, 200));
            }
        });
    for (auto& t : Threads)
        t.join();
    for (int t = 0; t < cThreads; ++t)
        EXPECT_TRUE(Failures[t].empty()) << "thread " << t << ": " << Failures[t].size()
                                         << " failed, first: " << (Failures[t].empty() ? "" : Failures[t].front());
    EXPECT_EQ(testing::Get(*Suite, "/_blank").Status, 200) << "still serving";
}

// The sample root whose identity service is a stand-in of the suite's own.
// The sample attaches as the user its description names, who reads and edits the tables but may
// not change the schema.
TEST(SampleRootDatabase, TheApplicationsUserMayEditButNotChangeTheSchema) {
    std::ifstream Description(std::filesystem::path(OMBREL_DOCUMENTS_SOURCE) / "description.txt");
    std::string User;
    for (std::string Line; std::getline(Description, Line);)
        if (Line.rfind("DBUserID = ", 0) == 0)
            User = Line.substr(11);
    ASSERT_FALSE(User.empty());
    testing::THostedSuite Copy("documents-user");
    const std::filesystem::path Database = Copy.Dir / "documents.fdb";
    std::filesystem::copy_file(std::filesystem::path(OMBREL_DOCUMENTS_ROOT) / "documents.fdb", Database);
    const auto Run = [&](const std::string& Statement) {
        const std::string Isql = "echo '" + Statement +
                                 ";' | FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR " " ISQL_PROGRAM " -q -bail -user " + User +
                                 " " + Database.string() + " >/dev/null 2>&1";
        return std::system(Isql.c_str()) == 0;
    };
    EXPECT_TRUE(Run("SELECT COUNT(*) FROM PARTS"));
    EXPECT_TRUE(Run("UPDATE SUPPLIERS SET DRAWING = NULL WHERE SUPPLIER_ID = 1"));
    EXPECT_TRUE(Run("DELETE FROM PARTS WHERE PART_ID = 120"));
    EXPECT_FALSE(Run("DROP TABLE PARTS"));
    EXPECT_FALSE(Run("CREATE TABLE OTHER (A INTEGER)"));
    EXPECT_FALSE(Run("ALTER TABLE SUPPLIERS ADD SECRET VARCHAR(10)"));
}

struct AutoLoginHosted : ::testing::Test {
    static inline testing::TSignedInSampleRoot Served;
    static inline testing::THostedSuite* Suite = nullptr;

    static void SetUpTestSuite() {
        ASSERT_TRUE(Served.Start("documents-autologin"));
        Suite = Served.Suite.get();
    }
    static void TearDownTestSuite() { Served.Stop(); }
    static std::string SignIn() { return Served.SignIn(); }

    TBrowser Browser;
};

TEST_F(AutoLoginHosted, SignedInCookieGivesTheAccountAndTheHostGivesTheCookieDomain) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    const std::string Session = SignIn();
    ASSERT_FALSE(Session.empty());
    const struct {
        std::string Host;
        bool SignedIn;
        const char* User;
        const char* Domain;
    } Cases[] = {
        {"127.0.0.1", false, nullptr, ""},
        {TBrowser::HostName, false, nullptr, ".ombrel.test"},
        {TBrowser::HostName, true, "demo", ".ombrel.test"},
        {"127.0.0.1", true, "demo", ""},
    };
    for (const auto& c : Cases) {
        const std::string Site = "http://" + c.Host + ":" + std::to_string(Suite->Port);
        std::vector<documents::testing::TBrowserCookie> Cookies;
        if (c.SignedIn)
            Cookies = {{"JRV_SID_2", Session, Site + "/"}, {"JRV_LLR_2", "true", Site + "/"}};
        boost::json::array Values;
        ASSERT_TRUE(Browser.Evaluate(Site + "/Home",
                                     {"typeof _$gv_AutoLoginResult === 'undefined' ? null : "
                                      "_$gv_AutoLoginResult.Username",
                                      "_$gv_CookieDomainName"},
                                     Values, Cookies))
            << c.Host;
        ASSERT_EQ(Values.size(), 2u);
        if (c.User)
            EXPECT_EQ(Values[0], c.User) << c.Host;
        else
            EXPECT_TRUE(Values[0].is_null()) << c.Host << ": " << Values[0];
        EXPECT_EQ(Values[1], c.Domain) << c.Host;
    }
}

} // namespace
} // namespace ombrel
