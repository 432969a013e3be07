// The sample root's file choosers in chromium, served by ombrel-host with an identity stand-in:
// setting a file on each supplier's uploader sends it into that supplier's drawing and the
// uploader's edit shows the file's name; without a session, with an empty file and with one over
// the upload limit the edit shows why, and nothing is stored.
#include "Browser.h"
#include "FileChoosers.h"
#include "SignedInSampleRoot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

using documents::testing::BrowserFile;
using documents::testing::TBrowser;

struct UploadsHosted : ::testing::Test {
    static inline testing::TSignedInSampleRoot Served;

    static void SetUpTestSuite() { ASSERT_TRUE(Served.Start("documents-uploads")); }
    static void TearDownTestSuite() { Served.Stop(); }

    // The drawing stored for a supplier; empty when none is.
    static std::string Drawing(int Supplier) {
        auto r = testing::Get(*Served.Suite, "/drawing?cls=blob&DS=SUPPLIERS&CN=DRAWING&KN=SUPPLIER_ID&KV=" +
                                                 std::to_string(Supplier));
        return r.Status == 200 ? r.Body : std::string();
    }

    TBrowser Browser;
};

TEST_F(UploadsHosted, EachFileChooserSendsItsFileAndShowsTheAnswer) {
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    const std::string Session = Served.SignIn();
    ASSERT_FALSE(Session.empty());
    const std::string Site = "http://" + std::string(TBrowser::HostName) + ":" + std::to_string(Served.Suite->Port);
    const std::vector<documents::testing::TBrowserCookie> SignedIn = {{"JRV_SID_2", Session, Site + "/"},
                                                                      {"JRV_LLR_2", "true", Site + "/"}};
    const std::string Refused = "Access denied! Sign in to upload files.";
    const struct {
        const char* Case;
        bool SignedIn;
        std::vector<std::string> Files;
        std::vector<std::string> Shown;
        std::vector<std::string> Stored; // the drawings of suppliers 1, 2 and 3 afterwards
    } Cases[] = {
        {"no session",
         false,
         {BrowserFile("a.png", "'drawing a'"), BrowserFile("b.png", "'drawing b'"),
          BrowserFile("c.png", "'drawing c'")},
         {Refused, Refused, Refused},
         {"", "", ""}},
        {"an empty file and one over the upload limit (5 MB)",
         true,
         {BrowserFile("empty.png", "''"), BrowserFile("large.png", "'x'.repeat(6 * 1024 * 1024)"),
          BrowserFile("c.png", "'drawing c'")},
         {"The file is empty: nothing was stored", "Http Error 413 - Request too large", "c.png"},
         {"", "", "drawing c"}},
        {"signed in",
         true,
         {BrowserFile("north.png", "'drawing 1'"), BrowserFile("halden.svg", "'<svg>2</svg>'"),
          BrowserFile("kestrel.bin", "new Uint8Array([0, 137, 80, 78, 71, 255])")},
         {"north.png", "halden.svg", "kestrel.bin"},
         {"drawing 1", "<svg>2</svg>", std::string("\0\x89PNG\xff", 6)}},
    };
    for (const auto& c : Cases) {
        boost::json::array Values;
        ASSERT_TRUE(Browser.Evaluate(Site + "/", {documents::testing::SetFilesAndReadTheAnswers(c.Files)}, Values,
                                     c.SignedIn ? SignedIn : std::vector<documents::testing::TBrowserCookie>{}))
            << c.Case;
        ASSERT_EQ(Values.size(), 1u);
        boost::json::array Shown;
        for (const auto& Text : c.Shown)
            Shown.push_back(boost::json::string(Text));
        EXPECT_EQ(Values[0], Shown) << c.Case;
        for (int Supplier = 1; Supplier <= 3; ++Supplier)
            EXPECT_EQ(Drawing(Supplier), c.Stored[Supplier - 1]) << c.Case << ", supplier " << Supplier;
    }
}

} // namespace
} // namespace ombrel
