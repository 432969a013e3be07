// Catalogue request handlers on an embedded Firebird database made from the schema scripts:
// the stamps of an add and an update, and the update history seeded for a new manufactured item;
// and the handler and adapter a method that knows its record class takes are the registries' own.
#include <gtest/gtest.h>

#include <filesystem>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/runtime/Clock.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/api/_jrv_RequestHandlerManager.h>

#include "CatalogueTableCases.h"
#include "FetchPage.h"
#include "DataConnectionCases.h"
#include "FirebirdCatalogue.h"
#include "FirebirdTestSupport.h"
#include "SqlTestEntity.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// Six hours apart (0.25 of a day), so an assertion on a stamp also shows which clock wrote it: a
// refresh date comes from the local time, CreatedAt and LastModifiedAt from UTC.
constexpr TDateTime FixedLocal = 46000.75;
constexpr TDateTime FixedUTC = 46000.5;

// Each test gets a fresh request over a Firebird database under its own Root, with both clocks
// frozen. The tests drive the generic add and update by class and then count rows in SQL, so what
// the handlers do on the side shows up in the tables.
class CatalogueHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        Source = test::InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        // A failed assertion here skips the test body, but TearDown still runs. The clock members
        // therefore start as nullptr and not uninitialised.
        ASSERT_TRUE(Source);
        Request = New<TActionRequest>();
        Request->SetAccessControl(std::make_unique<TAccessControl_None>());
        PreviousLocal = SetLocalTimeSource([] { return FixedLocal; });
        PreviousUTC = SetUTCTimeSource([] { return FixedUTC; });
    }
    // The clocks are process-wide, so they go back first for the tests that follow. The request is
    // dropped before the global config and the attachments are released, so no request of the test
    // is alive while those two run.
    void TearDown() override {
        SetLocalTimeSource(PreviousLocal);
        SetUTCTimeSource(PreviousUTC);
        Request.reset();
        FreeGlobalConfig();
        ReleaseFirebirdAttachments();
    }

    // Every second supplier is active: with a Count of 3 only "Supplier 1" is. Tests that expect
    // one history row per supplier thereby also show that inactive suppliers are seeded. The
    // assertion leaves only this helper, so a failed add lets the calling test go on.
    void AddSuppliers(int Count) {
        _CAT_SupplierList Suppliers(CAT_Supplier::StaticClass());
        for (int I = 0; I < Count; ++I) {
            TOwned<CAT_Supplier> S = New<CAT_Supplier>();
            S->Name = "Supplier " + std::to_string(I);
            S->HRID = S->Name;
            S->IsActive = I % 2;
            Suppliers.Add(std::move(S));
        }
        JRV_EditResultList Result;
        AddImplementation(CAT_Supplier::StaticClass(), *Request, Suppliers, Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
    }
    // Adds the record alone; the edit result of it.
    TOwned<JRV_EditResultList> Add(TOwned<CAT_Record> Record) {
        // Read before the record is moved into the list, because Record is empty afterwards.
        const TClass Class = Record->ClassType();
        _CAT_RecordList List(Class);
        List.Add(std::move(Record));
        TOwned<JRV_EditResultList> Result = New<JRV_EditResultList>();
        // Success is not asserted here: the callers use the same helper for adds that must fail.
        AddImplementation(Class, *Request, List, *Result);
        return Result;
    }
    int Count(const std::string& SQL) { return test::CountOf(*Source, SQL); }
    int HistoryRows() { return Count("select count(*) from CAT_MItemUpdateHistory"); }

    test::TTestRoot Root;
    TDataSource_Firebird* Source = nullptr;
    TOwned<TActionRequest> Request;
    TLocalTimeSource PreviousLocal = nullptr;
    TUTCTimeSource PreviousUTC = nullptr;
};

// An empty GUID is filled by the add; a given one is kept, which lets a test add the same item
// twice. The release hands the item over to a pointer of the base type that Add takes.
TOwned<CAT_Record> Item(const std::string& GUID = "") {
    TOwned<CAT_MItem> M = New<CAT_MItem>();
    M->GUID = GUID;
    M->SKU = "SKU-1";
    return TOwned<CAT_Record>(M.release());
}

TEST_F(CatalogueHandlers, NewItemGetsOneHistoryRowPerSupplierAYearBack) {
    AddSuppliers(3);
    TOwned<JRV_EditResultList> Result = Add(Item());
    ASSERT_TRUE(Result->Success) << Result->Message;
    // The item itself was moved into Add, so the GUID it was given is read from the edit result.
    const std::string GUID = Result->Results->GetItems(0)->GUID;
    EXPECT_EQ(Count("select count(*) from CAT_MItem"), 1);
    EXPECT_EQ(HistoryRows(), 3);
    // The join leaves out history rows whose supplier is not stored, so 3 here means that each row
    // names a real supplier as well as the new item.
    EXPECT_EQ(Count("select count(*) from CAT_MItemUpdateHistory H join CAT_Supplier S on S.GUID = H.SupplierGUID "
                    "where H.MItemGUID = '" +
                    GUID + "'"),
              3);

    _JRV_ObjectList Found(JRV_Object::StaticClass());
    TFetch Get;
    auto Connection = Source->CreateConnection();
    Get = Fetch(*Connection, "", CAT_MItemUpdateHistory::StaticClass(), 10, 0, Found);
    ASSERT_EQ(Found.Count(), 3);
    for (std::int32_t I = 0; I < Found.Count(); ++I) {
        auto* H = static_cast<CAT_MItemUpdateHistory*>(Found.GetItems(I));
        // 46000.75 less 365 gives 45635.75, a local time, while CreatedAt is 46000.5 in UTC. The
        // tolerance of 1e-6 of a day is about 0.09 seconds, room for the rounding of a stored
        // timestamp.
        EXPECT_NEAR(H->RefreshDate, FixedLocal - 365.0, 1e-6);
        EXPECT_NEAR(H->CreatedAt, FixedUTC, 1e-6);
        EXPECT_EQ(H->MItemGUID, GUID);
    }

    // The item's stamps: both times the UTC now.
    Found.Clear();
    Get = Fetch(*Connection, "", CAT_MItem::StaticClass(), 10, 0, Found);
    ASSERT_EQ(Found.Count(), 1);
    EXPECT_NEAR(Found.GetItems(0)->CreatedAt, FixedUTC, 1e-6);
    EXPECT_NEAR(Found.GetItems(0)->LastModifiedAt, FixedUTC, 1e-6);
}

// The first item is added while no supplier exists, so there is nothing to seed for. The suppliers
// then come in before the other records, so that the zero that follows is due to the record class
// and not to a lack of suppliers.
TEST_F(CatalogueHandlers, WithoutSuppliersOrForOtherRecordsNothingIsSeeded) {
    TOwned<JRV_EditResultList> Result = Add(Item());
    ASSERT_TRUE(Result->Success) << Result->Message;
    EXPECT_EQ(HistoryRows(), 0);

    AddSuppliers(2);
    TOwned<CAT_SItem> S = New<CAT_SItem>();
    ASSERT_TRUE(Add(std::move(S))->Success);
    ASSERT_TRUE(Add(New<CAT_MOrganization>())->Success);
    EXPECT_EQ(HistoryRows(), 0);

    // An update of an item seeds nothing and stamps the change.
    _CAT_MItemList Items(CAT_MItem::StaticClass());
    TOwned<CAT_MItem> Stored = New<CAT_MItem>();
    Stored->GUID = Result->Results->GetItems(0)->GUID;
    Stored->SKU = "SKU-2";
    Items.Add(std::move(Stored));
    JRV_EditResultList Updated;
    UpdateImplementation(CAT_MItem::StaticClass(), *Request, Items, Updated);
    ASSERT_TRUE(Updated.Success) << Updated.Message;
    // Read from the record in the list and not from the table: the update writes its stamp back
    // into the record it was given.
    EXPECT_NEAR(Items.GetItems(0)->LastModifiedAt, FixedUTC, 1e-6);
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(Count("select count(*) from CAT_MItem where SKU = 'SKU-2'"), 1);
}

TEST_F(CatalogueHandlers, FailedAddsSeedNothing) {
    AddSuppliers(2);
    const std::string GUID = test::TestGUID(7);
    ASSERT_TRUE(Add(Item(GUID))->Success);
    EXPECT_EQ(HistoryRows(), 2);

    // The second add meets the stored GUID and is refused. History stays at 2 rows, one per
    // supplier from the first add, so seeding depends on the item having been stored.
    TOwned<JRV_EditResultList> Again = Add(Item(GUID));
    EXPECT_FALSE(Again->Success);
    EXPECT_EQ(Count("select count(*) from CAT_MItem"), 1);
    EXPECT_EQ(HistoryRows(), 2);

    // JSON without the key GUID holds the nil text, which is no GUID; XML without the element
    // gives an empty one, which the add fills.
    TOwned<CAT_MItem> FromJSON = New<CAT_MItem>();
    ReadJSONObject(*JSON::Parse("{\"SKU\":\"J\"}"), FromJSON.get());
    TOwned<JRV_EditResultList> Invalid = Add(std::move(FromJSON));
    EXPECT_FALSE(Invalid->Success);
    ASSERT_EQ(Invalid->Results->Count(), 1);
    EXPECT_EQ(Invalid->Results->GetItems(0)->Message, "Invalid Manufactured Item GUID.");

    TOwned<CAT_MItem> FromXML = New<CAT_MItem>();
    TXMLElement X("MItem");
    X.AddChild("SKU", "X");
    FromXML->DeSerialize(X);
    EXPECT_TRUE(Add(std::move(FromXML))->Success);
    EXPECT_EQ(Count("select count(*) from CAT_MItem"), 2);
    // Two stored items times two suppliers; neither the repeated GUID nor the invalid one added
    // any.
    EXPECT_EQ(HistoryRows(), 4);
}

// Seeding is secondary to the add: when its table is gone the item is still stored and the result
// still reports success.
TEST_F(CatalogueHandlers, AMissingHistoryTableLeavesTheItemAdded) {
    AddSuppliers(1);
    test::Run(*Source, "drop table CAT_MItemUpdateHistory");
    TOwned<JRV_EditResultList> Result = Add(Item());
    EXPECT_TRUE(Result->Success) << Result->Message;
    EXPECT_EQ(Count("select count(*) from CAT_MItem"), 1);
}

// Seeding reads a single page of suppliers. With three more suppliers than a page holds, those
// three get no row for the new item.
TEST_F(CatalogueHandlers, OnlyTheFirstPageOfSuppliersIsSeeded) {
    AddSuppliers(cPageSize_GetImplementation + 3);
    ASSERT_TRUE(Add(Item())->Success);
    EXPECT_EQ(HistoryRows(), cPageSize_GetImplementation);
}

// The web methods of a record class call its handler and adapter without the registries; a
// class whose handler or adapter differed from the registered one would answer otherwise by name.
template <class Record>
void ExpectTypedRoadIsTheRegistered() {
    // The checks run from one fold expression, so without the class name in the trace a failure
    // would not tell which record it concerns.
    SCOPED_TRACE(std::string(Record::StaticClass()->Name));
    const JRV_ObjectRequestHandler& Handler = CAT_RequestHandlerOf<Record>();
    // Addresses are compared: a second instance of the same handler class would fail here too.
    EXPECT_EQ(&Handler, GetRequestHandlerManager().GetRequestHandlerByClass(Record::StaticClass()));
    EXPECT_EQ(Handler.GetAPIClass(), Record::StaticClass());
    EXPECT_EQ(Handler.Adapter(), GetAdapterManager().GetAdapterByClass(Record::StaticClass()));
}

template <class... Records>
void ExpectTypedRoadsAreTheRegistered() {
    (ExpectTypedRoadIsTheRegistered<Records>(), ...);
}

// Needs no database, only the registries, which have to be filled before the lookups. As a plain
// TEST it has no TearDown and frees the global config itself.
TEST(CatalogueRequestRoad, EveryTableRecordTakesTheRegisteredHandlerAndAdapter) {
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    ExpectTypedRoadsAreTheRegistered<CAT_MOrganization, CAT_MOrganizationSynonym, CAT_SOrganization, CAT_MItemCategory,
                                     CAT_MItem, CAT_SItemCategory, CAT_SItem, CAT_SItemHistory, CAT_SItemPricing,
                                     CAT_Supplier, CAT_SupplierOptions, CAT_MItemUpdateHistory>();
    // The record base has no table: its handler leaves the adapter to the registry.
    EXPECT_EQ(GetRequestHandlerManager().GetRequestHandlerByClass(CAT_Record::StaticClass())->Adapter(), nullptr);
    FreeGlobalConfig();
}

} // namespace
} // namespace ombrel
