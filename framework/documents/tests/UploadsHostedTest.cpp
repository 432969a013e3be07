// The sample root's file choosers in chromium, served by ombrel-host with an identity stand-in:
// setting a file on each supplier's uploader sends it into that supplier's drawing and the
// uploader's edit shows the file's name; without a session, with an empty file and with one over
// the upload limit the edit shows why, and nothing is stored (FileChoosers.h).
#include "Browser.h"
#include "FileChoosers.h"
#include "SignedInSampleRoot.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrel {
namespace {

using documents::testing::TBrowser;

TEST(UploadsHosted, EachFileChooserSendsItsFileAndShowsTheAnswer) {
    const TBrowser Browser;
    if (auto Why = Browser.Missing(); !Why.empty())
        GTEST_SKIP() << Why;
    testing::TSignedInSampleRoot Served;
    ASSERT_TRUE(Served.Start("documents-uploads"));
    const std::string Session = Served.SignIn();
    ASSERT_FALSE(Session.empty());
    documents::testing::CheckTheFileChoosers(
        Browser, "http://" + std::string(TBrowser::HostName) + ":" + std::to_string(Served.Suite->Port), Session,
        [&](int Supplier) {
            auto r = testing::Get(*Served.Suite, "/drawing?cls=blob&DS=SUPPLIERS&CN=DRAWING&KN=SUPPLIER_ID&KV=" +
                                                     std::to_string(Supplier));
            return r.Status == 200 ? r.Body : std::string();
        });
    Served.Stop();
}

} // namespace
} // namespace ombrel
