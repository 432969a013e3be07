// The browser the documents' end-to-end tests load pages in, against ombrel-host serving a
// static page: the DOM after its script ran, a name other than the test host resolving to
// nothing, the page drawn with scripts off, and script variables, element positions and cookies
// read through playwright-core.
#include "Browser.h"
#include "HostedSuite.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using documents::testing::TBrowser;

// A red box at (40,30), 50 x 20 pixels on white; the script turns it green and adds an element.
const char* cBoxPage = "<!DOCTYPE html><html><head><title>Box</title></head>"
                       "<body style=\"margin:0;background:#ffffff\">"
                       "<div id=\"box\" style=\"position:absolute;left:40px;top:30px;width:50px;height:20px;"
                       "background:#c03020\"></div>"
                       "<script>var probe = 'set by script';"
                       "document.getElementById('box').style.background = '#20c030';"
                       "document.body.appendChild(document.createElement('p')).id = 'written';</script>"
                       "</body></html>";

struct BrowserHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;
    static inline int Port = 0;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-browser");
        Port = Suite->Port;
        fs::path Root = Suite->Dir / "root";
        fs::create_directories(Root);
        ASSERT_TRUE(testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                                            "MIME=text/html|html\n"));
        std::ofstream(Root / "box.html") << cBoxPage;
        ASSERT_TRUE(Suite->Start(Root, OMBREL_DOCUMENTS_LIBRARY));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    void SetUp() override {
        if (auto Why = Browser.Missing(); !Why.empty())
            GTEST_SKIP() << Why;
    }
    static std::string Url(const std::string& Host, const std::string& Target = "/box.html?cls=file") {
        return "http://" + Host + ":" + std::to_string(Port) + Target;
    }

    TBrowser Browser;
};

TEST_F(BrowserHosted, DomHoldsWhatTheScriptWroteUnderEitherLoopbackName) {
    for (const std::string Host : {"127.0.0.1", TBrowser::HostName}) {
        std::string Dom;
        ASSERT_TRUE(Browser.DumpDom(Url(Host), Dom)) << Host;
        EXPECT_NE(Dom.find("<p id=\"written\"></p>"), std::string::npos) << Host << "\n" << Dom;
        EXPECT_NE(Dom.find("<title>Box</title>"), std::string::npos) << Host;
    }
}

TEST_F(BrowserHosted, OtherNamesResolveToNothing) {
    for (const std::string Host : {"localhost", "ombrel.test.example", "example.com"}) {
        std::string Dom;
        auto Loaded = Browser.DumpDom(Url(Host), Dom);
        EXPECT_FALSE(Loaded) << Host << "\n" << Dom;
        EXPECT_NE(std::string(Loaded.message()).find("ERR_NAME_NOT_RESOLVED"), std::string::npos) << Host;
    }
}

TEST_F(BrowserHosted, ScreenshotHasScriptsOffAndTheBoxAtItsPixels) {
    canvas::TBitmap32 Pixels;
    ASSERT_TRUE(Browser.Screenshot(Url(TBrowser::HostName), 200, 120, Pixels));
    ASSERT_EQ(Pixels.Width(), 200);
    ASSERT_EQ(Pixels.Height(), 120);
    const struct {
        int X, Y;
        canvas::TPixel Colour;
    } Points[] = {{40, 30, 0xFFC03020}, {89, 49, 0xFFC03020}, {65, 40, 0xFFC03020}, // the box, red: no script ran
                  {39, 30, 0xFFFFFFFF}, {90, 49, 0xFFFFFFFF}, {65, 50, 0xFFFFFFFF}, {65, 29, 0xFFFFFFFF}};
    for (const auto& p : Points)
        EXPECT_EQ(Pixels.Pixel(p.X, p.Y) | 0xFF000000u, p.Colour) << p.X << "," << p.Y;
}

TEST_F(BrowserHosted, ScriptVariablesPositionsAndCookiesAreRead) {
    boost::json::array Values;
    ASSERT_TRUE(Browser.Evaluate(Url(TBrowser::HostName),
                                 {"probe",
                                  "(() => { const r = document.getElementById('box').getBoundingClientRect();"
                                  " return [r.left, r.top, r.width, r.height]; })()",
                                  "document.cookie", "window.noSuchVariable"},
                                 Values, {{"session", "abc", Url(TBrowser::HostName, "/")}}));
    ASSERT_EQ(Values.size(), 4u);
    EXPECT_EQ(Values[0], "set by script");
    EXPECT_EQ(Values[1], (boost::json::array{40, 30, 50, 20}));
    EXPECT_EQ(Values[2], "session=abc");
    EXPECT_TRUE(Values[3].is_null());
}

TEST_F(BrowserHosted, AnUnreachablePageIsAFailedRunNotAHang) {
    boost::json::array Values;
    // Nothing listens on the port of a host that is gone: the page reader reports the failure.
    auto Gone = testing::THostedSuite("documents-browser-gone");
    EXPECT_FALSE(Browser.Evaluate("http://127.0.0.1:" + std::to_string(Gone.Port) + "/", {"1"}, Values));
}

} // namespace
} // namespace ombrel
