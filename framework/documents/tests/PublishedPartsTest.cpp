// The parts a control publishes besides its plain values: its font (the size derived from the
// height), its property list, its control styles (a collection whose style texts expand when
// set) and its background (with a button's offsets). Templates set them by path in attributes
// and elements, every serialiser carries them, and bad values are refused with their error while
// the part keeps its values.
#include "controls/ControlReader.h"
#include <ombrel/runtime/IdentMaps.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/PublishedProperties.h>
#include "controls/WebButtons.h"
#include <ombrel/documents/WebControl.h>
#include <ombrel/documents/WebControlFactory.h>
#include <ombrel/documents/WebDocument.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ombrel {
namespace {

// Adds nothing to TWebControl, so what the tests set on it are the parts that the base class
// publishes.
class PartsLabel : public TWebControl {
    OMBREL_DECLARE_CLASS(PartsLabel, TWebControl)
};
OMBREL_DEFINE_CLASS_INLINE(PartsLabel)

using TLines = std::vector<std::string>;

// Swaps the global control list for one that holds just PartsLabel and Button, so the tests do not
// depend on what else is registered. The list is process-wide, so it is put back when the suite
// ends.
struct PublishedParts : ::testing::Test {
    static inline std::vector<TWebControlInfo> Saved;
    static void SetUpTestSuite() {
        Saved = std::move(WebControlFactory().CtrlList);
        WebControlFactory().CtrlList.clear();
        RegisterIdentConverters();
        WebControlFactory().RegisterWebControl(PartsLabel::StaticClass(), ccForm);
        WebControlFactory().RegisterWebControl(Button::StaticClass(), ccForm);
    }
    static void TearDownTestSuite() { WebControlFactory().CtrlList = std::move(Saved); }

    // The one control a template body (attributes, then elements) makes.
    TOwned<TWebDocument> Doc;
    // Body starts inside the start tag of the c element and has to close it itself:
    // Font.Size="12"> gives attributes only, while a body that begins with > gives elements only.
    // The control stays among the children of Doc, which the next call replaces, so the pointer is
    // not to be kept across calls. A count other than one is reported here and yields null, which
    // callers test.
    TWebControl* Read(const std::string& Class, const std::string& Body) {
        Doc = New<TWebDocument>();
        Doc->DocumentName = "Doc";
        Doc->LoadFromXMLDocument(nullptr, "<?xml version=\"1.0\"?>\n<yrq:object><c yrq:class=\"" + Class + "\" " +
                                              Body + "</c></yrq:object>");
        EXPECT_EQ(Doc->ChildObjects->Count(), 1) << Body;
        return Doc->ChildObjects->Count() == 1 ? Doc->ChildObjects->GetItems(0) : nullptr;
    }
};

// Reads the offset field that Member points to. A background of another type gives -1, a value no
// check here expects, so the comparison fails instead of the cast.
std::int32_t Offset(TWebControl& C, std::int32_t ButtonBackground::*Member) {
    auto* B = dynamic_cast<ButtonBackground*>(&C.ControlBackground());
    return B ? B->*Member : -1;
}

// Each case builds one control from a template and inspects what it set. Style 5 equals fsBold |
// fsUnderline; in the set form the unknown member fsShadow is passed over and the known ones still
// count. Quotes around a list item are stripped.
TEST_F(PublishedParts, TemplatesSetEachPartByPathInAttributesAndElements) {
    using TCheck = std::function<void(TWebControl&)>;
    struct Case {
        const char* Class;
        std::string Body; // attributes, ">", elements
        TCheck Check;
    } const Cases[] = {
        {"PartsLabel", "Font.Name=\"'Tahoma'\">",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetName(), "Tahoma"); }},
        {"PartsLabel", "><Font.Name>Verdana</Font.Name>",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetName(), "Verdana"); }},
        // The size sets the height (pixels at 96 dpi, negative), and reads back from it.
        {"PartsLabel", "Font.Size=\"12\">",
         [](TWebControl& C) {
             // 12 points are 12 * 96 / 72 = 16 pixels, kept negative. In the cases below 9 points
             // give -12, and a height of -20 reads back as 15 points.
             EXPECT_EQ(C.Design().fFont.GetHeight(), -16);
             EXPECT_EQ(C.Design().fFont.GetProperty_Size(), 12);
         }},
        {"PartsLabel", "><Font.Size>9</Font.Size>",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetHeight(), -12); }},
        {"PartsLabel", "Font.Height=\"-20\">",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetProperty_Size(), 15); }},
        {"PartsLabel", "Font.Color=\"clRed\">",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetColor(), 0x0000FF); }},
        {"PartsLabel", "><Font.Color>16711680</Font.Color>",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetColor(), 0xFF0000); }},
        {"PartsLabel", "Font.Style=\"5\">",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetStyle(), fsBold | fsUnderline); }},
        {"PartsLabel", "><Font.Style yrq:type=\"set\"><fsItalic/><fsStrikeOut/><fsShadow/></Font.Style>",
         [](TWebControl& C) { EXPECT_EQ(C.Design().fFont.GetStyle(), fsItalic | fsStrikeOut); }},
        {"PartsLabel", "><Font.Properties yrq:type=\"list\"><i>Name</i><i>'#Theme#Fonts.Body'</i></Font.Properties>",
         [](TWebControl& C) {
             EXPECT_EQ(C.Design().fFont.GetProperties(), (TLines{"Name", "#Theme#Fonts.Body"}));
         }},
        // The property list as a string list object or a list element.
        {"PartsLabel", "><Properties><Strings><s>Color</s><s>'#Theme#Styles.Box.Color'</s></Strings></Properties>",
         [](TWebControl& C) {
             EXPECT_EQ(C.Design().FProperties, (TLines{"Color", "#Theme#Styles.Box.Color"}));
         }},
        {"PartsLabel", "><Properties yrq:type=\"list\"><i>BorderWidth</i><i>3</i></Properties>",
         [](TWebControl& C) {
             EXPECT_EQ(C.Design().FProperties, (TLines{"BorderWidth", "3"}));
         }},
        // Control styles: one item per element; style texts expand, NSProps appends.
        {"PartsLabel",
         "><ControlStyles yrq:type=\"collection\"><item SProps=\"Heading|Color,BorderWidth\">"
         "<Font.NSProps yrq:type=\"list\"><i>Name</i><i>Arial</i></Font.NSProps></item>"
         "<item><Properties yrq:type=\"list\"><i>Color</i><i>255</i></Properties>"
         "<NSProps yrq:type=\"list\"><i>Cursor</i><i>crHandPoint</i></NSProps><Font.Name>Courier</Font.Name>"
         "</item></ControlStyles>",
         [](TWebControl& C) {
             ASSERT_EQ(C.Design().FControlStyles.Count(), 2);
             // The name before the bar gives the Style line, and each name after it a line of its
             // own, in the order written. Heading|Color,BorderWidth thus makes three lines, each
             // with the theme path spelled out.
             EXPECT_EQ(C.Design().FControlStyles.GetItems(0)->FProperties,
                       (TLines{"Style=#Theme#Styles.Heading.Style", "Color=#Theme#Styles.Heading.Color",
                               "BorderWidth=#Theme#Styles.Heading.BorderWidth"}));
             EXPECT_EQ(C.Design().FControlStyles.GetItems(0)->FFont.GetProperties(), (TLines{"Name", "Arial"}));
             // NSProps adds to the lines that Properties has set before it, so Color and 255 stay
             // in front.
             EXPECT_EQ(C.Design().FControlStyles.GetItems(1)->FProperties,
                       (TLines{"Color", "255", "Cursor", "crHandPoint"}));
             EXPECT_EQ(C.Design().FControlStyles.GetItems(1)->FFont.GetName(), "Courier");
         }},
        // A style font's text expands under the style's name.
        {"PartsLabel",
         "><ControlStyles yrq:type=\"collection\"><item><Properties yrq:type=\"list\"><i>Style</i><i>Box</i>"
         "</Properties><Font.SProps>Name,Color</Font.SProps></item></ControlStyles>",
         [](TWebControl& C) {
             ASSERT_EQ(C.Design().FControlStyles.Count(), 1);
             // The text Name,Color names no style. Box is taken from the style's own property
             // list, which the element before it has filled.
             EXPECT_EQ(C.Design().FControlStyles.GetItems(0)->FFont.GetProperties(),
                       (TLines{"Name=Box.Font.Name", "Color=Box.Font.Color"}));
         }},
        // The background by path, and through an image effect element.
        {"PartsLabel", "ControlBackground.BackgroundImage=\"'panel.png'\">",
         [](TWebControl& C) {
             EXPECT_EQ(C.ControlBackground().fBackgroundImage, "panel.png");
             EXPECT_FALSE(C.ControlBackground().fAbsolutePath);
         }},
        {"PartsLabel", "><ControlBackground.BackgndImage>/img/abs.png</ControlBackground.BackgndImage>",
         [](TWebControl& C) {
             EXPECT_EQ(C.ControlBackground().fBackgroundImage, "/img/abs.png");
             EXPECT_TRUE(C.ControlBackground().fAbsolutePath);
         }},
        {"PartsLabel", "><e yrq:class=\"TImageEffect\" BackgndImage=\"/a.png\"/>",
         [](TWebControl& C) { EXPECT_TRUE(C.ControlBackground().fAbsolutePath); }},
        // A button's offsets: by path, and on its image effect as attributes or elements.
        {"Button", "ControlBackground.OffsetLeft=\"4\" ControlBackground.OffsetBottom=\"5\">",
         [](TWebControl& C) {
             EXPECT_EQ(Offset(C, &ButtonBackground::OffsetLeft), 4);
             EXPECT_EQ(Offset(C, &ButtonBackground::OffsetBottom), 5);
         }},
        {"Button", "><e yrq:class=\"TImageEffect\" OffsetTop=\"3\"><OffsetRight>7</OffsetRight></e>",
         [](TWebControl& C) {
             EXPECT_EQ(Offset(C, &ButtonBackground::OffsetTop), 3);
             EXPECT_EQ(Offset(C, &ButtonBackground::OffsetRight), 7);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Body);
        if (TWebControl* Made = Read(C.Class, C.Body))
            C.Check(*Made);
    }
}

// Template reading passes over a bad value without throwing, unlike the setters and the JSON
// reader tested below. Some bodies hold several bad values, so each has to be refused by itself
// and the control still made.
TEST_F(PublishedParts, BadTemplateValuesLeaveEachPartAsItWas) {
    using TCheck = std::function<void(TWebControl&)>;
    // These are the values of a font nobody has set. HeightNotSet marks the missing height, so a
    // refused size must not leave a number in its place.
    const TCheck FontUnchanged = [](TWebControl& C) {
        EXPECT_EQ(C.Design().fFont.GetName(), "Arial");
        EXPECT_EQ(C.Design().fFont.GetHeight(), TFont::HeightNotSet);
        EXPECT_EQ(C.Design().fFont.GetStyle(), 0);
        EXPECT_EQ(C.Design().fFont.GetColor(), 0);
    };
    const TCheck NoStyleLines = [](TWebControl& C) {
        ASSERT_EQ(C.Design().FControlStyles.Count(), 1);
        EXPECT_TRUE(C.Design().FControlStyles.GetItems(0)->FProperties.empty());
        EXPECT_TRUE(C.Design().FControlStyles.GetItems(0)->FFont.GetProperties().empty());
    };
    // 16 is no combination of the four style flags, 12.5 is no whole number, Font as a whole takes
    // no text, and Font.Name.Length goes a step beyond a string. An empty style name or property
    // name voids the whole style text, so Color in Box|Color,,Width is not kept either.
    const std::pair<std::string, TCheck> Cases[] = {
        {"Font.Size=\"abc\" Font.Weight=\"3\" Font.Style=\"16\" Font.Color=\"clNowhere\">", FontUnchanged},
        {"Font.Height=\"12.5\" Font=\"Tahoma\"><Font.Name.Length>3</Font.Name.Length>", FontUnchanged},
        {"><Font.Style yrq:type=\"list\"><i>fsBold</i></Font.Style>", FontUnchanged},
        {"><ControlStyles yrq:type=\"collection\"><item SProps=\"|Color\"/></ControlStyles>", NoStyleLines},
        {"><ControlStyles yrq:type=\"collection\"><item SProps=\"Box|Color,,Width\"/></ControlStyles>", NoStyleLines},
        {"><ControlStyles yrq:type=\"collection\"><item SProps=\"\"><Font.SProps>,</Font.SProps></item>"
         "</ControlStyles>",
         NoStyleLines},
        {"Properties=\"Color\" ControlBackground=\"x.png\" ControlBackground.Nothing=\"1\">",
         [](TWebControl& C) {
             // A text cannot stand for a whole list or a whole background, and a path to an
             // unknown member changes nothing.
             EXPECT_TRUE(C.Design().FProperties.empty());
             EXPECT_TRUE(C.ControlBackground().fBackgroundImage.empty());
         }},
    };
    for (const auto& [Body, Check] : Cases) {
        SCOPED_TRACE(Body);
        if (TWebControl* Made = Read("PartsLabel", Body))
            Check(*Made);
    }
}

// Calls the property setters directly, where a refused value raises an exception that names the
// property or the value. The checks then confirm that the object still holds what it had.
TEST_F(PublishedParts, SettersRefuseBadValuesWithTheirErrorAndWriteNothing) {
    TControlFont Font;
    // Gives the font a height to lose: 10 points are 13.33 pixels, stored as -13, which must
    // survive the refused values.
    Font.SetProperty_Size(10);
    struct Case {
        std::function<void()> Set;
        const char* Error;
    } const FontCases[] = {
        {[&] { SetStrPropValue(Font, "Weight", "3"); }, "Unknown property TControlFont.Weight"},
        {[&] { SetIntPropValue(Font, "Style", 16); }, "'16' is not a value of property Style"},
        {[&] { SetIntPropValue(Font, "Style", -1); }, "'-1' is not a value of property Style"},
        {[&] { SetStrPropValue(Font, "Properties", "Name"); }, "Property Properties takes no value of this kind"},
    };
    for (const Case& C : FontCases) {
        try {
            C.Set();
            ADD_FAILURE() << C.Error;
        } catch (const Exception& E) {
            EXPECT_EQ(std::string(E.what()), C.Error);
        }
    }
    EXPECT_THROW(SetStrPropValue(Font, "Size", "abc"), EConvertError);
    EXPECT_EQ(Font.GetHeight(), -13);
    EXPECT_EQ(Font.GetStyle(), 0);

    TControlStyle Style;
    // The list is filled beforehand, since an empty one could not show whether a refused text had
    // replaced or cleared it.
    Style.FProperties = {"Color", "1"};
    // Refused are a missing or blank style name, a bar with nothing after it, and an empty name at
    // either end of the list. Box|Color, begins well, so its refusal shows that a good first part
    // is not written either.
    for (const char* Text : {"", "|Color", " |Color", "Box|", "Box|Color,", "Box|,Color"}) {
        try {
            SetStrPropValue(Style, "SProps", Text);
            ADD_FAILURE() << Text;
        } catch (const EConvertError& E) {
            EXPECT_EQ(std::string(E.what()), "'" + std::string(Text) + "' is not a style text");
        }
        EXPECT_EQ(Style.FProperties, (TLines{"Color", "1"})) << Text;
    }
    // A style name without a bar is a full text. It adds the Style line alone and keeps the lines
    // already there.
    SetStrPropValue(Style, "SProps", "Box");
    EXPECT_EQ(Style.FProperties, (TLines{"Color", "1", "Style=#Theme#Styles.Box.Style"}));
    // A font's text is a bare list of property names, and one empty name refuses all of it: Name
    // is not kept.
    EXPECT_THROW(SetStrPropValue(Style.FFont, "SProps", "Name,,Color"), EConvertError);
    EXPECT_TRUE(Style.FFont.GetProperties().empty());
}

// One serialiser: writes an object to a text and reads a text into an object.
struct TForm {
    const char* Name;
    // Both functions take the common base class, so one form serves fonts and whole controls
    // alike. Read fills an object the caller has made.
    std::function<std::string(TSerializable&)> Write;
    std::function<void(const std::string&, TSerializable&)> Read;
};

// The order matters: the tests of whole controls pick entries 0 and 2 by index to leave out the
// XML text form.
const TForm cForms[] = {
    {"XML element",
     [](TSerializable& C) {
         TXMLElement E("Control");
         C.Serialize(E);
         return E.Value();
     },
     [](const std::string& Text, TSerializable& C) {
         TXMLElement E;
         E.SetValue(Text);
         C.DeSerialize(E);
     }},
    {"XML text",
     [](TSerializable& C) {
         TXMLStringSerializer Out;
         Out.WriteObject("Control", &C);
         return Out.Buffer();
     },
     [](const std::string& Text, TSerializable& C) {
         TXMLStringSerializer In;
         In.SetBuffer(Text);
         // Moves the reader to the first token before ReadObject(), which is given the same name
         // that WriteObject() used.
         In.NextToken();
         In.ReadObject("Control", &C);
     }},
    {"JSON",
     [](TSerializable& C) {
         TJSONObject J;
         C.SerializeJSON(J);
         return JSON::Stringify(J);
     },
     [](const std::string& Text, TSerializable& C) {
         std::optional<TJSONObject> J = JSON::Parse(Text);
         // A failed ASSERT leaves only this lambda, so the caller goes on with an object that was
         // not filled.
         ASSERT_TRUE(J);
         C.DeSerializeJSON(*J);
     }},
};

// Each form writes the font and reads the text into a fresh one, so the values found there have
// come through the text. They differ from the defaults, as a lost one would otherwise look right.
TEST_F(PublishedParts, EverySerialiserCarriesAFontThroughItsAccessors) {
    TControlFont Font;
    Font.SetName("Georgia");
    Font.SetHeight(-21); // 15.75 points: the height, not the rounded size, comes back
    Font.SetColor(0x123456);
    Font.SetStyle(fsItalic | fsStrikeOut);
    Font.SetProperty_Properties({"Name", "#Theme#Fonts.Head"});
    TControlFont Unset;
    for (const TForm& Form : cForms) {
        SCOPED_TRACE(Form.Name);
        TControlFont Copy;
        Form.Read(Form.Write(Font), Copy);
        EXPECT_EQ(Copy.GetName(), "Georgia");
        EXPECT_EQ(Copy.GetHeight(), -21);
        EXPECT_EQ(Copy.GetColor(), 0x123456);
        EXPECT_EQ(Copy.GetStyle(), fsItalic | fsStrikeOut);
        EXPECT_EQ(Copy.GetProperties(), (TLines{"Name", "#Theme#Fonts.Head"}));
        // A font without a height keeps none.
        TControlFont Plain;
        Form.Read(Form.Write(Unset), Plain);
        EXPECT_EQ(Plain.GetHeight(), TFont::HeightNotSet);
        EXPECT_TRUE(Plain.GetProperties().empty());
    }
}

// The XML text reader reads no collections: controls travel as XML elements and JSON.
TEST_F(PublishedParts, ElementAndJSONFormsCarryEveryPartOfAControl) {
    // A Button, because its background adds four offsets to the parts a plain control has.
    TOwned<Button> Source = New<Button>();
    Source->EditDesign().fFont.SetName("Georgia");
    Source->EditDesign().fFont.SetHeight(-21); // 15.75 points: the height, not the rounded size, comes back
    Source->EditDesign().fFont.SetColor(0x123456);
    Source->EditDesign().fFont.SetStyle(fsItalic | fsStrikeOut);
    Source->EditDesign().fFont.SetProperty_Properties({"Name", "#Theme#Fonts.Head"});
    Source->EditDesign().FProperties = {"Color", "#Theme#Styles.Box.Color", "BorderWidth", "2"};
    // The two styles carry their index in each value, so items swapped or merged on the way would
    // show.
    for (int i = 0; i < 2; ++i) {
        auto& Styles = Source->EditDesign().FControlStyles;
        auto* Style = Styles.GetItems(Styles.Add(New<TControlStyle>()));
        Style->FProperties = {"Style", "S" + std::to_string(i)};
        Style->FFont.SetName("F" + std::to_string(i));
        Style->FFont.SetProperty_Properties({"Color", std::to_string(i)});
    }
    Source->ControlBackground().SetBackgndImage("/img/frame.png");
    // Casting to a reference throws when the background is of another type, so the test stops here
    // and does not write to the wrong object.
    auto& Offsets = dynamic_cast<ButtonBackground&>(Source->ControlBackground());
    Offsets.OffsetLeft = 4;
    Offsets.OffsetTop = 3;
    Offsets.OffsetRight = 2;
    Offsets.OffsetBottom = 1;

    for (const TForm& Form : {cForms[0], cForms[2]}) {
        SCOPED_TRACE(Form.Name);
        const std::string Text = Form.Write(*Source);
        // Searching for SProps finds NSProps as well, so this covers both.
        EXPECT_EQ(Text.find("SProps"), std::string::npos) << Text; // write-only: never written
        TOwned<Button> Copy = New<Button>();
        Form.Read(Text, *Copy);
        EXPECT_EQ(Copy->Design().fFont.GetName(), "Georgia");
        EXPECT_EQ(Copy->Design().fFont.GetHeight(), -21);
        EXPECT_EQ(Copy->Design().fFont.GetColor(), 0x123456);
        EXPECT_EQ(Copy->Design().fFont.GetStyle(), fsItalic | fsStrikeOut);
        EXPECT_EQ(Copy->Design().fFont.GetProperties(), Source->Design().fFont.GetProperties());
        EXPECT_EQ(Copy->Design().FProperties, Source->Design().FProperties);
        ASSERT_EQ(Copy->Design().FControlStyles.Count(), 2);
        for (int i = 0; i < 2; ++i) {
            // A font's FStyle points back to the style that holds it. The pointer has to be set
            // anew in the copy, as the source's address belongs to another object.
            const TControlStyle& Style = *Copy->Design().FControlStyles.GetItems(i);
            EXPECT_EQ(Style.FProperties, Source->Design().FControlStyles.GetItems(i)->FProperties) << i;
            EXPECT_EQ(Style.FFont.GetName(), "F" + std::to_string(i));
            EXPECT_EQ(Style.FFont.GetProperties(), (TLines{"Color", std::to_string(i)}));
            EXPECT_EQ(Style.FFont.FStyle, &Style); // the font knows its style in the copy
        }
        EXPECT_EQ(Copy->ControlBackground().fBackgroundImage, "/img/frame.png");
        EXPECT_TRUE(Copy->ControlBackground().fAbsolutePath);
        auto& CopyOffsets = dynamic_cast<ButtonBackground&>(Copy->ControlBackground());
        EXPECT_EQ(CopyOffsets.OffsetLeft, 4);
        EXPECT_EQ(CopyOffsets.OffsetTop, 3);
        EXPECT_EQ(CopyOffsets.OffsetRight, 2);
        EXPECT_EQ(CopyOffsets.OffsetBottom, 1);
    }
    // A plain control comes back plain.
    TOwned<TWebControl> Plain = New<TWebControl>();
    for (const TForm& Form : {cForms[0], cForms[2]}) {
        TOwned<TWebControl> Copy = New<TWebControl>();
        Form.Read(Form.Write(*Plain), *Copy);
        EXPECT_EQ(Copy->Design().fFont.GetHeight(), TFont::HeightNotSet) << Form.Name;
        EXPECT_FALSE(Copy->ControlBackground().fAbsolutePath) << Form.Name;
    }
}

// In contrast to templates, reading JSON stops with an exception at a refused value, and the part
// concerned keeps its default.
TEST_F(PublishedParts, SerialisersRefuseBadPartValuesWithTheirError) {
    struct Case {
        const char* JSON;
        const char* Error; // empty: the value is read
    } const Cases[] = {
        {R"({"Font":{"Style":99}})", "'99' is not a value of property Style"},
        {R"({"ControlStyles":[{"SProps":"|Color"}]})", "'|Color' is not a style text"},
    };
    for (const Case& C : Cases) {
        TOwned<TWebControl> Made = New<TWebControl>();
        std::optional<TJSONObject> J = JSON::Parse(C.JSON);
        ASSERT_TRUE(J);
        try {
            Made->DeSerializeJSON(*J);
            ADD_FAILURE() << C.JSON;
        } catch (const Exception& E) {
            EXPECT_EQ(std::string(E.what()), C.Error) << C.JSON;
        }
        EXPECT_EQ(Made->Design().fFont.GetStyle(), 0) << C.JSON;
        // Runs over whatever count there is: the refused item may or may not have been added, but
        // no item may hold lines.
        for (std::int32_t i = 0; i < Made->Design().FControlStyles.Count(); ++i)
            EXPECT_TRUE(Made->Design().FControlStyles.GetItems(i)->FProperties.empty()) << C.JSON;
    }
}

// Shows copy on write: a clone refers to the template's design until EditDesign() is called, which
// gives it a copy of its own, styles included. The comparison of addresses must therefore come
// before the first EditDesign().
TEST_F(PublishedParts, ClonesShareStylesAndFontsUntilTheyChangeThem) {
    TWebControl* Made = Read("PartsLabel", "Font.Size=\"14\"><ControlStyles yrq:type=\"collection\"><item>"
                                           "<Properties yrq:type=\"list\"><i>Color</i><i>1</i></Properties>"
                                           "</item></ControlStyles>");
    ASSERT_TRUE(Made);
    TOwned<TWebControl> Clone = New<PartsLabel>();
    Clone->InitFromTemplate(*Made);
    ASSERT_EQ(Clone->Design().FControlStyles.Count(), 1);
    EXPECT_EQ(&Clone->Design(), &Made->Design());
    TControlStyle* Own = Clone->EditDesign().FControlStyles.GetItems(0);
    EXPECT_NE(Own, Made->Design().FControlStyles.GetItems(0));
    Own->FProperties.push_back("x");
    EXPECT_EQ(Made->Design().FControlStyles.GetItems(0)->FProperties, (TLines{"Color", "1"}));
    // The copied font has to point to the copied style; left as it was, it would still refer to
    // the template's.
    EXPECT_EQ(Own->FFont.FStyle, Own);
    // 14 points are 18.67 pixels, stored as -19, and 19 * 72 / 96 = 14.25 reads back as 14.
    EXPECT_EQ(Clone->Design().fFont.GetProperty_Size(), 14);
}

} // namespace
} // namespace ombrel
