/*
 * Checks an XML element tree in both directions: elements written as indented text, and text read
 * into elements, with lookups by name and the wording of parse errors. The later tests compare two
 * ways of reading, SetValue on a whole text and DeSerialize on the tokens of a string serializer.
 * For that, a read is reduced to one string, either a dump of the tree or the error message, and
 * the two strings must be equal. Parents own their children, so the plain element pointers held by
 * the tests are valid only as long as the parent keeps them.
 */
#include <ombrel/runtime/XMLDocument.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel {
namespace {

// Expected texts are built from these pieces and compared byte by byte, so the CRLF belongs to
// them.
const std::string Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
// Left without its closing bracket, so that a test can go on with " />" for an empty root or ">"
// for one with content.
const std::string RootStart = "<Envelope xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
                              "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// The message of the error that reading Text into a document raises.
std::string ParseErrorOf(std::string_view Text) {
    // A new document for each text keeps the result of one failed read out of the next.
    TXMLDocument Doc;
    try {
        Doc.SetValue(Text);
    } catch (const EYRQException& E) {
        return E.Message();
    }
    return "no error";
}

TEST(XMLTextForm, ElementShapes) {
    TXMLElement E("a");
    EXPECT_EQ(E.Value(), "<a />\r\n");
    E.SetElementData("x < y & z > w");
    EXPECT_EQ(E.Value(), "<a>x &lt; y &amp; z &gt; w</a>\r\n");
    E.AddChild("b", "1");
    E.AddChild("c");
    // An element may have both text and children. The text comes first, right after the start tag;
    // each child then takes a line of its own, four blanks deeper, and the end tag moves to its
    // own line.
    EXPECT_EQ(E.Value(), "<a>x &lt; y &amp; z &gt; w\r\n    <b>1</b>\r\n    <c />\r\n</a>\r\n");
}

TEST(XMLTextForm, DocumentWithNamespaceLines) {
    TXMLDocument Doc("Envelope");
    EXPECT_EQ(Doc.Value(), Declaration + RootStart + " />\r\n");
    TXMLElement* Body = Doc.AddChild("SOAP-ENV:Body");
    Body->AddChild("Name", "Resistor");
    EXPECT_EQ(Doc.Value(), Declaration + RootStart + ">\r\n" +
                               "    <SOAP-ENV:Body>\r\n"
                               "        <Name>Resistor</Name>\r\n"
                               "    </SOAP-ENV:Body>\r\n"
                               "</Envelope>\r\n");
}

TEST(XMLTextForm, Attributes) {
    // The constructor parses a whole start tag without its brackets: quotes around a value are
    // optional, and an attribute without a value gets an empty one but still counts.
    TXMLElement E("a x=\"1\" y=two z");
    EXPECT_EQ(E.AttributesCount(), 3);
    EXPECT_EQ(E.Attribute("y"), "two");
    EXPECT_EQ(E.Attribute("z"), "");
    E.SetProperty_Attribute("q", "say \"hi\"");
    EXPECT_EQ(E.Value(), "<a x=\"1\" y=\"two\" z=\"\" q=\"say \"hi\"\" />\r\n");

    // The polymorphic type is written only when encoded or polymorphic.
    TXMLElement P("p xsi:type=\"TPart\"");
    EXPECT_EQ(P.Value(), "<p />\r\n");
    P.IsPolymorphic = true;
    EXPECT_EQ(P.Value(), "<p xsi:type=\"TPart\" />\r\n");

    TXMLStringSerializer Short;
    // This setting drops the attributes from the written text; the element itself keeps them.
    Short.ShortXMLTag = true;
    E.Serialize(Short);
    EXPECT_EQ(Short.Buffer(), "<a />\r\n");
}

TEST(XMLTextForm, LongAttributeListSplitsAfterTheFirst) {
    TXMLElement Root("r");
    TXMLElement* E = Root.AddChild("e");
    // Two values of 40 characters make the tag too long for one line. The first attribute stays
    // beside the name, and the second goes to a line indented by 8: four for the element's level
    // and four more.
    E->SetProperty_Attribute("first", std::string(40, 'a'));
    E->SetProperty_Attribute("second", std::string(40, 'b'));
    EXPECT_EQ(Root.Value(), "<r>\r\n    <e first=\"" + std::string(40, 'a') + "\"\r\n        second=\"" +
                                std::string(40, 'b') + "\" />\r\n</r>\r\n");
}

TEST(XMLTextForm, SectionsAndLeadingComments) {
    TXMLDocument Doc("r");
    // A document starts with the two namespace attributes. Clear removes them but keeps the name,
    // which is why the expected root is a bare <r>.
    Doc.Clear();
    TXMLElement* C = Doc.AddCDataSection("line1\r\n\r\n  line2\r\n");
    Doc.AddCommentSection("note\r\n\r\nmore");
    EXPECT_EQ(Doc.Value(), Declaration + "<r>\r\n    <![CDATA[\r\n    line1\r\n\r\n      line2\r\n    ]]>\r\n"
                                         "    <!--\r\n    note\r\n    \r\n    more\r\n    -->\r\n</r>\r\n");
    TXMLDocument Back;
    Back.Clear();
    Back.SetValue(Doc.Value());
    ASSERT_EQ(Back.ChildCount(), 2);
    // Reading takes off the layout the writer added to the section: the four blanks before each
    // line and the outer line ends. The two blanks of "  line2" belong to the data and stay. The
    // data's own last line end is not restored.
    EXPECT_EQ(Back.ChildByIndex(0)->ElementData(), "line1\r\n\r\n  line2");
    // Comments are read back as they stand, so the indent added in writing becomes part of the
    // text.
    EXPECT_EQ(Back.ChildByIndex(1)->ElementData(), "    note\r\n    \r\n    more\r\n    ");
    EXPECT_NE(C, nullptr);

    TXMLDocument WithComment;
    WithComment.SetValue("<!-- before --><r/>");
    // A comment before the root cannot be a child of it, so the document keeps it in a list of its
    // own and writes it back between the declaration and the root.
    ASSERT_EQ(WithComment.Comments().size(), 1u);
    EXPECT_EQ(WithComment.Comments()[0]->ElementData(), " before ");
    EXPECT_EQ(WithComment.Value(),
              Declaration + "<!--\r\n before \r\n-->\r\n<r xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"\r\n"
                            "    xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" />\r\n");
}

TEST(XMLReading, RoundTripOfADocument) {
    TXMLDocument Doc("Envelope");
    TXMLElement* Body = Doc.AddChild("SOAP-ENV:Body");
    Body->AddChild("Name", "a < b & \"c\"");
    Body->AddChild("Empty");
    Body->AddChild("Item x=\"1\"", "one");
    std::string Text = Doc.Value();
    TXMLDocument Back;
    // A default document already has the namespace attributes; after Clear, those checked below
    // can only have come from the text.
    Back.Clear();
    Back.SetValue(Text);
    EXPECT_EQ(Back.ElementName, "Envelope");
    EXPECT_EQ(Back.Charset(), "utf-8");
    EXPECT_EQ(Back.Attribute("xmlns:xsi"), cXMLSchemaInstanceURI);
    // Writing the tree just read gives the same bytes, so neither direction adds or loses layout.
    EXPECT_EQ(Back.Value(), Text);
    EXPECT_EQ(Back.Children("Body")->ChildData("Name"), "a < b & \"c\"");
}

TEST(XMLReading, TextBlanksAndLineEnds) {
    TXMLElement E;
    E.SetValue("<a>   lead and trail   </a>");
    // Blanks before the text are dropped, those after it are kept.
    EXPECT_EQ(E.ElementData(), "lead and trail   ");
    TXMLElement M;
    M.SetValue("<a>text\r\n    <b/>\r\n</a>");
    // The line end and indent before the child still belong to the text; the line end after the
    // child adds nothing.
    EXPECT_EQ(M.ElementData(), "text\r\n    ");
    TXMLElement Multi;
    Multi.SetValue("<a>one\ntwo\nthree</a>");
    // A lone line feed is read as CRLF.
    EXPECT_EQ(Multi.ElementData(), "one\r\ntwo\r\nthree");
}

TEST(XMLReading, ReferencesInTextButNotInAttributes) {
    TXMLElement E;
    // The references are decoded once: 13 and 10 give a CRLF, xE9 gives the two UTF-8 bytes of the
    // letter, and the amp before "#65;" gives the literal text "&#65;", which is not decoded
    // again. The reference to character 0 is left as written. The attribute keeps its references
    // undecoded.
    E.SetValue("<a v=\"&amp;&#65;\">&#13;&#10;&#xE9;&amp;#65;&lt;&#0;</a>");
    EXPECT_EQ(E.ElementData(), "\r\n\xC3\xA9&#65;<&#0;");
    EXPECT_EQ(E.Attribute("v"), "&amp;&#65;");
}

TEST(XMLReading, ByteOrderMarkAndEncodings) {
    TXMLElement Plain, Marked;
    Plain.SetValue("<a><b>x</b></a>");
    Marked.SetValue("\xEF\xBB\xBF<a><b>x</b></a>");
    EXPECT_EQ(Plain.Value(), Marked.Value());

    TXMLDocument Latin;
    Latin.SetValue("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><n>Caf\xE9</n></r>");
    // The declared charset is used for reading: byte E9 becomes C3 A9. From then on the document
    // is UTF-8 and says so when it is written.
    EXPECT_EQ(Latin.ChildData("n"), "Caf\xC3\xA9");
    EXPECT_EQ(Latin.Charset(), "utf-8");
    EXPECT_EQ(Latin.Value().substr(0, Declaration.size()), Declaration);

    TXMLDocument Wide;
    // The length must be given, because the text contains zero bytes and would otherwise end at
    // the first one: 2 bytes of mark and 8 characters of 2 bytes make 18.
    Wide.SetValue(std::string("\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0", 18));
    EXPECT_EQ(Wide.ElementData(), "\xC3\xA9");
}

TEST(XMLReading, ProcessingInstructionsAndAppending) {
    TXMLElement E("a");
    E.AddChild("old");
    // Reading adds to the children already there: "old" stays at index 0 and "new" follows it. The
    // declaration and the processing instruction leave no child behind.
    E.SetValue("<?xml version=\"1.0\"?><a><?pi x?><new/></a>");
    ASSERT_EQ(E.ChildCount(), 2);
    EXPECT_EQ(E.ChildByIndex(1)->ElementName, "new");
}

TEST(XMLNavigation, NamesAndPrefixes) {
    TXMLElement E("Envelope");
    TXMLElement* Body = E.AddChild("SOAP-ENV:Body");
    E.AddChild("Item", "1");
    E.AddChild("ns:Item", "2");
    E.AddChild("Item", "3");
    // A name without a prefix matches a child with whatever prefix, while a name with one must
    // match in full. So "Item" below counts 3 children and "ns:Item" counts 1. Case matters in
    // both.
    EXPECT_EQ(E.Children("Body"), Body);
    EXPECT_EQ(E.Children("SOAP-ENV:Body"), Body);
    // Attributes after the name in the search text are ignored, so the text of a start tag can
    // serve as the key.
    EXPECT_EQ(E.Children("Body xsi:type=\"x\""), Body);
    EXPECT_EQ(E.Children("body"), nullptr);
    EXPECT_EQ(E.Children("X:Body"), nullptr);
    EXPECT_EQ(E.Children(""), nullptr);
    EXPECT_EQ(E.ChildCountByName("Item"), 3);
    EXPECT_EQ(E.ChildCountByName("ns:Item"), 1);
    // The index counts from zero among the matching children, with or without prefix: index 2 is
    // the third Item, not the third child.
    EXPECT_EQ(E.ChildIndexed("Item", 2)->ElementData(), "3");
    EXPECT_EQ(E.ChildIndexed("Item", 3), nullptr);
    EXPECT_EQ(E.ChildData("Missing"), "");
    EXPECT_EQ(Body->ShortName(), "Body");
    EXPECT_EQ(Body->TagName(), "Body");
    EXPECT_EQ(Body->Parent, &E);
    // Sets the text of the first match and adds a child when there is none: the four children
    // become five with "New".
    E.SetProperty_ChildData("Item", "first");
    EXPECT_EQ(E.ChildData("Item"), "first");
    E.SetProperty_ChildData("New", "n");
    EXPECT_EQ(E.ChildCount(), 5);
    EXPECT_EQ(E.AttributeByName("none"), nullptr);
    EXPECT_EQ(E.ChildByIndex(5), nullptr);
    EXPECT_EQ(E.ChildByIndex(-1), nullptr);
    EXPECT_EQ(E.AttributeByIndex(0), nullptr);
    E.Clear();
    EXPECT_EQ(E.ChildCount(), 0);
    EXPECT_EQ(E.ElementName, "Envelope");
}

TEST(XMLParseErrors, TextsAndLines) {
    struct Case {
        const char* Input;
        const char* Message;
    };
    // Lines in the messages count from zero, and the text between << and >> is the line where
    // reading stopped. At the end of the text the token found is given as byte 1A. A document type
    // declaration is refused right after its opening bracket, as no name follows.
    const Case Cases[] = {
        {"<a>\r\n<b>\r\n</c></a>", "XML Parse error ( expecting \"b\" but found \"c\" ) in line : 2:\r\n<<</c></a>>>"},
        {"<a =\"1\"/>", "XML Parse error ( identifier expected. ) in line : 0:\r\n<<<a =\"1\"/>>>"},
        {"<a x y=\"1\"/>", "XML Parse error ( expected \"=\" ) in line : 0:\r\n<<<a x y=\"1\"/>>>"},
        {"<1a/>", "XML Parse error ( Identifier expected. ) in line : 0:\r\n<<<1a/>>>"},
        {"text", "XML Parse error ( expecting \"<\" but found \"\x1A\" ) in line : 0:\r\n<<text>>"},
        {"<a>\r\n  <b>", "XML Parse error ( expecting \"</\" but found \"\x1A\" ) in line : 1:\r\n<<  <b>>>"},
        {"<a", "XML Parse error ( expecting \">\" but found \"\x1A\" ) in line : 0:\r\n<<<a>>"},
        {"<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
         "XML Parse error ( Identifier expected. ) in line : 0:\r\n<<<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>>>"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ParseErrorOf(C.Input), C.Message) << C.Input;
}

TEST(XMLParseErrors, NestingIsLimited) {
    // Gives Depth elements, one inside the other, all properly closed, so that depth is the one
    // thing that can fail.
    auto Nested = [](int Depth) {
        std::string Text;
        for (int I = 0; I < Depth; ++I)
            Text += "<e>";
        for (int I = 0; I < Depth; ++I)
            Text += "</e>";
        return Text;
    };
    TXMLElement Deep;
    Deep.SetValue(Nested(TXMLElement::MaxNesting));
    EXPECT_EQ(Deep.ChildCount(), 1);
    // The 512 is spelled out here, so this text has to change together with MaxNesting.
    const std::string TooDeep = "XML Parse error ( Elements nested deeper than 512 ) in line : ";
    EXPECT_EQ(ParseErrorOf(Nested(TXMLElement::MaxNesting + 1)).substr(0, TooDeep.size() + 2), TooDeep + "0:");
    // The second bracket already fails as a name, so the length of the text causes no nesting.
    EXPECT_EQ(ParseErrorOf(std::string(200000, '<')).substr(0, 38), "XML Parse error ( Identifier expected.");
    std::string Bomb;
    for (int I = 0; I < 100000; ++I)
        Bomb += "<e>\n";
    EXPECT_EQ(ParseErrorOf(Bomb).substr(0, TooDeep.size() + 4), TooDeep + "512:");
}

TEST(XMLReading, FromASerializerWithoutTokensEndsAtOnce) {
    TXMLElement Source("s");
    Source.AddChild("c", "x");
    TXMLElement E;
    // An element used as the source supplies no tokens; the read must end there and not wait for a
    // closing tag.
    E.DeSerialize(Source);
    EXPECT_EQ(E.ChildCount(), 0);
}

// The whole tree as text: class, name, attributes, text, Encoded and parent links of every
// element, for comparing two reads of one text.
std::string TreeDump(const TXMLElement& E, const TXMLElement* Parent) {
    // The class name is part of the dump, so a comment or section read as a plain element shows as
    // a difference. The brackets make blanks at either end of a value visible.
    std::string Out = std::string(E.ClassName()) + " [" + E.ElementName + "]";
    for (std::int32_t I = 0; I < E.AttributesCount(); ++I)
        Out += " " + E.AttributeByIndex(I)->AttributeName + "=[" + E.AttributeByIndex(I)->AttributeData + "]";
    Out += " {" + E.ElementData() + "}";
    Out += E.Encoded ? " encoded" : "";
    // The parent is compared and not printed, as addresses would differ between two equal trees.
    Out += E.Parent == Parent ? "\n" : " wrong parent\n";
    for (std::int32_t I = 0; I < E.ChildCount(); ++I)
        Out += TreeDump(*E.ChildByIndex(I), &E);
    return Out;
}

// A read of Text into Root, as its tree dump or its error message.
template <class Read>
std::string ReadOutcome(TXMLElement& Root, Read ReadText) {
    // A failed read gives its message alone: what was built before the error is not compared.
    try {
        ReadText();
    } catch (const EYRQException& E) {
        return "error: " + E.Message();
    }
    // The root is given its own parent as the expected one, so the link check has effect from its
    // children downwards.
    std::string Out = TreeDump(Root, Root.Parent);
    // The charset and the comments before the root are not among the children, so they have to be
    // added for documents.
    if (auto* Doc = dynamic_cast<TXMLDocument*>(&Root)) {
        Out += "charset " + Doc->Charset() + "\n";
        for (const auto& Comment : Doc->Comments())
            Out += TreeDump(*Comment, Doc);
    }
    return Out;
}

// A document class of its own reading through the inherited DeSerialize, as the SOAP envelope.
class TClearingDocument : public TXMLDocument {
public:
    // Both ways of reading must come through this override. If SetValue went past it, the child
    // added beforehand would stay in one dump and be missing from the other.
    void DeSerialize(TSerializer& S) override {
        Clear();
        TXMLDocument::DeSerialize(S);
    }
};

// SetValue reads the same tree, or raises the same error, as reading the tokens of a string
// serializer, for documents, documents of a class of their own and elements that already hold
// a name, attributes and children.
void ExpectReadsAlike(const std::string& Text) {
    SCOPED_TRACE(Text);
    // The two elements must be set up alike before the call, as their dumps are compared whole.
    auto Compare = [&Text](TXMLElement& Direct, TXMLElement& Tokens) {
        for (TXMLElement* Root : {&Direct, &Tokens}) {
            // A flag and a child set before the read show whether both ways keep or drop the
            // earlier state alike.
            Root->Encoded = true;
            Root->AddChild("Old", "kept");
        }
        EXPECT_EQ(ReadOutcome(Direct, [&] { Direct.SetValue(Text); }), ReadOutcome(Tokens, [&] {
                      TXMLStringSerializer S;
                      // A three-byte UTF-8 mark is cut off before the text goes to the serializer.
                      // Other texts, those with a two-byte UTF-16 mark included, are passed whole.
                      S.SetBuffer(Text.substr(GetUnicodeHeaderLength(Text) == 3 ? 3 : 0));
                      Tokens.DeSerialize(S);
                  }));
    };
    TXMLDocument DirectDocument, TokensDocument;
    Compare(DirectDocument, TokensDocument);
    TClearingDocument DirectOwn, TokensOwn;
    Compare(DirectOwn, TokensOwn);
    TXMLElement DirectElement("e a=\"1\""), TokensElement("e a=\"1\"");
    Compare(DirectElement, TokensElement);
}

TEST(XMLReading, SetValueGivesTheTreeOfTheTokenReader) {
    const std::string Deep = [] {
        // One element more than allowed and none closed: both readers must report the depth, not
        // the missing end tags.
        std::string T;
        for (int I = 0; I < TXMLElement::MaxNesting + 1; ++I)
            T += "<d>";
        return T;
    }();
    const std::string Texts[] = {
        Declaration + RootStart +
            ">\r\n    <Body>\r\n        <Name>Resistor &amp; Co</Name>\r\n    </Body>\r\n</Envelope>\r\n",
        "<?xml version='1.0' encoding='ISO-8859-1'?><a>caf\xE9</a>",
        "<?xml version=\"1.0\"?>\n<?other x=\"1\" y?>\n<!-- first -->\n<!--\r\nsecond\r\n-->\n<root/>",
        "<a>  text with   blanks  \r\n  next line\n\nafter an empty line\rcr only\r\n</a>",
        "<a>one<!-- c -->two<![CDATA[ raw <x> &amp; ]]>three &lt;&#65;&#x42;&bogus;</a>",
        "<a>\r\n    <![CDATA[\r\n    line one\r\n      line two\r\n  short\r\n\r\n    ]]>\r\n</a>",
        "<a><!--\r\n   spread\r\n   comment --></a><!-->",
        "<a x = \"1\"\r\n   y='two' z=\"a>b/c\"w=\"\"/>",
        "<a><b>1</b ><c\t/><d></d></a>trailing <junk",
        "<ns:a xsi:type=\"T\"><ns:b.c-d_e>v</ns:b.c-d_e></ns:a>",
        "<a>\xEF\xBB\xBF\xC3\xA9 text</a>",
        // Texts the token reader takes in its own way, or refuses.
        "<a x=1 y=z>t</a>",
        "<a><b></c></a>",
        "<a><b>",
        "<a>text",
        "< a></a>",
        "<a></ a>",
        "<a/ >",
        "<a>\x01\x02 control</a>",
        "<a x=\"1\x01\">t</a>",
        "<a><?pi?>t</a>",
        "<!-- c --><a/>",
        "text<a/>",
        "<a><!DOCTYPE x></a>",
        "<a\xC3\xA9/>",
        "<a b></a>",
        "<1a/>",
        "<a>\r\n<![CDATA[ open",
        "",
        "\xEF\xBB\xBF<a/>",
        std::string("\xFF\xFE<\0a\0/\0>\0", 10),
        "<a x=\"open\r\n\"/>",
        Deep,
    };
    for (const std::string& Text : Texts)
        ExpectReadsAlike(Text);
}

// The direct reader scans names, blanks, text and quoted values sixteen bytes at a time: runs
// of every length up to 40 before the byte that ends them, and every byte value ending a run
// of 15, read alike, at the end of the text and with more text after it.
TEST(XMLReading, RunsOfEveryLengthAndEveryEndingByteReadAlike) {
    const std::string NameChars = "ab.c-d_e:f9Z";
    const std::string Tail(40, ' ');
    // Puts the run and the byte that ends it where a reader scans: in names of elements and
    // attributes, in an end tag, in text before and after a child, and between both kinds of
    // quotes.
    auto Shapes = [](const std::string& Name, const std::string& Run, const std::string& End) {
        return std::vector<std::string>{
            "<" + Name + End + ">t</" + Name + ">",
            "<a><" + Name + "/><b></" + Name + End + "></b></a>",
            "<a " + Name + End + "=\"v\"/>",
            "<a>" + Run + End + "y</a>",
            "<a>" + Run + "<b/>" + Run + End + "</a>",
            "<a v=\"" + Run + End + "\"/>",
            "<a v='" + Run + End + "'/>",
        };
    };
    // Lengths from 0 to 40 cover an empty run, runs just below, at and just above one and two
    // blocks of sixteen, and a part of a third.
    for (std::size_t Length = 0; Length <= 40; ++Length) {
        // The name starts with a letter, because the characters that follow include digits and
        // punctuation, and because a length of 0 must still give a name.
        std::string Name = "n";
        for (std::size_t I = 0; I < Length; ++I)
            Name += NameChars[I % NameChars.size()];
        const std::string Runs[] = {std::string(Length, 'x'), std::string(Length, ' ')};
        for (const std::string& Run : Runs)
            for (const char* End : {"", "&amp;", "\r\n", "\x01", "\t", "\"", "'", "\xC3\xA9", "<"})
                for (const std::string& Text : Shapes(Name, Run, End)) {
                    ExpectReadsAlike(Text);
                    // Without the tail a scan meets the end of the text inside a block; with 40
                    // blanks after it there are whole blocks to load.
                    ExpectReadsAlike(Text + Tail);
                }
    }
    // Name and run are both 15 long ("n", twelve characters and "xy"), so the byte under test is
    // the sixteenth, the last of the first block. Zero is left out.
    for (int Byte = 1; Byte < 256; ++Byte)
        for (const std::string& Text : Shapes("n" + NameChars + "xy", std::string(15, 'x'), {static_cast<char>(Byte)}))
            ExpectReadsAlike(Text + Tail);
}

// A document read again after Clear, an element of a read tree read into, and elements added
// to a read tree: each element is freed where it was made (the sanitizer builds check it).
TEST(XMLReading, ReadTreesReadAgainAndEdited) {
    TXMLDocument Doc;
    for (int Round = 0; Round < 3; ++Round) {
        // Reads add to what is there, so without Clear the second round would find four children.
        Doc.Clear();
        Doc.SetValue("<a><b>1</b><c/></a>");
        ASSERT_EQ(Doc.ChildCount(), 2);
    }
    TXMLElement* B = Doc.ChildByIndex(0);
    B->SetValue("<b><d>2</d></b>");
    Doc.ChildByIndex(1)->AddChild("e", "3");
    // The text read into B has no text of its own, so the old "1" stays and the new child is added
    // beside it.
    EXPECT_EQ(B->ElementData(), "1");
    EXPECT_EQ(B->ChildData("d"), "2");
    EXPECT_EQ(Doc.ChildByIndex(1)->ChildData("e"), "3");
    auto Copy = New<TXMLElement>();
    // The copy is made by way of text, so it shares no elements with the document and outlives the
    // Clear below. B, in contrast, must not be used after that Clear.
    Copy->SetValue(Doc.ChildByIndex(0)->Value());
    Doc.Clear();
    EXPECT_EQ(Copy->ChildData("d"), "2");
}

} // namespace
} // namespace ombrel
