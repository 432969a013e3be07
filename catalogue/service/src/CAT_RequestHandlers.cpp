/*
 * Prepares catalogue records before they are stored and registers the handlers that do so. A
 * request's object passes through PreprocessObject, which normalises its natural key and then
 * either stamps it as new or reports it as updated; pricing rows have their numbers checked before
 * that. Adding a CAT_MItem also seeds one update history row per supplier, written through the
 * history table's own handler. Faults in the input are raised as EActionFailed.
 */
#include <ombrel/catalogue/CAT_RequestHandlers.h>

#include <cmath>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/NaturalKeys.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_RequestCommon.h>
#include <ombrel/api/_jrv_RequestHandlerManager.h>

namespace ombrel {

namespace {

// The natural key of Object with its field name: the HRID of organisations, categories and
// supplier sources, the SKU of items; null for the other records.
std::string* NaturalKeyOf(JRV_Object& Object, const char*& Field) {
    // Field is set before each group of casts so that it matches the key returned. On a null
    // result it is left at "HRID" and means nothing.
    Field = "SKU";
    if (auto* Item = dynamic_cast<CAT_MItem*>(&Object))
        return &Item->SKU;
    if (auto* Item = dynamic_cast<CAT_SItem*>(&Object))
        return &Item->SKU;
    Field = "HRID";
    if (dynamic_cast<CAT_MOrganization*>(&Object) || dynamic_cast<CAT_SOrganization*>(&Object) ||
        dynamic_cast<CAT_MItemCategory*>(&Object) || dynamic_cast<CAT_SItemCategory*>(&Object) ||
        dynamic_cast<CAT_Supplier*>(&Object))
        return &Object.HRID;
    return nullptr;
}

} // namespace

void NormalizeRecordKey(JRV_Object& Object) {
    const char* Field = "";
    std::string* Key = NaturalKeyOf(Object, Field);
    // A record without a natural key counts as having no fault, so it passes unchanged.
    const TKeyFault Fault = Key ? NormalizeNaturalKey(*Key) : TKeyFault::None;
    if (Fault != TKeyFault::None)
        throw EActionFailed(KeyFaultMessage(Object.Caption() + " " + Field, Fault));
}

void CAT_RecordRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const {
    if (Kind == eAction_Add || Kind == eAction_Update)
        NormalizeRecordKey(Object);
    // Every kind but an add ends here, also those whose key was not normalised above, so the
    // creation fields below are set only once.
    if (Kind != eAction_Add) {
        ObjectUpdated(Request, Object);
        return;
    }
    InitializeNewObject(Request, Object, GetAPIClass());
    Object.CreatedAt = UTCNow();
    // Copied instead of reading the clock again, so a new record has equal creation and
    // modification times.
    Object.LastModifiedAt = Object.CreatedAt;
    Object.CreatedByGUID = GetCurrentUserGUID(Request);
    Object.LastModifiedByGUID = Object.CreatedByGUID;
}

TClass CAT_RecordRequestHandler::GetAPIClass() const { return CAT_Record::StaticClass(); }

std::string CAT_MItemRequestHandler::DoAddObject(TActionRequest& Request, JRV_Object& Object) const {
    std::string GUID = CAT_TableRequestHandler<CAT_MItem>::DoAddObject(Request, Object);

    _CAT_SupplierList Suppliers(CAT_Supplier::StaticClass());
    JRV_GetResult Get;
    GetImplementation(CAT_RequestHandlerOf<CAT_Supplier>(), Request, "", Get, Suppliers, "");
    // The item is already added at this point, so a failed supplier read costs only the history
    // rows, and the caller still gets the GUID.
    if (!Get.Success)
        return GUID;

    const TDateTime RefreshDate = LocalNow() - cSeededRefreshAgeDays;
    for (std::int32_t I = 0; I < Suppliers.Count(); ++I) {
        // A new list for each supplier makes each add carry a single row, so one failure does not
        // hold back the other suppliers' rows.
        _CAT_MItemUpdateHistoryList History(CAT_MItemUpdateHistory::StaticClass());
        TOwned<CAT_MItemUpdateHistory> Row = New<CAT_MItemUpdateHistory>();
        Row->SupplierGUID = Suppliers.GetItems(I)->GUID;
        Row->MItemGUID = Object.GUID;
        Row->RefreshDate = RefreshDate;
        History.Add(std::move(Row));
        // A row that fails is skipped; the add logs its own failure.
        JRV_EditResultList Added;
        AddImplementation(CAT_RequestHandlerOf<CAT_MItemUpdateHistory>(), Request, History, Added);
    }
    return GUID;
}

void CAT_SItemPricingRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind,
                                                      JRV_Object& Object) const {
    if (const auto* Pricing = dynamic_cast<const CAT_SItemPricing*>(&Object)) {
        // A nil price means none was given and passes. Otherwise 0 passes, while -0.01, NaN and
        // infinity are refused; NaN and infinity fail isfinite.
        if (Pricing->Price != NilReal && !(std::isfinite(Pricing->Price) && Pricing->Price >= 0))
            throw EActionFailed("SItemPricing.Price must be a finite number of 0 or more");
        if (Pricing->BreakQuantity != NilInteger && Pricing->BreakQuantity < 0)
            throw EActionFailed("SItemPricing.BreakQuantity can not be negative");
    }
    // Runs last, so a refused row is never stamped or reported as updated.
    CAT_TableRequestHandler<CAT_SItemPricing>::PreprocessObject(Request, Kind, Object);
}

namespace {

// The fold registers the handlers from left to right, each being the object CAT_RequestHandlerOf
// returns for its record type.
template <class... Records>
void RegisterTableHandlers(TRequestHandlerManager& Registry) {
    (Registry.AddRequestHandler(&CAT_RequestHandlerOf<Records>()), ...);
}

} // namespace

void RegisterAllRequestHandlers() {
    TRequestHandlerManager& Registry = GetRequestHandlerManager();
    Registry.AddRequestHandler(RequestHandlerClassOf<CAT_RecordRequestHandler>());
    RegisterTableHandlers<CAT_MOrganization, CAT_MOrganizationSynonym, CAT_SOrganization, CAT_MItemCategory, CAT_MItem,
                          CAT_SItemCategory, CAT_SItem, CAT_SItemHistory, CAT_SItemPricing, CAT_Supplier,
                          CAT_SupplierOptions, CAT_MItemUpdateHistory>(Registry);
}

} // namespace ombrel
