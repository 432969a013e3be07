// Identity records: initial values, deep copies and clones, the class settings, and the XML and
// JSON forms (round trips with markup and UTF-8, absent keys, the empty organisation list).
#include <gtest/gtest.h>

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/JSON.h>
#include "FakeUTCClock.h"
#include "RecordXML.h"

namespace ombrel {
namespace {

// Builds a parameter list in the order of the pairs, so Items(0) is the first pair given. The
// caller owns the list, and the list owns its items.
TOwned<TISParameters> Params(std::initializer_list<std::pair<const char*, const char*>> Pairs) {
    TOwned<TISParameters> P = New<TISParameters>();
    for (const auto& [Name, Value] : Pairs) {
        TOwned<TISParameter> Item = New<TISParameter>();
        Item->Name = Name;
        Item->Value = Value;
        // Hands the item over to the list; Item must not be used after this.
        P->Add(std::move(Item));
    }
    return P;
}

// A user with every field set, markup and UTF-8 included.
TOwned<TISUserAccount> FullUser() {
    // Password is left at its initial value here, so the copy test sets one itself before
    // comparing.
    TOwned<TISUserAccount> U = New<TISUserAccount>();
    U->SessionID = "S-1";
    U->UserID = "U-1";
    U->AccountID = "A-1";
    U->Username = "ann<&>\"lee\"";
    U->Domain = "example.test";
    U->FirstName = "Zoë";
    U->LastName = "Ångström";
    // Holds the closing tag of its own element: written unescaped, it would end FullName early and
    // the XML round trip would lose the rest.
    U->FullName = "Zoë </FullName> Ångström";
    U->Organisation = "Demo & Co";
    U->PrimaryAdministrator = 1;
    U->Email = "ann@example.test";
    U->PasswordExpired = 1;
    U->LastLoginDate = 45000.5;
    U->LastModifiedDate = 44000.75;
    // The list made by Params lives only until the end of this statement and owns its item, so the
    // account is given a clone rather than the item itself.
    U->Parameters->Add(Params({{"Theme", "dark"}})->Items(0)->Clone());
    // The two groups differ in length, two parameters and one, so groups that are merged or
    // swapped fail the count checks in ExpectSameUser.
    U->Groups->Add(Params({{"GroupId", "G-1"}, {"Name", "Buyers <EU>"}}));
    U->Groups->Add(Params({{"GroupId", "G-2"}}));
    return U;
}

// Compares two accounts by content, never by address, so it serves copies and round trips alike. A
// failed ASSERT leaves only this helper; the calling test runs on.
void ExpectSameUser(const TISUserAccount& A, const TISUserAccount& B) {
    EXPECT_EQ(A.SessionID, B.SessionID);
    EXPECT_EQ(A.UserID, B.UserID);
    EXPECT_EQ(A.AccountID, B.AccountID);
    EXPECT_EQ(A.Username, B.Username);
    EXPECT_EQ(A.Domain, B.Domain);
    EXPECT_EQ(A.Password, B.Password);
    EXPECT_EQ(A.FirstName, B.FirstName);
    EXPECT_EQ(A.LastName, B.LastName);
    EXPECT_EQ(A.FullName, B.FullName);
    EXPECT_EQ(A.Organisation, B.Organisation);
    EXPECT_EQ(A.PrimaryAdministrator, B.PrimaryAdministrator);
    EXPECT_EQ(A.Email, B.Email);
    EXPECT_EQ(A.PasswordExpired, B.PasswordExpired);
    // Dates count days, so 1e-8 allows a difference of about 0.86 milliseconds, room for rounding
    // in a text form.
    EXPECT_NEAR(A.LastLoginDate, B.LastLoginDate, 1e-8);
    EXPECT_NEAR(A.LastModifiedDate, B.LastModifiedDate, 1e-8);
    // The counts must match before the loop, which indexes both lists by the length of A's.
    ASSERT_EQ(A.Parameters->Count(), B.Parameters->Count());
    for (std::int32_t i = 0; i < A.Parameters->Count(); ++i) {
        EXPECT_EQ(A.Parameters->Items(i)->Name, B.Parameters->Items(i)->Name);
        EXPECT_EQ(A.Parameters->Items(i)->Value, B.Parameters->Items(i)->Value);
    }
    ASSERT_EQ(A.Groups->Count(), B.Groups->Count());
    for (std::int32_t g = 0; g < A.Groups->Count(); ++g) {
        ASSERT_EQ(A.Groups->Items(g)->Count(), B.Groups->Items(g)->Count());
        for (std::int32_t i = 0; i < A.Groups->Items(g)->Count(); ++i)
            EXPECT_EQ(A.Groups->Items(g)->Items(i)->Value, B.Groups->Items(g)->Items(i)->Value);
    }
}

TEST(ISRecords, NewRecordsCarryTheirInitialValues) {
    // Installed before the account is made, because a new account takes its LastLoginDate from the
    // UTC clock. 46000.25 has an exact binary form, so the test can compare with plain equality.
    idtest::TFakeUTCClock Clock(46000.25);
    TOwned<TISUserAccount> U = New<TISUserAccount>();
    EXPECT_EQ(U->LastLoginDate, 46000.25);
    EXPECT_EQ(U->LastModifiedDate, 0);
    EXPECT_EQ(U->PrimaryAdministrator, 0);
    EXPECT_EQ(U->Parameters->Count(), 0);
    EXPECT_EQ(U->Groups->Count(), 0);
    // A new space starts as public, unlike the account's flag above, which starts at 0.
    EXPECT_EQ(New<TISSpace>()->IsPublic, 1);
    EXPECT_EQ(New<TISSpace>()->Tools->Count(), 0);
    EXPECT_EQ(New<TISOrgAccount>()->UserAccounts->Count(), 0);
}

TEST(ISRecords, CopiesAndClonesAreDeep) {
    TOwned<TISUserAccount> Source = FullUser();
    Source->Password = "secret";
    TOwned<TISUserAccount> Copy = Source->Clone();
    ExpectSameUser(*Source, *Copy);
    // Equal content is not enough for a deep copy: the items must also be different objects.
    EXPECT_NE(Copy->Parameters->Items(0), Source->Parameters->Items(0));
    // Changes the source after the copy was taken; a group shared between the two would show
    // "changed" in the copy as well.
    Source->Groups->Items(0)->Items(0)->Value = "changed";
    EXPECT_EQ(Copy->Groups->Items(0)->Items(0)->Value, "G-1");

    // CopyTo replaces what the destination held.
    TOwned<TISUserAccount> Dest = New<TISUserAccount>();
    // Only "Older", the second of the two, goes in. A CopyTo that appended would leave two
    // parameters, not the one expected below.
    Dest->Parameters->Add(Params({{"Old", "1"}, {"Older", "2"}})->Items(1)->Clone());
    Source->CopyTo(*Dest);
    ASSERT_EQ(Dest->Parameters->Count(), 1);
    EXPECT_EQ(Dest->Parameters->Items(0)->Name, "Theme");

    TOwned<TISOrgAccount> Org = New<TISOrgAccount>();
    Org->SessionID = "source session";
    Org->AccountID = "A-1";
    Org->AccountName = "Demo";
    Org->Site = "site";
    Org->UserAccounts->Add(FullUser());
    TOwned<TISOrgAccount> OrgDest = New<TISOrgAccount>();
    // The organisation's CopyTo leaves the destination's SessionID alone while the other fields
    // and the accounts are copied, so this value has to survive.
    OrgDest->SessionID = "kept";
    Org->CopyTo(*OrgDest);
    EXPECT_EQ(OrgDest->SessionID, "kept");
    EXPECT_EQ(OrgDest->AccountName, "Demo");
    ASSERT_EQ(OrgDest->UserAccounts->Count(), 1);
    EXPECT_NE(OrgDest->UserAccounts->Items(0), Org->UserAccounts->Items(0));

    TOwned<TISSpace> Space = New<TISSpace>();
    Space->SpaceID = "SP-1";
    // Set to 0 because a new space starts at 1; a copy that missed the field would still read 1.
    Space->IsPublic = 0;
    TOwned<TISTool> Tool = New<TISTool>();
    Tool->ToolID = "T-1";
    Tool->Order = 3;
    Space->Tools->Add(std::move(Tool));
    TOwned<TISSpace> SpaceCopy = Space->Clone();
    ASSERT_EQ(SpaceCopy->Tools->Count(), 1);
    EXPECT_NE(SpaceCopy->Tools->Items(0), Space->Tools->Items(0));
    EXPECT_EQ(SpaceCopy->Tools->Items(0)->Order, 3);
    EXPECT_EQ(SpaceCopy->IsPublic, 0);
    // Cloning must not move the tools out of the source.
    EXPECT_EQ(Space->Tools->Count(), 1);
}

// Adds no fields; it exists only so that its class can be told apart from TISUserAccount's.
class TMyUserAccount : public TISUserAccount {
    OMBREL_DECLARE_CLASS(TMyUserAccount, TISUserAccount)
};
OMBREL_DEFINE_CLASS(TMyUserAccount)

TEST(ISRecords, FactoriesFollowTheClassSettings) {
    EXPECT_EQ(TISUserAccount::NewUserAccount()->ClassType(), TISUserAccount::StaticClass());
    // The setting is global to the process, so it stays in force for later tests until it is reset
    // below.
    ISUserAccountClass = TMyUserAccount::StaticClass();
    EXPECT_EQ(TISUserAccount::NewUserAccount()->ClassType(), TMyUserAccount::StaticClass());
    // FullUser makes a plain TISUserAccount whatever the setting, yet its clone has the set class:
    // Clone follows the setting, not the class of its source.
    EXPECT_EQ(FullUser()->Clone()->ClassType(), TMyUserAccount::StaticClass());
    // Null brings back the default class. Without this reset, accounts cloned in later tests would
    // be TMyUserAccount.
    ISUserAccountClass = nullptr;
    EXPECT_EQ(TISSpaces().NewSpace()->ClassType(), TISSpace::StaticClass());
    EXPECT_EQ(TISTools().NewTool()->ClassType(), TISTool::StaticClass());
}

TEST(ISRecords, XMLRoundTripKeepsMarkupAndUTF8) {
    TOwned<TISUserAccount> Source = FullUser();
    const std::string Text = idtest::RecordXML(*Source);
    // The search text stops before the quotation mark in the name, so the test does not fix how
    // quotes are written.
    EXPECT_NE(Text.find("<Username>ann&lt;&amp;&gt;"), std::string::npos);
    TOwned<TISUserAccount> Back = New<TISUserAccount>();
    idtest::ReadRecordXML(Text, *Back);
    ExpectSameUser(*Source, *Back);

    // Fields are written in their declared order.
    EXPECT_LT(Text.find("<SessionID>"), Text.find("<UserID>"));
    EXPECT_LT(Text.find("<LastModifiedDate>"), Text.find("<Parameters>"));
    EXPECT_LT(Text.find("<Parameters>"), Text.find("<Groups>"));
}

TEST(ISRecords, JSONRoundTripAndAbsentKeys) {
    TOwned<TISUserAccount> Source = FullUser();
    TJSONObject Json;
    Source->SerializeJSON(Json);
    // The flag is expected as the number 1, not as true.
    EXPECT_EQ(Json.at("PrimaryAdministrator").to_number<int>(), 1);
    TOwned<TISUserAccount> Back = New<TISUserAccount>();
    Back->DeSerializeJSON(Json);
    ExpectSameUser(*Source, *Back);

    std::optional<TJSONObject> NoGroups = JSON::Parse(R"({"UserID":"U-9"})");
    ASSERT_TRUE(NoGroups);
    // Keys missing from the JSON are no error: the list starts empty and stays so.
    TOwned<TISUserAccount> Sparse = New<TISUserAccount>();
    Sparse->DeSerializeJSON(*NoGroups);
    EXPECT_EQ(Sparse->UserID, "U-9");
    EXPECT_EQ(Sparse->Groups->Count(), 0);

    // Each list is an object with a "Records" array, so groups nest two deep: the outer array
    // holds the groups, each inner one a group's parameters. The second group is empty and must
    // still be read as a group, giving a count of 2.
    std::optional<TJSONObject> WithGroups =
        JSON::Parse(R"({"Groups":{"Records":[{"Records":[{"Name":"GroupId","Value":"G-1"}]},{"Records":[]}]}})");
    ASSERT_TRUE(WithGroups);
    TOwned<TISUserAccount> Grouped = New<TISUserAccount>();
    Grouped->DeSerializeJSON(*WithGroups);
    ASSERT_EQ(Grouped->Groups->Count(), 2);
    EXPECT_EQ(Grouped->Groups->Items(0)->Items(0)->Value, "G-1");
    EXPECT_EQ(Grouped->Groups->Items(1)->Count(), 0);
}

TEST(ISRecords, OrganisationCollectionHasNoSerialisedContent) {
    TOwned<TISOrgAccounts> Orgs = New<TISOrgAccounts>();
    // One organisation is added so that the empty output comes from the collection's own rule and
    // not from having nothing to write.
    Orgs->Add(New<TISOrgAccount>());
    TXMLDocument Document("CacheRecord");
    Orgs->Serialize(Document);
    EXPECT_EQ(Document.ChildCount(), 0);
    TJSONObject Json;
    Orgs->SerializeJSON(Json);
    EXPECT_TRUE(Json.empty());
}

TEST(ISRecords, CollectionsRoundTripTheirItems) {
    TOwned<TISSpaces> Spaces = New<TISSpaces>();
    for (const char* Id : {"SP-1", "SP-2"}) {
        TOwned<TISSpace> S = New<TISSpace>();
        S->SpaceID = Id;
        TOwned<TISTool> T = New<TISTool>();
        // The tool's name carries its space's id, so a tool read back into the wrong space would
        // show.
        T->Name = std::string("Tool of ") + Id;
        T->IsFooterItem = 1;
        S->Tools->Add(std::move(T));
        Spaces->Add(std::move(S));
    }
    TOwned<TISSpaces> Back = New<TISSpaces>();
    idtest::ReadRecordXML(idtest::RecordXML(*Spaces), *Back);
    ASSERT_EQ(Back->Count(), 2);
    // Checking the second space covers both the order of the items and that reading goes on past
    // the first.
    EXPECT_EQ(Back->Items(1)->SpaceID, "SP-2");
    ASSERT_EQ(Back->Items(1)->Tools->Count(), 1);
    EXPECT_EQ(Back->Items(1)->Tools->Items(0)->Name, "Tool of SP-2");
    EXPECT_EQ(Back->Items(1)->Tools->Items(0)->IsFooterItem, 1);

    // The same round trip for accounts, whose items hold nested parameter and group lists of their
    // own.
    TOwned<TISUserAccounts> Users = New<TISUserAccounts>();
    Users->Add(FullUser());
    TOwned<TISUserAccounts> UsersBack = New<TISUserAccounts>();
    idtest::ReadRecordXML(idtest::RecordXML(*Users), *UsersBack);
    ASSERT_EQ(UsersBack->Count(), 1);
    ExpectSameUser(*Users->Items(0), *UsersBack->Items(0));
}

} // namespace
} // namespace ombrel
