// Page requests served in-process: the bootstrap document's head, body and script-less root form,
// the blank page, the redirect of unknown pages, hostile URL values kept inside script strings,
// and the default page's script-less form made once per 30 minutes.
#include "PageTesting.h"

#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/ScriptManager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The value of one "$gv_" entry as written (without its comma).
std::string GlobalEntry(const std::string& Page, const std::string& Key) {
    // The prefix includes the two leading spaces and the colon, so a key that merely begins
    // another key does not match it.
    for (const auto& Line : Section(Page, "var $gv_ = {", "}"))
        if (Line.rfind("  " + Key + ":", 0) == 0) {
            // Skips the two spaces, the key and the colon: for charset that is 7 + 3 = 10
            // characters. The quotes of a string value stay, so callers compare with them.
            std::string Value = Line.substr(Key.size() + 3);
            if (!Value.empty() && Value.back() == ',')
                Value.pop_back();
            return Value;
        }
    // Tells an absent entry from one whose value is an empty string, which comes back as two
    // quotes.
    return "<missing>";
}

// Starts the page server on a catalogue, serves requests in-process and stops it after each test.
// A test calls Start itself, since many change the catalogue first; settings reached through
// Catalog() or XApp() are mostly made afterwards, on the running application.
struct PageServer : ::testing::Test {
    TTestRoot Root;
    // The no-script cache's clock; a day later for each test, so no test reads another's form.
    static inline TDateTime Clock = 46000;

    void Start(const TPageCatalogue& C = TPageCatalogue()) {
        // The step must stay longer than the 30 minutes a stored form lives, as the clock is
        // shared by all tests of the fixture.
        Clock += 1;
        StartPages(Root, C, Clock);
    }
    void TearDown() override { StopPages(); }

    static TServed Serve(const std::string& Path, const std::string& Query = "",
                         const std::map<std::string, std::string>& Variables = {}) {
        return ServePage(Path, Query, Variables);
    }
};

TEST_F(PageServer, TheBlankPageIsFiveFixedLines) {
    Start();
    // The blank page's name is matched in any case.
    for (const char* Path : {"/_blank", "/_BLANK"}) {
        TServed s = Serve(Path);
        EXPECT_EQ(s.Body, "<html>\r\n<title>Blank Form</title>\r\n<head></head>\r\n<body></body>\r\n</html>\r\n")
            << Path;
        EXPECT_EQ(s.Header("Cache-Control"), "no-store") << Path;
    }
}

TEST_F(PageServer, TheHeadCarriesTitleMetaTagsHeaderLinesAndScripts) {
    TPageCatalogue C;
    C.Global.VersionAvailable = true;
    C.Global.Version = {2, 5, 0, 41};
    C.Global.CompilerVersion = "g++ <12>";
    C.Global.HTMLHeaders = {"<meta name=\"author\" content=\"Parts\">"};
    // Two groups of scripts, written in this order. The entry late, the one with its third field
    // set, must not show up among the head's script lines below.
    C.Scripts = {{{"lib", false, false, "", {}}, {"late", false, true, "", {}}},
                 {{"yrq_framework", false, false, "", {}}, {"yrq_xapp", false, false, "", {}}}};
    Start(C);
    Catalog().HTMLHeaderLinks.push_back(
        std::make_unique<THTMLHeaderLink>(THTMLHeaderLink{"site.css", "", "stylesheet", "text/css"}));
    // The registered procedure has no capture and outlives this request, so a static flag turns
    // its output on for one page and off again. The request for About further down relies on that
    // when it looks for proc.
    static std::atomic<bool> ProcWrites{false};
    RegisterPrintHTMLHeaderProc([](THttpResponse& r) {
        if (ProcWrites)
            r.Content += "<meta name=\"proc\" content=\"1\">\r\n";
    });
    ProcWrites = true;
    // Mixes parameters of the page's own with ones the server uses itself. Of these, lng and a are
    // passed on in startingparameters; thm, TZO, sid, xid, ctx and cbf are left out of it.
    TServed s = Serve("/Home", "lng=de&a=1&thm=Blue&TZO=60&sid=3&xid=4&ctx=5&cbf=f");
    ProcWrites = false;
    const std::vector<std::string> Head = Section(s.Body, "<head>", "</head>");
    // The head is compared in two exact parts around the script variables, whose entries are
    // looked up by key further down. Order matters in both parts: the procedure's line comes
    // before the catalogue's header lines, and the style link after them.
    const std::vector<std::string> Before(Head.begin(), std::find(Head.begin(), Head.end(), "var $gv_ = {"));
    EXPECT_EQ(Before, (std::vector<std::string>{
                          "<head>",
                          "<title>Welcome &quot;home&quot;</title>",
                          "<meta name=\"generator\" content=\"Build: 2.5.0.41, g++ &lt;12&gt;\" />",
                          "<meta name=\"description\" content=\"Parts and &lt;stock&gt;\">",
                          "<meta name=\"robots\" content=\"nofollow,noarchive,noodp\">",
                          "<meta name = \"viewport\" content = \"width = 960\">",
                          "<meta name=\"proc\" content=\"1\">",
                          "<meta name=\"author\" content=\"Parts\">",
                          "<link rel=\"stylesheet\" type=\"text/css\" href=\"/site.css?cls=res&xid=G1\" />",
                          "<style>a:link {text-decoration:none} </style>",
                          "<style>a .HijaxLink{} </style>",
                          "<style>input[type=\"button\"]::-moz-focus-inner { border: 0px;} </style>",
                          "<script type=\"text/javascript\">",
                      }));
    // Starts at the brace closing the variables. The framework and library scripts carry the
    // language in their URL, the theme script does not.
    const std::vector<std::string> After(std::find(Head.begin(), Head.end(), "}"), Head.end());
    EXPECT_EQ(After, (std::vector<std::string>{
                         "}",
                         "</script>",
                         "<script src=\"/lib.js?cls=code&lng=de&xid=G1\" id=\"_lib_\" type=\"text/javascript\" "
                         "defer=\"defer\"></script>",
                         "<script src=\"/yrq_framework.js?cls=code&lng=de&xid=G1\" id=\"_yrq_framework_\" "
                         "type=\"text/javascript\" defer=\"defer\"></script>",
                         "<script src=\"/yrq_xapp.js?cls=code&lng=de&xid=G1\" id=\"_yrq_xapp_\" "
                         "type=\"text/javascript\" defer=\"defer\"></script>",
                         "<script src=\"/Blue.js?cls=code&xid=G1\" id=\"_Blue_\" type=\"text/javascript\" "
                         "defer=\"defer\"></script>",
                         "</head>",
                     }));

    // The value of startingparameters is URL-encoded as a whole: decoded it reads "lng=de","a=1",
    // with the quotes and the comma part of the text.
    const std::map<std::string, std::string> Expected{
        {"siteloadstart", "new Date()"}, {"mainformid", "\"Home\""},
        {"securityid", "\"\""},          {"xappguid", "\"G1\""},
        {"xappname", "\"Ombrel\""},      {"startingparameters", "\"%22lng%3Dde%22%2C%22a%3D1%22\""},
        {"currenttheme", "\"Blue\""},    {"currentlanguage", "\"de\""},
        {"charset", "\"utf-8\""},        {"baseurl", "\"/\""},
        {"themevalues", "null"},         {"loadedscripts", "[]"},
        {"enableanimations", "false"},   {"domready", "false"},
        {"isscriptorapp", "false"},      {"websitedomainname", "\"\""},
    };
    for (const auto& [Key, Value] : Expected)
        EXPECT_EQ(GlobalEntry(s.Body, Key), Value) << Key;
    const auto Global = Section(s.Body, "var $gv_ = {", "}");
    ASSERT_GE(Global.size(), 3u);
    // Section returns its first and last marker lines too, so the last entry is the one before the
    // closing brace. It must end in its quote, since a trailing comma breaks the object literal in
    // old browsers.
    EXPECT_EQ(Global[Global.size() - 2].back(), '"') << "the last entry has no comma";
    EXPECT_EQ(Global[1], "  siteloadstart:new Date(),");

    // A page of the catalogue with every search-engine option set has no robots line and no
    // viewport; the application title stands in for a missing page title.
    TServed About = Serve("/About");
    const auto AboutHead = Section(About.Body, "<head>", "</head>");
    EXPECT_EQ(AboutHead.at(1), "<title>Parts &amp; Stock</title>");
    for (const auto& Line : AboutHead) {
        EXPECT_EQ(Line.find("robots"), std::string::npos);
        EXPECT_EQ(Line.find("viewport"), std::string::npos);
        EXPECT_EQ(Line.find("proc"), std::string::npos);
    }
}

// Each handler may write to the response and clear Print to drop the built-in part. The body-end
// handler leaves Print alone, so its line is added between the root table and the closing body
// tag.
TEST_F(PageServer, EventsOfTheApplicationCanTakeOverParts) {
    Start();
    XApp().OnPrintHTMLHeader = [](THttpResponse& r, bool& Print) {
        r.Content += "<meta name=\"own\" content=\"1\">\r\n";
        Print = false;
    };
    XApp().OnPrintLoadingMessage = [](THttpResponse&, bool& Print) { Print = false; };
    XApp().OnPrintHTMLBodyEnd = [](THttpResponse& r, bool&) { r.Content += "<p>end</p>\r\n"; };
    TServed s = Serve("/Home");
    EXPECT_NE(s.Body.find("<meta name=\"own\" content=\"1\">"), std::string::npos);
    EXPECT_EQ(s.Body.find("__LoadingText"), std::string::npos);
    EXPECT_NE(s.Body.find("</table>\r\n<p>end</p>\r\n</body>"), std::string::npos);

    // Here the handler replaces the content and stops the rest, so the answer is its text and
    // nothing more.
    XApp().OnPrintHTML = [](THttpResponse& r, bool& Print) {
        r.Content = "own page";
        Print = false;
    };
    EXPECT_EQ(Serve("/Home").Body, "own page");
}

// Two limits are tested. Engine MS 6 gets no XML declaration, because anything before the doctype
// puts that browser into quirks mode, and both 6 and 7 hide the body's overflow where newer
// engines use auto.
TEST_F(PageServer, OldEnginesGetTheirDoctypeAndOverflow) {
    const struct {
        const char* Title;
        const char* UserAgent;
        bool XmlDeclaration;
        const char* Background;
    } Cases[] = {
        {"engine MS 6", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)", false, "#FF0000;overflow:hidden;"},
        {"engine MS 7", "Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 6.0)", true, "#FF0000 ;overflow:hidden;"},
        {"engine MS 8", "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)", true, "#FF0000 ;overflow:auto;"},
        {"Gecko", "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0", true,
         "#FF0000 ;overflow:auto;"},
    };
    Start();
    for (const auto& c : Cases) {
        TServed s = Serve("/About", "", {{"HTTP_USER_AGENT", c.UserAgent}});
        const auto All = Lines(s.Body);
        ASSERT_GE(All.size(), 4u) << c.Title;
        // The declaration adds one line in front, so four lines are compared with it and three
        // without.
        std::vector<std::string> Start(All.begin(), All.begin() + (c.XmlDeclaration ? 4 : 3));
        std::vector<std::string> Expected{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"",
                                          "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                                          "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\">"};
        if (c.XmlDeclaration)
            Expected.insert(Expected.begin(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ(Start, Expected) << c.Title;
        EXPECT_NE(s.Body.find("<body style=\"margin:0;padding:0;background:" + std::string(c.Background) +
                              "\" onload=\"JMain()\">"),
                  std::string::npos)
            << c.Title << "\n"
            << s.Body;
    }
    // An application's own doctype comes first on the page, with no XML declaration before it.
    XApp().HTMLDocType = "<!DOCTYPE html>";
    EXPECT_EQ(Lines(Serve("/About").Body).at(0), "<!DOCTYPE html>");
}

// An application without any client script (no framework, application or theme script) names
// none: no JMain to call and no loading text that nothing would replace; its root form is the page
// for every browser, outside a noscript section.
TEST_F(PageServer, WithoutAnyClientScriptTheFormIsThePage) {
    TPageCatalogue C;
    // Drops the theme script, the last client script this catalogue would name.
    C.ThemeScripts = false;
    Start(C);
    for (const char* Path : {"/", "/About"}) {
        SCOPED_TRACE(Path);
        const TServed s = Serve(Path);
        EXPECT_EQ(s.Body.find("JMain"), std::string::npos) << s.Body;
        EXPECT_EQ(s.Body.find("Loading..."), std::string::npos) << s.Body;
        EXPECT_EQ(s.Body.find(".js?cls=code"), std::string::npos) << s.Body;
        EXPECT_EQ(s.Body.find("<noscript>"), std::string::npos) << s.Body;
        // The body tag ends after the style: with no script loaded there must be no onload.
        EXPECT_NE(s.Body.find("<body style=\"margin:0;padding:0;background:#FF0000 ;overflow:auto;\">"),
                  std::string::npos)
            << s.Body;
    }
    // The loop has already requested this page, so the form is read from the cache and still says
    // made 1.
    const std::string Home = Serve("/").Body;
    const std::size_t Form = Home.find("<p id=\"noscript-form\">made 1</p>");
    EXPECT_NE(Form, std::string::npos) << Home;
    EXPECT_LT(Form, Home.find("</html>")) << Home;
}

// The background is built in layers, and which layer the body itself paints depends on the effect.
// Without an effect the custom image is on the body; a tall effect takes the body and moves the
// custom image to a div of its own; a flat one goes to a fixed div at the bottom. Engine MS 6
// keeps the custom image on the body even with the effect on.
TEST_F(PageServer, TheBodyPaintsTheBackgroundAndHoldsTheEmptyRootTable) {
    const TBackgroundImageRecord Sky{"sky.jpg", "repeat-x", "Left", "Top", 0};
    const struct {
        const char* Title;
        bool Effect;
        int32_t EffectHeight;
        const char* UserAgent;
        // Decides how the root table is placed: paCenter gives align="center", paHStretched a
        // width of 100%. With paStretched the body hides its overflow.
        int32_t Alignment;
        std::vector<std::string> Expected;
    } Cases[] = {
        {"no effect",
         false,
         300,
         "",
         paCenter,
         {"<body style=\"margin:0;padding:0;background:#0000FF url('/sky.jpg?cls=res&xid=G1') repeat-x Left "
          "Top;overflow:auto;\" onload=\"JMain()\">",
          "<div id=\"\" style=\"position:fixed; left:0px;top:0px;right:0px;bottom:0px;background:url('/"
          "grain.png?cls=res&xid=G1') repeat Left Bottom\"></div>",
          "<div id=\"\" style=\"position:absolute; left:0px;top:0px;right:0px;bottom:0px;background:url('/"
          "shine.png?cls=res&xid=G1') no-repeat 0% 0%\"></div>",
          "<table id=\"__RootTable\"  align=\"center\"  border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"}},
        {"a tall effect",
         true,
         300,
         "",
         paStretched,
         {"<body style=\"margin:0;padding:0;background:#0000FF url('/"
          "ProjectTheme/System_Styles_OmbrelXApp_Background.png?cls=res&xid=G1') repeat-x 0% "
          "0%;overflow:hidden;\" onload=\"JMain()\">",
          "<div id=\"\" style=\"position:absolute; left:0px;top:0px;right:0px;bottom:0px;background:url('/"
          "sky.jpg?cls=res&xid=G1') repeat-x Left Top\"></div>"}},
        {"a flat effect",
         true,
         0,
         "",
         paRight,
         {"<body style=\"margin:0;padding:0;background:#0000FF;overflow:auto;\" onload=\"JMain()\">",
          "<div id=\"\" style=\"position:fixed; left:0px;top:0px;right:0px;bottom:0px;background:url('/"
          "ProjectTheme/System_Styles_OmbrelXApp_Background.png?cls=res&xid=G1') repeat-x 0% 100%\"></div>"}},
        {"engine MS 6",
         true,
         300,
         "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)",
         paHStretched,
         {"<body style=\"margin:0;padding:0;background:#0000FF url('/sky.jpg?cls=res&xid=G1') repeat-x Left "
          "Top;overflow:hidden;\" onload=\"JMain()\">",
          "<table id=\"__RootTable\"  width=\"100%\"  border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"}},
    };
    for (const auto& c : Cases) {
        TTestRoot Fresh; // a catalogue of its own for each background
        TPageCatalogue C;
        // The blue theme supplies the #0000FF in the expected body lines.
        C.Global.DefaultTheme = "Blue";
        C.Global.Background.ImageEffectHeight = c.EffectHeight;
        C.Global.Background.Custom = Sky;
        C.Global.Background.Texture = {"grain", "repeat", "Left", "Bottom", 40};
        C.Global.Background.Glare = {"shine", "no-repeat", "Left", "Top", 40};
        C.Global.PageAlignment = c.Alignment;
        C.BackgroundEffect = c.Effect;
        StartPages(Fresh, C, Clock);
        TServed s = Serve("/About", "", {{"HTTP_USER_AGENT", c.UserAgent}});
        // The section starts at the expected body tag, so a wrong background already shows as an
        // empty section. The other lines are looked up in any position, because the number of
        // layers differs between rows.
        const auto Body = Section(s.Body, c.Expected.front(), "</body>");
        ASSERT_FALSE(Body.empty()) << c.Title << "\n" << s.Body;
        for (const auto& Line : c.Expected)
            EXPECT_NE(std::find(Body.begin(), Body.end(), Line), Body.end()) << c.Title << ": " << Line << "\n"
                                                                             << s.Body;
        // Counted from the end for the same reason: the lines after the loading text are fixed,
        // those before it are not. The text is written by script, so a browser without script does
        // not show a message that would never go away.
        EXPECT_EQ(Body.at(Body.size() - 4), "<script type=\"text/javascript\">document.write('<div "
                                            "id=\"__LoadingText\">Loading...</div>')</script>")
            << c.Title;
        EXPECT_EQ(Body.at(Body.size() - 5), "<tr><td id=\"__RootTD\"><div id=\"__Root\" "
                                            "style=\"height:100%;width:99.9%\">")
            << c.Title;
    }
}

TEST_F(PageServer, TheDefaultPagesScriptlessFormIsMadeOnceWithinThirtyMinutes) {
    Start();
    // The lines inside the section's table cell.
    auto NoScript = [](const TServed& s) {
        // The markers are part of the result: index 0 is the opening tag, 2 the table cell, and
        // the last three lines close the section. What lies between is the form.
        const auto Part = Section(s.Body, "<noscript>", "</noscript>");
        if (Part.size() < 6 || Part[2] != "<tr><td><div style=\"height:100%;width:99.9%\">")
            return std::string("<none>");
        std::string Inner;
        for (std::size_t i = 3; i + 3 < Part.size(); ++i)
            Inner += Part[i];
        return Inner;
    };
    const struct {
        const char* Title;
        const char* Path;
        const char* Query;
        // Minutes since the step before, not since the start. The store of step one is 29 minutes
        // old at steps two to four and 30.01 at step five, where the form is made again.
        double MinutesLater;
        const char* Form;
        // The number of forms made so far in this test. A request with URL parameters raises it
        // but does not replace the stored form, which is why step four still reads made 1.
        int Made;
    } Steps[] = {
        {"the first request makes it", "/", "", 0, "<p id=\"noscript-form\">made 1</p>", 1},
        {"a second one within the half hour reads it", "/Home", "", 29, "<p id=\"noscript-form\">made 1</p>", 1},
        {"URL parameters make one of their own", "/", "a=1", 0, "<p id=\"noscript-form\">made 2</p>", 2},
        {"still stored", "/", "", 0, "<p id=\"noscript-form\">made 1</p>", 2},
        {"after 30 minutes it is made again", "/", "", 1.01, "<p id=\"noscript-form\">made 3</p>", 3},
        {"and stored again", "/", "", 10, "<p id=\"noscript-form\">made 3</p>", 3},
    };
    for (const auto& Step : Steps) {
        // The clock counts in days, so minutes are divided by 1440.
        Clock += Step.MinutesLater / (24 * 60);
        TServed s = Serve(Step.Path, Step.Query);
        EXPECT_EQ(NoScript(s), Step.Form) << Step.Title << "\n" << s.Body;
        EXPECT_EQ(TCountingForm::Made, Step.Made) << Step.Title;
        EXPECT_EQ(s.Header("Cache-Control"), "no-store") << Step.Title;
    }
    // No script-less form for pages without a form, for Mobile Safari, or when the application
    // turns it off; the page itself is written.
    EXPECT_EQ(NoScript(Serve("/About")), "");
    const std::string Safari =
        "Mozilla/5.0 (iPhone; CPU iPhone OS 16_0 like Mac OS X) AppleWebKit/605.1.15 Safari/604.1 Mobile";
    // The parameter keeps this request away from the stored form, so the empty result is due to
    // the browser and not to the cache. The request with b=2 does the same for the application's
    // setting.
    TServed Mobile = Serve("/", "b=1", {{"HTTP_USER_AGENT", Safari}});
    EXPECT_EQ(NoScript(Mobile), "");
    XApp().SuppressNoScript = true;
    EXPECT_EQ(NoScript(Serve("/", "b=2")), "");
    // Still 3: in these cases the form is not even made, rather than made and thrown away.
    EXPECT_EQ(TCountingForm::Made, 3);
}

TEST_F(PageServer, TheRootFormIsMadeByTheClassTheRegistryGivesItsData) {
    Start();
    // Without a class name in its data the form is made by the class the registry picks, so the
    // counting form used elsewhere must stay at 0.
    Catalog().GetProperty_FormData("HomeForm")->XMLObjectType.clear();
    // A parameter, so that the form is made for this request and not read from the cache.
    TServed s = Serve("/", "a=1");
    EXPECT_EQ(s.Status.substr(0, 3), "200");
    const auto Part = Section(s.Body, "<noscript>", "</noscript>");
    // Six lines belong to the section itself; a seventh is needed for the form to have any
    // content.
    ASSERT_GT(Part.size(), 6u) << s.Body;
    EXPECT_EQ(TCountingForm::Made, 0);
    std::string Inner;
    for (std::size_t i = 3; i + 3 < Part.size(); ++i)
        Inner += Part[i];
    // The form's own div, written by the form class of the documents.
    EXPECT_EQ(Inner.rfind("<div", 0), 0u) << Inner;
}

// Values from the URL end up in script, and each kind is handled in its own way. An unknown theme
// is replaced by the default Plain, a language or document name is kept with quotes and angle
// brackets escaped, and the starting parameters stay URL-encoded.
TEST_F(PageServer, HostileURLValuesStayInsideTheirScriptStrings) {
    // The default page's name is a form's too: every document name gets a page.
    TPageCatalogue C;
    C.FormName = C.Pages[0].WebDocName = "Home";
    Start(C);
    Catalog().WebsiteDomainName = "shop.example";
    const struct {
        const char* Title;
        const char* Path;
        const char* Query;
        // The entry of the script variables the value ends up in. The path is not decoded: %22 in
        // a document name stays as written, and .html is cut off.
        const char* Key;
        const char* Value;
    } Cases[] = {
        {"a theme with a quote", "/Home", "thm=Blue%22%3Balert(1)%2F%2F", "currenttheme", "\"Plain\""},
        {"a theme ending the script", "/Home", "thm=%3C%2Fscript%3E%3Cscript%3Ealert(1)", "currenttheme", "\"Plain\""},
        {"a known theme", "/Home", "thm=Blue", "currenttheme", "\"Blue\""},
        {"a language with a quote", "/Home", "lng=de%22%2Calert(1)%2C%22", "currentlanguage",
         "\"de\\\",alert(1),\\\"\""},
        {"a language ending the script", "/Home", "lng=%3C%2Fscript%3E", "currentlanguage",
         "\"\\u003C/script\\u003E\""},
        {"no language", "/Home", "", "currentlanguage", "\"en\""},
        {"an instance name", "/Home", "ins=%22%3C%2Fscript%3E", "startingparameters",
         "\"%22ins%3D%22%3C%2Fscript%3E%22\""},
        {"a document name with a quote", "/a%22b.html", "", "mainformid", "\"a%22b\""},
        {"a document name with a script end", "/x\"</script><script>alert(1)</script>", "", "mainformid",
         "\"x\\\"\\u003C/script\\u003E\\u003Cscript\\u003Ealert(1)\\u003C/script\\u003E\""},
        {"the domain", "/Home", "", "websitedomainname", "\"shop.example\""},
    };
    for (const auto& c : Cases) {
        TServed s = Serve(c.Path, c.Query);
        EXPECT_EQ(GlobalEntry(s.Body, c.Key), c.Value) << c.Title << "\n" << s.Body;
        const auto Script = Section(s.Body, "<script type=\"text/javascript\">", "</script>");
        ASSERT_FALSE(Script.empty()) << c.Title;
        // Leaves out the first and last line, which are the script tags themselves. Between them
        // no angle bracket may open, since a closing script tag ends the script even inside a
        // string.
        for (std::size_t i = 1; i + 1 < Script.size(); ++i)
            EXPECT_EQ(Script[i].find('<'), std::string::npos) << c.Title << ": " << Script[i];
        if (std::string_view(c.Key) == "currenttheme") {
            // The theme script is the theme of "$gv_".
            const std::string Theme(c.Value + 1, std::strlen(c.Value) - 2);
            const std::string ThemeScript = "<script src=\"/" + Theme + ".js?cls=code&xid=G1\" id=\"_" + Theme + "_\"";
            EXPECT_NE(s.Body.find(ThemeScript), std::string::npos) << c.Title;
        }
    }
}

// The page is built by hand from its fields and its text read from its canvas, with no request
// involved. Names that would come from a request, such as mainformid, stay empty strings.
TEST_F(PageServer, APageWithoutAHandlerWritesItsOwnFieldsToItsCanvas) {
    Start();
    TPage Page(nullptr);
    Page.fTitle = "Own <title>";
    Page.fKeyWords = "bolts, \"nuts\"";
    Page.fThemeName = "Blue";
    Page.fEngineID = "MS";
    Page.fEngineVersion = 6;
    Catalog().WebsiteDomainName = "parts.example";
    Page.GenerateContent();
    const std::string Text = Page.fCanvas->Text();
    const auto All = Lines(Text);
    ASSERT_GE(All.size(), 6u);
    EXPECT_EQ(All[0], "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"");
    EXPECT_EQ(All[4], "<title>Own &lt;title&gt;</title>");
    EXPECT_NE(Text.find("<meta name=\"keywords\" content=\"bolts, &quot;nuts&quot;\">"), std::string::npos);
    EXPECT_EQ(GlobalEntry(Text, "currenttheme"), "\"Blue\"");
    EXPECT_EQ(GlobalEntry(Text, "mainformid"), "\"\"");
    EXPECT_EQ(GlobalEntry(Text, "startingparameters"), "\"\"");
    EXPECT_EQ(GlobalEntry(Text, "websitedomainname"), "\"parts.example\"");
    EXPECT_NE(Text.find("<body style=\"margin:0;padding:0;background:#0000FF;overflow:hidden;\" onload=\"JMain()\">"),
              std::string::npos)
        << Text;
    EXPECT_NE(Text.find("__LoadingText"), std::string::npos);
    // No catalogued page: no script-less section.
    EXPECT_EQ(Text.find("<noscript>"), std::string::npos);
    EXPECT_EQ(All.back(), "</html>");
}

// The URL is cut at the first place the page name occurs, and the run of slashes and backslashes
// at its start becomes one slash. Browsers read a location beginning with two slashes as another
// host, and a backslash as a slash, so that start decides whether the redirect stays on this site.
TEST(PageRedirect, TheLocationIsTheURLBeforeThePageNameOnThisSite) {
    const struct {
        const char* Url;
        // In //other.example/x the name x is first found inside example, which leaves /other.e.
        // With an empty name, or one the URL does not contain, the location is the root.
        const char* PageName;
        // Slashes are merged at the start alone: /shop//x keeps both of its inner ones.
        const char* Location;
    } Cases[] = {
        {"/shop/Missing", "Missing", "/shop/"},
        {"/Missing", "Missing", "/"},
        {"//other.example/page", "page", "/other.example/"},
        {"///other.example/page/page", "page", "/other.example/"},
        {"/\\other.example/page", "page", "/other.example/"},
        {"\\\\other.example/page", "page", "/other.example/"},
        {"/\\/\\other.example/shop/page", "page", "/other.example/shop/"},
        // A name found inside the host name still gives a path of this site.
        {"//other.example/x", "x", "/other.e"},
        {"/shop//x", "x", "/shop//"},
        {"/shop/x", "absent", "/"},
        {"/shop/x", "", "/"},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(PageRedirectLocation(c.Url, c.PageName), c.Location) << c.Url;
}

TEST_F(PageServer, UnknownPagesAreRedirectedWithinTheSite) {
    // Without this setting a name the catalogue does not know could be served as a page of its
    // own, and there would be nothing to redirect.
    XApp().AllFormsCanBeTopLevel = false;
    Start();
    const struct {
        const char* Path;
        int Status;
        const char* Location;
    } Cases[] = {
        {"/Missing", 303, "/"},     {"//other.example/x", 303, "/"}, {"/\\other.example/x", 303, "/"},
        {"/About", 200, "<none>"},  {"/home", 200, "<none>"},        {"/", 200, "<none>"},
        {"/_blank", 200, "<none>"},
    };
    for (const auto& c : Cases) {
        TServed s = Serve(c.Path);
        // Known names are matched in any case, so /home is served and not redirected; the blank
        // page and the root are no unknown pages either.
        EXPECT_EQ(s.Status.substr(0, 3), std::to_string(c.Status)) << c.Path;
        EXPECT_EQ(s.Header("location"), c.Location) << c.Path;
    }
}

// A carriage return with its line feed gives one space, either alone gives one too: two pairs
// become two spaces. Entities are not recognised, so &amp; is encoded a second time and a text
// must be encoded once only.
TEST(HTMLEncoding, LineBreaksBecomeSpacesAndMarkupEntities) {
    const struct {
        const char* Text;
        const char* Encoded;
    } Cases[] = {
        {"a \"b\" & c", "a &quot;b&quot; &amp; c"},
        {"1\r\n2\n3\r4", "1 2 3 4"},
        {"<i>&amp;</i>", "&lt;i&gt;&amp;amp;&lt;/i&gt;"},
        {"\r\n\r\n", "  "},
        {"", ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(HTMLEncode(c.Text), c.Encoded) << c.Text;
}

// The flags build up on the same data, and the values that remain keep their order. With all four
// set the text is empty, the case in which the page head has no robots line.
TEST(SearchEngineOptions, EachOptionNotSetGivesItsRobotsValue) {
    TPageData Data;
    EXPECT_EQ(GetSEOOptionsString(Data), "noindex,nofollow,noarchive,noodp");
    Data.SEOIndexURL = true;
    EXPECT_EQ(GetSEOOptionsString(Data), "nofollow,noarchive,noodp");
    Data.SEOAllowArchive = true;
    EXPECT_EQ(GetSEOOptionsString(Data), "nofollow,noodp");
    Data.SEOIndexLinks = Data.SEOAllowODP = true;
    EXPECT_EQ(GetSEOOptionsString(Data), "");
}

} // namespace
} // namespace ombrel
