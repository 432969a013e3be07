/*
 * Parts and offers are written into an XML element tree and its text is compared byte for byte;
 * text is also parsed into a tree and read back into objects. SamplePart, SampleText and
 * ExpectSamplePart describe the same part as object, text and read-back result, so a change to one
 * needs the other two changed as well. The fixture registers the external class names before each
 * test, because xsi:type is written and resolved through them. Further tests cover nil values,
 * lists written over existing children, types that do not fit the field, and a class that keeps a
 * raw XML fragment.
 */
#include <ombrel/runtime/XMLDocument.h>

#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/XMLTextSerializer.h>
#include "xml/XMLVariantSchema.h"

#include "XMLMappingTestClasses.h"

namespace ombrel {
namespace {

using namespace ombrel::testing;

// The raw pointer is taken before the move, since Item no longer holds the object afterwards. It
// lets the caller set more fields on an item that already sits in the list, and it must not be
// used once the list has dropped that item.
template <class T>
T* Add(_TOfferList& List, std::string_view Supplier) {
    TOwned<T> Item = New<T>();
    Item->Supplier = Supplier;
    T* Result = Item.get();
    List.Add(std::move(Item));
    return Result;
}

// Stock and Changed are left as New made them, and SampleText has no element for either, which
// shows that such values are skipped.
TOwned<TPart> SamplePart() {
    TOwned<TPart> P = New<TPart>();
    P->Name = "R1 <10k>";
    P->Description = "";
    P->RoHS = 1;
    P->Price = 0.25;
    P->State = TPartState::psActive;
    // Best exists already because TPart::AutoInitialize creates it. Special starts out null and
    // has to be assigned as a whole.
    P->Best->Supplier = "Acme";
    P->Best->Quantity = 100;
    auto Bulk = New<TBulkOffer>();
    Bulk->Supplier = "Bulk";
    Bulk->MinimumOrder = 1000;
    P->Special = std::move(Bulk);
    Add<TOffer>(*P->Offers, "A")->Quantity = 1;
    Add<TOffer>(*P->Offers, "B");
    // Three kinds of item go into one polymorphic list: a registered subclass, an unregistered
    // subclass and the base class. In the text they become xsi:type="BulkOffer", no type at all,
    // and xsi:type="Offer".
    Add<TBulkOffer>(*P->AnyOffers, "X")->MinimumOrder = 5;
    Add<TLocalOffer>(*P->AnyOffers, "Y");
    Add<TOffer>(*P->AnyOffers, "Z");
    P->Aliases.Add("r1");
    // A nil string inside a list is not dropped as a nil field would be. It is written as an empty
    // Aliases element, so the list still has two entries when it is read back.
    P->Aliases.Add(std::string(NilString));
    P->Breaks.Add(1);
    P->Breaks.Add(10);
    P->Notes.Add("n1");
    P->Keywords.Add("k1");
    P->Keywords.Add("k2");
    return P;
}

// The comparison is exact, so the four-space indent, the CRLF line ends and the field order all
// count. Offers, AnyOffers, Aliases and Notes repeat an element of the field's name for each
// entry, while Breaks and Keywords hold their entries as item elements inside one wrapper. Best
// carries no xsi:type, but Special does, as it is a polymorphic field.
const char* const SampleText = "<Part>\r\n"
                               "    <Name>R1 &lt;10k&gt;</Name>\r\n"
                               "    <Description />\r\n"
                               "    <RoHS>true</RoHS>\r\n"
                               "    <Price>0.25</Price>\r\n"
                               "    <State>psActive</State>\r\n"
                               "    <Best>\r\n"
                               "        <Supplier>Acme</Supplier>\r\n"
                               "        <Quantity>100</Quantity>\r\n"
                               "    </Best>\r\n"
                               "    <Special xsi:type=\"BulkOffer\">\r\n"
                               "        <Supplier>Bulk</Supplier>\r\n"
                               "        <MinimumOrder>1000</MinimumOrder>\r\n"
                               "    </Special>\r\n"
                               "    <Offers>\r\n"
                               "        <Supplier>A</Supplier>\r\n"
                               "        <Quantity>1</Quantity>\r\n"
                               "    </Offers>\r\n"
                               "    <Offers>\r\n"
                               "        <Supplier>B</Supplier>\r\n"
                               "    </Offers>\r\n"
                               "    <AnyOffers xsi:type=\"BulkOffer\">\r\n"
                               "        <Supplier>X</Supplier>\r\n"
                               "        <MinimumOrder>5</MinimumOrder>\r\n"
                               "    </AnyOffers>\r\n"
                               "    <AnyOffers>\r\n"
                               "        <Supplier>Y</Supplier>\r\n"
                               "    </AnyOffers>\r\n"
                               "    <AnyOffers xsi:type=\"Offer\">\r\n"
                               "        <Supplier>Z</Supplier>\r\n"
                               "    </AnyOffers>\r\n"
                               "    <Aliases>r1</Aliases>\r\n"
                               "    <Aliases />\r\n"
                               "    <Breaks>\r\n"
                               "        <item>1</item>\r\n"
                               "        <item>10</item>\r\n"
                               "    </Breaks>\r\n"
                               "    <Notes>n1</Notes>\r\n"
                               "    <Keywords>\r\n"
                               "        <item>k1</item>\r\n"
                               "        <item>k2</item>\r\n"
                               "    </Keywords>\r\n"
                               "</Part>\r\n";

// Joins class name and supplier of each item, so one comparison checks count, order and classes
// together. Offers A and B give "TOffer:A TOffer:B ", with a blank after the last item too, and an
// empty list gives an empty string.
std::string Suppliers(const _TOfferList& List) {
    std::string Result;
    for (std::int32_t I = 0; I < List.Count(); ++I)
        Result += std::string(List.GetItems(I)->ClassName()) + ":" + List.GetItems(I)->Supplier + " ";
    return Result;
}

// What a part read back from SampleText holds: nil values are not written, so a nil string
// reads back empty and a nil integer stays as the fresh object has it.
void ExpectSamplePart(const TPart& P) {
    EXPECT_EQ(P.Name, "R1 <10k>");
    EXPECT_EQ(P.Description, "");
    EXPECT_EQ(P.Stock, NilInteger);
    EXPECT_EQ(P.RoHS, 1);
    EXPECT_EQ(P.Price, 0.25);
    EXPECT_EQ(P.Changed, 0);
    EXPECT_EQ(P.State, TPartState::psActive);
    EXPECT_EQ(P.Best->Supplier, "Acme");
    EXPECT_EQ(P.Best->Quantity, 100);
    // The null check and the class check are ASSERTs because the lines after them dereference
    // Special and cast it to TBulkOffer. A failed ASSERT leaves only this function; the calling
    // test goes on.
    ASSERT_NE(P.Special, nullptr);
    ASSERT_EQ(P.Special->ClassName(), "TBulkOffer");
    EXPECT_EQ(static_cast<TBulkOffer&>(*P.Special).MinimumOrder, 1000);
    EXPECT_EQ(P.Special->Quantity, NilInteger);
    EXPECT_EQ(Suppliers(*P.Offers), "TOffer:A TOffer:B ");
    EXPECT_EQ(P.Offers->GetItems(0)->Quantity, 1);
    EXPECT_EQ(P.Offers->GetItems(1)->Quantity, NilInteger);
    // Y was added as a TLocalOffer but comes back as a TOffer: its element names no type, so the
    // item class of the list is used.
    EXPECT_EQ(Suppliers(*P.AnyOffers), "TBulkOffer:X TOffer:Y TOffer:Z ");
    EXPECT_EQ(static_cast<TBulkOffer*>(P.AnyOffers->GetItems(0))->MinimumOrder, 5);
    ASSERT_EQ(P.Aliases.Count(), 2);
    EXPECT_EQ(P.Aliases.GetItems(0), "r1");
    EXPECT_EQ(P.Aliases.GetItems(1), "");
    ASSERT_EQ(P.Breaks.Count(), 2);
    EXPECT_EQ(P.Breaks.GetItems(1), 10);
    ASSERT_EQ(P.Notes.Count(), 1);
    EXPECT_EQ(P.Notes.Strings(0), "n1");
    ASSERT_EQ(P.Keywords.Count(), 2);
    EXPECT_EQ(P.Keywords.Strings(1), "k2");
}

// SetUp runs before each test, but the registration behind it takes place on the first call only.
class XMLMapping : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }
};

// Serialize writes the fields into the element it is given and adds no element of its own, so the
// outer tag in the text comes from the name passed to E.
TEST_F(XMLMapping, FieldsBecomeChildElements) {
    TOwned<TPart> P = SamplePart();
    TXMLElement E("Part");
    P->Serialize(E);
    EXPECT_EQ(E.Value(), SampleText);
}

// E is created without a name, as SetValue takes both name and content from the text. DeSerialize
// then fills an object that already exists.
TEST_F(XMLMapping, ObjectsReadBackFromText) {
    TXMLElement E;
    E.SetValue(SampleText);
    TOwned<TPart> P = New<TPart>();
    P->DeSerialize(E);
    ExpectSamplePart(*P);
}

TEST_F(XMLMapping, SoapEnvelopeRoundTrip) {
    TXMLDocument Request("SOAP-ENV:Envelope");
    Request.SetProperty_Attribute("xmlns:SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/");
    TXMLElement* Body = Request.AddChild("SOAP-ENV:Body");
    _TPartList Parts(TPart::StaticClass());
    // Each part is a temporary whose ownership passes to the list. WriteList then puts all three
    // under the response element as repeated Parts children.
    for (int I = 0; I < 3; ++I)
        Parts.Add(SamplePart());
    Body->AddChild("ns1:GetPartsResponse")->WriteList("Parts", &Parts);

    TXMLDocument Reply;
    Reply.SetValue(Request.Value());
    EXPECT_EQ(Reply.ElementName, "SOAP-ENV:Envelope");
    // Children finds an element by its local name: "Body" matches SOAP-ENV:Body and
    // "GetPartsResponse" matches ns1:GetPartsResponse.
    TXMLElement* Response = Reply.Children("Body")->Children("GetPartsResponse");
    ASSERT_NE(Response, nullptr);
    _TPartList Back(TPart::StaticClass());
    Response->ReadList("Parts", &Back);
    ASSERT_EQ(Back.Count(), 3);
    for (std::int32_t I = 0; I < Back.Count(); ++I)
        ExpectSamplePart(*Back.GetItems(I));
}

// A type named in the text is used only if it is registered and descends from the class the field
// expects; otherwise the expected class is created. Account is registered but is no offer, and
// Unknown is not registered, so both give a TOffer, while tns:BulkOffer is accepted with its
// prefix ignored.
TEST_F(XMLMapping, ForeignTypeIsRefused) {
    TXMLElement E;
    E.SetValue("<Part>"
               "<Special xsi:type=\"ns:Account\"><Supplier>s</Supplier><Password>p</Password></Special>"
               "<AnyOffers xsi:type=\"Account\"><Supplier>a</Supplier><Password>p</Password></AnyOffers>"
               "<AnyOffers xsi:type=\"tns:BulkOffer\"><Supplier>b</Supplier></AnyOffers>"
               "<AnyOffers xsi:type=\"Unknown\"><Supplier>c</Supplier></AnyOffers>"
               "</Part>");
    TOwned<TPart> P = New<TPart>();
    P->DeSerialize(E);
    ASSERT_NE(P->Special, nullptr);
    EXPECT_EQ(P->Special->ClassName(), "TOffer");
    EXPECT_EQ(P->Special->Supplier, "s");
    EXPECT_EQ(Suppliers(*P->AnyOffers), "TOffer:a TBulkOffer:b TOffer:c ");
    // The same child is asked with three base classes. TOffer rules Account out and is returned
    // itself, TSerializable admits it and gives TAccount, and a null base gives null.
    EXPECT_EQ(E.Children("Special")->GetObjectClass(TOffer::StaticClass()), TOffer::StaticClass());
    EXPECT_EQ(E.Children("Special")->GetObjectClass(TSerializable::StaticClass()), TAccount::StaticClass());
    EXPECT_EQ(E.Children("Special")->GetObjectClass(nullptr), nullptr);
}

// A missing child does not give null here. The Offers list being present shows that the new part
// went through AutoInitialize, and Name is still nil because nothing was read.
TEST_F(XMLMapping, PolyObjectOfAMissingChildIsAFreshBaseInstance) {
    TXMLElement E("Empty");
    TOwned<TSerializable> O = E.ReadPolyObject("Part", TPart::StaticClass());
    ASSERT_NE(O, nullptr);
    auto& P = static_cast<TPart&>(*O);
    EXPECT_EQ(P.ClassName(), "TPart");
    EXPECT_NE(P.Offers, nullptr);
    EXPECT_EQ(P.Name, NilString);
}

TEST_F(XMLMapping, NilValuesAndOwnText) {
    TXMLElement E("e");
    // Nil values create no child at all, and reading a child that is absent leaves the variable
    // alone, so Count keeps its 7.
    E.WriteInteger("Count", NilInteger);
    E.WriteString("Name", NilString);
    EXPECT_EQ(E.ChildCount(), 0);
    std::int32_t Count = 7;
    E.ReadInteger("Count", Count);
    EXPECT_EQ(Count, 7);
    EXPECT_FALSE(E.ChildExist("Count"));

    // The nil marker can also stand in the text itself. It is NIL between two characters of the
    // bytes C3 BF, and a child holding it reads as NilInteger. In the literal the escape \xBF ends
    // at the N, which is no hex digit.
    E.SetProperty_ChildData("Sent", "\xC3\xBFNIL\xC3\xBF");
    E.ReadInteger("Sent", Count);
    EXPECT_EQ(Count, NilInteger);
    // Set as the element's own text, a nil string is not skipped but written as the marker. Own
    // text follows the start tag directly, ahead of the children.
    E.SetElementData(NilString);
    EXPECT_EQ(E.Value(), "<e>\xC3\xBFNIL\xC3\xBF\r\n    <Sent>\xC3\xBFNIL\xC3\xBF</Sent>\r\n</e>\r\n");

    // The name _listitem_ stands for the element's own text, not for a child. That is why the
    // count below is 2, from Sent and Name, with the second write to Name replacing the first.
    E.WriteString("_listitem_", "own");
    std::string S;
    E.ReadString("_listitem_", S);
    EXPECT_EQ(S, "own");
    EXPECT_EQ(E.ElementData(), "own");
    E.WriteString("Name", "first");
    E.WriteString("Name", "second");
    EXPECT_EQ(E.ChildCount(), 2);
    EXPECT_EQ(E.ChildData("Name"), "second");
}

// Writing an encoded array under a name already present replaces the earlier contents: after 1, 2,
// 3 and then 9, only the item 9 is left.
TEST_F(XMLMapping, EncodedFormsReplaceTheWrapper) {
    TXMLElement E("e");
    _IntegerList Numbers;
    Numbers.Add(1);
    Numbers.Add(2);
    Numbers.Add(3);
    E.WriteEncodedArray("N", &Numbers);
    Numbers.Clear();
    Numbers.Add(9);
    E.WriteEncodedArray("N", &Numbers);
    EXPECT_EQ(E.Value(), "<e>\r\n    <N>\r\n        <item>9</item>\r\n    </N>\r\n</e>\r\n");
    _IntegerList Back;
    // The 5 shows that reading replaces the contents of the list. A missing element empties the
    // list as well, unlike ReadInteger, which leaves its variable untouched when the child is
    // missing.
    Back.Add(5);
    E.ReadEncodedArray("N", &Back);
    ASSERT_EQ(Back.Count(), 1);
    EXPECT_EQ(Back.GetItems(0), 9);
    E.ReadEncodedArray("Missing", &Back);
    EXPECT_EQ(Back.Count(), 0);
}

// Existing children of the name are filled first, in their order, and only the surplus is
// appended. S, Other, S with a, b, c becomes S=a, Other, S=b, S=c, which makes four children.
TEST_F(XMLMapping, ListsOverwriteExistingChildrenInOrder) {
    TXMLElement E("e");
    E.AddChild("S", "old1");
    E.AddChild("Other");
    E.AddChild("S", "old2");
    TStringList L;
    L.Add("a");
    L.Add("b");
    L.Add("c");
    E.WriteStrings("S", &L);
    EXPECT_EQ(E.ChildCount(), 4);
    EXPECT_EQ(E.ChildIndexed("S", 1)->ElementData(), "b");
    EXPECT_EQ(E.ChildByIndex(3)->ElementData(), "c");
    TStringList Names;
    E.ReadNames(&Names);
    EXPECT_EQ(Names.Count(), 4);
    EXPECT_EQ(Names.Strings(1), "Other");
    // Names still holds four entries from ReadNames, and the first is now "S=a", so the call
    // replaces the contents rather than appending.
    E.ReadNamesAndValues(&Names);
    EXPECT_EQ(Names.Strings(0), "S=a");
    EXPECT_EQ(Names.Strings(1), "Other=");
}

TEST_F(XMLMapping, VariantSchemaKeepsTheFragment) {
    InitializeXMLSerializables();
    TXMLElement E;
    E.SetValue("<Result><Data xsi:type=\"s:schema\"><x a=\"1\"><y>t &amp; u</y></x></Data></Result>");
    TOwned<TSerializable> O = E.ReadPolyObject("Data", TSerializable::StaticClass());
    ASSERT_EQ(O->ClassName(), "TXMLVariantSchema");
    auto& Schema = static_cast<TXMLVariantSchema&>(*O);
    // The fragment is the element itself, laid out again with indents and line ends. The xsi:type
    // of Data is gone, the attribute of x is kept, and the ampersand is escaped again, while
    // ChildData returns it decoded.
    const std::string Fragment = "<Data>\r\n    <x a=\"1\">\r\n        <y>t &amp; u</y>\r\n    </x>\r\n</Data>\r\n";
    EXPECT_EQ(Schema.XMLString(), Fragment);
    EXPECT_EQ(Schema.XMLElement()->Children("x")->ChildData("y"), "t & u");
    TXMLStringSerializer Text;
    Schema.Serialize(Text);
    EXPECT_EQ(Text.Buffer(), Fragment);
    Schema.SetXMLString("<z/>");
    EXPECT_EQ(Schema.XMLElement()->ElementName, "z");

    // A schema that was never given any XML writes nothing, not even an empty element.
    TOwned<TXMLVariantSchema> Empty = New<TXMLVariantSchema>();
    TXMLStringSerializer None;
    Empty->Serialize(None);
    EXPECT_EQ(None.Buffer(), "");
}

} // namespace
} // namespace ombrel
