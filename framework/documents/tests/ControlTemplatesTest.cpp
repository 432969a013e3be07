// Templates read into trees of controls: the factory's names (old ones mapped, "TWeb" in front),
// child controls with their names and object types, backgrounds from "ImageEffect" elements,
// custom controls, design-time-only controls and classes nobody registered; and templates read
// at catalogue start from an archive ypkpack packed.
#include "PackedRoot.h"
#include "ServerTestSupport.h"

#include "documents/AbstractWebBand.h"
#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include "controls/ControlReader.h"
#include <ombrel/server/DocumentServices.h>
#include <ombrel/documents/Documents.h>
#include <ombrel/runtime/IdentMaps.h>
#include <ombrel/runtime/StringList.h>
#include "documents/SubReport.h"
#include <ombrel/runtime/TypedList.h>
#include <ombrel/documents/WebControl.h>
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/documents/WebDocument.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ombrel {
namespace {

// Registered for forms and reports alike. In the name table below, spellings such as "TWebLabel"
// and "HyperLink" must end at this class, so the class name itself is part of what is tested.
class TextLabel : public TWebControl {
    OMBREL_DECLARE_CLASS(TextLabel, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(TextLabel)

class Container : public TWebControl {
    // The factory must reach this class from "TWebPanel" and "Panel". The nesting tests also use
    // it by its own name.
    OMBREL_DECLARE_CLASS(Container, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(Container)

class CustomControl : public TWebControl {
    // Made in place of a class nobody registered when the element has a non-empty IsCustomControl.
    // The template's own class name then survives only in the design's ObjectType.
    OMBREL_DECLARE_CLASS(CustomControl, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(CustomControl)

class Band : public TAbstractWebBand {
    // Deriving from TAbstractWebBand gives it the Kind, and the document's Bands places are filled
    // from it when the template is read. Which band it becomes depends on the control's name, not
    // on its class.
    OMBREL_DECLARE_CLASS(Band, TAbstractWebBand)
};
OMBREL_DEFINE_CLASS_INLINE(Band)

// A control with a collection, a string list and a set among its properties.
class TDialPen : public TSerializable {
    OMBREL_DECLARE_CLASS(TDialPen, TSerializable)
public:
    std::int32_t Size = 0;
    std::string Name;
};
// These strings are the attribute names a template uses. The "item" elements of a collection set
// Size and Name through them.
OMBREL_DEFINE_CLASS_INLINE(TDialPen, Field<&TDialPen::Size>("Size"), Field<&TDialPen::Name>("Name"))

OMBREL_TYPED_LIST(_TDialPenList, TDialPen*, "TDialPen");

class Dial : public TWebControl {
    OMBREL_DECLARE_CLASS(Dial, TWebControl)
public:
    // Owned by the control and null until AutoInitialize has run, so code that reads a template
    // into a Dial relies on that call having come first.
    TOwned<_TDialPenList> Pens;
    TStringList Lines;
    // A bit mask in the order of the names in the SetField below: bsLeft is 1, bsTop 2, bsRight 4
    // and bsBottom 8. Left and top together give 3.
    std::int32_t Sides = 0;
    // The base part is set up first, then the empty list is made, so that a "Pens" collection has
    // somewhere to go. The list is given the TDialPen class because the template's items name no
    // class of their own.
    void AutoInitialize() override {
        inherited::AutoInitialize();
        Pens.reset(new _TDialPenList(TDialPen::StaticClass()));
    }
};
OMBREL_DEFINE_CLASS_INLINE(Dial, Field<&Dial::Pens>("Pens"), Field<&Dial::Lines>("Lines"),
                           SetField<&Dial::Sides>("Sides", "bsLeft|bsTop|bsRight|bsBottom"))

struct ControlTemplates : ::testing::Test {
    // The factory holds only these classes while the suite runs (the documents' start may have
    // registered the standard set in this program); its entries come back afterwards.
    static inline std::vector<TWebControlInfo> Saved;
    // Runs once for each suite, also for the one derived from this fixture. The current entries
    // must be moved out before the first registration, or the test classes would be saved among
    // them. The explicit clear is needed because a vector that was moved from by assignment has no
    // promised content.
    static void SetUpTestSuite() {
        Saved = std::move(WebControlFactory().CtrlList);
        WebControlFactory().CtrlList.clear();
        WebControlFactory().RegisterWebControl(TextLabel::StaticClass(), ccForm | ccReport);
        WebControlFactory().RegisterWebControl(Container::StaticClass(), ccForm);
        WebControlFactory().RegisterWebControl(CustomControl::StaticClass(), ccForm);
        WebControlFactory().RegisterWebControl(Dial::StaticClass(), ccForm);
        WebControlFactory().RegisterWebControl(Band::StaticClass(), ccForm | ccReport);
    }
    // The assignment replaces the whole list, so entries that single tests added on top, such as
    // those from RegisterDocuments, go away with the test classes.
    static void TearDownTestSuite() { WebControlFactory().CtrlList = std::move(Saved); }
    // Puts the XML declaration in front of the body and loads it into a new document. The document
    // is returned even when the text could not be read, so the tests judge a failure by what the
    // document holds.
    TOwned<TWebDocument> Read(const std::string& Body) {
        TOwned<TWebDocument> Doc = New<TWebDocument>();
        Doc->DocumentName = "Doc";
        Doc->LoadFromXMLDocument(nullptr, "<?xml version=\"1.0\"?>\n" + Body);
        return Doc;
    }
};

// Covers lookup without regard to case, the prefix, and old names with and without it.
// "WebTextLabel" must fail because only the whole "TWeb" counts as the prefix, and an empty name
// must give null rather than some default class.
TEST_F(ControlTemplates, FactoryNamesMapOldNamesAndTheWebPrefix) {
    struct Case {
        const char* Name;
        TClass Class;
    } Cases[] = {
        {"TextLabel", TextLabel::StaticClass()},
        {"textlabel", TextLabel::StaticClass()},
        {"TWebTextLabel", TextLabel::StaticClass()},
        {"TWebLabel", TextLabel::StaticClass()},
        {"HyperLink", TextLabel::StaticClass()},
        {"TWebHyperLink", TextLabel::StaticClass()},
        {"TWebPanel", Container::StaticClass()},
        {"Panel", Container::StaticClass()},
        {"WebTextLabel", nullptr},
        {"TWebService", nullptr},
        {"TWebEdit", nullptr},
        {"", nullptr},
    };
    for (const Case& C : Cases) {
        TOwned<TWebControl> Control = WebControlFactory().CreateWebControl(C.Name);
        // A name the factory doesn't know gives a null control, which is compared as a null class
        // so that hits and misses share one check. Each control is freed at the end of its turn.
        EXPECT_EQ(Control ? Control->ClassType() : nullptr, C.Class) << C.Name;
    }
}

TEST_F(ControlTemplates, ChildControlsAreMadeReadAndNamed) {
    auto Doc = Read("<yrq:object yrq:name=\"Order\" Width=\"20000\">"
                    "<c1 yrq:class=\"TWebPanel\" yrq:name=\"Box\" Left=\"100\" Height=\"5000d\">"
                    "<c2 yrq:class=\"TWebLabel\" yrq:name=\"Title\" Caption='Parts' Top=\"200\"/>"
                    "<c3 yrq:class=\"Effect_ImageEffect\" BackgroundImage=\"'panel.png'\"/>"
                    "</c1>"
                    "<c4 yrq:class=\"Gauge\" yrq:name=\"Unknown\"><c5 yrq:class=\"TextLabel\" yrq:name=\"Inner\"/></c4>"
                    "<c6 yrq:class=\"Gauge\" yrq:name=\"Custom\" IsCustomControl=\"1\" Width=\"7\"/>"
                    "<c7 yrq:class=\"TextLabel\" yrq:name=\"DesignOnly\" DesignTimeOnly=\"True\"/>"
                    "<c8 yrq:class=\"Gauge\" IsCustomControl=\"\"/>"
                    "</yrq:object>");
    // The root element names no class here, and its yrq:name serves as the object type.
    EXPECT_EQ(Doc->Design().ObjectType, "Order");
    EXPECT_EQ(Doc->fWidth, 20000);
    // Of the five elements below the root only c1 and c6 become controls. c4 has an unregistered
    // class and takes its registered child "Inner" down with it, c7 is for design time only, and
    // an empty IsCustomControl does not make c8 a custom control.
    ASSERT_EQ(Doc->ChildObjects->Count(), 2);
    TWebControl* Box = Doc->ChildObjects->GetItems(0);
    EXPECT_EQ(Box->ClassType(), Container::StaticClass());
    EXPECT_EQ(Box->Name, "Box");
    // ObjectType keeps the name as the template wrote it, while ClassType above shows the class it
    // was mapped to.
    EXPECT_EQ(Box->Design().ObjectType, "TWebPanel");
    EXPECT_EQ(Box->fLeft, 100);
    // Written as "5000d" in the template: the type letter after the digits is not part of the
    // value.
    EXPECT_EQ(Box->fHeight, 5000);
    EXPECT_EQ(Box->Parent, Doc.get());
    EXPECT_EQ(Box->WebDocument, Doc.get());
    // Only the file name is looked for, since the path around it is not what this test settles.
    EXPECT_NE(Box->ControlBackground().BackgroundPath(false).find("panel.png"), std::string::npos);
    ASSERT_EQ(Box->ChildObjects->Count(), 1); // the image effect adds no child
    TWebControl* Title = Box->ChildObjects->GetItems(0);
    EXPECT_EQ(Title->ClassType(), TextLabel::StaticClass());
    EXPECT_EQ(Title->Name, "Title");
    EXPECT_EQ(Title->Design().fCaption, "Parts");
    EXPECT_EQ(Title->fTop, 200);
    EXPECT_EQ(Title->Parent, Box);
    TWebControl* Custom = Doc->ChildObjects->GetItems(1);
    EXPECT_EQ(Custom->ClassType(), CustomControl::StaticClass());
    EXPECT_EQ(Custom->Name, "Custom");
    // The class made is CustomControl, so this is the one place where the template's "Gauge" can
    // still be found.
    EXPECT_EQ(Custom->Design().ObjectType, "Gauge");
    EXPECT_EQ(Custom->fWidth, 7);
}

TEST_F(ControlTemplates, OnlyControlsWithAnImageHaveABackgroundAndTheirClonesTheirOwn) {
    auto Doc = Read("<yrq:object yrq:name=\"Order\">"
                    "<c1 yrq:class=\"TWebPanel\" yrq:name=\"Box\">"
                    "<c2 yrq:class=\"TWebLabel\" yrq:name=\"Title\" Caption='Parts'/>"
                    "<c3 yrq:class=\"Effect_ImageEffect\" BackgroundImage=\"'panel.png'\"/>"
                    "</c1>"
                    "<c4 yrq:class=\"TWebPanel\" yrq:name=\"Plain\"/>"
                    "</yrq:object>");
    TOwned<TWebDocument> Clone = New<TWebDocument>();
    // Copies the whole tree. The loop then puts template and clone through the same checks, so the
    // template is also seen to be unchanged by the cloning.
    Clone->InitFromTemplate(*Doc);
    for (TWebDocument* D : {Doc.get(), Clone.get()}) {
        SCOPED_TRACE(D == Doc.get() ? "template" : "clone");
        TWebControl* Box = D->GetChildControlByName("Box");
        ASSERT_TRUE(Box && Box->Background());
        // A background refers back to its control. In the clone this must be the cloned Box, which
        // a background merely shared with the template could not satisfy.
        EXPECT_EQ(&Box->Background()->fOwner, Box);
        EXPECT_EQ(Box->Background()->fBackgroundImage, "panel.png");
        EXPECT_EQ(D->GetChildControlByName("Title")->Background(), nullptr);
        EXPECT_EQ(D->GetChildControlByName("Plain")->Background(), nullptr);
        // The image belongs to the panel that encloses the effect element and must not spread to
        // its child, its sibling or the document.
        EXPECT_EQ(D->Background(), nullptr);
    }
    // Compares addresses: equal images are right, but the two controls must not hold the same
    // object.
    EXPECT_NE(Clone->GetChildControlByName("Box")->Background(), Doc->GetChildControlByName("Box")->Background());
}

TEST_F(ControlTemplates, EnumerationsSetsAndCursorsArePublished) {
    // Must come before the templates are read, as some cases give a cursor by its identifier, such
    // as crHandPoint.
    RegisterIdentConverters();
    using TGet = std::function<std::int32_t(const TWebControl&)>;
    const TGet Style = [](const TWebControl& C) { return static_cast<std::int32_t>(C.fBorderStyle); };
    const TGet Sides = [](const TWebControl& C) { return C.fBorderSides; };
    const TGet Align = [](const TWebControl& C) { return static_cast<std::int32_t>(C.fAlignment); };
    const TGet Cursor = [](const TWebControl& C) { return C.fCursor; };
    const TGet Horz = [](const TWebControl& C) { return static_cast<std::int32_t>(C.fHorizontalPlacement); };
    const TGet Vert = [](const TWebControl& C) { return static_cast<std::int32_t>(C.fVerticalPlacement); };
    // The numbers probe the edges of each range: alignment 3 is taken but -1 refused, and
    // horizontal placement 5 (hpRelative) is taken but 6 refused. A refused cursor leaves -1, the
    // other refused values 0. In a set an unknown member is dropped alone, so bsTop beside
    // bsMiddle still gives 2.
    struct Case {
        std::string Template; // attributes and elements of a label
        TGet Get;
        std::int32_t Expected; // a refused value leaves the default
    } const Cases[] = {
        {"BorderStyle=\"bsDashed\"", Style, 5},
        {"BorderStyle=\"BSCTRLINSET\"", Style, 6},
        {"BorderStyle=\"2\"", Style, 2},
        {"><BorderStyle>bsOutSet</BorderStyle", Style, 3},
        {"BorderStyle=\"bsWavy\"", Style, 0},
        {"BorderStyle=\"7\"", Style, 0},
        {"><BorderSides yrq:type=\"set\"><bsLeft/><bsBottom/></BorderSides", Sides, 0b1001},
        {"><BorderSides yrq:type=\"set\"><bsTop/><bsMiddle/></BorderSides", Sides, 0b0010},
        {"><BorderSides yrq:type=\"set\"></BorderSides", Sides, 0},
        {"Alignment=\"taCenter\"", Align, 2},
        {"Alignment=\"3\"", Align, 3},
        {"Alignment=\"taMiddle\"", Align, 0},
        {"Alignment=\"-1\"", Align, 0},
        {"Cursor=\"crHandPoint\"", Cursor, -21},
        {"Cursor=\"-18\"", Cursor, -18},
        {"Cursor=\"crNowhere\"", Cursor, -1},
        {"HorizontalPlacement=\"hpRightJustify\"", Horz, 3},
        {"HorizontalPlacement=\"hpRelative\"", Horz, 5},
        {"HorizontalPlacement=\"6\"", Horz, 0},
        {"VerticalPlacement=\"vpBottomJustify\"", Vert, 3},
        {"VerticalPlacement=\"vpTop\"", Vert, 0},
    };
    for (const Case& C : Cases) {
        // The case text is spliced in before the closing bracket of the start tag. A case that
        // begins with ">" therefore closes that tag itself and leaves off its own last bracket:
        // "><BorderStyle>bsOutSet</BorderStyle" becomes a complete child element once "></c>"
        // follows.
        auto Doc = Read("<yrq:object><c yrq:class=\"TextLabel\" " + C.Template + "></c></yrq:object>");
        ASSERT_EQ(Doc->ChildObjects->Count(), 1) << C.Template;
        EXPECT_EQ(C.Get(*Doc->ChildObjects->GetItems(0)), C.Expected) << C.Template;
    }
}

TEST_F(ControlTemplates, PublishedBordersAndCursorsReachTheStyles) {
    // The template below uses the identifiers clRed and crHandPoint, so the converters have to be
    // there before it is read.
    RegisterIdentConverters();
    auto Doc = Read("<yrq:object><c yrq:class=\"TextLabel\" BorderStyle=\"bsDotted\" BorderWidth=\"529\" "
                    "BorderColor=\"clRed\" Cursor=\"crHandPoint\"><BorderSides yrq:type=\"set\"><bsTop/>"
                    "</BorderSides></c><c yrq:class=\"TextLabel\" Cursor=\"70000\"/></yrq:object>");
    ASSERT_EQ(Doc->ChildObjects->Count(), 2);
    TWebControl& Bordered = *Doc->ChildObjects->GetItems(0);
    const std::string Border = Bordered.GetCtrlHTMLBorderStyle();
    EXPECT_NE(Border.find("dotted"), std::string::npos) << Border;
    // Only bsTop is in the set, so a left border in the style would mean that BorderSides was
    // ignored.
    EXPECT_EQ(Border.find("border-left"), std::string::npos) << Border;
    EXPECT_EQ(Bordered.GetCtrlHTMLCursorStyle(), "cursor:pointer;");
    // A number beyond a cursor's 16 bits names no cursor.
    EXPECT_EQ(Doc->ChildObjects->GetItems(1)->GetCtrlHTMLCursorStyle(), "cursor:default;");
}

TEST_F(ControlTemplates, BadTemplatesLeaveTheDocumentUsable) {
    // Cut in the middle of an element: logged, nothing read.
    auto Cut = Read("<yrq:object Width=\"5\"><c yrq:class=\"TextLabel\" yrq:name=\"A\"");
    // Width="5" stands before the cut, yet it must not arrive: a text that fails to parse changes
    // nothing, not even by its readable beginning.
    EXPECT_EQ(Cut->fWidth, 0);
    EXPECT_EQ(Cut->ChildObjects->Count(), 0);
    // Unknown properties, paths through values and bad values are skipped.
    auto Odd = Read("<yrq:object Width.Size=\"1\" Caption.X=\"2\" Nothing=\"3\" Height=\"tall\" Top=\"9\">"
                    "<c yrq:class=\"TextLabel\" Left=\"'-3'\" Width=\"12.5d\"/></yrq:object>");
    EXPECT_EQ(Odd->fHeight, 0);
    // Top comes after the refused attributes in the same element, which shows that a bad one is
    // skipped without ending the reading of the rest.
    EXPECT_EQ(Odd->fTop, 9);
    ASSERT_EQ(Odd->ChildObjects->Count(), 1);
    // The inner single quotes are removed before the number is read, and the sign is kept.
    EXPECT_EQ(Odd->ChildObjects->GetItems(0)->fLeft, -3);
    EXPECT_EQ(Odd->ChildObjects->GetItems(0)->fWidth, 0); // 12.5 is no integer
    // Containers nested past the parser's bound: refused as a whole.
    std::string Deep = "<yrq:object Width=\"1\">";
    for (int i = 0; i < 5000; ++i)
        Deep += "<c yrq:class=\"Container\">";
    for (int i = 0; i < 5000; ++i)
        Deep += "</c>";
    auto TooDeep = Read(Deep + "</yrq:object>");
    EXPECT_EQ(TooDeep->ChildObjects->Count(), 0);
    // Within it, every level is built.
    std::string Nested = "<yrq:object>";
    for (int i = 0; i < 300; ++i)
        Nested += "<c yrq:class=\"Container\">";
    for (int i = 0; i < 300; ++i)
        Nested += "</c>";
    auto Built = Read(Nested + "</yrq:object>");
    int Depth = 0;
    // Follows the only child down until a control has none. The document is the first parent, so
    // 300 nested containers give 300 steps. The pointers are borrowed from Built, which has to
    // outlive the loop.
    for (TWebControl* C = Built.get(); C->ChildObjects->Count() == 1; C = C->ChildObjects->GetItems(0))
        ++Depth;
    EXPECT_EQ(Depth, 300);
}

// Templates packed into the archive by ypkpack, read into the catalogue's documents at start.
struct ArchivedTemplates : ControlTemplates {
    ombrel::testing::TTestRoot Root;

    // Runs before each test and adds to the classes the suite registered. It has to precede Start,
    // because the catalogue reads the templates while it initializes.
    void SetUp() override { RegisterDocuments(); }
    // The loader is set outside this fixture's own objects, so it is taken back after each test
    // and later catalogue starts in the same program don't use it.
    void TearDown() override { SetDocumentTemplateLoader(nullptr); }
    // Packs the description with the templates as resources and starts the catalogue.
    void Start(const std::vector<std::pair<std::string, std::string>>& Templates) {
        // A sibling of the root rather than a directory inside it, so the loose template files
        // never lie where the catalogue's root is.
        const std::filesystem::path Resources = Root.Dir.string() + "-resources";
        std::filesystem::create_directories(Resources);
        for (const auto& [Name, Text] : Templates)
            std::ofstream(Resources / Name, std::ios::binary) << Text;
        // A failed assertion leaves only Start, not the test that called it; the tests notice
        // through their own check for a null template. The description names three documents, but
        // a test may supply templates for just some of them.
        ASSERT_TRUE(ombrel::testing::PackRoot(Root.Dir,
                                              "[GlobalCatalog]\nTitle=Ombrel\nAppType=1\nRequiresDatabase=false\n"
                                              "[Table]\nName=Parts\nSysName=PARTS\n"
                                              "[Field]\nName=Number\nSysName=NUM\nDataType=gdtInteger\n"
                                              "[Field]\nName=Price\nSysName=PRICE\nDataType=gdtCurrency\n"
                                              "Format=#,##0.00\n"
                                              "[Form]\nName=Order\nTemplateName=Order.xml\n"
                                              "AggregateCtrl=Total=Sum(NUM)\n"
                                              "[Report]\nName=Invoice\nTemplateName=Invoice.xml\n"
                                              "[Report]\nName=Statement\nTemplateName=Statement.xml\n"
                                              "AggregateCtrl=Total=Sum(NUM)\n",
                                              Resources));
        // Removed before the catalogue starts, so the templates it reads can only come from the
        // archive.
        std::filesystem::remove_all(Resources);
        Catalog().Initialize();
    }
    // Gives null both for an unknown name and for a template that is no TWebDocument. The pointer
    // is borrowed: the catalogue's document data keeps the ownership.
    static TWebDocument* Template(const char* Name) {
        TWebDocumentData* Data = Catalog().GetProperty_DocumentData(Name);
        return Data ? dynamic_cast<TWebDocument*>(Data->Template.get()) : nullptr;
    }
};

// Mixes the ways a value may be written: plain, in inner quotes, with a type letter as in "10d"
// and "3s", and as element text with an entity. The set has an unknown member and c4 an
// unregistered class, and both must be passed over without harm to their neighbours.
const char* cArchivedOrder =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<yrq:object yrq:class=\"TForm\" yrq:name=\"Order\" DataSource=\"Parts\" PageSize=\"10d\" ColumnCount=\"'2'\">\r\n"
    " <SQLFilter>\"NUM &gt; 3\"</SQLFilter>\r\n"
    " <c1 yrq:class=\"TWebPanel\" yrq:name=\"Box\" Top=\"100\">\r\n"
    "  <c2 yrq:class=\"TWebLabel\" yrq:name=\"Title\" Caption=\"'Parts'\"/>\r\n"
    "  <c3 yrq:class=\"TWebDial\" yrq:name=\"Speed\" Width=\"125d\">\r\n"
    "   <Pens yrq:type=\"collection\"><item Size=\"1\" Name=\"'thin'\"/><item Size=\"3s\"/></Pens>\r\n"
    "   <Lines yrq:type=\"list\"><i>'one'</i><i>two</i></Lines>\r\n"
    "   <Sides yrq:type=\"set\"><bsLeft/><bsNowhere/><bsTop/></Sides>\r\n"
    "  </c3>\r\n"
    " </c1>\r\n"
    " <c4 yrq:class=\"TWebService\" yrq:name=\"Service\"/>\r\n"
    "</yrq:object>\r\n";

TEST_F(ArchivedTemplates, CatalogueStartReadsPropertiesCollectionsListsSetsAndChildControls) {
    Start({{"Order.xml", cArchivedOrder}, {"Invoice.xml", "<?xml version=\"1.0\"?>\n<yrq:object Width=\"5\"><c"}});
    TWebDocument* Order = Template("Order");
    ASSERT_NE(Order, nullptr);
    EXPECT_EQ(Order->Name, "Order");
    EXPECT_EQ(Order->fDataSource, "Parts");
    EXPECT_EQ(Order->fPageSize, 10);
    EXPECT_EQ(Order->fColumnCount, 2);
    // The value is the text of an element: the surrounding double quotes are dropped and the
    // entity becomes a plain greater-than sign.
    EXPECT_EQ(Order->fSQLFilter, "NUM > 3");
    ASSERT_EQ(Order->ChildObjects->Count(), 1) << "the old name of a class nobody registers makes nothing";
    TWebControl* Box = Order->ChildObjects->GetItems(0);
    EXPECT_EQ(Box->ClassType(), Container::StaticClass());
    EXPECT_EQ(Box->fTop, 100);
    ASSERT_EQ(Box->ChildObjects->Count(), 2);
    TWebControl* Title = Box->ChildObjects->GetItems(0);
    EXPECT_EQ(Title->ClassType(), TextLabel::StaticClass());
    EXPECT_EQ(Title->Design().ObjectType, "TWebLabel");
    EXPECT_EQ(Title->Design().fCaption, "Parts");
    // "TWebDial" loses its prefix and finds Dial. The cast also proves the class before the Dial
    // fields are read.
    auto* Speed = dynamic_cast<Dial*>(Box->ChildObjects->GetItems(1));
    ASSERT_NE(Speed, nullptr);
    EXPECT_EQ(Speed->Name, "Speed");
    EXPECT_EQ(Speed->fWidth, 125);
    EXPECT_EQ(Speed->WebDocument, Order);
    // The document order of the items is kept. The second item gives only a Size, written "3s",
    // which must read as 3.
    ASSERT_EQ(Speed->Pens->Count(), 2);
    EXPECT_EQ(Speed->Pens->GetItems(0)->Size, 1);
    EXPECT_EQ(Speed->Pens->GetItems(0)->Name, "thin");
    EXPECT_EQ(Speed->Pens->GetItems(1)->Size, 3);
    ASSERT_EQ(Speed->Lines.Count(), 2);
    // One entry is quoted in the template and the other is not; both must come out as bare text.
    EXPECT_EQ(Speed->Lines.Strings(0), "one");
    EXPECT_EQ(Speed->Lines.Strings(1), "two");
    EXPECT_EQ(Speed->Sides, 0b11) << "bsLeft and bsTop; the unknown member is skipped";

    // A template cut in the middle leaves its document empty; the catalogue goes on.
    TWebDocument* Invoice = Template("Invoice");
    ASSERT_NE(Invoice, nullptr);
    EXPECT_EQ(Invoice->fWidth, 0);
    EXPECT_EQ(Invoice->ChildObjects->Count(), 0);
}

// The names choose the bands: ReportHeader becomes btDocumentHeader, gfooter0 becomes
// btGroupFooter0, and Band9 matches nothing and falls back to btDetail. It stands before the real
// Detail so that two bands compete for one place. Tops and heights in the detail band are picked
// for the distance check.
const char* cArchivedStatement =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<yrq:object yrq:name=\"Statement\">\r\n"
    " <b0 yrq:class=\"Band\" yrq:name=\"Band9\"/>\r\n"
    " <b1 yrq:class=\"Band\" yrq:name=\"ReportHeader\" Height=\"1000\"/>\r\n"
    " <b2 yrq:class=\"TWebBand\" yrq:name=\"Detail\" Height=\"3000\">\r\n"
    "  <l1 yrq:class=\"TextLabel\" yrq:name=\"Num\" DataField=\"Number\" Height=\"500\"/>\r\n"
    "  <l2 yrq:class=\"TextLabel\" yrq:name=\"total\" DataField=\"=Sum(NUM)\" Top=\"800\"/>\r\n"
    "  <l3 yrq:class=\"TextLabel\" yrq:name=\"Twice\" DataField=\"=Number*2\" Top=\"1500\"/>\r\n"
    "  <l4 yrq:class=\"TextLabel\" yrq:name=\"Heading\" Caption=\"Parts\"/>\r\n"
    "  <s1 yrq:class=\"TWebSubReport\" yrq:name=\"Lines\" Report=\"Invoice\" LinkMasterField=\"'NUM'\" "
    "Top=\"2000\"/>\r\n"
    " </b2>\r\n"
    " <b3 yrq:class=\"Band\" yrq:name=\"gfooter0\"/>\r\n"
    "</yrq:object>\r\n";

TEST_F(ArchivedTemplates, BandsAreAssignedByNameWithTheirControlsFlagsAndDistances) {
    Start({{"Order.xml", cArchivedOrder}, {"Statement.xml", cArchivedStatement}});
    TWebDocument* Statement = Template("Statement");
    ASSERT_NE(Statement, nullptr);
    ASSERT_EQ(Statement->ChildObjects->Count(), 4);
    // The static cast holds because all four children of this template are bands, which the count
    // above confirms only in number. A template with other top-level controls would need a checked
    // cast.
    auto BandAt = [&](std::int32_t i) { return static_cast<TAbstractWebBand*>(Statement->ChildObjects->GetItems(i)); };
    EXPECT_EQ(BandAt(0)->Kind, btDetail) << "a name no band type has";
    EXPECT_EQ(Statement->Bands[btDocumentHeader], BandAt(1));
    EXPECT_EQ(BandAt(1)->Kind, btDocumentHeader);
    TAbstractWebBand* Detail = BandAt(2);
    EXPECT_EQ(Statement->Bands[btDetail], Detail) << "the later band of a type holds the place";
    EXPECT_EQ(Statement->Bands[btGroupFooter0], BandAt(3));
    EXPECT_EQ(BandAt(3)->Kind, btGroupFooter0);
    // A band counts as its own owner, so code can ask a band or a control inside it in the same
    // way.
    EXPECT_EQ(Detail->OwnerBand, Detail);

    // A DataField makes a control variant, and one that starts with "=" also an expression.
    // "Twice" shows that an expression alone is no aggregate. "total" has a Sum and matches the
    // description's AggregateCtrl entry "Total" except for case.
    const struct {
        const char* Name;
        bool Variant, Aggregate, Expression;
    } Flags[] = {{"Num", true, false, false},
                 {"total", true, true, true},
                 {"Twice", true, false, true},
                 {"Heading", false, false, false}};
    for (const auto& F : Flags) {
        TWebControl* C = Detail->GetChildControlByName(F.Name);
        ASSERT_NE(C, nullptr) << F.Name;
        EXPECT_EQ(C->OwnerBand, Detail) << F.Name;
        EXPECT_EQ(C->OwnerBandKind, btDetail) << F.Name;
        EXPECT_EQ(C->IsVariant, F.Variant) << F.Name;
        EXPECT_EQ(C->IsAggregate, F.Aggregate) << F.Name;
        EXPECT_EQ(C->IsExpression, F.Expression) << F.Name;
    }
    TWebControl* Total = Detail->GetChildControlByName("total");
    ASSERT_FALSE(Total->DistanceVectors.empty());
    EXPECT_EQ(Total->DistanceVectors[0].Ctrl->Name, "Num");
    // Num starts at 0 and is 500 high, so it ends at 500; total starts at 800, which leaves 300
    // between them.
    EXPECT_EQ(Total->DistanceVectors[0].Distance, 300);

    auto* Lines = dynamic_cast<SubReport*>(Detail->GetChildControlByName("Lines"));
    ASSERT_NE(Lines, nullptr) << "the documents' start registers SubReport";
    EXPECT_EQ(Lines->DocumentName(), "Invoice");
    EXPECT_EQ(Lines->fLinkMasterField, "NUM");
}

// Formats of bound fields come from the catalogue when the templates are read: a clone shares
// its template's design values instead of taking its own copy to hold the format.
TEST_F(ArchivedTemplates, TemplatesTakeTheirFieldsFormatsAtStartAndClonesShareThem) {
    // One label for each outcome: format from the catalogue, format from the template, a field
    // without a format, a field the table doesn't have, and a label bound to nothing whose caption
    // merely equals a field's name.
    const char* Prices = "<?xml version=\"1.0\"?>\n"
                         "<yrq:object yrq:name=\"Order\" DataSource=\"Parts\">"
                         "<l1 yrq:class=\"TextLabel\" yrq:name=\"Catalogued\" DataField=\"Price\"/>"
                         "<l2 yrq:class=\"TextLabel\" yrq:name=\"Designed\" DataField=\"Price\" Format=\"'0'\"/>"
                         "<l3 yrq:class=\"TextLabel\" yrq:name=\"Plain\" DataField=\"Number\"/>"
                         "<l4 yrq:class=\"TextLabel\" yrq:name=\"Unknown\" DataField=\"Weight\"/>"
                         "<l5 yrq:class=\"TextLabel\" yrq:name=\"Unbound\" Caption=\"'Price'\"/>"
                         "</yrq:object>";
    Start({{"Order.xml", Prices}});
    TWebDocument* Order = Template("Order");
    ASSERT_NE(Order, nullptr);
    const struct {
        const char* Name;
        // The template's own "0" must win over the catalogue's format for the same field, and an
        // unknown field leaves the format empty instead of failing the load.
        const char* Format;
    } Cases[] = {{"Catalogued", "#,##0.00"}, {"Designed", "0"}, {"Plain", ""}, {"Unknown", ""}, {"Unbound", ""}};
    // The first clone is destroyed before the second is made, so the second round also shows that
    // freeing a clone leaves the template's shared design intact.
    for (int Round = 0; Round < 2; ++Round) {
        TOwned<TWebDocument> Clone = New<TWebDocument>();
        Clone->InitFromTemplate(*Order);
        for (const auto& Case : Cases) {
            const TWebControl* Source = Order->GetChildControlByName(Case.Name);
            const TWebControl* Cloned = Clone->GetChildControlByName(Case.Name);
            ASSERT_NE(Source, nullptr) << Case.Name;
            ASSERT_NE(Cloned, nullptr) << Case.Name;
            EXPECT_EQ(Source->Design().fFormat, Case.Format) << Case.Name;
            EXPECT_EQ(Cloned->Design().fFormat, Case.Format) << Case.Name;
            // Compares addresses, not contents: had the format been filled in on the clone, it
            // would have needed a design of its own and the equal texts above would not reveal it.
            EXPECT_EQ(&Cloned->Design(), &Source->Design()) << Case.Name << ": the clone copied its design";
        }
    }
}

} // namespace
} // namespace ombrel
