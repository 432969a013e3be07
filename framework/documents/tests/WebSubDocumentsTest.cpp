// Repeaters built from their template (names, the form, band and inner container they make,
// controls found through the form, the empty repeater's hidden divs, the events), sub-form
// document names, widgets sized by their content and sub-report frames printed into PDF.
#include "DocumentsTesting.h"
#include "TestRequest.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/PDFCanvas.h>
#include "handlers/PageServer.h"
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/WebLabels.h>
#include "documents/WebSubDocuments.h"
#include "controls/WebWidgets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

// The fixture holds a document D and a repeater template that stands outside it. Tests may alter
// the template first and then call Clone, which makes the copy they examine; changes made to the
// template after that do not belong to the copy's creation.
struct SubDocuments : ::testing::Test {
    TOwned<TWebDocument> Doc = New<TWebDocument>();
    TOwned<Repeater> Template = New<Repeater>();
    void SetUp() override {
        Doc->Name = "D";
        Doc->fInstanceName = "D";
        Template->Name = "R1";
        Template->SetBounds(Pixel(10), Pixel(20), Pixel(300), Pixel(40));
        Template->fLayout = TLayout::lHorzFlow;
        Template->DataSource = "Parts";
        Template->SQLFilter = "QTY > 2";
        Template->MaxRepeats = 5;
        Add<TextLabel>("Caption", Template.get());
        // The fields differ in kind: PRICE names a column, while the text beginning with an equals
        // sign further down is a calculation. The clone is expected to tell them apart.
        Add<TextLabel>("Price", Template.get()).EditDesign().fDataField = "PRICE";
        auto& Box = Add<Container>("Box", Template.get());
        Add<TextLabel>("Total", &Box).EditDesign().fDataField = "=[PRICE]*2";
        // The control id differs from the name Box on purpose, so a lookup by id cannot succeed by
        // matching the name.
        Box.EditDesign().FControlID = "TotalBox";
    }
    template <class T>
    static T& Add(const char* Name, TWebControl* Parent) {
        T* C = New<T>().release();
        C->CreateAsChild(Parent, Name);
        C->SetBounds(0, 0, Pixel(100), Pixel(20));
        return *C;
    }
    // The repeater of the request's document, cloned from the template.
    Repeater& Clone() {
        auto* R = New<Repeater>().release();
        // The clone receives its parent and name before the template is applied. The parts
        // expected afterwards carry both names, as in D_R1_Subform.
        R->CreateAsChild(Doc.get(), Template->Name);
        R->InitFromTemplate(*Template);
        return *R;
    }
};

// The chain to keep in mind runs from the repeater to its sub-form, then the form, the repeater
// band, the inner container and finally the cloned children. The checks follow it downwards, with
// assertions wherever the next step would use a missing object.
TEST_F(SubDocuments, ARepeaterMovesItsContentIntoTheDetailBandOfItsForm) {
    Repeater& R = Clone();
    EXPECT_EQ(R.DataSource, "Parts");
    EXPECT_EQ(R.SQLFilter, "QTY > 2");
    EXPECT_EQ(R.MaxRepeats, 5);

    // The repeater keeps only the sub-form, which owns the form.
    ASSERT_EQ(R.ChildObjects->Count(), 1);
    ASSERT_EQ(R.ChildObjects->GetItems(0), R.FSubform);
    EXPECT_EQ(R.FSubform->Name, "D_R1_Subform");
    EXPECT_EQ(R.FSubform->fCanGrow, TCanGrow::Yes);
    ASSERT_NE(R.FForm, nullptr);
    EXPECT_EQ(R.FSubform->SubDocument.get(), R.FForm);
    EXPECT_EQ(R.FForm->SubDocumentControl, R.FSubform);
    EXPECT_EQ(R.FForm->Name, "D_R1_Form");
    EXPECT_EQ(R.FForm->FRepeater, &R);
    EXPECT_TRUE(R.FForm->FIsRepeater);
    EXPECT_EQ(R.FForm->fDataSource, "Parts");
    EXPECT_EQ(R.FForm->GetProperty_ViewMode(), TPageViewMode::vmContinuous);
    // The inner form takes the instance name of the outer document, although its own name is
    // D_R1_Form.
    EXPECT_EQ(R.FForm->fInstanceName, "D");
    for (const TWebControl* Sized : {static_cast<TWebControl*>(R.FForm), static_cast<TWebControl*>(R.FSubform)}) {
        EXPECT_EQ(Sized->fWidth, Pixel(300));
        EXPECT_EQ(Sized->fHeight, Pixel(40));
    }

    // The form's one child is the repeater band, its detail band.
    ASSERT_EQ(R.FForm->ChildObjects->Count(), 1);
    // The cast gives null when the child has another type, and the assertion behind it stops the
    // test before the pointer is used.
    auto* Band = dynamic_cast<TRepeaterBand*>(R.FForm->ChildObjects->GetItems(0));
    ASSERT_NE(Band, nullptr);
    EXPECT_EQ(R.GetProperty_DetailBand(), Band);
    EXPECT_EQ(R.FForm->Bands[btDetail], Band);
    EXPECT_EQ(Band->GetProperty_Layout(), TLayout::lVertFlow);
    EXPECT_EQ(Band->WebDocument, R.FForm);
    EXPECT_EQ(Band->fWidth, Pixel(300));
    EXPECT_TRUE(Band->fVisible);

    // The band holds the inner container, which holds the cloned children in their order.
    ASSERT_EQ(Band->ChildObjects->Count(), 1);
    ASSERT_EQ(Band->ChildObjects->GetItems(0), R.FContainer);
    Container& Inner = *R.FContainer;
    EXPECT_EQ(Inner.Name, "R1_Container");
    EXPECT_EQ(Inner.Parent, Band);
    EXPECT_EQ(Inner.fBorderStyle, TBorderStyle::bsNone);
    EXPECT_EQ(Inner.fColor, clNone);
    // The horizontal flow chosen on the template passes to the inner container, while the band
    // around it flows vertically. The children thus keep the layout of the template within one
    // record.
    EXPECT_EQ(Inner.GetProperty_Layout(), TLayout::lHorzFlow);
    // The container starts at 0, 0 although the template stands at 10, 20: the position stays with
    // the repeater and the size of 300 by 40 is passed inwards.
    EXPECT_EQ((std::vector<std::int32_t>{Inner.fLeft, Inner.fTop, Inner.fWidth, Inner.fHeight}),
              (std::vector<std::int32_t>{0, 0, Pixel(300), Pixel(40)}));
    std::vector<std::string> Names;
    for (std::int32_t i = 0; i < Inner.ChildObjects->Count(); ++i)
        Names.push_back(Inner.ChildObjects->GetItems(i)->Name);
    EXPECT_EQ(Names, (std::vector<std::string>{"Caption", "Price", "Box"}));

    // Every control below the band belongs to it and to the form; bound ones are variant.
    const struct {
        const char* Name;
        bool Variant, Expression;
    } Controls[] = {{"R1_Container", false, false},
                    {"Caption", false, false},
                    {"Price", true, false},
                    {"Box", false, false},
                    {"Total", true, true}};
    for (const auto& C : Controls) {
        TWebControl* Found = Band->GetChildControlByName(C.Name);
        ASSERT_NE(Found, nullptr) << C.Name;
        EXPECT_EQ(Found->OwnerBand, Band) << C.Name;
        EXPECT_EQ(Found->OwnerBandKind, btDetail) << C.Name;
        EXPECT_EQ(Found->WebDocument, R.FForm) << C.Name;
        EXPECT_EQ(Found->IsVariant, C.Variant) << C.Name;
        EXPECT_EQ(Found->IsExpression, C.Expression) << C.Name;
    }
    // The template is left as it was.
    EXPECT_EQ(Template->ChildObjects->Count(), 3);
}

TEST_F(SubDocuments, ControlsInsideARepeaterAreFoundThroughItsForm) {
    Repeater& R = Clone();
    TWebControl* Price = R.GetChildControlByName("Price");
    ASSERT_NE(Price, nullptr);
    EXPECT_EQ(Price->Design().fDataField, "PRICE");
    // The name is written in lower case here and still finds Total, so the search ignores case.
    EXPECT_EQ(R.GetChildControlByName("total"), R.FContainer->GetChildControlByName("Total"));
    EXPECT_EQ(R.GetChildControlByName("D_R1_Subform"), R.FSubform) << "its own children first";
    EXPECT_EQ(R.GetPartByID("TotalBox"), R.FContainer->GetChildControlByName("Box"));
    // This lookup goes by class instead of name. It reaches the band inside the form as well as
    // the sub-form, and gives null for a class that does not occur.
    EXPECT_EQ(R.GetPart(TRepeaterBand::StaticClass()), R.GetProperty_DetailBand());
    EXPECT_EQ(R.GetPart(SubForm::StaticClass()), R.FSubform);
    EXPECT_EQ(R.GetChildControlByName("Missing"), nullptr);
    EXPECT_EQ(R.GetPartByID("Missing"), nullptr);
    EXPECT_EQ(R.GetPart(PageBreak::StaticClass()), nullptr);
    // Through the document the search ends at the repeater's own children.
    EXPECT_EQ(Doc->GetChildControlByName("Price"), nullptr);
}

TEST_F(SubDocuments, ARepeaterWithoutRecordsWritesTwoHiddenDivs) {
    // The data source is cleared on the template before cloning, so the copy is built without one
    // and has no records to print.
    Template->DataSource.clear();
    Repeater& R = Clone();
    int Before = 0, After = 0;
    // An event is a pair of a plain function and an object pointer. The lambdas capture nothing,
    // so the counter's address travels as that pointer and is cast back inside.
    R.OnBeforePrint = {[](TObject* Self, TWebControl&, TWebCanvas&, bool& Print) {
                           ++*reinterpret_cast<int*>(Self);
                           Print = true;
                       },
                       reinterpret_cast<TObject*>(&Before)};
    R.OnAfterPrint = {[](TObject* Self, TWebControl&, TWebCanvas&) { ++*reinterpret_cast<int*>(Self); },
                      reinterpret_cast<TObject*>(&After)};
    THTMLCanvas Canvas(nullptr, Doc.get());
    R.Draw(Canvas);
    EXPECT_EQ(Canvas.Text(), "<div  id=\"D_R1\"  style=\"display:none\">\r\n"
                             "<div  id=\"D_R1_Container\"  style=\"display:none\">\r\n"
                             "</div>\r\n"
                             "</div>\r\n");
    EXPECT_EQ(Before, 1);
    EXPECT_EQ(After, 0) << "no after-print event without rows";

    // A before-print handler that refuses leaves nothing at all.
    R.OnBeforePrint.Code = [](TObject*, TWebControl&, TWebCanvas&, bool& Print) { Print = false; };
    // Just the function was exchanged, so the event still carries the address of the first
    // counter, which the new handler does not use. A second canvas keeps this empty result apart
    // from the text above.
    THTMLCanvas Refused(nullptr, Doc.get());
    R.Draw(Refused);
    EXPECT_EQ(Refused.Text(), "");
}

TEST_F(SubDocuments, RepeaterEventsFireWhenPreparedAndBeforeTheDetailOpens) {
    Repeater& R = Clone();
    std::vector<std::string> Fired;
    R.OnAfterPrepare = {[](TObject* Self, TWebControl& Sender) {
                            reinterpret_cast<std::vector<std::string>*>(Self)->push_back("prepared " + Sender.Name);
                        },
                        reinterpret_cast<TObject*>(&Fired)};
    R.OnExecute = {[](TObject* Self, TWebControl& Sender) {
                       reinterpret_cast<std::vector<std::string>*>(Self)->push_back("execute " + Sender.Name);
                   },
                   reinterpret_cast<TObject*>(&Fired)};
    // The filter is changed after cloning, when the form has already been made. Prepare must hand
    // the new text to the form.
    R.SQLFilter = "QTY < 9";
    R.Prepare();
    EXPECT_EQ(R.FForm->fSQLFilter, "QTY < 9");
    // Binding runs for a group header, a group footer and the detail band, yet a single execute
    // entry is expected, and it must come after the entry from Prepare.
    for (std::int32_t Type : {btGroupHeader0, btGroupFooter0, btDetail})
        R.FForm->BindParameters(Type);
    EXPECT_EQ(Fired, (std::vector<std::string>{"prepared R1", "execute R1"}));

    // A cloned repeater keeps the template's handlers.
    Template->OnExecute = R.OnExecute;
    Fired.clear();
    Repeater& Second = Clone();
    // The template was given the execute handler alone and Prepare is not called on this copy, so
    // one entry is the whole result. It lands in the same list because the object pointer was
    // copied along with the function.
    Second.FForm->BindParameters(btDetail);
    EXPECT_EQ(Fired, std::vector<std::string>{"execute R1"});
}

// Both values of the second argument must report success without output, so the markup of a row
// comes from the controls inside the band.
TEST_F(SubDocuments, TheRepeaterBandWritesNothingOfItsOwn) {
    Repeater& R = Clone();
    THTMLCanvas Canvas(nullptr, Doc.get());
    EXPECT_TRUE(R.GetProperty_DetailBand()->RenderHTML(Canvas, false));
    EXPECT_TRUE(R.GetProperty_DetailBand()->RenderHTML(Canvas, true));
    EXPECT_EQ(Canvas.Text(), "");
}

TEST_F(SubDocuments, SubFormDocumentNames) {
    auto& S = Add<SubForm>("Sub1", Doc.get());
    // Without scripts the name is what follows the first colon: "a:b:c" gives "b:c", and "Main:"
    // gives nothing. A name without a colon is used whole. With scripts the result is empty
    // whatever the form says.
    const struct {
        bool Scripts;
        const char* Form;
        const char* Name;
    } Cases[] = {
        {true, "Main:Orders", ""}, {false, "Main:Orders", "Orders"}, {false, "Orders", "Orders"},
        {false, "a:b:c", "b:c"},   {false, ":Orders", "Orders"},     {false, "Main:", ""},
        {false, "", ""},
    };
    for (const auto& C : Cases) {
        Doc->JavaScriptSupported = C.Scripts;
        S.Form = C.Form;
        EXPECT_EQ(S.DocumentName(), C.Name) << C.Form << (C.Scripts ? " with scripts" : "");
    }
    // The form name is copied with the clone.
    S.Form = "Main:Orders";
    auto& Copy = Add<SubForm>("Sub2", Doc.get());
    Copy.InitFromTemplate(S);
    EXPECT_EQ(Copy.Form, "Main:Orders");
}

TEST_F(SubDocuments, APageWithoutScriptsChoosesSubFormsThroughItsEntries) {
    testing::TRequest Request("");
    TPageServer Server(*Request.Request, *Request.Response);
    TPageData Page;
    // The state is percent-encoded, with %3A for a colon. Its first entry pairs the form
    // main:OrderForm with the place D:Sub1, which is the instance name of a document followed by
    // the name of a control.
    Page.State = "(main%3AOrderForm!D%3ASub1!)I(Side!Left!)";
    Page.BuildSubformsList();
    ASSERT_EQ(Page.Subforms.size(), 2u);
    ASSERT_EQ(Page.Subforms[0]->Location, "D:Sub1");
    Server.CatalogData = &Page;
    testing::TRequest Plain("");
    Doc->JavaScriptSupported = false;

    // An entry applies when instance and control both match, ignoring case, so "d" and "SUB1"
    // still give OrderForm. Sub2 and instance E have no entry and fall back to the form's own
    // name, as happens with another kind of server or none. Script support again gives an empty
    // name.
    const struct {
        THttpServer* Handler;
        const char* Instance;
        const char* Control;
        bool Scripts;
        const char* Name;
    } Cases[] = {
        {&Server, "D", "Sub1", false, "OrderForm"}, {&Server, "d", "SUB1", false, "OrderForm"},
        {&Server, "D", "Sub2", false, "Orders"},    {&Server, "E", "Sub1", false, "Orders"},
        {&Server, "D", "Sub1", true, ""},           {Plain.Server.get(), "D", "Sub1", false, "Orders"},
        {nullptr, "D", "Sub1", false, "Orders"},
    };
    for (const auto& C : Cases) {
        auto& S = Add<SubForm>(C.Control, Doc.get());
        S.Form = "Main:Orders";
        Doc->HttpServer = C.Handler;
        Doc->fInstanceName = C.Instance;
        Doc->JavaScriptSupported = C.Scripts;
        EXPECT_EQ(S.DocumentName(), C.Name) << C.Instance << ":" << C.Control;
    }
    // Without page data the page's sub-forms keep their own names.
    Server.CatalogData = nullptr;
    Doc->HttpServer = &Server;
    Doc->fInstanceName = "D";
    Doc->JavaScriptSupported = false;
    // Several controls named Sub1 exist by now. It does not matter which one is found, because the
    // loop gave them the same form.
    EXPECT_EQ(static_cast<SubForm*>(Doc->ControlByName("Sub1"))->DocumentName(), "Orders");
    // The server is a local object and the document outlives it, so the pointer is cleared before
    // the function ends.
    Doc->HttpServer = nullptr;
}

// The widget counts how often it is asked to set up its parts, so a missing or a repeated call
// shows up as a number other than 1.
struct CountingWidget : Widget {
    int Initialized = 0;
    void InitializeParts() override { ++Initialized; }
};

TEST_F(SubDocuments, WidgetsSetUpTheirPartsAndAreSizedByOneContentSizedChild) {
    TOwned<CountingWidget> Made = New<CountingWidget>();
    CountingWidget& W = *Made;
    W.Name = "W";
    // The widget has no parent in this test, so its document is set by hand.
    W.WebDocument = Doc.get();
    W.Loaded();
    EXPECT_EQ(W.Initialized, 1);
    TOwned<CountingWidget> Copy = New<CountingWidget>();
    Copy->WebDocument = Doc.get();
    Copy->InitFromTemplate(W);
    // The copy was set up by InitFromTemplate without a call to Loaded. Its counter is 1 from its
    // own setup, so both ways of coming into being run InitializeParts once.
    EXPECT_EQ(Copy->Initialized, 1);
    EXPECT_TRUE(Copy->CanHandleEvents);

    // A child sized by its content sits in a flow and sizes itself.
    W.fLayout = TLayout::lFlow;
    EXPECT_FALSE(W.IsSizeDefinedByContent()) << "no child";
    auto& First = Add<TextLabel>("First", &W);
    First.FAutoSize = 1;
    EXPECT_TRUE(W.IsSizeDefinedByContent());
    First.FAutoSize = 0;
    EXPECT_FALSE(W.IsSizeDefinedByContent());
    // The first child is made content-sized again, so the refusal that follows comes from the
    // second child and not from the first one's setting.
    First.FAutoSize = 1;
    Add<TextLabel>("Second", &W).FAutoSize = 1;
    EXPECT_FALSE(W.IsSizeDefinedByContent()) << "two children";
}

TEST_F(SubDocuments, ASubReportPrintsItsFilledFrameWithoutText) {
    Doc->IsReport = true;
    TDevicePDFCanvas Canvas{nullptr, nullptr};
    Canvas.OpenDocument(0, 0, 210000, 297000);
    Canvas.SelectFont("Arial", clBlack, 10, false, false, false, false);
    auto& Shown = Add<SubReport>("Shown", Doc.get());
    Shown.SetBounds(Pixel(20), Pixel(20), Pixel(60), Pixel(60));
    // The lowest byte of a control's colour is red. In the rendered bitmap below red sits in bits
    // 16 to 23 and blue in the lowest byte, which is why the checks shift the pixel.
    Shown.fColor = 0x0000FF; // red
    Shown.fBorderStyle = TBorderStyle::bsSingle;
    Shown.fBorderWidth = Pixel(1);
    Shown.fBorderColor = clBlack;
    Shown.EditDesign().fCaption = "Never printed";
    // A report name is set, but nothing in this test provides such a report, so what prints is the
    // frame with its fill.
    Shown.fReport = "Missing";
    auto& Hidden = Add<SubReport>("Hidden", Doc.get());
    Hidden.SetBounds(Pixel(120), Pixel(20), Pixel(60), Pixel(60));
    Hidden.fColor = 0x0000FF;
    Hidden.fVisible = 0;
    EXPECT_TRUE(Shown.RenderPDF(Canvas));
    EXPECT_FALSE(Hidden.RenderPDF(Canvas));
    THTMLCanvas Html(nullptr, Doc.get());
    // An HTML canvas is no place for PDF output, and the visible sub-report that has just printed
    // must refuse it.
    EXPECT_FALSE(Shown.RenderPDF(Html));
    Canvas.CloseDocument();

    EXPECT_EQ(documents::testing::RunOnPdf("pdftotext {} -", Canvas.Output()).Output.find("Never"), std::string::npos);
    const canvas::TBitmap32 Page = documents::testing::RenderPage(Canvas.Output(), 96);
    ASSERT_GT(Page.Width(), 0);
    // The sample points lie in the middle of the two frames: 50 is halfway between 20 and 80, and
    // 150 halfway between 120 and 180. This relies on one bitmap pixel for each layout pixel.
    const canvas::TPixel Inside = Page.Pixel(50, 50), HiddenPlace = Page.Pixel(150, 50);
    EXPECT_GT((Inside >> 16) & 0xFF, 200u) << std::hex << Inside;
    EXPECT_LT(Inside & 0xFF, 80u) << std::hex << Inside;
    // White paper has a high blue value while the red fill has almost none, so a high value shows
    // that the hidden sub-report left its place empty.
    EXPECT_GT(HiddenPlace & 0xFF, 200u) << "nothing where the hidden one is " << std::hex << HiddenPlace;
}

} // namespace
} // namespace ombrel
