// The template reader over objects with every kind of property a template sets: values with
// their quotes and type suffixes, paths through object properties, collections, string lists,
// sets and string lists written as objects, and templates that are cut or name what is not there.
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/server/TemplateReader.h>
#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/XMLDocument.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// Publishes two small classes, TPen and TSheet, loads template text into them and compares their
// fields afterwards. Read makes a fresh TSheet, puts cDeclaration in front of the body and passes
// both to LoadInstanceFromStream; a test that needs a preset field or a bare text calls the loader
// itself. The class definition macros tie a member to the name the templates use, so a renamed
// property must change there and in the template strings together.
enum class TShade : std::uint8_t { shLight, shDark };
// A scoped enumeration without a fixed type is stored as an int, while TShade takes one byte, so
// the two cover different property widths. The ordinals run from plNone at 0 to plClient at 3.
enum class TPlace { plNone, plTop, plBottom, plClient };

class TPen : public TSerializable {
    OMBREL_DECLARE_CLASS(TPen, TSerializable)
public:
    std::int32_t Size = 0;
    std::string Name;
};
OMBREL_DEFINE_CLASS_INLINE(TPen, Field<&TPen::Size>("Size"), Field<&TPen::Name>("Name"))

OMBREL_TYPED_LIST(_TPenList, TPen*, "TPen");

class TSheet : public TSerializable {
    OMBREL_DECLARE_CLASS(TSheet, TSerializable)
public:
    std::string Caption;
    std::int32_t Width = 0;
    double Ratio = 0;
    std::uint8_t Visible = 0;
    TShade Shade = TShade::shLight;
    TPlace Place = TPlace::plNone;
    // A bit mask filled from member names: bsLeft and bsTop together read as 3.
    std::int32_t Sides = 0;
    TOwned<TPen> Pen;
    TOwned<_TPenList> Pens;
    TStringList Lines;
    // The tests dereference Pen and Pens without a null check, and paths such as Pen.Size need an
    // object to write into, so both are created here, after the inherited part.
    void AutoInitialize() override {
        inherited::AutoInitialize();
        Pen = New<TPen>();
        // The item elements of a template name no class; the list is told here that it holds TPen.
        Pens.reset(new _TPenList(TPen::StaticClass()));
    }
};
// The names in each enumeration string stand in the order of the enumerators: the second name of
// Place, plTop, is ordinal 1. Inserting an enumerator means inserting its name at the same
// position.
OMBREL_DEFINE_CLASS_INLINE(TSheet, Field<&TSheet::Caption>("Caption"), Field<&TSheet::Width>("Width"),
                           Field<&TSheet::Ratio>("Ratio"), Field<&TSheet::Visible>("Visible"),
                           EnumField<&TSheet::Shade>("Shade", "shLight|shDark"),
                           EnumField<&TSheet::Place>("Place", "plNone|plTop|plBottom|plClient"),
                           SetField<&TSheet::Sides>("Sides", "bsLeft|bsTop|bsRight|bsBottom"),
                           Field<&TSheet::Pen>("Pen"), Field<&TSheet::Pens>("Pens"), Field<&TSheet::Lines>("Lines"))

const std::string cDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// The declaration ends with a line break because the loader takes the first line for it; the body
// has to start on the next one. An exception from the loader passes through to the caller, and no
// sheet is returned.
TOwned<TSheet> Read(const std::string& Body) {
    TOwned<TSheet> Sheet = New<TSheet>();
    LoadInstanceFromStream(*Sheet, cDeclaration + Body);
    return Sheet;
}

// A type letter is dropped only behind a number, in either case: 12.5d gives 12.5 and 7S gives 7.
// Bold, a lone d and 1d2 stay whole, as do 5x and 3.0e, whose last letters are no suffix. A single
// quote mark alone cleans to nothing.
TEST(TemplateReader, ValuesLoseQuotesBracesAndTypeSuffixes) {
    struct Case {
        const char* Raw;
        const char* Clean;
    } Cases[] = {
        {"12.5d", "12.5"},  {"'-3'", "-3"},   {"\"Heute\"", "Heute"},
        {"{00FF}", "00FF"}, {"7S", "7"},      {"-2.5E3c", "-2.5E3"},
        {"1d2", "1d2"},     {"Bold", "Bold"}, {"'", ""},
        {"", ""},           {"5", "5"},       {"5x", "5x"},
        {"-", "-"},         {"d", "d"},       {"3.0e", "3.0e"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TReader::CleanValue(C.Raw), C.Clean) << C.Raw;
}

TEST(TemplateReader, AttributesAndPropertyElementsSetPublishedValuesThroughPaths) {
    // Names that lead nowhere must not stop the reading: Pen has no Missing, Caption is a string
    // without a Size, and Unknown matches no property. The Pen.Name element comes after all of
    // these and still arrives.
    auto Sheet = Read("<yrq:object yrq:class=\"TSheet\" yrq:name=\"S\" Caption='Price list' Width=\"12d\" "
                      "Ratio=\"2.5E1d\" Visible=\"True\" Shade=\"shDark\" Pen.Size=\"3\" Pen.Missing=\"1\" "
                      "Caption.Size=\"4\" Unknown=\"x\">"
                      "<Pen.Name>\"thin\"</Pen.Name><Missing>1</Missing><Width>{0A0B}</Width>"
                      "</yrq:object>");
    EXPECT_EQ(Sheet->Caption, "Price list");
    EXPECT_EQ(Sheet->Width, 12); // the encoded element is skipped
    // The suffix goes first, then the exponent form converts: 2.5E1d becomes 2.5E1, which is 25.
    EXPECT_DOUBLE_EQ(Sheet->Ratio, 25.0);
    EXPECT_EQ(Sheet->Visible, 1);
    EXPECT_EQ(Sheet->Shade, TShade::shDark);
    EXPECT_EQ(Sheet->Pen->Size, 3);
    EXPECT_EQ(Sheet->Pen->Name, "thin");
}

// Decoding is done once, so &amp;lt; ends as &lt; and not as a bare bracket. Numeric references
// become UTF-8: &#xe9; gives the two bytes C3 A9. Unknown names, zero, a surrogate such as D800
// and a reference without its semicolon stay as written.
TEST(TemplateReader, AttributeValuesHaveTheirEntitiesDecoded) {
    struct Case {
        const char* Raw;
        const char* Caption;
    } const Cases[] = {
        {"PART_ID &lt;= 100", "PART_ID <= 100"},
        {"a &amp;&amp; b &gt; c", "a && b > c"},
        {"&quot;quoted&quot;", "quoted"}, // decoded first, then cleaned as a value
        {"it&apos;s", "it's"},
        {"&#65;&#x42;&#xe9;", "AB\xC3\xA9"},
        {"&amp;lt;", "&lt;"},
        {"x.php?a=1&b=2", "x.php?a=1&b=2"},
        {"&unknown; &#0; &#xD800; &#65", "&unknown; &#0; &#xD800; &#65"},
        {"&", "&"},
    };
    for (const Case& C : Cases) {
        // Each raw text is placed between double quotes for Caption and between single quotes for
        // Pen.Name, so a new case must contain neither mark literally.
        auto Sheet = Read("<yrq:object Caption=\"" + std::string(C.Raw) + "\" Pen.Name='" + C.Raw + "'/>");
        EXPECT_EQ(Sheet->Caption, C.Caption) << C.Raw;
        EXPECT_EQ(Sheet->Pen->Name, C.Caption) << C.Raw;
    }
}

// An ordinal must lie within 0 to 3, so 4 and -1 are refused. 4294967298 is 2 to the 32nd plus 2:
// cut to 32 bits it would pass as plBottom, so the range has to be checked before narrowing.
TEST(TemplateReader, IntSizedEnumerationsTakeMemberNamesOrOrdinalsOnly) {
    struct Case {
        const char* Value;
        TPlace Place; // plTop: the value was refused and the property kept
    } const Cases[] = {
        {"plClient", TPlace::plClient},
        {"PLBOTTOM", TPlace::plBottom},
        {"'plNone'", TPlace::plNone},
        {"3", TPlace::plClient},
        {"2s", TPlace::plBottom},
        {"plLeft", TPlace::plTop},
        {"4", TPlace::plTop},
        {"-1", TPlace::plTop},
        {"4294967298", TPlace::plTop},
        {"", TPlace::plTop},
        {"plTop|plBottom", TPlace::plTop},
    };
    for (const Case& C : Cases) {
        for (const std::string& Body : {"<yrq:object Place=\"" + std::string(C.Value) + "\" Caption=\"after\"/>",
                                        "<yrq:object><Place>" + std::string(C.Value) + "</Place></yrq:object>"}) {
            TOwned<TSheet> Sheet = New<TSheet>();
            // plTop is neither the default nor the result of an accepted case, so a refused value
            // can be told from one that was set.
            Sheet->Place = TPlace::plTop;
            LoadInstanceFromStream(*Sheet, cDeclaration + Body);
            EXPECT_EQ(Sheet->Place, C.Place) << Body;
        }
    }
}

// The marker is compared without regard to case, as Collection and SET show. A marker that does
// not fit the property, such as a list for Caption or a collection for Lines, changes nothing:
// Lines keeps the two strings it already had.
TEST(TemplateReader, CollectionsListsAndSetsAreReadByTheirTypeMarker) {
    auto Sheet = Read("<yrq:object>"
                      "<Pens yrq:type=\"Collection\"><item Size=\"1\" Name=\"a\"/><item yrq:position=\"2\">"
                      "<Size>2s</Size><Name>'b'</Name></item></Pens>"
                      "<Lines yrq:type=\"list\"><i>'one'</i><i>two</i></Lines>"
                      "<Sides yrq:type=\"SET\"><bsLeft/><bsTop/><bsMiddle/></Sides>"
                      "<Caption yrq:type=\"list\"><i>x</i></Caption>"
                      "<Width yrq:type=\"set\"><bsLeft/></Width>"
                      "<Lines yrq:type=\"collection\"><i>y</i></Lines>"
                      "</yrq:object>");
    ASSERT_EQ(Sheet->Pens->Count(), 2);
    EXPECT_EQ(Sheet->Pens->GetItems(0)->Size, 1);
    EXPECT_EQ(Sheet->Pens->GetItems(0)->Name, "a");
    EXPECT_EQ(Sheet->Pens->GetItems(1)->Size, 2);
    EXPECT_EQ(Sheet->Pens->GetItems(1)->Name, "b");
    ASSERT_EQ(Sheet->Lines.Count(), 2);
    EXPECT_EQ(Sheet->Lines.Strings(0), "one");
    EXPECT_EQ(Sheet->Lines.Strings(1), "two");
    EXPECT_EQ(Sheet->Sides, 0b11); // bsLeft and bsTop; the unknown member is skipped
    EXPECT_EQ(Sheet->Caption, "");
    EXPECT_EQ(Sheet->Width, 0);
}

// Without a type marker the children of Lines are taken by name. Strings and Widestrings both
// append, in document order, and Other is passed over, which leaves a, b and d.
TEST(TemplateReader, AStringListWrittenAsAnObjectTakesItsStringsAndWidestrings) {
    auto Sheet = Read("<yrq:object><Lines><Strings><i>a</i><i>\"b\"</i></Strings><Other><i>c</i></Other>"
                      "<Widestrings><i>d</i></Widestrings></Lines></yrq:object>");
    ASSERT_EQ(Sheet->Lines.Count(), 3);
    EXPECT_EQ(Sheet->Lines.Strings(0), "a");
    EXPECT_EQ(Sheet->Lines.Strings(1), "b");
    EXPECT_EQ(Sheet->Lines.Strings(2), "d");
}

TEST(TemplateReader, BadTemplatesRaiseOrSkipWithoutHarm) {
    // Cut in the middle of an element: the parser's error reaches the caller.
    EXPECT_ANY_THROW(Read("<yrq:object Caption=\"a\"><Pens yrq:type=\"collection\"><item Size=\"1"));
    EXPECT_ANY_THROW(Read("<yrq:object Caption=\"a\"><Lines"));
    // A text whose only line is taken for the declaration leaves nothing to read.
    TOwned<TSheet> Sheet = New<TSheet>();
    EXPECT_ANY_THROW(LoadInstanceFromStream(*Sheet, "<yrq:object Caption=\"a\"/>"));
    EXPECT_EQ(Sheet->Caption, "");
    // A value that does not convert keeps the property's value; the rest is still read.
    auto Kept = Read("<yrq:object Width=\"wide\" Visible=\"perhaps\" Shade=\"shGrey\" Caption=\"after\"/>");
    EXPECT_EQ(Kept->Width, 0);
    EXPECT_EQ(Kept->Visible, 0);
    EXPECT_EQ(Kept->Shade, TShade::shLight);
    // Caption is the last attribute, so its value shows that three failed conversions before it
    // did not end the reading.
    EXPECT_EQ(Kept->Caption, "after");
    // Nesting past the parser's bound is refused before anything is set; within it, unknown
    // elements are passed over.
    std::string Deep = "<yrq:object Caption=\"deep\">";
    // 5000 levels lie well past the bound and the 400 used below well within it; neither number is
    // the bound itself.
    for (int i = 0; i < 5000; ++i)
        Deep += "<Missing>";
    for (int i = 0; i < 5000; ++i)
        Deep += "</Missing>";
    EXPECT_ANY_THROW(Read(Deep + "</yrq:object>"));
    std::string Nested = "<yrq:object Caption=\"nested\">";
    for (int i = 0; i < 400; ++i)
        Nested += "<Missing>";
    for (int i = 0; i < 400; ++i)
        Nested += "</Missing>";
    EXPECT_EQ(Read(Nested + "</yrq:object>")->Caption, "nested");
}

} // namespace
} // namespace ombrel
