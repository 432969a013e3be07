/*
 * Wraps the handles an ISupplierSystem gives out for managers, info lists and search results in
 * owner objects, so that a handle is finalized by one owner only. A handle of 0 means nothing is
 * owned: a move or a Finalize leaves 0 behind, and later calls then do nothing. A manager comes
 * first, since info lists and searches are opened with its handle; Next then steps through a list
 * until it returns null. Finalize called directly lets a failure reach the caller, while the
 * destructors log it.
 */
#include <ombrel/catalogue/SupplierSystemOwners.h>

#include <utility>

#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExceptions.h>

namespace ombrel {

namespace {

// Runs a Finalize from a destructor: a failure is logged, never raised.
template <class Action>
void FinalizeQuietly(Action&& Finalize) noexcept {
    // An exception that left this noexcept function would end the process, so both kinds are
    // caught here: a std::exception is logged with its message, anything else without one.
    try {
        Finalize();
    } catch (const std::exception& E) {
        Logger().Error("Freeing a supplier-system handle failed: " + ExceptionMessage(E));
    } catch (...) {
        Logger().Error("Freeing a supplier-system handle failed");
    }
}

} // namespace

TSupplierManagerOwner::TSupplierManagerOwner(TSupplierManagerOwner&& Other) noexcept
    : FSystem(Other.FSystem), FHandle(std::exchange(Other.FHandle, 0)) {}

TSupplierManagerOwner& TSupplierManagerOwner::operator=(TSupplierManagerOwner&& Other) noexcept {
    if (this != &Other) {
        // The old handle must be finalized while FSystem still points at the system that issued
        // it, so this comes before both members are overwritten.
        if (FHandle)
            FinalizeQuietly([this] { Finalize(); });
        FSystem = Other.FSystem;
        FHandle = std::exchange(Other.FHandle, 0);
    }
    return *this;
}

TSupplierManagerOwner::~TSupplierManagerOwner() {
    if (FHandle)
        FinalizeQuietly([this] { Finalize(); });
}

TSupplierManagerOwner TSupplierManagerOwner::Single(ISupplierSystem& System, std::string_view SupplierLib,
                                                    std::string_view BrandName) {
    return TSupplierManagerOwner(System, System.Suppliers_Initialize_Single(SupplierLib, BrandName));
}

TSupplierManagerOwner TSupplierManagerOwner::All(ISupplierSystem& System, std::string_view Folder) {
    return TSupplierManagerOwner(System, System.Suppliers_Initialize(Folder));
}

void TSupplierManagerOwner::Finalize() {
    if (!FHandle)
        return;
    // The member is cleared before the call, so if Suppliers_Finalize raises, the destructor finds
    // 0 and does not finalize the same handle a second time.
    TSupplierHandle Handle = std::exchange(FHandle, 0);
    FSystem->Suppliers_Finalize(Handle);
}

// If Suppliers_Initialize_Info raises, construction fails and no destructor runs, which fits, as
// there is no handle to release. The manager handle is only passed on, not kept or owned.
TSupplierInfoListOwner::TSupplierInfoListOwner(ISupplierSystem& System, TSupplierHandle Manager)
    : FSystem(&System), FHandle(System.Suppliers_Initialize_Info(Manager)) {}

TSupplierInfoListOwner::TSupplierInfoListOwner(TSupplierInfoListOwner&& Other) noexcept
    : FSystem(Other.FSystem), FHandle(std::exchange(Other.FHandle, 0)) {}

TSupplierInfoListOwner::~TSupplierInfoListOwner() {
    if (FHandle)
        FinalizeQuietly([this] { Finalize(); });
}

const TSupplierInfo* TSupplierInfoListOwner::Next() {
    const TSupplierInfo* Info = nullptr;
    // The handle is tested first, so a finalized or moved-from list ends at once without calling
    // the system.
    if (!FHandle || !FSystem->Suppliers_GetNext_Info(FHandle, Info))
        return nullptr;
    return Info;
}

void TSupplierInfoListOwner::Finalize() {
    // The exchange is evaluated before the call is entered, so the member is already 0 if the call
    // raises.
    if (FHandle)
        FSystem->Suppliers_Finalize_Info(std::exchange(FHandle, 0));
}

// FKind travels with the handle, because Next and Finalize choose the system call by it.
TSupplierResultListOwner::TSupplierResultListOwner(TSupplierResultListOwner&& Other) noexcept
    : FSystem(Other.FSystem), FKind(Other.FKind), FHandle(std::exchange(Other.FHandle, 0)) {}

TSupplierResultListOwner::~TSupplierResultListOwner() {
    if (FHandle)
        FinalizeQuietly([this] { Finalize(); });
}

TSupplierResultListOwner
TSupplierResultListOwner::SearchByManufacturePartNumber(ISupplierSystem& System, TSupplierHandle Manager,
                                                        std::string_view ManufacturerPartNumber) {
    // The kind stored here must match the call that opened the list: a handle from this search
    // goes to the ManufacturePartNumber versions of GetNext and Finalize.
    return TSupplierResultListOwner(
        System, TSupplierSearchKind::skManufacturePartNumber,
        System.Suppliers_Initialize_SearchByMyManufacturePartNumber(Manager, ManufacturerPartNumber));
}

TSupplierResultListOwner TSupplierResultListOwner::SearchBySupplierPartNumber(ISupplierSystem& System,
                                                                              TSupplierHandle Manager,
                                                                              std::string_view SupplierPartNumber,
                                                                              std::uint8_t SkipOptions) {
    return TSupplierResultListOwner(
        System, TSupplierSearchKind::skSupplierPartNumber,
        System.Suppliers_Initialize_SearchByMySupplierPartNumber(Manager, SupplierPartNumber, SkipOptions));
}

TSupplierResultListOwner TSupplierResultListOwner::SearchByKeyword(ISupplierSystem& System, TSupplierHandle Manager,
                                                                   std::string_view Keywords, std::int32_t RecordCount,
                                                                   std::int32_t StartRecord,
                                                                   std::uint8_t SearchFilters) {
    // RecordCount, StartRecord and SearchFilters go to the system unchanged; no range is checked
    // here.
    return TSupplierResultListOwner(System, TSupplierSearchKind::skKeyword,
                                    System.Suppliers_Initialize_SearchByMyKeyword(
                                        Manager, Keywords, RecordCount, StartRecord, SearchFilters, nullptr, nullptr));
}

const TSupplierSourceRecord* TSupplierResultListOwner::Next() {
    if (!FHandle)
        return nullptr;
    const TSupplierSourceRecord* Record = nullptr;
    // Found starts as false, so a kind without a case would end the list rather than return an
    // unset record. A new search kind needs a case here and in Finalize.
    bool Found = false;
    switch (FKind) {
    case TSupplierSearchKind::skManufacturePartNumber:
        Found = FSystem->Suppliers_GetNext_SearchByMyManufacturePartNumber(FHandle, Record);
        break;
    case TSupplierSearchKind::skSupplierPartNumber:
        Found = FSystem->Suppliers_GetNext_SearchByMySupplierPartNumber(FHandle, Record);
        break;
    case TSupplierSearchKind::skKeyword:
        Found = FSystem->Suppliers_GetNext_SearchByMyKeyword(FHandle, Record);
        break;
    }
    return Found ? Record : nullptr;
}

void TSupplierResultListOwner::Finalize() {
    if (!FHandle)
        return;
    // Taking the handle out first makes a second Finalize do nothing, even when the first one
    // raised.
    const TSupplierHandle List = std::exchange(FHandle, 0);
    switch (FKind) {
    case TSupplierSearchKind::skManufacturePartNumber:
        FSystem->Suppliers_Finalize_SearchByMyManufacturePartNumber(List);
        break;
    case TSupplierSearchKind::skSupplierPartNumber:
        FSystem->Suppliers_Finalize_SearchByMySupplierPartNumber(List);
        break;
    case TSupplierSearchKind::skKeyword:
        FSystem->Suppliers_Finalize_SearchByMyKeyword(List);
        break;
    }
}

} // namespace ombrel
