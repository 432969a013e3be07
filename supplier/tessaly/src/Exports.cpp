// The 17 exported procedures of Tessaly.so. Each answers 0 on success and exactly 0x8000FFFF on
// any failure; no exception leaves a procedure.
#include "Tessaly.h"

#include <memory>
#include <string>

#include <ole/ole.h>

#include <tessaly/HostExports.h>
#include <tessaly/NetworkActivity.h>

#include "BorderGuard.h"
#include "DispatchDllSupport.h"
#include "HandleTable.h"
#include "KVNDispAdapters.h"
#include "SupplierManager.h"

#define TESSALY_EXPORT extern "C" __attribute__((visibility("default")))

using namespace tessaly;

namespace {

constexpr HRESULT Failure = E_UNEXPECTED;

// A null pointer counts as an empty text, since building a u16string from null is undefined
// behaviour.
std::u16string InText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }
std::string InPath(const char16_t* text) { return ole::Utf16ToUtf8(InText(text)); }

// Nil for 0, for a finalized handle and for the handle of a list. The shared pointer keeps the
// manager alive for the whole call, even when another thread finalizes the handle meanwhile.
std::shared_ptr<TSupplierManager> FindManager(int32_t handle) {
    return Handles().Find<TSupplierManager>(handle, THandleFamily::Manager);
}

// The handle is written only after the table has taken the manager, so an exception from Add
// leaves the caller's variable as it was and releases the manager.
HRESULT NewManager(std::unique_ptr<TSupplierManager> manager, int32_t* handle) {
    *handle = Handles().Add(THandleFamily::Manager, std::shared_ptr<TSupplierManager>(std::move(manager)));
    return S_OK;
}

// Search Initialize: manager 0 answers 0 and leaves List alone.
template <class F>
HRESULT StartSearch(int32_t manager, int32_t* list, F&& search) {
    // Nothing is written to List before the search has returned and its results are in the table,
    // so every failure leaves the caller's value untouched.
    return Guarded([&]() -> HRESULT {
        if (list == nullptr)
            return Failure;
        // This has to come before the lookup: the table never holds handle 0, so FindManager would
        // turn the case into a failure.
        if (manager == 0)
            return S_OK;
        std::shared_ptr<TSupplierManager> found = FindManager(manager);
        if (!found)
            return Failure;
        std::unique_ptr<TSearchResultList> results = search(*found);
        // A search that returns nil still yields a handle to an empty list, so the caller steps
        // through and finalizes it like one with results.
        if (!results)
            results = std::make_unique<TSearchResultList>();
        *list = Handles().Add(THandleFamily::ResultList, std::shared_ptr<TSearchResultList>(std::move(results)));
        return S_OK;
    });
}

// List and family must belong together (TInfoList with InfoList, TSearchResultList with
// ResultList): Find casts without a check of its own, and only the family stored with the handle
// guards the cast. The found flag is cleared before the other checks, so a failed call also reads
// as "no item".
template <class List>
HRESULT NextOf(int32_t handle, THandleFamily family, void** item, uint8_t* found) {
    return Guarded([&]() -> HRESULT {
        if (found == nullptr)
            return Failure;
        *found = 0;
        if (item == nullptr)
            return Failure;
        std::shared_ptr<List> list = Handles().Find<List>(handle, family);
        if (!list)
            return Failure;
        list->GetNext(item, found);
        return S_OK;
    });
}

// Finalizing the same handle twice fails the second time. For example, the first handle of slot 1
// is 1 << 20 | 1 = 1048577; removing it raises the slot's generation to 2, so that value no longer
// matches. A call still reading the list on another thread holds its own reference, and the list
// goes when that one ends.
HRESULT FinalizeList(int32_t handle, THandleFamily family) {
    return Guarded([&]() -> HRESULT { return Handles().Remove(handle, family) ? S_OK : Failure; });
}

// Library start, in order: the host's exports are bound, the network-activity manager is made,
// the adapters' names and classes are registered and their factory with the platform SDK library
// (which loads it; without one Tessaly runs without adapters), and the plug-in SDK library is
// loaded, so it is present before any supplier is. The runtime's own process-wide objects are
// released by its static destructors at process end.
__attribute__((constructor)) void StartLibrary() {
    // Two separate try blocks, so a failure to bind the host does not skip the adapters. No
    // exception may leave this function, because it runs while the library is being loaded and
    // nobody above it could catch one.
    try {
        InitializeHostExports();
        NetworkActivityManager();
    } catch (...) {
        // A host that cannot be bound leaves the defaults in place.
    }
    try {
        RegisterKVNDispAdapters();
        RegisterAdaptersFactory();
    } catch (...) {
        // A platform library that refuses the factory leaves the typed interfaces it makes itself.
    }
    // The result is dropped on purpose: a failed load is tried again at the next use.
    LoadPluginSdk();
}

} // namespace

// A null Folder reaches the manager as an empty path. On failure, Manager keeps its old value.
TESSALY_EXPORT HRESULT Suppliers_Initialize(const char16_t* Folder, int32_t* Manager) {
    return Guarded([&]() -> HRESULT {
        if (Manager == nullptr)
            return Failure;
        return NewManager(std::make_unique<TSupplierManager>(InPath(Folder)), Manager);
    });
}

TESSALY_EXPORT HRESULT Suppliers_Initialize_Single(const char16_t* SupplierLib, const char16_t* BrandName,
                                                   int32_t* Manager) {
    return Guarded([&]() -> HRESULT {
        if (Manager == nullptr)
            return Failure;
        return NewManager(std::make_unique<TSupplierManager>(InPath(SupplierLib), InText(BrandName)), Manager);
    });
}

// Takes the address of the handle so that it can set the caller's variable to 0, which it does
// only once the table has given the manager up. Unlike the calls that accept manager 0 and answer
// 0, this one fails on it, so a second finalize through the same variable fails too.
TESSALY_EXPORT HRESULT Suppliers_Finalize(int32_t* Manager) {
    return Guarded([&]() -> HRESULT {
        if (Manager == nullptr || *Manager == 0)
            return Failure;
        std::shared_ptr<TSupplierManager> manager =
            Handles().Remove<TSupplierManager>(*Manager, THandleFamily::Manager);
        if (!manager)
            return Failure;
        *Manager = 0;
        // The table's lock is already released here, and the local reference keeps the suppliers
        // alive while their adapters are removed. A supplier without IDispatch is passed over.
        for (size_t i = 0; i < manager->Suppliers().Count(); ++i) {
            ole::ComPtr<IDispatch> dispatch;
            if (SUCCEEDED(manager->Suppliers()[i].As(dispatch)))
                SdkRemoveHardInterfaceAdapter(supplier::IID_ISupplier, dispatch.Get());
        }
        return S_OK;
    });
}

// Unlike the searches, this call sets List to 0 first, so manager 0 and every later failure leave
// 0 there. The list is a snapshot: names and enabled states are read now, not when the items are
// fetched.
TESSALY_EXPORT HRESULT Suppliers_Initialize_Info(int32_t Manager, int32_t* List) {
    return Guarded([&]() -> HRESULT {
        if (List == nullptr)
            return Failure;
        *List = 0;
        if (Manager == 0)
            return S_OK;
        std::shared_ptr<TSupplierManager> manager = FindManager(Manager);
        if (!manager)
            return Failure;
        auto list = std::make_shared<TInfoList>();
        for (size_t i = 0; i < manager->Suppliers().Count(); ++i) {
            const TSupplierRef& supplier = manager->Suppliers()[i];
            auto* info = new TSupplierInfo{};
            list->Add(info);
            info->Name = RecordString(SupplierSourceName(supplier));
            bool enabled = false;
            // One supplier that cannot answer fails the whole call; the half-filled list never
            // gets a handle.
            if (FAILED(supplier->GetEnabled(&enabled)))
                return Failure;
            info->Enabled = enabled ? 1 : 0;
        }
        *List = Handles().Add(THandleFamily::InfoList, std::move(list));
        return S_OK;
    });
}

TESSALY_EXPORT HRESULT Suppliers_GetNext_Info(int32_t List, void** Item, uint8_t* Found) {
    return NextOf<TInfoList>(List, THandleFamily::InfoList, Item, Found);
}

// An answer of 0 does not mean that the options were set: manager 0 and an unknown supplier name
// also answer 0, with Found left at 0. Found becomes 1 only after the supplier has accepted the
// options.
TESSALY_EXPORT HRESULT Suppliers_Set_Info(int32_t Manager, const char16_t* SupplierName, const char16_t* Options,
                                          uint8_t* Found) {
    return Guarded([&]() -> HRESULT {
        if (Found == nullptr)
            return Failure;
        *Found = 0;
        if (Manager == 0)
            return S_OK;
        std::shared_ptr<TSupplierManager> manager = FindManager(Manager);
        if (!manager)
            return Failure;
        TSupplierRef supplier = manager->Suppliers().ByName(InText(SupplierName));
        if (!supplier)
            return S_OK;
        // The temporary string, and with it the pointer, lives only until SetOptions returns.
        if (FAILED(supplier->SetOptions(InText(Options).c_str())))
            return Failure;
        *Found = 1;
        return S_OK;
    });
}

TESSALY_EXPORT HRESULT Suppliers_Finalize_Info(int32_t List) { return FinalizeList(List, THandleFamily::InfoList); }

TESSALY_EXPORT HRESULT Suppliers_Initialize_SearchByMyManufacturePartNumber(int32_t Manager,
                                                                            const char16_t* ManufacturerPartNumber,
                                                                            int32_t* List) {
    // Capturing by reference is sound because StartSearch runs the search before it returns.
    return StartSearch(Manager, List, [&](TSupplierManager& manager) {
        return manager.SearchByManufacturerPartNumber(InText(ManufacturerPartNumber));
    });
}

// The three result searches share one handle family, so their Getnext and Finalize procedures work
// on each other's lists.
TESSALY_EXPORT HRESULT Suppliers_Getnext_SearchByMyManufacturePartNumber(int32_t List, void** Item, uint8_t* Found) {
    return NextOf<TSearchResultList>(List, THandleFamily::ResultList, Item, Found);
}

TESSALY_EXPORT HRESULT Suppliers_Finalize_SearchByMyManufacturePartNumber(int32_t List) {
    return FinalizeList(List, THandleFamily::ResultList);
}

TESSALY_EXPORT HRESULT Suppliers_Initialize_SearchByMySupplierPartNumber(int32_t Manager,
                                                                         const char16_t* SupplierPartNumber,
                                                                         uint32_t SkipOptions, int32_t* List) {
    return StartSearch(Manager, List, [&](TSupplierManager& manager) {
        // Only the low byte of SkipOptions is passed on: 0x101 arrives as 1.
        return manager.SearchBySupplierPartNumber(u"", InText(SupplierPartNumber), static_cast<uint8_t>(SkipOptions));
    });
}

TESSALY_EXPORT HRESULT Suppliers_Getnext_SearchByMySupplierPartNumber(int32_t List, void** Item, uint8_t* Found) {
    return NextOf<TSearchResultList>(List, THandleFamily::ResultList, Item, Found);
}

TESSALY_EXPORT HRESULT Suppliers_Finalize_SearchByMySupplierPartNumber(int32_t List) {
    return FinalizeList(List, THandleFamily::ResultList);
}

// The two unnamed parameters are ignored but must stay, as they hold List at its place in the
// argument order.
TESSALY_EXPORT HRESULT Suppliers_Initialize_SearchByMyKeyword(int32_t Manager, const char16_t* Keywords,
                                                              int32_t RecordCount, int32_t StartRecord,
                                                              uint32_t SearchFilters, intptr_t, intptr_t,
                                                              int32_t* List) {
    return StartSearch(Manager, List, [&](TSupplierManager& manager) {
        return manager.SearchByKeyword(InText(Keywords), RecordCount, StartRecord, static_cast<uint8_t>(SearchFilters),
                                       nullptr);
    });
}

TESSALY_EXPORT HRESULT Suppliers_Initialize_SearchSupplierByMyKeyword(int32_t Manager, const char16_t* SupplierName,
                                                                      const char16_t* Keywords, int32_t RecordCount,
                                                                      int32_t StartRecord, uint32_t SearchFilters,
                                                                      intptr_t, intptr_t, int32_t* List) {
    return StartSearch(Manager, List, [&](TSupplierManager& manager) {
        // A null SupplierName becomes a filter with an empty name, not a search without a filter.
        // The filter lives on this lambda's stack, so it is valid only until SearchByKeyword
        // returns.
        const TNameFilter filter{InText(SupplierName)};
        return manager.SearchByKeyword(InText(Keywords), RecordCount, StartRecord, static_cast<uint8_t>(SearchFilters),
                                       &filter);
    });
}

TESSALY_EXPORT HRESULT Suppliers_Getnext_SearchByMyKeyword(int32_t List, void** Item, uint8_t* Found) {
    return NextOf<TSearchResultList>(List, THandleFamily::ResultList, Item, Found);
}

// Handle 0 fails here. A caller whose search was started with manager 0 got no list and has
// nothing to finalize.
TESSALY_EXPORT HRESULT Suppliers_Finalize_SearchByMyKeyword(int32_t List) {
    return FinalizeList(List, THandleFamily::ResultList);
}
