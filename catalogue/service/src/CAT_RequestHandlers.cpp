#include <ombrel/catalogue/CAT_RequestHandlers.h>

#include <cmath>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/api/NaturalKeys.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_RequestCommon.h>
#include <ombrel/api/_jrv_RequestHandlerManager.h>

namespace ombrel {

namespace {

// The natural key of Object with its field name: the HRID of organisations, categories and
// supplier sources, the SKU of items; null for the other records.
std::string* NaturalKeyOf(JRV_Object& Object, const char*& Field) {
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

bool NormalizeRecordKey(JRV_Object& Object, JRV_Result& Result) {
    const char* Field = "";
    std::string* Key = NaturalKeyOf(Object, Field);
    const TKeyFault Fault = Key ? NormalizeNaturalKey(*Key) : TKeyFault::None;
    if (Fault == TKeyFault::None)
        return true;
    Result.SetError(KeyFaultMessage(Object.Caption() + " " + Field, Fault));
    return false;
}

bool CAT_RecordRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                                JRV_Object& Object) const {
    if ((Kind == eAction_Add || Kind == eAction_Update) && !NormalizeRecordKey(Object, Result))
        return false;
    if (Kind != eAction_Add) {
        ObjectUpdated(Request, Object);
        return true;
    }
    if (!InitializeNewObject(Request, Object, GetAPIClass(), Result))
        return false;
    Object.CreatedAt = UTCNow();
    Object.LastModifiedAt = Object.CreatedAt;
    Object.CreatedByGUID = GetCurrentUserGUID(Request);
    Object.LastModifiedByGUID = Object.CreatedByGUID;
    return true;
}

TClass CAT_RecordRequestHandler::GetAPIClass() const { return CAT_Record::StaticClass(); }

bool CAT_MItemRequestHandler::DoAddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    if (!CAT_TableRequestHandler<CAT_MItem>::DoAddObject(Request, Object, Result))
        return false;

    _CAT_SupplierList Suppliers(CAT_Supplier::StaticClass());
    JRV_GetResult Get;
    GetImplementation(CAT_RequestHandlerOf<CAT_Supplier>(), Request, "", Get, Suppliers, "");
    if (!Get.Success)
        return true;

    const TDateTime RefreshDate = LocalNow() - cSeededRefreshAgeDays;
    for (std::int32_t I = 0; I < Suppliers.Count(); ++I) {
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
    return true;
}

bool CAT_SItemPricingRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                                      JRV_Object& Object) const {
    const auto* Pricing = dynamic_cast<const CAT_SItemPricing*>(&Object);
    if (!Pricing)
        return CAT_TableRequestHandler<CAT_SItemPricing>::PreprocessObject(Request, Kind, Result, Object);
    if (Pricing->Price != NilReal && !(std::isfinite(Pricing->Price) && Pricing->Price >= 0)) {
        Result.SetError("SItemPricing.Price must be a finite number of 0 or more");
        return false;
    }
    if (Pricing->BreakQuantity != NilInteger && Pricing->BreakQuantity < 0) {
        Result.SetError("SItemPricing.BreakQuantity can not be negative");
        return false;
    }
    return CAT_TableRequestHandler<CAT_SItemPricing>::PreprocessObject(Request, Kind, Result, Object);
}

namespace {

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
