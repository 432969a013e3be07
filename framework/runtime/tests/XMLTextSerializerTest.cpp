/*
 * Objects are written straight to XML text and read back token by token, with no element tree in
 * between. A reader is given its text, then needs one NextToken call to load the first token
 * before any Read method can be used. The Read methods move forward through the input and raise a
 * parse error when they reach its end without finding the element. PartText and ReadPart join the
 * two directions for the round-trip tests.
 */
#include <ombrel/runtime/XMLTextSerializer.h>

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/SystemExceptions.h>

#include "XMLMappingTestClasses.h"

namespace ombrel {
namespace {

using testing::TOffer;

// The end marker is itself a token and is added before the loop ends, so each result closes with
// [\x1A], and empty input gives just that.
std::string TokensOf(std::string Text) {
    TXMLStringSerializer S;
    S.SetBuffer(std::move(Text));
    std::string Result, Token;
    do {
        S.Get(Token);
        Result += "[" + Token + "]";
    } while (Token != EndOfFile);
    return Result;
}

// Put gathers a partial line that Buffer does not show until PutLn completes it. Flush brings out
// the remainder without adding a line end.
TEST(XMLTextOutput, LinesAndFlush) {
    TXMLStringSerializer S;
    S.Put("<a");
    S.Put(" b");
    S.PutLn(">");
    S.PutLn("next");
    S.Put("partial");
    EXPECT_EQ(S.Buffer(), "<a b>\r\nnext\r\n");
    S.Flush();
    EXPECT_EQ(S.Buffer(), "<a b>\r\nnext\r\npartial");
}

TEST(XMLTextOutput, StringsObjectsAndLists) {
    TXMLStringSerializer S;
    S.WriteString("Name", "a<b");
    S.WriteString("Empty", "");
    // In this direct output a nil integer is written as the nil marker, whereas TXMLElement leaves
    // such a value out. A null object, further down, writes nothing.
    S.WriteInteger("Missing", NilInteger);
    testing::TOffer Offer;
    Offer.Supplier = "Acme";
    Offer.Quantity = 5;
    S.WriteObject("Offer", &Offer);
    S.WriteObject("Nothing", nullptr);
    TStringList Notes;
    Notes.Add("one");
    Notes.Add("two");
    S.WriteStrings("Note", &Notes);
    EXPECT_EQ(S.Buffer(), "<Name>a&lt;b</Name>\r\n"
                          "<Empty />\r\n"
                          "<Missing>\xC3\xBFNIL\xC3\xBF</Missing>\r\n"
                          "<Offer>\r\n"
                          "    <Supplier>Acme</Supplier>\r\n"
                          "    <Quantity>5</Quantity>\r\n"
                          "</Offer>\r\n"
                          "<Note>one</Note>\r\n"
                          "<Note>two</Note>\r\n");
}

// WriteList gives the same name to the wrapper and to each item, so one offer yields Offers inside
// Offers. The offer's unset Quantity appears as the nil marker.
TEST(XMLTextOutput, ListNestsItemsInAnElementOfTheListName) {
    testing::_TOfferList List(testing::TOffer::StaticClass());
    TOwned<testing::TOffer> A = New<testing::TOffer>();
    A->Supplier = "A";
    List.Add(std::move(A));
    TXMLStringSerializer S;
    S.WriteList("Offers", &List);
    EXPECT_EQ(S.Buffer(), "<Offers>\r\n    <Offers>\r\n        <Supplier>A</Supplier>\r\n"
                          "        <Quantity>\xC3\xBFNIL\xC3\xBF</Quantity>\r\n    </Offers>\r\n</Offers>\r\n");
}

// Tokens are raw: quoted values keep their quotes, entities are not decoded, and line breaks
// inside text or quotes stay. Blanks between attributes are dropped. A finished comment inside an
// element is a token of its own, but one that never ends yields nothing before the end marker.
TEST(XMLTextInput, Tokens) {
    EXPECT_EQ(TokensOf("<?xml version=\"1.0\"?>\r\n<a x='1'>t &amp; u</a>"),
              "[<?][xml][version][=][\"1.0\"][?>][<][a][x][=]['1'][>][t &amp; u][</][a][>][\x1A]");
    EXPECT_EQ(TokensOf("<a>one\r\ntwo\r\nthree</a>"), "[<][a][>][one\r\ntwo\r\nthree][</][a][>][\x1A]");
    EXPECT_EQ(TokensOf("<a x=\"1\r\n2\"/>"), "[<][a][x][=][\"1\r\n2\"][/>][\x1A]");
    EXPECT_EQ(TokensOf("<a><!-- c - d --></a>"), "[<][a][>][<!-- c - d -->][</][a][>][\x1A]");
    EXPECT_EQ(TokensOf("<a/><!-- never ended\r\nstill"), "[<][a][/>][\x1A]");
    EXPECT_EQ(TokensOf(""), "[\x1A]");
}

TEST(XMLTextInput, StreamingReadString) {
    TXMLStringSerializer S;
    S.SetBuffer("<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<Skip>x</Skip>\r\n<Empty/>\r\n<Name>a &lt;&#66;</Name>\r\n"
                "<Nil>\xFFNIL\xFF</Nil>\r\n<Utf8Nil>\xC3\xBFNIL\xC3\xBF</Utf8Nil>");
    S.NextToken();
    std::string Value = "unchanged";
    // ReadString passes over the declaration, the comment and the elements Skip and Empty until it
    // meets Name. Entities are decoded here, so &lt;&#66; becomes <B.
    S.ReadString("Name", Value);
    EXPECT_EQ(Value, "a <B");
    std::int32_t I = 0;
    // The nil marker is accepted with single FF bytes as well as in its UTF-8 form, which the next
    // read uses.
    S.ReadInteger("Nil", I);
    EXPECT_EQ(I, NilInteger);
    S.ReadString("Utf8Nil", Value);
    EXPECT_EQ(Value, NilString);
    try {
        S.ReadString("Gone", Value);
        FAIL();
    } catch (const EYRQException& E) {
        // The number in the message counts the lines before the one quoted: Utf8Nil stands on the
        // seventh line and is reported as 6.
        EXPECT_EQ(E.Message(), "XML Parse error ( Reached EOF - Unable to find string tag name \"Gone\" ) in line : 6:"
                               "\r\n<<<Utf8Nil>\xC3\xBFNIL\xC3\xBF</Utf8Nil>>>");
    }
}

TEST(XMLTextInput, StreamingReadObject) {
    TXMLStringSerializer Out;
    testing::TOffer Offer;
    Offer.Supplier = "Acme & Co";
    Offer.Quantity = 12;
    Out.WriteObject("Offer", &Offer);

    TXMLStringSerializer In;
    In.SetBuffer(Out.Buffer());
    In.NextToken();
    testing::TOffer Back;
    Back.AfterConstruction();
    In.ReadObject("Offer", &Back);
    EXPECT_EQ(Back.Supplier, "Acme & Co");
    EXPECT_EQ(Back.Quantity, 12);

    TXMLStringSerializer Missing;
    // An element of another name is skipped in the search for Offer, so the input runs out and the
    // read throws.
    Missing.SetBuffer("<Other>\r\n</Other>");
    Missing.NextToken();
    EXPECT_THROW(Missing.ReadObject("Offer", &Back), EYRQException);
}

TOwned<testing::TOffer> NewOffer(const std::string& Supplier, std::int32_t Quantity) {
    TOwned<TOffer> Offer = New<TOffer>();
    Offer->Supplier = Supplier;
    Offer->Quantity = Quantity;
    return Offer;
}

// The text of Part written as the element "Part".
std::string PartText(testing::TPart& Part) {
    TXMLStringSerializer Out;
    Out.WriteObject("Part", &Part);
    return Out.Buffer();
}

// Part read from Text into a part that held other items before.
TOwned<testing::TPart> ReadPart(const std::string& Text) {
    TOwned<testing::TPart> Part = New<testing::TPart>();
    // The stale entries show that reading replaces what the lists held. Were they kept, each count
    // would be one too high and the texts compared by the caller would differ.
    Part->Offers->Add(NewOffer("stale", 1));
    Part->Aliases.Add("stale");
    TXMLStringSerializer In;
    In.SetBuffer(Text);
    // Loads the first token; ReadObject starts from the current one. A parse error leaves this
    // function as an exception, and Part is then freed by its owner.
    In.NextToken();
    In.ReadObject("Part", Part.get());
    return Part;
}

// Writing the part read back must give the same text again, which covers fields that are not
// compared one by one. The empty part goes through the same loop to show that lists without items
// also clear the stale entries.
TEST(XMLTextInput, ListsRoundTrip) {
    TOwned<testing::TPart> Full = New<testing::TPart>();
    Full->Name = "Bolt <M4> & nut";
    Full->Stock = 7;
    Full->Offers->Add(NewOffer("Acme", 5));
    Full->Offers->Add(NewOffer("O'Brien & <Sons>", NilInteger));
    Full->Offers->Add(NewOffer("", 0));
    for (const char* Alias : {"a", "", "b&c"})
        Full->Aliases.Add(Alias);
    Full->Notes.Add("first");
    Full->Notes.Add("second");
    TOwned<testing::TPart> Empty = New<testing::TPart>();
    for (testing::TPart* Part : {Full.get(), Empty.get()}) {
        const std::string Text = PartText(*Part);
        TOwned<testing::TPart> Back = ReadPart(Text);
        EXPECT_EQ(PartText(*Back), Text);
        ASSERT_EQ(Back->Offers->Count(), Part->Offers->Count()) << Text;
        EXPECT_EQ(Back->Aliases.Count(), Part->Aliases.Count()) << Text;
        EXPECT_EQ(Back->Notes.Count(), Part->Notes.Count()) << Text;
    }
    TOwned<testing::TPart> Back = ReadPart(PartText(*Full));
    EXPECT_EQ(Back->Offers->GetItems(1)->Supplier, "O'Brien & <Sons>");
    EXPECT_EQ(Back->Offers->GetItems(1)->Quantity, NilInteger);
    EXPECT_EQ(Back->Aliases.GetItems(2), "b&c");

    // A list written as an empty element has no items, and what follows it is read.
    for (const char* Form : {"<Offers />", "<Offers/>", "<Offers></Offers>"}) {
        // The Note after the list checks where the reader stops: if it went past the end of
        // Offers, or stayed inside, ReadStrings would not find its single entry.
        TXMLStringSerializer In;
        In.SetBuffer(std::string(Form) + "\r\n<Note>n</Note>");
        In.NextToken();
        testing::_TOfferList Offers(TOffer::StaticClass());
        Offers.Add(NewOffer("stale", 1));
        In.ReadList("Offers", &Offers);
        EXPECT_EQ(Offers.Count(), 0) << Form;
        TStringList Notes;
        In.ReadStrings("Note", &Notes);
        EXPECT_EQ(Notes.Count(), 1) << Form;
    }
}

TEST(XMLTextInput, BrokenListsAreParseErrors) {
    const char* Texts[] = {
        // Another element among the items.
        "<Part><Offers><Offers><Supplier>A</Supplier></Offers><Other>x</Other></Offers></Part>",
        // The input ends inside an item, inside the list, before the list.
        "<Part><Offers><Offers><Supplier>A</Supplier>",
        "<Part><Offers><Offers><Supplier>A</Supplier><Quantity>1</Quantity></Offers>",
        "<Part><Name>x</Name>",
        // An item closed by the list's end tag of another name.
        "<Part><Offers><Offers><Supplier>A</Supplier><Quantity>1</Quantity></Offer></Offers></Part>",
    };
    for (const char* Text : Texts) {
        try {
            ReadPart(Text);
            // ADD_FAILURE records the failure and lets the remaining texts run, whereas FAIL would
            // leave the test at the first one.
            ADD_FAILURE() << Text;
        } catch (const EYRQException& E) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // for the prefix without scanning the message.
            EXPECT_EQ(E.Message().rfind("XML Parse error ( ", 0), 0u) << E.Message();
        }
    }
}

TEST(XMLTextInput, ParseErrorNamesTheLine) {
    TXMLStringSerializer S;
    S.SetBuffer("<a>\r\n<b>\r\n<c x></c>");
    S.NextToken();
    // With the call above, ten tokens are read, which takes the reader into the third line. Two
    // line ends lie before it, hence the 2 in the message.
    for (int I = 0; I < 9; ++I)
        S.NextToken();
    try {
        S.ParseError("custom");
        FAIL();
    } catch (const EYRQException& E) {
        EXPECT_EQ(E.Message(), "XML Parse error ( custom ) in line : 2:\r\n<<<c x></c>>>");
    }
}

TEST(XMLTextInput, StreamReaderAndLines) {
    std::istringstream Stream("<a>1</a>\r\n  <b>x</b>\r\n<c/>\r\n");
    TXMLTextStreamReader Reader(Stream);
    std::string Line;
    // GetLine returns true only when no line is left, so false means that Line was filled. The
    // line end is cut off.
    EXPECT_FALSE(Reader.GetLine(Line));
    EXPECT_EQ(Line, "<a>1</a>");
    Reader.NextToken();
    std::string S;
    Reader.ReadString("b", S);
    EXPECT_EQ(S, "x");
    // A line handed out by GetLine can still be read as elements: after "<c/>" is returned here,
    // ReadString finds c in it.
    EXPECT_FALSE(Reader.GetLine(Line));
    EXPECT_EQ(Line, "<c/>");
    Reader.ReadString("c", S);
    EXPECT_EQ(S, "");
    EXPECT_TRUE(Reader.GetLine(Line));
}

TEST(XMLTextInput, BufferAfterSetBufferAndWriting) {
    TXMLStringSerializer S;
    S.SetBuffer("<a>x</a>");
    EXPECT_EQ(S.Buffer(), "<a>x</a>");
    S.NextToken();
    S.PutLn("<more />");
    // Buffer still holds the text already read, and new output is appended right behind it with no
    // line break between. Writing does not disturb the reading position, so a can still be read.
    EXPECT_EQ(S.Buffer(), "<a>x</a><more />\r\n");
    std::string Value;
    S.ReadString("a", Value);
    EXPECT_EQ(Value, "x");
}

} // namespace
} // namespace ombrel
