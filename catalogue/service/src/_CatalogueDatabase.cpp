// Bodies of the catalogue's merges, finders and price-history statements.

#include <ombrel/_CatalogueDatabase.h>

#include <ombrel/Exception.h>

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace ombrel {

void UpsertGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, std::string_view Filter, bool UpdateIfExists,
                         JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void AddGUIDBasedItem(TActionRequest& Request, CAT_Record& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertSItemCategory(TActionRequest& Request, CAT_SItemCategory& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertCATSItem(TActionRequest& Request, CAT_SItem& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertSItem(TActionRequest& Request, CAT_SItem& Item, std::string_view SOrganizationGUID,
                 JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertSItemHistory(TActionRequest& Request, CAT_SItemHistory& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertSItemPricing(TActionRequest& Request, CAT_SItemPricing& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertSOrganization(TActionRequest& Request, CAT_SOrganization& Item, JRV_EditResultList& Result,
                         bool UpdateIfExists) {
    throw Exception("not built yet");
}

void UpsertMCategory(TActionRequest& Request, CAT_MItemCategory& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertMItem(TActionRequest& Request, CAT_MItem& Item, std::string_view ManufacturerGUID,
                 JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertMOrganization(TActionRequest& Request, CAT_MOrganization& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void UpsertCATMItemUpdateHistroy(TActionRequest& Request, CAT_MItemUpdateHistory& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

std::string UpsertSupplier(TActionRequest& Request, std::string_view SupplierName) { throw Exception("not built yet"); }

void UpsertSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

void ClearSupplierOptions(TActionRequest& Request, CAT_SupplierOptions& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

bool FindImplementation(TActionRequest& Request, std::string_view GUID, CAT_Record& Item, JRV_EditResultList& Result) {
    throw Exception("not built yet");
}

bool FindImplementationByFilter(TActionRequest& Request, std::string_view Filter, CAT_Record& Item) {
    throw Exception("not built yet");
}

bool FindSItem_By_SKUAndSOrgAndMItem(TActionRequest& Request, std::string_view MItemGUID, std::string_view SKU,
                                     std::string& SItemGUID, std::string_view SItemCategoryGUID,
                                     std::string_view SOrgGUID) {
    throw Exception("not built yet");
}

bool FindMOrganization_By_Synonym(TActionRequest& Request, std::string_view Name, std::string& MOrganizationGUID) {
    throw Exception("not built yet");
}

bool FindMItem_By_SKU(TActionRequest& Request, std::string_view SKU, std::string& MItemGUID) {
    throw Exception("not built yet");
}

bool FindMItem_By_SKUAndOrganization(TActionRequest& Request, std::string_view SKU, std::string_view OrgGUID,
                                     std::string& MItemGUID) {
    throw Exception("not built yet");
}

bool GetCatalogStatistics(TActionRequest& Request, std::int32_t& CountMItems, std::int32_t& CountSItems) {
    throw Exception("not built yet");
}

bool GetSupplierInfo(TActionRequest& Request, std::string_view SupplierGUID, std::int32_t& Interval,
                     std::string& Options) {
    throw Exception("not built yet");
}

void ExecuteSQL(TDataConnection_Abstract& Connection, std::string_view SQL) { throw Exception("not built yet"); }

std::int32_t QueryResultAsInteger(TActionRequest& Request, std::string_view SQL, std::string_view FieldName) {
    throw Exception("not built yet");
}

std::string JoinAndQuote(const std::vector<std::string>& Items) { throw Exception("not built yet"); }

bool MoneyEqual(double A, double B) { throw Exception("not built yet"); }

void GetManufactureItemsForPriceUpdate(TDataConnection_Abstract& Connection, _CAT_MItemList& Items,
                                       std::string_view SupplierGUID, std::int32_t Limit, std::int32_t ThreadNumber,
                                       std::int32_t ThreadCount, TDateTime DueBefore) {
    throw Exception("not built yet");
}

void UpsertSItemHistoryOptimization(TDataConnection_Abstract& Connection, const CAT_SItemHistory& History) {
    throw Exception("not built yet");
}

bool Find_LatestSItemHistoryGUID(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                                 std::string& HistoryGUID) {
    throw Exception("not built yet");
}

bool Find_LastestSItemPricing(TDataConnection_Abstract& Connection, std::string_view SItemGUID,
                              std::vector<TPriceQuantity>& Prices) {
    throw Exception("not built yet");
}

bool IsItemQuantityChanged(TDataConnection_Abstract& Connection, std::string_view SItemGUID, std::int32_t Quantity) {
    throw Exception("not built yet");
}

void CleanUpHistory(TDataConnection_Abstract& Connection) { throw Exception("not built yet"); }

} // namespace ombrel
