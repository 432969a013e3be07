// Pages by clean URL end to end: ombrel-host serving the echo library over an archive packed
// by ypkpack; the echo page handler reports the page name and parameters it was given.
#include "HostedSuite.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
using namespace ombrel::testing;

TEST(HostedPages, CleanURLsAndTheDefaultPage) {
    THostedSuite Hosted("pages");
    ASSERT_TRUE(PackRoot(Hosted.Dir, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                                     "DefaultPage=Home\n"
                                     "[Page]\nName=Product\nParams=Code`Lang\n"
                                     "[Page]\nName=Sale\nURL=shop/sale\n"));
    ASSERT_TRUE(Hosted.Start(Hosted.Dir, OMBREL_ECHO_LIBRARY));
    struct {
        std::string Target, Page, Parameters;
    } Cases[] = {{"/", "Home", ""},
                 {"/product/X1/en?q=1&lang=fr", "Product", "q=1&Code=X1&Lang=en"},
                 {"/Shop/Sale", "Sale", ""},
                 {"/shop/sale/more", "shop/sale/more", ""},
                 {"/no/such/page?q=2", "no/such/page", "q=2"}};
    for (const auto& c : Cases) {
        auto Reply = HttpGet(Hosted.Port, c.Target);
        EXPECT_EQ(Reply.Status, 200) << c.Target;
        EXPECT_EQ(Reply.Header("X-Page"), "[" + c.Page + "]") << c.Target;
        EXPECT_EQ(Reply.Header("X-Parameters"), "[" + c.Parameters + "]") << c.Target;
    }
}

} // namespace
} // namespace ombrel
