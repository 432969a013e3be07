/*
 * Resolves a part from the top down: maker, then categories, then the part, with each step passing
 * the GUID it obtained to the next. The input texts and MethodResult are shared by the steps as
 * members, while GUIDs travel through reference parameters. Every step looks for a record before
 * adding one, and looks again when the add fails, so that concurrent calls with the same keys end
 * on the same row. A step that returns false ends the call, and records added by earlier steps are
 * not removed here.
 */
#include "_CustomWebMethodsManufacturedItem.h"

#include <memory>
#include <optional>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/catalogue/_CAT_MItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include "_CustomWebMethodsRecordAccess.h"
#include <ombrel/api/NaturalKeys.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

namespace {

// The maker is matched through the category, so a part filed under any category of that maker is
// found, whatever its level.
constexpr std::string_view cItemBySKUAndOrganization =
    "SELECT CAT_MItem.GUID FROM CAT_MItemCategory INNER JOIN CAT_MItem ON CAT_MItemCategory.GUID = "
    "CAT_MItem.MItemCategoryGUID WHERE (CAT_MItem.SKU = :PartNo) AND (CAT_MItemCategory.organizationGUID = :OrgGUID)";

// The GUID of the last manufactured item of that SKU in a category of that manufacturer, read on
// a connection of its own from the configured data source; empty when there is none.
std::string FindItemOnOwnConnection(std::string_view SKU, std::string_view OrganizationGUID) {
    std::shared_ptr<TDataSource_Abstract> Source = GetConnectionManager().DataSource();
    std::unique_ptr<TDataConnection_Abstract> Connection = Source->CreateConnection();
    auto* Database = dynamic_cast<TDataConnection_AbstractDB*>(Connection.get());
    // Throwing keeps this case apart from an empty result, which callers read as "no such part"
    // and answer with an add.
    if (!Database)
        throw Exception("The data source runs no statements");
    std::unique_ptr<TAnyDBRecordset> Rows = Database->CreateRecordSet(cItemBySKUAndOrganization, false);
    Rows->Prepare();
    Rows->ParamByName("PartNo").SetProperty_AsString(SKU);
    Rows->ParamByName("OrgGUID").SetProperty_AsString(OrganizationGUID);
    Rows->Open();
    std::string GUID;
    for (; !Rows->EOF_(); Rows->Next())
        GUID = Rows->FieldByName("GUID").GetProperty_AsString();
    Rows->Close();
    return GUID;
}

// The GUID of the single record of Record matching Filter; false when there is none or more than one.
template <class List, class Record>
bool FindSingle(TActionRequest& Request, const std::string& Filter, std::string& GUID) {
    TOwned<List> Records = GetRecords<List, Record>(Request, Filter);
    // GUID is written only on exactly one match; with zero or two records it keeps the value it
    // had.
    if (!Records || Records->Count() != 1)
        return false;
    GUID = Records->GetItems(0)->GUID;
    return true;
}

// Finds the record matching Filter, or adds Item; an add that loses the race to a concurrent
// call adding the same key takes the winner's GUID, and its failure leaves Result.
template <class List, class Record>
bool FindOrAdd(TActionRequest& Request, const std::string& Filter, TOwned<Record> Item, JRV_EditResultList& Result,
               std::string& GUID) {
    // The order matters: Item is moved into the add only when the search found nothing to use, so
    // a found record keeps its stored texts.
    if (FindSingle<List, Record>(Request, Filter, GUID) || AddRecord<List>(Request, std::move(Item), Result, GUID))
        return true;
    // Reached only after a failed add. If the record is still not found, the add's own failure
    // stays in Result for the caller.
    if (!FindSingle<List, Record>(Request, Filter, GUID))
        return false;
    Result.Clear();
    return true;
}

} // namespace

void UpsertCAT_ManufacturedItem::DoExecuteWebMethod() {
    // The result starts as failed, so every early return below reports failure without setting it
    // again.
    MethodResult->Success = false;
    Guid.clear();
    // The keys are normalized in place through pointers to the members, and the first fault ends
    // the call. This runs before the blank checks so that they, and all later filters, see the
    // normalized text. Categories 2 and 3 are normalized too but may stay empty.
    for (const auto& [Key, Caption] : {std::pair{&ManufacturerHRID, "Manufacturer HRID"},
                                       {&Category1Name, "Category 1 Name"},
                                       {&Category2Name, "Category 2 Name"},
                                       {&Category3Name, "Category 3 Name"},
                                       {&ItemSKU, "Item SKU"}})
        if (const TKeyFault Fault = NormalizeNaturalKey(*Key); Fault != TKeyFault::None) {
            MethodResult->Message = "UpsertPartError : " + KeyFaultMessage(Caption, Fault);
            return;
        }
    if (ManufacturerHRID.empty()) {
        MethodResult->Message = "UpsertPartError : Manufacturer HRID cannot be blank";
        return;
    }
    if (Category1Name.empty()) {
        MethodResult->Message = "UpsertPartError : Category 1 Name cannot be blank";
        return;
    }
    if (ItemSKU.empty()) {
        MethodResult->Message = "UpsertPartError : Item SKU cannot be blank";
        return;
    }
    std::string OrganizationGUID;
    // A synonym match on the name wins, and ManufacturerHRID is then not used to choose the maker.
    if (!FindMOrganization_By_Synonym(*Request, ManufacturerName, OrganizationGUID) &&
        !OrganizationStep(OrganizationGUID))
        return;
    std::string ItemGUID;
    FindMItem_By_SKUAndOrganization(*Request, ItemSKU, OrganizationGUID, ItemGUID);
    // A part found here is answered as it stands: its category, description and URL are not
    // touched, and no category is added for it.
    if (!ItemGUID.empty()) {
        Guid = ItemGUID;
        MethodResult->Success = true;
        return;
    }
    std::string CategoryGUID;
    // CategoryGUID is both the parent passed in and the result written back, so each level hangs
    // under the last one named. With names "Valves", "" and "Ball", the second call leaves the
    // GUID of "Valves" in place and "Ball" goes directly under it.
    if (!CategoryStep(OrganizationGUID, CategoryGUID, Category1Name, Category1Description, CategoryGUID) ||
        !CategoryStep(OrganizationGUID, CategoryGUID, Category2Name, Category2Description, CategoryGUID) ||
        !CategoryStep(OrganizationGUID, CategoryGUID, Category3Name, Category3Description, CategoryGUID))
        return;
    // Success is set last because the steps hand MethodResult to the adds and may clear it.
    if (ItemStep(OrganizationGUID, CategoryGUID, ItemGUID)) {
        Guid = ItemGUID;
        MethodResult->Success = true;
    }
}

bool UpsertCAT_ManufacturedItem::OrganizationStep(std::string& OrganizationGUID) {
    TOwned<CAT_MOrganization> Organization = New<CAT_MOrganization>();
    Organization->HRID = ManufacturerHRID;
    Organization->Name = ManufacturerName;
    Organization->Description = ManufacturerDescription;
    Organization->URL = ManufacturerURL;
    return FindOrAdd<_CAT_MOrganizationList>(*Request, "HRID=" + QuotedStr(ManufacturerHRID), std::move(Organization),
                                             *MethodResult, OrganizationGUID);
}

// ParentGUID is a copy because callers pass the same variable as CategoryGUID. The filter uses
// name, maker and parent together, so equal names under different parents are separate categories.
bool UpsertCAT_ManufacturedItem::CategoryStep(const std::string& OrganizationGUID, std::string ParentGUID,
                                              const std::string& Name, const std::string& Description,
                                              std::string& CategoryGUID) {
    if (Name.empty())
        return true;
    TOwned<CAT_MItemCategory> Category = New<CAT_MItemCategory>();
    Category->OrganizationGUID = OrganizationGUID;
    Category->ParentMItemCategoryGUID = ParentGUID;
    Category->HRID = Name;
    Category->Name = Name;
    Category->Description = Description;
    Category->URL.clear();
    return FindOrAdd<_CAT_MItemCategoryList>(*Request,
                                             "HRID = " + QuotedStr(Name) +
                                                 " AND OrganizationGUID = " + QuotedStr(OrganizationGUID) +
                                                 " AND ParentMItemCategoryGUID = " + QuotedStr(ParentGUID),
                                             std::move(Category), *MethodResult, CategoryGUID);
}

bool UpsertCAT_ManufacturedItem::ItemStep(const std::string& OrganizationGUID, const std::string& CategoryGUID,
                                          std::string& ItemGUID) {
    // The part is looked up again because another call may have added it while the categories were
    // being resolved.
    ItemGUID = FindItemOnOwnConnection(ItemSKU, OrganizationGUID);
    // The condition tests whether the optional holds a value, not the bool inside. An update that
    // was tried and failed therefore returns false here instead of falling through to an add.
    if (const std::optional<bool> Updated = UpdateStoredItem(ItemGUID, CategoryGUID))
        return *Updated;
    TOwned<CAT_MItem> Item = New<CAT_MItem>();
    Item->MItemCategoryGUID = CategoryGUID;
    Item->SKU = ItemSKU;
    Item->Description = ItemDescription;
    Item->URL = ItemURL;
    // Drops a GUID whose record could not be read back as a single item, so that only the add can
    // fill it.
    ItemGUID.clear();
    if (AddRecord<_CAT_MItemList>(*Request, std::move(Item), *MethodResult, ItemGUID))
        return true;
    // A concurrent call added the part first: the winner's row is updated instead.
    ItemGUID = FindItemOnOwnConnection(ItemSKU, OrganizationGUID);
    const std::optional<bool> Updated = UpdateStoredItem(ItemGUID, CategoryGUID);
    if (!Updated)
        return false;
    // The add's failure is cleared only once the other call's row was found; otherwise it remains
    // as the answer.
    MethodResult->Clear();
    return *Updated;
}

std::optional<bool> UpsertCAT_ManufacturedItem::UpdateStoredItem(const std::string& ItemGUID,
                                                                 const std::string& CategoryGUID) {
    if (ItemGUID.empty())
        return std::nullopt;
    TOwned<_CAT_MItemList> Items = GetRecords<_CAT_MItemList, CAT_MItem>(*Request, "GUID = " + QuotedStr(ItemGUID));
    if (!Items || Items->Count() != 1)
        return std::nullopt;
    // The reference points into Items, so the edits reach the update through that list. The SKU is
    // left alone, as it is the key the row was found by.
    CAT_MItem& Item = *Items->GetItems(0);
    Item.MItemCategoryGUID = CategoryGUID;
    Item.URL = ItemURL;
    Item.Description = ItemDescription;
    // The update reports into a list of its own, and callers learn its outcome only from the
    // returned bool.
    JRV_EditResultList Updated;
    UpdateImplementation(CAT_MItem::StaticClass(), *Request, *Items, Updated);
    return Updated.Success != 0;
}

} // namespace ombrel
