#include "_CustomWebMethodsUpserts.h"

#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include "_UtilsCore.h"

namespace ombrel {

namespace {

// An options record read without Interval sends none: the stored interval stays.
void TreatNilIntervalAsNotSent(CAT_SupplierOptions& Item) {
    if (Item.Interval == NilInteger)
        Item.Interval = 0;
}

} // namespace

void UpsertCAT_SItemCategory::DoExecuteWebMethod() { UpsertSItemCategory(*Request, *Item, *MethodResult); }

void UpsertCAT_SItem::DoExecuteWebMethod() { UpsertCATSItem(*Request, *Item, *MethodResult); }

void UpsertCAT_SItemHistory::DoExecuteWebMethod() { RaiseError("Method not allowed!", 0, llError); }

void UpsertCAT_SItemPricing::DoExecuteWebMethod() { UpsertSItemPricing(*Request, *Item, *MethodResult); }

void UpsertCAT_SOrganization::DoExecuteWebMethod() { UpsertSOrganization(*Request, *Item, *MethodResult, true); }

void UpsertCAT_SupplierOption::DoExecuteWebMethod() {
    if (!RestoreMaskedSecrets(*Request, *Item)) {
        MethodResult->SetError(cPasswordGivenAgain);
        return;
    }
    // With a file name the link must open; without one it is checked all the same, short of
    // opening, so no text is stored that the refresh would refuse.
    std::string Message;
    if (!(Item->FileName.empty() ? CheckSupplierOptions(Item->Data, Message)
                                 : ValidateDBLink(Request.get(), Item->Data, Message))) {
        // A table name may hold a password put back from the stored text.
        MethodResult->SetError(quillon::MaskSecrets(Message));
        return;
    }
    TreatNilIntervalAsNotSent(*Item);
    UpsertSupplierOptions(*Request, *Item, *MethodResult);
    if (!MethodResult->Success)
        return;
    // Live pricing hands the plug-in what the cache holds: the row as the merge stored it.
    CAT_SupplierOptions Stored;
    JRV_EditResultList Found;
    if (FindImplementation(*Request, Item->GUID, Stored, Found))
        SupplierCache().UpSertOptions(Stored);
}

void ValidateDBConnection::Execute() {
    AuthenticatedMethod::Execute();
    if (!Refusal.Message.empty()) {
        Success = false;
        Message = Refusal.Message;
    }
}

void ValidateDBConnection::DoExecuteWebMethod() { Success = ValidateODBCConnection(ConnStr, Message); }

void ClearCAT_SupplierOptions::DoExecuteWebMethod() {
    TreatNilIntervalAsNotSent(*Item);
    ClearSupplierOptions(*Request, *Item, *MethodResult);
}

} // namespace ombrel
