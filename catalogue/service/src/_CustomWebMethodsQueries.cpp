/*
 * Reads the catalogue for web methods: the row counts come from one database call, while the full
 * item tree is put together from successive filtered gets. GETCat_FullItem reads the items first,
 * then for each one its organisation name and supplier items, and for each supplier item its
 * organisation name, newest history row and pricing. The child gets report into the shared
 * MethodResult, and the helpers return false after a failed read so that the loops above them
 * stop.
 */
#include "_CustomWebMethodsQueries.h"

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/catalogue/_CAT_MItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationListUnit.h>
#include <ombrel/catalogue/_CAT_SItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemHistoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemListUnit.h>
#include <ombrel/catalogue/_CAT_SItemPricingListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include "_CustomWebMethodsRecordAccess.h"
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>

namespace ombrel {

namespace {

// "GUID IN ('a','b')" over the GUIDs, each an SQL string literal.
std::string GUIDInFilter(const _StringList& GUIDs) {
    // An empty list would give "GUID IN ()", so the caller returns before asking for a filter over
    // no GUIDs.
    std::string Filter = "GUID IN (";
    for (std::int32_t I = 0; I < GUIDs.Count(); ++I) {
        if (I > 0)
            Filter += ",";
        Filter += QuotedStr(GUIDs.GetItems(I));
    }
    return Filter + ")";
}

// The name of the organisation over the category CategoryGUID, or false when a read failed or
// the category names no stored organisation. A category that is not there leaves Name as it is.
template <class Category, class CategoryList, class Organization, class OrganizationList, auto OrganizationOf>
bool LookUpOrganizationName(TActionRequest& Request, const std::string& CategoryGUID, std::string& Name) {
    TOwned<CategoryList> Categories = GetRecords<CategoryList, Category>(Request, "GUID = " + QuotedStr(CategoryGUID));
    if (!Categories)
        return false;
    if (Categories->Count() == 0)
        return true;
    // The two category classes name their organisation field differently (OrganizationGUID and
    // SOrganizationGUID), so the field comes in as a pointer to member.
    TOwned<OrganizationList> Organizations = GetRecords<OrganizationList, Organization>(
        Request, "GUID = " + QuotedStr(Categories->GetItems(0)->*OrganizationOf));
    if (!Organizations || Organizations->Count() == 0)
        return false;
    Name = Organizations->GetItems(0)->Name;
    return true;
}

} // namespace

void CheckGUIDsWithinBound(const _StringList& GUIDs) {
    // A list of exactly cMaxQueryGUIDs entries still passes; one more raises.
    if (static_cast<std::size_t>(GUIDs.Count()) > cMaxQueryGUIDs)
        throw EActionFailed(std::string(cTooManyGUIDsMessage));
}

void GetCAT_Statistics::DoExecuteWebMethod() {
    MethodResult->Success = GetCatalogStatistics(*Request, CountMItems, CountSItems);
}

void GETCat_FullItem::DoExecuteWebMethod() {
    // Set before the empty check, so a call without GUIDs answers no rows and Success false,
    // whereas the detail queries report success for an empty list.
    MethodResult->Success = false;
    if (GUIDs->Count() == 0)
        return;
    CheckGUIDsWithinBound(*GUIDs);
    GetImplementation(CAT_RequestHandlerOf<CAT_MItem>(), *Request, "", *MethodResult, *Records, GUIDInFilter(*GUIDs));
    if (!MethodResult->Success)
        return;
    // When one tree fails, the items after it stay in Records with only their own row read.
    for (std::int32_t I = 0; I < Records->Count(); ++I)
        if (!ReadSupplierTree(*Records->GetItems(I)))
            return;
}

bool GETCat_FullItem::ReadSupplierTree(CAT_MItem& Item) {
    if (!LookUpOrganizationName<CAT_MItemCategory, _CAT_MItemCategoryList, CAT_MOrganization, _CAT_MOrganizationList,
                                &CAT_MItemCategory::OrganizationGUID>(*Request, Item.MItemCategoryGUID,
                                                                      Item.OrganizationName)) {
        // The name lookup keeps its outcome in a result of its own, so the failure has to be
        // carried into MethodResult by hand.
        MethodResult->Success = false;
        return false;
    }
    GetImplementation(CAT_RequestHandlerOf<CAT_SItem>(), *Request, "", *MethodResult, *Item.SItems,
                      "MItemGUID = " + QuotedStr(Item.GUID));
    if (!MethodResult->Success)
        return false;
    for (std::int32_t I = 0; I < Item.SItems->Count(); ++I) {
        CAT_SItem& SItem = *Item.SItems->GetItems(I);
        if (!LookUpOrganizationName<CAT_SItemCategory, _CAT_SItemCategoryList, CAT_SOrganization,
                                    _CAT_SOrganizationList, &CAT_SItemCategory::SOrganizationGUID>(
                *Request, SItem.SItemCategoryGUID, SItem.organizationName)) {
            MethodResult->Success = false;
            return false;
        }
        if (!ReadSnapshot(SItem))
            return false;
    }
    return true;
}

bool GETCat_FullItem::ReadSnapshot(CAT_SItem& Item) {
    // The order and the limit travel in the filter text: of three snapshots only the one with the
    // latest CreatedAt is read. An item without snapshots gets an empty list, the loop below does
    // nothing, and the read still counts as successful.
    GetImplementation(CAT_RequestHandlerOf<CAT_SItemHistory>(), *Request, "", *MethodResult, *Item.SItemHistory,
                      "SItemGUID = " + QuotedStr(Item.GUID) + " ORDER BY CreatedAt DESC LIMIT 1");
    if (!MethodResult->Success)
        return false;
    for (std::int32_t I = 0; I < Item.SItemHistory->Count(); ++I) {
        CAT_SItemHistory& History = *Item.SItemHistory->GetItems(I);
        GetImplementation(CAT_RequestHandlerOf<CAT_SItemPricing>(), *Request, "", *MethodResult, *History.SItemPricing,
                          "SItemHistoryGUID = " + QuotedStr(History.GUID));
        if (!MethodResult->Success)
            return false;
    }
    return true;
}

} // namespace ombrel
