// Bands: how they flow ("float:left;" and "clear:both;") over the content layout, the view mode,
// columns and the band kind, in the rule and in their HTML; bands hidden by "CE=true"; the hidden
// fields of the editable view; their size and position styles; the buttons of their bar; and
// their printed rectangle.
#include "DataHandlersFixture.h"
#include "DocumentsTesting.h"
#include "TestRequest.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/PDFCanvas.h>
#include "documents/WebBands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// BandFlow is called with five plain values, so the rule is checked without a document or a band.
// In these rows the detail band floats when several columns run horizontally or when the flow
// layout is shown in a continuous view. It clears only in the first of those columns, which begins
// a new row. The other bands clear instead of floating.
TEST(BandFlow, FloatAndClearAsATable) {
    using L = TContentLayout;
    using V = TPageViewMode;
    struct Case {
        L Layout;
        V View;
        // FirstColumn matters only together with MultiColumn and Detail: the third row has it set
        // for a single column and expects neither float nor clear.
        bool MultiColumn, Detail, FirstColumn;
        bool Float, Clear;
    } Cases[] = {
        {L::clHorizontal, V::vmSingle, true, true, true, true, true},
        {L::clHorizontal, V::vmSingle, true, true, false, true, false},
        {L::clHorizontalFixed, V::vmContinuous, false, true, true, false, false},
        {L::clHorizontal, V::vmSingle, false, false, false, false, true},
        {L::clHorizontalFixed, V::vmSingle, true, false, false, false, true},
        {L::clVertical, V::vmContinuous, true, true, true, false, false},
        {L::clVertical, V::vmSingle, true, false, false, false, true},
        {L::clVerticalFixed, V::vmSingle, false, false, false, false, false},
        {L::clFlow, V::vmSingle, true, true, true, false, false},
        {L::clFlow, V::vmSingle, false, false, false, false, false},
        {L::clFlow, V::vmContinuous, false, true, true, true, false},
        {L::clFlow, V::vmContinuousEditable, false, true, false, true, false},
        {L::clFlow, V::vmContinuousEditable, false, false, false, false, true},
        {static_cast<L>(9), V::vmContinuous, true, false, true, false, false},
    };
    // The last row casts 9 to the layout type, a value outside the layouts named in the table. It
    // expects no float and no clear, although a non-detail band in a multi-column document clears
    // under the horizontal and vertical layouts above.
    for (const Case& C : Cases) {
        const TBandFlow F = BandFlow(C.Layout, C.View, C.MultiColumn, C.Detail, C.FirstColumn);
        // EXPECT lets the loop run on after a failure, so the title has to identify the row by its
        // inputs.
        const auto Title = ::testing::Message()
                           << "layout " << int(C.Layout) << " view " << int(C.View) << " multi " << C.MultiColumn
                           << " detail " << C.Detail << " first " << C.FirstColumn;
        EXPECT_EQ(F.Float, C.Float) << Title;
        EXPECT_EQ(F.Clear, C.Clear) << Title;
    }
}

// A field of the band's record set whose kind, value and download address the test sets.
class TBandTestField : public TAnyDBField {
public:
    // The kind makes at most one of the Is... questions below answer true; kText makes all of them
    // answer false, which leaves the field as plain text.
    enum TKind { kText, kNumber, kDate, kTime, kStamp, kBlob };
    TBandTestField(const char* AName, TKind AKind, std::string AValue, double ADays = 0)
        : Kind(AKind), Value(std::move(AValue)), Days(ADays) {
        // Name belongs to a base class, so it cannot stand in the initializer list and is assigned
        // here.
        Name = AName;
    }
    TKind Kind;
    std::string Value;
    // Whole days plus a fraction for the time of day: 45000.5 is noon on 2023-03-15.
    double Days;
    std::string GetProperty_AsString() const override { return Value; }
    TDateTime GetProperty_AsDateTime() const override { return Days; }
    // Returns the same unrounded value as GetProperty_AsDateTime, time of day included. A date
    // field without a time in the HTML therefore shows that the band left it out, not that the
    // field did.
    TDateTime GetProperty_AsDate() const override { return Days; }
    bool IsNumeric() const override { return Kind == kNumber; }
    bool IsBlob() const override { return Kind == kBlob; }
    bool IsTimeStamp() const override { return Kind == kStamp; }
    bool IsTime() const override { return Kind == kTime; }
    bool IsDate() const override { return Kind == kDate; }
    // The connector's address: escaped for XHTML and percent-encoded when asked for that form.
    std::string AsURL(const TDBFieldInfo& Description, bool, bool XHTMLCompatible) const override {
        // Both forms carry the key a"<b percent-encoded as a%22%3Cb and differ only in the
        // ampersands. The escaped form must reach the HTML as it is: escaping it again would turn
        // &amp; into &amp;amp; and break the expected lines of the hidden fields.
        return XHTMLCompatible ? "?cls=Blob&amp;cn=" + Description.SysName + "&amp;kv=a%22%3Cb"
                               : "?cls=Blob&cn=" + Description.SysName + "&kv=a%22%3Cb";
    }
};

class TBandTestRecordset : public TAnyDBRecordset {
public:
    TBandTestRecordset() : TAnyDBRecordset(nullptr, false, "Parts", "", nullptr) {}
    void Add(TAnyDBField* Field) {
        // The field gets its back pointer before it joins the list. Callers pass a newly allocated
        // field and do not delete it afterwards.
        Field->Recordset = this;
        AddField(Field);
    }
};

// Each test starts with one document and four bands of different kinds, all 100 by 20 pixels. The
// band pointers do not own their bands; they refer to children of Doc and must not be used after
// it is gone.
struct Bands : DataHandlers {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    Band *Header = nullptr, *Detail = nullptr, *Editable = nullptr, *Footer = nullptr;

    void SetUp() override {
        DataHandlers::SetUp();
        // The instance name becomes the prefix of the element ids, so PageHeader is written as
        // F_PageHeader.
        Doc->Name = Doc->fInstanceName = "F";
        Doc->fDataSource = "Parts";
        Header = AddBand("PageHeader", btPageHeader);
        Detail = AddBand("Detail", btDetail);
        Editable = AddBand("DetailEditable", btDetailEditable);
        Footer = AddBand("DocumentFooter", btDocumentFooter);
    }
    Band* AddBand(const char* Name, std::int32_t Kind) {
        // The owning handle gives up the band here and CreateAsChild attaches it to the document,
        // which is why no test deletes a band.
        Band* B = New<Band>().release();
        B->CreateAsChild(Doc.get(), Name);
        B->Kind = Kind;
        B->SetBounds(0, 0, Pixel(100), Pixel(20));
        return B;
    }
    // RenderHTML with false writes the opening half of the band and with true the closing half. A
    // new canvas for each call keeps the text to this one band, so a test can render the same band
    // repeatedly.
    std::string Opening(Band& B) {
        THTMLCanvas Canvas(nullptr, Doc.get());
        EXPECT_TRUE(B.RenderHTML(Canvas, false));
        return Canvas.Text();
    }
    // The style of the outer div the band opens with ("" without one).
    std::string OuterStyle(Band& B) {
        const std::string Html = Opening(B);
        // Hidden input fields may come before the band, so the search goes to the first div
        // instead of assuming the text starts with it. The band must have written a div, or substr
        // would throw.
        const std::size_t Start = Html.find("<div");
        const std::size_t End = Html.find('>', Start);
        const std::string Tag = Html.substr(Start, End - Start);
        const std::size_t Style = Tag.find("style=\"");
        // The tag is cut before its '>', so its last character is the quote closing the style,
        // which must be the last attribute. For <div style="clear:both;" the style starts at 5 and
        // the tag has 24 characters: skipping 7 for style=" and taking 24 - 5 - 8 = 11 gives
        // clear:both;.
        return Style == std::string::npos ? "" : Tag.substr(Style + 7, Tag.size() - Style - 8);
    }
    // Slot 0 takes ownership of the record set and drops the one it held before; passing null
    // empties the slot.
    void AddRecords(TBandTestRecordset* Records) { Doc->BandRecordSets[0].reset(Records); }
};

// The rule of BandFlow is followed here into the HTML, with its inputs taken from the state of the
// document: a column count above 1 makes it multi-column, and CurrentColumn 1 is the first column.
// With three horizontal columns the detail band clears and floats in column 1, then only floats in
// columns 2 and 3, which puts them beside it.
TEST_F(Bands, OuterDivFloatsAndClearsAsATableOverLayoutViewModeAndColumn) {
    using L = TContentLayout;
    using V = TPageViewMode;
    struct Case {
        L Layout;
        V View;
        std::int32_t Columns, Column;
        bool DetailBand;
        const char* Style;
    } Cases[] = {
        {L::clHorizontal, V::vmSingle, 3, 1, true, "float:left;clear:both;"},
        {L::clHorizontal, V::vmSingle, 3, 2, true, "float:left;"},
        {L::clHorizontalFixed, V::vmSingle, 3, 3, true, "float:left;"},
        {L::clHorizontal, V::vmSingle, 1, 1, true, ""},
        {L::clHorizontal, V::vmContinuous, 1, 1, false, "clear:both;"},
        {L::clHorizontalFixed, V::vmSingle, 3, 2, false, "clear:both;"},
        {L::clVertical, V::vmSingle, 3, 1, true, ""},
        {L::clVertical, V::vmContinuous, 3, 2, false, "clear:both;"},
        {L::clVerticalFixed, V::vmSingle, 1, 1, false, ""},
        {L::clFlow, V::vmSingle, 3, 1, true, ""},
        {L::clFlow, V::vmSingle, 1, 1, false, ""},
        {L::clFlow, V::vmContinuous, 1, 1, true, "float:left;"},
        {L::clFlow, V::vmContinuous, 1, 1, false, "clear:both;"},
        {L::clFlow, V::vmContinuousEditable, 1, 1, false, "clear:both;"},
    };
    // All four document settings are written for each row, so nothing carries over from the row
    // before.
    for (const Case& C : Cases) {
        Doc->fContentLayout = C.Layout;
        Doc->fViewMode = C.View;
        Doc->fColumnCount = C.Columns;
        Doc->CurrentColumn = C.Column;
        const auto Title = ::testing::Message() << "layout " << int(C.Layout) << " view " << int(C.View) << " columns "
                                                << C.Columns << " column " << C.Column << " detail " << C.DetailBand;
        // The page header stands for the bands that are not details.
        EXPECT_EQ(OuterStyle(C.DetailBand ? *Detail : *Header), C.Style) << Title;
    }
}

TEST_F(Bands, OpenAndCloseTheirDivsWithAnInnerFlowForHorizontalFlow) {
    Header->EditDesign().fHint = "a \"hint\"";
    const std::string Plain = Opening(*Header);
    // rfind with position 0 tests only the start of the text, so nothing may come before the outer
    // div. The layout and view of the document are left at their defaults here, and the header
    // clears under them.
    EXPECT_EQ(Plain.rfind("<div style=\"clear:both;\"><div  id=\"F_PageHeader\" ", 0), 0u) << Plain;
    EXPECT_EQ(Plain.find("Flow"), std::string::npos) << Plain;
    EXPECT_EQ(Plain.find("left:"), std::string::npos) << "bands are never placed by coordinates: " << Plain;
    EXPECT_NE(Plain.find("position:relative;margin:0px;padding:0px;"), std::string::npos) << Plain;

    Header->SetProperty_Layout(TLayout::lHorzFlow);
    const std::string Flow = Opening(*Header);
    EXPECT_NE(Flow.find("<div  id=\"F_PageHeaderFlow\"  style=\"position:relative;width:4096px;height:100%\">"),
              std::string::npos)
        << "a band 100 pixels wide flows in a div 4096 pixels wide: " << Flow;
    // 4096 is a minimum and not a fixed width: a band of 5000 pixels gets a flow div of its own
    // width, so the div never becomes narrower than this band.
    Header->fWidth = Pixel(5000);
    EXPECT_NE(Opening(*Header).find("width:5000px;height:100%"), std::string::npos);

    for (TLayout Layout : {TLayout::lAbsolute, TLayout::lHorzFlow}) {
        Header->SetProperty_Layout(Layout);
        THTMLCanvas Closing(nullptr, Doc.get());
        EXPECT_TRUE(Header->RenderHTML(Closing, true));
        // Closing must mirror opening. A horizontal flow band has opened three divs and closes its
        // inner one first, on a line of its own; otherwise only the two divs of the band are
        // closed.
        EXPECT_EQ(Closing.Text(), Layout == TLayout::lHorzFlow ? "</div>\r\n</div></div>\r\n" : "</div></div>\r\n");
    }
}

// The name and the value match in either case, but the value must be exactly "true": 1, a trailing
// zero byte (%00) and escaped markup hide nothing.
TEST_F(Bands, CeTrueHidesEveryBandButTheDetail) {
    struct Case {
        const char* Query;
        bool Hides;
    } Cases[] = {
        {"CE=true", true},     {"ce=TRUE", true}, {"CE=True&x=1", true}, {"CE=1", false},
        {"CE=true%00", false}, {"CE=", false},    {"", false},           {"CE=%3Cscript%3E", false},
    };
    // The vertical layout adds no float or clear to these bands, so the outer style shows nothing
    // except whether the band is hidden.
    Doc->fContentLayout = TContentLayout::clVertical;
    for (const Case& C : Cases) {
        // The request lives for one pass of the loop while the document keeps only a pointer to
        // its server. Each pass therefore sets the pointer again, and it is cleared after the loop
        // before a band is measured.
        TRequest R(C.Query);
        Doc->HttpServer = R.Server.get();
        for (Band* B : {Header, Editable, Footer, Detail}) {
            const bool Hidden = C.Hides && B != Detail;
            // The dynamic height is kept once computed. Resetting it makes the band work it out
            // again under the request of this row.
            B->fdynHeight = cNotComputed;
            EXPECT_EQ(B->GetProperty_Height(), Hidden ? 0 : Pixel(20)) << C.Query << " " << B->Name;
            EXPECT_EQ(B->GetProperty_dynHeight(), Hidden ? 0 : Pixel(20)) << C.Query << " " << B->Name;
            // The editable detail band has its full height without CE=true, yet its div is hidden
            // in the view used here. Height and visibility are therefore expected separately.
            const bool ShownAtAll = B != Editable && !Hidden;
            EXPECT_EQ(OuterStyle(*B), ShownAtAll ? "" : "display:none;") << C.Query << " " << B->Name;
        }
    }
    Doc->HttpServer = nullptr;
    EXPECT_EQ(Header->GetProperty_Height(), Pixel(20)) << "without a request nothing is hidden";
    Header->fHeight = 0;
    EXPECT_EQ(OuterStyle(*Header), "display:none;") << "a band of no height is hidden";
}

// One field of each kind shows how its value is written. A time stamp gives date and time, a date
// ends after the T, and a time has no date in front. Values are escaped for an attribute in double
// quotes, so the apostrophes in NOTES stay as they are.
TEST_F(Bands, TheEditableViewWritesTheRecordAsHiddenFields) {
    auto* Records = new TBandTestRecordset;
    Records->Add(new TBandTestField("NOTES", TBandTestField::kText, "<b>\"x\" & 'y'</b>"));
    Records->Add(new TBandTestField("NUM", TBandTestField::kNumber, ""));
    Records->Add(new TBandTestField("PART_ID", TBandTestField::kNumber, "7"));
    Records->Add(new TBandTestField("STAMP", TBandTestField::kStamp, "", 45000.5));
    Records->Add(new TBandTestField("DAY", TBandTestField::kDate, "", 45000.5));
    Records->Add(new TBandTestField("AT", TBandTestField::kTime, "", 45000.5));
    // A billion days lies millions of years ahead, beyond a four-digit year. The field is still
    // written, with an empty value.
    Records->Add(new TBandTestField("FAR", TBandTestField::kStamp, "", 1e9));
    Records->Add(new TBandTestField("DOC", TBandTestField::kBlob, "bytes"));
    Records->Add(new TBandTestField("PHOTO", TBandTestField::kBlob, "bytes"));
    // EXTRA is a blob like DOC and PHOTO, but its escaped value is expected where those two give
    // their download address.
    Records->Add(new TBandTestField("EXTRA", TBandTestField::kBlob, "<raw>"));
    AddRecords(Records);
    Doc->fViewMode = TPageViewMode::vmContinuousEditable;
    Doc->fContentLayout = TContentLayout::clVertical;

    THTMLCanvas Canvas(nullptr, Doc.get());
    EXPECT_TRUE(Detail->RenderHTML(Canvas, false));
    const std::vector<std::string> Lines = Canvas.GetHTMLLines();
    const std::vector<std::string> Expected = {
        "<input  id=\"F_DetailNOTES\"  type=\"hidden\" value=\"&lt;b&gt;&quot;x&quot; &amp; 'y'&lt;/b&gt;\"/>",
        "<input  id=\"F_DetailNUM\"  type=\"hidden\" value=\"0\"/>",
        "<input  id=\"F_DetailPART_ID\"  type=\"hidden\" value=\"7\"/>",
        "<input  id=\"F_DetailSTAMP\"  type=\"hidden\" value=\"2023-03-15T12:00:00.000Z\"/>",
        "<input  id=\"F_DetailDAY\"  type=\"hidden\" value=\"2023-03-15T\"/>",
        "<input  id=\"F_DetailAT\"  type=\"hidden\" value=\"12:00:00.000Z\"/>",
        "<input  id=\"F_DetailFAR\"  type=\"hidden\" value=\"\"/>",
        "<input  id=\"F_DetailDOC\"  type=\"hidden\" value=\"?cls=Blob&amp;cn=DOC&amp;kv=a%22%3Cb\"/>",
        "<input  id=\"F_DetailPHOTO\"  type=\"hidden\" value=\"?cls=Blob&amp;cn=PHOTO&amp;kv=a%22%3Cb\"/>",
        "<input  id=\"F_DetailEXTRA\"  type=\"hidden\" value=\"&lt;raw&gt;\"/>",
    };
    // An assertion that stops the test is needed: the range and the index below would run past the
    // end of a shorter list.
    ASSERT_GT(Lines.size(), Expected.size());
    EXPECT_EQ(std::vector<std::string>(Lines.begin(), Lines.begin() + std::ptrdiff_t(Expected.size())), Expected);
    EXPECT_EQ(Lines[Expected.size()].rfind("<div><div  id=\"F_Detail\" ", 0), 0u) << "the band follows its fields";
}

// The first row meets every condition for the hidden fields, and each later row changes just one
// of them. A failing row therefore points to the condition that was not respected.
TEST_F(Bands, HiddenFieldsOnlyForTheShownEditableDetailOfAScriptedDocumentWithData) {
    struct Case {
        const char* Title;
        TPageViewMode View;
        bool Scripts, DataSource, Records, EndOfDocument, DetailBand;
        bool Fields;
        const char* Style;
    } Cases[] = {
        {"editable detail", TPageViewMode::vmContinuousEditable, true, true, true, false, true, true, ""},
        {"the extra empty row", TPageViewMode::vmContinuousEditable, true, true, true, true, true, false,
         "display:none;"},
        {"continuous view", TPageViewMode::vmContinuous, true, true, true, false, true, false, ""},
        {"single view", TPageViewMode::vmSingle, true, true, true, false, true, false, ""},
        {"no scripts", TPageViewMode::vmContinuousEditable, false, true, true, false, true, false, ""},
        {"no data source", TPageViewMode::vmContinuousEditable, true, false, true, false, true, false, ""},
        {"no record set", TPageViewMode::vmContinuousEditable, true, true, false, false, true, false, ""},
        {"header band", TPageViewMode::vmContinuousEditable, true, true, true, false, false, false, ""},
    };
    Doc->fContentLayout = TContentLayout::clVertical;
    for (const Case& C : Cases) {
        Doc->fViewMode = C.View;
        Doc->JavaScriptSupported = C.Scripts;
        Doc->fDataSource = C.DataSource ? "Parts" : "";
        auto* Records = new TBandTestRecordset;
        Records->Add(new TBandTestField("NOTES", TBandTestField::kText, "n"));
        AddRecords(C.Records ? Records : nullptr);
        // The document owns only a record set it was given, so a row that runs without one has to
        // delete it here.
        if (!C.Records)
            delete Records;
        Band& B = C.DetailBand ? *Detail : *Header;
        // The flag is kept by the band and not by the document, so it is set on whichever band the
        // row renders.
        B.EndOfDocument = C.EndOfDocument;
        EXPECT_EQ(Opening(B).find("<input") != std::string::npos, C.Fields) << C.Title;
        EXPECT_EQ(OuterStyle(B), C.Style) << C.Title;
    }
}

// Bands other than the details take the column count times the column width, here 3 x 100 = 300
// pixels, in place of their own width. Both detail kinds keep their 100 pixels, as they are
// repeated per column.
TEST_F(Bands, MultiColumnBandsSpanAllColumnsAndCentredBandsCentre) {
    EXPECT_EQ(Header->GetCtrlHTMLSizeStyle(), "width:100px;height:20px;");
    Doc->fColumnCount = 3;
    Doc->fColumnWidth = Pixel(100);
    EXPECT_EQ(Header->GetCtrlHTMLSizeStyle(), "width:300px;height:20px;");
    EXPECT_EQ(Footer->GetCtrlHTMLSizeStyle(), "width:300px;height:20px;");
    EXPECT_EQ(Detail->GetCtrlHTMLSizeStyle(), "width:100px;height:20px;") << "the detail band is one column";
    EXPECT_EQ(Editable->GetCtrlHTMLSizeStyle(), "width:100px;height:20px;");
    Doc->fColumnCount = 2000000;
    const std::string Huge = Header->GetCtrlHTMLSizeStyle();
    // The words width, height and px contain no hyphen, so a minus sign could come only from a
    // product that wrapped to a negative number.
    EXPECT_EQ(Huge.find('-'), std::string::npos) << "many columns stay within the coordinate range: " << Huge;

    EXPECT_EQ(Header->GetCtrlHTMLPostionStyle(), "position:relative;margin:0px;padding:0px;");
    Header->fHorizontalPlacement = THorizontalPlacement::hpCentre;
    EXPECT_EQ(Header->GetCtrlHTMLPostionStyle(), "position:relative;margin:0 auto;padding:0px;");
    Header->SetBounds(Pixel(40), Pixel(30), Pixel(100), Pixel(20));
    // The band now lies at 40, 30, but its position still stays out of the style, since bands
    // follow one another in the flow of the page.
    EXPECT_EQ(Header->GetCtrlHTMLCoordinateStyle(), "");
}

// The bar is described by name:value parts separated by semicolons. Its buttons count only
// together with visible:true; names and the word true match in either case, and the button list is
// returned as written. A Buttons part without a value gives no buttons.
TEST_F(Bands, VisibleNavigationButtonsAsATable) {
    struct Case {
        const char* Style;
        const char* Buttons;
    } Cases[] = {
        {"", ""},
        {"Buttons:FirstRecord,LastPage", ""},
        {"visible:true;Buttons:FirstRecord,LastPage", "FirstRecord,LastPage"},
        {"VISIBLE:TRUE;buttons:RecordCount", "RecordCount"},
        {"visible:false;Buttons:RecordCount", ""},
        {"visible:true", ""},
        {"visible:true;Buttons", ""},
    };
    for (const Case& C : Cases) {
        Header->NavigationBar = C.Style;
        EXPECT_EQ(Header->GetVisibleNavigationButtons(), C.Buttons) << C.Style;
    }
    // The document counts its records exactly when its header bar shows the count.
    Doc->fPageSize = 10;
    // The slot in Bands makes this the document header; the kind of the band itself stays page
    // header.
    Doc->Bands[btDocumentHeader] = Header;
    Header->NavigationBar = "visible:true;Buttons:FirstRecord,RecordCount";
    EXPECT_TRUE(Doc->CountRecordsExactly());
    Header->NavigationBar = "Buttons:FirstRecord,RecordCount";
    EXPECT_FALSE(Doc->CountRecordsExactly());
    Doc->Bands[btDocumentHeader] = nullptr;
}

TEST_F(Bands, TheTemplateCopyKeepsTheBandsKindLayoutAndBar) {
    // The copy starts as a detail band, so finding the footer's kind on it proves that
    // InitFromTemplate replaced it.
    Band* Copy = AddBand("Copy", btDetail);
    Footer->NavigationBar = "visible:true;Buttons:NextRecord";
    Footer->SetProperty_Layout(TLayout::lHorzFlow);
    Footer->DataSource = "Parts";
    Copy->InitFromTemplate(*Footer);
    EXPECT_EQ(Copy->NavigationBar, Footer->NavigationBar);
    EXPECT_EQ(Copy->Kind, btDocumentFooter);
    EXPECT_EQ(Copy->GetProperty_Layout(), TLayout::lHorzFlow);
    EXPECT_EQ(Copy->DataSource, "Parts");
}

TEST_F(Bands, PrintAFilledRectangleAtTheirPlaceUnlessHiddenOrFlat) {
    TDevicePDFCanvas Canvas{nullptr, nullptr};
    // Lengths are thousandths of a millimetre: the page is 210 by 297 mm, and the detail band is a
    // 10 mm square starting 2 mm from the left and top.
    Canvas.OpenDocument(0, 0, 210000, 297000);
    Doc->CurrentLeft = 2000;
    Doc->CurrentTop = 2000;
    Detail->SetBounds(0, 0, 10000, 10000);
    // Red is the lowest byte of a control's colour but the third byte of a rendered pixel. The
    // checks below therefore shift by 16 to read it.
    Detail->fColor = 0x0000FF; // red
    Detail->SetBorder(TBorderStyle::bsSingle, 500, 0, AllBorderSides);
    EXPECT_TRUE(Detail->RenderPDF(Canvas));
    Header->fHeight = 0;
    EXPECT_FALSE(Header->RenderPDF(Canvas)) << "a band of no height prints nothing";
    Footer->fVisible = 0;
    EXPECT_FALSE(Footer->RenderPDF(Canvas));
    THTMLCanvas Html(nullptr, Doc.get());
    EXPECT_FALSE(Editable->RenderPDF(Html));
    TRequest R("CE=true");
    // The server is attached only once the detail band has been printed, and is detached again
    // because the document outlives this local request.
    Doc->HttpServer = R.Server.get();
    EXPECT_FALSE(Editable->RenderPDF(Canvas)) << "a band hidden by the request prints nothing";
    Doc->HttpServer = nullptr;
    // The document must be closed before its output is rendered.
    Canvas.CloseDocument();
    const canvas::TBitmap32 Page = documents::testing::RenderPage(Canvas.Output(), 144);
    ASSERT_GT(Page.Width(), 0);
    // 144 dpi: 2 mm is about 11 pixels, 12 mm about 68.
    const canvas::TPixel Inside = Page.Pixel(40, 40), Outside = Page.Pixel(90, 90);
    EXPECT_GT((Inside >> 16) & 0xFF, 200u) << std::hex << Inside;
    EXPECT_LT(Inside & 0xFF, 80u) << std::hex << Inside;
    // The lowest byte is blue, which is high in white and low in red, so this one byte tells the
    // paper from the band.
    EXPECT_GT(Outside & 0xFF, 200u) << "white outside the band " << std::hex << Outside;
}

} // namespace
} // namespace ombrel
