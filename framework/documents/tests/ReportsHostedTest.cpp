// Reports served as PDF by ombrel-host ("rep") over embedded Firebird, read back with qpdf and
// poppler: the sample root's grouped report; unknown and hostile names get the handler's error
// page; on a root of the test's own, the pages that keep-together, split bands and page breaks
// give, copies from the server cache and browsers revalidating theirs, a repeater's rows,
// refused filters that run no statement, and offsets and page sizes at their limits.
#include "DocumentsTesting.h"
#include "PackedRoot.h"
#include "SampleRootSuite.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Reading served PDF files with poppler's tools.
struct ServedPdf : ::testing::Test {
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

struct ReportsHosted : ServedPdf {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        Suite = std::make_unique<testing::THostedSuite>("documents-reports");
        ASSERT_TRUE(testing::StartSampleRoot(*Suite));
    }
    static void TearDownTestSuite() { Suite.reset(); }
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
            if (Part == 2) { // markup in a value is text in the PDF
                EXPECT_EQ(Lines[i].rfind("P-0002 <script>alert(\"x\")</script> & \"quoted\" <b>bold</b> ", 0), 0u)
                    << Lines[i];
            }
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

// A root of its own over a copy of the sample's database, where the parts are read through
// WATCHED_PARTS: a view of a procedure that counts every statement reading it (the sequence
// PART_READS, which "ReadCount" shows), so a test sees whether a request ran a statement. The
// layout reports are kept in the server cache for an hour, and browsers may keep them.
struct ServedLayouts : ServedPdf {
    static inline std::unique_ptr<testing::THostedSuite> Suite;

    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        Suite = std::make_unique<testing::THostedSuite>("documents-layouts");
        const fs::path Root = Suite->Dir / "root", Resources = Suite->Dir / "resources";
        fs::create_directories(Root);
        fs::create_directories(Resources / "reports");
        std::string Description =
            "[GlobalCatalog]\nTitle = Layouts\nAppType = 1\nDBName = layouts.fdb\n"
            "RequiresDatabase = true\n[XAppGUID]\nGUID = 0B7D4E21-6C3A-4F58-9E12-7A4C1D9B3E60\n"
            "[Table]\nName = WATCHED_PARTS\nSysName = WATCHED_PARTS\n"
            "[Field]\nName = PART_ID\nSysName = PART_ID\nIsKeyField = true\nDataType = gdtInteger\n"
            "[Field]\nName = PART_NO\nSysName = PART_NO\nDataType = gdtText\n"
            "[Table]\nName = PART_READ_COUNT\nSysName = PART_READ_COUNT\n"
            "[Field]\nName = N\nSysName = N\nDataType = gdtInteger\n";
        for (const auto& [Name, Bands, Cached] : Templates()) {
            const std::string Source = Name == "ReadCount" ? "PART_READ_COUNT" : "WATCHED_PARTS";
            std::ofstream(Resources / "reports" / (Name + ".xml"))
                << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<yrq:object yrq:class=\"TReport\" yrq:name=\"" << Name
                << "\" DataSource=\"" << Source << "\" Width=\"190000\">" << Bands << "</yrq:object>\n";
            Description += "[Report]\nName = " + Name + "\nTemplateName = reports/" + Name + ".xml\n" +
                           (Cached ? "LifeTimeInServerCache = 3600\nBrowserCaching = 0\n" : "");
        }
        ASSERT_TRUE(testing::PackRoot(Root, Description, Resources));
        const fs::path Database = Root / "layouts.fdb", Script = Suite->Dir / "watch.sql";
        fs::copy_file(fs::path(OMBREL_DOCUMENTS_ROOT) / "documents.fdb", Database);
        std::ofstream(Script)
            << "CREATE SEQUENCE PART_READS;\n"
               "SET TERM ^ ;\n"
               "CREATE PROCEDURE READ_PARTS RETURNS (PART_ID INTEGER, PART_NO VARCHAR(20)) AS\n"
               "  DECLARE N BIGINT;\n"
               "BEGIN\n"
               "  N = GEN_ID(PART_READS, 1);\n"
               "  FOR SELECT PART_ID, PART_NO FROM PARTS ORDER BY PART_ID INTO :PART_ID, :PART_NO DO\n"
               "    SUSPEND;\n"
               "END^\n"
               "SET TERM ; ^\n"
               "CREATE VIEW WATCHED_PARTS AS SELECT PART_ID, PART_NO FROM READ_PARTS;\n"
               "CREATE VIEW PART_READ_COUNT (N) AS SELECT GEN_ID(PART_READS, 0) FROM RDB$DATABASE;\n"
               "COMMIT;\n";
        const std::string Isql = "FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR " " ISQL_PROGRAM " -q -bail -user SYSDBA -i " +
                                 Script.string() + " " + Database.string();
        ASSERT_EQ(std::system(Isql.c_str()), 0) << Isql;
        ASSERT_TRUE(Suite->Start(Root, OMBREL_DOCUMENTS_LIBRARY, {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR}));
    }
    static void TearDownTestSuite() { Suite.reset(); }

    struct TTemplate {
        std::string Name, Bands;
        bool Cached;
    };
    // A band of Kind, Height millimetres tall, holding Inner.
    static std::string Band(const std::string& Kind, int Height, const std::string& Inner,
                            const std::string& Attributes = "") {
        return "<b yrq:class=\"Band\" yrq:name=\"" + Kind + "\" Width=\"190000\" Height=\"" +
               std::to_string(Height * 1000) + "\" " + Attributes + ">" + Inner + "</b>";
    }
    // A label at Top and Left millimetres: its caption, or the part's number.
    static std::string Text(const std::string& Caption, int Top = 0, int Left = 0) {
        return "<l yrq:class=\"TextLabel\" " +
               (Caption.empty() ? std::string("DataField=\"PART_NO\"") : "Caption=\"" + Caption + "\"") + " Left=\"" +
               std::to_string(Left * 1000) + "\" Top=\"" + std::to_string(Top * 1000) +
               "\" Width=\"40000\" Height=\"5000\"/>";
    }
    static std::vector<TTemplate> Templates() {
        const std::string Title = Band("ReportHeader", 10, Text("TITLE"));
        const std::string Tall = Text("") + Text("BOTTOM", 90);
        return {
            {"Kept", Band("Detail", 100, Tall), true},
            {"Split", Band("Detail", 100, Tall, "KeepTogether=\"0\""), true},
            {"Tall", Band("Detail", 400, Text("") + Text("BOTTOM", 300)), true},
            {"Before", Title + Band("Detail", 10, Text(""), "ForceNewPage=\"pbBefore\""), true},
            {"After", Title + Band("Detail", 10, Text(""), "ForceNewPage=\"pbAfter\""), true},
            {"Both", Title + Band("Detail", 10, Text(""), "ForceNewPage=\"pbBeforeAndAfter\""), true},
            {"Broken",
             Band("Detail", 50,
                  Text("") + Text("UPPER", 0, 50) + "<p yrq:class=\"PageBreak\" Top=\"20000\" Height=\"1000\"/>" +
                      Text("LOWER", 25)),
             true},
            {"Repeated",
             Band("ReportHeader", 30,
                  Text("TITLE") +
                      "<r yrq:class=\"Repeater\" yrq:name=\"Last\" DataSource=\"WATCHED_PARTS\" "
                      "SQLFilter=\"PART_ID > 117\" MaxRepeats=\"2\" Left=\"20000\" Top=\"10000\" "
                      "Width=\"60000\" Height=\"6000\">" +
                      Text("") + "</r>") +
                 Band("Detail", 10, Text("")),
             true},
            {"Listing", Band("Detail", 6, Text("")), false},
            {"ReadCount",
             Band("Detail", 6,
                  Text("READS") + "<n yrq:class=\"TextLabel\" DataField=\"N\" Left=\"50000\" "
                                  "Width=\"40000\" Height=\"5000\"/>"),
             false},
        };
    }

    // The report Name with extra header lines (each ending in CRLF).
    static host::testing::THttpReply Report(const std::string& Name, const std::string& Query = "",
                                            const std::string& Headers = "") {
        return testing::Get(*Suite, "/" + Name + ".pdf?cls=rep" + (Query.empty() ? "" : "&" + Query),
                            "Host: 127.0.0.1\r\n" + Headers);
    }
    // How many statements have read the parts so far.
    static long Reads() {
        const auto r = Report("ReadCount");
        std::smatch m;
        const std::string Text = r.Status == 200 ? PageText(r.Body, 1) : r.Body;
        if (!std::regex_search(Text, m, std::regex("READS\\s+(\\d+)"))) {
            ADD_FAILURE() << Text;
            return -1;
        }
        return std::stol(m[1]);
    }
    // The part numbers and captions of a page in reading order.
    static std::vector<std::string> Words(const std::string& Pdf, int Page) {
        const std::string Text = PageText(Pdf, Page);
        const std::regex Word("P-\\d{4}|TITLE|UPPER|LOWER|BOTTOM");
        std::vector<std::string> Found;
        for (auto It = std::sregex_iterator(Text.begin(), Text.end(), Word); It != std::sregex_iterator(); ++It)
            Found.push_back(It->str());
        return Found;
    }
    static std::string Encoded(const std::string& Text) {
        static const char* Hex = "0123456789ABCDEF";
        std::string Out;
        for (unsigned char c : Text)
            Out += std::isalnum(c) ? std::string(1, char(c)) : std::string{'%', Hex[c >> 4], Hex[c & 15]};
        return Out;
    }
};

TEST_F(ServedLayouts, PagesHoldTheBandsTheirKeepSplitAndBreakRulesGiveAndCopiesComeFromTheCaches) {
    using TPages = std::vector<std::vector<std::string>>;
    const struct {
        const char* Report;
        const char* Filter;
        TPages Pages;
    } Cases[] = {
        // Bands of 100 mm on the 277 mm body: a kept band moves wholly to the next page, a split
        // one starts on this page and ends on the next.
        {"Kept", "PART_ID <= 3", {{"P-0001", "BOTTOM", "P-0002", "BOTTOM"}, {"P-0003", "BOTTOM"}}},
        {"Split", "PART_ID <= 3", {{"P-0001", "BOTTOM", "P-0002", "BOTTOM", "P-0003"}, {"BOTTOM"}}},
        {"Tall", "PART_ID = 1", {{"P-0001"}, {"BOTTOM"}}},
        {"Before", "PART_ID <= 3", {{"TITLE"}, {"P-0001"}, {"P-0002"}, {"P-0003"}}},
        {"After", "PART_ID <= 3", {{"TITLE", "P-0001"}, {"P-0002"}, {"P-0003"}}},
        {"Both", "PART_ID <= 3", {{"TITLE"}, {"P-0001"}, {"P-0002"}, {"P-0003"}}},
        // The part below the page-break control begins the next page.
        {"Broken", "PART_ID <= 2", {{"P-0001", "UPPER"}, {"LOWER", "P-0002", "UPPER"}, {"LOWER"}}},
        // A repeater in the report header: two rows of its own filter (MaxRepeats), then the items.
        {"Repeated", "PART_ID <= 2", {{"TITLE", "P-0118", "P-0119", "P-0001", "P-0002"}}},
    };
    for (const auto& C : Cases) {
        const std::string Query = "SQLFilter=" + Encoded(C.Filter);
        const long Before = Reads();
        const auto First = Report(C.Report, Query);
        ASSERT_EQ(First.Status, 200) << C.Report << ": " << First.Body.substr(0, 2000);
        EXPECT_EQ(First.Header("Content-Type"), "application/pdf") << C.Report;
        const auto Check = RunOnPdf("qpdf --check {}", First.Body);
        EXPECT_EQ(Check.Status, 0) << C.Report << ": " << Check.Output;
        ASSERT_EQ(Pages(First.Body), static_cast<int>(C.Pages.size())) << C.Report;
        for (std::size_t Page = 0; Page < C.Pages.size(); ++Page)
            EXPECT_EQ(Words(First.Body, static_cast<int>(Page) + 1), C.Pages[Page]) << C.Report << " page " << Page + 1;
        const long Made = Reads();
        EXPECT_GT(Made, Before) << C.Report << " was made from the database";
        // The second request is answered from the server cache: the same bytes and type, and no
        // statement read the parts.
        const auto Second = Report(C.Report, Query);
        EXPECT_EQ(Second.Status, 200) << C.Report;
        EXPECT_EQ(Second.Header("Content-Type"), "application/pdf") << C.Report;
        EXPECT_TRUE(Second.Body == First.Body) << C.Report;
        EXPECT_EQ(Reads(), Made) << C.Report;
        // A browser holding that copy is told it is still good.
        const auto Revalidated =
            Report(C.Report, Query, "If-Modified-Since: " + First.Header("Last-Modified") + "\r\n");
        EXPECT_EQ(Revalidated.Status, 304) << C.Report << " " << First.Header("Last-Modified");
        EXPECT_TRUE(Revalidated.Body.empty()) << C.Report;
        // One whose date is garbled gets the copy again.
        const auto Garbled = Report(C.Report, Query, "If-Modified-Since: yesterday\r\n");
        EXPECT_EQ(Garbled.Status, 200) << C.Report;
        EXPECT_TRUE(Garbled.Body == First.Body) << C.Report;
    }
}

TEST_F(ServedLayouts, RefusedFiltersRunNoStatementAndTheHostKeepsServing) {
    const long Before = Reads();
    for (const char* Filter : {
             "PART_ID IN (SELECT PART_ID FROM PARTS)",
             "PART_ID = 1 OR EXISTS (SELECT 1 FROM RDB$DATABASE)",
             "PART_ID = 1 /* x */",
             "PART_ID = 1 -- x",
             "PART_ID = 1; DELETE FROM PARTS",
             "PART_ID = 1;",
             "PRICE > 1",                    // a column of the table behind, not of the catalogued one
             "RDB$RELATION_NAME = 'PARTS'",  // a system column
             "PART_ID = 1 ORDER BY PART_NO", // no ordering from the request
             "PART_ID = 1 LIMIT 1",
             "PART_ID = 1 ROWS 1",
             "PART_ID = :MasterField", // no parameters from the request
             "PART_ID = ?",
             "PART_ID = 1 UNION SELECT 1 FROM RDB$DATABASE",
             "PART_NO = 'a",
             "GEN_ID(PART_READS, 1) > 0",
         }) {
        const auto r = Report("Listing", "SQLFilter=" + Encoded(Filter));
        EXPECT_EQ(r.Status, 500) << Filter;
        EXPECT_EQ(r.Header("Content-Type").rfind("text/html", 0), 0u) << Filter;
        EXPECT_NE(r.Body.find("Invalid filter."), std::string::npos) << Filter << "\n" << r.Body.substr(0, 600);
    }
    EXPECT_EQ(Reads(), Before) << "a refused filter reached the database";
    const auto Accepted = Report("Listing", "SQLFilter=" + Encoded("PART_ID <= 2 AND PART_NO LIKE 'P-%'"));
    ASSERT_EQ(Accepted.Status, 200) << Accepted.Body.substr(0, 600);
    EXPECT_EQ(Words(Accepted.Body, 1), (std::vector<std::string>{"P-0001", "P-0002"}));
    EXPECT_GT(Reads(), Before);
}

TEST_F(ServedLayouts, HugeAndUnreadableOffsetsAndPageSizesGiveAValidReport) {
    const struct {
        const char* Query;
        std::vector<std::string> Rows;
    } Cases[] = {
        {"PageSize=2147483647", {"P-0001", "P-0002", "P-0003", "P-0004", "P-0005"}},
        {"StartingOffset=2147483647", {}},
        {"StartingOffset=2147483646&PageSize=2147483647", {}},
        {"StartingOffset=4&PageSize=2147483647", {"P-0005"}},
        {"StartingOffset=99999999999999999999&PageSize=99999999999999999999",
         {"P-0001", "P-0002", "P-0003", "P-0004", "P-0005"}},
        {"StartingOffset=-2147483648&PageSize=-2147483648", {"P-0001", "P-0002", "P-0003", "P-0004", "P-0005"}},
        {"StartingOffset=1&PageSize=2", {"P-0002", "P-0003"}},
        // The last page's marker: the rows of the last full or partial page.
        {"StartingOffset=-1000&PageSize=2", {"P-0005"}},
        {"StartingOffset=-1000&PageSize=2147483647", {"P-0001", "P-0002", "P-0003", "P-0004", "P-0005"}},
        {"StartingOffset=-1000", {"P-0001", "P-0002", "P-0003", "P-0004", "P-0005"}},
    };
    for (const auto& C : Cases) {
        const auto r = Report("Listing", "SQLFilter=" + Encoded("PART_ID <= 5") + "&" + C.Query);
        ASSERT_EQ(r.Status, 200) << C.Query << ": " << r.Body.substr(0, 600);
        EXPECT_EQ(r.Header("Content-Type"), "application/pdf") << C.Query;
        EXPECT_EQ(RunOnPdf("qpdf --check {}", r.Body).Status, 0) << C.Query;
        ASSERT_EQ(Pages(r.Body), 1) << C.Query;
        EXPECT_EQ(Words(r.Body, 1), C.Rows) << C.Query;
    }
}

} // namespace
} // namespace ombrel
