/*
 * Checks the catalogue's pricing, item detail and supplier look-ups on whichever database the
 * caller's Source opens. The cases fill the tables with plain inserts, and those that need live
 * offers install a fake supplier system and put the plug-in's path and options in the supplier
 * cache. They then compare the rows found, the calls the fake recorded and the handles it still
 * has open. The supplier cache is shared between cases, so some of them reset or restore it. The
 * inserts use fixed GUIDs, so each case that writes them needs tables without those rows.
 */
#include "PricingQueryCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include <ombrel/catalogue/_CatalogueDatabasePricing.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>

#include "DataConnectionCases.h"
#include "FakeSupplierSystem.h"

namespace ombrel::test {

namespace {

// The fake's brand and the supplier cache must both use this path, since the cache's path is what
// opens the plug-in; the recorded open call is compared with it.
constexpr const char* cLivePlugin = "/fake/Supplier_LiveParts.so";

// MySQL reserves the word when it stands alone.
std::string IntervalColumn(const TDataSource_AbstractDB& Source) {
    return Source.DatabaseKind() == TDatabaseKind::dkMySQL ? "`Interval`" : "Interval";
}

// Interval is SQL text: a number is stored as it stands, "NULL" stores a null interval, and an
// empty string writes no options row at all. For {SUP-A} the options row gets the GUID O{SUP-A}
// and the data opt-Stored-A. Values are joined into the statement unescaped, so they must not
// contain a single quote.
void AddSupplier(const TDataSource_AbstractDB& Source, const std::string& GUID, const std::string& Name, int Active,
                 const std::string& Interval) {
    Run(Source, "insert into CAT_Supplier (GUID, Name, IsActive) values ('" + GUID + "', '" + Name + "', " +
                    std::to_string(Active) + ")");
    if (!Interval.empty())
        Run(Source, "insert into CAT_SupplierOptions (GUID, SupplierGUID, Data, " + IntervalColumn(Source) +
                        ") values ('O" + GUID + "', '" + GUID + "', 'opt-" + Name + "', " + Interval + ")");
}

// Writes the chain from organization through category to item, parents first. Each item gets an
// organization and a category of its own, with GUIDs made from the item's: {S1} hangs under SC{S1}
// and SO{S1}. Two items of one supplier therefore have two organizations, and checks can work out
// the parent GUIDs from the item.
void AddSupplierItem(const TDataSource_AbstractDB& Source, const std::string& Supplier, const std::string& SItem,
                     const std::string& MItem) {
    Run(Source, "insert into CAT_SOrganization (GUID, SupplierGUID, Name) values ('SO" + SItem + "', '" + Supplier +
                    "', 'Org " + Supplier + "')");
    Run(Source, "insert into CAT_SItemCategory (GUID, Name, Description, SOrganizationGUID) values ('SC" + SItem +
                    "', 'Cat " + SItem + "', 'Cat desc', 'SO" + SItem + "')");
    Run(Source, "insert into CAT_SItem (GUID, SKU, Description, URL, MItemGUID, SItemCategoryGUID) values ('" + SItem +
                    "', 'SKU-" + SItem + "', 'Desc " + SItem + "', 'http://127.0.0.1/" + SItem + "', '" + MItem +
                    "', 'SC" + SItem + "')");
}

// Prices are passed as text so that they reach the statement digit for digit. An empty Breaks
// leaves a snapshot without prices.
void AddSnapshot(const TDataSource_AbstractDB& Source, const std::string& SItem, const std::string& History,
                 int Quantity, const std::vector<std::pair<int, std::string>>& Breaks) {
    Run(Source, "insert into CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity, Currency) "
                "values ('" +
                    SItem + "', '" + History + "', " + std::to_string(Quantity) + ", 'USD')");
    // Numbers the pricing rows in the order given, not by break: for {H1} the break of 10 becomes
    // P{H1}1 and the break of 1 becomes P{H1}2. Inside the loop Quantity is the break and hides
    // the stock parameter.
    int N = 0;
    for (const auto& [Quantity, Price] : Breaks)
        Run(Source, "insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) values ('P" + History +
                        std::to_string(++N) + "', '" + History + "', " + std::to_string(Quantity) + ", " + Price + ")");
}

// Five manufactured items of one maker: M1 with a stored snapshot of two breaks at supplier A,
// M2 with a supplier item of supplier N (null interval) without snapshot, M3 offered only live,
// M4 offered by nobody, M5 only by an inactive supplier. Supplier L is live; supplier L2 is live
// but its plug-in was never loaded.
void Seed(const TDataSource_AbstractDB& Source) {
    AddSupplier(Source, "{SUP-A}", "Stored-A", 1, "86400");
    AddSupplier(Source, "{SUP-N}", "Stored-N", 1, "NULL");
    // 2147483647 is the interval that marks a supplier as live, the value of cLiveModeInterval.
    AddSupplier(Source, "{SUP-L}", "Live-Parts", 1, "2147483647");
    AddSupplier(Source, "{SUP-L2}", "Live-Unloaded", 1, "2147483647");
    AddSupplier(Source, "{SUP-X}", "Inactive-X", 0, "86400");
    Run(Source, "insert into CAT_MOrganization (GUID, Name) values ('{MO1}', 'Maker Corp')");
    Run(Source,
        "insert into CAT_MItemCategory (GUID, Name, Description, OrganizationGUID) values ('{MC1}', 'Regulators', "
        "'Linear', '{MO1}')");
    const std::pair<const char*, const char*> Items[] = {
        {"{M1}", "LM317T"}, {"{M2}", "NE555"}, {"{M3}", "LM7805"}, {"{M4}", "BC547"}, {"{M5}", "TL072"}};
    for (const auto& [GUID, SKU] : Items)
        Run(Source, std::string("insert into CAT_MItem (GUID, Name, SKU, Description, MItemCategoryGUID) values ('") +
                        GUID + "', 'Item " + SKU + "', '" + SKU + "', 'About " + SKU + "', '{MC1}')");
    AddSupplierItem(Source, "{SUP-A}", "{S1}", "{M1}");
    AddSnapshot(Source, "{S1}", "{H1}", 50, {{10, "1.25"}, {1, "1.5"}});
    AddSupplierItem(Source, "{SUP-N}", "{S2}", "{M2}");
    AddSupplierItem(Source, "{SUP-X}", "{S5}", "{M5}");
    // Gives the inactive supplier a complete, priced offer, so that only the check for active
    // suppliers can keep {M5} out of the pricing rows.
    AddSnapshot(Source, "{S5}", "{H5}", 9, {{1, "9.5"}});
}

TFakeRow LiveRow(const std::string& PartNumber) {
    TFakeRow Row;
    Row.SupplierName = "Live-Parts";
    Row.SupplierPartNumber = "LP-" + PartNumber;
    Row.ManufacturerName = "Maker Live";
    Row.ManufacturerPartNumber = PartNumber;
    Row.Description = "Live " + PartNumber;
    Row.Category = "Live regulators";
    Row.ProductPhotoURL = "http://127.0.0.1/live.png";
    Row.Currency = "EUR";
    Row.QuantityInStock = 77;
    // Prices and breaks pair up by index. The empty price at 5 and the zero at 50 must give no
    // row, and "$0,75" must be read as 0.75, which leaves the breaks 1, 10 and 100.
    Row.Pricing = {"0.90", "", "$0,75", "0", "0.5"};
    Row.BreakQuantity = {1, 5, 10, 50, 100};
    // Shorter than the price list on purpose: breaks at index 0 to 2 have a quantity of their own,
    // and those after it fall back to QuantityInStock, 77.
    Row.AvailabilityQuantity = {11, 22, 33};
    return Row;
}

// The fake's live brand with an exact match, a padded match in other case, and a longer part.
void SetUpLiveSupplier(TFakeSupplierSystem& Fake) {
    Fake.AddBrand(cLivePlugin, "Live-Parts");
    Fake.AddBrand("/fake/Supplier_LiveUnloaded.so", "Live-Unloaded");
    Fake.AddRow("Live-Parts", LiveRow("LM7805"));
    TFakeRow Padded = LiveRow("lm7805   ");
    Padded.Pricing = {"2.00"};
    // A break that LiveRow does not use, so this offer's row stays apart from the other's when the
    // test collects rows by break.
    Padded.BreakQuantity = {1000};
    Padded.AvailabilityQuantity = {};
    Fake.AddRow("Live-Parts", Padded);
    Fake.AddRow("Live-Parts", LiveRow("LM7805A"));
    // The fake would answer for this brand too, but no path is cached for {SUP-L2}, so a row from
    // it would show that an unloaded plug-in was searched.
    Fake.AddRow("Live-Unloaded", LiveRow("LM7805"));
    SupplierCache().UpSertPath("{SUP-L}", cLivePlugin);
    TOwned<CAT_SupplierOptions> Options = New<CAT_SupplierOptions>();
    Options->SupplierGUID = "{SUP-L}";
    Options->Data = "opt-Live-Parts";
    Options->Interval = cLiveModeInterval;
    SupplierCache().UpSertOptions(*Options);
}

// The list belongs to the returned TOwned. Writing *GUIDs(...) inside a call is fine because the
// temporary lives until that full expression ends; a reference kept beyond it would dangle.
TOwned<_StringList> GUIDs(std::initializer_list<const char*> Items) {
    TOwned<_StringList> List = New<_StringList>();
    for (const char* Item : Items)
        List->Add(Item);
    return List;
}

// Keeps the order of Details and returns pointers into it, so the result must not be used after
// Details is changed or gone.
std::vector<const CAT_PricingDetail*> RowsOf(const _CAT_PricingDetailList& Details, const std::string& MItem) {
    std::vector<const CAT_PricingDetail*> Rows;
    for (std::int32_t i = 0; i < Details.Count(); ++i)
        if (Details.GetItems(i)->MItem_GUID == MItem)
            Rows.push_back(Details.GetItems(i));
    return Rows;
}

} // namespace

// Asks for all five items in one call and expects seven rows: two breaks for {M1}, one row without
// a price for {M2}, four live rows for {M3}, and none for {M4} and {M5}.
void PricingDetailsJoinStoredAndLiveOffers(const TDataSource_AbstractDB& Source) {
    Seed(Source);
    TFakeSupplierSystem Fake;
    SetUpLiveSupplier(Fake);
    // Declared after Fake, so it is destroyed first and the fake outlives its installation.
    TFakeSupplierSystemInstallation Installed(Fake);
    auto Connection = Source.CreateDBConnection();

    _CAT_PricingDetailList Details(CAT_PricingDetail::StaticClass());
    FindPricingDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M1}", "{M2}", "{M3}", "{M4}", "{M5}"}), Details);

    // The stored rows first, by supplier name, then by break quantity (added the other way round).
    ASSERT_GE(Details.Count(), 3);
    EXPECT_EQ(Details.GetItems(0)->SItemSupplierName, "Stored-A");
    EXPECT_EQ(Details.GetItems(1)->SItemSupplierName, "Stored-A");
    EXPECT_EQ(Details.GetItems(2)->SItemSupplierName, "Stored-N");
    // Stored: two breaks of M1's snapshot, served by the database.
    const auto M1 = RowsOf(Details, "{M1}");
    ASSERT_EQ(M1.size(), 2u);
    EXPECT_EQ(M1[0]->SItemPricing_BreakQuantity, 1);
    EXPECT_EQ(M1[1]->SItemPricing_BreakQuantity, 10);
    EXPECT_DOUBLE_EQ(M1[0]->SItemPricing_Price, 1.5);
    EXPECT_DOUBLE_EQ(M1[1]->SItemPricing_Price, 1.25);
    EXPECT_EQ(M1[0]->MItem_SKU, "LM317T");
    EXPECT_EQ(M1[0]->MOrganization_Name, "Maker Corp");
    EXPECT_EQ(M1[0]->MItemCategory_Name, "Regulators");
    EXPECT_EQ(M1[0]->SItem_GUID, "{S1}");
    EXPECT_EQ(M1[0]->SItem_SKU, "SKU-{S1}");
    EXPECT_EQ(M1[0]->SItemHistory_GUID, "{H1}");
    EXPECT_EQ(M1[0]->SItemHistory_AvailableQuantity, 50);
    EXPECT_EQ(M1[0]->SItemHistory_Currency, "USD");
    EXPECT_EQ(M1[0]->SItemSupplierGUID, "{SUP-A}");
    EXPECT_EQ(M1[0]->SItemSupplierName, "Stored-A");
    EXPECT_EQ(M1[0]->SOrganization_GUID, "SO{S1}");
    // AddSnapshot names no creation time, so this shows that the row still carries one.
    EXPECT_GT(M1[0]->SItemHistory_CreatedAt, 40000.0);

    // A supplier item without snapshot: one row with empty snapshot and price fields; a null
    // interval counts as not live.
    const auto M2 = RowsOf(Details, "{M2}");
    ASSERT_EQ(M2.size(), 1u);
    EXPECT_EQ(M2[0]->SItem_GUID, "{S2}");
    EXPECT_EQ(M2[0]->SItemHistory_GUID, "");
    EXPECT_EQ(M2[0]->SItemPricing_GUID, "");
    EXPECT_EQ(M2[0]->SItemPricing_BreakQuantity, 0);
    EXPECT_EQ(M2[0]->SItemPricing_Price, 0);
    EXPECT_EQ(M2[0]->SItemSupplierName, "Stored-N");

    // Live only: the exact and the padded match, never the longer part; the breaks with a price.
    const auto M3 = RowsOf(Details, "{M3}");
    // Three priced breaks from the exact match and one from the padded match.
    ASSERT_EQ(M3.size(), 4u);
    std::map<std::string, int> RowsPerOffer;
    for (const CAT_PricingDetail* D : M3) {
        // A GUID in braces has 38 characters: 32 hexadecimal digits, 4 hyphens and 2 braces. A
        // live offer has no stored supplier item whose GUID it could take.
        EXPECT_EQ(D->SItem_GUID.size(), 38u);
        EXPECT_EQ(D->SItem_GUID.front(), '{');
        EXPECT_EQ(D->SItem_GUID.back(), '}');
        // The rows of one offer share a GUID, so counting by GUID tells the two offers apart.
        ++RowsPerOffer[D->SItem_GUID];
        EXPECT_NE(D->MItem_SKU, "LM7805A");
        EXPECT_EQ(D->SOrganization_GUID, "{SUP-L}");
        EXPECT_EQ(D->SItemSupplierGUID, "{SUP-L}");
        EXPECT_EQ(D->SItemSupplierName, "Live-Parts");
        EXPECT_EQ(D->SOrganization_Name, "Live-Parts");
        // The item name is the manufacturer's name from the live row, while the maker and category
        // GUIDs below are those of the catalogue's own {M3}.
        EXPECT_EQ(D->MItem_Name, "Maker Live");
        EXPECT_EQ(D->MOrganization_GUID, "{MO1}");
        EXPECT_EQ(D->MItemCategory_GUID, "{MC1}");
        EXPECT_EQ(D->SItemCategory_Name, "Live regulators");
        EXPECT_EQ(D->SItemCategory_GUID, "");
        EXPECT_EQ(D->SItemHistory_GUID, "");
        EXPECT_EQ(D->SItemHistory_Currency, "EUR");
        EXPECT_GT(D->SItem_PricingLastCheckedAt, 40000.0);
    }
    ASSERT_EQ(RowsPerOffer.size(), 2u);
    std::vector<int> Counts;
    for (const auto& [GUID, Count] : RowsPerOffer)
        Counts.push_back(Count);
    // The GUIDs differ from run to run and the map is ordered by them, so the counts are sorted
    // before they are compared.
    std::sort(Counts.begin(), Counts.end());
    EXPECT_EQ(Counts, (std::vector<int>{1, 3}));
    std::map<int, std::pair<double, int>> Breaks;
    for (const CAT_PricingDetail* D : M3)
        Breaks[D->SItemPricing_BreakQuantity] = {D->SItemPricing_Price, D->SItemHistory_AvailableQuantity};
    // Each entry is break, price and quantity. Break 10 is at index 2 and takes 33; break 100 is
    // at index 4, past the three quantities, and takes the stock of 77, as does break 1000, whose
    // row has no quantities.
    EXPECT_EQ(Breaks, (std::map<int, std::pair<double, int>>{
                          {1, {0.9, 11}}, {10, {0.75, 33}}, {100, {0.5, 77}}, {1000, {2.0, 77}}}));

    EXPECT_TRUE(RowsOf(Details, "{M4}").empty());
    EXPECT_TRUE(RowsOf(Details, "{M5}").empty());
    EXPECT_EQ(Details.Count(), 7);

    // One manager on the loaded live plug-in with its options; every handle freed.
    const auto Opened = Fake.CallsOf("Suppliers_Initialize_Single");
    // Two active suppliers are live, but only the one with a cached path is opened.
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0].Arguments, (std::vector<std::string>{cLivePlugin, "Live-Parts"}));
    EXPECT_EQ(Fake.OptionsOf("Live-Parts"), "opt-Live-Parts");
    // One search for each GUID asked for, including the items that already have stored offers.
    EXPECT_EQ(Fake.CallsOf("Suppliers_Initialize_SearchByMyManufacturePartNumber").size(), 5u);
    EXPECT_EQ(Fake.OpenHandles(), 0u);
}

void ItemDetailsAndSupplierLookUps(const TDataSource_AbstractDB& Source) {
    Seed(Source);
    auto Connection = Source.CreateDBConnection();
    _CAT_MItemDetailList MItems(CAT_MItemDetail::StaticClass());
    // {M4} has no supplier and is still found; {M9} does not exist and is passed over without an
    // error, so two rows remain.
    FindMItemDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M1}", "{M4}", "{M9}"}), MItems);
    ASSERT_EQ(MItems.Count(), 2);
    for (std::int32_t i = 0; i < MItems.Count(); ++i) {
        EXPECT_EQ(MItems.GetItems(i)->MOrganization_Name, "Maker Corp");
        EXPECT_EQ(MItems.GetItems(i)->MItemCategory_GUID, "{MC1}");
    }

    _CAT_SItemDetailList SItems(CAT_SItemDetail::StaticClass());
    FindSItemDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M1}", "{M2}", "{M3}", "{M5}"}), SItems);
    std::vector<std::string> Found;
    for (std::int32_t i = 0; i < SItems.Count(); ++i) {
        const CAT_SItemDetail& D = *SItems.GetItems(i);
        Found.push_back(D.SItem_GUID);
        EXPECT_EQ(D.SItemCategory_GUID, "SC" + D.SItem_GUID);
        EXPECT_EQ(D.SOrganization_GUID, "SO" + D.SItem_GUID);
        EXPECT_EQ(D.SItemCategory_Description, "Cat desc");
    }
    std::sort(Found.begin(), Found.end());
    // Unlike the pricing rows, the supplier item details include {S5} of the inactive supplier.
    // {M3} adds nothing, since it has no stored supplier item.
    EXPECT_EQ(Found, (std::vector<std::string>{"{S1}", "{S2}", "{S5}"}));

    std::vector<std::string> Stored, Live;
    GetSuppliers(*Connection, false, Stored);
    GetSuppliers(*Connection, true, Live);
    std::sort(Stored.begin(), Stored.end());
    std::sort(Live.begin(), Live.end());
    // The null interval puts {SUP-N} among the stored suppliers, and the inactive {SUP-X} is in
    // neither list.
    EXPECT_EQ(Stored, (std::vector<std::string>{"{SUP-A}", "{SUP-N}"}));
    // In byte order '2' comes before '}', so {SUP-L2} sorts ahead of {SUP-L}.
    EXPECT_EQ(Live, (std::vector<std::string>{"{SUP-L2}", "{SUP-L}"}));

    EXPECT_EQ(FindSupplierNameByGuid(*Connection, "{SUP-L}"), "Live-Parts");
    // The name look-up ignores the active flag but, as the next check shows, not letter case. Text
    // with quotes is compared as a value and matches no supplier.
    EXPECT_EQ(FindSupplierNameByGuid(*Connection, "{SUP-X}"), "Inactive-X");
    EXPECT_EQ(FindSupplierNameByGuid(*Connection, "{sup-l}"), "");
    EXPECT_EQ(FindSupplierNameByGuid(*Connection, "' OR '1'='1"), "");
    EXPECT_EQ(FindSupplierNameByGuid(*Connection, ""), "");
}

// Lets the database sort the rows with its own ORDER BY and expects the look-up to return the same
// sequence, so no order is written down here that would hold for one collation only.
void StoredRowsComeInTheDatabaseOrder(const TDataSource_AbstractDB& Source) {
    Run(Source, "insert into CAT_MOrganization (GUID, Name) values ('{MO1}', 'Maker Corp')");
    Run(Source, "insert into CAT_MItemCategory (GUID, Name, OrganizationGUID) values ('{MC1}', 'Parts', '{MO1}')");
    Run(Source, "insert into CAT_MItem (GUID, Name, SKU, MItemCategoryGUID) values ('{M1}', 'Item', 'PN', '{MC1}')");
    // Supplier names and SKUs that letter case, trailing blanks, punctuation, characters beyond
    // ASCII, empty texts and nulls put in order; the breaks of one snapshot added out of order.
    // Every row's (name, SKU, break) differs under both databases' collations, so the order is
    // one.
    struct TOffer {
        // A null Name or SKU stands for an SQL null, which is kept apart from an empty text.
        const char *Supplier, *Name, *SItem, *SKU;
        std::vector<std::pair<int, std::string>> Breaks;
    };
    const TOffer Offers[] = {
        {"{O1}", "b", "{S1a}", nullptr, {}},
        {"{O1}", "b", "{S1b}", "", {{5, "1"}}},
        {"{O1}", "b", "{S1c}", "q", {{10, "1"}, {2, "2"}, {1, "3"}}},
        {"{O2}", "B", "{S2}", "m", {{1, "1"}}},
        {"{O3}", "a", "{S3}", "y", {}},
        {"{O4}", "a ", "{S4}", "x", {}},
        {"{O5}", "a!", "{S5}", "k", {}},
        {"{O6}", "\xC3\xA9", "{S6}", "k", {}},
        {"{O7}", "\xE2\x82\xAC", "{S7}", "k", {}},
        {"{O8}", "", "{S8}", "k", {}},
        {"{O9}", nullptr, "{S9}", "k", {}},
    };
    for (const TOffer& O : Offers) {
        // {O1} has three offers but may be inserted only once, so the supplier is added at its
        // first offer.
        if (CountOf(Source, std::string("select count(*) from CAT_Supplier where GUID = '") + O.Supplier + "'") == 0)
            AddSupplier(Source, O.Supplier, O.Name == nullptr ? "" : O.Name, 1, "86400");
        AddSupplierItem(Source, O.Supplier, O.SItem, "{M1}");
        // Replaces the SKU that AddSupplierItem made from the item's GUID, and is the only way
        // here to store a null one.
        Run(Source, std::string("update CAT_SItem set SKU = ") +
                        (O.SKU == nullptr ? "NULL" : "'" + std::string(O.SKU) + "'") + " where GUID = '" + O.SItem +
                        "'");
        // An offer without breaks gets no snapshot, so it must appear as one row with an empty
        // pricing GUID.
        if (!O.Breaks.empty())
            AddSnapshot(Source, O.SItem, std::string("H") + O.SItem, 1, O.Breaks);
    }
    // AddSupplier always quotes the name, so {O9} was stored with an empty one. Without this
    // update it would tie with {O8}, which has the same SKU and no break, and the order of the two
    // would be open.
    Run(Source, "update CAT_Supplier set Name = NULL where GUID = '{O9}'");

    // The database's own order of the same rows.
    auto Connection = Source.CreateDBConnection();
    std::vector<std::string> Expected;
    {
        // The left joins keep items without a snapshot. The enclosing block destroys the record
        // set before the same connection runs the look-up.
        std::unique_ptr<TAnyDBRecordset> R = Connection->GetRecordSet(
            "SELECT S.GUID AS SItemGUID, P.GUID AS PricingGUID FROM CAT_SItem S "
            "JOIN CAT_SItemCategory C ON C.GUID = S.SItemCategoryGUID "
            "JOIN CAT_SOrganization O ON O.GUID = C.SOrganizationGUID JOIN CAT_Supplier U ON U.GUID = O.SupplierGUID "
            "LEFT JOIN CAT_SItemHistoryOptimization H ON H.SItemGUID = S.GUID "
            "LEFT JOIN CAT_SItemPricing P ON P.SItemHistoryGUID = H.HistoryGUID "
            "ORDER BY U.Name, S.SKU, P.BreakQuantity");
        R->Open();
        for (; !R->EOF_(); R->Next())
            Expected.push_back(R->FieldByName("SItemGUID").GetProperty_AsString() + " " +
                               R->FieldByName("PricingGUID").GetProperty_AsString());
    }
    // {S1c} gives three rows, one for each break, and the other ten items give one each.
    ASSERT_EQ(Expected.size(), 13u);

    _CAT_PricingDetailList Details(CAT_PricingDetail::StaticClass());
    FindPricingDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M1}"}), Details);
    std::vector<std::string> Found;
    // The item alone would not show the order of the three breaks of {S1c}, so the pricing GUID is
    // part of the compared text.
    for (std::int32_t i = 0; i < Details.Count(); ++i)
        Found.push_back(Details.GetItems(i)->SItem_GUID + " " + Details.GetItems(i)->SItemPricing_GUID);
    EXPECT_EQ(Found, Expected);
}

void GUIDListsAreBoundAndBounded(const TDataSource_AbstractDB& Source) {
    Seed(Source);
    TFakeSupplierSystem Fake;
    TFakeSupplierSystemInstallation Installed(Fake);
    auto Connection = Source.CreateDBConnection();

    // Empty lists run nothing and add nothing.
    _CAT_PricingDetailList Pricing(CAT_PricingDetail::StaticClass());
    _CAT_SItemDetailList SItems(CAT_SItemDetail::StaticClass());
    _CAT_MItemDetailList MItems(CAT_MItemDetail::StaticClass());
    const _StringList Empty;
    FindPricingDetails_For_MItemGUIDs(*Connection, Empty, Pricing);
    FindSItemDetails_For_MItemGUIDs(*Connection, Empty, SItems);
    FindMItemDetails_For_MItemGUIDs(*Connection, Empty, MItems);
    EXPECT_EQ(Pricing.Count() + SItems.Count() + MItems.Count(), 0);

    // Quotes, other letter case and unknown GUIDs find nothing and break nothing.
    const TOwned<_StringList> Odd = GUIDs({"{M1}') OR ('1'='1", "{m1}", "'", "\\", "{NONE}", "{M2}\"", ""});
    FindPricingDetails_For_MItemGUIDs(*Connection, *Odd, Pricing);
    FindSItemDetails_For_MItemGUIDs(*Connection, *Odd, SItems);
    FindMItemDetails_For_MItemGUIDs(*Connection, *Odd, MItems);
    EXPECT_EQ(Pricing.Count() + SItems.Count() + MItems.Count(), 0);
    // The five seeded items are still there after the odd texts were passed in.
    EXPECT_EQ(CountOf(Source, "select count(*) from CAT_MItem"), 5);

    // 500 GUIDs run; 501 are refused before any statement.
    _StringList Many;
    for (int i = 0; i < 500; ++i)
        Many.Add("{G" + std::to_string(i) + "}");
    // Replaces the last of the 500 entries, so the rows found below show that the list is used to
    // its very end.
    Many.SetItems(499, "{M1}");
    FindPricingDetails_For_MItemGUIDs(*Connection, Many, Pricing);
    FindMItemDetails_For_MItemGUIDs(*Connection, Many, MItems);
    // The look-ups add to the list they are given. It was still empty here, so 2 is the number of
    // {M1}'s breaks.
    EXPECT_EQ(Pricing.Count(), 2);
    EXPECT_EQ(MItems.Count(), 1);
    Many.Add("{M2}");
    // Forgets the calls of the accepted queries, so that the empty call list below speaks for the
    // refused ones alone.
    Fake.ClearCalls();
    // Each query has its own try, so one refusal does not keep the others from being tested. The
    // failure line is reached only when nothing was thrown.
    for (int Query = 0; Query < 3; ++Query) {
        try {
            if (Query == 0)
                FindPricingDetails_For_MItemGUIDs(*Connection, Many, Pricing);
            else if (Query == 1)
                FindSItemDetails_For_MItemGUIDs(*Connection, Many, SItems);
            else
                FindMItemDetails_For_MItemGUIDs(*Connection, Many, MItems);
            ADD_FAILURE() << "501 GUIDs were taken by query " << Query;
        } catch (const EYRQException& E) {
            EXPECT_EQ(std::string(E.what()), cTooManyGUIDsMessage);
        }
    }
    // Still the two rows from the accepted query: the refused one added none.
    EXPECT_EQ(Pricing.Count(), 2);
    EXPECT_TRUE(Fake.Calls().empty());
    EXPECT_EQ(Fake.OpenHandles(), 0u);
}

// Makes the fake fail at three different steps of a live search, with a new fake each time so that
// the counts start at zero. The error must reach the caller, while the handles opened before it
// are freed and the manager is finalized exactly once.
void LiveSupplierFailuresFreeEverything(const TDataSource_AbstractDB& Source) {
    Seed(Source);
    auto Connection = Source.CreateDBConnection();
    for (const char* Operation : {"Suppliers_Getnext_SearchByMyManufacturePartNumber",
                                  "Suppliers_Initialize_SearchByMyManufacturePartNumber", "Suppliers_Set_Info"}) {
        TFakeSupplierSystem Fake;
        SetUpLiveSupplier(Fake);
        Fake.Fail(Operation);
        TFakeSupplierSystemInstallation Installed(Fake);
        _CAT_PricingDetailList Details(CAT_PricingDetail::StaticClass());
        // {M1} has stored prices, yet the look-up throws instead of returning them without the
        // live part.
        EXPECT_THROW(FindPricingDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M1}", "{M3}"}), Details),
                     ESupplierSystemError)
            << Operation;
        EXPECT_EQ(Fake.OpenHandles(), 0u) << Operation;
        EXPECT_EQ(Fake.CallsOf("Suppliers_Finalize").size(), 1u) << Operation;
    }

    // A live supplier whose plug-in was not loaded is left out without a search.
    TFakeSupplierSystem Fake;
    SetUpLiveSupplier(Fake);
    // Replaces the path that SetUpLiveSupplier has just cached; an empty path stands for a plug-in
    // that was not loaded.
    SupplierCache().UpSertPath("{SUP-L}", "");
    TFakeSupplierSystemInstallation Installed(Fake);
    _CAT_PricingDetailList Details(CAT_PricingDetail::StaticClass());
    FindPricingDetails_For_MItemGUIDs(*Connection, *GUIDs({"{M3}"}), Details);
    EXPECT_EQ(Details.Count(), 0);
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Initialize_Single").empty());
    // The cache outlives this case, so the path is put back.
    SupplierCache().UpSertPath("{SUP-L}", cLivePlugin);
}

void SupplierCacheLoadsActiveSuppliersOptions(const TDataSource_AbstractDB& Source) {
    AddSupplier(Source, "{C-LIVE}", "Live", 1, "2147483647");
    // One below the live value: only the exact interval counts as live, not any very large one.
    AddSupplier(Source, "{C-ALMOST}", "Almost", 1, "2147483646");
    AddSupplier(Source, "{C-INACTIVE}", "Inactive", 0, "2147483647");
    AddSupplier(Source, "{C-NONE}", "No options", 1, "");
    AddSupplier(Source, "{C-NULL}", "Null interval", 1, "NULL");
    // Drops what earlier cases cached, so the answers below come from the rows just written.
    Finalize_SupplierCache();

    struct Case {
        const char* GUID;
        bool Live;
        bool OptionsStored;
    };
    // Live mode and stored options are checked separately: {C-NULL} has options but is not live,
    // and {C-INACTIVE} has a live interval in its row but gets neither. Letter case counts, so
    // {c-live} is unknown.
    const Case Cases[] = {{"{C-LIVE}", true, true},      {"{C-ALMOST}", false, true}, {"{C-INACTIVE}", false, false},
                          {"{C-NONE}", false, false},    {"{C-NULL}", false, true},   {"{c-live}", false, false},
                          {"{C-UNKNOWN}", false, false}, {"' OR ''='", false, false}};
    for (const Case& C : Cases) {
        EXPECT_EQ(SupplierCache().IsLiveMode(C.GUID), C.Live) << C.GUID;
        EXPECT_EQ(SupplierCache().GetOptionsBySupplierGUID(C.GUID) != nullptr, C.OptionsStored) << C.GUID;
    }
    EXPECT_EQ(SupplierCache().GetOptionsBySupplierGUID("{C-ALMOST}")->Data, "opt-Almost");

    // Cached options stay until the catalogue's supplier look-up reads the row again.
    Run(Source,
        "update CAT_SupplierOptions set " + IntervalColumn(Source) + " = 2147483647 where SupplierGUID = '{C-ALMOST}'");
    // The row now holds the live interval, but the cache still answers with the 2147483646 it read
    // before.
    EXPECT_FALSE(SupplierCache().IsLiveMode("{C-ALMOST}"));
    TOwned<TActionRequest> Request = New<TActionRequest>();
    Request->SetAccessControl(std::make_unique<TAccessControl_None>());
    std::int32_t Interval = 0;
    std::string Options;
    // Reads the row through the catalogue and refreshes the cached options on the way, which is
    // why the same question about live mode is answered differently below.
    ASSERT_TRUE(GetSupplierInfo(*Request, "{C-ALMOST}", Interval, Options));
    EXPECT_EQ(Interval, cLiveModeInterval);
    EXPECT_TRUE(SupplierCache().IsLiveMode("{C-ALMOST}"));
    // Leaves none of this case's suppliers in the cache for the cases that follow.
    Finalize_SupplierCache();
}

} // namespace ombrel::test
