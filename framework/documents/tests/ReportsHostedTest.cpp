// Reports of the sample root served as PDF by ombrel-host ("rep") over embedded Firebird, read
// back with qpdf and poppler; unknown and hostile names get the handler's error page.
#include "DocumentsTesting.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using documents::testing::RunOnPdf;

std::string HTMLText(const std::string& Text) {
    std::string Out;
    for (char c : Text)
        Out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return Out;
}

struct ReportsHosted : ::testing::Test {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-reports");
        ASSERT_TRUE(testing::StartSampleRoot(*Suite));
    }
    static void TearDownTestSuite() { Suite.reset(); }
};

TEST_F(ReportsHosted, UnknownAndHostileNamesGetTheErrorReply) {
    const struct {
        const char* Target;
        const char* Name;
    } Cases[] = {
        {"/NoSuchReport.pdf?cls=rep", "NoSuchReport"},
        {"/Parts.pdf?cls=rep", "Parts"}, // a form, not a report
        {"/a%22b%3C%2Fscript%3E.pdf?cls=rep", "a\"b</script>"},
        {"/x'%3B%20DROP%20TABLE%20PARTS.pdf?cls=rep", "x'; DROP TABLE PARTS"},
    };
    for (const auto& c : Cases) {
        auto r = testing::Get(*Suite, c.Target);
        EXPECT_EQ(r.Status, 500) << c.Target;
        EXPECT_EQ(r.Header("Content-Type").rfind("text/html", 0), 0u) << c.Target;
        // The name is text in the error page.
        EXPECT_NE(r.Body.find("Report '" + HTMLText(c.Name) + "' not found in catalog!"), std::string::npos)
            << c.Target << ": " << r.Body;
        EXPECT_EQ(r.Body.find("</script>"), std::string::npos) << c.Target;
    }
    // The handler still serves the catalogued report.
    auto After = testing::Get(*Suite, "/PartsReport.pdf?cls=rep");
    ASSERT_EQ(After.Status, 200);
    EXPECT_EQ(RunOnPdf("qpdf --check {}", After.Body).Status, 0);
}

} // namespace
} // namespace ombrel
