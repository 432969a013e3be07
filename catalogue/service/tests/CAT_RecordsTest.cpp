// Catalogue table records: new values, naming, copy and comparison, XML and JSON round trips
// with the nil rules, and bad JSON input.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {
namespace {

// Every table record class with a factory, so one table of cases covers them all.
struct RecordClass {
    // Shown in failure traces and also compared with the class's own name, so it must be spelled
    // exactly like the class.
    const char* Name;
    // Returns an owner of the base class, which lets records of different classes share one
    // vector.
    std::function<TOwned<CAT_Record>()> Make;
};

template <class T>
RecordClass Entry(const char* Name) {
    // Ownership is released from the owner of T and taken over at once by one of CAT_Record, so
    // the record always has a single owner.
    return {Name, [] { return TOwned<CAT_Record>(New<T>().release()); }};
}

// Built once, on the first call. A new table record class has to be added here, or the round trip
// test will not cover it.
const std::vector<RecordClass>& TableRecords() {
    static const std::vector<RecordClass> All = {
        Entry<CAT_MOrganization>("CAT_MOrganization"),
        Entry<CAT_MOrganizationSynonym>("CAT_MOrganizationSynonym"),
        Entry<CAT_SOrganization>("CAT_SOrganization"),
        Entry<CAT_MItemCategory>("CAT_MItemCategory"),
        Entry<CAT_MItem>("CAT_MItem"),
        Entry<CAT_MItemUpdateHistory>("CAT_MItemUpdateHistory"),
        Entry<CAT_SItemCategory>("CAT_SItemCategory"),
        Entry<CAT_SItem>("CAT_SItem"),
        Entry<CAT_SItemHistory>("CAT_SItemHistory"),
        Entry<CAT_SItemPricing>("CAT_SItemPricing"),
        Entry<CAT_Supplier>("CAT_Supplier"),
        Entry<CAT_SupplierOptions>("CAT_SupplierOptions"),
    };
    return All;
}

// Distinct values in every scalar published field: texts with a multi-byte letter, numbers
// from the field's position.
void FillScalars(TSerializable& R) {
    // N moves on for skipped kinds too, so a value shows its field's position. AvailableQuantity
    // is the tenth field of CAT_SItemHistory and gets 1000, a number the XML test further down
    // relies on.
    int N = 1;
    for (const TFieldInfo* F : PublishedFields(R.ClassType())) {
        switch (F->Kind) {
        case TFieldKind::fkString:
            F->Ref<std::string>(R) = std::string(F->Name) + "-\xC3\xA9-" + std::to_string(N);
            break;
        case TFieldKind::fkInteger:
            F->Ref<std::int32_t>(R) = 100 * N;
            break;
        case TFieldKind::fkBoolean:
            // New suppliers start with 1, so only 0 reveals a flag that was lost on the way.
            F->Ref<std::uint8_t>(R) = 0;
            break;
        case TFieldKind::fkDouble:
            // Multiples of 1.25 are exact in binary and come back from text unchanged.
            F->Ref<double>(R) = 1.25 * N;
            break;
        case TFieldKind::fkDateTime:
            // The half day puts each date at noon, so a time part that got lost would show.
            F->Ref<double>(R) = 45000.5 + N;
            break;
        // Lists and other kinds are left as they are; tests that need list items add them
        // themselves.
        default:
            break;
        }
        ++N;
    }
}

std::string ToJSON(TSerializable& R) { return JSON::Stringify(CreateJSONObject(&R)); }

// Each name is followed by a blank, the last one too, so the expected texts end in a blank.
std::string ChildNames(const TXMLElement& E) {
    std::string Names;
    for (std::int32_t I = 0; I < E.ChildCount(); ++I)
        Names += E.ChildByIndex(I)->ElementName + " ";
    return Names;
}

// The complete base part as it appears when both dates are set.
constexpr const char* BaseNames =
    "GUID HRID CreatedAt LastModifiedAt CreatedByGUID LastModifiedByGUID CreatedByName LastModifiedByName ";

// The source record's JSON text is the yardstick for both directions, so a field lost or altered
// in either form makes the texts differ.
TEST(CatalogueRecord, EveryRecordRoundTripsThroughXMLAndJSON) {
    for (const RecordClass& C : TableRecords()) {
        SCOPED_TRACE(C.Name);
        TOwned<CAT_Record> R = C.Make();
        FillScalars(*R);
        const std::string Text = ToJSON(*R);

        TOwned<CAT_Record> FromJSON = C.Make();
        ReadJSONObject(*JSON::Parse(Text), FromJSON.get());
        EXPECT_EQ(ToJSON(*FromJSON), Text);

        TXMLElement X("Record");
        R->Serialize(X);
        TOwned<CAT_Record> FromXML = C.Make();
        FromXML->DeSerialize(X);
        EXPECT_EQ(ToJSON(*FromXML), Text);
        // A weaker check than the text above, because EqualTo looks only at the fields it lists.
        EXPECT_TRUE(R->EqualTo(FromXML.get()));
        EXPECT_EQ(R->ClassType()->Name, C.Name);
    }
}

TEST(CatalogueRecord, FieldsTravelInTheirOrder) {
    CAT_SupplierOptions O;
    TXMLElement X("R");
    O.Serialize(X);
    // A date-time of 0 writes no element.
    EXPECT_EQ(ChildNames(X), "GUID HRID CreatedByGUID LastModifiedByGUID CreatedByName LastModifiedByName "
                             "SupplierGUID FileName Data Interval ");

    CAT_SItem S;
    // All three dates are set so that their elements appear and their places in the order can be
    // checked.
    S.CreatedAt = 45000;
    S.LastModifiedAt = 45000;
    S.PricingLastCheckedAt = 45000;
    TXMLElement SX("R");
    S.Serialize(SX);
    // The history list is empty and still writes its element, in last place.
    EXPECT_EQ(ChildNames(SX), std::string(BaseNames) + "SKU Description URL ImageURL MItemGUID SItemCategoryGUID "
                                                       "PricingLastCheckedAt organizationName SItemHistory ");
}

TEST(CatalogueRecord, NewRecordsHoldTheirStartValues) {
    CAT_Supplier S;
    EXPECT_EQ(S.IsActive, 1);
    CAT_SupplierOptions O;
    EXPECT_EQ(O.Interval, 0);

    CAT_MItem M;
    // JSON names every published field even when it is empty: a zero date as an empty text, an
    // empty list as [].
    EXPECT_EQ(ToJSON(M), "{\"GUID\":\"\",\"HRID\":\"\",\"CreatedAt\":\"\",\"LastModifiedAt\":\"\","
                         "\"CreatedByGUID\":\"\",\"LastModifiedByGUID\":\"\",\"CreatedByName\":\"\","
                         "\"LastModifiedByName\":\"\",\"Name\":\"\",\"SKU\":\"\",\"Description\":\"\",\"URL\":\"\","
                         "\"MItemCategoryGUID\":\"\",\"RefreshDate\":\"\",\"OrganizationName\":\"\",\"SItems\":[]}");
    TXMLElement X("R");
    M.Serialize(X);
    // XML differs from JSON here, as the zero date has no element at all, while the empty list and
    // the empty text below keep theirs.
    EXPECT_EQ(X.ChildCountByName("RefreshDate"), 0);
    ASSERT_NE(X.Children("SItems"), nullptr);
    EXPECT_EQ(X.Children("SItems")->ChildCount(), 0);
    EXPECT_NE(X.Children("OrganizationName"), nullptr);

    // The update history carries only the base fields.
    CAT_MItemUpdateHistory H;
    // These values are set but not published, so they do not travel: the JSON holds only the eight
    // base fields.
    H.SupplierGUID = "S";
    H.MItemGUID = "M";
    H.RefreshDate = 45000;
    const TJSONObject J = CreateJSONObject(&H);
    EXPECT_EQ(J.size(), 8u);
    EXPECT_EQ(J.if_contains("SupplierGUID"), nullptr);
}

TEST(CatalogueRecord, NamesAnswerForTheClass) {
    struct Case {
        TClass Class;
        const char *Caption, *Plural, *Object, *PluralObject;
    };
    const Case Cases[] = {
        {CAT_Record::StaticClass(), "Record", "Records", "Record", "Records"},
        {CAT_MOrganization::StaticClass(), "Organization", "Organizations", "MOrganization", "MOrganizations"},
        {CAT_MOrganizationSynonym::StaticClass(), "OrganizationSynonym", "OrganizationSynonyms", "MOrganizationSynonym",
         "MOrganizationSynonym"},
        {CAT_SOrganization::StaticClass(), "Organization", "Organizations", "SOrganization", "SOrganizations"},
        {CAT_MItemCategory::StaticClass(), "Manufactured Item Category", "Manufactured Item Categories",
         "MItemCategory", "MItemCategories"},
        {CAT_MItem::StaticClass(), "Manufactured Item", "Manufactured Items", "MItem", "MItems"},
        {CAT_MItemUpdateHistory::StaticClass(), "Manufactured Item Update History", "Manufactured Items Update History",
         "MItemUpdateHistory", "MItemsUpdateHistory"},
        {CAT_SItemCategory::StaticClass(), "Supplier Item Category", "Supplier Item Categories", "SItemCategory",
         "SItemCategories"},
        {CAT_SItem::StaticClass(), "Supplier Item", "Supplier Items", "SItem", "SItems"},
        {CAT_SItemHistory::StaticClass(), "Historical Supplier Item Price and Availability",
         "Historical Supplier Item Pricing and Availability;", "SItemHistory", "SItemHistories"},
        {CAT_SItemPricing::StaticClass(), "Historical Supplier Item Price", "Historical Supplier Item Pricing",
         "SItemPricing", "SItemPricings"},
        {CAT_Supplier::StaticClass(), "Supplier Source", "Supplier Sources", "Supplier Source", "Supplier Sources"},
        {CAT_SupplierOptions::StaticClass(), "Supplier options", "Suppliers options", "Supplier options",
         "Suppliers options"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Class->Name);
        // Captions are asked of the class, without a record; the object names below need an
        // instance.
        EXPECT_EQ(JRV_Object::Caption(C.Class), C.Caption);
        EXPECT_EQ(JRV_Object::PluralCaption(C.Class), C.Plural);
        // The instance is made from the class value alone and returned as a base type, hence the
        // cast; TOwned then frees it at the end of each pass.
        TOwned<JRV_Object> R(static_cast<JRV_Object*>(CreateInstance(C.Class, JRV_Object::StaticClass())));
        EXPECT_EQ(R->ObjectName(), C.Object);
        EXPECT_EQ(R->PluralObjectName(), C.PluralObject);
        EXPECT_EQ(R->ParentGUID(), "");
        EXPECT_FALSE(R->SupportsACL());
        EXPECT_EQ(R->ParentClass(), nullptr);
    }
    CAT_MItemCategory Child;
    Child.ParentMItemCategoryGUID = "P";
    // Setting the parent category does not feed ParentGUID, which stays empty.
    EXPECT_EQ(Child.ParentGUID(), "");
}

// CopyTo and EqualTo each work from their own list of fields, and the two lists differ. A field
// that is copied is not necessarily compared.
TEST(CatalogueRecord, CopyAndCompareTheirListedFields) {
    // Differences that EqualTo ignores, and those it sees.
    CAT_MItem A, B;
    FillScalars(A);
    A.CopyTo(&B);
    EXPECT_EQ(B.RefreshDate, A.RefreshDate);
    // OrganizationName is published but not copied, although A holds a value for it.
    EXPECT_EQ(B.OrganizationName, "");
    // RefreshDate was copied above, yet changing it does not make the records unequal. The same
    // goes for the name and the list items changed next.
    B.RefreshDate = 1;
    B.OrganizationName = "other";
    B.SItems->Add(New<CAT_SItem>());
    EXPECT_TRUE(A.EqualTo(&B));
    B.SKU = "other";
    EXPECT_FALSE(A.EqualTo(&B));

    CAT_MOrganization O1, O2;
    FillScalars(O1);
    O1.CopyTo(&O2);
    EXPECT_EQ(O2.OrganizationGUID, O1.OrganizationGUID);
    // OrganizationGUID likewise is copied but plays no part in equality.
    O2.OrganizationGUID = "other";
    EXPECT_TRUE(O1.EqualTo(&O2));

    CAT_SItem S1, S2;
    FillScalars(S1);
    S1.CopyTo(&S2);
    EXPECT_EQ(S2.organizationName, "");
    EXPECT_TRUE(S1.EqualTo(&S2));
    // Here the date does count, unlike RefreshDate of CAT_MItem.
    S2.PricingLastCheckedAt += 1;
    EXPECT_FALSE(S1.EqualTo(&S2));

    CAT_Supplier P1, P2;
    // 0 differs from the start value 1, so the copy is visible.
    P1.IsActive = 0;
    P1.CopyTo(&P2);
    EXPECT_EQ(P2.IsActive, 0);

    // Histories and pricings copy and compare the base fields only.
    CAT_SItemHistory H1, H2;
    FillScalars(H1);
    H1.CopyTo(&H2);
    EXPECT_EQ(H2.GUID, H1.GUID);
    EXPECT_EQ(H2.SItemGUID, "");
    // H1 has a SItemGUID and a quantity that H2 lacks, and they still compare equal; do not use
    // EqualTo to detect a changed history.
    EXPECT_TRUE(H1.EqualTo(&H2));

    // Another class: GUID and HRID copied, never equal; onto nothing: nothing happens.
    CAT_MItemCategory Other;
    // With another class as the target, only GUID and HRID go across, and Name stays empty.
    A.CopyTo(&Other);
    EXPECT_EQ(Other.GUID, A.GUID);
    EXPECT_EQ(Other.Name, "");
    EXPECT_FALSE(A.EqualTo(&Other));
    CAT_SItemCategory SameFields;
    CAT_MItemCategory MC;
    // Both records are new and hold no values, so it is the class that makes them unequal.
    EXPECT_FALSE(MC.EqualTo(&SameFields));
    A.CopyTo(nullptr);
    EXPECT_FALSE(A.EqualTo(nullptr));
}

// Reading JSON is not a merge: scalar fields without a key lose their old value to the nil marker
// and dates go to 0, while lists without a key keep their items.
TEST(CatalogueRecord, JSONWithoutKeysGivesNilValuesAndKeepsLists) {
    CAT_SItemHistory H;
    FillScalars(H);
    H.SItemPricing->Add(New<CAT_SItemPricing>());
    ReadJSONObject(*JSON::Parse("{\"HRID\":\"h\"}"), &H);
    EXPECT_EQ(H.GUID, NilString);
    EXPECT_EQ(H.Currency, NilString);
    EXPECT_EQ(H.AvailableQuantity, NilInteger);
    EXPECT_EQ(H.CreatedAt, 0);
    EXPECT_EQ(H.SItemPricing->Count(), 1);

    CAT_SItemPricing P;
    // An empty text and null both count as no number given and turn into the nil value.
    ReadJSONObject(*JSON::Parse("{\"Price\":\"\",\"BreakQuantity\":null}"), &P);
    EXPECT_EQ(P.Price, NilReal);
    EXPECT_EQ(P.BreakQuantity, NilInteger);

    // A present list is emptied (its items freed) and refilled.
    ReadJSONObject(*JSON::Parse("{\"SItemPricing\":[{\"Price\":2.5},{}]}"), &H);
    // The empty object still makes an item, so the list holds two; the item that was there before
    // is gone.
    ASSERT_EQ(H.SItemPricing->Count(), 2);
    EXPECT_EQ(H.SItemPricing->GetItems(0)->Price, 2.5);
    ReadJSONObject(*JSON::Parse("{\"SItemPricing\":[]}"), &H);
    EXPECT_EQ(H.SItemPricing->Count(), 0);
}

// XML follows other rules than JSON for what is missing: a text becomes empty, a number keeps its
// old value and a list is emptied.
TEST(CatalogueRecord, XMLWithoutElementsFollowsTheSerializer) {
    CAT_SItemHistory H;
    FillScalars(H);
    H.SItemPricing->Add(New<CAT_SItemPricing>());
    TXMLElement X("R");
    X.AddChild("HRID", "h");
    H.DeSerialize(X);
    EXPECT_EQ(H.HRID, "h");
    EXPECT_EQ(H.Currency, "");
    // The value FillScalars gave the tenth field, 100 * 10, is untouched.
    EXPECT_EQ(H.AvailableQuantity, 1000);
    EXPECT_EQ(H.SItemPricing->Count(), 0);
}

TEST(CatalogueRecord, IsActiveForms) {
    CAT_Supplier S;
    S.IsActive = NilBoolean;
    // The nil flag is written as its number, 255, and not as null or an empty text.
    EXPECT_NE(ToJSON(S).find("\"IsActive\":255"), std::string::npos);
    S.IsActive = 0;
    EXPECT_NE(ToJSON(S).find("\"IsActive\":0"), std::string::npos);
    TXMLElement X("R");
    S.Serialize(X);
    // XML spells the flag as a word where JSON writes a number.
    EXPECT_EQ(X.ChildData("IsActive"), "false");

    struct Case {
        const char* Text;
        std::uint8_t Expected;
    };
    // As a number, anything but 0 sets the flag, so 7 gives 1. As a text only "1" and "true" in
    // any letter case do, so "yes" gives 0. An empty text and null give the nil marker.
    for (const Case& C : {Case{"1", 1}, Case{"\"1\"", 1}, Case{"\"tRuE\"", 1}, Case{"\"yes\"", 0}, Case{"0", 0},
                          Case{"7", 1}, Case{"true", 1}, Case{"\"\"", NilBoolean}, Case{"null", NilBoolean}}) {
        SCOPED_TRACE(C.Text);
        CAT_Supplier R;
        ReadJSONObject(*JSON::Parse(std::string("{\"IsActive\":") + C.Text + "}"), &R);
        EXPECT_EQ(R.IsActive, C.Expected);
    }
    CAT_Supplier Missing;
    ReadJSONObject(*JSON::Parse("{}"), &Missing);
    // A missing key also gives the nil marker and does not keep the start value of 1.
    EXPECT_EQ(Missing.IsActive, NilBoolean);
}

TEST(CatalogueRecord, BadJSONIsATypeErrorAndLeavesListsUsable) {
    // The wrong kind sits at different depths: in the list itself, in one of its items, and in the
    // history list inside an item.
    for (const char* Bad :
         {"{\"SItems\":\"x\"}", "{\"SItems\":5}", "{\"SItems\":{\"GUID\":\"G\"}}", "{\"SItems\":[1]}",
          "{\"SItems\":[\"x\"]}", "{\"SItems\":[{\"SItemHistory\":7}]}", "{\"SItems\":[{\"SItemHistory\":[[]]}]}"}) {
        SCOPED_TRACE(Bad);
        // A new record for each case, so that nothing read before one error reaches the next.
        CAT_MItem M;
        EXPECT_ANY_THROW(ReadJSONObject(*JSON::Parse(Bad), &M));
        // Whatever was read before the error stays owned by the record and is freed with it.
        M.SItems->Add(New<CAT_SItem>());
        // Only a lower bound, since the number of items read before the error is left open.
        EXPECT_GE(M.SItems->Count(), 1);
    }
    // The last number is above 2147483647, the largest a 32-bit field holds, and must be refused
    // rather than cut down.
    for (const char* Bad :
         {"{\"AvailableQuantity\":\"many\"}", "{\"AvailableQuantity\":[1]}", "{\"AvailableQuantity\":99999999999}"}) {
        SCOPED_TRACE(Bad);
        CAT_SItemHistory H;
        EXPECT_ANY_THROW(ReadJSONObject(*JSON::Parse(Bad), &H));
    }
}

TEST(CatalogueRecord, ListsCheckTheirIndexes) {
    _CAT_SItemList L;
    try {
        L.GetItems(3);
        // Reached only when GetItems returns; without it a missing error would let the test pass.
        FAIL() << "no error";
    } catch (const Exception& E) {
        // The whole message is compared: the list's class, the method and the index that was asked
        // for.
        EXPECT_EQ(std::string(E.what()), "Index error: _CAT_SItemList.GetItems(3)");
    }
    // The list is still empty, so even index 0 is out of range.
    EXPECT_THROW(L.Extract(0), Exception);
    L.Add(New<CAT_SItem>());
    L.Clear();
    EXPECT_EQ(L.Count(), 0);
}

} // namespace
} // namespace ombrel
