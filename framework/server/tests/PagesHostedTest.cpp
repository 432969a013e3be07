// Pages by clean URL end to end: ombrel-host serving the echo library over an archive packed
// by ypkpack; the echo page handler reports the page name and parameters it was given.
#include "HostProcess.h"
#include "PackedRoot.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace ombrel {
namespace {

using namespace ombrel::host::testing;
namespace fs = std::filesystem;

TEST(HostedPages, CleanURLsAndTheDefaultPage) {
    fs::path Root = fs::temp_directory_path() / ("ombrel-pages-" + std::to_string(getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root);
    ASSERT_TRUE(ombrel::testing::PackRoot(Root, "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                                                "DefaultPage=Home\n"
                                                "[Page]\nName=Product\nParams=Code`Lang\n"
                                                "[Page]\nName=Sale\nURL=shop/sale\n"));
    int Port = FreePort();
    THostProcess Host({"--root", Root.string(), "--port", std::to_string(Port), "--library", OMBREL_ECHO_LIBRARY});
    ASSERT_TRUE(Host.WaitServing()) << Host.Output();
    struct {
        std::string Target, Page, Parameters;
    } Cases[] = {{"/", "Home", ""},
                 {"/product/X1/en?q=1&lang=fr", "Product", "q=1&Code=X1&Lang=en"},
                 {"/Shop/Sale", "Sale", ""},
                 {"/shop/sale/more", "shop/sale/more", ""},
                 {"/no/such/page?q=2", "no/such/page", "q=2"}};
    for (const auto& c : Cases) {
        auto Reply = HttpGet(Port, c.Target);
        EXPECT_EQ(Reply.Status, 200) << c.Target;
        EXPECT_EQ(Reply.Header("X-Page"), "[" + c.Page + "]") << c.Target;
        EXPECT_EQ(Reply.Header("X-Parameters"), "[" + c.Parameters + "]") << c.Target;
    }
    EXPECT_EQ(Host.Stop(SIGTERM), 0) << Host.Output();
    fs::remove_all(Root);
}

} // namespace
} // namespace ombrel
