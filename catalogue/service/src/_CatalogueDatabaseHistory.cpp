// The price-history statements of the price refresh, in the form of the connection's database kind.

#include <ombrel/catalogue/_CatalogueDatabase.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>

#include "_CatalogueDatabaseDialect.h"

namespace ombrel {

namespace {

const TCatalogueDialect& DialectOf(TDataConnection_AbstractDB& Connection) {
    // The kind is asked of the connection on each call, so one process can serve connections to
    // different databases.
    return CatalogueDialect(Connection.DatabaseKind());
}

// The statement prepared with one text parameter bound, then opened.
std::unique_ptr<TAnyDBRecordset> OpenBySItem(TDataConnection_AbstractDB& Connection, std::string_view SQL,
                                             std::string_view ParamName, std::string_view Value) {
    // The caller owns the returned record set. It stands on the first row, or at the end when
    // nothing matched, so callers test EOF_ before they read a field.
    std::unique_ptr<TAnyDBRecordset> Query = Connection.CreateRecordSet(SQL, false);
    Query->Prepare();
    BindText(Query->ParamByName(ParamName), Value);
    Query->Open();
    return Query;
}

} // namespace

// Appends the due items of one supplier to Items without clearing the list. The thread number and
// count are unnamed and have no effect: callers with different values get the same selection.
void GetManufactureItemsForPriceUpdate(TDataConnection_Abstract& Connection, _CAT_MItemList& Items,
                                       std::string_view SupplierGUID, std::int32_t Limit, std::int32_t /*ThreadNumber*/,
                                       std::int32_t /*ThreadCount*/, TDateTime DueBefore) {
    TDataConnection_AbstractDB& DB = SQLConnection(Connection);
    // Limit becomes part of the statement text, while the supplier and the date are bound below.
    std::unique_ptr<TAnyDBRecordset> Query = DB.CreateRecordSet(DialectOf(DB).DueItemsSQL(Limit), false);
    Query->Prepare();
    BindText(Query->ParamByName("SupplierGUID"), SupplierGUID);
    Query->ParamByName("DueBefore").SetProperty_AsDateTime(DueBefore);
    Query->Open();
    const JRV_ObjectAdapter& Adapter = CAT_TableAdapter<CAT_MItem>::Instance();
    // Row reads from Query by reference, so it must not outlive it. NextRow is called once for
    // each record, before any field of that record is read.
    TRowFields Row(*Query);
    for (; !Query->EOF_(); Query->Next()) {
        TOwned<CAT_MItem> Item = New<CAT_MItem>();
        Row.NextRow();
        Adapter.ImportFromRow(Item.get(), Row);
        // The date comes from the history table's column, under its own alias because M.* brings
        // in the item's columns too. It is set after the import so that it is the value the item
        // ends up with.
        Item->RefreshDate = Row["HistoryDate"].GetProperty_AsDateTime();
        Items.Add(std::move(Item));
    }
}

void UpsertSItemHistoryOptimization(TDataConnection_Abstract& Connection, const CAT_SItemHistory& History) {
    TDataConnection_AbstractDB& DB = SQLConnection(Connection);
    // The dialect writes only the pointer row with its quantity and currency. The snapshot itself
    // and its price breaks aren't stored here.
    DialectOf(DB).WriteLatestSnapshot(DB, History);
}

bool Find_LatestSItemHistoryGUID(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                                 std::string& HistoryGUID) {
    auto Query =
        OpenBySItem(SQLConnection(Connection),
                    "SELECT HistoryGUID AS GUID FROM CAT_SItemHistoryOptimization WHERE SItemGUID = :SItemGUID",
                    "SItemGUID", SItemGUID);
    // Without a row HistoryGUID keeps the value the caller passed in, so only the return value
    // tells whether it was found.
    if (Query->EOF_())
        return false;
    HistoryGUID = Query->FieldByName("GUID").GetProperty_AsString();
    return true;
}

bool Find_LastestSItemPricing(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                              std::vector<TPriceQuantity>& Prices) {
    std::string HistoryGUID;
    // False means that the supplier item has no latest snapshot. A snapshot without breaks gives
    // true and adds nothing to Prices.
    if (!Find_LatestSItemHistoryGUID(Connection, SItemGUID, HistoryGUID))
        return false;
    // The statement has no ORDER BY, so callers can't rely on the breaks arriving by quantity.
    auto Query = OpenBySItem(SQLConnection(Connection),
                             "SELECT GUID, BreakQuantity, Price FROM CAT_SItemPricing WHERE SItemHistoryGUID = "
                             ":SItemHistoryGUID",
                             "SItemHistoryGUID", HistoryGUID);
    for (; !Query->EOF_(); Query->Next())
        Prices.push_back({Query->FieldByName("Price").GetProperty_AsFloat(),
                          Query->FieldByName("BreakQuantity").GetProperty_AsInteger()});
    return true;
}

bool IsItemQuantityChanged(TDataConnection_Abstract& Connection, std::string_view SItemGUID, std::int32_t Quantity) {
    auto Query = OpenBySItem(SQLConnection(Connection),
                             "SELECT AvailableQuantity AS Result FROM CAT_SItemHistoryOptimization WHERE SItemGUID = "
                             ":SItemGUID",
                             "SItemGUID", SItemGUID);
    // A supplier item without a snapshot counts as unchanged. With 10 stored, a Quantity of 12
    // gives true and 10 gives false; with no row the result is false for either.
    return !Query->EOF_() && Query->FieldByName("Result").GetProperty_AsInteger() != Quantity;
}

bool Find_LatestSItemSnapshot(TDataConnection_Abstract& Connection, std::string_view SItemGUID, std::int32_t& Stock,
                              std::vector<TPriceQuantity>& Prices) {
    // Reads in one statement what Find_LastestSItemPricing needs two for, and the stock as well.
    // The LEFT JOIN keeps the snapshot's row when it has no breaks.
    auto Query = OpenBySItem(SQLConnection(Connection),
                             "SELECT O.AvailableQuantity, P.BreakQuantity, P.Price FROM CAT_SItemHistoryOptimization O "
                             "LEFT JOIN CAT_SItemPricing P ON P.SItemHistoryGUID = O.HistoryGUID WHERE O.SItemGUID = "
                             ":SItemGUID",
                             "SItemGUID", SItemGUID);
    if (Query->EOF_())
        return false;
    // The stock is repeated on each joined row, so the first is enough: a snapshot with stock 40
    // and three breaks gives three rows, each with 40.
    Stock = Query->FieldByName("AvailableQuantity").GetProperty_AsInteger();
    // A snapshot without breaks is one row without a break.
    for (; !Query->EOF_(); Query->Next())
        if (!Query->FieldByName("BreakQuantity").GetProperty_IsNull())
            Prices.push_back({Query->FieldByName("Price").GetProperty_AsFloat(),
                              Query->FieldByName("BreakQuantity").GetProperty_AsInteger()});
    return true;
}

void CleanUpHistory(TDataConnection_Abstract& Connection) {
    TDataConnection_AbstractDB& DB = SQLConnection(Connection);
    // A delete that loses a deadlock to a writer outside any transaction is run again.
    for (const std::string& SQL : DialectOf(DB).CleanUpSQL())
        for (std::int32_t Attempt = 0;; ++Attempt)
            try {
                // Each statement has its own attempt count, and a retry repeats only the delete
                // that failed, not the one before it.
                ExecuteSQL(DB, SQL);
                break;
            } catch (const std::exception& E) {
                // The first run is attempt 0, so a limit of 3 would allow four runs in all. Errors
                // that aren't retryable deadlocks leave at once, and the remaining deletes are
                // then skipped.
                if (Attempt >= cMaxRequestRetries || !IsRetryableDeadlock(DB, E))
                    throw;
                WaitBeforeRetry(Attempt + 1);
            }
}

} // namespace ombrel
