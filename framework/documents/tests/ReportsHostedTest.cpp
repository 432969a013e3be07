// Reports of the sample root served as PDF by ombrel-host ("rep") over embedded Firebird, read
// back with qpdf and poppler; unknown and hostile names get the handler's error page.
#include "DocumentsTesting.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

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
    static int Pages(const std::string& Pdf) {
        auto Info = RunOnPdf("pdfinfo {}", Pdf);
        std::smatch m;
        if (Info.Status != 0 || !std::regex_search(Info.Output, m, std::regex("Pages:\\s+(\\d+)")))
            return -1;
        return std::stoi(m[1]);
    }
    static std::string PageText(const std::string& Pdf, int Page) {
        const std::string N = std::to_string(Page);
        return RunOnPdf("pdftotext -layout -f " + N + " -l " + N + " {} -", Pdf).Output;
    }
    // The lines of a page's text that are not blank, spaces run together; lines the layout
    // indents (the title, the sub-report's) start with one space.
    static std::vector<std::string> PageLines(const std::string& Pdf, int Page) {
        std::vector<std::string> Lines;
        std::istringstream In(PageText(Pdf, Page));
        for (std::string Line; std::getline(In, Line);) {
            Line = std::regex_replace(Line, std::regex("\\s+"), " ");
            if (!Line.empty() && Line.back() == ' ')
                Line.pop_back();
            if (!Line.empty() && Line != "\f")
                Lines.push_back(Line);
        }
        return Lines;
    }
};

// Parts 1 to 120, category by the part's number (as sample-data.sql fills them).
std::string Category(int Part) {
    static const char* Names[] = {"Bolts", "Nuts", "Seals", "Bearings"};
    return Names[Part % 4];
}

TEST_F(ReportsHosted, GroupedReportHasEveryPartOnceUnderItsRepeatedHeaderAndThePicture) {
    auto r = testing::Get(*Suite, "/PartsReport.pdf?cls=rep");
    ASSERT_EQ(r.Status, 200) << r.Body;
    EXPECT_EQ(r.Header("Content-Type"), "application/pdf");
    auto Check = RunOnPdf("qpdf --check {}", r.Body);
    EXPECT_EQ(Check.Status, 0) << Check.Output;
    const int Count = Pages(r.Body);
    ASSERT_EQ(Count, 4) << "120 rows of 6.35 mm under a 19.05 mm page header on A4";
    // The picture of the page header on every page.
    auto Images = RunOnPdf("pdfimages -list {}", r.Body);
    for (int p = 1; p <= Count; ++p)
        EXPECT_TRUE(std::regex_search(
            Images.Output, std::regex("\\n\\s+" + std::to_string(p) + "\\s+\\d+\\s+image\\s+48\\s+48\\s+rgb")))
            << "page " << p << "\n"
            << Images.Output;
    // Parts in category order, each under its category's header, which is repeated at the top of
    // every page its group continues on.
    std::set<int> Seen;
    std::string Header, LastCategory;
    for (int p = 1; p <= Count; ++p) {
        auto Lines = PageLines(r.Body, p);
        ASSERT_GE(Lines.size(), 3u) << "page " << p;
        EXPECT_EQ(Lines[0], " Parts by category") << "page " << p;
        EXPECT_TRUE(Lines[1] == "Bearings" || Lines[1] == "Bolts" || Lines[1] == "Nuts" || Lines[1] == "Seals")
            << "page " << p << " starts with " << Lines[1];
        for (std::size_t i = 1; i < Lines.size(); ++i) {
            std::smatch m;
            if (Lines[i] == "Bearings" || Lines[i] == "Bolts" || Lines[i] == "Nuts" || Lines[i] == "Seals") {
                Header = Lines[i];
                continue;
            }
            // Lines without a part number are not a part's.
            if (!std::regex_match(Lines[i], m, std::regex("P-(\\d{4}) .*")))
                continue;
            const int Part = std::stoi(m[1]);
            EXPECT_TRUE(Seen.insert(Part).second) << "part " << Part << " twice";
            // The sub-report beside each part lists only the supplier its master field links.
            static const char* Suppliers[] = {"Northwind Fasteners", "Halden Bearings", "Kestrel Seals"};
            for (int s = 0; s < 3; ++s)
                EXPECT_EQ(Lines[i].find(Suppliers[s]) != std::string::npos, s == (Part - 1) % 3)
                    << "part " << Part << ": " << Lines[i];
            EXPECT_EQ(Category(Part), Header) << "part " << Part << " on page " << p;
            EXPECT_LE(LastCategory, Header) << "groups in category order";
            LastCategory = Header;
            if (Part == 2) // markup in a value is text in the PDF
                EXPECT_EQ(Lines[i].rfind("P-0002 <script>alert(\"x\")</script> & \"quoted\" <b>bold</b> ", 0), 0u)
                    << Lines[i];
        }
    }
    EXPECT_EQ(Seen.size(), 120u);
}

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
