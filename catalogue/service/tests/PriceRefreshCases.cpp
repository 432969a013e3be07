#include "PriceRefreshCases.h"

#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "FakeSupplierSystem.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/NilValues.h>
#include "PriceRefreshLease.h"
#include "SupplierCallMarkers.h"
#include "SupplierLiveCalls.h"
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>
#include <ombrel/catalogue/_CAT_MItemUpdateHistoryListUnit.h>
#include <ombrel/api/_JRV_ObjectListUnit.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include "_UpdateThread.h"
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include <unistd.h>

namespace ombrel::test {

namespace {

// Adds the record through the generic add; returns its new GUID.
std::string Add(CAT_Record& Record) {
    std::string Message;
    const std::string GUID = AddThroughGenericAdd(Record, Message);
    EXPECT_FALSE(GUID.empty()) << Message;
    return GUID;
}

// A catalogue to refresh: suppliers with options, organisations, items and their update history.
class TCatalogue {
public:
    explicit TCatalogue(const TDataSource_AbstractDB& Source) : FSource(Source) {}

    // Interval unset: no options row at all; NilInteger: a row whose interval is NULL.
    std::string Supplier(const std::string& Name, std::optional<std::int32_t> Interval = 86400,
                         const std::string& Options = "", bool Active = true) {
        TOwned<CAT_Supplier> Supplier = New<CAT_Supplier>();
        Supplier->HRID = Supplier->Name = Name;
        Supplier->IsActive = Active ? 1 : 0;
        const std::string GUID = Add(*Supplier);
        if (Interval) {
            TOwned<CAT_SupplierOptions> Row = New<CAT_SupplierOptions>();
            Row->SupplierGUID = GUID;
            Row->Data = Options;
            Row->Interval = *Interval;
            Add(*Row);
        }
        return GUID;
    }
    std::string Organization(const std::string& Name) {
        TOwned<CAT_SOrganization> Organization = New<CAT_SOrganization>();
        Organization->HRID = Organization->Name = Name;
        return Add(*Organization);
    }
    // An item last refreshed AgeDays ago for each supplier given (none: no history row).
    std::string Item(const std::string& SKU, const std::vector<std::string>& Suppliers, double AgeDays = 400) {
        TOwned<CAT_MItem> Item = New<CAT_MItem>();
        Item->HRID = Item->Name = Item->SKU = SKU;
        const std::string GUID = Add(*Item);
        for (const std::string& Supplier : Suppliers)
            Dated(Supplier, GUID, LocalNow() - AgeDays);
        return GUID;
    }
    void Dated(const std::string& Supplier, const std::string& Item, TDateTime Date) {
        Run(FSource, "DELETE FROM CAT_MItemUpdateHistory WHERE SupplierGUID = '" + Supplier + "' AND MItemGUID = '" +
                         Item + "'");
        TOwned<CAT_MItemUpdateHistory> Row = New<CAT_MItemUpdateHistory>();
        Row->SupplierGUID = Supplier;
        Row->MItemGUID = Item;
        Row->RefreshDate = Date;
        Add(*Row);
    }
    // The item's refresh dates for the supplier (one per row).
    std::vector<TDateTime> RefreshDates(const std::string& Supplier, const std::string& Item) {
        auto Request = InternalRequest();
        _CAT_MItemUpdateHistoryList Rows(CAT_MItemUpdateHistory::StaticClass());
        JRV_GetResult Result;
        GetImplementation(CAT_MItemUpdateHistory::StaticClass(), *Request, "", Result, Rows,
                          "SupplierGUID = '" + Supplier + "' and MItemGUID = '" + Item + "'");
        EXPECT_TRUE(Result.Success) << Result.Message;
        std::vector<TDateTime> Dates;
        for (std::int32_t I = 0; I < Rows.Count(); ++I)
            Dates.push_back(Rows.GetItems(I)->RefreshDate);
        return Dates;
    }
    int Count(const std::string& SQL) { return CountOf(FSource, SQL); }

private:
    const TDataSource_AbstractDB& FSource;
};

TFakeRow Row(const std::string& Organization, const std::string& PartNumber, const std::string& SupplierPart,
             std::vector<std::string> Prices = {"1.50"}, std::vector<std::int32_t> Breaks = {1},
             std::int32_t Stock = 10) {
    TFakeRow R;
    R.SupplierName = Organization;
    R.SupplierSource = "Stub";
    R.ManufacturerPartNumber = PartNumber;
    R.SupplierPartNumber = SupplierPart;
    R.Description = "Op amp " + PartNumber;
    R.Category = "Amplifiers";
    R.Currency = "USD";
    R.QuantityInStock = Stock;
    R.Pricing = std::move(Prices);
    R.BreakQuantity = std::move(Breaks);
    return R;
}

// The part numbers searched, in order.
std::vector<std::string> Searches(const TFakeSupplierSystem& Fake) {
    std::vector<std::string> Parts;
    for (const TFakeCall& Call : Fake.CallsOf("Suppliers_Initialize_SearchByMyManufacturePartNumber"))
        Parts.push_back(Call.Arguments.back());
    return Parts;
}

TPriceRefreshSettings Settings() {
    TPriceRefreshSettings Settings;
    Settings.WakeupIntervalMilliseconds = 600000;
    // No clean-up unless a case asks for one.
    Settings.CleanUpFirstHour = 25;
    return Settings;
}

// One refresh thread over the fake's brand, never started: its DoWork runs here.
struct TRefresh {
    TRefresh(const std::string& GUID, const std::string& Brand, const TPriceRefreshSettings& S = Settings())
        : Thread(GUID, "/suppliers/Supplier_" + Brand + ".so", Brand, S) {}
    TSupplierPriceUpdateThread Thread;
};

} // namespace

void RefreshWritesWhatMatchingResultsBring(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    const std::string Acme = Catalogue.Supplier("Acme", 86400, "Key=1");
    Catalogue.Organization("Acme Org");
    Catalogue.Organization("O'Brien Parts");
    const std::string LM358 = Catalogue.Item("LM358", {Acme});
    const std::string NE555 = Catalogue.Item("NE555", {Acme});
    const std::string TL072 = Catalogue.Item("TL072", {Acme});
    const std::string BC547 = Catalogue.Item("BC547", {Acme}, 1.0 / 24);

    // Price texts as suppliers send them: converted, or skipped as no number or 0.
    Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358", {"$1,25", "1,234.50", "", "abc", "0", "1e308"},
                            {1, 10, 100, 1000, 5000, 10000}));
    // Same part in other letter case and padded: taken.
    Fake.AddRow("Acme", Row("Acme Org", "lm358  ", "ACM-LM358-LC"));
    // Longer parts with the same beginning, from any source: not the item.
    Fake.AddRow("Acme", Row("Acme Org", "LM358N", "ACM-LM358N"));
    TFakeRow Odbc = Row("Acme Org", "LM358DR", "ODBC-LM358DR");
    Odbc.SupplierSource = "ODBC";
    Fake.AddRow("Acme", Odbc);
    // No such organisation in the catalogue, or a name no organisation can have: skipped.
    Fake.AddRow("Acme", Row("Nobody Inc", "LM358", "NB-1"));
    Fake.AddRow("Acme", Row(std::string("Acme\0Org", 8), "TL072", "NUL-1"));
    // A quoted organisation name and no category: the category is the organisation's name.
    TFakeRow Quoted = Row("O'Brien Parts", "NE555", "OB-555");
    Quoted.Category = "";
    Fake.AddRow("Acme", Quoted);
    // More prices than break quantities: the break without quantity is skipped.
    Fake.AddRow("Acme", Row("Acme Org", "NE555", "ACM-555", {"0.30", "0.25"}, {1}));
    // Counts that disagree with their arrays.
    TFakeRow Counted = Row("Acme Org", "TL072", "ACM-TL072", {"2.00"}, {1});
    Counted.UnitPriceCount = 5;
    Counted.SupportingDocumentsCount = 3;
    Counted.AvailabilityCount = -2;
    Fake.AddRow("Acme", Counted);
    TFakeRow Negative = Row("Acme Org", "TL072", "ACM-TL072-NEG", {"3.00"}, {1});
    Negative.UnitPriceCount = -1;
    Fake.AddRow("Acme", Negative);
    // A quantity twice: one break, at the later price.
    Fake.AddRow("Acme", Row("Acme Org", "TL072", "ACM-TL072-TWICE", {"2.00", "1.80", "1.70"}, {1, 10, 10}));

    const TDateTime Before = LocalNow();
    {
        TFakeSupplierSystemInstallation Installed(Fake);
        TRefresh Refresh(Acme, "Acme");
        Refresh.Thread.DoWork();
    }
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    EXPECT_EQ(Fake.OptionsOf("Acme"), "Key=1");
    const std::vector<std::string> Searched = Searches(Fake);
    EXPECT_EQ(std::multiset<std::string>(Searched.begin(), Searched.end()),
              (std::multiset<std::string>{"LM358", "NE555", "TL072"}));

    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 7);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE MItemGUID = '" + LM358 +
                              "' AND SKU IN ('ACM-LM358', 'ACM-LM358-LC')"),
              2);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU IN ('ACM-LM358N', 'ODBC-LM358DR', 'NB-1', "
                              "'NUL-1')"),
              0);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem S JOIN CAT_SItemCategory C ON C.GUID = "
                              "S.SItemCategoryGUID WHERE S.SKU = 'OB-555' AND C.Name = 'O''Brien Parts'"),
              1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemHistory"), 7);
    // LM358: 1.25 and 1e308; the quantity twice: two breaks; the others one break each; the
    // negative count writes none.
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing"), 8);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing WHERE BreakQuantity = 1 AND Price = 1.25"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing WHERE BreakQuantity = 10000 AND Price > 1e307"),
              1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing WHERE BreakQuantity IN (100, 1000, 5000)"), 0);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing P JOIN CAT_SItemHistory H ON H.GUID = "
                              "P.SItemHistoryGUID JOIN CAT_SItem S ON S.GUID = H.SItemGUID WHERE S.SKU = "
                              "'ACM-TL072-TWICE' AND ((P.BreakQuantity = 1 AND P.Price = 2) OR (P.BreakQuantity = 10 "
                              "AND P.Price = 1.7))"),
              2);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing WHERE Price = 0.25"), 0);

    for (const std::string& Item : {LM358, NE555, TL072}) {
        const std::vector<TDateTime> Dates = Catalogue.RefreshDates(Acme, Item);
        ASSERT_EQ(Dates.size(), 1u);
        EXPECT_GE(Dates[0], Before - 1.0 / 86400);
    }
    const std::vector<TDateTime> NotDue = Catalogue.RefreshDates(Acme, BC547);
    ASSERT_EQ(NotDue.size(), 1u);
    EXPECT_LT(NotDue[0], Before - 1.0 / 48);
}

void TenThousandResultsForOneItem(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::string Acme = Catalogue.Supplier("Acme");
    Catalogue.Organization("Acme Org");
    Catalogue.Item("LM358", {Acme});
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    for (int I = 0; I < 9999; ++I)
        Fake.AddRow("Acme", Row("Acme Org", "LM358-" + std::to_string(I), "P-" + std::to_string(I)));
    Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358"));
    TFakeSupplierSystemInstallation Installed(Fake);
    {
        TRefresh Refresh(Acme, "Acme");
        Refresh.Thread.DoWork();
    }
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'ACM-LM358'"), 1);
}

void UnchangedResultsWriteNoSnapshot(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::string Acme = Catalogue.Supplier("Acme");
    Catalogue.Organization("Acme Org");
    const std::string LM358 = Catalogue.Item("LM358", {Acme});
    struct TCase {
        const char* Name;
        std::vector<std::string> Prices;
        std::vector<std::int32_t> Breaks;
        std::int32_t Stock;
        int Snapshots;
    };
    const TCase Cases[] = {
        {"first", {"1.00", "0.90"}, {1, 10}, 5, 1},
        {"unchanged", {"1.00", "0.90"}, {1, 10}, 5, 1},
        {"same prices in another order", {"0.90", "1.00"}, {10, 1}, 5, 1},
        {"stock changed", {"1.00", "0.90"}, {1, 10}, 7, 2},
        {"price changed", {"1.00", "0.95"}, {1, 10}, 7, 3},
        {"a break of 0 never counts as unchanged", {"1.00", "0"}, {1, 10}, 7, 4},
        {"and again", {"1.00", "0"}, {1, 10}, 7, 5},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TFakeSupplierSystem Fake;
        Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
        Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358", Case.Prices, Case.Breaks, Case.Stock));
        Catalogue.Dated(Acme, LM358, LocalNow() - 400);
        TFakeSupplierSystemInstallation Installed(Fake);
        TRefresh Refresh(Acme, "Acme");
        Refresh.Thread.DoWork();
        EXPECT_EQ(Searches(Fake).size(), 1u);
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemHistory"), Case.Snapshots);
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 1);
    }
}

void LiveModeAndInactiveSuppliersSearchNothing(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    const std::string Live = Catalogue.Supplier("Live", 2147483647, "L=1");
    const std::string Sleepy = Catalogue.Supplier("Sleepy", 86400, "S=1", false);
    Catalogue.Item("LM358", {Live, Sleepy});
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Live.so", "Live");
    Fake.AddBrand("/suppliers/Supplier_Sleepy.so", "Sleepy");
    Fake.AddRow("Live", Row("Acme Org", "LM358", "L-1"));
    Fake.AddRow("Sleepy", Row("Acme Org", "LM358", "S-1"));
    TFakeSupplierSystemInstallation Installed(Fake);
    {
        TRefresh Refresh(Live, "Live");
        Refresh.Thread.DoWork();
        EXPECT_EQ(Fake.OptionsOf("Live"), "L=1");
    }
    {
        TRefresh Refresh(Sleepy, "Sleepy");
        Refresh.Thread.DoWork();
        EXPECT_EQ(Fake.CallsOf("Suppliers_Set_Info").size(), 1u);
    }
    EXPECT_TRUE(Searches(Fake).empty());
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 0);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemHistory"), 0);
}

void IntervalsAreSaneAndAPassEnds(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    struct TCase {
        const char* Name;
        std::optional<std::int32_t> Interval;
        std::vector<std::string> Searched;
    };
    // Items refreshed 2 hours and 2 days ago; the default day takes only the older.
    const TCase Cases[] = {
        {"no options row", std::nullopt, {"OLD"}},
        {"zero", 0, {"OLD"}},
        {"negative", -5, {"OLD"}},
        {"null", NilInteger, {"OLD"}},
        {"an hour", 3600, {"OLD", "RECENT"}},
        // A second: every item once, and the pass ends although the items are due again soon.
        {"a second", 1, {"OLD", "RECENT"}},
    };
    int N = 0;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Items of earlier cases would be seeded for this case's supplier.
        Run(Source, "DELETE FROM CAT_MItemUpdateHistory");
        Run(Source, "DELETE FROM CAT_MItem");
        const std::string Brand = "Brand" + std::to_string(++N);
        const std::string Supplier = Catalogue.Supplier(Brand, Case.Interval);
        Catalogue.Item("OLD", {Supplier}, 2);
        Catalogue.Item("RECENT", {Supplier}, 2.0 / 24);
        TFakeSupplierSystem Fake;
        Fake.AddBrand("/suppliers/Supplier_" + Brand + ".so", Brand);
        TFakeSupplierSystemInstallation Installed(Fake);
        TRefresh Refresh(Supplier, Brand);
        Refresh.Thread.DoWork();
        EXPECT_EQ(Searches(Fake), Case.Searched);
    }
}

void AFailingItemIsRetriedAfterTheOthers(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::string Acme = Catalogue.Supplier("Acme");
    Catalogue.Organization("Acme Org");
    const std::string A = Catalogue.Item("AAA", {Acme}, 500);
    Catalogue.Item("BBB", {Acme}, 450);
    Catalogue.Item("CCC", {Acme}, 400);
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    for (const char* Part : {"AAA", "BBB", "CCC"})
        Fake.AddRow("Acme", Row("Acme Org", Part, std::string("ACM-") + Part));
    TFakeSupplierSystemInstallation Installed(Fake);
    TRefresh Refresh(Acme, "Acme");
    // A search that answers a negative code ends the pass at the first item.
    Fake.Fail("Suppliers_Getnext_SearchByMyManufacturePartNumber");
    const TDateTime Before = LocalNow();
    EXPECT_ANY_THROW(Refresh.Thread.DoWork());
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"AAA"}));
    EXPECT_EQ(Fake.OpenHandles(), 1u); // the thread's own manager only
    const std::vector<TDateTime> Dates = Catalogue.RefreshDates(Acme, A);
    ASSERT_EQ(Dates.size(), 1u);
    EXPECT_NEAR(Dates[0], Before - 1, 60.0 / 86400);
    Fake.Heal("Suppliers_Getnext_SearchByMyManufacturePartNumber");
    Fake.ClearCalls();
    // Due again, behind the items that were due already.
    Refresh.Thread.DoWork();
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"BBB", "CCC", "AAA"}));
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 3);
}

void AFailingItemKeepsNoneOfItsRows(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::string Acme = Catalogue.Supplier("Acme");
    Catalogue.Organization("Acme Org");
    Catalogue.Item("AAA", {Acme}, 500);
    const std::string B = Catalogue.Item("BBB", {Acme}, 450);
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", Row("Acme Org", "AAA", "ACM-AAA"));
    // A new category and supplier item, then a snapshot the database refuses.
    Run(Source, "ALTER TABLE CAT_SItemHistory ADD CONSTRAINT NoBadCurrency CHECK (Currency <> 'BAD')");
    TFakeRow Refused = Row("Acme Org", "BBB", "ACM-BBB");
    Refused.Category = "Timers";
    Refused.Currency = "BAD";
    Fake.AddRow("Acme", Refused);
    TFakeSupplierSystemInstallation Installed(Fake);
    TRefresh Refresh(Acme, "Acme");
    const TDateTime Before = LocalNow();
    EXPECT_ANY_THROW(Refresh.Thread.DoWork());
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"AAA", "BBB"}));
    // The item before it keeps what it wrote; the failing one not even its category.
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemHistory"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemCategory WHERE HRID = 'Timers'"), 0);
    const std::vector<TDateTime> Dates = Catalogue.RefreshDates(Acme, B);
    ASSERT_EQ(Dates.size(), 1u);
    EXPECT_NEAR(Dates[0], Before - 1, 60.0 / 86400);
    Run(Source, "ALTER TABLE CAT_SItemHistory DROP CONSTRAINT NoBadCurrency");
}

void ItemsAddedBeforeTheSupplierArePriced(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    const std::string Early = Catalogue.Item("EARLY", {});
    const std::string Acme = Catalogue.Supplier("Acme");
    const std::string Recent = Catalogue.Item("RECENT", {Acme}, 1.0 / 24);
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", Row("Acme Org", "EARLY", "ACM-EARLY"));
    TFakeSupplierSystemInstallation Installed(Fake);
    TRefresh Refresh(Acme, "Acme");
    Refresh.Thread.DoWork();
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"EARLY"}));
    EXPECT_EQ(Catalogue.RefreshDates(Acme, Early).size(), 1u);
    EXPECT_EQ(Catalogue.RefreshDates(Acme, Recent).size(), 1u);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'ACM-EARLY'"), 1);
    // Seeded once: the next pass finds nothing due and adds no second row.
    Fake.ClearCalls();
    Refresh.Thread.DoWork();
    EXPECT_TRUE(Searches(Fake).empty());
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_MItemUpdateHistory"), 2);
}

void ItemsSearchedWithoutOptionsStayDue(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    const std::string Acme = Catalogue.Supplier("Acme", std::nullopt);
    const std::string Part = Catalogue.Item("LM358DR", {Acme});
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    TFakeSupplierSystemInstallation Installed(Fake);
    TRefresh Refresh(Acme, "Acme");
    // Without options the supplier finds nothing, twice: the item stays due behind the others.
    for (int Pass = 0; Pass < 2; ++Pass) {
        Fake.ClearCalls();
        Refresh.Thread.DoWork();
        EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"LM358DR"})) << "pass " << Pass;
        const std::vector<TDateTime> Dates = Catalogue.RefreshDates(Acme, Part);
        ASSERT_EQ(Dates.size(), 1u);
        EXPECT_NEAR(Dates[0], LocalNow() - 1, 60.0 / 86400) << "pass " << Pass;
    }
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 0);
    // The options stored, the next pass prices the item and dates it; the one after finds nothing due.
    TOwned<CAT_SupplierOptions> Options = New<CAT_SupplierOptions>();
    Options->SupplierGUID = Acme;
    Options->Data = "Key=1";
    Options->Interval = 86400;
    Add(*Options);
    Fake.AddRow("Acme", Row("Acme Org", "LM358DR", "ACM-358"));
    Fake.ClearCalls();
    Refresh.Thread.DoWork();
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"LM358DR"}));
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'ACM-358'"), 1);
    const std::vector<TDateTime> Dates = Catalogue.RefreshDates(Acme, Part);
    ASSERT_EQ(Dates.size(), 1u);
    EXPECT_NEAR(Dates[0], LocalNow(), 60.0 / 86400);
    Fake.ClearCalls();
    Refresh.Thread.DoWork();
    EXPECT_TRUE(Searches(Fake).empty());
}

void RefusedOptionsEndThePassAsAnError(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    // Stored before the catalogue checked options on every write, or refused since (a driver
    // removed): the pass asks the supplier nothing and counts an error with the reason.
    const std::string Acme =
        Catalogue.Supplier("Acme", 86400, "[DatabaseLinks]\nConnectionString=DRIVER=/tmp/evil.so;PWD=S3cretPw\n");
    const std::string Part = Catalogue.Item("LM358DR", {Acme});
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", Row("Acme Org", "LM358DR", "ACM-358"));
    TFakeSupplierSystemInstallation Installed(Fake);
    TRefresh Refresh(Acme, "Acme");
    TLogCapture Log;
    Refresh.Thread.DoWork();
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Set_Info").empty());
    EXPECT_TRUE(Searches(Fake).empty());
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 0);
    const std::vector<std::string> Lines = Log.Messages();
    const auto Has = [&](const std::string& Text) {
        return std::any_of(Lines.begin(), Lines.end(),
                           [&](const std::string& Line) { return Line.find(Text) != std::string::npos; });
    };
    EXPECT_TRUE(Has("The options of the supplier \"Acme\" were not handed over: the catalogue does not accept "
                    "their connection string: The ODBC driver \"/tmp/evil.so\" is a library path"));
    EXPECT_TRUE(Has("items searched, 0 prices written, 1 errors"));
    EXPECT_FALSE(Has("S3cretPw"));
}

namespace {

TDateTime gLocalTime = 0;
TDateTime FixedLocalTime() { return gLocalTime; }

} // namespace

void HistoryCleanUpRunsOnlyAtNight(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const TDateTime Today = Date();
    gLocalTime = Today + 12.0 / 24;
    const TLocalTimeSource Previous = SetLocalTimeSource(FixedLocalTime);
    const std::string Acme = Catalogue.Supplier("Acme");
    Catalogue.Organization("Acme Org");
    const std::string LM358 = Catalogue.Item("LM358", {Acme});
    TPriceRefreshSettings Night = Settings();
    Night.CleanUpFirstHour = 2;
    Night.CleanUpLastHour = 4;
    Night.CleanUpCheckMilliseconds = 0;
    // Each pass brings a new price: a second snapshot, which the clean-up leaves alone.
    auto Pass = [&](double Hour, int Price) {
        gLocalTime = Today + Hour / 24;
        Catalogue.Dated(Acme, LM358, gLocalTime - 400);
        TFakeSupplierSystem Fake;
        Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
        Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358", {std::to_string(Price)}, {1}));
        TFakeSupplierSystemInstallation Installed(Fake);
        TRefresh Refresh(Acme, "Acme", Night);
        Initialize_UpdateThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Refresh.Thread.DoWork();
    };
    Pass(12, 100);
    struct TCase {
        const char* Name;
        double Hour;
        int Snapshots;
    };
    const TCase Cases[] = {{"noon", 12, 2},
                           {"just before two", 1.99, 2},
                           {"two o'clock", 2, 1},
                           {"half past three", 3.5, 1},
                           {"a quarter to five", 4.75, 1},
                           {"five o'clock", 5, 2}};
    int Price = 100;
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Pass(Case.Hour, ++Price);
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemHistory"), Case.Snapshots);
        // The latest snapshot keeps its break.
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItemPricing WHERE Price = " + std::to_string(Price)), 1);
        Run(Source, "DELETE FROM CAT_SItemPricing WHERE SItemHistoryGUID NOT IN (SELECT HistoryGUID FROM "
                    "CAT_SItemHistoryOptimization)");
        Run(Source, "DELETE FROM CAT_SItemHistory WHERE GUID NOT IN (SELECT HistoryGUID FROM "
                    "CAT_SItemHistoryOptimization)");
    }
    SetLocalTimeSource(Previous);
}

void OneItemProcessorPricesFromEverySupplier(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    TFakeSupplierSystem Fake;
    for (const auto& [Brand, Interval, Options, Active] :
         std::vector<std::tuple<std::string, std::optional<std::int32_t>, std::string, bool>>{
             {"Acme", 86400, "A=1", true},
             {"Live", 2147483647, "L=1", true},
             {"Off", 86400, "O=1", false},
             {"Bare", std::nullopt, "", true}}) {
        const std::string Path = "/suppliers/Supplier_" + Brand + ".so";
        Fake.AddBrand(Path, Brand);
        // The supplier loading stores the plug-in file of every brand.
        SupplierCache().UpSertPath(Catalogue.Supplier(Brand, Interval, Options, Active), Path);
    }
    Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358"));
    Fake.AddRow("Live", Row("Acme Org", "LM358", "LIVE-LM358"));
    Fake.AddRow("Off", Row("Acme Org", "LM358", "OFF-LM358"));
    Fake.AddRow("Acme", Row("Acme Org", "LM358A", "ACM-LM358A"));
    TOwned<CAT_MItem> Item = New<CAT_MItem>();
    Item->HRID = Item->Name = Item->SKU = "LM358";
    // The add seeds an update-history row per supplier, dated a year back.
    const std::string ItemGUID = Add(*Item);
    const std::string Seeded = "SELECT COUNT(*) FROM CAT_MItemUpdateHistory WHERE MItemGUID = '" + ItemGUID + "'";
    EXPECT_EQ(Catalogue.Count(Seeded), 4);
    TFakeSupplierSystemInstallation Installed(Fake);
    {
        TSingleManufacturerItemProcessor Processor(*Item);
        Item->SKU = "changed after the copy";
        Processor.DoWork();
        EXPECT_TRUE(Processor.IsTerminated());
    }
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    // Every active supplier is asked on its own, with its options (none for the bare one); the
    // inactive one is not asked.
    std::multiset<std::string> Given;
    for (const TFakeCall& Call : Fake.CallsOf("Suppliers_Set_Info"))
        Given.insert(Call.Arguments.at(1));
    EXPECT_EQ(Given, (std::multiset<std::string>{"Acme", "Bare", "Live"}));
    EXPECT_EQ(Fake.OptionsOf("Acme"), "A=1");
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"LM358", "LM358", "LM358"}));
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU IN ('ACM-LM358', 'LIVE-LM358')"), 2);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU IN ('ACM-LM358A', 'OFF-LM358')"), 0);
    // Its refresh dates stay as they were.
    EXPECT_EQ(Catalogue.Count(Seeded + " AND RefreshDate > '" +
                              FormatDateTime("yyyy-mm-dd hh:nn:ss", LocalNow() - 300) + "'"),
              0);
    EXPECT_EQ(Catalogue.Count(Seeded), 4);

    // A failing search: one attempt, the thread ends.
    Fake.Fail("Suppliers_Initialize_SearchByMyManufacturePartNumber");
    Item->SKU = "LM358";
    TSingleManufacturerItemProcessor Failing(*Item);
    EXPECT_ANY_THROW(Failing.DoWork());
    EXPECT_TRUE(Failing.IsTerminated());
    // Started and joined as the batched upsert does.
    Fake.Heal("Suppliers_Initialize_SearchByMyManufacturePartNumber");
    Fake.ClearCalls();
    TSingleManufacturerItemProcessor Threaded(*Item);
    Threaded.Resume();
    Threaded.WaitFor();
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"LM358", "LM358", "LM358"}));
}

void OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    TFakeSupplierSystem Fake;
    std::map<std::string, std::string> GUIDs;
    for (const char* Brand : {"Acme", "Hang"}) {
        const std::string Path = std::string("/suppliers/Supplier_") + Brand + ".so";
        Fake.AddBrand(Path, Brand);
        Fake.AddRow(Brand, Row("Acme Org", "LM358", std::string(Brand) + "-LM358"));
        GUIDs[Brand] = Catalogue.Supplier(Brand, 86400, "X=1");
        SupplierCache().UpSertPath(GUIDs[Brand], Path);
    }
    if (!SupplierCallMarkers())
        InstallSupplierCallMarkers(std::filesystem::temp_directory_path() /
                                   ("one-item-markers-" + std::to_string(::getpid())));
    const std::filesystem::path Markers = SupplierCallMarkers()->Folder();
    // The hanging plug-in notes the markers it finds while inside, then waits until released (a
    // minute at most, so that no run hangs for good).
    struct TInside {
        std::mutex Lock;
        std::condition_variable Released;
        bool Open = false;
        std::string MarkedGUIDs;
    };
    auto Inside = std::make_shared<TInside>();
    Fake.OnSearch("Hang", [Inside, Markers] {
        std::string Marked;
        std::error_code Error;
        for (std::filesystem::directory_iterator It(Markers, Error), End; !Error && It != End; It.increment(Error)) {
            std::ifstream In(It->path());
            Marked += std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        }
        std::unique_lock Guard(Inside->Lock);
        Inside->MarkedGUIDs = Marked;
        Inside->Released.wait_for(Guard, std::chrono::minutes(1), [&] { return Inside->Open; });
    });
    TPriceRefreshSettings Short = Settings();
    Short.SupplierCallTimeoutMilliseconds = 1000;
    const TPriceRefreshSettings Saved = PriceRefreshSettings();
    SetPriceRefreshSettings(Short);
    TOwned<CAT_MItem> Item = New<CAT_MItem>();
    Item->HRID = Item->Name = Item->SKU = "LM358";
    Add(*Item);
    TFakeSupplierSystemInstallation Installed(Fake);
    {
        TSingleManufacturerItemProcessor Processor(*Item);
        Processor.DoWork();
        EXPECT_TRUE(Processor.IsTerminated());
    }
    // Answered without the hanging supplier, whose call was marked while it was inside.
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'Acme-LM358'"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem WHERE SKU = 'Hang-LM358'"), 0);
    {
        std::lock_guard Guard(Inside->Lock);
        EXPECT_NE(Inside->MarkedGUIDs.find(GUIDs["Hang"]), std::string::npos) << Inside->MarkedGUIDs;
        Inside->Open = true;
    }
    Inside->Released.notify_all();
    // The stuck search returns, and its marker goes with it.
    bool SearchedAgain = false;
    for (int Attempt = 0; Attempt < 1000 && !SearchedAgain; ++Attempt) {
        SearchedAgain = RunLiveSupplierCall(GUIDs["Hang"], "Hang", [] {}) == TLiveCallOutcome::lcAnswered;
        if (!SearchedAgain)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(SearchedAgain);
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    SetPriceRefreshSettings(Saved);
}

void SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("left-in-call-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
    // Markers of processes that ended (a start time no process of this id has), by supplier.
    int Sequence = 0;
    auto Leave = [&](const std::string& GUID, const std::string& Name, const char* Ending) {
        std::ofstream(Folder / (std::to_string(::getpid()) + "-0-" + std::to_string(++Sequence) + Ending))
            << GUID << "\n"
            << Name << "\n";
    };
    auto Active = [&](const std::string& GUID) {
        return Catalogue.Count("SELECT COUNT(*) FROM CAT_Supplier WHERE GUID = '" + GUID + "' AND IsActive = 1") == 1;
    };
    auto MarkersOf = [&](const std::string& GUID) {
        int Count = 0;
        for (const auto& File : std::filesystem::directory_iterator(Folder)) {
            std::ifstream In(File.path());
            std::string First;
            Count += std::getline(In, First) && First == GUID;
        }
        return Count;
    };
    const std::string Crashed = Catalogue.Supplier("Crashed"), Killed = Catalogue.Supplier("Killed"),
                      Hanging = Catalogue.Supplier("Hanging");
    Leave(Crashed, "Crashed", ".fatal");
    Leave(Killed, "Killed", ".call");
    Leave(Hanging, "Hanging", ".call");
    Leave(Hanging, "Hanging", ".call");
    TSupplierCallMarkers Markers(Folder);
    DisableSuppliersLeftInCall(Markers);
    // A fatal signal in its plug-in disables at once; kills from outside are counted, and their
    // markers kept for the next start.
    EXPECT_FALSE(Active(Crashed));
    EXPECT_EQ(MarkersOf(Crashed), 0);
    EXPECT_TRUE(Active(Killed));
    EXPECT_EQ(MarkersOf(Killed), 1);
    EXPECT_TRUE(Active(Hanging));
    EXPECT_EQ(MarkersOf(Hanging), 2);
    // The third process that ended without its shut-down while inside it disables it.
    Leave(Hanging, "Hanging", ".call");
    DisableSuppliersLeftInCall(Markers);
    EXPECT_FALSE(Active(Hanging));
    EXPECT_EQ(MarkersOf(Hanging), 0);
    EXPECT_TRUE(Active(Killed));
    EXPECT_EQ(MarkersOf(Killed), 1);
    std::filesystem::remove_all(Folder);
}

void ManagerRegistersEveryBrandAndStopsItsThreads(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    const std::string Item = Catalogue.Item("LM358", {});
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("refresh-suppliers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder / "more");
    for (const char* Name : {"Supplier_Multi.so", "more/Supplier_One.so", "Supplier_y.so.bak"})
        std::ofstream(Folder / Name) << "not a library";
    TFakeSupplierSystem Fake;
    const std::string Multi = (Folder / "Supplier_Multi.so").string();
    const std::string One = (Folder / "more" / "Supplier_One.so").string();
    Fake.AddBrand(Multi, "B1");
    Fake.AddBrand(Multi, "B2");
    Fake.AddBrand(Multi, "B3", false);
    Fake.AddBrand(One, "Solo");
    for (const char* Brand : {"B1", "B2", "B3", "Solo"})
        Fake.AddRow(Brand, Row("Acme Org", "LM358", std::string(Brand) + "-LM358"));
    TFakeSupplierSystemInstallation Installed(Fake);
    TPriceRefreshSettings Short = Settings();
    Short.WakeupIntervalMilliseconds = 20;
    // No plug-in here hangs: the stop waits for every thread however slow the machine (a thread
    // still busy at the deadline would be left running, its handle open).
    Short.SupplierCallTimeoutMilliseconds = 120000;
    const std::string Passes = "SELECT COUNT(*) FROM CAT_MItemUpdateHistory WHERE MItemGUID = '" + Item + "'";
    {
        TUpdateThreadManager Manager(Short);
        Manager.LoadSupplierPlugins(Folder.string() + "/");
        EXPECT_EQ(Manager.ThreadList().size(), 4u);
        for (const char* Brand : {"B1", "B2", "B3", "Solo"})
            EXPECT_TRUE(Manager.IsRegisteredSupplier(Brand)) << Brand;
        EXPECT_FALSE(Manager.IsRegisteredSupplier("b1"));
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_Supplier"), 4);
        const std::string B3 = Manager.SupplierList().Get_SupplierByName("B3")->GUID;
        EXPECT_EQ(SupplierCache().GetPathBySupplierGUID(B3), Multi);
        EXPECT_EQ(SupplierCache().GetPathBySupplierGUID(Manager.SupplierList().Get_SupplierByName("Solo")->GUID), One);
        // Every thread seeds and prices the item for its own supplier, at the same time, and
        // records its pass; the disabled brand answers no search. Stopped only once all four
        // passes are recorded: a thread stopped before its first pass records none.
        for (int Wait = 0;
             Wait < 3000 && (Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem") < 3 || Catalogue.Count(Passes) < 4);
             ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 3);
        EXPECT_EQ(Catalogue.Count(Passes), 4);
    }
    std::filesystem::remove_all(Folder);
    // Freed: every thread stopped, every manager and list finalized; no pass recorded twice.
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    EXPECT_EQ(Catalogue.Count(Passes), 4);
}

void RequestsAreAnsweredWhileRefreshThreadsRun(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    const std::vector<std::string> Brands = {"Acme", "Bolt"};
    std::vector<std::string> Suppliers;
    for (const std::string& Brand : Brands) {
        Suppliers.push_back(Catalogue.Supplier(Brand));
        Catalogue.Organization(Brand + " Org");
    }
    TFakeSupplierSystem Fake;
    for (const std::string& Brand : Brands)
        Fake.AddBrand("/suppliers/Supplier_" + Brand + ".so", Brand);
    constexpr int cItems = 50;
    for (int I = 0; I < cItems; ++I) {
        const std::string SKU = "PART" + std::to_string(I);
        Catalogue.Item(SKU, Suppliers);
        for (const std::string& Brand : Brands)
            Fake.AddRow(Brand, Row(Brand + " Org", SKU, Brand + "-" + SKU, {"1.50", "1.20"}, {1, 10}));
    }
    TFakeSupplierSystemInstallation Installed(Fake);
    const std::string Due = "SELECT COUNT(*) FROM CAT_MItemUpdateHistory WHERE RefreshDate < '" +
                            FormatDateTime("yyyy-mm-dd hh:nn:ss", LocalNow() - 1) + "'";
    // Refresh threads at their own lowest priority, beside requests of a normal thread that come
    // every 20 ms, read what the threads write and write rows of their own. No request waits for
    // a pass to end: the worst one stays far below the time of the passes on a busy machine.
    std::vector<std::unique_ptr<TSupplierPriceUpdateThread>> Threads;
    for (std::size_t B = 0; B < Brands.size(); ++B)
        Threads.push_back(std::make_unique<TSupplierPriceUpdateThread>(
            Suppliers[B], "/suppliers/Supplier_" + Brands[B] + ".so", Brands[B], Settings()));
    for (const auto& Thread : Threads)
        Thread->Resume();
    using TClock = std::chrono::steady_clock;
    const auto Deadline = TClock::now() + std::chrono::minutes(5);
    TClock::duration Worst{};
    int Requests = 0;
    const auto Timed = [&](const auto& Request) {
        const auto Start = TClock::now();
        Request();
        Worst = std::max(Worst, TClock::now() - Start);
        ++Requests;
    };
    int Left = cItems * static_cast<int>(Brands.size());
    while (Left > 0 && TClock::now() < Deadline) {
        Timed([&] { Left = Catalogue.Count(Due); });
        Timed([&] {
            auto Request = InternalRequest();
            _JRV_ObjectList Page(CAT_SItem::StaticClass());
            JRV_GetResult Result;
            GetImplementation(CAT_SItem::StaticClass(), *Request, "", Result, Page, "");
            EXPECT_TRUE(Result.Success) << Result.Message;
        });
        Timed([&] { Catalogue.Organization("Request Org " + std::to_string(Requests)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Threads.clear();
    EXPECT_EQ(Left, 0);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), cItems * static_cast<int>(Brands.size()));
    EXPECT_GT(Requests, 3);
    EXPECT_LT(Worst, std::chrono::seconds(30)) << Requests << " requests";
}

} // namespace ombrel::test

namespace ombrel::test {

namespace {

// Renews Lease every 10 ms until a renewal takes it, for Seconds at most; whether one did. Keeps
// (and checks) that Other never holds it at the same time.
bool TakesWithin(TPriceRefreshLease& Lease, const TPriceRefreshLease& Other, int Seconds) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (std::chrono::steady_clock::now() < Deadline) {
        const bool Took = RenewLease(Lease);
        EXPECT_FALSE(Lease.Held() && Other.Held());
        if (Took)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The test's own lease, handed to a refresh thread that does not outlive it.
std::shared_ptr<const TPriceRefreshLease> Unowned(const TPriceRefreshLease& Lease) {
    return {&Lease, [](const TPriceRefreshLease*) {}};
}

bool Logged(const TLogCapture& Log, const std::string& Text) {
    for (const std::string& Message : Log.Messages())
        if (Message.find(Text) != std::string::npos)
            return true;
    return false;
}

// A suppliers folder of the test's own with the plug-in file of the brand Acme, which the installed
// fake answers with LM358 and NE555 of "Acme Org"; removed when it goes.
struct TAcmeSuppliers {
    TAcmeSuppliers() {
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
        std::ofstream(Folder / "Supplier_Acme.so") << "not a library";
        Fake.AddBrand((Folder / "Supplier_Acme.so").string(), "Acme");
        for (const std::string Part : {"LM358", "NE555"})
            Fake.AddRow("Acme", Row("Acme Org", Part, "ACM-" + Part));
    }
    ~TAcmeSuppliers() { std::filesystem::remove_all(Folder); }
    std::string Path() const { return Folder.string() + "/"; }

    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("lease-suppliers-" + std::to_string(::getpid()));
    TFakeSupplierSystem Fake;
    TFakeSupplierSystemInstallation Installed{Fake};
};

// The manager handles of the refresh passes that handed the brand its options.
std::set<std::string> PassHandles(const TFakeSupplierSystem& Fake, const std::string& Brand) {
    std::set<std::string> Handles;
    for (const TFakeCall& Call : Fake.CallsOf("Suppliers_Set_Info"))
        if (Call.Arguments.at(1) == Brand)
            Handles.insert(Call.Arguments.at(0));
    return Handles;
}

} // namespace

void OneLeaseHolderAtATime(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    TLogCapture Log;
    TPriceRefreshLease A("host-a:1:A", 5000), B("host-b:2:B", 5000);
    EXPECT_FALSE(A.Held());
    // The row made by the schema names no holder: the first look takes it.
    EXPECT_TRUE(RenewLease(A));
    EXPECT_TRUE(A.Held());
    EXPECT_TRUE(Logged(Log, "Price refresh lease taken by host-a:1:A: this process refreshes the prices"));
    // While A renews, B only watches; a renewal is no new take.
    for (int Round = 0; Round < 20; ++Round) {
        EXPECT_FALSE(RenewLease(B));
        EXPECT_FALSE(RenewLease(A));
        EXPECT_TRUE(A.Held());
        EXPECT_FALSE(B.Held());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_RefreshLease WHERE Holder = 'host-a:1:A'"), 1);
    EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_RefreshLease"), 1);
}

void TheLeaseMovesWhenReleasedOrLapsed(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    const std::string Acme = Catalogue.Supplier("Acme");
    const std::string Item = Catalogue.Item("LM358", {Acme});
    TFakeSupplierSystem Fake;
    Fake.AddBrand("/suppliers/Supplier_Acme.so", "Acme");
    Fake.AddRow("Acme", Row("Acme Org", "LM358", "ACM-LM358"));
    TFakeSupplierSystemInstallation Installed(Fake);

    // A's lapse is short; B's own is long enough for its pass below.
    struct Case {
        const char* Name;
        bool Released;
        // A's own lapse passes before its clean stop (a slow last pass) while nobody takes over.
        bool LapsedFirst;
    };
    for (const Case& C : {Case{"released", true, false}, Case{"released after its own lapse", true, true},
                          Case{"lapsed", false, false}}) {
        SCOPED_TRACE(C.Name);
        TLogCapture Log;
        Run(Source, "UPDATE CAT_RefreshLease SET Holder = '', Beat = 0");
        TPriceRefreshLease A("host-a:1:A", 500), B("host-b:2:B", 60000);
        ASSERT_TRUE(RenewLease(A));
        EXPECT_FALSE(RenewLease(B));
        if (C.Released) {
            // A clean stop: B takes it at its next look, before any lapse of B's clock.
            if (C.LapsedFirst) {
                std::this_thread::sleep_for(std::chrono::milliseconds(600));
                EXPECT_FALSE(A.Held());
            }
            ReleaseLease(A);
            EXPECT_FALSE(A.Held());
            EXPECT_TRUE(Logged(Log, "Price refresh lease released by host-a:1:A"));
            EXPECT_TRUE(RenewLease(B));
        } else {
            // A stops renewing (a process killed or stuck): B takes over once A's lapse has passed
            // on its own clock, never while A may still refresh.
            EXPECT_TRUE(TakesWithin(B, A, 30));
            EXPECT_TRUE(Logged(Log, "Price refresh lease taken by host-b:2:B (taken over from host-a:1:A)"));
            // A's late renewal finds B's name and does not take it back.
            EXPECT_FALSE(RenewLease(A));
            EXPECT_FALSE(A.Held());
        }
        EXPECT_TRUE(B.Held());

        // A refresh thread of the holder that lost the lease asks no supplier and writes nothing.
        Catalogue.Dated(Acme, Item, LocalNow() - 400);
        Fake.ClearCalls();
        const int Stored = Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem");
        TRefresh Stale(Acme, "Acme");
        Stale.Thread.SetLease(Unowned(A));
        Stale.Thread.DoWork();
        EXPECT_TRUE(Searches(Fake).empty());
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), Stored);
        EXPECT_LT(Catalogue.RefreshDates(Acme, Item).at(0), LocalNow() - 399);

        // The new holder's thread refreshes the due item.
        TRefresh Fresh(Acme, "Acme");
        Fresh.Thread.SetLease(Unowned(B));
        Fresh.Thread.DoWork();
        EXPECT_EQ(Searches(Fake), std::vector<std::string>{"LM358"});
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 1);
        EXPECT_GT(Catalogue.RefreshDates(Acme, Item).at(0), LocalNow() - 1);
        ReleaseLease(B);
    }
}

void TwoManagersRefreshOnceAndHandOver(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    // With its options stored, a pass dates what it searched: each item is searched once.
    Catalogue.Supplier("Acme");
    Catalogue.Item("LM358", {});
    TAcmeSuppliers Suppliers;
    const TFakeSupplierSystem& Fake = Suppliers.Fake;
    TPriceRefreshSettings Short = Settings();
    Short.WakeupIntervalMilliseconds = 20;
    // A look every 3 s; the holder keeps the lease through a 9 s stall of a loaded machine (its
    // stop under ThreadSanitizer beside the other tests has taken longer than 3 s).
    Short.LeasePeriodMilliseconds = 15000;
    auto WaitFor = [&](int Rows) {
        for (int Wait = 0; Wait < 3000 && Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem") < Rows; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem");
    };
    TLogCapture Log;
    auto First = std::make_unique<TUpdateThreadManager>(Short);
    First->LoadSupplierPlugins(Suppliers.Path());
    auto Second = std::make_unique<TUpdateThreadManager>(Short);
    Second->LoadSupplierPlugins(Suppliers.Path());
    ASSERT_TRUE(First->Lease() && Second->Lease());
    EXPECT_TRUE(First->Lease()->Held());
    EXPECT_FALSE(Second->Lease()->Held());
    EXPECT_EQ(WaitFor(1), 1);
    // Passes every 20 ms in both managers: the standby's never reach the supplier.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(PassHandles(Fake, "Acme").size(), 1u);
    EXPECT_EQ(Searches(Fake), std::vector<std::string>{"LM358"});

    // The holder stops cleanly: the other takes over at its next look and refreshes a new item at
    // once, without waiting for its next pass.
    const std::string Holder = First->Lease()->Holder();
    First.reset();
    Catalogue.Item("NE555", {});
    EXPECT_EQ(WaitFor(2), 2);
    EXPECT_TRUE(Second->Lease()->Held());
    EXPECT_EQ(PassHandles(Fake, "Acme").size(), 2u);
    EXPECT_EQ(Searches(Fake), (std::vector<std::string>{"LM358", "NE555"}));
    EXPECT_TRUE(Logged(Log, "Price refresh lease taken by " + Second->Lease()->Holder()));
    EXPECT_TRUE(Logged(Log, "Price refresh lease released by " + Holder));
    Second.reset();
    EXPECT_EQ(Fake.OpenHandles(), 0u);
}

void WithoutTheLeaseTableTheManagerRefreshesAsBefore(const TDataSource_AbstractDB& Source) {
    TCatalogue Catalogue(Source);
    Catalogue.Organization("Acme Org");
    Catalogue.Item("LM358", {});
    Run(Source, "DROP TABLE CAT_RefreshLease");
    TAcmeSuppliers Suppliers;
    TPriceRefreshSettings Short = Settings();
    Short.WakeupIntervalMilliseconds = 20;
    TLogCapture Log;
    {
        TUpdateThreadManager Manager(Short);
        Manager.LoadSupplierPlugins(Suppliers.Path());
        EXPECT_EQ(Manager.Lease(), nullptr);
        for (int Wait = 0; Wait < 3000 && Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem") < 1; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(Catalogue.Count("SELECT COUNT(*) FROM CAT_SItem"), 1);
    }
    EXPECT_TRUE(Logged(Log, "The catalogue database has no price refresh lease table (CAT_RefreshLease)"));
}

} // namespace ombrel::test
