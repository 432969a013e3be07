#include <ombrel/_CustomWebMethodsSearches.h>

#include <ombrel/FrameworkUtils.h>
#include <ombrel/_CAT_SupplierListUnit.h>
#include <ombrel/_CatalogueDatabase.h>
#include <ombrel/_CustomWebMethodsRecordAccess.h>
#include <ombrel/_UpdateThread.h>

namespace ombrel {

namespace {

// Only a brand the update manager registered may name a plug-in file: the name comes from any
// anonymous caller.
bool IsRegisteredBrand(const std::string& Supplier) {
    WaitingForSupplierLoad();
    const TUpdateThreadManager* Manager = UpdateManager();
    return Manager && Manager->IsRegisteredSupplier(Supplier);
}

} // namespace

void CustomSupplierWebWethod::DoExecuteWebMethod() {
    if (!IsRegisteredBrand(Supplier))
        return;
    ISupplierSystem& System = SupplierSystem();
    TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(System, GetSupplierLibraryPath(Supplier), Supplier);
    JRV_GetResult Found;
    TOwned<_CAT_SupplierList> Suppliers =
        GetRecords<_CAT_SupplierList, CAT_Supplier>(*Request, "HRID = " + QuotedStr(Supplier), Found);
    if (!Found.Success || Suppliers->Count() == 0 || !Suppliers->GetItems(0)->IsActive)
        return;
    std::int32_t Interval = 0;
    std::string Options;
    if (!GetSupplierInfo(*Request, Suppliers->GetItems(0)->GUID, Interval, Options))
        return;
    if (!System.Suppliers_Set_Info(Manager.Handle(), Supplier, Options))
        return;
    TSupplierResultListOwner Rows = StartSearch(System, Manager.Handle());
    while (const TSupplierSourceRecord* Row = Rows.Next())
        Result->Add(TSupplierSourceClass::CreateFromRecord(*Row).release());
    Rows.Finalize();
    Manager.Finalize();
}

TSupplierResultListOwner SearchByKeyWord::StartSearch(ISupplierSystem& System, TSupplierHandle Manager) {
    return TSupplierResultListOwner::SearchByKeyword(System, Manager, Keywords, RecordCount, StartRecord, 0);
}

TSupplierResultListOwner SearchBySupplierPartNumber::StartSearch(ISupplierSystem& System, TSupplierHandle Manager) {
    return TSupplierResultListOwner::SearchBySupplierPartNumber(System, Manager, SupplierPartNumber, 0);
}

TSupplierResultListOwner SearchByManufacturerPartNumber::StartSearch(ISupplierSystem& System, TSupplierHandle Manager) {
    return TSupplierResultListOwner::SearchByManufacturePartNumber(System, Manager, ManufacturerPartNumber);
}

} // namespace ombrel
