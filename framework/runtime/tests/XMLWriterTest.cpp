// The XML text written straight from the field tables is the text of the element tree the same
// writes give, byte for byte: every field kind with hard values, absent and polymorphic objects,
// every list form, elements with no content, and the text moved to another level.

#include <gtest/gtest.h>

#include "FilledFields.h"
#include "SerialTestClasses.h"
#include "XMLMappingTestClasses.h"

namespace ombrel::testing {
namespace {

using TWrites = std::function<void(TSerializer&)>;

// Writes runs anew for each route and each encoding, so it must produce the same calls every time
// and must not change the objects it captures. ReplyXML differs between the two sides only in its
// second argument.
void ExpectSameText(const TWrites& Writes) {
    for (bool Encoded : {false, true})
        EXPECT_EQ(ReplyXML(Writes, true, Encoded), ReplyXML(Writes, false, Encoded)) << "encoded " << Encoded;
}

TEST(XMLWriter, ObjectsAreWrittenAsTheirElementTreeIs) {
    // These are plain TESTs without a fixture, so the names needed for xsi:type are registered
    // here.
    RegisterTestClasses();
    for (int Seed = 0; Seed < 8; ++Seed) {
        SCOPED_TRACE("seed " + std::to_string(Seed));
        TOwned<TRecord> Record = New<TRecord>();
        FillFields(*Record, Seed, 0);
        TOwned<TPart> Part = New<TPart>();
        FillFields(*Part, Seed, 0);
        // Both arms of the conditional need one type, so each new object is released from its own
        // owner into a TOwned<TOffer>. Odd seeds give the registered subclass, written with a
        // type, and even seeds the unregistered one, written without.
        Part->Special =
            Seed % 2 ? TOwned<TOffer>(New<TBulkOffer>().release()) : TOwned<TOffer>(New<TLocalOffer>().release());
        FillFields(*Part->Special, Seed, 1);
        // Two untouched offers are added after the fill, so the list holds unset items of both
        // subclasses whatever the seed put there.
        Part->AnyOffers->Add(New<TBulkOffer>());
        Part->AnyOffers->Add(New<TLocalOffer>());
        ExpectSameText([&](TSerializer& S) {
            S.WriteObject("Record", Record.get());
            S.WriteObject("Part", Part.get());
            S.WritePolyObject("Special", Part->Special.get());
        });
    }
    // Nothing is filled in here, so this covers objects holding only their initial values.
    // TAccount below goes further, with a single field that is nil.
    TOwned<TRecord> Fresh = New<TRecord>();
    ExpectSameText([&](TSerializer& S) { S.WriteObject("Fresh", Fresh.get()); });
    TOwned<TAccount> Bare = New<TAccount>();
    ExpectSameText([&](TSerializer& S) { S.WriteObject("Bare", Bare.get()); });
}

// Leaves of texts of every length from 0 to 70 bytes and names of 1 to 40 bytes (copied in steps
// of sixteen, eight, four and one bytes), plain and with a byte to escape.
TEST(XMLWriter, LeavesOfEveryLengthAreWrittenAsTheirElementTreeIs) {
    for (std::size_t Length = 0; Length <= 70; ++Length) {
        SCOPED_TRACE(Length);
        std::string Text;
        // The letters repeat after z, so a byte lost or doubled while copying shows up as a break
        // in the sequence.
        for (std::size_t B = 0; B < Length; ++B)
            Text += static_cast<char>('a' + B % 26);
        std::string Name;
        // The name has Length % 40 + 1 letters and so is never empty: length 0 gives one letter,
        // 39 gives forty, and 40 gives one again. The first letter moves on with Length.
        for (std::size_t B = 0; B <= Length % 40; ++B)
            Name += static_cast<char>('A' + (B + Length) % 26);
        std::string Escaped = Text;
        // One byte in the middle is replaced, which leaves plain text on both sides of the escape
        // for longer texts: at length 70 it is index 35. Length 0 has no byte to replace.
        if (Length > 0)
            Escaped[Length / 2] = '&';
        ExpectSameText([&](TSerializer& S) {
            S.WriteString(Name, Text);
            S.WriteString(Name + "_", Escaped); // a name of its own: the tree fills a named element
        });
    }
}

TEST(XMLWriter, EveryListFormIsWrittenAsItsElementTreeIs) {
    RegisterTestClasses();
    _TPartList Parts(TPart::StaticClass());
    FillList(Parts, 3, 0);
    // An unfilled part follows the filled ones, so rows with and without values stand next to each
    // other.
    Parts.Add(New<TPart>());
    _TOfferList Offers(TOffer::StaticClass());
    Offers.Add(New<TBulkOffer>());
    Offers.Add(New<TLocalOffer>());
    _StringList Strings;
    TStringList Lines;
    // The same texts go into both kinds of string list, so each list form below meets the same
    // hard values.
    for (const std::string& S : HardTexts()) {
        Strings.Add(S);
        Lines.Add(S);
    }
    _IntegerList Integers;
    for (std::int32_t I : HardIntegers())
        Integers.Add(I);
    _TPartList Empty(TPart::StaticClass());
    // Enough rows for the text to run over many pieces.
    _TPartList Many(TPart::StaticClass());
    for (int I = 0; I < 40; ++I)
        FillList(Many, I, 0);
    // The lambdas capture the lists by reference, so those must be declared before this table and
    // stay unchanged while it runs. A new list form needs just one more row.
    const struct {
        const char* Name;
        TWrites Writes;
    } Cases[] = {
        {"encoded objects", [&](TSerializer& S) { S.WriteEncodedArray("Records", &Parts); }},
        {"encoded strings", [&](TSerializer& S) { S.WriteEncodedArray("Records", &Strings); }},
        {"encoded integers", [&](TSerializer& S) { S.WriteEncodedArray("Records", &Integers); }},
        {"empty encoded", [&](TSerializer& S) { S.WriteEncodedArray("Records", &Empty); }},
        {"many encoded objects", [&](TSerializer& S) { S.WriteEncodedArray("Records", &Many); }},
        {"objects", [&](TSerializer& S) { S.WriteList("Part", &Parts); }},
        {"strings", [&](TSerializer& S) { S.WriteList("Alias", &Strings); }},
        {"poly objects", [&](TSerializer& S) { S.WritePolyList("Offer", &Offers); }},
        {"string list", [&](TSerializer& S) { S.WriteStrings("Line", &Lines); }},
        {"encoded string list", [&](TSerializer& S) { S.WriteEncodedStrings("Lines", &Lines); }},
        {"null lists",
         [&](TSerializer& S) {
             // Each list method is also given a null list, and both routes have to answer it with
             // the same text.
             S.WriteEncodedArray("A", nullptr);
             S.WriteList("B", nullptr);
             S.WritePolyList("C", nullptr);
             S.WriteStrings("D", nullptr);
             S.WriteEncodedStrings("E", nullptr);
         }},
    };
    for (const auto& C : Cases) {
        // The case name is added to any failure message; without it, a mismatch would not tell
        // which row produced it.
        SCOPED_TRACE(C.Name);
        ExpectSameText(C.Writes);
    }
}

// None of these calls has a value to write: two null objects and two nil values.
TEST(XMLWriter, WritesThatWriteNothingLeaveTheElementEmpty) {
    const TWrites Writes = [](TSerializer& S) {
        S.WriteObject("Absent", nullptr);
        S.WritePolyObject("Absent", nullptr);
        S.WriteString("Nil", NilString);
        S.WriteInteger("Nil", NilInteger);
    };
    ExpectSameText(Writes);
    // Comparing the two routes cannot reveal a mistake they share, so the expected text is also
    // pinned: the response element must collapse to its empty form.
    EXPECT_NE(ReplyXML(Writes, true)[0].find("<MethodResponse />"), std::string::npos);
}

TEST(XMLWriter, OutputsOfEveryKindFollowOneAnother) {
    TOwned<TRecord> Record = New<TRecord>();
    FillFields(*Record, 2, 0);
    // Leaves, objects and arrays take turns, so each kind of output starts where another has just
    // ended. The first text also has line breaks, leading blanks and markup inside a leaf, which
    // must not be confused with the layout around it.
    ExpectSameText([&](TSerializer& S) {
        S.WriteString("Text", "a & b\r\n  <c>\r\n");
        S.WriteString("Empty", "");
        S.WriteInteger("Number", 7);
        S.WriteBoolean("Yes", 1);
        S.WriteObject("Record", Record.get());
        S.WriteEncodedArray("Items", Record->Items.get());
        S.WriteDateTime("At", 45000.5);
    });
}

TEST(XMLWriter, NamesWithAttributesKeepThemAsTheTreeDoes) {
    RegisterTestClasses();
    TOwned<TPart> Part = New<TPart>();
    FillFields(*Part, 1, 0);
    _TOfferList Offers(TOffer::StaticClass());
    Offers.Add(New<TBulkOffer>());
    Offers.Add(New<TLocalOffer>());
    TStringList Lines;
    Lines.Add("one");
    // The two attributes add 99 characters to the name: 8 + 40 + 10 + 40 + 1. This tests an
    // element name far longer than the plain ones.
    const std::string Long = " first=\"" + std::string(40, 'a') + "\" second=\"" + std::string(40, 'b') + "\"";
    // The name argument may carry attributes after the first blank, and each kind of write is
    // tried with some. The polymorphic writes matter most here, since they add an xsi:type of
    // their own for registered classes beside the attributes given.
    ExpectSameText([&](TSerializer& S) {
        S.WriteString("Text xsi:type=\"xsd:string\" lang=\"en\"", "v");
        S.WriteString("Empty xsi:type=\"xsd:string\"", "");
        S.WriteObject("Part kind=\"full\"" + Long, Part.get());
        S.WritePolyObject("Special note=\"x\"", Part->Best.get());
        S.WriteEncodedArray("Offers xsi:type=\"soapenc:Array\"", &Offers);
        S.WriteList("Offer at=\"1\"", &Offers);
        S.WritePolyList("Any at=\"2\"", &Offers);
        S.WriteStrings("Line xsi:type=\"xsd:string\"", &Lines);
        S.WriteEncodedStrings("Lines xsi:type=\"soapenc:Array\"", &Lines);
    });
}

} // namespace
} // namespace ombrel::testing
