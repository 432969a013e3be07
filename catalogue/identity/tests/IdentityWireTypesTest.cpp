// The identity service's wire types: their XML form (element names, xsi:type attributes,
// nil values left out) and reading it back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/json.hpp>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/identity/_TIDS_ParameterListUnit.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {
namespace {

// Every wire type's elements in order with their xsi:types, as a new object writes them.
TEST(IdentityWireTypes, EveryTypeWritesItsFieldsInOrder) {
    // Each row pairs a class with its expected elements, one string per element: name, a space,
    // then the xsi:type. A list field carries the type of its items (Records IDS_Tool in
    // IDS_Tools), while a field that holds a list object carries that object's own type (Tools
    // IDS_Tools in the space). The user rows leave out LastLoginDate and LastModifiedDate, because
    // a date that is still zero is not written.
    struct TCase {
        // A class reference rather than an object, so that the loop can make a fresh instance for
        // each row.
        TClass Class;
        std::vector<std::string> Elements;
    } Cases[] = {
        {TIDS_Space::StaticClass(),
         {"SpaceID xsd:string", "Name xsd:string", "IsPublic xsd:boolean", "Domain xsd:string", "AccountID xsd:string",
          "GroupID xsd:string", "ParentSpaceID xsd:string", "DefaultLanguage xsd:string", "Tools IDS_Tools"}},
        {TIDS_Tool::StaticClass(),
         {"ToolID xsd:string", "Name xsd:string", "URL xsd:string", "Category xsd:string", "Order xsd:int",
          "Visibility xsd:int", "Language xsd:string", "SpaceID xsd:string", "IsFooterItem xsd:boolean",
          "Parameters xsd:string"}},
        {TIDS_User::StaticClass(),
         {"UserId xsd:string", "AccountId xsd:string", "UserName xsd:string", "Domain xsd:string",
          "FirstName xsd:string", "LastName xsd:string", "FullName xsd:string", "Email xsd:string",
          "Organisation xsd:string", "PrimaryAdministrator xsd:boolean", "Parameters IDS_Parameters",
          "Groups IDS_Assets"}},
        {TIDS_CreateUser::StaticClass(),
         {"UserId xsd:string", "AccountId xsd:string", "UserName xsd:string", "Domain xsd:string",
          "FirstName xsd:string", "LastName xsd:string", "FullName xsd:string", "Email xsd:string",
          "Organisation xsd:string", "PrimaryAdministrator xsd:boolean", "Parameters IDS_Parameters",
          "Groups IDS_Assets", "Password xsd:string"}},
        {TIDS_Account::StaticClass(),
         {"AccountId xsd:string", "AccountName xsd:string", "Site xsd:string", "Parameters IDS_Parameters",
          "Groups IDS_Assets", "Users IDS_Users"}},
        {TIDS_LoginResult::StaticClass(), {"SessionId xsd:string", "User IDS_User", "PasswordExpired xsd:boolean"}},
        {TIDS_AccountFilter::StaticClass(), {"AccountIds _StringList", "GetExtraData xsd:boolean"}},
        {TIDS_GroupFilter::StaticClass(), {"GroupIds _StringList", "OrganisationGUID xsd:string"}},
        {TIDS_UserFilter::StaticClass(),
         {"UserName xsd:string", "FullName xsd:string", "EMail xsd:string", "Organisation xsd:string",
          "AccountId xsd:string", "Exact xsd:boolean", "UserIds _StringList", "GetExtraData xsd:boolean"}},
        {TIDS_GroupMembershipFilter::StaticClass(), {"GroupMembershipIds _StringList"}},
        {TIDS_QueryAccounts::StaticClass(), {"Done xsd:boolean", "RecordLocator xsd:string", "Records IDS_Account"}},
        {TIDS_QueryAppInstances::StaticClass(),
         {"Done xsd:boolean", "RecordLocator xsd:string", "Records IDS_AppInstance"}},
        {TIDS_QueryUsers::StaticClass(), {"Done xsd:boolean", "RecordLocator xsd:string", "Records IDS_User"}},
        {TIDS_QueryGroups::StaticClass(), {"Done xsd:boolean", "RecordLocator xsd:string", "Groups IDS_Assets"}},
        {TIDS_QueryGroupMemberships::StaticClass(),
         {"Done xsd:boolean", "RecordLocator xsd:string", "GroupMemberships IDS_Assets"}},
        {TIDS_AppInstance::StaticClass(),
         {"InstanceID xsd:string", "InstanceName xsd:string", "URL xsd:string", "Descriptions xsd:string",
          "Parameters xsd:string"}},
        {TIDS_Parameter::StaticClass(), {"Name xsd:string", "Value xsd:string"}},
        {TIDS_Parameters::StaticClass(), {"Records IDS_Parameter"}},
        {TIDS_Assets::StaticClass(), {"Records IDS_Parameters"}},
        {TIDS_Users::StaticClass(), {"Records IDS_User"}},
        {TIDS_Tools::StaticClass(), {"Records IDS_Tool"}},
        {TIDS_Spaces::StaticClass(), {"Records IDS_Space"}},
    };
    for (const TCase& c : Cases) {
        SCOPED_TRACE(std::string(c.Class->Name));
        // The object keeps the values its constructor gave it, so the row also fixes which fields
        // a new object leaves out.
        TOwned<TSerializable> O = CreateAs<TSerializable>(c.Class);
        TXMLElement E("Object");
        // Set before Serialize runs, because the loop below reads the xsi:type of each child it
        // wrote.
        E.Encoded = true;
        O->Serialize(E);
        std::vector<std::string> Written;
        for (std::int32_t i = 0; i < E.ChildCount(); ++i) {
            TXMLElement* Child = E.ChildByIndex(i);
            Written.push_back(std::string(Child->ShortName()) + " " + Child->Attribute("xsi:type"));
        }
        // Comparing whole vectors catches a missing, an extra and a misplaced element alike. A new
        // field on a wire type therefore needs its entry in the table, at the position where it is
        // written.
        EXPECT_EQ(Written, c.Elements);
        // The wire types have no JSON form.
        TJSONObject JSON;
        // Starts from an empty object, so a single member written by SerializeJSON would fail the
        // check.
        O->SerializeJSON(JSON);
        EXPECT_TRUE(JSON.empty());
    }
}

// Reads back from the element that was just written, without going through text, so this tests the
// conversion of the values and not the parser.
TEST(IdentityWireTypes, DatesAndNumbersTravelInTheirXMLForm) {
    TOwned<TIDS_User> Out = New<TIDS_User>();
    // The date and the time of day are added into one value. Hour 16, minute 5, second 9 and 250
    // ms come out as 16:05:09.250, padded to two digits and three decimals, with a Z and no shift
    // of the hour.
    Out->LastLoginDate = EncodeDate(2026, 12, 13) + EncodeTime(16, 5, 9, 250);
    // A boolean is held as a number here: 1 is written as true and must read back as 1.
    Out->PrimaryAdministrator = 1;
    TXMLElement E("User");
    Out->Serialize(E);
    EXPECT_EQ(E.ChildData("LastLoginDate"), "2026-12-13T16:05:09.250Z");
    EXPECT_EQ(E.ChildData("PrimaryAdministrator"), "true");
    TOwned<TIDS_User> In = New<TIDS_User>();
    In->DeSerialize(E);
    // The time is a fraction computed by arithmetic, so the comparison allows the last bits to
    // differ.
    EXPECT_DOUBLE_EQ(In->LastLoginDate, Out->LastLoginDate);
    // This date was left at zero and so has no element. Reading must leave the field of the new
    // object at 0.
    EXPECT_EQ(In->LastModifiedDate, 0);
    EXPECT_EQ(In->PrimaryAdministrator, 1);
}

TEST(IdentityWireTypes, ListsCheckTheirIndexAndOwnTheirItems) {
    TOwned<TIDS_Parameters> P = New<TIDS_Parameters>();
    // The member type name has the leading T of the class, unlike the xsi:type of the same item,
    // IDS_Parameter.
    EXPECT_EQ(P->Records->MemberTypeName, "TIDS_Parameter");
    P->Records->AddNewItem();
    EXPECT_EQ(P->Records->GetItems(0)->ClassType(), TIDS_Parameter::StaticClass());
    try {
        // With one item in the list, index 1 is the first position past the end.
        P->Records->GetItems(1);
        // Reached when nothing was raised. It records a failure without throwing, so the handler
        // below does not see it.
        ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
        // rfind with position 0 tests whether the message starts with this text. What follows is
        // left open and is printed on failure.
        EXPECT_EQ(E.Message().rfind("Index error: _TIDS_ParameterList", 0), 0u) << E.Message();
    }
}

// The element's text form with its xsi:type attributes.
std::string EncodedText(TXMLElement& E) {
    // The flag stays set on the caller's element after the call.
    E.Encoded = true;
    return E.Value();
}

TEST(IdentityWireTypes, ParametersTravelAsAnEncodedArrayAndReadBack) {
    TOwned<TIDS_Parameters> Out = New<TIDS_Parameters>();
    // The first pair has characters that XML must escape, the second a name outside ASCII and a
    // value that is empty but not nil.
    for (auto [Name, Value] : {std::pair{"Colour", "<blue & green>"}, std::pair{"Größe", ""}}) {
        TOwned<TIDS_Parameter> P = CreateAs<TIDS_Parameter>(TIDS_Parameter::StaticClass());
        P->Name = Name;
        P->Value = Value;
        // The list takes the parameter over, and P holds nothing afterwards.
        Out->Records->Add(std::move(P));
    }
    TOwned<TIDS_Parameter> Unset = CreateAs<TIDS_Parameter>(TIDS_Parameter::StaticClass());
    // Nil differs from the empty string above when written: a nil field gets no element at all.
    Unset->Name = NilString;
    Unset->Value = NilString;
    Out->Records->Add(std::move(Unset));

    // The name argument carries an attribute too, which gives the root element its own type.
    TXMLElement E("Parameters xsi:type=\"IDS_Parameters\"");
    E.Encoded = true;
    Out->Serialize(E);
    const std::string Text = EncodedText(E);
    EXPECT_NE(Text.find("<Records xsi:type=\"IDS_Parameter\">"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<Name xsi:type=\"xsd:string\">Colour</Name>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("&lt;blue &amp; green&gt;"), std::string::npos) << Text;
    // The third parameter holds nil values only: an empty item.
    EXPECT_NE(Text.find("<item />"), std::string::npos) << Text;

    // Parsed from the text into a separate element, so the values below can only have come through
    // the written form.
    TXMLElement Back;
    Back.SetValue(Text);
    TOwned<TIDS_Parameters> In = New<TIDS_Parameters>();
    In->DeSerialize(Back);
    // The empty item must count as a record too. A shorter list stops the test here, before
    // GetItems raises an index error.
    ASSERT_EQ(In->Records->Count(), 3);
    EXPECT_EQ(In->Records->GetItems(0)->Name, "Colour");
    EXPECT_EQ(In->Records->GetItems(0)->Value, "<blue & green>");
    EXPECT_EQ(In->Records->GetItems(1)->Name, "Größe");
    EXPECT_EQ(In->Records->GetItems(1)->Value, "");
    // A nil name had no element to read, and the field compares equal to an empty string.
    EXPECT_EQ(In->Records->GetItems(2)->Name, "");
}

} // namespace
} // namespace ombrel
