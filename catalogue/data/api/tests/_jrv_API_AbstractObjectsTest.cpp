// Entities and results: class-level answers, copy and compare, clearing, and the XML and JSON
// forms in member order.
#include <gtest/gtest.h>

#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {
namespace {

// A small entity tree: a parent kind, a child kind with ACL support whose parent is the first,
// and a grandchild class without a descriptor of its own.
class TTestFamily : public JRV_Object {
    OMBREL_DECLARE_CLASS(TTestFamily, JRV_Object)
};
// The ACL flag and the parent are left out; the class then answers false and null for them.
constexpr TEntityDescriptor TestFamilyEntity{"Family", "Families", "family", "families", "TTestFamilies"};
OMBREL_DEFINE_CLASS_DATA(TTestFamily, &TestFamilyEntity)

class TTestPart : public JRV_Object {
    OMBREL_DECLARE_CLASS(TTestPart, JRV_Object)
public:
    std::string FamilyGUID;
    // The base class answers an empty text. An entity with a parent overrides this to return the
    // member that holds the parent's GUID.
    std::string ParentGUID() const override { return FamilyGUID; }
};
// The parent is given as the address of StaticClass, not as its result, so the descriptor can be a
// compile-time constant.
constexpr TEntityDescriptor TestPartEntity{
    "Part", "Parts", "part", "parts", "TTestParts", true, &TTestFamily::StaticClass};
// Listing the field here is what brings it into the XML and JSON forms. It follows the members
// inherited from JRV_Object.
OMBREL_DEFINE_CLASS_DATA(TTestPart, &TestPartEntity, Field<&TTestPart::FamilyGUID>("FamilyGUID"))

class TTestSpecialPart : public TTestPart {
    OMBREL_DECLARE_CLASS(TTestSpecialPart, TTestPart)
};
// Defined without a descriptor, so captions, ACL support and parent have to be found at TTestPart.
OMBREL_DEFINE_CLASS(TTestSpecialPart)

TEST(EntityClass, ClassLevelAnswersWalkToTheNearestDescriptor) {
    struct Case {
        TClass Class;
        std::string Caption, PluralCaption;
        bool SupportsACL;
        TClass Parent;
    };
    // The base entity, a class outside the entity tree and a null class all get empty answers
    // instead of an error.
    const Case Cases[] = {
        {JRV_Object::StaticClass(), "", "", false, nullptr},
        {TTestFamily::StaticClass(), "Family", "Families", false, nullptr},
        {TTestPart::StaticClass(), "Part", "Parts", true, TTestFamily::StaticClass()},
        {TTestSpecialPart::StaticClass(), "Part", "Parts", true, TTestFamily::StaticClass()},
        {TSerializable::StaticClass(), "", "", false, nullptr},
        {nullptr, "", "", false, nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Class ? C.Class->Name : "null");
        EXPECT_EQ(JRV_Object::Caption(C.Class), C.Caption);
        EXPECT_EQ(JRV_Object::PluralCaption(C.Class), C.PluralCaption);
        EXPECT_EQ(JRV_Object::SupportsACL(C.Class), C.SupportsACL);
        EXPECT_EQ(JRV_Object::ParentClass(C.Class), C.Parent);
        // Null is tested first, and TSerializable is left out because it is not an entity. For the
        // rest, an instance has to give the same answers as its class.
        if (C.Class && C.Class->InheritsFrom(JRV_Object::StaticClass())) {
            TOwned<JRV_Object> O = CreateAs<JRV_Object>(C.Class);
            EXPECT_EQ(O->Caption(), C.Caption);
            EXPECT_EQ(O->PluralCaption(), C.PluralCaption);
            EXPECT_EQ(O->SupportsACL(), C.SupportsACL);
            EXPECT_EQ(O->ParentClass(), C.Parent);
        }
    }
    TTestSpecialPart Special;
    EXPECT_EQ(Special.ObjectName(), "part");
    EXPECT_EQ(Special.PluralObjectName(), "parts");
    EXPECT_EQ(Special.PluralClassName(), "TTestParts");
    EXPECT_EQ(JRV_Object().ObjectName(), "");
    // The override is inherited like any virtual method, so the special part answers through
    // FamilyGUID too.
    Special.FamilyGUID = "F";
    EXPECT_EQ(Special.ParentGUID(), "F");
    EXPECT_EQ(JRV_Object().ParentGUID(), "");
}

// Gives each member a value of its own, so that a swapped or lost member shows. The dates are day
// numbers with the time as a fraction: 45000.5 is noon on 2023-03-15, and 45001.25 is 06:00 on the
// next day.
void FillEntity(JRV_Object& O) {
    O.GUID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    O.HRID = "P-1";
    O.CreatedAt = 45000.5;
    O.LastModifiedAt = 45001.25;
    O.CreatedByGUID = "C";
    O.LastModifiedByGUID = "M";
    O.CreatedByName = "Ann";
    O.LastModifiedByName = "Bob";
}

TEST(Entity, CopyToCopiesOnlyTheIdentity) {
    JRV_Object Source, Target;
    FillEntity(Source);
    // Values that differ from the source's show that the copy leaves these members alone; the ones
    // not set here must keep their defaults.
    Target.CreatedAt = 1;
    Target.CreatedByName = "Kept";
    Source.CopyTo(&Target);
    EXPECT_EQ(Target.GUID, Source.GUID);
    EXPECT_EQ(Target.HRID, "P-1");
    EXPECT_EQ(Target.CreatedAt, 1);
    EXPECT_EQ(Target.LastModifiedAt, 0);
    EXPECT_EQ(Target.CreatedByName, "Kept");
    EXPECT_EQ(Target.LastModifiedByGUID, "");
    // A null target is accepted and nothing happens.
    Source.CopyTo(nullptr);
}

TEST(Entity, EqualToComparesGUIDAndHRIDExactly) {
    JRV_Object A, B;
    FillEntity(A);
    FillEntity(B);
    // The dates may differ without making the entities unequal.
    B.CreatedAt = 1;
    EXPECT_TRUE(A.EqualTo(&B));
    // Differs from P-1 in case only, which is enough to make them unequal.
    B.HRID = "p-1";
    EXPECT_FALSE(A.EqualTo(&B));
    EXPECT_FALSE(A.EqualTo(nullptr));
}

// The element names of E's children, in order.
std::string ChildNames(const TXMLElement& E) {
    // Each name is followed by a space, the last one too, so the expected texts end in a space.
    std::string Names;
    for (std::int32_t I = 0; I < E.ChildCount(); ++I)
        Names += E.ChildByIndex(I)->ElementName + " ";
    return Names;
}

TEST(Entity, RoundTripsThroughXMLAndJSONInMemberOrder) {
    TTestPart P;
    FillEntity(P);
    P.FamilyGUID = "F";

    TXMLElement X("Part");
    P.Serialize(X);
    // The inherited members come first and FamilyGUID, the class's own, last. The JSON text below
    // has the same order.
    EXPECT_EQ(ChildNames(X), "GUID HRID CreatedAt LastModifiedAt CreatedByGUID LastModifiedByGUID CreatedByName "
                             "LastModifiedByName FamilyGUID ");
    EXPECT_EQ(X.ChildData("CreatedAt"), "2023-03-15T12:00:00.000Z");
    TTestPart FromXML;
    FromXML.DeSerialize(X);

    TJSONObject J = CreateJSONObject(&P);
    const std::string Text = JSON::Stringify(J);
    EXPECT_EQ(Text, "{\"GUID\":\"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\"HRID\":\"P-1\","
                    "\"CreatedAt\":\"2023-03-15T12:00:00.000Z\",\"LastModifiedAt\":\"2023-03-16T06:00:00.000Z\","
                    "\"CreatedByGUID\":\"C\",\"LastModifiedByGUID\":\"M\",\"CreatedByName\":\"Ann\","
                    "\"LastModifiedByName\":\"Bob\",\"FamilyGUID\":\"F\"}");
    TTestPart FromJSON;
    ReadJSONObject(*JSON::Parse(Text), &FromJSON);

    for (const TTestPart* R : {&FromXML, &FromJSON}) {
        EXPECT_EQ(R->GUID, P.GUID);
        EXPECT_EQ(R->HRID, "P-1");
        // The dates have passed through text with milliseconds, so they are compared with the
        // small tolerance of EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(R->CreatedAt, 45000.5);
        EXPECT_DOUBLE_EQ(R->LastModifiedAt, 45001.25);
        EXPECT_EQ(R->CreatedByGUID, "C");
        EXPECT_EQ(R->LastModifiedByGUID, "M");
        EXPECT_EQ(R->CreatedByName, "Ann");
        EXPECT_EQ(R->LastModifiedByName, "Bob");
        EXPECT_EQ(R->FamilyGUID, "F");
    }
}

TEST(Entity, AbsentJSONKeysReadAsNilValues) {
    TTestPart P;
    // The entity is filled first, so the test shows that absent keys overwrite old values and do
    // not leave them standing.
    FillEntity(P);
    ReadJSONObject(*JSON::Parse("{\"HRID\":\"h\"}"), &P);
    EXPECT_EQ(P.HRID, "h");
    EXPECT_EQ(P.GUID, NilString);
    EXPECT_EQ(P.CreatedByName, NilString);
    EXPECT_EQ(P.FamilyGUID, NilString);
    EXPECT_EQ(P.CreatedAt, 0);
    EXPECT_EQ(P.LastModifiedAt, 0);
}

TEST(Result, NewClearAndSetError) {
    JRV_Result R;
    EXPECT_EQ(R.Success, 0);
    EXPECT_EQ(R.Message, "");
    R.Success = 1;
    R.Message = "done";
    // Without an argument SetError also empties the message, so the text of an earlier success
    // cannot remain beside Success 0.
    R.SetError();
    EXPECT_EQ(R.Success, 0);
    EXPECT_EQ(R.Message, "");
    R.Success = 1;
    R.SetError("bad");
    EXPECT_EQ(R.Success, 0);
    EXPECT_EQ(R.Message, "bad");

    JRV_GetResult G;
    G.Success = 1;
    G.Message = "m";
    G.MoreDataAvailable = 1;
    G.OutputCursor = "50";
    // Clear has to reset the inherited members together with the class's own.
    G.Clear();
    EXPECT_EQ(G.Success, 0);
    EXPECT_EQ(G.Message, "");
    EXPECT_EQ(G.MoreDataAvailable, 0);
    EXPECT_EQ(G.OutputCursor, "");

    JRV_EditResult E;
    E.GUID = "G";
    E.Clear();
    EXPECT_EQ(E.GUID, "");
}

TEST(Result, CopyToCopiesGUIDOnlyBetweenEditResults) {
    JRV_EditResult E;
    E.Success = 1;
    E.Message = "ok";
    E.GUID = "G";
    JRV_EditResult ToEdit;
    E.CopyTo(&ToEdit);
    EXPECT_EQ(ToEdit.Success, 1);
    EXPECT_EQ(ToEdit.Message, "ok");
    EXPECT_EQ(ToEdit.GUID, "G");
    // A plain result has no place for the GUID, so only the members both classes share are copied.
    JRV_Result ToPlain;
    E.CopyTo(&ToPlain);
    EXPECT_EQ(ToPlain.Message, "ok");
    JRV_Result Plain;
    Plain.Message = "p";
    // The other way round the source has no GUID to give: the target keeps the one it got above,
    // while its message is replaced.
    Plain.CopyTo(&ToEdit);
    EXPECT_EQ(ToEdit.GUID, "G");
    EXPECT_EQ(ToEdit.Message, "p");
    E.CopyTo(nullptr);
}

// A nested result with two levels of children and batch results at each level.
TOwned<JRV_NestedResult> SampleNested() {
    TOwned<JRV_NestedResult> N = New<JRV_NestedResult>();
    N->Success = 1;
    N->Message = "top";
    // AddError returns the item it has added. The list owns it, and the pointer is used here to
    // fill it further.
    JRV_EditResultList* Batch = N->AddError("batch failed");
    Batch->AddError("one failed", "G1");
    // The second item is turned to success, so both values of Success pass through the round
    // trips.
    Batch->AddError("two failed", "G2")->Success = 1;
    TOwned<JRV_NestedResult> Child = New<JRV_NestedResult>();
    Child->Message = "child";
    Child->AddError("child batch")->AddError("three", "G3");
    // An empty grandchild tests that a result without content is kept as an item and not dropped.
    Child->ChildrenResults->Add(New<JRV_NestedResult>());
    // The child is complete before it is moved into the list; Child is empty afterwards.
    N->ChildrenResults->Add(std::move(Child));
    return N;
}

// Shared by the XML and the JSON round trip. The counts are ASSERTed before items are fetched by
// index. A failed ASSERT ends this helper only, not the test that called it.
void ExpectSampleNested(const JRV_NestedResult& N) {
    EXPECT_EQ(N.Success, 1);
    EXPECT_EQ(N.Message, "top");
    ASSERT_EQ(N.Results->Count(), 1);
    const JRV_EditResultList* Batch = N.Results->GetItems(0);
    EXPECT_EQ(Batch->Message, "batch failed");
    EXPECT_EQ(Batch->Success, 0);
    ASSERT_EQ(Batch->Results->Count(), 2);
    EXPECT_EQ(Batch->Results->GetItems(0)->GUID, "G1");
    EXPECT_EQ(Batch->Results->GetItems(0)->Message, "one failed");
    EXPECT_EQ(Batch->Results->GetItems(0)->Success, 0);
    EXPECT_EQ(Batch->Results->GetItems(1)->Success, 1);
    ASSERT_EQ(N.ChildrenResults->Count(), 1);
    const JRV_NestedResult* Child = N.ChildrenResults->GetItems(0);
    EXPECT_EQ(Child->Message, "child");
    ASSERT_EQ(Child->Results->Count(), 1);
    ASSERT_EQ(Child->Results->GetItems(0)->Results->Count(), 1);
    EXPECT_EQ(Child->Results->GetItems(0)->Results->GetItems(0)->GUID, "G3");
    EXPECT_EQ(Child->ChildrenResults->Count(), 1);
}

TEST(Result, NestedResultRoundTripsThroughXMLInMemberOrder) {
    TOwned<JRV_NestedResult> N = SampleNested();
    TXMLElement X("Result");
    N->Serialize(X);
    // Message and Success belong to the base class and come first at each level. List members
    // appear as elements named item, whatever their class.
    EXPECT_EQ(ChildNames(X), "Message Success Results ChildrenResults ");
    const TXMLElement* Batch = X.Children("Results")->ChildByIndex(0);
    EXPECT_EQ(Batch->ElementName, "item");
    EXPECT_EQ(ChildNames(*Batch), "Message Success Results ");
    EXPECT_EQ(ChildNames(*Batch->Children("Results")->ChildByIndex(0)), "Message Success GUID ");
    // XML writes the flag as true, whereas JSON writes the number 1.
    EXPECT_EQ(X.ChildData("Success"), "true");

    TXMLElement Copy("Result");
    // The copy is built from the text, not from the element tree, so writing and parsing are
    // tested as well.
    Copy.SetValue(X.Value());
    TOwned<JRV_NestedResult> Read = New<JRV_NestedResult>();
    Read->DeSerialize(Copy);
    ExpectSampleNested(*Read);
}

TEST(Result, NestedResultRoundTripsThroughJSONInMemberOrder) {
    TOwned<JRV_NestedResult> N = SampleNested();
    const std::string Text = JSON::Stringify(CreateJSONObject(N.get()));
    // Only the beginning is compared, enough to show the order of members on three levels. The
    // rest is checked by reading the text back.
    EXPECT_TRUE(Text.starts_with("{\"Message\":\"top\",\"Success\":1,\"Results\":[{\"Message\":\"batch failed\","
                                 "\"Success\":0,\"Results\":[{\"Message\":\"one failed\",\"Success\":0,"
                                 "\"GUID\":\"G1\"}"))
        << Text;
    TOwned<JRV_NestedResult> Read = New<JRV_NestedResult>();
    ReadJSONObject(*JSON::Parse(Text), Read.get());
    ExpectSampleNested(*Read);
}

TEST(Result, GetAndURLResultsWriteTheirMembers) {
    JRV_GetResult G;
    G.Success = 1;
    G.MoreDataAvailable = 1;
    G.OutputCursor = "100";
    EXPECT_EQ(JSON::Stringify(CreateJSONObject(&G)),
              "{\"Message\":\"\",\"Success\":1,\"MoreDataAvailable\":1,\"OutputCursor\":\"100\"}");
    TXMLElement GX("Result");
    G.Serialize(GX);
    EXPECT_EQ(ChildNames(GX), "Message Success MoreDataAvailable OutputCursor ");
    JRV_GetResult FromXML, FromJSON;
    FromXML.DeSerialize(GX);
    // Read from the JSON object itself, without going through text.
    ReadJSONObject(CreateJSONObject(&G), &FromJSON);
    for (const JRV_GetResult* R : {&FromXML, &FromJSON}) {
        EXPECT_EQ(R->Success, 1);
        EXPECT_EQ(R->MoreDataAvailable, 1);
        EXPECT_EQ(R->OutputCursor, "100");
        EXPECT_EQ(R->Message, "");
    }
    JRV_URLResult U;
    // URL is set, yet neither form carries it: only the two inherited members are written.
    U.URL = "http://127.0.0.1/x";
    EXPECT_EQ(JSON::Stringify(CreateJSONObject(&U)), "{\"Message\":\"\",\"Success\":0}");
    TXMLElement X("Result");
    U.Serialize(X);
    EXPECT_EQ(ChildNames(X), "Message Success ");
}

TEST(Result, JSONResultsWithMissingOrWrongTypedMembers) {
    JRV_EditResultList R;
    // An item from before the read shows which inputs leave the list untouched.
    R.AddError("kept", "G");
    // An absent list leaves the list as it was; an absent scalar reads as its nil value.
    ReadJSONObject(*JSON::Parse("{\"Message\":\"m\"}"), &R);
    EXPECT_EQ(R.Message, "m");
    EXPECT_EQ(R.Success, NilBoolean);
    ASSERT_EQ(R.Results->Count(), 1);
    EXPECT_EQ(R.Results->GetItems(0)->Message, "kept");
    // null counts as absent for a list.
    ReadJSONObject(*JSON::Parse("{\"Results\":null}"), &R);
    EXPECT_EQ(R.Results->Count(), 1);

    // A text, a number, an object in place of the array, and arrays whose members are not objects:
    // each raises EInvalidCast. The target is new for each case, so nothing carries over.
    for (const char* Bad : {"{\"Results\":\"x\"}", "{\"Results\":5}", "{\"Results\":{\"GUID\":\"G\"}}",
                            "{\"Results\":[1]}", "{\"Results\":[\"x\"]}"}) {
        SCOPED_TRACE(Bad);
        JRV_EditResultList B;
        EXPECT_THROW(ReadJSONObject(*JSON::Parse(Bad), &B), EInvalidCast);
    }

    struct SuccessCase {
        const char* Text;
        std::uint8_t Expected;
    };
    // As text, true in either case and 1 give 1, while another word such as yes gives 0 without an
    // error. An empty text reads as the nil value. Numbers and JSON booleans are taken as they
    // are.
    for (const SuccessCase& C : {SuccessCase{"{\"Success\":\"true\"}", 1}, SuccessCase{"{\"Success\":\"TRUE\"}", 1},
                                 SuccessCase{"{\"Success\":\"1\"}", 1}, SuccessCase{"{\"Success\":\"yes\"}", 0},
                                 SuccessCase{"{\"Success\":\"\"}", NilBoolean}, SuccessCase{"{\"Success\":1}", 1},
                                 SuccessCase{"{\"Success\":0}", 0}, SuccessCase{"{\"Success\":true}", 1}}) {
        SCOPED_TRACE(C.Text);
        JRV_Result S;
        ReadJSONObject(*JSON::Parse(C.Text), &S);
        EXPECT_EQ(S.Success, C.Expected);
    }
}

TEST(Result, XMLResultsWithUnknownAndRepeatedElements) {
    TXMLElement X("Result");
    // Holds unknown elements, a GUID that this class does not have, repeated scalars, and two
    // Results lists, the first with a member that is not named item.
    X.SetValue("<Result><Unknown>u</Unknown><Message>first</Message><Message>second</Message>"
               "<Success>true</Success><Success>false</Success><GUID>G</GUID>"
               "<Results><item><GUID>A</GUID><Bogus/></item><other><GUID>B</GUID></other></Results>"
               "<Results><item><GUID>C</GUID></item></Results></Result>");
    JRV_EditResultList R;
    // This item must be gone after the read: a list found in the XML replaces the old items and is
    // not added to them.
    R.AddError("old", "OLD");
    R.DeSerialize(X);
    // Of repeated elements the first counts, for scalars and lists alike, so C from the second
    // list is not read.
    EXPECT_EQ(R.Message, "first");
    EXPECT_EQ(R.Success, 1);
    // The member named other is taken as an item like any other: in this list the element name
    // does not matter, only the place.
    ASSERT_EQ(R.Results->Count(), 2);
    EXPECT_EQ(R.Results->GetItems(0)->GUID, "A");
    EXPECT_EQ(R.Results->GetItems(1)->GUID, "B");
}

TEST(Result, ClearAndDestructionFreeTheItems) {
    JRV_EditResultList R;
    R.AddError("a", "G1");
    R.AddError("b", "G2");
    R.Success = 1;
    R.Clear();
    EXPECT_EQ(R.Results->Count(), 0);
    EXPECT_EQ(R.Success, 0);
    // Clear empties the list but keeps it, so new items can be added at once.
    R.AddError("c", "G3");
    EXPECT_EQ(R.Results->Count(), 1);

    TOwned<JRV_NestedResult> N = SampleNested();
    N->Clear();
    EXPECT_EQ(N->Results->Count(), 0);
    EXPECT_EQ(N->ChildrenResults->Count(), 0);
    EXPECT_EQ(N->Message, "");
    // The assignment frees the cleared result, and the reset then frees a full tree with its
    // nested lists. No expectation follows; the steps pass when the destruction runs through.
    N = SampleNested();
    N.reset();
}

TEST(Result, TypedListsNameTheirItems) {
    // The lists hold class names as they are declared. The last check ties such a name to the
    // class object itself.
    EXPECT_EQ(_JRV_ObjectList().MemberTypeName, "JRV_Object");
    EXPECT_EQ(_JRV_ResultList().MemberTypeName, "JRV_Result");
    EXPECT_EQ(_JRV_EditResultList().MemberTypeName, "JRV_EditResult");
    EXPECT_EQ(_JRV_EditResultListList().MemberTypeName, "JRV_EditResultList");
    EXPECT_EQ(_JRV_NestedResultList().MemberTypeName, "JRV_NestedResult");
    EXPECT_EQ(_JRV_NestedResultList().MemberClass, JRV_NestedResult::StaticClass());
}

} // namespace
} // namespace ombrel
