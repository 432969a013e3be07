#pragma once
// The catalogue's hand-written database code: the merges that add, update or leave alone an
// incoming record by its natural key, the finders that look rows up by key, and the price-history
// statements of the price refresh (due items, latest snapshot per supplier item, clean-up).
//
// Merges and finders run on the request context they are given (its data connection and access
// control), through the generic get, add and update of the API layer; the price-history functions
// run on a data connection whose database kind picks their SQL form. Nothing here keeps state or
// locks: each call belongs to the thread that owns the request or connection. Records passed in
// stay the caller's; a merge writes the stored row's GUID into the record. Filters are built with
// every text value as an SQL string literal; hand-written statements bind every value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

class TActionRequest;
class TDataConnection_Abstract;

// ---------------------------------------------------------------------------------------------
// Merges. An upsert that checks required fields sets Success false first; a missing field sets
// Message and writes nothing.

// Gets the rows matching Filter: exactly one, the record takes its GUID and, when it differs and
// UpdateIfExists is set, is written over it; otherwise the record is added. An add that loses
// the race to a concurrent add of the same key is merged onto the winner's row instead.
// Every upsert puts the natural key in the form NormalizeNaturalKey gives before it looks it up,
// and refuses a key holding a control character or no UTF-8.
// Puts the natural key Value of Field in the form NormalizeNaturalKey gives; true, with Result
// failed ("<Field> can not hold control characters" or "<Field> is not UTF-8 text"), when the
// rule refuses it.
bool RefusedKey(std::string& Value, std::string_view Field, JRV_EditResultList& Result);
void UpsertGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, std::string_view Filter, bool UpdateIfExists,
                         JRV_EditResultList& Result);
// Adds the record; on success it takes the new row's GUID.
void AddGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, JRV_EditResultList& Result);
// Key: HRID and SOrganizationGUID.
void UpsertSItemCategory(TActionRequest& Request, CAT_SItemCategory& Item, JRV_EditResultList& Result);
// Finds the item's category and merges the item under the category's supplier organisation.
void UpsertCATSItem(TActionRequest& Request, CAT_SItem& Item, JRV_EditResultList& Result);
// Key: SKU, supplier organisation, manufactured item and category.
void UpsertSItem(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID,
                 JRV_EditResultList& Result);
// UpsertSItem for an item whose category the caller has just read or written in this request and
// which belongs to SOrganizationGUID: the category is not looked up again.
void UpsertSItemInCategory(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID,
                           JRV_EditResultList& Result);
// Always adds the snapshot and makes it the supplier item's latest, in one transaction (tried up
// to three times while it loses a deadlock outside any transaction of the caller); an empty
// SItemGUID writes nothing.
void UpsertSItemHistory(TActionRequest& Request, CAT_SItemHistory& Item, JRV_EditResultList& Result);
// Key: SItemHistoryGUID and BreakQuantity; a stored break takes the incoming price. An empty
// SItemHistoryGUID writes nothing.
void UpsertSItemPricing(TActionRequest& Request, CAT_SItemPricing& Item, JRV_EditResultList& Result);
// Key: HRID; a differing stored row is updated only when UpdateIfExists is set.
void UpsertSOrganization(TActionRequest& Request, CAT_SOrganization& Item, JRV_EditResultList& Result,
                         bool UpdateIfExists);
// Key: HRID, OrganizationGUID and ParentMItemCategoryGUID.
void UpsertMCategory(TActionRequest& Request, CAT_MItemCategory& Item, JRV_EditResultList& Result);
// Key: GUID; an item without GUID merges by MItemCategoryGUID and SKU. ManufacturerGUID has no
// effect.
void UpsertMItem(TActionRequest& Request, CAT_MItem& Item, std::string_view ManufacturerGUID,
                 JRV_EditResultList& Result);
// Key: HRID.
void UpsertMOrganization(TActionRequest& Request, CAT_MOrganization& Item, JRV_EditResultList& Result);
// Key: SupplierGUID and MItemGUID (unique in the table); an add that loses a race to a concurrent
// add of the pair updates the row that won.
void UpsertCATMItemUpdateHistroy(TActionRequest& Request, CAT_MItemUpdateHistory& Item, JRV_EditResultList& Result);
// The GUID of the supplier source named SupplierName, added (active) when there is none; an
// existing row is never changed; the name is normalised as a natural key. Empty for a blank name,
// a name the key rule refuses or a failed add.
std::string UpsertSupplier(TActionRequest& Request, std::string_view SupplierName);
// Merges the options of one supplier source: empty texts and an Interval of 0 keep the stored
// values.
void UpsertSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result);
// The refusal of a kept mask beside a connection that changed.
inline constexpr std::string_view cPasswordGivenAgain = "The password must be given again when the connection changes.";
// Puts back into Item.Data every password value the caller left masked (quillon::UnmaskSecrets),
// from the stored options row of Item's GUID, else of its supplier source; unchanged when no
// value is masked or no row is stored. False, Item unchanged, when a value would be put back but
// the connection differs from the stored one other than in its passwords
// (SameConnectionButPasswords): the caller answers cPasswordGivenAgain and stores nothing.
bool RestoreMaskedSecrets(TActionRequest& Request, CAT_SupplierOptions& Item);
// Empties the stored options texts of the supplier source (Interval as in UpsertSupplierOptions).
void ClearSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result);

// ---------------------------------------------------------------------------------------------
// Finders. The SQL finders raise database errors to the caller.

// The row of Item's class with that GUID copied into Item; a failed get appends an error entry
// to Result, a found row sets Result.Success.
bool FindImplementation(TActionRequest& Request, std::string_view GUID, CAT_Record& Item, JRV_EditResultList& Result);
// The single row of Item's class matching Filter, copied into Item.
bool FindImplementationByFilter(TActionRequest& Request, std::string_view Filter, CAT_Record& Item);
bool FindSItem_By_SKUAndSOrgAndMItem(TActionRequest& Request, std::string_view MItemGUID, std::string_view SKU,
                                     std::string& SItemGUID, std::string_view SItemCategoryGUID,
                                     std::string_view SOrgGUID);
// The last synonym named Name (compared by LIKE, its pattern characters taken as themselves):
// its manufacturer.
bool FindMOrganization_By_Synonym(TActionRequest& Request, std::string_view Name, std::string& MOrganizationGUID);
// The oldest manufactured item with that SKU.
bool FindMItem_By_SKU(TActionRequest& Request, std::string_view SKU, std::string& MItemGUID);
// The oldest manufactured item with that SKU in a category of that manufacturer.
bool FindMItem_By_SKUAndOrganization(TActionRequest& Request, std::string_view SKU, std::string_view OrgGUID,
                                     std::string& MItemGUID);
// Row counts of CAT_MItem and CAT_SItem; always true.
bool GetCatalogStatistics(TActionRequest& Request, std::int32_t& CountMItems, std::int32_t& CountSItems);
// False for an unknown or inactive supplier source. Interval is 86400 and Options empty unless
// the source has an options row; OptionsStored says whether it has one.
bool GetSupplierInfo(TActionRequest& Request, std::string_view SupplierGUID, std::int32_t& Interval,
                     std::string& Options, bool& OptionsStored);
bool GetSupplierInfo(TActionRequest& Request, std::string_view SupplierGUID, std::int32_t& Interval,
                     std::string& Options);

// ---------------------------------------------------------------------------------------------
// Helpers

// Runs one statement that returns no rows.
void ExecuteSQL(TDataConnection_Abstract& Connection, std::string_view SQL);
// The first row's FieldName as an integer; 0 when there is no row.
std::int32_t QueryResultAsInteger(TActionRequest& Request, std::string_view SQL, std::string_view FieldName);
// The items as SQL string literals separated by ","; empty for an empty list.
std::string JoinAndQuote(const std::vector<std::string>& Items);
// Equal to five decimal places (rounded half to even), for any two finite prices.
bool MoneyEqual(double A, double B);

// ---------------------------------------------------------------------------------------------
// Price history. Database errors raise to the caller.

// One stored price break.
struct TPriceQuantity {
    double Price = 0;
    std::int32_t BreakQuantity = 0;
};

// Appends to Items at most Limit manufactured items of the supplier whose last refresh for it
// lies before DueBefore, oldest first, each with RefreshDate := that last refresh. DueBefore is
// read on the clock that writes refresh dates. ThreadNumber and ThreadCount do not take part.
void GetManufactureItemsForPriceUpdate(TDataConnection_Abstract& Connection, _CAT_MItemList& Items,
                                       std::string_view SupplierGUID, std::int32_t Limit, std::int32_t ThreadNumber,
                                       std::int32_t ThreadCount, TDateTime DueBefore);
// Makes the snapshot its supplier item's latest.
void UpsertSItemHistoryOptimization(TDataConnection_Abstract& Connection, const CAT_SItemHistory& History);
bool Find_LatestSItemHistoryGUID(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                                 std::string& HistoryGUID);
// Appends the latest snapshot's breaks to Prices; false when the item has no latest snapshot.
bool Find_LastestSItemPricing(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                              std::vector<TPriceQuantity>& Prices);
// False for an item without snapshot; else whether Quantity differs from the latest stock.
bool IsItemQuantityChanged(TDataConnection_Abstract& Connection, std::string_view SItemGUID, std::int32_t Quantity);
// The latest snapshot's stock and breaks (appended to Prices) in one statement; false when the
// item has no latest snapshot.
bool Find_LatestSItemSnapshot(TDataConnection_Abstract& Connection, std::string_view SItemGUID, std::int32_t& Stock,
                              std::vector<TPriceQuantity>& Prices);
// Deletes every snapshot, and its breaks, that is no supplier item's latest; each delete is tried
// up to three times while it loses a deadlock outside any transaction of the caller.
void CleanUpHistory(TDataConnection_Abstract& Connection);

} // namespace ombrel
