/*
 * Runs the catalogue's database functions against whichever database the caller passes as Source,
 * so that one body serves more than one engine; engine differences come in as SQL-building
 * functions or are asked of DatabaseKind. A case writes through a TActionRequest, by upsert or by
 * the generic add and update, and then checks the result with plain SQL on Source, which has to be
 * the database the requests connect to. Many cases count whole tables and so need a catalogue that
 * starts empty. Threaded cases give each thread its own request.
 */
#include "CatalogueDatabaseCases.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/catalogue/_CAT_RecordListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_RequestCommon.h>
#include <ombrel/api/_jrv_Utilities.h>

#include "DataConnectionCases.h"
#include "SqlTestEntity.h"

namespace ombrel::test {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

namespace {

// A fixed moment for dates that are compared later. Dates are counted in days, so a minute is
// 1/1440 and a second 1/86400.
constexpr TDateTime Now = 46000.5;
constexpr double Minute = 1.0 / 1440;

// The access control without rules keeps rights out of these cases: a refusal they see comes from
// the data. Threads call this for themselves and do not share a request.
TOwned<TActionRequest> NewRequest() {
    TOwned<TActionRequest> Request = New<TActionRequest>();
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    return Request;
}

// A UTC clock that moves one second on every reading, so a second write shows in LastModifiedAt.
std::atomic<int> Ticks{0};
// The first reading is one second after Now. Ticks is not set back between cases, so readings keep
// rising within the process, and being atomic it gives two threads different seconds.
TDateTime TickingClock() { return Now + ++Ticks / 86400.0; }

// Installs the ticking clock for the lifetime of the object and puts the previous source back when
// the case ends, also when an assertion leaves it early.
class TTickingClock {
public:
    TTickingClock() : FPrevious(SetUTCTimeSource(TickingClock)) {}
    ~TTickingClock() { SetUTCTimeSource(FPrevious); }

private:
    TUTCTimeSource FPrevious;
};

// The keys of bad input: quotes, backslashes, pattern characters, letters beyond ASCII, a text of
// 255 characters.
const std::vector<std::string>& AwkwardKeys() {
    // The last key has 255 characters, the longest that fits: OverlongFieldsAreRefused sees 256
    // refused for CAT_MOrganization.HRID.
    static const std::vector<std::string> Keys = {
        "O'Brien's",          "back\\slash\\", "100%_off", "Grüße aus Köln", "'; DROP TABLE CAT_SItem; --",
        std::string(255, 'k')};
    return Keys;
}

// Reads the row back by GUID. A failed lookup is recorded as a test failure but still returns a
// blank record and not null, so callers may dereference the result at once.
template <class Record>
TOwned<Record> Stored(TActionRequest& Request, const std::string& GUID) {
    TOwned<Record> Row = New<Record>();
    JRV_EditResultList Result;
    EXPECT_TRUE(FindImplementation(Request, GUID, *Row, Result)) << GUID;
    return Row;
}

// The add leaves the new GUIDs in the records of Items, and callers read them from there
// afterwards. The assertion ends only this helper; the calling case goes on.
void AddAll(TActionRequest& Request, TClass Class, _CAT_RecordList& Items) {
    JRV_EditResultList Result;
    AddImplementation(Class, Request, Items, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
}

// UpsertSupplier has no edit result; an empty GUID is its sign of refusal, so that is what is
// checked.
std::string AddSupplier(TActionRequest& Request, const std::string& Name) {
    const std::string GUID = UpsertSupplier(Request, Name);
    EXPECT_FALSE(GUID.empty()) << Name;
    return GUID;
}

// A stored supplier organisation, manufactured item (in its stored category) and supplier
// category, which a supplier item's key joins.
struct TSupplierItemKeys {
    // These are GUIDs, not HRIDs. MCategory is the manufacturer's category that MItem lies in,
    // Category the supplier's own category of Org.
    std::string Org, MItem, Category, MCategory;
};

// Goes from parents to children, because an upsert refuses a reference to a row that is not
// stored. Each upsert writes the row's GUID into its record, which the next one refers to. It
// leaves one row each in the two organisation tables, the two category tables and CAT_MItem, which
// callers have to include in their counts.
TSupplierItemKeys AddSupplierItemKeys(TActionRequest& Request) {
    TSupplierItemKeys Keys;
    CAT_SOrganization Organization;
    Organization.HRID = "seller";
    JRV_EditResultList Result;
    UpsertSOrganization(Request, Organization, Result, true);
    EXPECT_TRUE(Result.Success) << Result.Message;
    Keys.Org = Organization.GUID;
    CAT_MOrganization Maker;
    Maker.HRID = "maker";
    Maker.Name = "Maker";
    UpsertMOrganization(Request, Maker, Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    CAT_MItemCategory MCategory;
    MCategory.HRID = "made";
    MCategory.OrganizationGUID = Maker.GUID;
    UpsertMCategory(Request, MCategory, Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    Keys.MCategory = MCategory.GUID;
    CAT_MItem Item;
    Item.SKU = "LM317";
    Item.MItemCategoryGUID = Keys.MCategory;
    // Sent without a GUID, so a new item is stored and its GUID lands in Item.
    UpsertMItem(Request, Item, "", Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    Keys.MItem = Item.GUID;
    CAT_SItemCategory Category;
    Category.HRID = "parts";
    Category.SOrganizationGUID = Keys.Org;
    UpsertSItemCategory(Request, Category, Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    Keys.Category = Category.GUID;
    return Keys;
}

} // namespace

// Writes each key twice with another field changed and expects the second write to find the first
// row. Three things show a merge: the second record receives the first one's GUID, the stored row
// carries the new value, and the table holds one row for the key.
void MergesKeepOneRowPerKey(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    CAT_SOrganization Owner;
    Owner.HRID = "category owner";
    JRV_EditResultList OwnerResult;
    // Stored once before the loop, because a supplier category is refused when its organisation
    // does not exist.
    UpsertSOrganization(*Request, Owner, OwnerResult, true);
    ASSERT_TRUE(OwnerResult.Success) << OwnerResult.Message;
    const std::string Org = Owner.GUID;
    for (const std::string& Key : AwkwardKeys()) {
        SCOPED_TRACE(Key);
        CAT_SItemCategory Category;
        Category.HRID = Key;
        Category.SOrganizationGUID = Org;
        Category.Name = Key;
        JRV_EditResultList Result;
        UpsertSItemCategory(*Request, Category, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        const std::string First = Category.GUID;

        // A new record without a GUID, so that HRID and organisation are all the upsert has to
        // find the row by.
        CAT_SItemCategory Again;
        Again.HRID = Key;
        Again.SOrganizationGUID = Org;
        Again.Name = "renamed";
        JRV_EditResultList Second;
        UpsertSItemCategory(*Request, Again, Second);
        ASSERT_TRUE(Second.Success) << Second.Message;
        EXPECT_EQ(Again.GUID, First);
        EXPECT_EQ(Stored<CAT_SItemCategory>(*Request, First)->Name, "renamed");
        // The key must come back byte for byte, which shows that quotes and backslashes were
        // neither lost nor doubled on the way in.
        EXPECT_EQ(Stored<CAT_SItemCategory>(*Request, First)->HRID, Key);
        EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemCategory where HRID = " + QuotedStr(Key)), 1);

        // The same key under a manufacturer, its category and an organisation.
        CAT_MOrganization Maker;
        Maker.HRID = Key;
        Maker.Name = Key;
        JRV_EditResultList MakerResult;
        UpsertMOrganization(*Request, Maker, MakerResult);
        ASSERT_TRUE(MakerResult.Success) << MakerResult.Message;
        CAT_MOrganization MakerAgain;
        MakerAgain.HRID = Key;
        MakerAgain.Name = "other";
        UpsertMOrganization(*Request, MakerAgain, MakerResult);
        // The second maker has another name but the same HRID; the name is no part of the key.
        EXPECT_EQ(MakerAgain.GUID, Maker.GUID);

        CAT_MItemCategory MCategory;
        MCategory.HRID = Key;
        MCategory.OrganizationGUID = Maker.GUID;
        JRV_EditResultList MCategoryResult;
        UpsertMCategory(*Request, MCategory, MCategoryResult);
        ASSERT_TRUE(MCategoryResult.Success) << MCategoryResult.Message;
        CAT_MItemCategory MCategoryAgain;
        MCategoryAgain.HRID = Key;
        MCategoryAgain.OrganizationGUID = Maker.GUID;
        // The first category was stored without a name, so finding "named" in its row proves that
        // the second write reached it.
        MCategoryAgain.Name = "named";
        UpsertMCategory(*Request, MCategoryAgain, MCategoryResult);
        EXPECT_EQ(MCategoryAgain.GUID, MCategory.GUID);
        EXPECT_EQ(Stored<CAT_MItemCategory>(*Request, MCategory.GUID)->Name, "named");

        // An organisation's stored row changes only when asked to.
        CAT_SOrganization Organization;
        Organization.HRID = Key;
        Organization.Name = "first";
        JRV_EditResultList OrganizationResult;
        // The last argument decides whether a row that is already stored may be overwritten. A
        // first write is stored with either value.
        UpsertSOrganization(*Request, Organization, OrganizationResult, false);
        ASSERT_TRUE(OrganizationResult.Success) << OrganizationResult.Message;
        CAT_SOrganization Kept;
        Kept.HRID = Key;
        Kept.Name = "second";
        UpsertSOrganization(*Request, Kept, OrganizationResult, false);
        EXPECT_TRUE(OrganizationResult.Success);
        // Although nothing is written, the record still learns the GUID of the row it met, so a
        // caller can refer to it.
        EXPECT_EQ(Kept.GUID, Organization.GUID);
        EXPECT_EQ(Stored<CAT_SOrganization>(*Request, Organization.GUID)->Name, "first");
        // The same record with the flag set: now "second" replaces "first".
        UpsertSOrganization(*Request, Kept, OrganizationResult, true);
        EXPECT_EQ(Stored<CAT_SOrganization>(*Request, Organization.GUID)->Name, "second");
    }

    // Supplier items merge by SKU, organisation, manufactured item and category; an SKU is
    // optional when the organisation is given.
    const TSupplierItemKeys Keys = AddSupplierItemKeys(*Request);
    // The empty SKU takes the same path as the quoted one: with the organisation given it is a
    // valid key, and two items without SKU merge as two with the same SKU do.
    for (const std::string& SKU : {std::string("O'Neil\\1"), std::string()}) {
        SCOPED_TRACE(SKU);
        CAT_SItem Item;
        Item.SKU = SKU;
        Item.MItemGUID = Keys.MItem;
        Item.SItemCategoryGUID = Keys.Category;
        Item.Description = "one";
        JRV_EditResultList Result;
        UpsertSItem(*Request, Item, Keys.Org, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        CAT_SItem Again;
        Again.SKU = SKU;
        Again.MItemGUID = Keys.MItem;
        Again.SItemCategoryGUID = Keys.Category;
        Again.Description = "two";
        // This call is given no organisation, unlike UpsertSItem above, and yet has to land on the
        // same row.
        UpsertCATSItem(*Request, Again, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        EXPECT_EQ(Again.GUID, Item.GUID);
        EXPECT_EQ(Stored<CAT_SItem>(*Request, Item.GUID)->Description, "two");
    }
    // One row for each of the two SKUs, although each was written twice.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem"), 2);

    // A category GUID of no row: failed, no message, nothing written.
    CAT_SItem Orphan;
    Orphan.SKU = "x";
    // A fresh GUID, well formed but of no stored category, so the record passes as complete and
    // fails only on the missing row.
    Orphan.SItemCategoryGUID = GenerateObjectGUID();
    Orphan.MItemGUID = Keys.MItem;
    JRV_EditResultList OrphanResult;
    UpsertCATSItem(*Request, Orphan, OrphanResult);
    EXPECT_FALSE(OrphanResult.Success);
    // UpsertSItem does give a message for an unknown category, as BadNumbersAndOrphansAreRefused
    // shows; this function reports the failure through Success alone.
    EXPECT_EQ(OrphanResult.Message, "");
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem"), 2);

    // Manufactured items merge by GUID; one without GUID is added.
    CAT_MItem Made;
    Made.SKU = "SKU'1";
    Made.MItemCategoryGUID = Keys.MCategory;
    JRV_EditResultList MadeResult;
    UpsertMItem(*Request, Made, "", MadeResult);
    ASSERT_TRUE(MadeResult.Success) << MadeResult.Message;
    CAT_MItem Renamed;
    Renamed.GUID = Made.GUID;
    Renamed.SKU = "SKU'1";
    Renamed.Name = "renamed";
    // Carries the GUID but no category. That is accepted because the GUID already finds the row;
    // without a GUID the category is required.
    UpsertMItem(*Request, Renamed, "", MadeResult);
    ASSERT_TRUE(MadeResult.Success) << MadeResult.Message;
    EXPECT_EQ(Stored<CAT_MItem>(*Request, Made.GUID)->Name, "renamed");
    // Made and the item from AddSupplierItemKeys; the renaming added none.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItem"), 2);

    // A stored price break takes the incoming price.
    CAT_SItemHistory Snapshot;
    // No item of this GUID is stored, and the snapshot is accepted all the same. A break, in
    // contrast, needs its snapshot to exist.
    Snapshot.SItemGUID = GenerateObjectGUID();
    JRV_EditResultList SnapshotResult;
    UpsertSItemHistory(*Request, Snapshot, SnapshotResult);
    ASSERT_TRUE(SnapshotResult.Success) << SnapshotResult.Message;
    CAT_SItemPricing Break;
    Break.SItemHistoryGUID = Snapshot.GUID;
    Break.BreakQuantity = 10;
    Break.Price = 1.25;
    JRV_EditResultList BreakResult;
    UpsertSItemPricing(*Request, Break, BreakResult);
    ASSERT_TRUE(BreakResult.Success) << BreakResult.Message;
    CAT_SItemPricing Cheaper;
    // A break's key is its snapshot and quantity. The price is the value, so 1.25 is replaced by
    // 0.75 and no second row for quantity 10 appears.
    Cheaper.SItemHistoryGUID = Break.SItemHistoryGUID;
    Cheaper.BreakQuantity = 10;
    Cheaper.Price = 0.75;
    UpsertSItemPricing(*Request, Cheaper, BreakResult);
    ASSERT_TRUE(BreakResult.Success) << BreakResult.Message;
    EXPECT_EQ(Cheaper.GUID, Break.GUID);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing where Price = 0.75"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing"), 1);
}

// An upsert of a record equal to the stored one has to succeed without writing. The ticking clock
// makes a needless write visible, since it would stamp a later LastModifiedAt.
void MergesOfEqualRecordsWriteNothing(const TDataSource_AbstractDB& Source) {
    TTickingClock Clock;
    TOwned<TActionRequest> Request = NewRequest();
    const TSupplierItemKeys Keys = AddSupplierItemKeys(*Request);
    const std::string& Org = Keys.Org;
    // Builds the same content anew each time, without GUID or stamps, as a repeated import of one
    // item would send it.
    auto MakeItem = [&] {
        TOwned<CAT_SItem> Item = New<CAT_SItem>();
        Item->SKU = "S-1";
        Item->MItemGUID = Keys.MItem;
        Item->SItemCategoryGUID = Keys.Category;
        Item->Description = "Grüße";
        // A fixed time and not a reading of the ticking clock, which would make every copy differ
        // and force a write.
        Item->PricingLastCheckedAt = Now;
        return Item;
    };
    TOwned<CAT_SItem> First = MakeItem();
    JRV_EditResultList Result;
    UpsertSItem(*Request, *First, Org, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    const TDateTime Written = Stored<CAT_SItem>(*Request, First->GUID)->LastModifiedAt;
    for (int Round = 0; Round < 2; ++Round) {
        TOwned<CAT_SItem> Same = MakeItem();
        JRV_EditResultList Again;
        UpsertSItem(*Request, *Same, Org, Again);
        EXPECT_TRUE(Again.Success);
        EXPECT_EQ(Same->GUID, First->GUID);
        // The edit result gets an entry for each record written. None here, while the GUID was
        // still filled in, means that the row was found, compared and left alone.
        EXPECT_EQ(Again.Results->Count(), 0) << "an unchanged item was written";
    }
    // Both values were read from the database, so they went through the same rounding and can be
    // compared without a tolerance.
    EXPECT_DOUBLE_EQ(Stored<CAT_SItem>(*Request, First->GUID)->LastModifiedAt, Written);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem"), 1);
}

// Checks which missing key is reported when several are missing. Callers see one message at a
// time, so the order of the checks is part of the behaviour.
void BlankKeysAreRefusedInOrder(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    // Blank has two forms, the empty text and the nil text, and both are tried. G is a well-formed
    // GUID of no row: it gets past the blank checks, and since the messages still name a blank
    // key, those checks come before the lookup of references.
    const std::string Nil(NilString), G = "{00000000-0000-0000-0000-00000000000A}";
    struct Case {
        const char* Name;
        std::function<void(JRV_EditResultList&)> Run;
        const char* Message;
    };
    // Returns a function that runs later, when the parameters of this call are gone, so the texts
    // are captured by copy. The request lives as long as the case and is captured by reference.
    auto SItem = [&](std::string SKU, std::string Org, std::string Category, std::string MItem) {
        return [=, &Request](JRV_EditResultList& R) {
            CAT_SItem Item;
            Item.SKU = SKU;
            Item.SItemCategoryGUID = Category;
            Item.MItemGUID = MItem;
            UpsertSItem(*Request, Item, Org, R);
        };
    };
    auto SCategory = [&](std::string HRID, std::string Org) {
        return [=, &Request](JRV_EditResultList& R) {
            CAT_SItemCategory Item;
            Item.HRID = HRID;
            Item.SOrganizationGUID = Org;
            UpsertSItemCategory(*Request, Item, R);
        };
    };
    // The GUID comes first because it decides whether the category is needed at all.
    auto MItem = [&](std::string GUID, std::string Category, std::string SKU) {
        return [=, &Request](JRV_EditResultList& R) {
            CAT_MItem Item;
            Item.GUID = GUID;
            Item.MItemCategoryGUID = Category;
            Item.SKU = SKU;
            UpsertMItem(*Request, Item, "", R);
        };
    };
    auto MOrg = [&](std::string HRID, std::string Name) {
        return [=, &Request](JRV_EditResultList& R) {
            CAT_MOrganization Item;
            Item.HRID = HRID;
            Item.Name = Name;
            UpsertMOrganization(*Request, Item, R);
        };
    };
    auto History = [&](std::string Supplier, std::string MItemGUID) {
        return [=, &Request](JRV_EditResultList& R) {
            CAT_MItemUpdateHistory Item;
            Item.SupplierGUID = Supplier;
            Item.MItemGUID = MItemGUID;
            UpsertCATMItemUpdateHistroy(*Request, Item, R);
        };
    };
    // Records are left with further blanks to show the order. For a supplier item, ("s", "", "",
    // "") names the category, and filling the category with G moves the message on to the
    // organisation. Only with SKU, organisation and category filled is the manufactured item
    // named. Reordering the checks changes these messages.
    const std::vector<Case> Cases = {
        {"category without HRID", SCategory("", ""), "SItemCategory.HRID can not be blank"},
        {"category with nil HRID", SCategory(Nil, G), "SItemCategory.HRID can not be blank"},
        {"category without organisation", SCategory("h", Nil), "SItemCategory.SOrganizationGUID can not be blank"},
        {"item without SKU and organisation", SItem("", "", "", ""), "SItem.SKU and SOrg.GUID can not both be blank"},
        {"item with nil SKU, no organisation", SItem(Nil, "", G, G), "SItem.SKU and SOrg.GUID can not both be blank"},
        {"item without category", SItem("s", "", "", ""), "SItem.SItemCategoryGUID can not be blank"},
        {"item without organisation", SItem("s", "", G, ""), "SOrganizationGUID can not be blank"},
        {"item without manufactured item", SItem("s", G, G, Nil), "SItem.MItemGUID can not be blank"},
        {"item without SKU nor category", SItem("", G, "", ""), "SItem.SItemCategoryGUID can not be blank"},
        {"item without SKU nor MItem", SItem("", G, G, ""), "SItem.MItemGUID can not be blank"},
        {"manufactured item without GUID and category", MItem("", Nil, ""),
         "ManufactureItem.MItemCategoryGUID can not be blank"},
        {"manufactured item without SKU", MItem(G, "", Nil), "ManufactureItem.SKU can not be blank"},
        {"manufacturer without HRID", MOrg(Nil, ""), "ManufactureOrganisation.HRID can not be blank"},
        {"manufacturer without name", MOrg("h", Nil), "ManufactureOrganisation.Name can not be blank"},
        {"category of no manufacturer",
         [&](JRV_EditResultList& R) {
             CAT_MItemCategory Item;
             Item.OrganizationGUID = Nil;
             UpsertMCategory(*Request, Item, R);
         },
         "ManufactureCategory.OrganizationGUID can not be blank"},
        {"organisation without HRID",
         [&](JRV_EditResultList& R) {
             CAT_SOrganization Item;
             Item.HRID = Nil;
             UpsertSOrganization(*Request, Item, R, true);
         },
         "SupplierOrganisation.HRID can not be blank"},
        {"history without supplier", History(Nil, G), "MItemUpdateHistory.SupplierGUID can not be blank"},
        {"history without item", History(G, ""), "MItemUpdateHistory.MItemGUID can not be blank"},
    };
    for (const Case& C : Cases) {
        JRV_EditResultList Result;
        // Set to true beforehand, so the refusal has to turn it off itself and a value left from
        // an earlier call cannot pass for success.
        Result.Success = true;
        C.Run(Result);
        EXPECT_FALSE(Result.Success) << C.Name;
        EXPECT_EQ(Result.Message, C.Message) << C.Name;
    }
    // Snapshots and breaks of no item or snapshot write nothing.
    for (const std::string& Blank : {std::string(), Nil}) {
        CAT_SItemHistory Snapshot;
        Snapshot.SItemGUID = Blank;
        JRV_EditResultList Result;
        UpsertSItemHistory(*Request, Snapshot, Result);
        CAT_SItemPricing Break;
        Break.SItemHistoryGUID = Blank;
        UpsertSItemPricing(*Request, Break, Result);
        EXPECT_FALSE(Result.Success);
    }
    // After all the refusals nothing may be left behind, the per-item summary in
    // CAT_SItemHistoryOptimization included.
    for (const char* Table :
         {"CAT_SItem", "CAT_SItemCategory", "CAT_MItem", "CAT_MOrganization", "CAT_MItemCategory", "CAT_SOrganization",
          "CAT_MItemUpdateHistory", "CAT_SItemHistory", "CAT_SItemPricing", "CAT_SItemHistoryOptimization"})
        EXPECT_EQ(CountOf(Source, std::string("select count(*) from ") + Table), 0) << Table;
}

// Follows one supplier through its states: new, met again, inactive, active without options, with
// options, and with options cleared. Each step builds on the rows of the one before, so their
// order matters.
void SuppliersAndTheirOptionsMerge(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    EXPECT_EQ(UpsertSupplier(*Request, ""), "");
    const std::string Supplier = AddSupplier(*Request, "Gamma's Parts");
    EXPECT_EQ(UpsertSupplier(*Request, "Gamma's Parts"), Supplier);
    // Changed by SQL behind the functions' back. The upsert that follows must still find the
    // supplier and must not make it active again.
    Run(Source, "update CAT_Supplier set IsActive = '0'");
    EXPECT_EQ(UpsertSupplier(*Request, "Gamma's Parts"), Supplier);
    EXPECT_FALSE(Stored<CAT_Supplier>(*Request, Supplier)->IsActive);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_Supplier"), 1);

    std::int32_t Interval = 0;
    // Starts with a value that cannot be the answer, so the empty text below shows that the call
    // reset it.
    std::string Options = "x";
    // The answer is false for an inactive supplier, yet both outputs are set: the interval to
    // 86400 and the options to the empty text.
    EXPECT_FALSE(GetSupplierInfo(*Request, Supplier, Interval, Options)) << "an inactive supplier";
    EXPECT_EQ(Interval, 86400);
    EXPECT_EQ(Options, "");
    Run(Source, "update CAT_Supplier set IsActive = '1'");
    EXPECT_TRUE(GetSupplierInfo(*Request, Supplier, Interval, Options));
    // An active supplier without an options row is found, with the same default interval.
    EXPECT_EQ(Interval, 86400) << "no options row";
    EXPECT_FALSE(GetSupplierInfo(*Request, "{00000000-0000-0000-0000-0000000000FF}", Interval, Options));
    // Were the quotes to end the SQL text, this condition would match rows; as a plain value it
    // matches none.
    EXPECT_FALSE(GetSupplierInfo(*Request, "' OR ''='", Interval, Options));

    CAT_SupplierOptions First;
    First.SupplierGUID = Supplier;
    First.FileName = "links.ini";
    // The line breaks and the quote have to survive storage, as the comparison with First.Data
    // shows.
    First.Data = "[Link]\nDSN=o'clock\n";
    First.Interval = 3600;
    JRV_EditResultList Result;
    UpsertSupplierOptions(*Request, First, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    EXPECT_TRUE(GetSupplierInfo(*Request, Supplier, Interval, Options));
    EXPECT_EQ(Interval, 3600);
    EXPECT_EQ(Options, First.Data);

    // Empty texts and an Interval of 0 keep what is stored.
    CAT_SupplierOptions Empty;
    Empty.SupplierGUID = Supplier;
    // Only the supplier is given. The row is found by it, its GUID is written into Empty, and the
    // three stored values stay.
    UpsertSupplierOptions(*Request, Empty, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    EXPECT_EQ(Empty.GUID, First.GUID);
    TOwned<CAT_SupplierOptions> Row = Stored<CAT_SupplierOptions>(*Request, First.GUID);
    EXPECT_EQ(Row->FileName, "links.ini");
    EXPECT_EQ(Row->Data, First.Data);
    EXPECT_EQ(Row->Interval, 3600);

    CAT_SupplierOptions Interval60;
    Interval60.SupplierGUID = Supplier;
    Interval60.Interval = 60;
    // Here empty texts do overwrite, which the ordinary upsert refuses to do; the interval is
    // taken from the record. This is the way to remove stored options.
    ClearSupplierOptions(*Request, Interval60, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    Row = Stored<CAT_SupplierOptions>(*Request, First.GUID);
    EXPECT_EQ(Row->FileName, "");
    EXPECT_EQ(Row->Data, "");
    EXPECT_EQ(Row->Interval, 60);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SupplierOptions"), 1);

    // A supplier without options row gets a cleared one.
    CAT_SupplierOptions Other;
    Other.SupplierGUID = AddSupplier(*Request, "Delta");
    // A text that must not reach the table: clearing stores an empty Data whatever the record
    // holds.
    Other.Data = "dropped";
    ClearSupplierOptions(*Request, Other, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    EXPECT_EQ(Stored<CAT_SupplierOptions>(*Request, Other.GUID)->Data, "");
}

// Covers lookups by synonym, by SKU, by SKU and manufacturer, by GUID and by filter. The ticking
// clock gives the two items of one SKU different creation times, without which "the older item"
// would have no definite answer.
void FindersAnswerByKey(const TDataSource_AbstractDB& Source) {
    TTickingClock Clock;
    TOwned<TActionRequest> Request = NewRequest();
    // Starting at -1 tells a counted 0 from an output that was never set.
    std::int32_t MItems = -1, SItems = -1;
    EXPECT_TRUE(GetCatalogStatistics(*Request, MItems, SItems));
    EXPECT_EQ(MItems, 0);
    EXPECT_EQ(SItems, 0);

    // Two manufacturers with synonyms; a name's pattern characters match only themselves.
    const std::string Acme = GenerateObjectGUID(), Zeta = GenerateObjectGUID();
    _CAT_RecordList Synonyms(CAT_MOrganizationSynonym::StaticClass());
    // "Acme 100%" is given to both manufacturers on purpose, for the ambiguous lookup further
    // down; the other two names are unique.
    for (const auto& [Org, Name] : {std::pair{Acme, "Acme 100%"}, std::pair{Zeta, "Zeta_Works"},
                                    std::pair{Zeta, "Acme 100%"}, std::pair{Acme, "Grüße"}}) {
        TOwned<CAT_MOrganizationSynonym> S = New<CAT_MOrganizationSynonym>();
        S->MOrganizationGUID = Org;
        S->Name = Name;
        Synonyms.Add(std::move(S));
    }
    AddAll(*Request, CAT_MOrganizationSynonym::StaticClass(), Synonyms);
    ASSERT_EQ(CountOf(Source, "select count(*) from CAT_MOrganizationSynonym"), 4);
    std::string Found;
    struct Case {
        const char* Name;
        bool Found;
        const std::string* GUID;
    };
    // "Zeta%" and "Zeta_Work_" would both find "Zeta_Works" if they were taken as patterns. As
    // plain names they find nothing, while the stored name with its own underscore is found.
    for (const Case& C :
         {Case{"Zeta_Works", true, &Zeta}, Case{"Zeta%", false, nullptr}, Case{"Zeta_Work_", false, nullptr},
          Case{"Grüße", true, &Acme}, Case{"Nobody", false, nullptr}, Case{"'", false, nullptr}}) {
        Found.clear();
        EXPECT_EQ(FindMOrganization_By_Synonym(*Request, C.Name, Found), C.Found) << C.Name;
        if (C.GUID) {
            EXPECT_EQ(Found, *C.GUID) << C.Name;
        }
    }
    // Two rows of one name: one of the two manufacturers, the row read last.
    EXPECT_TRUE(FindMOrganization_By_Synonym(*Request, "Acme 100%", Found));
    // With two equal names either answer is right, so callers must not rely on which manufacturer
    // they get.
    EXPECT_TRUE(Found == Acme || Found == Zeta);

    // Items by SKU: the oldest first; by SKU and manufacturer through the category.
    const std::string AcmeCategory = GenerateObjectGUID(), ZetaCategory = GenerateObjectGUID();
    _CAT_RecordList Categories(CAT_MItemCategory::StaticClass());
    for (const auto& [GUID, Org] : {std::pair{AcmeCategory, Acme}, std::pair{ZetaCategory, Zeta}}) {
        TOwned<CAT_MItemCategory> C = New<CAT_MItemCategory>();
        C->GUID = GUID;
        C->OrganizationGUID = Org;
        Categories.Add(std::move(C));
    }
    // The categories carry GUIDs chosen beforehand, which lets the items below refer to them
    // without reading the result.
    AddAll(*Request, CAT_MItemCategory::StaticClass(), Categories);
    std::vector<std::string> Items;
    // Zeta's category comes first, so Items[0] is Zeta's and the older, Items[1] Acme's and the
    // younger.
    for (const std::string& Category : {ZetaCategory, AcmeCategory}) {
        CAT_MItem Item;
        Item.SKU = "LM'317\\T";
        Item.MItemCategoryGUID = Category;
        JRV_EditResultList Result;
        UpsertMItem(*Request, Item, "", Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        Items.push_back(Item.GUID);
    }
    EXPECT_TRUE(FindMItem_By_SKU(*Request, "LM'317\\T", Found));
    EXPECT_EQ(Found, Items[0]) << "the older item";
    EXPECT_FALSE(FindMItem_By_SKU(*Request, "LM%", Found)) << "an SKU is no pattern";
    EXPECT_TRUE(FindMItem_By_SKUAndOrganization(*Request, "LM'317\\T", Acme, Found));
    // The SKU alone gives Items[0], so getting the younger item here shows that the manufacturer
    // was taken into account before age.
    EXPECT_EQ(Found, Items[1]);
    EXPECT_TRUE(FindMItem_By_SKUAndOrganization(*Request, "LM'317\\T", Zeta, Found));
    EXPECT_EQ(Found, Items[0]);
    EXPECT_FALSE(FindMItem_By_SKUAndOrganization(*Request, "LM'317\\T", "' OR ''='", Found));

    EXPECT_TRUE(GetCatalogStatistics(*Request, MItems, SItems));
    EXPECT_EQ(MItems, 2);
    EXPECT_EQ(SItems, 0);

    // Finders by GUID and by filter take exactly one row.
    CAT_MItem Copy;
    JRV_EditResultList Result;
    EXPECT_TRUE(FindImplementation(*Request, Items[1], Copy, Result));
    EXPECT_TRUE(Result.Success);
    EXPECT_EQ(Copy.MItemCategoryGUID, AcmeCategory);
    // A filter that matches more than one row counts as not found; it does not fall back to the
    // first. The next filter narrows to one category and succeeds.
    EXPECT_FALSE(FindImplementationByFilter(*Request, "SKU = 'LM''317\\T'", Copy)) << "two rows match";
    EXPECT_TRUE(FindImplementationByFilter(*Request, "MItemCategoryGUID = " + QuotedStr(ZetaCategory), Copy));
    EXPECT_EQ(Copy.GUID, Items[0]);
    JRV_EditResultList Refused;
    // A text that is no GUID is refused with Success off and does not throw.
    EXPECT_FALSE(FindImplementation(*Request, "x", Copy, Refused));
    EXPECT_FALSE(Refused.Success);
}

// Checks the selection of items whose prices are due: order by refresh date, the limit, the time
// bound and the separation of suppliers. With 700 items and a limit of 500 the first call has to
// leave a remainder for the second.
void DueItemsComeOldestFirstUpToTheLimit(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    // Items added before any supplier exists get no history rows of their own.
    constexpr int Count = 700;
    _CAT_RecordList Items(CAT_MItem::StaticClass());
    for (int I = 0; I < Count; ++I) {
        TOwned<CAT_MItem> Item = New<CAT_MItem>();
        Item->SKU = "P" + std::to_string(I);
        Items.Add(std::move(Item));
    }
    // Has to come before the suppliers: an item added while suppliers exist would get history rows
    // of its own, and the dates below would no longer be the only ones.
    AddAll(*Request, CAT_MItem::StaticClass(), Items);
    const std::string Supplier = AddSupplier(*Request, "Omega"), Other = AddSupplier(*Request, "Sigma");
    ASSERT_EQ(CountOf(Source, "select count(*) from CAT_MItemUpdateHistory"), 0);
    // Item I was refreshed I minutes before the oldest-first order's end; only the first item has
    // a row for the other supplier.
    _CAT_RecordList History(CAT_MItemUpdateHistory::StaticClass());
    for (int I = 0; I < Count; ++I) {
        TOwned<CAT_MItemUpdateHistory> Row = New<CAT_MItemUpdateHistory>();
        Row->SupplierGUID = Supplier;
        // Read from the list, into which the add wrote the GUIDs.
        Row->MItemGUID = Items.GetItems(I)->GUID;
        // Item 0 lies 700 minutes before Now - 1 and item 699 one minute before it. The dates rise
        // with the index, so oldest first means index order, and all of them lie before Now.
        Row->RefreshDate = Now - 1 - (Count - I) * Minute;
        History.Add(std::move(Row));
    }
    AddAll(*Request, CAT_MItemUpdateHistory::StaticClass(), History);
    CAT_MItemUpdateHistory OtherRow;
    OtherRow.SupplierGUID = Other;
    OtherRow.MItemGUID = Items.GetItems(0)->GUID;
    OtherRow.RefreshDate = Now - 1;
    JRV_EditResultList Result;
    // Gives the first item a second row under the other supplier. The last cases show that it
    // appears in that supplier's list alone.
    UpsertCATMItemUpdateHistroy(*Request, OtherRow, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;

    TDataConnection_Abstract& Connection = Request->Connection();
    _CAT_MItemList Due(CAT_MItem::StaticClass());
    GetManufactureItemsForPriceUpdate(Connection, Due, Supplier, 500, 0, 4, Now);
    ASSERT_EQ(Due.Count(), 500);
    for (std::int32_t I = 0; I < Due.Count(); ++I) {
        EXPECT_EQ(Due.GetItems(I)->GUID, Items.GetItems(I)->GUID) << I;
        EXPECT_EQ(Due.GetItems(I)->SKU, "P" + std::to_string(I));
        // The items carry the refresh date of this supplier's history row, not a value of the item
        // table.
        EXPECT_NEAR(Due.GetItems(I)->RefreshDate, Now - 1 - (Count - I) * Minute, 1e-6) << I;
    }
    // The refresh moves their dates to now.
    for (std::int32_t I = 0; I < Due.Count(); ++I) {
        CAT_MItemUpdateHistory Moved;
        Moved.SupplierGUID = Supplier;
        Moved.MItemGUID = Due.GetItems(I)->GUID;
        Moved.RefreshDate = Now;
        // Merges onto the row of supplier and item. The count afterwards is still 701, that is 700
        // and the one of the other supplier.
        UpsertCATMItemUpdateHistroy(*Request, Moved, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
    }
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItemUpdateHistory"), Count + 1);
    Due.Clear();
    GetManufactureItemsForPriceUpdate(Connection, Due, Supplier, 500, 0, 1, Now);
    // The 500 moved items now have the date Now, and a row at the bound itself is not due. Items
    // 500 to 699 remain, so the first is item 500.
    ASSERT_EQ(Due.Count(), 200);
    EXPECT_EQ(Due.GetItems(0)->GUID, Items.GetItems(500)->GUID);

    // Bounds far in the past and in the future; the other supplier sees its one item.
    struct Case {
        TDateTime DueBefore;
        std::string SupplierGUID;
        std::int32_t Rows;
    };
    // About 24855 days, or 68 years, on either side of Now: 2147483646 seconds is just inside the
    // range of a signed 32-bit number. Such bounds have to give none and all rows, without
    // overflow or error.
    const TDateTime Span = 2147483646.0 / 86400;
    // The limit of 1000 in the call lies above the 700 rows, so the numbers here come from the
    // bound and the supplier alone. The last supplier text would match every row if its quotes
    // reached the SQL unescaped.
    for (const Case& C : {Case{Now - Span, Supplier, 0}, Case{Now + Span, Supplier, Count}, Case{Now, Other, 1},
                          Case{Now + Span, "' OR ''='", 0}}) {
        Due.Clear();
        GetManufactureItemsForPriceUpdate(Connection, Due, C.SupplierGUID, 1000, 0, 1, C.DueBefore);
        EXPECT_EQ(Due.Count(), C.Rows) << C.DueBefore << " " << C.SupplierGUID;
    }
}

namespace {

// Adds a snapshot of the item with breaks at 1, 10 and 100 of Price each; the snapshot's GUID.
std::string WriteSnapshot(TActionRequest& Request, const std::string& SItemGUID, std::int32_t Quantity, double Price) {
    // The price of a break is Price divided by its quantity, so quantity times price is Price for
    // each of the three. LatestSnapshotsAndCleanUp uses this for a checksum.
    CAT_SItemHistory Snapshot;
    Snapshot.SItemGUID = SItemGUID;
    Snapshot.AvailableQuantity = Quantity;
    Snapshot.Currency = "EUR";
    JRV_EditResultList Result;
    UpsertSItemHistory(Request, Snapshot, Result);
    EXPECT_TRUE(Result.Success) << Result.Message;
    // This Quantity hides the parameter of the same name: inside the loop it is the break's
    // quantity, while the stock was already stored with the snapshot.
    for (std::int32_t Quantity : {1, 10, 100}) {
        CAT_SItemPricing Break;
        Break.SItemHistoryGUID = Snapshot.GUID;
        Break.BreakQuantity = Quantity;
        Break.Price = Price / Quantity;
        JRV_EditResultList BreakResult;
        UpsertSItemPricing(Request, Break, BreakResult);
        EXPECT_TRUE(BreakResult.Success) << BreakResult.Message;
    }
    return Snapshot.GUID;
}

// Every item's latest snapshot exists with its three breaks, and no snapshot of the item but
// that one survived when Clean.
void ExpectLatestKept(const TDataSource_AbstractDB& Source, TDataConnection_Abstract& Connection,
                      const std::vector<std::string>& SItems, bool Clean) {
    // The three breaks of the latest snapshot are counted as well, because a clean-up that took a
    // live snapshot's prices would otherwise go unnoticed. Clean is false while older snapshots
    // may still be there. The assertion ends the helper at the first item without a latest
    // snapshot.
    for (const std::string& SItem : SItems) {
        std::string Latest;
        ASSERT_TRUE(Find_LatestSItemHistoryGUID(Connection, SItem, Latest)) << SItem;
        EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistory where GUID = " + QuotedStr(Latest)), 1);
        EXPECT_EQ(
            CountOf(Source, "select count(*) from CAT_SItemPricing where SItemHistoryGUID = " + QuotedStr(Latest)), 3);
        if (Clean) {
            EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistory where SItemGUID = " + QuotedStr(SItem)),
                      1);
        }
    }
}

} // namespace

// First asks for an item without snapshots, then writes three rounds for two items, compares the
// ways of reading the latest one, and lets the clean-up remove the rest.
void LatestSnapshotsAndCleanUp(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    TDataConnection_Abstract& Connection = Request->Connection();
    const std::vector<std::string> SItems = {GenerateObjectGUID(), GenerateObjectGUID()};
    std::vector<TPriceQuantity> Prices;
    std::string Latest;
    EXPECT_FALSE(Find_LatestSItemHistoryGUID(Connection, SItems[0], Latest));
    EXPECT_FALSE(Find_LastestSItemPricing(Connection, SItems[0], Prices));
    // No snapshot counts as unchanged, so a caller cannot take this answer as a sign that an item
    // has been recorded.
    EXPECT_FALSE(IsItemQuantityChanged(Connection, SItems[0], 5)) << "an item without snapshot";
    std::int32_t Stock = -1;
    EXPECT_FALSE(Find_LatestSItemSnapshot(Connection, SItems[0], Stock, Prices));
    EXPECT_TRUE(Prices.empty());

    std::string Newest;
    // The rounds are the outer loop, so the snapshots of the two items alternate and Newest ends
    // as the third snapshot of SItems[1]. Stock goes 10, 20, 30 and price 1.5, 3.0, 4.5.
    for (int Round = 1; Round <= 3; ++Round)
        for (const std::string& SItem : SItems)
            Newest = WriteSnapshot(*Request, SItem, Round * 10, Round * 1.5);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistory"), 6);
    // One row per item and not per snapshot: six snapshots of two items leave two.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistoryOptimization"), 2);
    ASSERT_TRUE(Find_LatestSItemHistoryGUID(Connection, SItems[1], Latest));
    EXPECT_EQ(Latest, Newest);
    ASSERT_TRUE(Find_LastestSItemPricing(Connection, SItems[1], Prices));
    ASSERT_EQ(Prices.size(), 3u);
    double Sum = 0;
    for (const TPriceQuantity& P : Prices)
        Sum += P.Price * P.BreakQuantity;
    // The last round has a price of 4.5, with breaks of 4.5, 0.45 and 0.045 for 1, 10 and 100.
    // Each product is 4.5, together 13.5; breaks of an older round would give a smaller sum.
    EXPECT_NEAR(Sum, 3 * 4.5, 1e-9);
    // The latest stock is 30, so 30 is no change and 29 is one.
    EXPECT_FALSE(IsItemQuantityChanged(Connection, SItems[1], 30));
    EXPECT_TRUE(IsItemQuantityChanged(Connection, SItems[1], 29));
    // The snapshot read in one statement answers as the reads one by one.
    std::vector<TPriceQuantity> Snapshot;
    ASSERT_TRUE(Find_LatestSItemSnapshot(Connection, SItems[1], Stock, Snapshot));
    EXPECT_EQ(Stock, 30);
    // The order of the breaks is not promised by either read, so both are compared as multisets,
    // which also notice a break returned twice.
    const auto Pairs = [](const std::vector<TPriceQuantity>& Breaks) {
        std::multiset<std::pair<std::int32_t, double>> Out;
        for (const TPriceQuantity& P : Breaks)
            Out.insert({P.BreakQuantity, P.Price});
        return Out;
    };
    EXPECT_EQ(Pairs(Snapshot), Pairs(Prices));
    {
        // A snapshot without breaks.
        const std::string Bare = GenerateObjectGUID();
        CAT_SItemHistory History;
        History.SItemGUID = Bare;
        History.AvailableQuantity = 4;
        History.Currency = "EUR";
        JRV_EditResultList Result;
        UpsertSItemHistory(*Request, History, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        // Emptied first, since it still holds the breaks of the item read before.
        Snapshot.clear();
        // A snapshot without breaks is still found, with its stock and an empty list. False is
        // kept for an item without any snapshot.
        ASSERT_TRUE(Find_LatestSItemSnapshot(Connection, Bare, Stock, Snapshot));
        EXPECT_EQ(Stock, 4);
        EXPECT_TRUE(Snapshot.empty());
        // Takes the extra item out again, from both tables, so that the counts after the clean-up
        // concern the two items alone.
        Run(Source, "delete from CAT_SItemHistoryOptimization where SItemGUID = " + QuotedStr(Bare));
        Run(Source, "delete from CAT_SItemHistory where SItemGUID = " + QuotedStr(Bare));
    }
    // Both rows carry the stock of the third round, so each new snapshot also refreshed the item's
    // summary row.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistoryOptimization where Currency = 'EUR' and "
                              "AvailableQuantity = 30"),
              2);

    // Leaves the latest snapshot of each item: of 6 snapshots 2 stay, and of 18 breaks 6.
    CleanUpHistory(Connection);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemHistory"), 2);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing"), 6);
    ExpectLatestKept(Source, Connection, SItems, true);
    // A second run has nothing to remove and must not touch the kept breaks.
    CleanUpHistory(Connection);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing"), 6);
}

// Covers a table that holds two rows for one supplier and item. The merge has to pick the older
// one, leave the other as it is and add no third.
void DuplicateHistoryRowsUpdateTheOldest(const TDataSource_AbstractDB& Source, const std::string& DropKeySQL) {
    // With the unique key in place the second insert below would be refused, so the caller passes
    // the statement that drops it.
    Run(Source, DropKeySQL);
    const std::string Supplier = "{00000000-0000-0000-0000-000000000011}";
    const std::string MItem = "{00000000-0000-0000-0000-000000000012}";
    const std::string Old = "{00000000-0000-0000-0000-000000000013}";
    const std::string Young = "{00000000-0000-0000-0000-000000000014}";
    // The younger row is inserted first, so the older one cannot be chosen merely for having been
    // written first.
    for (const auto& [GUID, Created] : {std::pair{Young, "2025-02-01 00:00:00"}, std::pair{Old, "2024-01-01 00:00:00"}})
        Run(Source, "insert into CAT_MItemUpdateHistory (GUID, CreatedAt, SupplierGUID, MItemGUID, RefreshDate) "
                    "values ('" +
                        std::string(GUID) + "', '" + Created + "', '" + Supplier + "', '" + MItem +
                        "', '2024-01-01 00:00:00')");
    TOwned<TActionRequest> Request = NewRequest();
    CAT_MItemUpdateHistory Item;
    Item.SupplierGUID = Supplier;
    Item.MItemGUID = MItem;
    Item.RefreshDate = Now;
    JRV_EditResultList Result;
    UpsertCATMItemUpdateHistroy(*Request, Item, Result);
    ASSERT_TRUE(Result.Success) << Result.Message;
    EXPECT_EQ(Item.GUID, Old);
    EXPECT_NEAR(Stored<CAT_MItemUpdateHistory>(*Request, Old)->RefreshDate, Now, 1e-6);
    // Still the inserted date, far more than 300 days before Now, so the younger row was not
    // updated along with the other.
    EXPECT_LT(Stored<CAT_MItemUpdateHistory>(*Request, Young)->RefreshDate, Now - 300);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItemUpdateHistory"), 2);
}

// Two threads merge the same 20 pairs of supplier and item at the same time. Whichever comes
// second has to find or wait for the other's row; two inserts for one pair, or an error for the
// loser, would be wrong.
void ConcurrentHistoryMergesKeepOneRow(const TDataSource_AbstractDB& Source) {
    constexpr int Pairs = 20, Threads = 2;
    const std::string Supplier = "{00000000-0000-0000-0000-000000000021}";
    std::vector<std::string> MItems;
    for (int I = 0; I < Pairs; ++I)
        MItems.push_back(GenerateObjectGUID());
    std::atomic<int> Failures{0};
    std::atomic<int> Ready{0};
    std::vector<std::thread> Workers;
    for (int T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            TOwned<TActionRequest> Request = NewRequest();
            // Opens the connection before the thread reports ready. Otherwise the time to connect
            // would spread the threads out and they would hardly meet.
            Request->Connection();
            ++Ready;
            // A spin barrier: no thread starts merging until both have connected.
            while (Ready < Threads)
                std::this_thread::yield();
            for (int I = 0; I < Pairs; ++I) {
                CAT_MItemUpdateHistory Item;
                Item.SupplierGUID = Supplier;
                Item.MItemGUID = MItems[static_cast<std::size_t>(I)];
                // The threads write different dates, so the second merge of a pair has a change to
                // store and cannot pass as an equal record that needs no write.
                Item.RefreshDate = Now + T;
                JRV_EditResultList Result;
                UpsertCATMItemUpdateHistroy(*Request, Item, Result);
                if (!Result.Success) {
                    ADD_FAILURE() << Result.Message;
                    ++Failures;
                }
            }
        });
    for (std::thread& W : Workers)
        W.join();
    EXPECT_EQ(Failures, 0);
    // 20 rows from 40 merges.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItemUpdateHistory"), Pairs);
}

// Three writers each add eight snapshots to two items of their own, 48 in all, while a fourth
// thread cleans up over and over. The danger checked is a clean-up that removes a snapshot, or its
// breaks, just as it becomes the latest.
void CleanUpWhileSnapshotsAreWritten(const TDataSource_AbstractDB& Source) {
    constexpr int Writers = 3, ItemsPerWriter = 2, Rounds = 8;
    std::vector<std::vector<std::string>> Items(Writers);
    std::vector<std::string> All;
    for (auto& Own : Items)
        for (int I = 0; I < ItemsPerWriter; ++I) {
            Own.push_back(GenerateObjectGUID());
            // Keeps the items of all writers in one list for the checks after the threads have
            // ended.
            All.push_back(Own.back());
        }
    std::atomic<int> Running{Writers};
    std::vector<std::thread> Threads;
    for (int W = 0; W < Writers; ++W)
        Threads.emplace_back([&, W] {
            TOwned<TActionRequest> Request = NewRequest();
            // An exception that left the thread function would end the whole process. Caught here,
            // it becomes a test failure and the count of running writers still goes down, so the
            // clean-up thread does not wait for a writer that is gone.
            try {
                for (int Round = 0; Round < Rounds; ++Round)
                    for (const std::string& SItem : Items[static_cast<std::size_t>(W)])
                        WriteSnapshot(*Request, SItem, Round, 1.0 + Round);
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
            }
            --Running;
        });
    std::atomic<int> CleanUps{0};
    // Repeats while a writer is running and makes at least one pass even if they have all finished
    // before it starts. It stops at the first error, so one fault is not reported thousands of
    // times.
    Threads.emplace_back([&] {
        TOwned<TActionRequest> Request = NewRequest();
        // Bounded: the writers end after their rounds.
        for (int Pass = 0; Pass < 10000 && (Running > 0 || Pass == 0); ++Pass) {
            try {
                CleanUpHistory(Request->Connection());
                ++CleanUps;
            } catch (const std::exception& E) {
                ADD_FAILURE() << E.what();
                return;
            }
        }
    });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_GT(CleanUps, 0);
    TOwned<TActionRequest> Request = NewRequest();
    // The last clean-up may have run before the last snapshots were written, so older ones are
    // allowed here. After one more pass with no writers, only the latest of each item may be left.
    ExpectLatestKept(Source, Request->Connection(), All, false);
    CleanUpHistory(Request->Connection());
    ExpectLatestKept(Source, Request->Connection(), All, true);
}

namespace {

// Runs Body on Threads threads, each with its own request context, started together.
void OnThreads(int Threads, const std::function<void(TActionRequest&, int)>& Body) {
    // Ready is the barrier: each thread connects first, counts itself in and spins until all have
    // done so. Body must not throw, as nothing catches an exception in the thread and the process
    // would end. The joins let Body refer to the caller's locals.
    std::atomic<int> Ready{0};
    std::vector<std::thread> Workers;
    for (int T = 0; T < Threads; ++T)
        Workers.emplace_back([&, T] {
            TOwned<TActionRequest> Request = NewRequest();
            Request->Connection();
            ++Ready;
            while (Ready < Threads)
                std::this_thread::yield();
            Body(*Request, T);
        });
    for (std::thread& W : Workers)
        W.join();
}

std::string SKUNumber(int I) { return "SKU-" + std::to_string(I); }

// Why a write failed: its first row's message, else the list's own.
std::string Why(const JRV_EditResultList& Result) {
    return Result.Results->Count() > 0 ? Result.Results->GetItems(0)->Message : Result.Message;
}

} // namespace

// 64 threads build the same small catalogue from nothing, each going down the whole chain from
// maker to supplier item for 50 SKUs. A thread that loses the race for a row must get the winner's
// GUID, since its next record refers to it.
void ConcurrentUpsertsOfANewMakerKeepOneRowPerKey(const TDataSource_AbstractDB& Source) {
    constexpr int Threads = 64, SKUs = 50;
    std::atomic<int> Failures{0};
    auto Check = [&](const JRV_EditResultList& Result, const char* What) {
        // Counts every failure but prints only the first five, so a general fault does not flood
        // the output with thousands of lines.
        if (!Result.Success && Failures++ < 5)
            ADD_FAILURE() << What << ": " << Why(Result);
    };
    OnThreads(Threads, [&](TActionRequest& Request, int T) {
        for (int I = 0; I < SKUs; ++I) {
            // Every thread walks the keys from another start, so losers meet winners everywhere.
            const int K = (I + T) % SKUs;
            // With K = (I + T) % 50, thread 0 starts at SKU 0 and thread 49 at SKU 49, while
            // thread 50 begins at 0 again and runs level with thread 0. There are thus races for
            // the same row as well as merges onto rows stored earlier.
            CAT_MOrganization Maker;
            Maker.HRID = "new maker";
            Maker.Name = "New Maker";
            JRV_EditResultList Result;
            UpsertMOrganization(Request, Maker, Result);
            Check(Result, "maker");
            CAT_MItemCategory Category;
            Category.HRID = "parts";
            // Uses the GUID the maker upsert just returned. If a losing thread kept a GUID of its
            // own, this reference would point to no row and be refused.
            Category.OrganizationGUID = Maker.GUID;
            UpsertMCategory(Request, Category, Result);
            Check(Result, "category");
            CAT_MItem Item;
            Item.SKU = SKUNumber(K);
            Item.MItemCategoryGUID = Category.GUID;
            // Differs by thread, so merges of one SKU have something to update and also compete
            // for the stored row.
            Item.Description = "from thread " + std::to_string(T);
            // Sent without a GUID by all 64 threads, yet the table must end with one row per SKU:
            // the unique key on category and SKU decides who inserts, and the others merge onto
            // that row.
            UpsertMItem(Request, Item, "", Result);
            Check(Result, "item");
            CAT_SOrganization Seller;
            Seller.HRID = "seller";
            // False leaves a stored seller untouched, so after the first write this is a lookup
            // that returns its GUID.
            UpsertSOrganization(Request, Seller, Result, false);
            Check(Result, "seller");
            CAT_SItemCategory Shelf;
            Shelf.HRID = "shelf";
            Shelf.SOrganizationGUID = Seller.GUID;
            UpsertSItemCategory(Request, Shelf, Result);
            Check(Result, "shelf");
            CAT_SItem Offer;
            Offer.SKU = SKUNumber(K);
            Offer.SItemCategoryGUID = Shelf.GUID;
            Offer.MItemGUID = Item.GUID;
            UpsertSItem(Request, Offer, Seller.GUID, Result);
            Check(Result, "supplier item");
        }
    });
    EXPECT_EQ(Failures, 0);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MOrganization"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItemCategory"), 1);
    // 3200 item upserts for 50 rows; the parents above them stay at one row each.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItem"), SKUs);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SOrganization"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemCategory"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem"), SKUs);
}

// Each round of a thread merges a price break, merges a supplier and reads breaks back. All of
// them have to succeed: a deadlock or a write conflict between the threads must not reach the
// caller as an error.
void MixedReadsAndWritesAllSucceed(const TDataSource_AbstractDB& Source) {
    // Few rows, many writers: every update meets concurrent updates of the same rows.
    constexpr int Threads = 12, Rounds = 25, Keys = 4;
    // The snapshots are stored before the threads start, by a request that ends with the block,
    // because a break is refused without its snapshot.
    std::vector<std::string> History;
    {
        TOwned<TActionRequest> Request = NewRequest();
        for (int K = 0; K < Keys; ++K) {
            CAT_SItemHistory Snapshot;
            Snapshot.SItemGUID = GenerateObjectGUID();
            JRV_EditResultList Result;
            UpsertSItemHistory(*Request, Snapshot, Result);
            ASSERT_TRUE(Result.Success) << Result.Message;
            History.push_back(Snapshot.GUID);
        }
    }
    std::atomic<int> Requests{0}, Failures{0};
    // Counts each request, and prints the message of the first five failures only. The total is
    // compared at the end, which shows that no thread stopped early.
    auto Count = [&](bool Success, const std::string& Message) {
        ++Requests;
        if (!Success && Failures++ < 5)
            ADD_FAILURE() << Message;
    };
    OnThreads(Threads, [&](TActionRequest& Request, int T) {
        for (int Round = 0; Round < Rounds; ++Round) {
            // Neighbouring threads take neighbouring snapshots in a round: thread 0 starts with
            // snapshot 0, thread 1 with 1, and thread 4 with 0 again. With 12 threads on 4
            // snapshots, three share one.
            const std::string& Snapshot = History[static_cast<std::size_t>((T + Round) % Keys)];
            CAT_SItemPricing Break;
            Break.SItemHistoryGUID = Snapshot;
            Break.BreakQuantity = 1 + Round % 3;
            // Different for every thread and round, for example 3.07 for thread 3 in round 7, so
            // each merge brings a new price and has to write.
            Break.Price = T + Round / 100.0;
            JRV_EditResultList Write;
            UpsertSItemPricing(Request, Break, Write);
            Count(Write.Success, "price break: " + Why(Write));
            CAT_Supplier Supplier;
            Supplier.HRID = "supplier " + std::to_string(Round % Keys);
            Supplier.Name = Supplier.HRID;
            Supplier.IsActive = true;
            Supplier.Description = "by " + std::to_string(T);
            JRV_EditResultList Merge;
            // Merges a supplier by a filter on its HRID and not by GUID. Twelve threads use the
            // same four HRIDs, so the first ones race to insert and later ones to update.
            UpsertGUIDBasedItem(Request, Supplier, "HRID = " + QuotedStr(Supplier.HRID), true, Merge);
            Count(Merge.Success, "supplier: " + Why(Merge));
            _CAT_RecordList Rows(CAT_SItemPricing::StaticClass());
            JRV_GetResult Read;
            GetImplementation(CAT_SItemPricing::StaticClass(), Request, "", Read, Rows,
                              "SItemHistoryGUID = " + QuotedStr(Snapshot));
            Count(Read.Success, "read: " + Read.Message);
        }
    });
    // 12 threads by 25 rounds by 3 requests make 900.
    EXPECT_EQ(Requests, Threads * Rounds * 3);
    EXPECT_EQ(Failures, 0);
    // Four snapshots with the quantities 1, 2 and 3 each, 12 rows. As 4 and 3 have no common
    // factor, 25 rounds take a thread through every combination.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing"), Keys * 3);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_Supplier"), Keys);
}

// For one field of each of five tables, a text one character too long is refused on add and on
// update, and one of exactly the full width is stored. The refusal comes as a message naming the
// field and both lengths, and nothing is cut off silently.
void OverlongFieldsAreRefused(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    struct Case {
        const char* Table;
        const char* Field;
        // Counted in characters, not bytes.
        std::size_t Width;
        // A new record of the table with the field set to Text.
        std::function<TOwned<CAT_Record>(const std::string& Text)> Make;
        const char* Caption;
    };
    // The other keys of a record are fresh GUIDs, so the second record of a table cannot fail on a
    // unique key. They refer to no stored rows, which the generic add accepts here, so the parents
    // need not be made first.
    const std::vector<Case> Cases = {
        {"CAT_MItem", "Description", 2000,
         [](const std::string& Text) {
             TOwned<CAT_MItem> Item = New<CAT_MItem>();
             Item->SKU = GenerateObjectGUID();
             Item->MItemCategoryGUID = GenerateObjectGUID();
             Item->Description = Text;
             return TOwned<CAT_Record>(Item.release());
         },
         "Manufactured Item"},
        {"CAT_MOrganization", "HRID", 255,
         [](const std::string& Text) {
             TOwned<CAT_MOrganization> Maker = New<CAT_MOrganization>();
             Maker->HRID = Text;
             return TOwned<CAT_Record>(Maker.release());
         },
         "Organization"},
        {"CAT_MItemCategory", "Name", 255,
         [](const std::string& Text) {
             TOwned<CAT_MItemCategory> Category = New<CAT_MItemCategory>();
             Category->HRID = GenerateObjectGUID();
             Category->OrganizationGUID = GenerateObjectGUID();
             Category->Name = Text;
             return TOwned<CAT_Record>(Category.release());
         },
         "Manufactured Item Category"},
        {"CAT_SItem", "URL", 2000,
         [](const std::string& Text) {
             TOwned<CAT_SItem> Item = New<CAT_SItem>();
             Item->SKU = GenerateObjectGUID();
             Item->SItemCategoryGUID = GenerateObjectGUID();
             Item->MItemGUID = GenerateObjectGUID();
             Item->URL = Text;
             return TOwned<CAT_Record>(Item.release());
         },
         "Supplier Item"},
        {"CAT_SItemHistory", "Currency", 64,
         [](const std::string& Text) {
             TOwned<CAT_SItemHistory> Snapshot = New<CAT_SItemHistory>();
             Snapshot->SItemGUID = GenerateObjectGUID();
             Snapshot->Currency = Text;
             return TOwned<CAT_Record>(Snapshot.release());
         },
         "Historical Supplier Item Price and Availability"},
    };
    // The unit is a string and not a char because the letter used below takes two bytes in UTF-8.
    const auto Repeated = [](const std::string& Unit, std::size_t Count) {
        std::string Text;
        for (std::size_t I = 0; I < Count; ++I)
            Text += Unit;
        return Text;
    };
    // One write of one record through the generic add or update; its message when refused.
    const auto Write = [&](bool Add, CAT_Record& Record, std::string& Message) {
        // A view over the caller's record: the add works on that record itself, and the GUID it
        // assigns can be read from it afterwards.
        TListView<_CAT_RecordList> Items(Record.ClassType());
        Items.Add(Record);
        JRV_EditResultList Result;
        if (Add)
            AddImplementation(Record.ClassType(), *Request, Items, Result);
        else
            UpdateImplementation(Record.ClassType(), *Request, Items, Result);
        // A refused record has its message in its own result row; the list's message is used only
        // when there is no row.
        Message = Result.Results->Count() > 0 ? Result.Results->GetItems(0)->Message : Result.Message;
        return bool(Result.Success);
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Table) + "." + C.Field);
        // For the second case this reads "Organization HRID holds at most 255 characters, not
        // 256".
        const std::string Refused = std::string(C.Caption) + " " + C.Field + " holds at most " +
                                    std::to_string(C.Width) + " characters, not " + std::to_string(C.Width + 1);
        std::string Message;
        TOwned<CAT_Record> Over = C.Make(std::string(C.Width + 1, 'x'));
        EXPECT_FALSE(Write(true, *Over, Message));
        EXPECT_EQ(Message, Refused);
        EXPECT_EQ(CountOf(Source, std::string("select count(*) from ") + C.Table), 0);

        // The width counts characters: two-byte ones fill it as the column does.
        const std::string Full = Repeated("\u00e9", C.Width);
        TOwned<CAT_Record> Fits = C.Make(Full);
        ASSERT_TRUE(Write(true, *Fits, Message)) << Message;
        TOwned<CAT_Record> Longer = C.Make(Repeated("\u00e9", C.Width + 1));
        // Takes the GUID of the stored record, so the update is aimed at that row and can fail on
        // the length alone.
        Longer->GUID = Fits->GUID;
        EXPECT_FALSE(Write(false, *Longer, Message));
        EXPECT_EQ(Message, Refused);
        // Compares the whole text, so a value that had been cut to the width or replaced would not
        // be counted.
        EXPECT_EQ(CountOf(Source, std::string("select count(*) from ") + C.Table + " where GUID = '" + Fits->GUID +
                                      "' and " + C.Field + " = '" + Full + "'"),
                  1)
            << "the stored value changed";
    }
}

// Control characters in a key are refused in all six tables that have an HRID or SKU upsert here,
// and for supplier names. They are refused and not removed, so two different inputs cannot
// silently become one key.
void ControlCharacterKeysAreRefused(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    // No organisation, category or item of this GUID is stored. The message is still about the
    // key, so the key is checked before the references.
    const std::string Org = GenerateObjectGUID();
    // The text with the zero byte needs its length, since a plain literal would end at "Ac". The
    // tab at the front and the line break at the end are refused, while
    // KeyFormsAreOneKeyOnEveryPath shows blanks in those places being trimmed.
    const std::vector<std::string> Keys = {"\x01",   "Acme\x1F", "Acme\x7F", std::string("Ac\0me", 5),
                                           "\tAcme", "Acme\r\n"};
    struct Case {
        const char* Table;
        std::function<void(const std::string&, JRV_EditResultList&)> Upsert;
        const char* Message;
    };
    const std::vector<Case> Cases = {
        {"CAT_SOrganization",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_SOrganization Item;
             Item.HRID = Key;
             UpsertSOrganization(*Request, Item, R, true);
         },
         "SupplierOrganisation.HRID can not hold control characters"},
        {"CAT_MOrganization",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_MOrganization Item;
             Item.HRID = Key;
             Item.Name = "Acme";
             UpsertMOrganization(*Request, Item, R);
         },
         "ManufactureOrganisation.HRID can not hold control characters"},
        {"CAT_SItemCategory",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_SItemCategory Item;
             Item.HRID = Key;
             Item.SOrganizationGUID = Org;
             UpsertSItemCategory(*Request, Item, R);
         },
         "SItemCategory.HRID can not hold control characters"},
        {"CAT_MItemCategory",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_MItemCategory Item;
             Item.HRID = Key;
             Item.OrganizationGUID = Org;
             UpsertMCategory(*Request, Item, R);
         },
         "ManufactureCategory.HRID can not hold control characters"},
        {"CAT_MItem",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_MItem Item;
             Item.SKU = Key;
             Item.MItemCategoryGUID = Org;
             UpsertMItem(*Request, Item, "", R);
         },
         "ManufactureItem.SKU can not hold control characters"},
        {"CAT_SItem",
         [&](const std::string& Key, JRV_EditResultList& R) {
             CAT_SItem Item;
             Item.SKU = Key;
             Item.SItemCategoryGUID = Org;
             Item.MItemGUID = Org;
             UpsertSItem(*Request, Item, Org, R);
         },
         "SItem.SKU can not hold control characters"},
    };
    for (const Case& C : Cases)
        for (const std::string& Key : Keys) {
            // Encoded, because the raw characters would be invisible in the test output or disturb
            // the terminal.
            SCOPED_TRACE(std::string(C.Table) + " " + EncodeURL(Key));
            // A repeat is refused the same way: nothing is ever stored.
            for (int Repeat = 0; Repeat < 2; ++Repeat) {
                JRV_EditResultList Result;
                C.Upsert(Key, Result);
                EXPECT_FALSE(Result.Success);
                EXPECT_EQ(Result.Message, C.Message);
            }
            EXPECT_EQ(CountOf(Source, std::string("select count(*) from ") + C.Table), 0);
        }
    // Without an edit result the supplier upsert can only answer with an empty GUID, so no message
    // is checked here.
    for (const std::string& Key : Keys)
        EXPECT_EQ(UpsertSupplier(*Request, Key), "") << EncodeURL(Key);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_Supplier"), 0);
}

namespace {

// One way a manufacturer's HRID is written: a key Key, whether the write succeeded and the GUID
// of the row it wrote or merged onto.
using TKeyWrite = std::function<bool(TActionRequest&, const std::string& Key, std::string& GUID, std::string& Message)>;

// Adds through the generic path, which does not look for a stored row of the same key: a second
// maker of one HRID is refused and not merged. The GUID is copied out on failure as well.
bool Added(TActionRequest& Request, CAT_MOrganization& Item, std::string& GUID, std::string& Message) {
    TListView<_CAT_RecordList> Items(CAT_MOrganization::StaticClass());
    Items.Add(Item);
    JRV_EditResultList Result;
    AddImplementation(CAT_MOrganization::StaticClass(), Request, Items, Result);
    Message = Result.Results->Count() > 0 ? Result.Results->GetItems(0)->Message : Result.Message;
    GUID = Item.GUID;
    return Result.Success;
}

const std::vector<std::pair<const char*, TKeyWrite>>& MakerKeyWrites() {
    // Three ways to the same column with one signature, so a case can run over all of them. The
    // name is also tested: "upsert" is the one path expected to succeed on a key that is already
    // stored.
    static const std::vector<std::pair<const char*, TKeyWrite>> Writes = {
        {"upsert",
         [](TActionRequest& Request, const std::string& Key, std::string& GUID, std::string& Message) {
             CAT_MOrganization Item;
             Item.HRID = Key;
             Item.Name = "Maker";
             JRV_EditResultList Result;
             UpsertMOrganization(Request, Item, Result);
             GUID = Item.GUID;
             Message = Result.Message;
             return bool(Result.Success);
         }},
        {"generic add",
         [](TActionRequest& Request, const std::string& Key, std::string& GUID, std::string& Message) {
             CAT_MOrganization Item;
             Item.HRID = Key;
             Item.Name = "Maker";
             return Added(Request, Item, GUID, Message);
         }},
        {"generic update",
         [](TActionRequest& Request, const std::string& Key, std::string& GUID, std::string& Message) {
             // A maker of its own key is renamed to Key.
             CAT_MOrganization Item;
             // A random key for the first add, so it cannot collide; whatever goes wrong
             // afterwards is due to the rename.
             Item.HRID = GenerateObjectGUID();
             Item.Name = "Maker";
             if (!Added(Request, Item, GUID, Message))
                 return false;
             TListView<_CAT_RecordList> Items(CAT_MOrganization::StaticClass());
             // Renames the record just added. It holds its GUID since the add, so the update is
             // directed at that row.
             Item.HRID = Key;
             Items.Add(Item);
             JRV_EditResultList Result;
             UpdateImplementation(CAT_MOrganization::StaticClass(), Request, Items, Result);
             Message = Result.Results->Count() > 0 ? Result.Results->GetItems(0)->Message : Result.Message;
             // A refused rename would leave the helper row with its random key behind. It is
             // removed so that callers see only the rows of keys that were accepted.
             if (!Result.Success) {
                 JRV_EditResultList Removed;
                 _StringList GUIDs;
                 GUIDs.Add(GUID);
                 DeleteImplementation(CAT_MOrganization::StaticClass(), Request, GUIDs, Removed);
             }
             return bool(Result.Success);
         }},
    };
    return Writes;
}

// Inserts rows by SQL, the Nth with GUID TestGUID(N).
class TRowInserter {
public:
    // Holds a reference, so the database must outlive the inserter.
    explicit TRowInserter(const TDataSource_AbstractDB& Source) : FSource(Source) {}
    void operator()(const std::string& Table, const std::string& Columns, const std::string& Values) {
        // Columns and values are pasted in as SQL, so the caller writes the quotes. Going round
        // the upserts is the point: they would refuse or rewrite the keys these rows need.
        Run(FSource,
            "insert into " + Table + " (GUID, " + Columns + ") values ('" + TestGUID(++FRow) + "', " + Values + ")");
    }

private:
    const TDataSource_AbstractDB& FSource;
    // Counts across all tables, so a row's number is its place in the order of inserts. Adding an
    // insert in the middle shifts the numbers of the rows after it.
    int FRow = 0;
};

// The HRIDs of the stored makers, as stored.
std::multiset<std::string> MakerKeys(TActionRequest& Request) {
    // A multiset, so two rows of one key would be seen as two.
    _CAT_RecordList Rows(CAT_MOrganization::StaticClass());
    JRV_GetResult Read;
    GetImplementation(CAT_MOrganization::StaticClass(), Request, "", Read, Rows, "");
    EXPECT_TRUE(Read.Success) << Read.Message;
    std::multiset<std::string> Keys;
    for (std::int32_t i = 0; i < Rows.Count(); ++i)
        Keys.insert(Rows.GetItems(i)->HRID);
    return Keys;
}

} // namespace

// Checks the rule that turns a key into its stored form, on each of the three write paths: outer
// blanks are trimmed and composed letters are used. Two spellings of one key then meet the same
// row, whichever way they were written.
void KeyFormsAreOneKeyOnEveryPath(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    // On MySQL the unique index treats upper and lower case as equal; otherwise "k7" and "K7" are
    // two keys.
    const bool FoldsCase = Source.DatabaseKind() == TDatabaseKind::dkMySQL;
    struct Case {
        const char* Name;
        std::string First, Second, Stored; // two writes and the key stored after the first
        bool OneKey;                       // whether the second write meets the first's row
        std::string Upserted;              // then the key stored after the second upsert
    };
    const std::vector<Case> Cases = {
        {"trailing blank", "K1", "K1 ", "K1", true, "K1"},
        {"leading blank", "K2", " K2", "K2", true, "K2"},
        {"no-break space", "K3", "K3\u00A0", "K3", true, "K3"},
        {"blanks both ends, first", " \u2003K4\u00A0 ", "K4", "K4", true, "K4"},
        {"NFD after NFC", "Cat\u00E95", "Cate\u03015", "Cat\u00E95", true, "Cat\u00E95"},
        {"NFC after NFD", "Cate\u03016", "Cat\u00E96", "Cat\u00E96", true, "Cat\u00E96"},
        // The upsert writes the record over the row it met, its spelling too.
        {"letter case, as the index compares", "k7", "K7", "k7", FoldsCase, "K7"},
        {"other keys", "K8", "K8L", "K8", false, ""},
    };
    for (const auto& [Path, Write] : MakerKeyWrites())
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(Path) + ": " + C.Name);
            // Each combination of path and case starts from an empty table, so the stored keys can
            // be compared as a whole.
            Run(Source, "delete from CAT_MOrganization");
            std::string FirstGUID, SecondGUID, Message;
            ASSERT_TRUE(Write(*Request, C.First, FirstGUID, Message)) << Message;
            // The form is applied on the first write already: the blanks around K4 are gone before
            // a second key comes.
            EXPECT_EQ(MakerKeys(*Request), std::multiset<std::string>{C.Stored});
            const bool Second = Write(*Request, C.Second, SecondGUID, Message);
            // Take "K1" and then "K1 ": the upsert returns the GUID of the first row, while the
            // generic add and the rename fail. In each case one row remains.
            if (C.OneKey) {
                // An upsert merges onto the row; an add or rename is refused by the unique key.
                EXPECT_EQ(Second, std::string(Path) == "upsert") << Message;
                if (Second) {
                    EXPECT_EQ(SecondGUID, FirstGUID);
                }
                // Matters for the letter case: on MySQL the upsert of "K7" replaces the stored
                // "k7", but a refused add or rename leaves "k7" as it was.
                EXPECT_EQ(MakerKeys(*Request), std::multiset<std::string>{Second ? C.Upserted : C.Stored});
            } else {
                EXPECT_TRUE(Second) << Message;
                EXPECT_EQ(MakerKeys(*Request).size(), 2u);
            }
        }
    // Control characters and bytes that are no UTF-8 are refused on every path, nothing stored.
    Run(Source, "delete from CAT_MOrganization");
    // The keys go from plain control characters over the escape sequence and U+009B, also a
    // control, to characters without any visible width, such as U+200B, U+202E and U+00AD. The
    // last is a lone byte E9, an accented letter in Latin-1 but no valid UTF-8.
    for (const auto& [Path, Write] : MakerKeyWrites())
        for (const auto& [Key, Fault] : {std::pair{std::string("K\x01"), "can not hold control characters"},
                                         {"\x1b[31mK", "can not hold control characters"},
                                         {"K\x07", "can not hold control characters"},
                                         {"K\u009B", "can not hold control characters"},
                                         {"K\u200B", "can not hold invisible characters"},
                                         {"\u202EK", "can not hold invisible characters"},
                                         {"K\u00ADL", "can not hold invisible characters"},
                                         {"Cat\xE9", "is not UTF-8 text"}}) {
            SCOPED_TRACE(std::string(Path) + ": " + EncodeURL(Key));
            std::string GUID, Message;
            EXPECT_FALSE(Write(*Request, Key, GUID, Message));
            // Only the fault is searched for, since the text around it may differ between the
            // paths.
            EXPECT_NE(Message.find(Fault), std::string::npos) << Message;
            // Holds for the rename too, because its helper row was deleted after the refusal.
            EXPECT_EQ(MakerKeys(*Request).size(), 0u);
        }
}

void UpgradeReportsKeysTheRuleMerges(TDataSource_AbstractDB& Source, const std::string& UpgradeScript) {
    // Keys as older writes stored them, before the rule.
    TRowInserter Insert{Source};
    // Rows 2, 6 and 9 become the keys of rows 1, 5 and 8; rows 3 and 7 are rewritten alone; rows 4
    // and 10 hold keys the rule refuses.
    Insert("CAT_MOrganization", "HRID", "'K'");
    Insert("CAT_MOrganization", "HRID", "' K'");
    Insert("CAT_MOrganization", "HRID", "'Lone '");
    Insert("CAT_MOrganization", "HRID", "'Bad\x01'");
    const std::string Category = "HRID, OrganizationGUID, ParentMItemCategoryGUID";
    Insert("CAT_MItemCategory", Category, "'Cat\u00E9', 'o', ''");
    Insert("CAT_MItemCategory", Category, "'Cate\u0301', 'o', ''");
    // The same decomposed key as row 6 but under organisation 'p', so it meets no other row and
    // can be rewritten.
    Insert("CAT_MItemCategory", Category, "'Cate\u0301', 'p', ''");
    // Neither this row nor the next is in the rule's form: one has a no-break space in front, the
    // other an ideographic space behind. Both become 'S', so they collide although no row holds
    // plain 'S'.
    Insert("CAT_SItem", "SKU, SItemCategoryGUID, MItemGUID", "'\u00A0S', 'c', 'm'");
    Insert("CAT_SItem", "SKU, SItemCategoryGUID, MItemGUID", "'S\u3000', 'c', 'm'");
    Insert("CAT_MOrganization", "HRID", "'K\u200B'");
    const std::string Script = TDataSource_AbstractDB::ScriptPath(UpgradeScript);
    std::string Refused;
    try {
        // The version given is the one the database already has. No step has to run, but the pass
        // over the stored keys still does.
        Source.UpgradeTables(Script, "1.2", true);
        ADD_FAILURE() << "keys the rule makes equal were not refused";
    } catch (const EActionFailed& E) {
        Refused = E.what();
    }
    // Each line names the table, its key columns, the key as stored and as it would become, and
    // both rows. For the supplier items it adds how the other row is stored, since that key is not
    // in the rule's form either.
    for (const std::string& Line :
         {std::string("The key rule makes stored keys equal; merge their rows before the upgrade."),
          "CAT_MOrganization (HRID): ' K' of row " + TestGUID(2) + " becomes 'K', the key of row " + TestGUID(1),
          "CAT_MItemCategory (OrganizationGUID, HRID, ParentMItemCategoryGUID): 'o', 'Cate\u0301', '' of row " +
              TestGUID(6) + " becomes 'o', 'Cat\u00E9', '', the key of row " + TestGUID(5),
          "CAT_SItem (SItemCategoryGUID, SKU, MItemGUID): 'c', 'S\u3000', 'm' of row " + TestGUID(9) +
              " becomes 'c', 'S', 'm', the key of row " + TestGUID(8) + " (stored as 'c', '\u00A0S', 'm')"})
        EXPECT_NE(Refused.find(Line), std::string::npos) << Line << "\nin:\n" << Refused;
    // Nothing was rewritten.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MOrganization where HRID = 'Lone '"), 1);
    // Rows 3 and 8 could have been rewritten without a conflict of their own once the others were
    // merged, but a refused pass changes nothing at all.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem where SKU = '\u00A0S'"), 1);

    // Merged by hand, the pass puts every key in the rule's form and leaves the refused one.
    Run(Source, "delete from CAT_MOrganization where GUID = '" + TestGUID(2) + "'");
    Run(Source, "delete from CAT_MItemCategory where GUID = '" + TestGUID(6) + "'");
    Run(Source, "delete from CAT_SItem where GUID = '" + TestGUID(9) + "'");
    // The refused keys are printed with their hidden characters spelled out, as \x01 and <U+200B>.
    // They do not stop the pass; they are listed and left for someone to decide.
    const std::string Left = "Keys the rule refuses, left as they are:\nCAT_MOrganization (HRID): row " + TestGUID(4) +
                             " holds 'Bad\\x01'\nCAT_MOrganization (HRID): row " + TestGUID(10) + " holds 'K<U+200B>'";
    // The three are row 3 ('Lone'), row 7 (the composed letter under 'p') and row 8 ('S'). Rows 1
    // and 5 already had the right form.
    EXPECT_EQ(Source.UpgradeTables(Script, "1.2", true),
              "The database is current (version 1.2).\n3 stored key(s) put in the key rule's form.\n" + Left);
    // The length is asked for as well, because SQL comparison may ignore trailing blanks and 'Lone
    // ' would then count as equal to 'Lone'.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MOrganization where HRID = 'Lone' and CHAR_LENGTH(HRID) = 4"),
              1);
    // Rows 5 and 7, one under each organisation.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItemCategory where HRID = 'Cat\u00E9'"), 2);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem where SKU = 'S'"), 1);
    // A second pass finds nothing to do.
    EXPECT_EQ(Source.UpgradeTables(Script, "1.2", true), "The database is current (version 1.2).\n" + Left);
}

// A name given to the synonym lookup is compared as text. The cases use the wildcards of LIKE and
// the exclamation mark, so the lookup stays right even if it builds a pattern with that as its
// escape character.
void LikeCharactersInNamesMatchOnlyThemselves(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    const std::string Acme = GenerateObjectGUID(), Odd = GenerateObjectGUID();
    _CAT_RecordList Synonyms(CAT_MOrganizationSynonym::StaticClass());
    for (const auto& [Org, Name] : {std::pair{Acme, "Acme Components"}, std::pair{Odd, "100%_off!"}}) {
        TOwned<CAT_MOrganizationSynonym> S = New<CAT_MOrganizationSynonym>();
        S->MOrganizationGUID = Org;
        S->Name = Name;
        Synonyms.Add(std::move(S));
    }
    AddAll(*Request, CAT_MOrganizationSynonym::StaticClass(), Synonyms);
    ASSERT_EQ(CountOf(Source, "select count(*) from CAT_MOrganizationSynonym"), 2);
    struct Case {
        const char* Name;
        const std::string* Maker;
    };
    // "Acme_Components" and "_cme Components" would match as patterns. "100!%!_off!!" is the
    // stored "100%_off!" with an exclamation mark put before each special character, and must not
    // be found. The last two show that the exact names are.
    for (const Case& C : {Case{"%", nullptr}, Case{"Acme%", nullptr}, Case{"Acme_Components", nullptr},
                          Case{"_cme Components", nullptr}, Case{"%Components", nullptr},
                          Case{"Acme!Components", nullptr}, Case{"100%", nullptr}, Case{"100!%!_off!!", nullptr},
                          Case{"Acme Components", &Acme}, Case{"100%_off!", &Odd}}) {
        std::string Found;
        EXPECT_EQ(FindMOrganization_By_Synonym(*Request, C.Name, Found), C.Maker != nullptr) << C.Name;
        if (C.Maker) {
            EXPECT_EQ(Found, *C.Maker) << C.Name;
        }
    }
}

void PutBackTheFirstVersion(const TDataSource_AbstractDB& Source,
                            const std::function<std::string(const char*, const char*)>& DropIndexSQL) {
    // Plain indexes where the keys are now unique, no refresh lease, no recorded version.
    struct Key {
        // The name of the current unique index, that of the plain index it replaced, the table,
        // and the columns of the plain index.
        const char *Unique, *Plain, *Table, *Columns;
    };
    // The plain indexes can have fewer columns than the unique ones: CAT_MItem gets an index on
    // the category alone, without the SKU. Index names have to agree with the upgrade script,
    // which replaces them.
    for (const Key& K :
         {Key{"UX_CAT_MItem_CategorySKU", "IX_CAT_MItem_Category", "CAT_MItem", "MItemCategoryGUID"},
          Key{"UX_CAT_MItemCategory_OrgHRID", "IX_CAT_MItemCategory_OrgHRID", "CAT_MItemCategory",
              "OrganizationGUID, HRID"},
          Key{"UX_CAT_MOrganization_HRID", "IX_CAT_MOrganization_HRID", "CAT_MOrganization", "HRID"},
          Key{"UX_CAT_SOrganization_HRID", "IX_CAT_SOrganization_HRID", "CAT_SOrganization", "HRID"},
          Key{"UX_CAT_SItemCategory_OrgHRID", "IX_CAT_SItemCategory_OrgHRID", "CAT_SItemCategory",
              "SOrganizationGUID, HRID"},
          Key{"UX_CAT_SItem_CategorySKU", "IX_CAT_SItem_CategorySKU", "CAT_SItem", "SItemCategoryGUID, SKU"},
          Key{"UX_CAT_SItemPricing_HistBreak", "IX_CAT_SItemPricing_HistBreak", "CAT_SItemPricing",
              "SItemHistoryGUID, BreakQuantity"},
          Key{"UX_CAT_Supplier_HRID", "IX_CAT_Supplier_HRID", "CAT_Supplier", "HRID"},
          Key{"UX_CAT_SupplierOptions_Supplier", "IX_CAT_SupplierOptions_Supplier", "CAT_SupplierOptions",
              "SupplierGUID"}}) {
        // The caller builds the DROP statement, as its form depends on the database. Each one
        // needs its index to exist, so this function expects a database at the current version.
        Run(Source, DropIndexSQL(K.Unique, K.Table));
        Run(Source, std::string("CREATE INDEX ") + K.Plain + " ON " + K.Table + " (" + K.Columns + ")");
    }
    // Without the version table the upgrade has to tell the version from the tables it finds.
    Run(Source, "DROP TABLE CAT_RefreshLease");
    Run(Source, "DROP TABLE CAT_SchemaVersion");
}

void UpgradeRefusesDuplicateKeys(TDataSource_AbstractDB& Source, const std::string& UpgradeScript,
                                 const std::function<std::string(const char*, const char*)>& DropIndexSQL) {
    // The duplicates below can only be stored once the unique indexes are gone.
    PutBackTheFirstVersion(Source, DropIndexSQL);
    // Two makers of one HRID, twice two supplier items of one key; rows whose key is all NULL
    // are no duplicates.
    TRowInserter Insert{Source};
    // Makers become rows 1 to 4 and supplier items 5 to 10, with the pairs 5 and 6, 7 and 8; the
    // deletes further down use these numbers.
    Insert("CAT_MOrganization", "HRID", "'acme'");
    Insert("CAT_MOrganization", "HRID", "'acme'");
    Insert("CAT_MOrganization", "HRID", "NULL");
    Insert("CAT_MOrganization", "HRID", "NULL");
    for (const char* Key :
         {"'c', 'a', 'm'", "'c', 'a', 'm'", "'c', 'b', 'm'", "'c', 'b', 'm'", "NULL, NULL, NULL", "NULL, NULL, NULL"})
        Insert("CAT_SItem", "SItemCategoryGUID, SKU, MItemGUID", Key);
    const std::string Script = TDataSource_AbstractDB::ScriptPath(UpgradeScript);
    // The numbers are those of keys, not of rows: one HRID for the makers, two keys for the
    // supplier items. The keys that are all NULL are in neither.
    EXPECT_THAT([&] { Source.UpgradeTables(Script, "1.0", true); },
                ThrowsMessage<EActionFailed>(
                    "Database upgrade script failed.\nThe database holds rows with the same key; merge them "
                    "before the upgrade.\nCAT_MOrganization (HRID): 1 key(s) on more than one row\n"
                    "CAT_SItem (SItemCategoryGUID, SKU, MItemGUID): 2 key(s) on more than one row"));
    // Nothing ran: the plain indexes are still there and more duplicates still go in.
    Insert("CAT_MOrganization", "HRID", "'acme'");
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MOrganization"), 5);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItem"), 6);

    // Merged by hand, the step runs and the keys are unique from then on.
    Run(Source, "delete from CAT_MOrganization where HRID = 'acme' and GUID <> '" + TestGUID(1) + "'");
    // Rows 5 and 7 stay, one of each pair.
    Run(Source, "delete from CAT_SItem where GUID in ('" + TestGUID(6) + "', '" + TestGUID(8) + "')");
    ASSERT_NO_THROW(Source.UpgradeTables(Script, "1.0", true));
    auto Connection = Source.CreateDBConnection();
    // GUID 99 is used by no other row, so only the HRID can be the reason for the refusal.
    EXPECT_THROW(Connection->ExecuteStatement("insert into CAT_MOrganization (GUID, HRID) values ('" + TestGUID(99) +
                                              "', 'acme')"),
                 EDataAccessError);
    // Row 1 and the two makers without HRID, which the unique index allows side by side.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MOrganization"), 3);
    // The later step adds the refresh lease, free.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_RefreshLease where Name = 'PriceRefresh' and Holder = ''"), 1);
}

void UpgradeCutShortFinishesWithTheSameCommand(TDataSource_AbstractDB& Source, const std::string& UpgradeScript,
                                               const std::function<std::string(const char*, const char*)>& DropIndexSQL,
                                               const std::function<std::string(const char*)>& IndexCountSQL) {
    // A run that is stopped after some statement can be finished by giving the same command again,
    // wherever it stopped. The stops are provoked by a callback that throws.
    const std::string Script = TDataSource_AbstractDB::ScriptPath(UpgradeScript);
    // Counted on the complete database before anything is changed, as the measure for every
    // repaired one later on.
    const int Unique = CountOf(Source, IndexCountSQL("UX_CAT_")), Plain = CountOf(Source, IndexCountSQL("IX_CAT_"));
    // Made before the version was recorded: its tables show it, and the version is recorded.
    Run(Source, "DROP TABLE CAT_SchemaVersion");
    // With no version given it is found from the tables, and nothing has to be upgraded.
    EXPECT_EQ(Source.UpgradeTables(Script, "", true), "The database is current (version 1.2).");
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SchemaVersion where Version = '1.2'"), 1);
    // One version below the known ones, one just above and one far above; each is refused before
    // anything is run.
    for (const char* Unknown : {"0.9", "1.3", "9.9"})
        EXPECT_THAT([&] { Source.UpgradeTables(Script, Unknown, true); },
                    ThrowsMessage<EActionFailed>("Unknown version " + std::string(Unknown) +
                                                 "; the upgrade script knows 1.0, 1.1, 1.2."));

    // Stopped after statements of each step (the first 18 are the step to 1.1, 19 makes the lease
    // table and 20 writes its row), at its start, within it and at its end; after 21 it runs through.
    for (const int Stop : {1, 2, 9, 17, 18, 19, 20, 21}) {
        SCOPED_TRACE("stopped after statement " + std::to_string(Stop));
        // Each round finds the database complete, as the round before left it, and takes it back
        // to the first version.
        PutBackTheFirstVersion(Source, DropIndexSQL);
        int Ran = 0;
        const auto Upgrade = [&] {
            // The callback counts as the script runs its statements and throws at the chosen one,
            // so Ran is also the number of statements that were run.
            Source.UpgradeTables(Script, "1.0", true, [&] {
                if (++Ran == Stop)
                    throw std::runtime_error("stopped");
            });
        };
        // The script has 20 statements, so a stop at 21 never comes. This run shows that the
        // numbers in the list cover the script to its end; a statement added to it makes the check
        // of Ran fail.
        if (Stop == 21) {
            EXPECT_NO_THROW(Upgrade());
            EXPECT_EQ(Ran, 20);
            break;
        }
        // The step named in the message is the one that was running, so up to statement 18 it is
        // the step to 1.1.
        const std::string Stopped = Stop <= 18 ? "1.1" : "1.2";
        ASSERT_THAT(Upgrade, ThrowsMessage<EActionFailed>("Database upgrade script failed.\nIn the step to version " +
                                                          Stopped + ": stopped"));
        // MariaDB commits each change of the schema: after the last statement of a step its
        // indexes are all there, only its version is not written.
        const bool Whole = Stop > 18 || (Stop == 18 && Source.DatabaseKind() == TDatabaseKind::dkMySQL);
        // What the next run finds: after a stop at 9 it is 1.0. After 18 it is 1.1 on MySQL, where
        // the schema changes stay, and 1.0 otherwise. After 19 or 20 the first step is complete
        // everywhere, so it is 1.1.
        const std::string Found = Whole ? "1.1" : "1.0", Next = Whole ? "1.2" : "1.1";
        // A version newer than the database's would pass over what it lacks.
        EXPECT_THAT([&] { Source.UpgradeTables(Script, Next, true); },
                    ThrowsMessage<EActionFailed>(
                        AllOf(StartsWith("The database holds version " + Found), HasSubstr(", not " + Next + "."))));

        // The same command finishes it.
        std::string Done;
        // Still names 1.0, even where the database has reached 1.1. An older version than the one
        // found is accepted, and the work starts from what is really there, as the message shows.
        ASSERT_NO_THROW(Done = Source.UpgradeTables(Script, "1.0", true));
        EXPECT_EQ(Done, "Upgraded the database from version " + Found + " to 1.2.");
        // The same numbers of unique and plain indexes as before, so no index was made twice, left
        // out or left behind by the interrupted step.
        EXPECT_EQ(CountOf(Source, IndexCountSQL("UX_CAT_")), Unique);
        EXPECT_EQ(CountOf(Source, IndexCountSQL("IX_CAT_")), Plain);
        // One lease row, also after a stop at 20, where its insert had already run once.
        EXPECT_EQ(CountOf(Source, "select count(*) from CAT_RefreshLease where Name = 'PriceRefresh'"), 1);
        EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SchemaVersion where Version = '1.2'"), 1);
        // Again, with or without the version, it does nothing.
        for (const char* Version : {"1.0", ""})
            EXPECT_EQ(Source.UpgradeTables(Script, Version, true), "The database is current (version 1.2).");
    }
}

// First bad prices and quantities, through both the merge and the generic add, then references to
// missing rows, through the upserts. One valid break is stored at the start and has to be there
// unchanged after the refusals.
void BadNumbersAndOrphansAreRefused(const TDataSource_AbstractDB& Source) {
    TOwned<TActionRequest> Request = NewRequest();
    CAT_SItemHistory Snapshot;
    Snapshot.SItemGUID = GenerateObjectGUID();
    JRV_EditResultList Made;
    UpsertSItemHistory(*Request, Snapshot, Made);
    ASSERT_TRUE(Made.Success) << Made.Message;
    CAT_SItemPricing Kept;
    Kept.SItemHistoryGUID = Snapshot.GUID;
    Kept.BreakQuantity = 10;
    Kept.Price = 1.5;
    UpsertSItemPricing(*Request, Kept, Made);
    ASSERT_TRUE(Made.Success) << Made.Message;

    // Numbers: through the merge (new and stored break) and the generic add.
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const char* PriceMessage = "SItemPricing.Price must be a finite number of 0 or more";
    struct NumberCase {
        double Price;
        std::int32_t Quantity;
        const char* Message;
    };
    // Quantity 10 meets the stored break and would change it, 20 would be a new one, so both ways
    // of the merge are covered. NaN needs a check of its own kind, because every comparison with
    // it is false and a test for "less than 0" would let it through.
    for (const NumberCase& C :
         {NumberCase{-1, 10, PriceMessage}, NumberCase{-0.00001, 20, PriceMessage}, NumberCase{Inf, 10, PriceMessage},
          NumberCase{-Inf, 20, PriceMessage}, NumberCase{std::numeric_limits<double>::quiet_NaN(), 10, PriceMessage},
          NumberCase{2, -1, "SItemPricing.BreakQuantity can not be negative"}}) {
        SCOPED_TRACE(std::to_string(C.Price) + " x " + std::to_string(C.Quantity));
        CAT_SItemPricing Break;
        Break.SItemHistoryGUID = Snapshot.GUID;
        Break.BreakQuantity = C.Quantity;
        Break.Price = C.Price;
        JRV_EditResultList Result;
        UpsertSItemPricing(*Request, Break, Result);
        EXPECT_FALSE(Result.Success);
        // A bad number is reported in the record's result row, while the missing references below
        // are reported in the list's own message.
        ASSERT_EQ(Result.Results->Count(), 1);
        EXPECT_EQ(Result.Results->GetItems(0)->Message, C.Message);
        _CAT_RecordList One(CAT_SItemPricing::StaticClass());
        TOwned<CAT_SItemPricing> Added = New<CAT_SItemPricing>();
        Added->SItemHistoryGUID = Snapshot.GUID;
        // Moves the quantity away from the stored break, 10 to 1010, so the add cannot fail on the
        // unique key instead of the price. A negative quantity is itself the fault under test and
        // stays.
        Added->BreakQuantity = C.Quantity < 0 ? C.Quantity : C.Quantity + 1000;
        Added->Price = C.Price;
        One.Add(std::move(Added));
        JRV_EditResultList AddResult;
        AddImplementation(CAT_SItemPricing::StaticClass(), *Request, One, AddResult);
        EXPECT_FALSE(AddResult.Success);
        EXPECT_EQ(AddResult.Results->GetItems(0)->Message, C.Message);
    }
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing"), 1);
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_SItemPricing where Price = 1.5 and BreakQuantity = 10"), 1);

    // References to rows that do not exist.
    const std::string Nobody = GenerateObjectGUID();
    // Provides valid rows for the keys that are not under test. Its category, item and
    // organisation rows are part of the counts at the end.
    const TSupplierItemKeys Keys = AddSupplierItemKeys(*Request);
    struct OrphanCase {
        std::function<void(JRV_EditResultList&)> Upsert;
        const char* Message;
    };
    // Each record has exactly one reference that leads nowhere and is complete otherwise, so the
    // message can only be about that one.
    const std::vector<OrphanCase> Orphans = {
        {[&](JRV_EditResultList& R) {
             CAT_SItemPricing Item;
             Item.SItemHistoryGUID = Nobody;
             Item.BreakQuantity = 1;
             Item.Price = 1;
             UpsertSItemPricing(*Request, Item, R);
         },
         "SItemPricing.SItemHistoryGUID refers to no stored CAT_SItemHistory"},
        {[&](JRV_EditResultList& R) {
             CAT_SItemCategory Item;
             Item.HRID = "orphan";
             Item.SOrganizationGUID = Nobody;
             UpsertSItemCategory(*Request, Item, R);
         },
         "SItemCategory.SOrganizationGUID refers to no stored CAT_SOrganization"},
        {[&](JRV_EditResultList& R) {
             CAT_MItemCategory Item;
             Item.HRID = "orphan";
             Item.OrganizationGUID = Nobody;
             UpsertMCategory(*Request, Item, R);
         },
         "ManufactureCategory.OrganizationGUID refers to no stored CAT_MOrganization"},
        {[&](JRV_EditResultList& R) {
             CAT_MItemCategory Item;
             Item.HRID = "orphan";
             // Takes the real maker of the stored category, so the parent category is the only
             // wrong reference.
             Item.OrganizationGUID = Stored<CAT_MItemCategory>(*Request, Keys.MCategory)->OrganizationGUID;
             Item.ParentMItemCategoryGUID = Nobody;
             UpsertMCategory(*Request, Item, R);
         },
         "ManufactureCategory.ParentMItemCategoryGUID refers to no stored CAT_MItemCategory"},
        {[&](JRV_EditResultList& R) {
             CAT_MItem Item;
             Item.SKU = "orphan";
             Item.MItemCategoryGUID = Nobody;
             UpsertMItem(*Request, Item, "", R);
         },
         "ManufactureItem.MItemCategoryGUID refers to no stored CAT_MItemCategory"},
        {[&](JRV_EditResultList& R) {
             CAT_SItem Item;
             Item.SKU = "orphan";
             Item.SItemCategoryGUID = Nobody;
             Item.MItemGUID = Keys.MItem;
             UpsertSItem(*Request, Item, Keys.Org, R);
         },
         "SItem.SItemCategoryGUID refers to no stored CAT_SItemCategory"},
        {[&](JRV_EditResultList& R) {
             CAT_SItem Item;
             Item.SKU = "orphan";
             Item.SItemCategoryGUID = Keys.Category;
             Item.MItemGUID = Nobody;
             UpsertSItem(*Request, Item, Keys.Org, R);
         },
         "SItem.MItemGUID refers to no stored CAT_MItem"},
    };
    for (const OrphanCase& C : Orphans) {
        JRV_EditResultList Result;
        C.Upsert(Result);
        EXPECT_FALSE(Result.Success) << C.Message;
        EXPECT_EQ(Result.Message, C.Message);
    }
    // The one break is Kept, and the one row in each of the category tables and CAT_MItem comes
    // from AddSupplierItemKeys. No supplier item was ever stored, so that table is empty.
    for (const auto& [Table, Rows] :
         {std::pair{"CAT_SItemPricing", 1}, std::pair{"CAT_SItemCategory", 1}, std::pair{"CAT_MItemCategory", 1},
          std::pair{"CAT_MItem", 1}, std::pair{"CAT_SItem", 0}})
        EXPECT_EQ(CountOf(Source, std::string("select count(*) from ") + Table), Rows) << Table;
}

} // namespace ombrel::test
