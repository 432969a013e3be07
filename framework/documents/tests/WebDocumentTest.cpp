// Documents made for a request from their catalogued templates: the clone with its values and
// rebound events, bands by name with their controls and distance vectors, the request's paging
// parameters checked before any statement runs, embedded sub-documents (and documents that
// embed themselves), and the record counts paging needs.
#include "DataHandlersFixture.h"
#include "LoopbackHttpServer.h"
#include "TestRequest.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/documents/Documents.h>
#include "documents/Form.h"
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/runtime/SystemExceptions.h>
#include "controls/WebControlContainer.h"
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/documents/WebDocument.h>
#include "documents/WebSubDocument.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The largest offset and page size a request can carry as a 32-bit number; adding even 1 to it
// would overflow, which the paging cases below provoke.
constexpr std::int32_t cMax = std::numeric_limits<std::int32_t>::max();

// A band whose navigation buttons are plain text set by the test, so the record count can be asked
// for with and without the buttons that need an exact figure.
class TestBand : public TAbstractWebBand {
    OMBREL_DECLARE_CLASS(TestBand, TAbstractWebBand)
public:
    std::string Buttons; // a visible navigation bar's buttons
    std::string GetVisibleNavigationButtons() override { return Buttons; }
};
OMBREL_DEFINE_CLASS_INLINE(TestBand)

class TestField : public TWebControl {
    OMBREL_DECLARE_CLASS(TestField, TWebControl)
public:
    std::int32_t Sides = 0;
    // A clone starts with Sides at 0, and the base class knows nothing of this field. Without the
    // copy a request's document would lose the set its template was read with. The cast relies on
    // the template being of the same class as the clone.
    void InitFromTemplate(TWebControl& Template) override {
        TWebControl::InitFromTemplate(Template);
        Sides = static_cast<TestField&>(Template).Sides;
    }
};
// Publishing the field lets template text fill it. The names stand for bits in their order, so a
// set of sLeft and sTop is stored as 1 + 2 = 3.
OMBREL_DEFINE_CLASS_INLINE(TestField, SetField<&TestField::Sides>("Sides", "sLeft|sTop|sRight|sBottom"))

// A sub-document control embedding the document its published Form names.
class TestSubForm : public TWebSubDocument {
    OMBREL_DECLARE_CLASS(TestSubForm, TWebSubDocument)
public:
    std::string Form;
    // The embedding asks this method which document to look up. The text goes out as the template
    // spelled it, including an empty name or one with a bar in it.
    std::string DocumentName() const override { return Form; }
    // The clone's Form is empty until the copy below has run, so DocumentName gives a useful
    // answer only after this call.
    void InitFromTemplate(TWebControl& Template) override {
        TWebSubDocument::InitFromTemplate(Template);
        Form = static_cast<TestSubForm&>(Template).Form;
    }
};
OMBREL_DEFINE_CLASS_INLINE(TestSubForm, Field<&TestSubForm::Form>("Form"))

// A document class that counts its tab-order arrangements and keeps a default filter.
class TestDocument : public TWebDocument {
    OMBREL_DECLARE_CLASS(TestDocument, TWebDocument)
public:
    bool Arranged = false;
    // Replaces the real arrangement and just leaves a mark, so a test can tell that loading a
    // template called it while the controls keep the order of the text.
    void AutoArrangeTabOrder() override { Arranged = true; }
    // Entries have the form of request parameters, name=value. They differ from the template's own
    // PageSize of 10, so a test can see which source won.
    void SetupDefaultParameters() override { DefaultParameters = {"SQLFilter=NUM > 1", "PageSize=5"}; }
};
OMBREL_DEFINE_CLASS_INLINE(TestDocument)

struct Recorder : TObject {
    std::string Calls;
    // Self is the pointer stored as the event's Data, here a Recorder and not a document. Setting
    // Continue to false gives the caller a visible result besides the recorded text.
    static void Executing(TObject* Self, TObject* Sender, bool& Continue) {
        static_cast<Recorder*>(Self)->Calls += "before:" + static_cast<TWebDocument*>(Sender)->DocumentName + ";";
        Continue = false;
    }
};

// Writes to the object the event is bound to and names the sender, so the caption shows up on
// whichever document Data points to. That makes a binding left on the template visible.
void SenderIsData(TObject* Self, TObject* Sender) {
    static_cast<TWebDocument*>(Self)->EditDesign().fCaption =
        "after:" + static_cast<TWebDocument*>(Sender)->DocumentName;
}

struct WebDocuments : DataHandlers {
    void SetUp() override {
        // The file is written before the base fixture sets up, so the texts are in place when the
        // application starts to use the root. A key is made of document, control and property;
        // "Orders.Title.Caption" therefore applies only to a document named Orders.
        Root.WriteFile("_OmbrelLanguages/de_app.txt",
                       "Orders.Title.Caption = \"Teile\"\nOrders.Num.Caption = \"Nummer\"\n"
                       "Orders.Total.Hint = \"Summe\"\n");
        DataHandlers::SetUp();
    }
    static void SetUpTestSuite() {
        // The factory outlives a test suite, and a fixture derived from this one runs this
        // function again. Finding TestBand means that the whole group is registered, so new
        // classes belong inside the same condition. TestSubForm is registered for forms only, the
        // others for reports too.
        if (!WebControlFactory().GetWebControlInfo("TestBand")) {
            WebControlFactory().RegisterWebControl(TestBand::StaticClass(), ccForm | ccReport);
            WebControlFactory().RegisterWebControl(TestField::StaticClass(), ccForm | ccReport);
            WebControlFactory().RegisterWebControl(TestSubForm::StaticClass(), ccForm);
            WebControlFactory().RegisterWebControl(TWebControlContainer::StaticClass(), ccForm | ccReport);
        }
    }
    // A catalogued form of Class read from the template Text (its first line the declaration).
    TWebDocument& AddTemplateText(const std::string& Name, const std::string& Text,
                                  TClass Class = TWebDocument::StaticClass()) {
        TFormData& Data = Catalog().AddForm(Name);
        // This connector records the statements it is given, which lets tests assert that a
        // refused request ran none.
        Data.DataSourceConnectorID = cRecordingConnectorID;
        Data.TemplateName = Name + ".xml";
        Data.DocumentClass = Class;
        // Has to be set before the template is loaded, since loading marks the controls: this
        // entry is what makes the control named Total an aggregate.
        Data.AggregateCtrls = {"Total=Sum(NUM)"};
        TOwned<TWebDocument> Template = CreateAs<TWebDocument>(Class);
        Template->Name = Template->DocumentName = Name;
        Template->LoadFromXMLDocument(&Data, Text);
        // The reference is taken before release gives the template to the catalogue data. From
        // then on the catalogue owns it, so callers may change the template but must not free it,
        // and the reference is good only as long as the entry keeps that template.
        TWebDocument& Result = *Template;
        Data.Template.reset(Template.release());
        return Result;
    }
    // The same from the root element's content.
    TWebDocument& AddTemplate(const std::string& Name, const std::string& Body,
                              TClass Class = TWebDocument::StaticClass()) {
        // The root's PageSize of 10 and data source Parts are the values later tests expect
        // wherever neither a request nor a default parameter replaces them.
        return AddTemplateText(Name,
                               "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"" + Name +
                                   "\" DataSource=\"Parts\" PageSize=\"10\">" + Body + "</yrq:object>",
                               Class);
    }
    // Makes a document the way a handler does, from the catalogue entry's class and template name.
    // Without a server there are no request parameters to apply. A name the catalogue does not
    // know is passed on with no class and an empty template name.
    TOwned<TWebDocument> Make(const std::string& Name, THttpServer* Server = nullptr) {
        TWebDocumentData* Data = Catalog().GetProperty_DocumentData(Name);
        return CreateWebDocument(Data ? Data->DocumentClass : nullptr, Server, "JavaScript,Cookies",
                                 Data ? Data->TemplateName : std::string(), Name);
    }
};

// The detail controls are laid out so that gaps can be worked out by hand: Num covers 0 to 1000,
// Calc 1200 to 1300, Notes 1500 to 2000 and Total 2500 to 3000. Calc stands last in the text
// though it lies second, which separates the order of the text from that of position. Summary
// comes before detail so that two bands compete for the detail slot.
const char* cBands = "<b1 yrq:class=\"TestBand\" yrq:name=\"PageHeader\" Height=\"2000\">"
                     "<f1 yrq:class=\"TestField\" yrq:name=\"Title\" Top=\"0\" Height=\"1000\" Caption=\"Parts\"/>"
                     "</b1>"
                     "<b0 yrq:class=\"TestBand\" yrq:name=\"Summary\" Height=\"1000\"/>"
                     "<b2 yrq:class=\"TestBand\" yrq:name=\"detail\" Height=\"5000\">"
                     "<f2 yrq:class=\"TestField\" yrq:name=\"Num\" Top=\"0\" Height=\"1000\" DataField=\"NUM\"/>"
                     "<f3 yrq:class=\"TestField\" yrq:name=\"Notes\" Top=\"1500\" Height=\"500\" DataField=\"NOTES\"/>"
                     "<f4 yrq:class=\"TestField\" yrq:name=\"Total\" Top=\"2500\" Height=\"500\" DataField=\"NUM\"/>"
                     "<f5 yrq:class=\"TestField\" yrq:name=\"Calc\" Top=\"1200\" Height=\"100\" DataField=\"=NUM*2\"/>"
                     "</b2>"
                     "<b3 yrq:class=\"TestBand\" yrq:name=\"GFooter3\" Height=\"1000\"/>";

TEST_F(WebDocuments, TemplatesAssignBandsByNameAndMarkTheirControls) {
    auto& Template = AddTemplate("Orders", cBands, TestDocument::StaticClass());
    EXPECT_TRUE(static_cast<TestDocument&>(Template).Arranged);
    // The band is named "detail" in lower case and still gets its slot, so band names are matched
    // without regard to case. For group footers the digit is added to the first one's index:
    // GFooter3 goes to btGroupFooter0 + 3.
    auto* Detail = Template.Bands[btDetail];
    ASSERT_NE(Detail, nullptr);
    EXPECT_EQ(Detail->Name, "detail");
    EXPECT_EQ(Template.Bands[btPageHeader]->Kind, btPageHeader);
    EXPECT_EQ(Template.Bands[btGroupFooter0 + 3]->Name, "GFooter3");
    EXPECT_EQ(Template.Bands[btDetail]->Kind, btDetail);
    // An unknown name is a detail band; of two, the later one is the document's.
    EXPECT_EQ(dynamic_cast<TAbstractWebBand*>(Template.ControlByName("Summary"))->Kind, btDetail);
    // Each mark has its own cause. A DataField makes a control variant, an equals sign at its
    // start makes it an expression as well, and an entry in AggregateCtrls makes it an aggregate.
    // Title has no DataField and gets none of the three.
    struct Case {
        const char* Name;
        std::int32_t Kind;
        bool Variant, Aggregate, Expression;
    } Cases[] = {
        {"Title", btPageHeader, false, false, false},
        {"Num", btDetail, true, false, false},
        {"Total", btDetail, true, true, false},
        {"Calc", btDetail, true, false, true},
    };
    for (const Case& C : Cases) {
        TWebControl* Control = Template.GetChildControlByName(C.Name);
        ASSERT_NE(Control, nullptr) << C.Name;
        EXPECT_EQ(Control->OwnerBandKind, C.Kind) << C.Name;
        EXPECT_EQ(Control->OwnerBand, Template.Bands[C.Kind]) << C.Name;
        EXPECT_EQ(Control->IsVariant, C.Variant) << C.Name;
        EXPECT_EQ(Control->IsAggregate, C.Aggregate) << C.Name;
        EXPECT_EQ(Control->IsExpression, C.Expression) << C.Name;
    }
    // Distance vectors to every sibling ending at or above a control's top, with the gap.
    TWebControl* Total = Template.GetChildControlByName("Total");
    // Total starts at 2500. Num ends at 1000, Notes at 2000 and Calc at 1300, which leaves 1500,
    // 500 and 1200. The vectors follow the order of the siblings in the template, not their
    // distance. Num starts at 0 with nothing ending above it and so has none.
    ASSERT_EQ(Total->DistanceVectors.size(), 3u);
    EXPECT_EQ(Total->DistanceVectors[0].Ctrl->Name, "Num");
    EXPECT_EQ(Total->DistanceVectors[0].Distance, 1500);
    EXPECT_EQ(Total->DistanceVectors[1].Distance, 500);  // below Notes
    EXPECT_EQ(Total->DistanceVectors[2].Distance, 1200); // below Calc
    EXPECT_TRUE(Template.GetChildControlByName("Num")->DistanceVectors.empty());
}

TEST_F(WebDocuments, RequestDocumentsAreClonesWithTheirEventsRebound) {
    auto& Template = AddTemplate("Orders", cBands);
    // These values are set on the loaded template and not in its text, so finding them in the
    // request's document shows that cloning copies the fields and does not read the text again.
    Template.fColumnCount = 3;
    Template.fColumnWidth = 4000;
    Template.fSQLFilter = "NUM > 2";
    Template.fInstanceName = "Ord";
    Template.fViewMode = TPageViewMode::vmContinuous;
    Template.fColumnLayout = TDocumentColumnLayout::clDownThenAcross;
    Recorder Outside;
    // Data points to an object outside the template, so the clone has to keep this pointer as it
    // is; the handler would otherwise cast a document to a Recorder.
    Template.OnBeforeExecute = {&Recorder::Executing, &Outside};
    Template.OnAfterExecute = {&SenderIsData, &Template}; // bound to the template: rebound

    TOwned<TWebDocument> Doc = Make("Orders");
    EXPECT_EQ(Doc->ClassType(), TWebDocument::StaticClass());
    EXPECT_EQ(Doc->Name, "Orders");
    EXPECT_EQ(Doc->DocumentName, "Orders");
    EXPECT_EQ(Doc->TemplateFile, "Orders.xml");
    EXPECT_EQ(Doc->fDataSource, "Parts");
    EXPECT_EQ(Doc->fColumnCount, 3);
    EXPECT_EQ(Doc->fColumnWidth, 4000);
    EXPECT_EQ(Doc->fPageSize, 10);
    EXPECT_EQ(Doc->fSQLFilter, "NUM > 2");
    EXPECT_EQ(Doc->fInstanceName, "Ord");
    EXPECT_EQ(Doc->fViewMode, TPageViewMode::vmContinuous);
    EXPECT_EQ(Doc->fColumnLayout, TDocumentColumnLayout::clDownThenAcross);
    EXPECT_TRUE(Doc->JavaScriptSupported);
    EXPECT_TRUE(Doc->FEventObjects.empty());
    EXPECT_TRUE(Doc->FEventTemplateObjects.empty());

    // Starts as true, so the false expected below can only have come from the handler.
    bool Continue = true;
    Doc->BeforeExecute(Continue);
    EXPECT_FALSE(Continue);
    EXPECT_EQ(Outside.Calls, "before:Orders;");
    // The event now points to the clone. Had it kept the template's address, running one request
    // would write its caption into the template that later requests are cloned from.
    EXPECT_EQ(Doc->OnAfterExecute.Data, Doc.get());
    Doc->AfterExecute();
    EXPECT_EQ(Doc->Design().fCaption, "after:Orders");
    EXPECT_TRUE(Template.Design().fCaption.empty());

    // Bands, owning bands and distance vectors are the clone's own.
    TAbstractWebBand* Detail = Doc->Bands[btDetail];
    // The slots must hold the clone's own bands. A pointer left over from the template would let
    // one request's heights and values reach the next one.
    ASSERT_NE(Detail, nullptr);
    EXPECT_NE(Detail, Template.Bands[btDetail]);
    EXPECT_EQ(Detail->WebDocument, Doc.get());
    EXPECT_EQ(Doc->Bands[btGroupFooter0 + 3]->Name, "GFooter3");
    // cBands has no page footer, and a band without a template stays null in the clone; code that
    // walks the slots has to expect that.
    EXPECT_EQ(Doc->Bands[btPageFooter], nullptr);
    TWebControl* Total = Doc->GetChildControlByName("Total");
    EXPECT_EQ(Total->OwnerBand, Detail);
    EXPECT_TRUE(Total->IsAggregate);
    ASSERT_EQ(Total->DistanceVectors.size(), 3u);
    EXPECT_EQ(Total->DistanceVectors[0].Ctrl, Doc->GetChildControlByName("Num"));

    // Growing controls push those below them down in the clone.
    Doc->GetChildControlByName("Num")->fdynHeight = 4000;
    // Num now ends at 4000, and Total keeps its gap of 1500, which gives 5500. The longer paths
    // agree: Calc moves to 4200 and ends at 4300, Notes moves to 4500 and ends at 5000, and adding
    // their gaps to Total of 1200 and 500 gives 5500 as well.
    EXPECT_EQ(Total->GetProperty_dynTop(), 5500);
}

TEST_F(WebDocuments, RequestParametersAreCheckedBeforeTheyReachTheDocument) {
    AddTemplate("Orders", cBands);
    // A request may pick a theme only by a name the catalogue lists. Green is added so that one
    // case can succeed, while "Missing" and "../Green" fall back to the default.
    auto Green = std::make_unique<TTheme>();
    Green->Name = "Green";
    Catalog().AvailableThemes.push_back(std::move(Green));
    const std::string Default = Catalog().DefaultTheme;
    // Bad paging values are replaced and bad filters are refused. A PageSize of "abc" or -5
    // becomes -1, everything on one page, and an offset of "abc" or -5 becomes 0, yet -1000 is
    // kept as sent. An instance name or theme that is not acceptable gives way to the default
    // without an error. A filter is refused for a second statement, a comment, a subquery, an
    // unknown column or function, a parameter or an open quote.
    struct Case {
        const char* Query;
        // The expected text is the decoded filter. Null and "" mean different things here: "" is
        // an accepted request without a filter.
        const char* Filter; // null: refused
        std::int32_t Offset, PageSize;
        const char* Instance;
        std::string Theme;
    } Cases[] = {
        {"", "", 0, 10, "Orders", Default},
        {"SQLFilter=NUM%3D1&StartingOffset=20&PageSize=5&ins=Main_1&thm=Green", "NUM=1", 20, 5, "Main_1", "Green"},
        {"SQLFilter=&StartingOffset=-5&PageSize=abc", "", 0, -1, "Orders", Default},
        {"StartingOffset=-1000&PageSize=-1", "", -1000, -1, "Orders", Default},
        {"StartingOffset=2147483647&PageSize=-5", "", cMax, -1, "Orders", Default},
        {"StartingOffset=abc&PageSize=2147483647", "", 0, cMax, "Orders", Default},
        {"ins=%22%3E%3Cscript%3E&thm=..%2FGreen", "", 0, 10, "Orders", Default},
        {"ins=a'b&thm=Missing", "", 0, 10, "Orders", Default},
        {"SQLFilter=%22NOTES%22%20LIKE%20'P%25'", "\"NOTES\" LIKE 'P%'", 0, 10, "Orders", Default},
        {"SQLFilter=NUM%3D1%3B%20DELETE%20FROM%20PARTS", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%3D1%20--", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%3D1%20%2F*%20x%20*%2F", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%20IN%20(SELECT%20NUM%20FROM%20PARTS)", nullptr, 0, 0, "", ""},
        {"SQLFilter=SECRET%3D1", nullptr, 0, 0, "", ""},
        {"SQLFilter=UPPER(NOTES)%3D'A'%20OR%20SLEEP(5)%3D0", nullptr, 0, 0, "", ""},
        {"SQLFilter=NOTES%3D'a", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%3D1%20UNION%20SELECT%201", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%3D1%20ORDER%20BY%20NUM", nullptr, 0, 0, "", ""},
        {"SQLFilter=NUM%3D%3Ap", nullptr, 0, 0, "", ""},
        {"SQLFilter=1%3D1%20OR%20DROP", nullptr, 0, 0, "", ""},
    };
    for (const Case& C : Cases) {
        TRequest R(C.Query);
        // The exception comes out of Make, so a refused request never gets a document and the
        // remaining columns of the case have no meaning.
        if (!C.Filter) {
            EXPECT_THROW(Make("Orders", R.Server.get()), EYRQClientException) << C.Query;
            continue;
        }
        TOwned<TWebDocument> Doc = Make("Orders", R.Server.get());
        EXPECT_EQ(Doc->fSQLFilter, C.Filter) << C.Query;
        EXPECT_EQ(Doc->fStartingOffset, C.Offset) << C.Query;
        EXPECT_EQ(Doc->fPageSize, C.PageSize) << C.Query;
        EXPECT_EQ(Doc->fInstanceName, C.Instance) << C.Query;
        EXPECT_EQ(Doc->ThemeName, C.Theme) << C.Query;
        // Control identifiers start with the instance name, Main_1_Title for example, so text
        // accepted in "ins" would be repeated throughout the page. That is why a value with quotes
        // or angle brackets is dropped in favour of the document's name.
        EXPECT_EQ(Doc->GetChildControlByName("Title")->GetControlID(), std::string(C.Instance) + "_Title");
    }
    // Texts past the filter's limits and control bytes in a literal, as an outside probe sent them.
    std::string Terms = "SQLFilter=NUM%3D1";
    // The loop adds 1,024 terms to the first one, 1,025 comparisons in all. Each of them would be
    // accepted alone, so the refusal is due to their number.
    for (int i = 0; i < 1024; ++i)
        Terms += "%20OR%20NUM%3D1";
    for (const std::string& Query :
         {Terms, "SQLFilter=NOTES%3D'" + std::string(70000, 'a') + "'", std::string("SQLFilter=NOTES%3D'a%00'"),
          std::string("SQLFilter=NOTES%3D'a%01b'")}) {
        TRequest R(Query);
        // The message is cut to 60 characters, as two of these queries are many thousands of
        // characters long.
        EXPECT_THROW(Make("Orders", R.Server.get()), EYRQClientException) << Query.substr(0, 60);
    }
    // This covers the accepted filters too: making a document checks the filter but does not run
    // it.
    EXPECT_TRUE(Connector().Statements().empty()); // nothing the requests sent reached the database
}

// A handler that generates the catalogued "Orders" for its request.
class TOrdersServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    // The content is assigned after the document has been made. When the filter is refused the
    // exception leaves before that line, so the word "generated" in a reply proves that the
    // document came into being. The handler passes no class and leaves it to the template to
    // supply one.
    void Execute() override {
        TOwned<TWebDocument> Doc = CreateWebDocument(nullptr, this, "JavaScript", "Orders.xml", "Orders");
        Response.Content = "generated with " + Doc->fSQLFilter;
    }
};

TEST_F(WebDocuments, ARefusedFilterEndsTheRequestWithTheHandlersErrorReply) {
    AddTemplate("Orders", cBands);
    // The second query is the accepted beginning of the first, which shows that the refusal comes
    // from the added statement and not from the handler's setup.
    for (const char* Query : {"SQLFilter=NUM%3D1%3B%20DELETE%20FROM%20PARTS", "SQLFilter=NUM%3D1"}) {
        TRequest R(Query);
        TOrdersServer Server(*R.Request, *R.Response);
        // ProcessRequest turns the exception into a reply; were it to escape, the test would fail
        // here. For this plain handler a refusal becomes status 404.
        Server.ProcessRequest();
        const bool Refused = std::string(Query).find("DELETE") != std::string::npos;
        EXPECT_EQ(R.Response->Content.find("generated") == std::string::npos, Refused) << Query;
        EXPECT_EQ(R.Response->StatusCode, Refused ? 404 : 200) << Query;
    }
    EXPECT_TRUE(Connector().Statements().empty());
}

TEST_F(WebDocuments, TheReportHandlerRefusesFiltersBeforeAnyStatementRuns) {
    RegisterDocuments();
    TReportData& Data = Catalog().AddReport("Stock");
    Data.DataSourceConnectorID = cRecordingConnectorID;
    Data.TemplateName = "Stock.xml";
    // Reports do not go through AddTemplate, which makes form entries. The loaded template is
    // stored in the report's data, which owns it from here on. The bands are the same as the
    // forms', so the filters meet the same columns.
    Data.Template = LoadDocumentTemplate(Data, "Stock",
                                         "<?xml version=\"1.0\"?>\n<yrq:object DataSource=\"Parts\">" +
                                             std::string(cBands) + "</yrq:object>");
    for (const char* Filter :
         {"NUM%3D1%3B%20DELETE%20FROM%20PARTS", "NUM%3D1%20--", "NUM%20IN%20(SELECT%20NUM%20FROM%20PARTS)",
          "SECRET%3D1", "NOTES%3D'a", "NUM%3D1%20UNION%20SELECT%201", "1%3D1%20OR%20DROP"}) {
        // The filters are already URL-encoded and are appended as they are. The parameter cls=rep
        // selects the report handler, and the path gives the report's name.
        const TServed Served = Send("GET", std::string("cls=rep&SQLFilter=") + Filter, "", "", "/Stock.html");
        // The report handler answers a refused filter with 500, while the form handler tested
        // further down answers with 400. The body carries the reason, and the content type must
        // not announce a PDF.
        EXPECT_EQ(Served.Status.substr(0, 3), "500") << Filter;
        EXPECT_NE(Served.Body.find("Invalid filter."), std::string::npos) << Filter << "\n" << Served.Body;
        EXPECT_NE(Served.Header("Content-Type"), "application/pdf") << Filter;
    }
    // This has to be checked before the accepted request is sent, because that one does leave
    // statements with the connector.
    EXPECT_TRUE(Connector().Statements().empty());
    const TServed Accepted = Send("GET", "cls=rep&SQLFilter=NUM%3D7", "", "", "/Stock.html");
    EXPECT_EQ(Accepted.Header("Content-Type"), "application/pdf") << Accepted.Body.substr(0, 300);
    // The first five bytes of a PDF file, which show that the body is a document and not an error
    // text under a PDF content type.
    EXPECT_EQ(Accepted.Body.substr(0, 5), "%PDF-");
    EXPECT_FALSE(Connector().Statements().empty()) << "an accepted filter reaches the database";
}

TEST_F(WebDocuments, ControlsWithoutADataFieldSpeakTheRequestsLanguage) {
    auto& Template = AddTemplate("Orders", cBands);
    // Num is bound to a data field, and the language file does offer "Nummer" for it. With a
    // caption of its own in the template, the test can tell a kept caption from a translated one.
    Template.GetChildControlByName("Num")->EditDesign().fCaption = "Num";
    struct Case {
        const char* Query;
        const char* Title;
        const char* Num;
    } Cases[] = {{"lng=de", "Teile", "Num"}, {"lng=xx", "Parts", "Num"}, {"", "Parts", "Num"}};
    // For "xx" the root has no language file, and the template's text stays, just as it does
    // without a language. Total's hint is in the German file as well but is left out, since Total
    // is bound like Num.
    for (const Case& C : Cases) {
        TRequest R(C.Query);
        TOwned<TWebDocument> Doc = Make("Orders", R.Server.get());
        EXPECT_EQ(Doc->GetChildControlByName("Title")->Design().fCaption, C.Title) << C.Query;
        EXPECT_EQ(Doc->GetChildControlByName("Num")->Design().fCaption, C.Num) << C.Query; // bound: kept
        EXPECT_EQ(Doc->GetChildControlByName("Total")->Design().fHint, "") << C.Query;
    }
    // Translation must change the clone only. A German caption written into the template would
    // turn up in later requests for other languages.
    EXPECT_EQ(Template.GetChildControlByName("Title")->Design().fCaption, "Parts");
}

TEST_F(WebDocuments, DefaultParametersApplyWhenTheRequestHasNone) {
    AddTemplate("Orders", cBands, TestDocument::StaticClass());
    TRequest Plain("");
    TOwned<TWebDocument> Doc = Make("Orders", Plain.Server.get());
    EXPECT_EQ(Doc->fSQLFilter, "NUM > 1");
    EXPECT_EQ(Doc->fPageSize, 5);
    // Both parameters are present but useless, and presence is what counts: the empty filter
    // replaces "NUM > 1", and "abc" becomes -1 instead of falling back to the default of 5.
    TRequest Given("SQLFilter=&PageSize=abc");
    Doc = Make("Orders", Given.Server.get());
    EXPECT_EQ(Doc->fSQLFilter, "");
    EXPECT_EQ(Doc->fPageSize, -1);
    // Without a request the template's values and the catalogue's defaults stay.
    Doc = Make("Orders");
    EXPECT_EQ(Doc->fSQLFilter, "NUM > 1");
    EXPECT_EQ(Doc->ThemeName, Catalog().DefaultTheme);
    EXPECT_EQ(Doc->fInstanceName, "Orders");
}

TEST_F(WebDocuments, SubDocumentsAreEmbeddedUnlessTheyEmbedThemselves) {
    // Builds the template text of one embedding control: Name is the control's own name and Form
    // the document it asks for.
    auto Sub = [](const std::string& Name, const std::string& Form) {
        return "<s yrq:class=\"TestSubForm\" yrq:name=\"" + Name + "\" Form=\"" + Form + "\"/>";
    };
    AddTemplate("Lines",
                "<b yrq:class=\"TestBand\" yrq:name=\"Detail\"><f yrq:class=\"TestField\" yrq:name=\"L\"/></b>");
    // One control names a document the catalogue has, though in lower case. The others name an
    // unknown document, two names joined by a bar, and nothing at all, and none of these may embed
    // anything.
    AddTemplate("Orders", "<b yrq:class=\"TestBand\" yrq:name=\"Detail\">" + Sub("Lines", "lines") +
                              Sub("Unknown", "Nothing") + Sub("Piped", "Lines|Other") + Sub("Empty", "") + "</b>");
    AddTemplate("Self", Sub("Again", "Self"));
    // A names B before B is in the catalogue, and C leads back to A. This works because names are
    // resolved when a request's document is made and not when a template is loaded.
    AddTemplate("A", Sub("ToB", "B"));
    AddTemplate("B", Sub("ToC", "C"));
    AddTemplate("C", Sub("ToA", "A"));

    TRequest R("thm=Missing");
    TOwned<TWebDocument> Orders = Make("Orders", R.Server.get());
    auto* Lines = dynamic_cast<TWebSubDocument*>(Orders->GetChildControlByName("Lines"));
    ASSERT_NE(Lines, nullptr);
    ASSERT_NE(Lines->SubDocument, nullptr);
    // The embedded document carries the name as the control spelled it, although the template
    // found for it is called "Lines".
    EXPECT_EQ(Lines->SubDocument->DocumentName, "lines");
    // The embedded document knows the control that holds it and shares the request's server with
    // the outer document. It also has the same browser capabilities, whose names are compared
    // without regard to case.
    EXPECT_EQ(Lines->SubDocument->SubDocumentControl, Lines);
    EXPECT_EQ(Lines->SubDocument->HttpServer, R.Server.get());
    EXPECT_TRUE(Lines->SubDocument->IsSubDocument());
    EXPECT_NE(Lines->SubDocument->GetChildControlByName("L"), nullptr);
    EXPECT_TRUE(Lines->SubDocument->UserAgentCapabilities.IsSupported("cookies"));
    for (const char* None : {"Unknown", "Piped", "Empty"})
        EXPECT_EQ(static_cast<TWebSubDocument*>(Orders->GetChildControlByName(None))->SubDocument, nullptr) << None;

    // A form embedding itself, in one step and in three, ends where it would begin again.
    TOwned<TWebDocument> Self = Make("Self");
    // The control itself is there, only without a document. Code that draws sub-documents
    // therefore has to check SubDocument for null.
    EXPECT_EQ(static_cast<TWebSubDocument*>(Self->GetChildControlByName("Again"))->SubDocument, nullptr);
    TOwned<TWebDocument> A = Make("A");
    auto* ToB = static_cast<TWebSubDocument*>(A->GetChildControlByName("ToB"));
    ASSERT_NE(ToB->SubDocument, nullptr);
    auto* ToC = static_cast<TWebSubDocument*>(ToB->SubDocument->GetChildControlByName("ToC"));
    ASSERT_NE(ToC->SubDocument, nullptr);
    // B and C are embedded once each. The chain ends at C's control, since its document A is the
    // one the chain began with.
    auto* ToA = static_cast<TWebSubDocument*>(ToC->SubDocument->GetChildControlByName("ToA"));
    ASSERT_NE(ToA, nullptr);
    EXPECT_EQ(ToA->SubDocument, nullptr);
}

TEST_F(WebDocuments, SubDocumentChainsStopAtSixteenDocuments) {
    for (int i = 0; i < 20; ++i)
        AddTemplate("N" + std::to_string(i),
                    "<s yrq:class=\"TestSubForm\" yrq:name=\"Next\" Form=\"N" + std::to_string(i + 1) + "\"/>");
    // N0 to N19 exist, and N19 names N20, which does not. Without a limit the chain would be 20
    // documents long and end by itself, so a shorter result can only come from the limit.
    TOwned<TWebDocument> Top = Make("N0");
    // Starts at 1 because the limit counts the outermost document too: with a limit of sixteen the
    // chain runs from N0 to N15.
    int Documents = 1;
    for (TWebDocument* D = Top.get();; ++Documents) {
        auto* Next = static_cast<TWebSubDocument*>(D->GetChildControlByName("Next"));
        if (!Next->SubDocument)
            break;
        D = Next->SubDocument.get();
    }
    EXPECT_EQ(Documents, cMaxSubDocumentDepth);
}

// A detail record set of Count records; fails on every move when Broken.
class TCountedRecordset : public TAnyDBRecordset {
public:
    // The base class gets no connector and no statement; the overridden methods answer from Count
    // and Position alone, so the counting can be tested without a database.
    TCountedRecordset(std::int32_t ACount, bool ABroken)
        : TAnyDBRecordset(nullptr, false, "Parts", "", nullptr), Count(ACount), Broken(ABroken) {}
    std::int32_t Count, Position = 0;
    bool Broken;
    std::int32_t RecordCount() override { return Count; }
    void First() override {
        // The failure is raised on the way to the first record. The test expects the count to
        // catch it and give -1 instead of letting the exception through.
        if (Broken)
            throw Exception("connection lost");
        Position = 0;
    }
    std::int32_t MoveBy(std::int32_t By) override {
        // The position stops at Count, while the return value is the step that was asked for. A
        // caller learns that the records have ended from EOF_, not from the returned number.
        Position = std::min(Count, Position + By);
        return By;
    }
    void Next() override { Position = std::min(Count, Position + 1); }
    bool EOF_() const override { return Position >= Count; }
};

TEST_F(WebDocuments, QuickCountsAreExactUpToOneRecordPastThePage) {
    auto& Template = AddTemplate("Orders", cBands);
    TOwned<TWebDocument> Doc = Make("Orders");
    // A quick count looks one record past the page, just enough to tell whether there is a next
    // page: offset 20 and size 10 give 31 out of 100 records, but 25 when the records end there.
    // RecordCount or LastPage among the buttons requires the full 100. Without a record set the
    // sum is taken unchecked, and it stops at cMax instead of overflowing when offset and size are
    // both cMax.
    struct Case {
        std::int32_t Records, Offset, PageSize;
        bool Recordset, Broken;
        std::string Buttons;
        std::int32_t Expected;
    } Cases[] = {
        {100, 20, 10, true, false, "", 31},
        {25, 20, 10, true, false, "", 25},
        {100, 0, -1, true, false, "", 100},                     // all on one page: counted exactly
        {100, 20, 10, true, false, "First,Next,LastPage", 100}, // the bar needs the count
        {100, 20, 10, true, false, "First, recordcount", 100},
        {100, 20, 10, true, false, "First,Next,Previous", 31},
        {100, 20, 10, false, false, "", 31}, // no record set: offset + size + 1
        {100, 0, -1, false, false, "", 0},
        {100, cMax, cMax, false, false, "", cMax},
        {100, cMax - 5, 10, true, false, "", cMax - 5},
        {100, 20, 10, true, true, "", -1},
    };
    for (const Case& C : Cases) {
        // One document serves all the cases, so each of them sets every input again.
        Doc->fStartingOffset = C.Offset;
        Doc->fPageSize = C.PageSize;
        static_cast<TestBand*>(Doc->Bands[btPageHeader])->Buttons = C.Buttons;
        // The same band takes the document header's slot too, so the buttons are found whichever
        // of the two bands is asked. The slot is emptied after the loop, before the document is
        // freed.
        Doc->Bands[btDocumentHeader] = Doc->Bands[btPageHeader];
        // The document owns the record set, and reset frees the one from the case before. A new
        // one for each case also starts at position 0.
        Doc->BandRecordSets[0].reset(C.Recordset ? new TCountedRecordset(C.Records, C.Broken) : nullptr);
        EXPECT_EQ(Doc->GetProperty_QuickRecordCount(), C.Expected) << C.Records << "/" << C.Offset << "/" << C.PageSize;
    }
    Doc->Bands[btDocumentHeader] = nullptr;
    (void)Template;
}

// The controls below Control: name, 'caption', @left, #sides, (children).
std::string TreeOf(const TWebControl& Control) {
    // Values that are empty or 0 are left out, so the expected texts name only what was really
    // read: "Detail(F@9)" is a band holding F with a left of 9 and no caption.
    std::string Tree;
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i) {
        const TWebControl& C = *Control.ChildObjects->GetItems(i);
        Tree += (i ? "," : "") + C.Name;
        if (!C.Design().fCaption.empty())
            Tree += "'" + C.Design().fCaption + "'";
        if (C.fLeft)
            Tree += "@" + std::to_string(C.fLeft);
        // The cast gives null for bands and containers, so the set is shown for fields only. It
        // appears as its number, sLeft and sTop as #3.
        if (auto* Field = dynamic_cast<const TestField*>(&C); Field && Field->Sides)
            Tree += "#" + std::to_string(Field->Sides);
        if (C.ChildObjects->Count())
            Tree += "(" + TreeOf(C) + ")";
    }
    return Tree;
}

TEST_F(WebDocuments, BadTemplatesLeaveUsableDocumentsWithWhatWasRead) {
    const std::string Xml = "<?xml version=\"1.0\"?>\n";
    // The root's Width of 7 is a marker. A document with 7 was read, even if parts of it were
    // skipped; one with 0 was refused as a whole, although the attribute stands near the start of
    // its text.
    auto Body = [&](const std::string& Inside) {
        return Xml + "<yrq:object Width=\"7\"><b yrq:class=\"TestBand\" yrq:name=\"Detail\">" + Inside +
               "</b></yrq:object>";
    };
    auto Field = [](const std::string& Attributes, const std::string& Inside = "") {
        return "<f yrq:class=\"TestField\" yrq:name=\"F\" " + Attributes + ">" + Inside + "</f>";
    };
    std::string Deep = Xml + "<yrq:object Width=\"7\">";
    // Ten times the depth that the next test expects to work. The text is well formed, so nothing
    // but its depth can be the reason for refusing it.
    for (int i = 0; i < 5000; ++i)
        Deep += "<c yrq:class=\"TWebControlContainer\" yrq:name=\"C\">";
    for (int i = 0; i < 5000; ++i)
        Deep += "</c>";
    Deep += "</yrq:object>";
    // Text that is cut off, is not XML or lacks the declaration line leaves an empty document,
    // while a mistake inside sound XML costs only the part it concerns. A type letter is removed
    // from the end of a number: "12s" is read as 12 and "1.5E3d" as the text 1.5E3. In "12x5s" it
    // stays, as the rest is no number. "12.5d" is no integer, so Left stays 0.
    struct Case {
        const char* What;
        std::string Text;
        std::int32_t Width;
        // The tree as TreeOf writes it, expected of the template and of the document cloned from
        // it.
        const char* Tree;
    } Cases[] = {
        {"cut in an element", Xml + "<yrq:object Width=\"7\"><b yrq:class=\"TestBand\" yrq:name=\"Detail\"", 0, ""},
        {"cut in a closing tag", Xml + "<yrq:object Width=\"7\"><b yrq:class=\"TestBand\"></b", 0, ""},
        {"cut in a value", Xml + "<yrq:object Width=\"7\" Caption=\"abc", 0, ""},
        {"cut after the root's start", Xml + "<yrq:object Width=\"7\">", 0, ""},
        {"no declaration line", "<yrq:object Width=\"7\"/>", 0, ""},
        {"empty", "", 0, ""},
        {"not XML", Xml + "Width=7", 0, ""},
        {"unknown classes skipped with what they hold",
         Body("<g yrq:class=\"Gauge\" yrq:name=\"G\"><f yrq:class=\"TestField\" yrq:name=\"Inner\"/></g>" + Field("")),
         7, "Detail(F)"},
        {"class names: TWeb in front, not Web",
         Body("<a yrq:class=\"TWebTestField\" yrq:name=\"A\"/><w yrq:class=\"WebTestField\" yrq:name=\"W\"/>"
              "<s yrq:class=\"TWebService\" yrq:name=\"S\"/><e yrq:class=\"\" yrq:name=\"E\"/>"),
         7, "Detail(A)"},
        {"unknown properties and paths through values",
         Body(Field("Nothing=\"1\" Left.Size=\"2\" Caption.X=\"3\" Padding.Nothing=\"4\" Font.Nothing.Deeper=\"5\" "
                    "Left=\"9\"")),
         7, "Detail(F@9)"},
        {"values that do not convert keep the property", Body(Field("Left=\"tall\" Visible=\"perhaps\"")), 7,
         "Detail(F)"},
        {"unknown set members skipped", Body(Field("", "<Sides yrq:type=\"set\"><sLeft/><sNowhere/><sTop/></Sides>")),
         7, "Detail(F#3)"},
        {"a set, a list or a collection of a plain value",
         Body(Field("", "<Caption yrq:type=\"set\"><sLeft/></Caption><Left yrq:type=\"list\"><i>5</i></Left>"
                        "<Top yrq:type=\"collection\"><i Left=\"1\"/></Top><Sides yrq:type=\"other\"><sTop/></Sides>")),
         7, "Detail(F)"},
        {"type suffixes", Body(Field("Left=\"12s\" Caption=\"1.5E3d\"")), 7, "Detail(F'1.5E3'@12)"},
        {"negative with a suffix", Body(Field("Left=\"-3D\" Caption=\"-\"")), 7, "Detail(F'-'@-3)"},
        {"a fraction is no integer", Body(Field("Left=\"12.5d\" Caption=\"12x5s\"")), 7, "Detail(F'12x5s')"},
        {"quotes and braces", Body(Field("Left=\"'-4'\" Caption='\"said\"'")), 7, "Detail(F'said'@-4)"},
        {"a lone quote", Body(Field("Caption=\"'\" Left=\"{5}\"")), 7, "Detail(F@5)"},
        {"element values: quoted, and encoded data skipped",
         Body(Field("", "<Caption>'inner'</Caption><Hint>{00FF}</Hint><Left>\"6\"</Left>")), 7, "Detail(F'inner'@6)"},
        {"5,000 nested containers: refused as a whole", Deep, 0, ""},
    };
    int Made = 0;
    for (const Case& C : Cases) {
        // Each case gets a catalogue name of its own, so no template replaces an earlier one.
        const std::string Name = "Bad" + std::to_string(++Made);
        TWebDocument& Template = AddTemplateText(Name, C.Text);
        EXPECT_EQ(Template.fWidth, C.Width) << C.What;
        EXPECT_EQ(TreeOf(Template), C.Tree) << C.What;
        // Cloning has to work for refused templates too: a request for a broken form gets an empty
        // document and no exception.
        TOwned<TWebDocument> Doc = Make(Name);
        EXPECT_EQ(TreeOf(*Doc), C.Tree) << C.What;
        EXPECT_EQ(Doc->fWidth, C.Width) << C.What;
    }
}

TEST_F(WebDocuments, DeeplyNestedContainersAreBuiltClonedAndFreed) {
    std::string Nested = "<b yrq:class=\"TestBand\" yrq:name=\"Detail\">";
    // Each level holds two containers. C ends at 10 and has no children, and N starts at 20 and
    // holds the next level, so every N has exactly one sibling above it, at a distance of 20 - 10
    // = 10.
    for (int i = 0; i < 500; ++i)
        Nested += "<c yrq:class=\"TWebControlContainer\" yrq:name=\"C" + std::to_string(i) +
                  "\" Height=\"10\"/><c yrq:class=\"TWebControlContainer\" yrq:name=\"N" + std::to_string(i) +
                  "\" Top=\"20\">";
    for (int i = 0; i < 500; ++i)
        Nested += "</c>";
    AddTemplate("Deep", Nested + "</b>");
    TOwned<TWebDocument> Doc = Make("Deep");
    TAbstractWebBand* Band = Doc->Bands[btDetail];
    ASSERT_NE(Band, nullptr);
    int Depth = 0;
    // Follows the second child, N, from level to level. The innermost N has no children, so the
    // loop ends there after 500 steps; a level lost in loading or cloning would end it sooner.
    for (TWebControl* C = Band; C->ChildObjects->Count() == 2; C = C->ChildObjects->GetItems(1), ++Depth) {
        // The owning band is the outermost one at every depth, not the container a control sits
        // in.
        EXPECT_EQ(C->ChildObjects->GetItems(1)->OwnerBand, Band);
        ASSERT_EQ(C->ChildObjects->GetItems(1)->DistanceVectors.size(), 1u);
        EXPECT_EQ(C->ChildObjects->GetItems(1)->DistanceVectors[0].Distance, 10);
    }
    EXPECT_EQ(Depth, 500);
}

// The form handler, reached through the application's dispatch with "cls=form" and "cls=xform".
struct FormRequests : WebDocuments {
    void SetUp() override {
        WebDocuments::SetUp();
        // Registers the real documents and handlers in addition to the test classes, so requests
        // pass through the application's dispatch. The template then uses the class Form, which
        // the form handler can draw.
        RegisterDocuments();
        AddTemplate("Orders", cBands, Form::StaticClass());
    }
    TServed Get(const std::string& Name, const std::string& Query) {
        // The name goes into the path, where the handler looks for the form; the "cls" in the
        // query chooses the handler.
        return Send("GET", Query, "", "", "/" + Name + ".html");
    }
};

TEST_F(FormRequests, TheFormAndItsPagingInputsCarryTheirIdentifiersForTheBrowsersScripts) {
    const struct {
        const char* Query;
        const char* Instance;
    } Cases[] = {
        {"cls=form", "Orders"},
        {"cls=xform", "Orders"},
        {"cls=form&ins=Box_2", "Box_2"},
        {"cls=form&ins=%22%3E%3Cb%3E", "Orders"}, // not a name: the form's own
    };
    for (const auto& C : Cases) {
        const TServed Served = Get("Orders", C.Query);
        const std::string Id = C.Instance;
        EXPECT_EQ(Served.Status.substr(0, 3), "200") << C.Query << ": " << Served.Body;
        EXPECT_NE(Served.Body.find("<div id=\"" + Id + "\" style=\"visibility:hidden;\">\r\n"), std::string::npos)
            << C.Query << ": " << Served.Body;
        // The comparison stops at the opening quote of the value, because the record count itself
        // is not the subject here.
        EXPECT_NE(Served.Body.find("<input id=\"" + Id + "_PMRecordCount\"    type=\"hidden\" value=\""),
                  std::string::npos)
            << C.Query;
        EXPECT_NE(Served.Body.find("<input id=\"" + Id + "_PMStartingOffset\" type=\"hidden\" value=\"0\"/>"),
                  std::string::npos)
            << C.Query;
        // The last query decodes to a quote, closing brackets and a b tag. Finding that tag in the
        // page would mean that the parameter was copied into the markup.
        EXPECT_EQ(Served.Body.find("<b>"), std::string::npos) << C.Query;
    }
}

TEST_F(FormRequests, UnknownFormsAndRefusedFiltersGetThePlainErrorReplyAndRunNoStatement) {
    const struct {
        const char* Name;
        const char* Query;
        const char* Text; // the client text's start
    } Cases[] = {
        {"Nothing", "cls=form", "Form 'Nothing' not found in catalog!"},
        {"Nothing", "cls=xform", "Form 'Nothing' not found in catalog!"},
        {"Orders", "cls=form&SQLFilter=NUM%3D1%3B%20DELETE%20FROM%20PARTS", "Invalid filter."},
        {"Orders", "cls=form&SQLFilter=NUM%20IN%20(SELECT%20NUM%20FROM%20PARTS)", "Invalid filter."},
        {"Orders", "cls=form&SQLFilter=NUM%3D1%20UNION%20SELECT%201", "Invalid filter."},
        {"Orders", "cls=form&SQLFilter=NUM%3D1%20--%20x", "Invalid filter."},
        {"Orders", "cls=form&SQLFilter=NOTES%3D'a", "Invalid filter."},
        {"Orders", "cls=form&SQLFilter=SECRET%3D1", "Invalid filter."},
    };
    for (const auto& C : Cases) {
        const TServed Served = Get(C.Name, C.Query);
        EXPECT_EQ(Served.Status.substr(0, 3), "400") << C.Query;
        EXPECT_EQ(Served.Header("Content-Type"), "text/plain") << C.Query;
        // The marker and its line end take up six characters, so the client text is compared from
        // position 6 on.
        EXPECT_EQ(Served.Body.substr(0, 6), "####\r\n") << C.Query << ": " << Served.Body;
        // Only as many characters are compared as the case gives, since further text may follow
        // the start of the message.
        EXPECT_EQ(Served.Body.substr(6, std::string(C.Text).size()), C.Text) << C.Query << ": " << Served.Body;
        EXPECT_EQ(Served.Body.find("<div"), std::string::npos) << C.Query;
    }
    // The connector has recorded nothing over all the cases, so the filters were refused before
    // any of the form's data was read.
    EXPECT_TRUE(Connector().Statements().empty()) << "a refused request reaches no database";
}

TEST_F(FormRequests, AProxyFormIsAskedOfAListedServiceAsAnExternalForm) {
    // A real HTTP server on the local machine, on a port that is read back from it. It keeps the
    // requests it receives, so the test sees what the proxy really sent.
    TLoopbackHttpServer Service(
        [](const TReceivedRequest&) { return TLoopbackHttpServer::Reply(200, "<div id=\"Remote\"></div>"); });
    const std::string Host = "127.0.0.1:" + std::to_string(Service.Port());
    const std::string Query = "cls=fpxy&ServiceURL=" + Host + "&PageSize=3";

    // The same query is sent twice, before and after the service is listed, so the list is the
    // only difference between the refused and the accepted request.
    const TServed Refused = Get("Orders", Query);
    EXPECT_EQ(Refused.Status.substr(0, 3), "400");
    EXPECT_EQ(Refused.Body.substr(0, 6), "####\r\n") << Refused.Body;
    EXPECT_TRUE(Service.Requests().empty()) << "a service outside the proxy targets is not asked";

    // The list entry has the scheme in front of it, while the request's ServiceURL gives host and
    // port only; the two still match.
    Catalog().ProxyTargets = {"http://" + Host};
    const TServed Served = Get("Orders", Query);
    EXPECT_EQ(Served.Status.substr(0, 3), "200");
    EXPECT_EQ(Served.Body, "<div id=\"Remote\"></div>");
    // Exactly one request over the whole test, so the refused one never left the proxy.
    ASSERT_EQ(Service.Requests().size(), 1u);
    // The forwarded query is not the one received: fpxy has become xform, ServiceURL is gone, and
    // PageSize is passed on. Searching backwards from position 0 makes this a test of how the
    // request begins.
    EXPECT_EQ(Service.Requests()[0].Head.rfind("GET /Orders.html?cls=xform&PageSize=3 HTTP/1.1\r\n", 0), 0u)
        << Service.Requests()[0].Head;
}

TEST_F(FormRequests, TheViewModeComesFromTheRequestOrTheDefaultParameters) {
    const struct {
        const char* Query;
        // Null adds no default parameter at all, while "" adds "ViewMode=" with an empty value;
        // both end in vmContinuous.
        const char* Default; // the default parameter, when any
        TPageViewMode Mode;
    } Cases[] = {
        {"", nullptr, TPageViewMode::vmContinuous},
        {"ViewMode=vmSingle", nullptr, TPageViewMode::vmSingle},
        {"ViewMode=VMSINGLE", nullptr, TPageViewMode::vmSingle},
        {"ViewMode=vmContinuousEditable", nullptr, TPageViewMode::vmContinuousEditable},
        {"ViewMode=vmSingle%00", nullptr, TPageViewMode::vmContinuous},
        {"ViewMode=", nullptr, TPageViewMode::vmContinuous},
        {"ViewMode=%3Cscript%3E", "vmSingle", TPageViewMode::vmContinuous}, // the request's, however odd
        {"", "vmcontinuouseditable", TPageViewMode::vmContinuousEditable},
        {"", "", TPageViewMode::vmContinuous},
    };
    // Mode names are matched without regard to case but as a whole, so a zero byte after
    // "vmSingle" spoils the match. An unknown value gives vmContinuous, even where a default
    // parameter says vmSingle, because the request did name a mode.
    for (const auto& C : Cases) {
        TRequest R(C.Query);
        TOwned<Form> Doc = New<Form>();
        Doc->Create(R.Server.get(), "JavaScript", "", "Orders");
        if (C.Default)
            Doc->DefaultParameters = {std::string("ViewMode=") + C.Default};
        // Loaded is the step that applies the parameters, so the defaults have to be in place
        // before it is called.
        Doc->Loaded();
        EXPECT_EQ(Doc->GetProperty_ViewMode(), C.Mode) << C.Query << " / " << (C.Default ? C.Default : "-");
    }
}

TEST_F(FormRequests, ColumnsNeedAContinuousView) {
    const struct {
        std::int32_t Columns;
        TPageViewMode Mode;
        bool MultiColumn;
    } Cases[] = {
        {2, TPageViewMode::vmContinuous, true},  {3, TPageViewMode::vmContinuousEditable, true},
        {2, TPageViewMode::vmSingle, false},     {1, TPageViewMode::vmContinuous, false},
        {0, TPageViewMode::vmContinuous, false}, {-4, TPageViewMode::vmContinuous, false},
    };
    TOwned<Form> Doc = New<Form>();
    for (const auto& C : Cases) {
        // The document is used for all the cases, so both values are set each time. Several
        // columns need a count of at least 2 and a mode other than vmSingle; 0 and -4 count as a
        // single column.
        Doc->fColumnCount = C.Columns;
        Doc->SetProperty_ViewMode(C.Mode);
        EXPECT_EQ(Doc->IsMultiColumn(), C.MultiColumn) << C.Columns << " " << static_cast<int>(C.Mode);
    }
    EXPECT_EQ(Doc->GetProperty_ColumnLayout(), TDocumentColumnLayout::clAcrossThenDown);
}

TEST_F(FormRequests, TabOrderFollowsTopThenLeftThenTheFormerOrderInAbsoluteLayouts) {
    TOwned<Form> Doc = New<Form>();
    auto Add = [](TWebControl* Parent, const char* Name, std::int32_t Top, std::int32_t Left) {
        // The parent takes the new control over when it is created as a child, hence the release.
        // The place among the siblings is simply the order of the calls, which the expected
        // results build on.
        TWebControl* C = New<TWebControlContainer>().release();
        C->CreateAsChild(Parent, Name);
        C->fTop = Top;
        C->fLeft = Left;
        return C;
    };
    TWebControl* Box = Add(Doc.get(), "Box", 500, 0);
    Add(Doc.get(), "Low", 900, 0);
    Add(Doc.get(), "RightTop", 100, 800);
    Add(Doc.get(), "LeftTop", 100, 10);
    Add(Doc.get(), "LeftTopAgain", 100, 10);
    Add(Box, "Second", 50, 50);
    Add(Box, "First", 10, 90);
    auto Names = [](const TWebControl& Parent) {
        std::string Text;
        for (std::int32_t I = 0; I < Parent.ChildObjects->Count(); ++I)
            Text += Parent.ChildObjects->GetItems(I)->Name + " ";
        return Text;
    };
    // One call on the form also arranges the controls inside Box. Tops decide first: First at top
    // 10 goes before Second at 50, although it lies further to the right. LeftTop and LeftTopAgain
    // have the same place and keep the order in which they were added.
    Doc->AutoArrangeTabOrder();
    EXPECT_EQ(Names(*Doc), "LeftTop LeftTopAgain RightTop Box Low ");
    EXPECT_EQ(Names(*Box), "First Second ");
    // It was added fifth, so its former position is 4, counted from 0. After sorting it stands at
    // 1, which shows that zIndex is not the new position.
    EXPECT_EQ(Doc->GetChildControlByName("LeftTopAgain")->zIndex, 4) << "the former position";
    Box->SetProperty_Layout(TLayout::lHorzFlow);
    // At 0, 0 this control would come first in an absolute layout. Box now flows, so it stays last
    // and gets zIndex 2, its place after the two controls already there.
    Add(Box, "Third", 0, 0);
    Doc->AutoArrangeTabOrder();
    EXPECT_EQ(Names(*Box), "First Second Third ") << "a flow keeps its order";
    EXPECT_EQ(Box->GetChildControlByName("Third")->zIndex, 2);
}

} // namespace
} // namespace ombrel
