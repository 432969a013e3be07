// Reports served by the report handler over an embedded Firebird file: the pages they are laid
// out on (keep-together and split bands, page-break controls, forced breaks, page header and
// footer options, repeated group headers, both column layouts, sub-reports linked to their
// master's record), repeaters drawing their rows on the page, each file checked by qpdf and read back
// with poppler's tools.
#include "DocumentsTesting.h"
#include "FakeEcb.h"
#include "PartsCatalogue.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/server/DocumentServices.h>
#include "documents/Report.h"
#include <ombrel/server/ServerImplementation.h>
#include "documents/WebSubDocuments.h"
#include <ombrel/server/XApp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;
using documents::testing::RunOnPdf;

// "Items" (ITEMS: ID, NAME, GRP) and "Lines" (LINES: ITEM_ID, TEXT) on a new embedded Firebird file.
struct Reports : test::EmbeddedDatabaseTest {
    TTestRoot Root;
    // Carries only the test's own statements; the catalogue receives the connector itself for the
    // reports.
    std::unique_ptr<TDatabaseServiceConnection> Connection;

    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        RegisterDocuments();
        TTableCatalogRecord Tables;
        // Templates name their data source by the catalogue name, such as "Items", while the
        // statements given to Run use the database name ITEMS. A filter may use just the fields
        // listed here.
        Tables.Tables.push_back({"Items",
                                 "ITEMS",
                                 "items",
                                 "",
                                 {Field("ID", gdtInteger), Field("NAME", gdtText), Field("GRP", gdtText)},
                                 {}});
        Tables.Tables.push_back(
            {"Lines", "LINES", "lines", "", {Field("ITEM_ID", gdtInteger), Field("TEXT", gdtText)}, {}});
        // Added before the application starts on the archive. Its plain red is the colour the
        // picture test looks for in the rendered page.
        Root.Archive.Add("photo.jpg", "jpg", documents::testing::JpegOf(canvas::TBitmap32(16, 16, 0xFFFF0000)));
        Root.StartApplication(Tables);
        auto Connector = std::make_unique<TIBOServiceConnector>();
        Connector->DBLocation = ":" + Folder().Path().string();
        Connector->DBName = "test.fdb";
        Connector->DBUserID = "SYSDBA";
        // The connection has to be made before the connector is moved into the catalogue, since
        // the local pointer is null afterwards.
        Connection = Connector->CreateConnection();
        Connection->SetProperty_Connected(true);
        Catalog().DefaultDBConnector = std::move(Connector);
        Run("create table ITEMS (ID integer not null primary key, NAME varchar(20), GRP varchar(10))");
        Run("create table LINES (ITEM_ID integer, TEXT varchar(20))");
    }
    void TearDown() override {
        // Ends the connection before the base class takes the database fixture down; the member's
        // own destructor would run only after that.
        Connection.reset();
        EmbeddedDatabaseTest::TearDown();
    }
    // Works on the test's own connection, apart from any request, so a test can change the data
    // between two requests and see whether the second reply was made anew.
    void Run(const std::string& Statement) { Connection->CreateDBRecordset(Statement, "", true, nullptr)->Execute(); }
    // Items 1 to Count named "Item01"...; Group gives each item's group.
    void AddItems(int Count, std::string (*Group)(int) = nullptr) {
        // Without a Group function every item falls into group "A", which makes the whole table
        // one group.
        for (int I = 1; I <= Count; ++I)
            Run("insert into ITEMS values (" + std::to_string(I) + ", '" + ItemName(I) + "', '" +
                (Group ? Group(I) : std::string("A")) + "')");
    }
    // Two digits give every name up to Item99 six characters: 9 becomes "Item09". A search for one
    // item then never hits the start of another, and the column test can cut names out by length.
    static std::string ItemName(int I) {
        char Name[16];
        std::snprintf(Name, sizeof Name, "Item%02d", I);
        return Name;
    }

    // Catalogues a report over DataSource from its bands; GroupExpression groups level 0.
    static TReportData& AddReport(const std::string& Name, const std::string& Attributes, const std::string& Bands,
                                  const std::string& DataSource = "Items", const std::string& GroupExpression = "") {
        // The record is catalogued first and then filled through the reference. The template comes
        // from the string built here, not from a file called TemplateName. The returned reference
        // lets a caller set cache options or handlers before the first request. Callers that loop
        // number their names, so each case gets a report of its own.
        TReportData& Data = Catalog().AddReport(Name);
        Data.TemplateName = Name + ".xml";
        Data.GetProperty_Group(0).Expression = GroupExpression;
        Data.Template =
            LoadDocumentTemplate(Data, Name,
                                 "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"" + Name + "\" DataSource=\"" +
                                     DataSource + "\" " + Attributes + ">" + Bands + "</yrq:object>");
        return Data;
    }
    static TServed Serve(const std::string& Name, const std::string& Query = "") {
        // Runs a whole request in the test's process: the path's stem names the report and
        // "cls=rep" selects the report handler. Query is appended as it stands, so callers must
        // percent-encode it themselves.
        TFakeEcb f;
        f.Path = "/" + Name + ".html";
        f.Query = "cls=rep" + (Query.empty() ? "" : "&" + Query);
        TISAPIServerImplementation b(f.Refresh());
        XApp().ProcessHttpRequest(b);
        return {f.Status, f.Headers, f.Output};
    }
    // The report's PDF, checked by qpdf.
    static std::string Pdf(const std::string& Name, const std::string& Query = "") {
        // The checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a
        // value. After a failure the body is still returned, and the start of it in the message
        // shows an error page's text.
        const TServed Served = Serve(Name, Query);
        EXPECT_EQ(Served.Header("Content-Type"), "application/pdf") << Name << ": " << Served.Body.substr(0, 400);
        const auto Check = RunOnPdf("qpdf --check {}", Served.Body);
        EXPECT_EQ(Check.Status, 0) << Name << ": " << Check.Output;
        return Served.Body;
    }
    static int Pages(const std::string& Pdf) {
        const std::string Info = RunOnPdf("pdfinfo {}", Pdf).Output;
        // Adding 6 steps over "Pages:", and stoi skips the blanks that follow. Output without that
        // line, as for a file pdfinfo cannot read, gives -1, which no case expects.
        const auto At = Info.find("Pages:");
        return At == std::string::npos ? -1 : std::stoi(Info.substr(At + 6));
    }
    static std::string PageText(const std::string& Pdf, int Page) {
        // The same number as first and last page limits the text to one page. The layout option
        // keeps words that stand side by side on one line, which the column test depends on.
        const std::string N = std::to_string(Page);
        return RunOnPdf("pdftotext -layout -f " + N + " -l " + N + " {} -", Pdf).Output;
    }
    static bool Holds(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }
};

// A band of Kind with a label showing the item's name at its top (or the caption Text).
std::string BandXml(const std::string& Kind, int HeightMm, const std::string& Extra = "",
                    const std::string& Inner = "<l yrq:class=\"TextLabel\" DataField=\"NAME\" Width=\"40000\" "
                                               "Height=\"5000\"/>") {
    // Lengths in a template are thousandths of a millimetre, so a HeightMm of 10 is written as
    // 10000. The width of 190 mm is A4's 210 less the two margins. Extra lands inside the start
    // tag and Inner between the tags, and neither is escaped.
    return "<b yrq:class=\"Band\" yrq:name=\"" + Kind + "\" Width=\"190000\" Height=\"" +
           std::to_string(HeightMm * 1000) + "\" " + Extra + ">" + Inner + "</b>";
}
// Text goes into the attribute unescaped, so it must hold no quotes or markup characters. The
// label is 5 mm high, so it needs TopMm + 5 millimetres of band.
std::string Caption(const std::string& Text, int TopMm = 0) {
    return "<l yrq:class=\"TextLabel\" Caption=\"" + Text + "\" Top=\"" + std::to_string(TopMm * 1000) +
           "\" Width=\"60000\" Height=\"5000\"/>";
}

TEST_F(Reports, KeepTogetherAndSplitBandsDecideTheNumberOfPages) {
    AddItems(55);
    // A4, 10 mm margins: a body of 277 mm.
    const struct {
        // Kept bands: 27 of 10 mm take 270 of the 277 mm, and a 28th would end at 280, so 54 rows
        // fill two pages and the 55th opens a third. Of the 100 mm bands only two fit a page, so
        // five need three pages.
        const char* Title;
        std::string Bands;
        int Rows;
        // Split bands use the body to its end: five of 100 mm are 500 mm, less than the 554 mm of
        // two bodies. The 400 mm band is split although it is to be kept together, 277 mm on the
        // first page and 123 on the second.
        int Pages;
    } Cases[] = {
        {"27 bands of 10 mm kept together fill a page", BandXml("Detail", 10), 54, 2},
        {"the 55th band opens a third page", BandXml("Detail", 10), 55, 3},
        {"a band taller than the body is split over pages", BandXml("Detail", 400), 1, 2},
        {"split bands of 100 mm continue on the next page", BandXml("Detail", 100, "KeepTogether=\"0\""), 3, 2},
        {"bands of 100 mm kept together", BandXml("Detail", 100), 3, 2},
        {"five split bands", BandXml("Detail", 100, "KeepTogether=\"0\""), 5, 2},
        {"five bands kept together", BandXml("Detail", 100), 5, 3},
    };
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "R" + std::to_string(++N);
        AddReport(Name, "", C.Bands);
        // Decoded, the filter reads "ID <= 54" for 54 rows, so one table of 55 items serves every
        // case.
        const std::string File = Pdf(Name, "SQLFilter=ID%20%3C%3D%20" + std::to_string(C.Rows));
        EXPECT_EQ(Pages(File), C.Pages) << C.Title;
    }
}

TEST_F(Reports, AKeptBandMovesWhollyToTheNextPageASplitOneStartsOnThisPage) {
    AddItems(3);
    AddReport("Kept", "", BandXml("Detail", 100));
    AddReport("Split", "", BandXml("Detail", 100, "KeepTogether=\"0\""));
    // Two bands end at 200 mm. The third would end at 300, so the kept one moves, while the split
    // one puts 77 mm on page 1, its label included, and the remaining 23 mm on page 2.
    const std::string Kept = Pdf("Kept"), Split = Pdf("Split");
    EXPECT_FALSE(Holds(PageText(Kept, 1), "Item03"));
    EXPECT_TRUE(Holds(PageText(Kept, 2), "Item03"));
    EXPECT_TRUE(Holds(PageText(Split, 1), "Item03")) << "the label at the band's top is on the first page";
    EXPECT_FALSE(Holds(PageText(Split, 2), "Item03"));
}

TEST_F(Reports, ASplitBandEndingAtTheBodysBottomLosesNoBand) {
    // Ten bands of 27.7 mm fill the 277 mm body exactly: the eleventh starts at its very bottom.
    AddItems(11);
    // Written out by hand because BandXml takes whole millimetres and this height is 27.7.
    AddReport("Exact", "",
              "<b yrq:class=\"Band\" yrq:name=\"Detail\" Width=\"190000\" Height=\"27700\" KeepTogether=\"0\">"
              "<l yrq:class=\"TextLabel\" DataField=\"NAME\" Width=\"40000\" Height=\"5000\"/></b>");
    const std::string File = Pdf("Exact");
    // The page count alone would not show which bands were drawn, so the items on both sides of
    // the break are looked up as well.
    EXPECT_EQ(Pages(File), 2);
    EXPECT_TRUE(Holds(PageText(File, 1), "Item10"));
    EXPECT_TRUE(Holds(PageText(File, 2), "Item11"));
}

TEST_F(Reports, ForcedBreaksAndPageBreakControlsStartPages) {
    AddItems(3);
    // At 25 mm the label lies below the page-break control, which sits at 20 mm in its band.
    const std::string Lower = Caption("LOWER", 25);
    const struct {
        // Three items with a forced break give three pages, as no blank page is left before the
        // first or after the last. A report header already fills part of page 1, so a break before
        // the first item then counts and makes four.
        const char* Title;
        std::string Bands;
        // Three page-break controls give four pages, because the rest of one band shares its page
        // with the top of the next: UPPER, then LOWER and UPPER twice, then LOWER. With the
        // control switched off, the three bands take 150 mm of one page.
        int Pages;
    } Cases[] = {
        {"a break after each band but the last", BandXml("Detail", 10, "ForceNewPage=\"pbAfter\""), 3},
        {"a break before a band on a blank page starts no page", BandXml("Detail", 10, "ForceNewPage=\"pbBefore\""), 3},
        {"before and after", BandXml("Detail", 10, "ForceNewPage=\"pbBeforeAndAfter\""), 3},
        {"before, below a report header",
         BandXml("ReportHeader", 10, "", Caption("TITLE")) + BandXml("Detail", 10, "ForceNewPage=\"pbBefore\""), 4},
        {"no forced break", BandXml("Detail", 10), 1},
        {"a page-break control inside each band",
         BandXml("Detail", 50, "",
                 Caption("UPPER") + "<p yrq:class=\"PageBreak\" Top=\"20000\" Height=\"1000\"/>" + Lower),
         4},
        {"a page-break control that does not break",
         BandXml("Detail", 50, "",
                 Caption("UPPER") + "<p yrq:class=\"PageBreak\" BreakPage=\"0\" Top=\"20000\" Height=\"1000\"/>" +
                     Lower),
         1},
    };
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "F" + std::to_string(++N);
        AddReport(Name, "", C.Bands);
        EXPECT_EQ(Pages(Pdf(Name)), C.Pages) << C.Title;
    }
    // The part below the page-break control begins the next page.
    const std::string Broken = Pdf("F6");
    // F6 is the sixth entry of the list above, so inserting or moving a case changes the report
    // read here. UPPER is not ruled out on page 2, since the second item's band starts there.
    EXPECT_TRUE(Holds(PageText(Broken, 1), "UPPER"));
    EXPECT_FALSE(Holds(PageText(Broken, 1), "LOWER"));
    EXPECT_TRUE(Holds(PageText(Broken, 2), "LOWER"));
}

TEST_F(Reports, PageHeadersAndFootersFollowTheirOptionsOnReportHeaderAndFooterPages) {
    AddItems(40);
    // Page 1: report header and items 1 to 26; page 2 the rest and the report footer.
    const std::string Bands = BandXml("ReportHeader", 10, "", Caption("TITLE")) +
                              BandXml("PageHeader", 10, "", Caption("PAGEHEAD")) +
                              BandXml("PageFooter", 10, "", Caption("PAGEFOOT")) + BandXml("Detail", 10) +
                              BandXml("DocumentFooter", 10, "", Caption("SUMMARY"));
    const struct {
        const char* Option;
        int Pages;
        // The header and the footer are given the same option, yet each is checked by itself on
        // the first and last page, so one that ignores its option is noticed.
        bool HeaderOnFirst, FooterOnFirst, HeaderOnLast, FooterOnLast;
    } Cases[] = {
        {"poAllPages", 2, true, true, true, true},
        {"poNotWithReportHeader", 2, false, false, true, true},
        // A report footer never shares a page with a page header: it gets a page of its own.
        {"poNotWithReportFooter", 3, true, true, false, false},
        {"poNotWithReportHeaderFooter", 3, false, false, false, false},
    };
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "P" + std::to_string(++N);
        AddReport(Name, std::string("PageHeader=\"") + C.Option + "\" PageFooter=\"" + C.Option + "\"", Bands);
        const std::string File = Pdf(Name);
        // Has to stop the test on a wrong count, since the last page is read by the expected
        // number.
        ASSERT_EQ(Pages(File), C.Pages) << C.Option;
        const std::string First = PageText(File, 1), Last = PageText(File, C.Pages);
        EXPECT_TRUE(Holds(First, "TITLE")) << C.Option;
        EXPECT_EQ(Holds(First, "PAGEHEAD"), C.HeaderOnFirst) << C.Option;
        EXPECT_EQ(Holds(First, "PAGEFOOT"), C.FooterOnFirst) << C.Option;
        EXPECT_TRUE(Holds(Last, "SUMMARY")) << C.Option;
        EXPECT_EQ(Holds(Last, "PAGEHEAD"), C.HeaderOnLast) << C.Option;
        EXPECT_EQ(Holds(Last, "PAGEFOOT"), C.FooterOnLast) << C.Option;
        // Where the option gives two pages, page 2 is also the last. Where it gives three, page 2
        // is the last one with items and keeps its header, while SUMMARY stands on page 3 without
        // one.
        EXPECT_TRUE(Holds(PageText(File, 2), "PAGEHEAD")) << C.Option;
        EXPECT_TRUE(Holds(PageText(File, 2), "Item40")) << C.Option;
    }
}

TEST_F(Reports, GroupHeadersRepeatOnEveryPageTheirGroupRunsOnto) {
    // Group A holds items 1 to 20, group B 21 to 24; bands of 30 mm: 9 to a page.
    AddItems(24, [](int I) { return std::string(I <= 20 ? "A" : "B"); });
    const std::string Detail = BandXml("Detail", 30);
    for (const char* Repeat : {"1", "0"}) {
        const std::string Name = std::string("G") + Repeat;
        AddReport(Name, "",
                  BandXml("GHeader0", 10, std::string("RepeatBand=\"") + Repeat + "\"",
                          "<l yrq:class=\"TextLabel\" DataField=\"GRP\" Width=\"40000\" Height=\"5000\"/>"
                          "<c yrq:class=\"TextLabel\" Caption=\"GROUP\" Left=\"45000\" Width=\"40000\" "
                          "Height=\"5000\"/>") +
                      Detail + BandXml("GFooter0", 10, "", Caption("END")),
                  "Items", "GRP");
        const std::string File = Pdf(Name);
        const int Count = Pages(File);
        // The 24 bands alone are 720 mm, more than the 554 mm of two bodies, so there are at least
        // three pages and group A has to run onto another. Otherwise both settings would give the
        // same number of headers.
        ASSERT_GE(Count, 3) << Repeat;
        int Headers = 0;
        for (int Page = 1; Page <= Count; ++Page) {
            const std::string Text = PageText(File, Page);
            // Counts the fixed caption rather than the group's own label, whose single letter
            // could turn up in other words. The search resumes one character on, so each
            // occurrence counts once.
            for (std::size_t At = Text.find("GROUP"); At != std::string::npos; At = Text.find("GROUP", At + 1))
                ++Headers;
            if (*Repeat == '1') {
                EXPECT_TRUE(Holds(Text, "GROUP")) << "page " << Page << "\n" << Text;
            }
        }
        // Two groups; repeated, group A's header also heads the pages it runs onto.
        if (*Repeat == '1') {
            EXPECT_GT(Headers, 2);
        } else {
            EXPECT_EQ(Headers, 2);
        }
        EXPECT_TRUE(Holds(PageText(File, Count), "END"));
    }
}

TEST_F(Reports, GroupsKeptTogetherMoveTheirHeaderToTheNextPage) {
    // Group GA: header, 8 bands of 30 mm and footer end 260 mm down the 277 mm body; group GB
    // holds two items. Its header alone fits below, not with its first band.
    AddItems(10, [](int I) { return std::string(I <= 8 ? "GA" : "GB"); });
    const struct {
        TGroupKeepTogether Keep;
        // Group GA leaves 17 mm on page 1. The 10 mm header of GB fits there, but header and first
        // band need 40 mm and the whole group 80, so both keeping options move the header to page
        // 2.
        bool HeaderOnFirstPage;
    } Cases[] = {{TGroupKeepTogether::gktNone, true},
                 {TGroupKeepTogether::gktHearWithFirstBand, false},
                 {TGroupKeepTogether::gktWholeGroup, false}};
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "K" + std::to_string(++N);
        TReportData& Data =
            AddReport(Name, "",
                      BandXml("GHeader0", 10, "",
                              "<l yrq:class=\"TextLabel\" DataField=\"GRP\" Width=\"40000\" Height=\"5000\"/>") +
                          BandXml("Detail", 30) + BandXml("GFooter0", 10, "", Caption("END")),
                      "Items", "GRP");
        // Set on the band object of the loaded template, not in its XML, and before the report is
        // first requested.
        static_cast<TWebDocument&>(*Data.Template).Bands[btGroupHeader0]->GroupKeepTogether = C.Keep;
        const std::string File = Pdf(Name);
        ASSERT_EQ(Pages(File), 2) << N;
        EXPECT_EQ(Holds(PageText(File, 1), "GB"), C.HeaderOnFirstPage) << N;
        EXPECT_TRUE(Holds(PageText(File, 2), "Item10")) << N;
    }
}

TEST_F(Reports, ARepeatedHeaderStaysWithTheBandThatForcedItsPage) {
    // All four items are in group "A", so any header after the first can come only from repetition
    // on a new page.
    AddItems(4);
    AddReport("Forced", "",
              BandXml("GHeader0", 10, "RepeatBand=\"1\"", Caption("GROUP")) +
                  BandXml("Detail", 10, "ForceNewPage=\"pbBefore\"") + BandXml("GFooter0", 10, "", Caption("END")),
              "Items", "GRP");
    const std::string File = Pdf("Forced");
    // The header alone (the first item forces its page), then one page per item, headed again
    // from the second item on.
    ASSERT_EQ(Pages(File), 5);
    EXPECT_TRUE(Holds(PageText(File, 1), "GROUP"));
    // Page 2 is left out on purpose: it holds the first item, whose header already stands on page
    // 1.
    for (int Page = 3; Page <= 5; ++Page) {
        const std::string Text = PageText(File, Page);
        EXPECT_TRUE(Holds(Text, "GROUP")) << Page << "\n" << Text;
        EXPECT_TRUE(Holds(Text, "Item")) << Page << "\n" << Text;
    }
}

TEST_F(Reports, ColumnsAreFilledAcrossThenDownOrDownThenAcross) {
    AddItems(90);
    // Three columns of 60 mm, rows of 10 mm: 27 rows, 81 items to a page.
    const std::string Columns =
        "ColumnCount=\"3\" ColumnWidth=\"60000\" ColumnHeight=\"10000\" ColumnSpacing=\"5000\" ColumnLayout=\"";
    AddReport("Across", Columns + "clAcrossThenDown\"", BandXml("Detail", 10));
    AddReport("Down", Columns + "clDownThenAcross\"", BandXml("Detail", 10));
    const std::string Across = Pdf("Across"), Down = Pdf("Down");
    EXPECT_EQ(Pages(Across), 2);
    EXPECT_EQ(Pages(Down), 2);
    // The first line of the layout text is the top row of the columns. Six characters are taken at
    // each "Item", the length that ItemName gives every name used here.
    auto FirstLine = [](const std::string& Text) {
        std::string Line = Text.substr(0, Text.find('\n'));
        std::string Words;
        for (std::size_t At = Line.find("Item"); At != std::string::npos; At = Line.find("Item", At + 1))
            Words += Line.substr(At, 6) + " ";
        return Words;
    };
    EXPECT_EQ(FirstLine(PageText(Across, 1)), "Item01 Item02 Item03 ");
    // Filling downwards puts items 1 to 27 in the first column, so the next two columns start with
    // 28 and 55. Filling across puts items 1, 2 and 3 side by side.
    EXPECT_EQ(FirstLine(PageText(Down, 1)), "Item01 Item28 Item55 ");
    // Item 81 is the last on page 1 in either layout, 27 rows of three, which leaves nine items
    // for page 2.
    EXPECT_TRUE(Holds(PageText(Across, 1), "Item81"));
    EXPECT_FALSE(Holds(PageText(Across, 1), "Item82"));
    EXPECT_TRUE(Holds(PageText(Down, 1), "Item81"));
    EXPECT_TRUE(Holds(PageText(Down, 2), "Item90"));
}

TEST_F(Reports, SubReportsShowTheLinesOfTheirMastersRecord) {
    AddItems(3);
    // Each item gets as many lines as its number, so L2-1 and L2-2 belong to item 2, and a line
    // under the wrong master can be told by its name.
    for (int Item = 1; Item <= 3; ++Item)
        for (int Line = 1; Line <= Item; ++Line)
            Run("insert into LINES values (" + std::to_string(Item) + ", 'L" + std::to_string(Item) + "-" +
                std::to_string(Line) + "')");
    AddReport("Lines", "",
              BandXml("Detail", 6, "",
                      "<l yrq:class=\"TextLabel\" DataField=\"TEXT\" Left=\"20000\" "
                      "Width=\"40000\" Height=\"5000\"/>"),
              "Lines");
    // The filter is set on the loaded template of the sub-report. Its parameter takes the ID of
    // the master's current row, so the second master row reads the lines with ITEM_ID 2.
    static_cast<TWebDocument&>(*Catalog().GetProperty_ReportData("Lines")->Template).fSQLFilter =
        "ITEM_ID = :MasterField";
    AddReport("Master", "",
              BandXml("Detail", 30, "",
                      "<l yrq:class=\"TextLabel\" DataField=\"NAME\" Width=\"40000\" Height=\"5000\"/>"
                      "<s yrq:class=\"SubReport\" Report=\"Lines\" LinkMasterField=\"ID\" LinkChildField=\"ITEM_ID\" "
                      "Top=\"6000\" Width=\"100000\" Height=\"24000\"/>"));
    const std::string Text = PageText(Pdf("Master"), 1);
    std::string Order;
    // This first pass stops at a missing word and gathers the offsets for the failure message.
    // Without it, the order check below would compare a "not found" value as if it were a
    // position.
    for (const char* Word : {"Item01", "L1-1", "Item02", "L2-1", "L2-2", "Item03", "L3-1", "L3-2", "L3-3"}) {
        const auto At = Text.find(Word);
        ASSERT_NE(At, std::string::npos) << Word << " in\n" << Text;
        Order += std::to_string(At) + " ";
    }
    std::vector<std::size_t> Positions;
    for (const char* Word : {"Item01", "L1-1", "Item02", "L2-1", "L2-2", "Item03", "L3-1", "L3-2", "L3-3"})
        Positions.push_back(Text.find(Word));
    EXPECT_TRUE(std::is_sorted(Positions.begin(), Positions.end())) << Order << "\n" << Text;
    // Everything before "Item02" belongs to the first master, so a line of the second item there,
    // whatever its number, would mean that the link was not applied.
    EXPECT_FALSE(Holds(Text.substr(0, Text.find("Item02")), "L2-")) << Text;
}

// A repeater in the report header over "Lines": Filter and MaxRepeats give its rows.
std::string RepeaterBand(const std::string& Filter, int MaxRepeats) {
    // The repeater starts 10 mm down an 80 mm band, which leaves room for 11 rows of 6 mm; no case
    // draws more than six. Filter is put into an XML attribute unescaped, so it must hold no
    // double quotes or markup characters.
    return BandXml("ReportHeader", 80, "",
                   Caption("TITLE") + "<r yrq:class=\"Repeater\" yrq:name=\"Rows\" DataSource=\"Lines\" SQLFilter=\"" +
                       Filter + "\" MaxRepeats=\"" + std::to_string(MaxRepeats) +
                       "\" Left=\"20000\" Top=\"10000\" Width=\"60000\" Height=\"6000\">"
                       "<l yrq:class=\"TextLabel\" yrq:name=\"Text\" DataField=\"TEXT\" Width=\"40000\" "
                       "Height=\"5000\"/></r>");
}

// The words of a page with their left and top edges in points (pdftotext -bbox).
struct TPlacedWord {
    std::string Text;
    double Left, Top;
};
std::vector<TPlacedWord> PlacedWords(const std::string& Pdf, int Page) {
    const std::string N = std::to_string(Page);
    const std::string Html = RunOnPdf("pdftotext -bbox -f " + N + " -l " + N + " {} -", Pdf).Output;
    // The groups are the left edge, the top edge and the text, hence the reversed indexes when a
    // word is stored. The text keeps the tool's HTML escapes, which the plain names used in these
    // tests do not contain.
    const std::regex Word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
    std::vector<TPlacedWord> Words;
    for (auto It = std::sregex_iterator(Html.begin(), Html.end(), Word); It != std::sregex_iterator(); ++It)
        Words.push_back({(*It)[3].str(), std::stod((*It)[1].str()), std::stod((*It)[2].str())});
    return Words;
}

TEST_F(Reports, ARepeaterDrawsARowPerRecordOfItsFilterUpToMaxRepeats) {
    AddItems(2);
    // The expected lists follow the order of these inserts; LINES has no key, and neither the
    // report nor the repeater states an order.
    for (const char* Line : {"L1-1", "L1-2", "L1-3", "L1-4", "L1-5"})
        Run(std::string("insert into LINES values (1, '") + Line + "')");
    Run("insert into LINES values (2, 'L2-1')");
    const struct {
        const char* Filter;
        // Zero and -1 set no limit. A positive limit counts rows that passed the filter: ITEM_ID =
        // 1 matches five lines, and a limit of 2 leaves L1-1 and L1-2.
        int MaxRepeats;
        std::vector<std::string> Rows;
    } Cases[] = {
        {"", 0, {"L1-1", "L1-2", "L1-3", "L1-4", "L1-5", "L2-1"}},
        {"", 3, {"L1-1", "L1-2", "L1-3"}},
        {"", -1, {"L1-1", "L1-2", "L1-3", "L1-4", "L1-5", "L2-1"}},
        {"ITEM_ID = 2", 0, {"L2-1"}},
        {"ITEM_ID = 1", 2, {"L1-1", "L1-2"}},
        {"ITEM_ID = 9", 0, {}},
    };
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Rep" + std::to_string(++N);
        AddReport(Name, "", RepeaterBand(C.Filter, C.MaxRepeats) + BandXml("Detail", 10));
        const std::string File = Pdf(Name);
        ASSERT_EQ(Pages(File), 1) << C.Filter << " " << C.MaxRepeats;
        std::vector<std::string> Rows;
        std::vector<TPlacedWord> Placed;
        // A leading L together with a hyphen picks out the text from LINES and passes over TITLE
        // and the item names on the same page.
        for (const TPlacedWord& Word : PlacedWords(File, 1))
            if (Word.Text.rfind("L", 0) == 0 && Word.Text.find('-') != std::string::npos) {
                Rows.push_back(Word.Text);
                Placed.push_back(Word);
            }
        EXPECT_EQ(Rows, C.Rows) << C.Filter << " " << C.MaxRepeats;
        // Rows of 6 mm one below the other from the repeater's top left corner, 20 mm and 10 mm
        // inside the 10 mm margins; the report's own items follow below the header.
        for (std::size_t Row = 0; Row < Placed.size(); ++Row) {
            // 30 mm is 85 points, at 72 points to 25.4 mm.
            EXPECT_NEAR(Placed[Row].Left, 30 * 72 / 25.4, 2) << Placed[Row].Text;
            // The first row belongs at 20 mm, about 57 points, and each further row 17 points
            // lower. The tolerance of 4 allows for the space between label edge and word box, yet
            // is too small to hide a shift by a row.
            EXPECT_NEAR(Placed[Row].Top, (20 + 6.0 * Row) * 72 / 25.4, 4) << Placed[Row].Text;
        }
        // Holds for the filter without matches too: an empty repeater must not stop the detail
        // bands.
        EXPECT_TRUE(Holds(PageText(File, 1), "Item02")) << C.Filter;
    }
}

// A repeater taller than its 20 mm band grows the band as other content does: when both the
// band and the repeater may grow; otherwise its rows are clipped at the band.
TEST_F(Reports, ARepeaterGrowsItsBandWhenBothMayGrow) {
    AddItems(2);
    for (const char* Line : {"L1-1", "L1-2", "L1-3", "L1-4", "L1-5", "L1-6"})
        Run(std::string("insert into LINES values (1, '") + Line + "')");
    const struct {
        const char* Band;
        // The trailing blank is needed because the next attribute, Left, is appended straight
        // after this text.
        const char* Rows;
        // Rows start at 10, 16 and 22 mm. The first two begin inside the 20 mm band and are shown;
        // the third would begin below it. When both may grow, all six rows are drawn, down to 46
        // mm.
        std::size_t Shown;
    } Cases[] = {{"", "", 2},
                 {"CanGrow=\"Yes\"", "", 2},
                 {"", "CanGrow=\"Yes\" ", 2},
                 {"CanGrow=\"Yes\"", "CanGrow=\"Yes\" ", 6}};
    int N = 0;
    for (const auto& C : Cases) {
        const std::string Name = "Small" + std::to_string(++N);
        AddReport(Name, "",
                  BandXml("ReportHeader", 20, C.Band,
                          Caption("TITLE") + "<r yrq:class=\"Repeater\" yrq:name=\"Rows\" DataSource=\"Lines\" " +
                              C.Rows +
                              "Left=\"20000\" Top=\"10000\" Width=\"60000\" Height=\"6000\">"
                              "<l yrq:class=\"TextLabel\" yrq:name=\"Text\" DataField=\"TEXT\" Width=\"40000\" "
                              "Height=\"5000\"/></r>") +
                      BandXml("Detail", 10));
        double LastRow = 0, FirstItem = 0;
        std::size_t Shown = 0;
        for (const TPlacedWord& Word : PlacedWords(Pdf(Name), 1)) {
            if (Word.Text.rfind("L1-", 0) == 0) {
                ++Shown;
                LastRow = Word.Top;
            } else if (Word.Text == "Item01") {
                FirstItem = Word.Top;
            }
        }
        EXPECT_EQ(Shown, C.Shown) << C.Band << " " << C.Rows;
        // Checks that the detail bands follow the band at its final height; with the old height
        // the first item would overlap the lower rows of the grown repeater.
        EXPECT_GT(FirstItem, LastRow) << C.Band << " " << C.Rows << ": the items follow the band";
    }
}

// Fired before the repeater's rows are read: the filter's ":Item" becomes 2.
void ChooseSecondItem(TObject*, TWebControl& Sender) {
    // The cast is unchecked, so this handler may be attached only to a repeater. The bound object
    // is ignored, which is why the test can pass null for it.
    static_cast<Repeater&>(Sender).GetProperty_Recordset()->ParamByName("Item").SetProperty_AsInteger(2);
}

TEST_F(Reports, ARepeatersOnExecuteSetsTheParameterItsRowsAreReadWith) {
    AddItems(2);
    // The lines of both items are interleaved, so taking the first rows or the last ones could not
    // pass for the filter.
    for (const char* Row : {"(1, 'L1-1')", "(2, 'L2-1')", "(2, 'L2-2')", "(1, 'L1-2')"})
        Run(std::string("insert into LINES values ") + Row);
    TReportData& Data = AddReport("Chosen", "", RepeaterBand("ITEM_ID = :Item", 0) + BandXml("Detail", 10));
    auto* Rows = dynamic_cast<Repeater*>(static_cast<TWebDocument&>(*Data.Template).GetChildControlByName("Rows"));
    ASSERT_NE(Rows, nullptr);
    // The parameter has no value in the template, so the handler must be in place before Pdf sends
    // the request.
    Rows->OnExecute = {ChooseSecondItem, nullptr};
    const std::string Text = PageText(Pdf("Chosen"), 1);
    EXPECT_TRUE(Holds(Text, "L2-1") && Holds(Text, "L2-2")) << Text;
    EXPECT_FALSE(Holds(Text, "L1-")) << Text;
}

// Fired before a detail row's repeater reads its lines: ":Item" becomes the master row's item.
void ChooseMastersItem(TObject*, TWebControl& Sender) {
    // Sender's document is the report being drawn, and the record set of its detail band stands on
    // the row whose band is under way. Its ID is therefore that of the item printed beside the
    // repeater.
    auto& Master = static_cast<TWebDocument&>(*Sender.WebDocument);
    static_cast<Repeater&>(Sender).GetProperty_Recordset()->ParamByName("Item").SetProperty_AsInteger(
        Master.BandRecordSet(btDetail)->FieldByName("ID").GetProperty_AsInteger());
}

TEST_F(Reports, ARepeaterInTheDetailBandReadsEachRowsLinesThroughOnExecute) {
    AddItems(3);
    for (const char* Row : {"(2, 'L2-1')", "(1, 'L1-1')", "(3, 'L3-1')", "(1, 'L1-2')", "(2, 'L2-2')"})
        Run(std::string("insert into LINES values ") + Row);
    TReportData& Data =
        AddReport("PerItem", "",
                  BandXml("Detail", 30, "",
                          "<l yrq:class=\"TextLabel\" DataField=\"NAME\" Width=\"40000\" Height=\"5000\"/>"
                          "<r yrq:class=\"Repeater\" yrq:name=\"Rows\" DataSource=\"Lines\" "
                          "SQLFilter=\"ITEM_ID = :Item\" Left=\"20000\" Top=\"6000\" Width=\"60000\" "
                          "Height=\"6000\"><l yrq:class=\"TextLabel\" DataField=\"TEXT\" Width=\"40000\" "
                          "Height=\"5000\"/></r>"));
    auto* Rows = dynamic_cast<Repeater*>(static_cast<TWebDocument&>(*Data.Template).GetChildControlByName("Rows"));
    ASSERT_NE(Rows, nullptr);
    Rows->OnExecute = {ChooseMastersItem, nullptr};
    std::vector<std::string> Words;
    // Takes every word on the page, not just the lines, so the comparison also shows which item
    // each line follows and that nothing else is printed.
    for (const TPlacedWord& Word : PlacedWords(Pdf("PerItem"), 1))
        Words.push_back(Word.Text);
    // The handler has to run again for each detail row; if it ran once, all three items would show
    // the lines of item 1.
    EXPECT_EQ(Words, (std::vector<std::string>{"Item01", "L1-1", "L1-2", "Item02", "L2-1", "L2-2", "Item03", "L3-1"}));
}

TEST_F(Reports, APictureInTheReportHeaderIsDrawnOnTheFirstPageOnly) {
    AddItems(40);
    AddReport("Pictured", "",
              BandXml("ReportHeader", 30, "",
                      "<i yrq:class=\"Image\" Picture=\"photo.jpg\" Left=\"10000\" Top=\"5000\" Width=\"20000\" "
                      "Height=\"20000\"/>") +
                  BandXml("Detail", 10));
    const std::string File = Pdf("Pictured");
    ASSERT_EQ(Pages(File), 2);
    const std::string List = RunOnPdf("pdfimages -list {}", File).Output;
    int OnFirst = 0, OnSecond = 0;
    // Starting from the first line break skips the heading line of the table; lines that do not
    // describe an image are passed over below.
    for (std::size_t At = List.find('\n'); At != std::string::npos; At = List.find('\n', At + 1)) {
        const std::string Line = List.substr(At + 1, List.find('\n', At + 1) - At - 1);
        if (Line.find("image") == std::string::npos)
            continue;
        // The page number is the first column, and atoi stops at the blank after it.
        const int Page = std::atoi(Line.c_str());
        OnFirst += Page == 1;
        OnSecond += Page == 2;
    }
    EXPECT_EQ(OnFirst, 1) << List;
    EXPECT_EQ(OnSecond, 0) << List;
    // At 72 dpi a point is a pixel: the picture's middle, 30 mm from the left and 25 mm from the top, is red.
    const canvas::TBitmap32 Page = documents::testing::RenderPage(File, 72);
    ASSERT_GT(Page.Width(), 0);
    // The middle is 10 mm margin, 10 mm offset and half of 20 mm across, and 10, 5 and 10 mm down:
    // 30 mm is 85 points and 25 mm is 71.
    const canvas::TPixel Middle = Page.Pixel(85, 71);
    // Red is the third byte from the right and blue the lowest. The bounds are wide because JPEG
    // does not keep the colour exactly.
    EXPECT_GT((Middle >> 16) & 0xFF, 200u) << std::hex << Middle;
    EXPECT_LT(Middle & 0xFF, 80u) << std::hex << Middle;
}

TEST_F(Reports, ServedReportsAreKeptInTheServerCacheAndCarryTheirBrowserCacheHeaders) {
    XApp().ValidateYarquenServerCache();
    AddItems(5);
    AddReport("Kept", "", BandXml("Detail", 100)).LifeTimeInServerCache = 3600;
    AddReport("Private", "", BandXml("Detail", 100));
    AddReport("Unstored", "", BandXml("Detail", 100)).BrowserCachingStyle = bcsForbidden;
    const std::string Kept = Pdf("Kept"), Private = Pdf("Private");
    // Changes the data between requests: a reply from the cache still shows five items, while a
    // new one shows a single item.
    Run("delete from ITEMS where ID > 1");
    EXPECT_EQ(Pdf("Kept"), Kept) << "served again from the server cache";
    // Five kept bands of 100 mm, two to a page, make three pages, and the one remaining item makes
    // one.
    EXPECT_EQ(Pages(Pdf("Kept")), 3);
    EXPECT_EQ(Pages(Pdf("Private")), 1) << "made anew";
    EXPECT_EQ(Serve("Unstored").Header("Cache-Control"), "private, max-age=0");
    // Compares just the 17 characters up to the equals sign, leaving the number of seconds open.
    EXPECT_EQ(Serve("Kept").Header("Cache-Control").substr(0, 17), "private, max-age=");
}

TEST_F(Reports, StartingOffsetAndPageSizeChooseTheRowsEvenAtTheirLimits) {
    AddItems(5);
    AddReport("Rows", "", BandXml("Detail", 10));
    const struct {
        // The offset counts from zero: 3 skips items 1 to 3 and leaves two. Negative or unreadable
        // values act as if they were not given. The two largest values together exceed 32 bits,
        // and the case expects no rows rather than a wrapped sum.
        const char* Query;
        int Rows;
    } Cases[] = {
        {"", 5},
        {"StartingOffset=3", 2},
        {"PageSize=2", 2},
        {"StartingOffset=1&PageSize=3", 3},
        {"StartingOffset=2147483647&PageSize=2147483647", 0},
        {"StartingOffset=-5&PageSize=-5", 5},
        {"StartingOffset=abc&PageSize=2147483647", 5},
    };
    for (const auto& C : Cases) {
        const std::string File = Pdf("Rows", C.Query);
        // An offset past the last record still has to give a file with one page, just without
        // items.
        ASSERT_EQ(Pages(File), 1) << C.Query;
        const std::string Text = PageText(File, 1);
        int Rows = 0;
        for (std::size_t At = Text.find("Item"); At != std::string::npos; At = Text.find("Item", At + 1))
            ++Rows;
        EXPECT_EQ(Rows, C.Rows) << C.Query << "\n" << Text;
    }
}

TEST_F(Reports, UnknownReportsAndRefusedFiltersGetTheHandlersErrorReply) {
    AddItems(2);
    AddReport("Known", "", BandXml("Detail", 10));
    // The refused filters are a second statement after a semicolon, a subselect, and a column that
    // the catalogued table does not list.
    const struct {
        const char* Name;
        const char* Query;
        const char* Message;
    } Cases[] = {
        {"Missing", "", "Missing"},
        {"Known", "SQLFilter=ID%3D1%3B%20DELETE%20FROM%20ITEMS", "Invalid filter."},
        {"Known", "SQLFilter=ID%20IN%20(SELECT%20ID%20FROM%20ITEMS)", "Invalid filter."},
        {"Known", "SQLFilter=SECRET%3D1", "Invalid filter."},
    };
    for (const auto& C : Cases) {
        const TServed Served = Serve(C.Name, C.Query);
        EXPECT_EQ(Served.Status.substr(0, 3), "500") << C.Name << " " << C.Query;
        EXPECT_NE(Served.Header("Content-Type"), "application/pdf") << C.Query;
        // An empty Query marks the case of the unknown report, whose reply must name the report
        // and also say that it is not in the catalogue.
        EXPECT_TRUE(Holds(Served.Body, C.Message) && (*C.Query || Holds(Served.Body, "not found in catalog!")))
            << C.Query << "\n"
            << Served.Body.substr(0, 2000);
    }
    // After the refusals the same report is still served when its filter is a plain comparison.
    EXPECT_EQ(Pages(Pdf("Known", "SQLFilter=ID%3D1")), 1);
}

} // namespace
} // namespace ombrel
