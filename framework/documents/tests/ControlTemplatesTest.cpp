// Templates read into trees of controls: the factory's names (old ones mapped, "TWeb" in front),
// child controls with their names and object types, backgrounds from "ImageEffect" elements,
// custom controls, design-time-only controls and classes nobody registered.
#include <ombrel/ControlReader.h>
#include <ombrel/WebControl.h>
#include <ombrel/WebControlFactory.h>
#include <ombrel/WebDocument.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ombrel {
namespace {

class TextLabel : public TWebControl {
    OMBREL_DECLARE_CLASS(TextLabel, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(TextLabel)

class Container : public TWebControl {
    OMBREL_DECLARE_CLASS(Container, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(Container)

class CustomControl : public TWebControl {
    OMBREL_DECLARE_CLASS(CustomControl, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(CustomControl)

struct ControlTemplates : ::testing::Test {
    // The factory holds only these classes while the suite runs (the documents' start may have
    // registered the standard set in this program); its entries come back afterwards.
    static inline std::vector<TWebControlInfo> Saved;
    static void SetUpTestSuite() {
        Saved = std::move(WebControlFactory().CtrlList);
        WebControlFactory().CtrlList.clear();
        WebControlFactory().RegisterWebControl(TextLabel::StaticClass(), ccForm | ccReport);
        WebControlFactory().RegisterWebControl(Container::StaticClass(), ccForm);
        WebControlFactory().RegisterWebControl(CustomControl::StaticClass(), ccForm);
    }
    static void TearDownTestSuite() { WebControlFactory().CtrlList = std::move(Saved); }
    TOwned<TWebDocument> Read(const std::string& Body) {
        TOwned<TWebDocument> Doc = New<TWebDocument>();
        Doc->DocumentName = "Doc";
        Doc->LoadFromXMLDocument(nullptr, "<?xml version=\"1.0\"?>\n" + Body);
        return Doc;
    }
};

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
    EXPECT_EQ(Doc->ObjectType, "Order");
    EXPECT_EQ(Doc->fWidth, 20000);
    ASSERT_EQ(Doc->ChildObjects->Count(), 2);
    TWebControl* Box = Doc->ChildObjects->GetItems(0);
    EXPECT_EQ(Box->ClassType(), Container::StaticClass());
    EXPECT_EQ(Box->Name, "Box");
    EXPECT_EQ(Box->ObjectType, "TWebPanel");
    EXPECT_EQ(Box->fLeft, 100);
    EXPECT_EQ(Box->fHeight, 5000);
    EXPECT_EQ(Box->Parent, Doc.get());
    EXPECT_EQ(Box->WebDocument, Doc.get());
    EXPECT_NE(Box->FControlBackground->BackgroundPath(false).find("panel.png"), std::string::npos);
    ASSERT_EQ(Box->ChildObjects->Count(), 1); // the image effect adds no child
    TWebControl* Title = Box->ChildObjects->GetItems(0);
    EXPECT_EQ(Title->ClassType(), TextLabel::StaticClass());
    EXPECT_EQ(Title->Name, "Title");
    EXPECT_EQ(Title->fCaption, "Parts");
    EXPECT_EQ(Title->fTop, 200);
    EXPECT_EQ(Title->Parent, Box);
    TWebControl* Custom = Doc->ChildObjects->GetItems(1);
    EXPECT_EQ(Custom->ClassType(), CustomControl::StaticClass());
    EXPECT_EQ(Custom->Name, "Custom");
    EXPECT_EQ(Custom->ObjectType, "Gauge");
    EXPECT_EQ(Custom->fWidth, 7);
}

TEST_F(ControlTemplates, BadTemplatesLeaveTheDocumentUsable) {
    // Cut in the middle of an element: logged, nothing read.
    auto Cut = Read("<yrq:object Width=\"5\"><c yrq:class=\"TextLabel\" yrq:name=\"A\"");
    EXPECT_EQ(Cut->fWidth, 0);
    EXPECT_EQ(Cut->ChildObjects->Count(), 0);
    // Unknown properties, paths through values and bad values are skipped.
    auto Odd = Read("<yrq:object Width.Size=\"1\" Caption.X=\"2\" Nothing=\"3\" Height=\"tall\" Top=\"9\">"
                    "<c yrq:class=\"TextLabel\" Left=\"'-3'\" Width=\"12.5d\"/></yrq:object>");
    EXPECT_EQ(Odd->fHeight, 0);
    EXPECT_EQ(Odd->fTop, 9);
    ASSERT_EQ(Odd->ChildObjects->Count(), 1);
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
    for (TWebControl* C = Built.get(); C->ChildObjects->Count() == 1; C = C->ChildObjects->GetItems(0))
        ++Depth;
    EXPECT_EQ(Depth, 300);
}

} // namespace
} // namespace ombrel
