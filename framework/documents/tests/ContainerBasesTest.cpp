// Containers, bands and sub-document controls built in code: heights grown and shrunk to their
// children, the inner flow of horizontal flows, band print extents at page breaks, group-count
// bookkeeping, geometry from the document's layout cursor, and embedded documents measured and
// drawn inside their frame.
#include "documents/AbstractWebBand.h"
#include <ombrel/documents/ContentGenerator.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/ServiceConnector.h>
#include "controls/WebControlContainer.h"
#include <ombrel/documents/WebDocument.h>
#include "documents/WebSubDocument.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace ombrel {
namespace {

// Used for heights and positions at the edge of the integer range, where a plain sum would
// overflow.
constexpr std::int32_t cMaxInt = std::numeric_limits<std::int32_t>::max();

// A control whose drawn height is given.
class TSizedControl : public TWebControl {
    OMBREL_DECLARE_CLASS(TSizedControl, TWebControl)
public:
    std::int32_t Drawn = 0;
    // Returns the given value directly, without any calculation or caching of its own, so a height
    // that stays the same after Drawn changes must come from a cache in the container.
    std::int32_t GetProperty_dynHeight() override { return Drawn; }
};
OMBREL_DEFINE_CLASS_INLINE(TSizedControl)

class TTestPageBreak : public TWebControl {
    OMBREL_DECLARE_CLASS(TTestPageBreak, TWebControl)
public:
    bool BreakPage = true;
    // Lets a control of this type answer no, which shows that bands ask the control and don't go
    // by its class.
    bool IsPageBreak() const override { return BreakPage; }
};
OMBREL_DEFINE_CLASS_INLINE(TTestPageBreak)

// A count field of a group's record set.
class TCountField : public TAnyDBField {
    OMBREL_DECLARE_CLASS(TCountField, TAnyDBField)
public:
    std::int32_t Value = 0;
    // Stands in for a database count, so the group tests need no record set.
    std::int32_t GetProperty_AsInteger() const override { return Value; }
};
OMBREL_DEFINE_CLASS_INLINE(TCountField)

template <class T>
T* AddTo(TWebControl* Parent, const char* Name) {
    // The owning handle is given up and the control lives on in the parent's tree. Don't use the
    // returned pointer after the parent's ChildObjects have been cleared.
    T* C = New<T>().release();
    C->CreateAsChild(Parent, Name);
    return C;
}

struct ContainerBases : ::testing::Test {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    // The ids expected in the HTML, such as Doc_Box, start with this name.
    void SetUp() override { Doc->Name = Doc->fInstanceName = "Doc"; }
};

// A container keeps the designed gap below its child. In the first case the gap is 10000 - (2000 +
// 5000) = 3000, so the height is 2000 + 12000 + 3000 = 17000; with 1000 drawn it would be 6000,
// which needs CanShrink. A child whose designed end, 9000 + 5000, lies below the container's 10000
// is left out of the reckoning. The last case would pass the integer range and is held at its end.
TEST_F(ContainerBases, ContainersGrowAndShrinkToTheirLowestChild) {
    struct Case {
        const char* What;
        TCanGrow CanGrow;
        bool CanShrink, Report;
        std::int32_t ContainerTop, ChildTop, ChildHeight, ChildDrawn, Expected;
    } Cases[] = {
        {"grows by the child and its gap", TCanGrow::Yes, false, false, 0, 2000, 5000, 12000, 17000},
        {"fixed", TCanGrow::No, false, false, 0, 2000, 5000, 12000, 10000},
        {"scrolls: fixed", TCanGrow::Scroll, false, false, 0, 2000, 5000, 12000, 10000},
        {"grow only: no shrinking", TCanGrow::Yes, false, false, 0, 2000, 5000, 1000, 10000},
        {"shrinks keeping the gap", TCanGrow::No, true, false, 0, 2000, 5000, 1000, 6000},
        {"shrink only: no growing", TCanGrow::No, true, false, 0, 2000, 5000, 12000, 10000},
        {"child designed below the bottom edge", TCanGrow::Yes, true, false, 0, 9000, 5000, 40000, 10000},
        {"child ending at the bottom edge", TCanGrow::Yes, false, false, 0, 5000, 5000, 8000, 13000},
        {"report: child placed below the container's top", TCanGrow::Yes, false, true, 3000, 2000, 5000, 12000, 17000},
        {"held at the largest height", TCanGrow::Yes, false, false, 0, 2000, 5000, cMaxInt - 10, cMaxInt},
    };
    for (const Case& C : Cases) {
        // In a report the container starts at 3000, yet the expected height is the same 17000 as
        // without an offset: the container's own top must not be added to its height.
        Doc->IsReport = C.Report;
        auto* Box = AddTo<TWebControlContainer>(Doc.get(), "Box");
        Box->SetBounds(0, C.ContainerTop, 8000, 10000);
        Box->fCanGrow = C.CanGrow;
        Box->fCanShrink = C.CanShrink;
        auto* Child = AddTo<TSizedControl>(Box, "Child");
        Child->SetBounds(0, C.ChildTop, 1000, C.ChildHeight);
        Child->Drawn = C.ChildDrawn;
        EXPECT_EQ(Box->GetProperty_dynHeight(), C.Expected) << C.What;
        // Without the cache the first case would now give 2000 + 11000 + 3000 = 16000.
        Child->Drawn = C.ChildDrawn - 1000; // cached until reset
        EXPECT_EQ(Box->GetProperty_dynHeight(), C.Expected) << C.What;
        Doc->ChildObjects->Clear();
    }
    // Without children the designed height stays; of two, the lower counts.
    auto* Empty = AddTo<TWebControlContainer>(Doc.get(), "Empty");
    Empty->SetBounds(0, 0, 1000, 4000);
    // Shrinking is allowed here, but with no child to measure the container must not collapse to
    // zero.
    Empty->fCanShrink = 1;
    EXPECT_EQ(Empty->GetProperty_dynHeight(), 4000);
    auto* Two = AddTo<TWebControlContainer>(Doc.get(), "Two");
    Two->SetBounds(0, 0, 1000, 10000);
    Two->fCanGrow = TCanGrow::Yes;
    auto* High = AddTo<TSizedControl>(Two, "High");
    High->SetBounds(0, 0, 100, 1000);
    High->Drawn = 15000;
    // Low ends at 8000 + 1000 and has a gap of 1000, so it asks for 10000 only. What counts is the
    // lowest end after drawing, not which child was designed lowest.
    auto* Low = AddTo<TSizedControl>(Two, "Low");
    Low->SetBounds(0, 8000, 100, 1000);
    Low->Drawn = 1000;
    EXPECT_EQ(Two->GetProperty_dynHeight(), 24000); // High: 15000 + its gap of 9000
}

// The extra div appears only when a horizontal flow sits in an absolute parent; the last two cases
// each change one of these conditions. The narrow box gets a flow of 4096 pixels, while the wide
// one gets its own width: 2000000 thousandths of a millimetre / 25400 * 96 = 7559 pixels. Ids are
// written only when scripts are supported.
TEST_F(ContainerBases, HorizontalFlowInAnAbsoluteParentWritesAnInnerFlow) {
    struct Case {
        TLayout Parent, Own;
        std::int32_t Width;
        bool Script;
        std::vector<std::string> Lines;
    } Cases[] = {
        {TLayout::lAbsolute,
         TLayout::lHorzFlow,
         1000,
         true,
         {"<div  id=\"Doc_Box\"  style=\"",
          "<div  id=\"Doc_BoxFlow\"  style=\"position:relative;width:4096px;height:100%\">", "</div>", "</div>", ""}},
        {TLayout::lAbsolute,
         TLayout::lHorzFlow,
         2000000,
         false,
         {"<div  style=\"", "<div  style=\"position:relative;width:7559px;height:100%\">", "</div>", "</div>", ""}},
        {TLayout::lFlow, TLayout::lHorzFlow, 1000, true, {"<div  id=\"Doc_Box\"  style=\"", "</div>", ""}},
        {TLayout::lAbsolute, TLayout::lVertFlow, 1000, true, {"<div  id=\"Doc_Box\"  style=\"", "</div>", ""}},
    };
    for (const Case& C : Cases) {
        Doc->JavaScriptSupported = C.Script;
        auto* Outer = AddTo<TWebControlContainer>(Doc.get(), "Outer");
        Outer->fLayout = C.Parent;
        auto* Box = AddTo<TWebControlContainer>(Outer, "Box");
        Box->fLayout = C.Own;
        Box->SetBounds(0, 0, C.Width, 1000);
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        Box->Draw(Canvas);
        std::vector<std::string> Lines = Canvas.GetHTMLLines();
        ASSERT_EQ(Lines.size(), C.Lines.size()) << Canvas.Text();
        // Only the beginning of each line is compared, up to the length of the expected text. An
        // empty expected line therefore matches whatever stands there and merely counts as a line.
        // The size check above keeps the index in range.
        for (std::size_t i = 0; i < Lines.size(); ++i)
            EXPECT_EQ(Lines[i].substr(0, C.Lines[i].size()), C.Lines[i]) << Canvas.Text();
        Doc->ChildObjects->Clear();
    }
}

// The border of 500 comes off on both sides, giving 10000 - 1000 = 9000 high and 5000 - 1000 =
// 4000 wide. Without scripts the height starts from the drawn 30000 and becomes 29000.
TEST_F(ContainerBases, HtmlSizeIsTheDrawnSizeOnlyWithoutScripts) {
    auto* Box = AddTo<TWebControlContainer>(Doc.get(), "Box");
    Box->SetBounds(0, 0, 5000, 10000);
    Box->SetBorder(TBorderStyle::bsSingle, 500, clBlack, AllBorderSides);
    Box->fCanGrow = TCanGrow::Yes;
    auto* Child = AddTo<TSizedControl>(Box, "Child");
    Child->SetBounds(0, 0, 1000, 10000);
    Child->Drawn = 30000;
    EXPECT_EQ(Box->GetProperty_htmlHeight(), 9000);
    EXPECT_EQ(Box->GetProperty_htmlWidth(), 4000);
    Doc->JavaScriptSupported = false;
    EXPECT_EQ(Box->GetProperty_htmlHeight(), 29000);
}

// A break counts when its top lies after what is already printed and before that position plus the
// band's height of 50000. From 30000 the break at 30000 is used up and the one at 40000 is next.
// At -19999 the range ends at 30001 and takes in the first break; at -20000 it ends at 30000 and
// doesn't. With no break in range the extent is the full height and Hard is false.
TEST_F(ContainerBases, BandsStopAtTheFirstPageBreakWithinWhatRemains) {
    auto* Band = AddTo<TAbstractWebBand>(Doc.get(), "Detail");
    Band->SetBounds(0, 0, 10000, 50000);
    auto* Plain = AddTo<TWebControl>(Band, "Plain");
    Plain->SetBounds(0, 20000, 100, 100);
    auto* Off = AddTo<TTestPageBreak>(Band, "Off");
    Off->SetBounds(0, 25000, 100, 100);
    // This control lies above the first real break, so it would give an extent of 25000 if its
    // answer were not asked for.
    Off->BreakPage = false;
    auto* First = AddTo<TTestPageBreak>(Band, "First");
    First->SetBounds(0, 30000, 100, 100);
    auto* Second = AddTo<TTestPageBreak>(Band, "Second");
    Second->SetBounds(0, 40000, 100, 100);
    auto* Nested = AddTo<TWebControlContainer>(Band, "Nested");
    AddTo<TTestPageBreak>(Nested, "Inner")->SetBounds(0, 5000, 100, 100); // not a direct child
    struct Case {
        std::int32_t Printed, Extent;
        bool Hard;
    } Cases[] = {
        {0, 30000, true},        {10000, 30000, true},   {29999, 30000, true},
        {30000, 40000, true},    {39999, 40000, true},   {40000, 50000, false},
        {-19999, 30000, true},   {-20000, 50000, false}, {std::numeric_limits<std::int32_t>::min(), 50000, false},
        {cMaxInt, 50000, false},
    };
    for (const Case& C : Cases) {
        // Starts as the opposite of the expected value, so the call has to write it in both cases
        // and can't pass by leaving it alone.
        bool Hard = !C.Hard;
        EXPECT_EQ(Band->GetPrintExtent(C.Printed, Hard), C.Extent) << C.Printed;
        EXPECT_EQ(Hard, C.Hard) << C.Printed;
    }
}

TEST_F(ContainerBases, GroupBandsKeepTheirCountsAndOtherBandsReportNone) {
    // The bands only point at this field. It is declared outside the loop so that it outlives
    // every band made there.
    TCountField Count;
    Count.Value = 7;
    struct Case {
        std::int32_t Kind;
        bool WithField;
        std::int32_t DetailLine, Current, LastCount;
    } Cases[] = {
        {btGroupHeader0, true, 1, 7, 7},   // refreshed on the first detail line
        {btGroupHeader9, true, 2, 7, 40},  // kept on later lines
        {btGroupHeader0, false, 1, -1, 0}, // no count field: 0
        {btGroupFooter0, true, 1, 7, 40},  // footers are not refreshed
        {btGroupFooter9, false, 1, -1, 40},  {btDetail, true, 1, -1, -1}, {btPageHeader, true, 1, -1, -1},
        {btDocumentFooter, true, 1, -1, -1}, {-3, true, 1, -1, -1},
    };
    for (const Case& C : Cases) {
        auto* Band = AddTo<TAbstractWebBand>(Doc.get(), "Band");
        Band->Kind = C.Kind;
        Band->DBGroupCntField = C.WithField ? &Count : nullptr;
        Band->SetProperty_LastGroupCount(40);
        Band->SetProperty_LastDetailLineNo(3);
        Band->SetProperty_LastGroupLineNo(4);
        Doc->LineNos[btDetail] = C.DetailLine;
        // Bands outside the groups answer -1 for every count, so the expected last count also
        // tells which kind a case is.
        const bool Group = C.LastCount != -1;
        EXPECT_EQ(Band->IsGroupBand(), Group) << C.Kind;
        EXPECT_EQ(Band->GetProperty_CurrentGroupCount(), C.Current) << C.Kind;
        EXPECT_EQ(Band->GetProperty_LastGroupCount(), C.LastCount) << C.Kind;
        EXPECT_EQ(Band->GetProperty_LastDetailLineNo(), Group ? 3 : -1) << C.Kind;
        EXPECT_EQ(Band->GetProperty_LastGroupLineNo(), Group ? 4 : -1) << C.Kind;
        EXPECT_EQ(Band->fLastDetailLineNo, Group ? 3 : 0) << C.Kind; // writes ignored
        Doc->ChildObjects->Clear();
    }
}

TEST_F(ContainerBases, BandsFollowTheLayoutCursorAndTheColumns) {
    auto* Detail = AddTo<TAbstractWebBand>(Doc.get(), "Detail");
    Detail->SetBounds(100, 200, 9000, 3000);
    auto* Header = AddTo<TAbstractWebBand>(Doc.get(), "PageHeader");
    Header->Kind = btPageHeader;
    Header->SetBounds(0, 0, 9000, 2000);
    Header->fHorizontalPlacement = THorizontalPlacement::hpJustify;
    auto* Footer = AddTo<TAbstractWebBand>(Doc.get(), "GFooter1");
    Footer->Kind = btGroupFooter0 + 1;
    Footer->SetBounds(0, 0, 9000, 2000);
    Doc->SetBounds(0, 0, 20000, 30000);

    // The designed position of 100 and 200 no longer matters: the band takes its place from the
    // document's cursor, which has to be set before the position is read.
    Doc->CurrentLeft = 500;
    Doc->CurrentTop = 7000;
    EXPECT_EQ(Detail->GetProperty_dynLeft(), 500);
    EXPECT_EQ(Detail->GetProperty_dynTop(), 7000);
    Doc->CurrentTop = 9000; // not cached
    EXPECT_EQ(Detail->GetProperty_dynTop(), 9000);
    EXPECT_EQ(Detail->GetProperty_dynWidth(), 9000);
    EXPECT_EQ(Header->GetProperty_dynWidth(), 20000); // justified: the document's bounds
    EXPECT_EQ(Detail->GetProperty_dynHeight(), 3000);

    Doc->fColumnCount = 2;
    Doc->fColumnWidth = 6000;
    Doc->fColumnHeight = 4000;
    // The sizes were already read above and may be held, so both directions are reset after the
    // column values change.
    Doc->ResetHCoordinates();
    Doc->ResetVCoordinates();
    // With two columns the detail band takes the column's width and height, 6000 by 4000 in place
    // of 9000 by 3000. The group footer takes the width but keeps its own height, and the page
    // header still spans the document.
    EXPECT_EQ(Detail->GetProperty_dynWidth(), 6000);
    EXPECT_EQ(Footer->GetProperty_dynWidth(), 6000);
    EXPECT_EQ(Header->GetProperty_dynWidth(), 20000);
    EXPECT_EQ(Detail->GetProperty_dynHeight(), 4000);
    EXPECT_EQ(Footer->GetProperty_dynHeight(), 2000);
}

// A generator that records what it was asked and measures the document at a given height.
class TMeasuringGenerator : public TWebDocumentGenerator {
public:
    using TWebDocumentGenerator::TWebDocumentGenerator;
    // Total is the height the generator pretends to find, and Measured counts the measuring
    // passes, which shows whether a second read came from the cache.
    std::int32_t Total = 0, Measured = 0;
    std::vector<TRect> ClipsWhileRun;
    // The sub-document control gets the height through ppBandsTotalHeight and not through a return
    // value. The canvas is disabled here on purpose, so the test can see that the caller puts the
    // flag back after measuring.
    void ProcessAllBands(TWebDocumentGeneratorPass Pass, bool Rebind) override {
        EXPECT_EQ(Pass, TWebDocumentGeneratorPass::gpPreProcess1);
        EXPECT_TRUE(Rebind);
        ++Measured;
        if (Canvas)
            Canvas->Disabled = true;
        WebDocument->ppBandsTotalHeight = Total;
    }
    // Notes the clip rectangle in force at the time of drawing, since the caller removes it again
    // afterwards, and writes one line that can be found in the HTML.
    void Run(TWebCanvas& On) override {
        ClipsWhileRun.push_back(On.CurrentClipRect());
        On.WritelnString("<p>embedded</p>");
    }
};

// A PDF target that records nothing but its clip rectangles.
class TClipCanvas : public TWebCanvas {
public:
    TClipCanvas() : TWebCanvas(nullptr, nullptr) {}
    // Makes the drawing code take its PDF branch without a document or an output file behind it.
    bool IsPDF() const override { return true; }
};

class TFramedSubDocument : public TWebSubDocument {
    OMBREL_DECLARE_CLASS(TFramedSubDocument, TWebSubDocument)
public:
    // Reports the frame as drawn without writing anything, so drawing can be tested on a canvas
    // that can't produce a real PDF.
    bool RenderPDF(TWebCanvas&) override { return true; }
};
OMBREL_DEFINE_CLASS_INLINE(TFramedSubDocument)

TEST_F(ContainerBases, SubDocumentsTakeTheEmbeddedDocumentsHeight) {
    // The measured height plus the borders replaces the designed 10000 only in an allowed
    // direction. With a border of 500 on all sides 25000 becomes 26000, and with the left one
    // alone 5000 becomes 5500. A result of 5000 in a control that may only grow, or 25000 in one
    // that may only shrink, leaves 10000.
    struct Case {
        TCanGrow CanGrow;
        bool CanShrink;
        std::int32_t Total;
        THTMLBorderSides Sides;
        std::int32_t Expected, Measured;
    } Cases[] = {
        {TCanGrow::Yes, false, 25000, 0, 25000, 1},
        {TCanGrow::Yes, false, 25000, AllBorderSides, 26000, 1}, // left and right borders added
        {TCanGrow::Yes, false, 5000, 0, 10000, 1},
        {TCanGrow::No, true, 5000, BorderSideBit(THTMLBorderSide::bsLeft), 5500, 1},
        {TCanGrow::No, true, 25000, 0, 10000, 1},
        {TCanGrow::No, false, 25000, 0, 10000, 0}, // not measured at all
    };
    for (const Case& C : Cases) {
        TWebSubDocument Holder;
        Holder.SetBounds(0, 0, 8000, 10000);
        Holder.fCanGrow = C.CanGrow;
        Holder.fCanShrink = C.CanShrink;
        Holder.SetBorder(TBorderStyle::bsSingle, 500, clBlack, C.Sides);
        Holder.SubDocument = New<TWebDocument>();
        auto Generator = std::make_unique<TMeasuringGenerator>(Holder.SubDocument.get());
        // The generator is about to be moved into the embedded document, which then owns it. This
        // raw pointer stays good for as long as that document keeps the generator.
        TMeasuringGenerator* G = Generator.get();
        G->Total = C.Total;
        TClipCanvas Canvas;
        G->Canvas = &Canvas;
        Holder.SubDocument->fGenerator = std::move(Generator);
        EXPECT_EQ(Holder.GetProperty_Generator(), G);
        EXPECT_EQ(Holder.GetProperty_dynHeight(), C.Expected) << C.Total;
        EXPECT_EQ(Holder.GetProperty_dynHeight(), C.Expected) << C.Total; // cached
        EXPECT_EQ(G->Measured, C.Measured) << C.Total;
        EXPECT_FALSE(Canvas.Disabled); // the canvas's flag as it was
    }
    TWebSubDocument Empty;
    Empty.SetBounds(0, 0, 8000, 10000);
    Empty.fCanGrow = TCanGrow::Yes;
    EXPECT_EQ(Empty.GetProperty_Generator(), nullptr);
    EXPECT_EQ(Empty.GetProperty_dynHeight(), 10000);
    EXPECT_EQ(Empty.CtrlStyles, 0x27D);
}

TEST_F(ContainerBases, SubDocumentsDrawTheEmbeddedDocumentInsideTheirFrame) {
    auto* Holder = AddTo<TFramedSubDocument>(Doc.get(), "Sub");
    Holder->SetBounds(1000, 2000, 3000, 4000);
    // A child of the control itself. The exact line counts below show that it is never written,
    // with or without an embedded document.
    AddTo<TWebControl>(Holder, "NotDrawn");
    {
        THTMLCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument();
        Holder->Draw(Canvas); // no sub-document: the frame alone
        const std::vector<std::string> Lines = Canvas.GetHTMLLines();
        // The frame's opening tag, its closing tag and the rest after the last line break.
        ASSERT_EQ(Lines.size(), 3u) << Canvas.Text();
        EXPECT_EQ(Lines[0].rfind("<div  id=\"Doc_Sub\"", 0), 0u);
        EXPECT_EQ(Lines[1], "</div>");
    }
    Holder->SubDocument = New<TWebDocument>();
    auto Generator = std::make_unique<TMeasuringGenerator>(Holder->SubDocument.get());
    TMeasuringGenerator* G = Generator.get();
    Holder->SubDocument->fGenerator = std::move(Generator);
    THTMLCanvas Html(nullptr, Doc.get());
    Html.OpenDocument();
    Holder->Draw(Html);
    const std::vector<std::string> Lines = Html.GetHTMLLines();
    ASSERT_EQ(Lines.size(), 4u) << Html.Text();
    EXPECT_EQ(Lines[1], "<p>embedded</p>");
    EXPECT_EQ(Lines[2], "</div>");

    TClipCanvas Pdf;
    // The outer rectangle is there to be found again after drawing, which shows that the control
    // removes only the clip it pushed.
    Pdf.PushClipRect(TRect{0, 0, 50000, 50000});
    Holder->Draw(Pdf);
    // The first entry comes from the HTML drawing above, the second from this one. The clip is the
    // control's frame as edges: 1000 + 3000 = 4000 on the right and 2000 + 4000 = 6000 at the
    // bottom.
    ASSERT_EQ(G->ClipsWhileRun.size(), 2u);
    EXPECT_EQ(G->ClipsWhileRun[1], (TRect{1000, 2000, 4000, 6000}));
    EXPECT_EQ(Pdf.CurrentClipRect(), (TRect{0, 0, 50000, 50000})); // popped again

    // A handler that declines printing leaves the embedded document out.
    Holder->OnBeforePrint.Code = [](TObject*, TWebControl&, TWebCanvas&, bool& Print) { Print = false; };
    Holder->Draw(Pdf);
    EXPECT_EQ(G->ClipsWhileRun.size(), 2u);
}

TEST_F(ContainerBases, ClonesCopyTheLayoutBandValuesAndLinkFields) {
    auto* Band = AddTo<TAbstractWebBand>(Doc.get(), "GHeader2");
    // Group headers are numbered downwards from btGroupHeader0, while footers go upwards. The kind
    // must be set before the last group line number below, because bands that are not group bands
    // ignore that write.
    Band->Kind = btGroupHeader0 - 2;
    Band->GroupID = "G";
    Band->SortOrder = "DESC";
    Band->GroupKeepTogether = TGroupKeepTogether::gktWholeGroup;
    Band->DataSource = "Parts";
    Band->fKeepTogether = 0;
    Band->fRepeatBand = 1;
    Band->fForceNewPage = TBandPageBreak::pbAfter;
    Band->fNewRowOrColumn = TNewRowColumnType::rcBefore;
    Band->SetProperty_LastGroupLineNo(6);
    Band->fLayout = TLayout::lVertFlow;
    auto* Sub = AddTo<TWebSubDocument>(Band, "Sub");
    Sub->fLinkChildField = "OrderID";
    Sub->fLinkMasterField = "ID";

    TOwned<TWebDocument> Clone = New<TWebDocument>();
    Clone->InitFromTemplate(*Doc);
    // The cast also checks that the clone has a control of the band's own class and not just a
    // plain control with the same name.
    auto* B = dynamic_cast<TAbstractWebBand*>(Clone->ControlByName("GHeader2"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Kind, btGroupHeader0 - 2);
    EXPECT_EQ(B->GroupID, "G");
    EXPECT_EQ(B->SortOrder, "DESC");
    EXPECT_EQ(B->GroupKeepTogether, TGroupKeepTogether::gktWholeGroup);
    EXPECT_EQ(B->DataSource, "Parts");
    EXPECT_EQ(B->fKeepTogether, 0);
    EXPECT_EQ(B->fRepeatBand, 1);
    EXPECT_EQ(B->fForceNewPage, TBandPageBreak::pbAfter);
    EXPECT_EQ(B->fNewRowOrColumn, TNewRowColumnType::rcBefore);
    EXPECT_EQ(B->GetProperty_LastGroupLineNo(), 6);
    EXPECT_EQ(B->GetProperty_Layout(), TLayout::lVertFlow);
    auto* S = dynamic_cast<TWebSubDocument*>(B->ControlByName("Sub"));
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->fLinkChildField, "OrderID");
    EXPECT_EQ(S->fLinkMasterField, "ID");
    // The template's control had no embedded document, and cloning makes none of its own: only the
    // link fields come across.
    EXPECT_EQ(S->SubDocument, nullptr);
}

} // namespace
} // namespace ombrel
