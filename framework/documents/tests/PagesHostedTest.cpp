// Pages of the sample root served by ombrel-host: the blank page, the bootstrap document read in
// chromium (its client object parsed from URL values that try to leave their strings), the
// script-less root form drawn with scripts off, the redirect of unknown pages, and the automatic
// sign-in against an identity stand-in.
#include "Browser.h"
#include "SampleRootSuite.h"
#include "StandInSuite.h"

#include <gtest/gtest.h>

#include <fstream>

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

// The sample root whose identity service is a stand-in of the suite's own.
struct AutoLoginHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> StandIn, Suite;

    static void SetUpTestSuite() {
        StandIn = std::make_unique<testing::THostedSuite>("documents-identity");
        std::ifstream Seed(std::filesystem::path(IDENTITY_STANDIN_ROOT) / "users.ini");
        ASSERT_TRUE(testing::StartIdentityStandIn(*StandIn, std::string(std::istreambuf_iterator<char>(Seed), {})));
        Suite = std::make_unique<testing::THostedSuite>("documents-autologin");
        ASSERT_TRUE(testing::StartSampleRoot(
            *Suite, "[Services]\nIdentityServiceURL=" + testing::IdentityStandInUrl(*StandIn) + "\n"));
    }
    static void TearDownTestSuite() {
        Suite.reset();
        StandIn.reset();
    }
    // A new session of the stand-in's demo user, signed in through the served application.
    static std::string SignIn() {
        const std::string Body = R"({"Username":"demo","Password":"demo","PasswordEncoded":0})";
        auto r = host::testing::HttpRequest(Suite->Port, "POST /?cls=json&jsonmethod=ISLogin HTTP/1.1\r\nHost: "
                                                         "127.0.0.1\r\nContent-Type: application/json\r\n"
                                                         "Content-Length: " +
                                                             std::to_string(Body.size()) + "\r\n\r\n" + Body);
        boost::system::error_code Error;
        auto Answer = boost::json::parse(r.Body, Error);
        EXPECT_FALSE(Error) << r.Body;
        const auto* Session = Answer.is_object() && Answer.as_object().if_contains("UserAccount")
                                  ? Answer.at("UserAccount").as_object().if_contains("SessionID")
                                  : nullptr;
        EXPECT_TRUE(Session && Session->is_string()) << r.Body;
        return Session && Session->is_string() ? std::string(Session->as_string()) : std::string();
    }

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
