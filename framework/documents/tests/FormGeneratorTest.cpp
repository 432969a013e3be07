// Forms generated over real record sets on an embedded Firebird file: the page of records and
// its paging inputs, the single view, group headers and footers around grouped records, the
// editable view's empty row, and columns filled across or down with their row events.
#include "PartsCatalogue.h"

#include "documents/Form.h"
#include <ombrel/documents/HTMLCanvas.h>
#include "documents/WebBands.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Used as page size and as offset: adding the two, or one to either, does not fit into 32 bits, so
// the paging cases show that the sums are kept in range.
constexpr std::int32_t cMax = std::numeric_limits<std::int32_t>::max();

// What was printed, in order: "D<part>" for a detail row ("D-" for the empty editable row),
// the band's name for the others, "/" for the canvas's end-of-row event, "|" for its new row.
struct TPrintLog : TObject {
    std::string Text;
    // Static because an event is a pair of Code and Data: AddBand stores this function and the
    // address of the fixture's log, which comes back as Self.
    static void Printed(TObject* Self, TWebControl& Printed, TWebCanvas&, bool&) {
        auto& Log = static_cast<TPrintLog*>(Self)->Text;
        const auto& B = static_cast<Band&>(Printed);
        TAnyDBRecordset* Detail = B.WebDocument ? static_cast<TWebDocument*>(B.WebDocument)->DetailRecordset : nullptr;
        // Bands other than the detail are told apart by name alone. A detail band prints "D-"
        // either when EndOfDocument marks the empty row or when the document has no detail records
        // to read a PART_ID from.
        if (B.Kind != btDetail)
            Log += B.Name + " ";
        else if (B.EndOfDocument || !Detail)
            Log += "D- ";
        else
            Log += "D" + Detail->FieldByName("PART_ID").GetProperty_AsString() + " ";
    }
};

struct Forms : FirebirdParts {
    TOwned<Form> Doc = New<Form>();
    TPrintLog Log;

    void SetUp() override {
        FirebirdParts::SetUp();
        Doc->Create(nullptr, "JavaScript", "", "Orders");
        Doc->Name = Doc->fInstanceName = "Orders";
        Doc->WebDocument = Doc.get();
        Doc->fDataSource = "Parts";
        AddBand("Detail", btDetail);
    }
    void TearDown() override {
        // The form goes before the base fixture, since its record sets read the database that
        // fixture provides.
        Doc.reset();
        FirebirdParts::TearDown();
    }
    // The owning pointer is released because the band becomes a child of the form. Bands holds one
    // band for each type, so adding a second of the same type takes the slot of the first. The
    // type also decides where the band prints, whatever the order of the calls.
    Band* AddBand(const char* Name, std::int32_t Type) {
        auto* B = New<Band>().release();
        B->CreateAsChild(Doc.get(), Name);
        B->Kind = Type;
        B->fHeight = 1000;
        // This width comes out as 19 pixels a column, which the layout cases below count on: 38
        // pixels for two columns and 57 for three.
        B->fWidth = 5000;
        B->OnBeforePrint.Code = &TPrintLog::Printed;
        B->OnBeforePrint.Data = &Log;
        Doc->Bands[Type] = B;
        return B;
    }
    // Both ends are included, and NUM equals the number in the part's name: AddParts(5, 7) adds
    // Q5, Q6 and Q7.
    void AddParts(int From, int To) {
        for (int I = From; I <= To; ++I)
            Run("insert into PARTS values ('Q" + std::to_string(I) + "', " + std::to_string(I) + ", 'q', null)");
    }
    // The form generated as its handler does (final pass), with the canvas's row events logged.
    std::string Generate(bool RowEvents = false) {
        Log.Text.clear();
        Doc->fGenerator.reset(); // a request's form makes its record sets once
        THTMLCanvas Canvas(nullptr, Doc.get());
        // Off by default, so that tests which look only at bands get a log without the row marks.
        if (RowEvents) {
            Canvas.OnEndRow = [this](TWebCanvas&) { Log.Text += "/ "; };
            Canvas.OnNewRow = [this](TWebCanvas&) { Log.Text += "| "; };
        }
        Doc->GenerateContent(Canvas);
        return Canvas.Text();
    }
};

TEST_F(Forms, APageHoldsPageSizeRowsFromTheOffsetAndTellsTheBrowserWhereItIs) {
    AddParts(5, 12); // 12 parts in all, read in the order they were added
    const char* cAll = "DP1 DP2 DP3 DP4 DQ5 DQ6 DQ7 DQ8 DQ9 DQ10 DQ11 DQ12 ";
    // With 12 parts, a page of 5 from offset 0 looks one record further and reports 6, which tells
    // the browser that a next page exists. From offset 10 only two rows are left, so the count is
    // the true 12. A page size of -1 sets no limit.
    const struct {
        std::int32_t PageSize, Offset;
        const char* Rows;
        const char* Count; // the hidden record count: exact up to one record past the page
    } Cases[] = {
        {5, 0, "DP1 DP2 DP3 DP4 DQ5 ", "6"},
        {5, 5, "DQ6 DQ7 DQ8 DQ9 DQ10 ", "11"},
        {5, 10, "DQ11 DQ12 ", "12"},
        {5, 12, "", "12"},
        {5, cMax, "", "2147483647"}, // past the end the count starts at the offset
        {-1, 0, cAll, "12"},
        {cMax, 0, cAll, "12"},
        {cMax, cMax, "", "2147483647"},
    };
    for (const auto& C : Cases) {
        Doc->fPageSize = C.PageSize;
        Doc->fStartingOffset = C.Offset;
        const std::string Html = Generate();
        EXPECT_EQ(Log.Text, C.Rows) << C.PageSize << " from " << C.Offset;
        EXPECT_NE(
            Html.find("<input id=\"Orders_PMRecordCount\"    type=\"hidden\" value=\"" + std::string(C.Count) + "\"/>"),
            std::string::npos)
            << C.PageSize << " from " << C.Offset << ": " << Html;
        // The offset is given back as it was asked for, even when it lies past the last record.
        EXPECT_NE(Html.find("<input id=\"Orders_PMStartingOffset\" type=\"hidden\" value=\"" +
                            std::to_string(C.Offset) + "\"/>"),
                  std::string::npos)
            << C.PageSize << " from " << C.Offset;
    }
}

// The search goes on one character after each match, so overlapping matches count too. "<div" does
// not match a closing tag, because the slash stands between the bracket and the name.
std::size_t Count(const std::string& Text, const std::string& Part) {
    std::size_t N = 0;
    for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
        ++N;
    return N;
}

TEST_F(Forms, TheFormsDivCarriesItsLayoutAndWithScriptsItsIdentifier) {
    // Scripts decide whether the form's div has an identifier and starts hidden; the layout
    // decides the outer div and the width. Three columns of 19 pixels give 57 and two give 38. One
    // column has no outer div, and the flow layout sets no width although it has three columns.
    const struct {
        const char* Title;
        std::int32_t Columns;
        TContentLayout Layout;
        const char* Capabilities;
        const char* Start;
    } Cases[] = {
        {"one column", 1, TContentLayout::clVertical, "JavaScript",
         "<div id=\"Orders\" style=\"visibility:hidden;\">\r\n"},
        {"across", 3, TContentLayout::clHorizontal, "JavaScript",
         "<div style=\"overflow-x:visible\"><div id=\"Orders\" style=\"visibility:hidden;width:57px;\">\r\n"},
        {"across, fixed", 2, TContentLayout::clHorizontalFixed, "JavaScript",
         "<div style=\"overflow-x:auto;overflow-y:hidden;height:100%\"><div id=\"Orders\" "
         "style=\"visibility:hidden;width:38px;\">\r\n"},
        {"down, fixed", 3, TContentLayout::clVerticalFixed, "",
         "<div style=\"overflow-x:auto;overflow-y:hidden;height:100%\"><div style=\"width:57px;\">"},
        {"flow", 3, TContentLayout::clFlow, "", "<div style=\"\">"},
    };
    for (const auto& C : Cases) {
        Doc->fColumnCount = C.Columns;
        Doc->fContentLayout = C.Layout;
        Doc->UserAgentCapabilities.SetCommaText(C.Capabilities);
        // Set again for each case because the list of capabilities has just been replaced, and the
        // check on the hidden inputs below compares with this flag.
        Doc->JavaScriptSupported = Doc->UserAgentCapabilities.IsSupported("JavaScript");
        const std::string Html = Generate();
        EXPECT_EQ(Html.substr(0, std::string(C.Start).size()), C.Start) << C.Title << ": " << Html;
        EXPECT_EQ(Html.find("_PMRecordCount") != std::string::npos, Doc->JavaScriptSupported) << C.Title;
        EXPECT_EQ(Count(Html, "<div"), Count(Html, "</div>")) << C.Title << ": every div is closed";
    }
}

TEST_F(Forms, AnOffsetIntoAFormWithoutADetailBandEnds) {
    Band* Detail = static_cast<Band*>(Doc->Bands[btDetail]);
    // Only the slot is emptied; the band itself stays a child of the form and returns to its slot
    // at the end. With no detail band there is nothing to count the two skipped records by, so it
    // is part of the check that Generate returns at all.
    Doc->Bands[btDetail] = nullptr;
    AddBand("DocumentFooter", btDocumentFooter);
    Doc->fStartingOffset = 2;
    Generate();
    EXPECT_EQ(Log.Text, "DocumentFooter ");
    Doc->Bands[btDetail] = Detail;
}

TEST_F(Forms, TheSingleViewPrintsEveryBandOnceInOrder) {
    // The bands are added in the reverse of the order expected in the log, which shows that their
    // types set the order. Only the first entry spells out std::pair; the others take their type
    // from it.
    for (auto [Name, Type] : {std::pair{"DocumentFooter", btDocumentFooter},
                              {"GFooter0", btGroupFooter0},
                              {"GHeader0", btGroupHeader0},
                              {"DocumentHeader", btDocumentHeader}})
        AddBand(Name, Type);
    Doc->SetProperty_ViewMode(TPageViewMode::vmSingle);
    Generate();
    // The table holds four parts, yet the detail prints once and without a record.
    EXPECT_EQ(Log.Text, "DocumentHeader GHeader0 D- GFooter0 DocumentFooter ");
}

TEST_F(Forms, GroupHeadersAndFootersSurroundEachGroupOfRecords) {
    // The grouping is set on the data of the Parts table and not on the form. P2 and P3 share a
    // NUM, so four parts make three groups.
    Parts->Data->GetProperty_Group(0).Expression = "NUM";
    AddBand("GHeader0", btGroupHeader0);
    AddBand("GFooter0", btGroupFooter0);
    // From offset 2 the records P1 and P3 are skipped. P3 already opened the second group, so P2
    // prints without a header but still closes the group, and P4 then gets both bands. From offset
    // 3 the page begins exactly at P4's group, so its header is printed.
    const struct {
        std::int32_t PageSize, Offset;
        const char* Printed;
    } Cases[] = {
        {-1, 0, "GHeader0 DP1 GFooter0 GHeader0 DP3 DP2 GFooter0 GHeader0 DP4 GFooter0 "},
        // The skipped records are counted, so the second page starts inside the second group.
        {2, 2, "DP2 GFooter0 GHeader0 DP4 GFooter0 "},
        {1, 3, "GHeader0 DP4 GFooter0 "},
    };
    for (const auto& C : Cases) {
        Doc->fPageSize = C.PageSize;
        Doc->fStartingOffset = C.Offset;
        Generate();
        EXPECT_EQ(Log.Text, C.Printed) << C.PageSize << " from " << C.Offset;
    }
}

TEST_F(Forms, InnerGroupsOpenAndCloseInsideTheirOuterGroup) {
    // Group 1 is the outer one and group 0 the inner one. Header types count down from
    // btGroupHeader0 as the level rises and footer types count up, so the types in ascending order
    // run from the outer header through the detail to the outer footer.
    Parts->Data->GetProperty_Group(1).Expression = "NUM";
    Parts->Data->GetProperty_Group(1).SortType = 1; // descending
    Parts->Data->GetProperty_Group(0).Expression = "NOTES";
    for (auto [Name, Type] : {std::pair{"GH1", btGroupHeader0 - 1},
                              {"GH0", btGroupHeader0},
                              {"GF0", btGroupFooter0},
                              {"GF1", btGroupFooter0 + 1}})
        AddBand(Name, Type);
    Generate();
    // P2 and P3 share a NUM but not their NOTES: between them only the inner pair closes and opens
    // again, inside one GH1 and GF1. When NUM changes, the inner footer comes before the outer
    // one.
    EXPECT_EQ(Log.Text, "GH1 GH0 DP4 GF0 GF1 GH1 GH0 DP2 GF0 GH0 DP3 GF0 GF1 GH1 GH0 DP1 GF0 GF1 ");
}

TEST_F(Forms, TheEditableViewOffersAnEmptyRowWhenThereAreNoRecords) {
    AddBand("DetailEditable", btDetailEditable);
    Doc->SetProperty_ViewMode(TPageViewMode::vmContinuousEditable);
    // No part has a NUM above 100, so the detail prints once as an empty row. The second filter
    // finds P4 alone and adds no empty row.
    const struct {
        const char* Filter;
        const char* Printed;
    } Cases[] = {{"NUM > 100", "D- DetailEditable "}, {"NUM = 3", "DP4 DetailEditable "}};
    for (const auto& C : Cases) {
        Doc->fSQLFilter = C.Filter;
        Generate();
        EXPECT_EQ(Log.Text, C.Printed) << C.Filter;
        // The form and its bands serve both cases. If the mark stayed set after the first, the
        // second would log "D-" in place of P4.
        EXPECT_FALSE(static_cast<Band*>(Doc->Bands[btDetail])->EndOfDocument) << "only while the empty row prints";
    }
}

// The events logged between the detail row of Part and the detail row before it.
std::string EventsBefore(const std::string& Log, const std::string& Part) {
    std::string Between;
    // Each entry in the log ends with a space, which is what splits it. In "DP3 / | DP4 " the
    // entry DP3 empties Between, the two marks are gathered, and DP4 returns "/ | ". Since a
    // leading D counts as a detail, this suits logs in which no other band's name starts with that
    // letter.
    for (std::size_t From = 0, To; (To = Log.find(' ', From)) != std::string::npos; From = To + 1) {
        const std::string Token = Log.substr(From, To - From);
        if (Token == "D" + Part)
            return Between;
        Between = Token[0] == 'D' ? "" : Between + Token + " ";
    }
    // Differs from the empty text, so a part that was not printed cannot pass for one without
    // events before it.
    return "<not printed>";
}

TEST_F(Forms, ColumnsAcrossStartANewRowAfterEveryThirdRecord) {
    AddParts(5, 7); // P1-P4, Q5-Q7
    Doc->fColumnCount = 3;
    Doc->fContentLayout = TContentLayout::clHorizontal;
    Generate(true);
    // Seven records in three columns make the rows P1 P2 P3, P4 Q5 Q6 and Q7. The old row ends
    // before the new one starts, and both events come only once a further record needs the room.
    const struct {
        const char* Part;
        const char* Events;
    } Cases[] = {{"P2", ""}, {"P3", ""}, {"P4", "/ | "}, {"Q5", ""}, {"Q6", ""}, {"Q7", "/ | "}};
    for (const auto& C : Cases)
        EXPECT_EQ(EventsBefore(Log.Text, C.Part), C.Events) << "before the detail of " << C.Part << " in " << Log.Text;
}

// The records in each column div of a form filled top to bottom.
std::vector<std::string> Columns(const std::string& Html) {
    std::vector<std::string> Result;
    const std::string Open = "<div style=\"float:left\">";
    for (std::size_t At = Html.find(Open); At != std::string::npos; At = Html.find(Open, At + 1)) {
        // A column reaches to the start of the next one, or to the end of the page for the last.
        const std::size_t End = Html.find(Open, At + 1);
        const std::string Column = Html.substr(At, End == std::string::npos ? std::string::npos : End - At);
        // Builds a string of as many x's as the column has detail bands, so three records read
        // "xxx". The closing quote in the searched text keeps out longer identifiers that begin
        // the same way.
        Result.emplace_back(Count(Column, "id=\"Orders_Detail\""), 'x');
    }
    return Result;
}

TEST_F(Forms, ColumnsDownAreMeasuredBeforeTheyAreWritten) {
    AddParts(5, 7);
    Doc->fColumnCount = 3;
    // A column takes the number of records divided by the number of columns, rounded up. Seven in
    // three give 3, 3 and 1. A page of four gives 2 and 2, leaving no third column. The page's
    // records must therefore be counted before the first column can be closed.
    const struct {
        TContentLayout Layout;
        std::int32_t PageSize;
        std::vector<std::string> Columns;
    } Cases[] = {
        {TContentLayout::clVertical, -1, {"xxx", "xxx", "x"}},
        {TContentLayout::clVerticalFixed, -1, {"xxx", "xxx", "x"}},
        {TContentLayout::clVertical, 4, {"xx", "xx"}},
        {TContentLayout::clVertical, 1, {"x"}},
    };
    for (const auto& C : Cases) {
        Doc->fContentLayout = C.Layout;
        Doc->fPageSize = C.PageSize;
        const std::string Html = Generate();
        EXPECT_EQ(Columns(Html), C.Columns) << static_cast<int>(C.Layout) << " " << C.PageSize << ": " << Html;
        // The counts are kept in the form, which the next case uses again, so one left behind
        // would be taken for a measure of the next run.
        EXPECT_EQ(Doc->ppDetailCount->Count(), 0) << "every measured run is written";
    }
}

} // namespace
} // namespace ombrel
