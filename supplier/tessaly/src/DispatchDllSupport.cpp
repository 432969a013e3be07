/*
 * Loads the two SDK libraries on first use and forwards dispatch calls, name lookups and adapter
 * requests to their C entry points. Every Sdk function first goes through Load, which finds the
 * file, binds its entry points under one lock and marks the library available. Invocations choose
 * a library by dispatch id, while name lookups ask the plug-in library first and then the platform
 * one. The adapter and service-name functions use the platform library alone and raise its failure
 * results as exceptions.
 */
#include "DispatchDllSupport.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include <supplier/DispIds.h>
#include <supplier/OleErrors.h>
#include <tessaly/LibraryLoader.h>
#include <tessaly/RuntimeFolders.h>

namespace tessaly {

using namespace supplier;

namespace {

// Only the platform library gets the last four entry points bound; in the plug-in record they stay
// null.
struct TSdkLibrary {
    const char* fileName;
    void* module = nullptr;
    TInvokeDispatch invokeDispatch = nullptr;
    TGetIDsOfNames getIDsOfNames = nullptr;
    TGetHardInterfaceByDispatch getHardInterfaceByDispatch = nullptr;
    TRemoveHardInterfaceAdapter removeHardInterfaceAdapter = nullptr;
    TResolveServiceName resolveServiceName = nullptr;
    TRegisterHardInterfaceAdaptersFactory registerHardInterfaceAdaptersFactory = nullptr;
    // Set once the library is loaded with both dispatch entry points; later calls skip the lock.
    std::atomic<bool> available{false};
};

// The process-wide loader record, never freed: adapters released at the process's end still call
// the libraries' entry points. Entry points are written once, under the lock.
struct TLoader {
    // Shared by both libraries, so their loading is serialized.
    std::mutex lock;
    TSdkLibrary plugin{"QZWSDK.so"};
    TSdkLibrary platform{"KVNSDK.so"};
};

TLoader& Loader() {
    static TLoader* loader = new TLoader;
    return *loader;
}

// A copy in the System folder beside the executable wins over one beside this module. The
// error_code overload makes a failed file check count as not found instead of throwing.
std::string LibraryPath(const char* fileName) {
    std::filesystem::path inSystem = std::filesystem::path(GetExeFolder()) / "System" / fileName;
    std::error_code error;
    if (std::filesystem::exists(inSystem, error))
        return inSystem.string();
    return (std::filesystem::path(GetOwnModuleFileName()).parent_path() / fileName).string();
}

// A name the library does not export leaves the slot null, which callers test before use.
template <class F>
void Bind(void* module, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(module, name));
}

HRESULT Load(TSdkLibrary& library, bool platform) {
    // The acquire pairs with the release store below: a thread that sees true also sees the bound
    // entry points.
    if (library.available.load(std::memory_order_acquire))
        return S_OK;
    std::lock_guard guard(Loader().lock);
    // A load that failed left module null, so the next call tries again. A library that did load
    // is not loaded twice, even when an entry point is missing.
    if (library.module == nullptr) {
        try {
            library.module = LoadOwnLibrary(LibraryPath(library.fileName));
            if (library.module != nullptr) {
                Bind(library.module, "InvokeDispatch", library.invokeDispatch);
                Bind(library.module, "GetIDsOfNames", library.getIDsOfNames);
                if (platform) {
                    Bind(library.module, "GetHardInterfaceByDispatch", library.getHardInterfaceByDispatch);
                    Bind(library.module, "RegisterHardInterfaceAdaptersFactory",
                         library.registerHardInterfaceAdaptersFactory);
                    Bind(library.module, "RemoveHardInterfaceAdapter", library.removeHardInterfaceAdapter);
                    Bind(library.module, "ResolveServiceName", library.resolveServiceName);
                }
            }
        } catch (...) {
            return E_FAIL;
        }
    }
    // Only these two are required. The other platform entry points may be null, so each function
    // that uses one checks it.
    if (library.invokeDispatch == nullptr || library.getIDsOfNames == nullptr)
        return E_FAIL;
    library.available.store(true, std::memory_order_release);
    return S_OK;
}

} // namespace

HRESULT LoadPluginSdk() { return Load(Loader().plugin, false); }
HRESULT LoadPlatformSdk() { return Load(Loader().platform, true); }

HRESULT SdkInvokeDispatch(IUnknown* instance, const void* classToken, DISPID dispId, uint32_t flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) {
    // Ids below the limit belong to the platform library, the limit itself and those above it to
    // the plug-in library.
    const bool platform = dispId < PlatformDispIdLimit;
    if ((platform ? LoadPlatformSdk() : LoadPluginSdk()) != S_OK)
        return DISP_E_MEMBERNOTFOUND;
    TSdkLibrary& library = platform ? Loader().platform : Loader().plugin;
    // Only the low 16 bits of the flags go through: 0x10002 arrives as 2.
    return library.invokeDispatch(instance, classToken, dispId, flags & 0xFFFF, params, result, excepInfo, argErr);
}

// Any failure of one library, whether in loading or in lookup, leads on to the next; the caller
// sees a single code when both fail.
HRESULT SdkGetIDsOfNames(const IID& iid, char16_t** names, uint32_t count, DISPID* ids) {
    if (LoadPluginSdk() == S_OK && Loader().plugin.getIDsOfNames(iid, names, count, ids) == S_OK)
        return S_OK;
    if (LoadPlatformSdk() == S_OK && Loader().platform.getIDsOfNames(iid, names, count, ids) == S_OK)
        return S_OK;
    return DISP_E_MEMBERNOTFOUND;
}

// Walks from the object's own class up through its parents, so the nearest class that knows the
// names wins. Within a class, all interfaces are tried in the plug-in library before the platform
// library is asked.
HRESULT SdkGetIDsOfNamesForObject(const TSdkClass& objectClass, char16_t** names, uint32_t count, DISPID* ids) {
    for (const TSdkClass* at = &objectClass; at != nullptr; at = at->parent) {
        if (at->interfaces.empty())
            continue;
        for (TSdkLibrary* library : {&Loader().plugin, &Loader().platform}) {
            if (Load(*library, library == &Loader().platform) != S_OK)
                continue;
            for (const IID* iid : at->interfaces)
                if (library->getIDsOfNames(*iid, names, count, ids) == S_OK)
                    return S_OK;
        }
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Answers null when the platform library or its entry point is unavailable; a failure result from
// the call itself raises.
ole::ComPtr<IUnknown> SdkGetHardInterface(const IID& iid, IDispatch* dispatch) {
    LoadPluginSdk(); // present before the platform library is asked
    if (LoadPlatformSdk() != S_OK || Loader().platform.getHardInterfaceByDispatch == nullptr)
        return nullptr;
    IUnknown* typed = nullptr;
    HRESULT hr = Loader().platform.getHardInterfaceByDispatch(&iid, dispatch, &typed);
    // Attached before the check, so a reference handed out along with a failure is still released
    // when OleCheck raises.
    ole::ComPtr<IUnknown> result = ole::ComPtr<IUnknown>::Attach(typed);
    OleCheck(hr);
    return result;
}

// With no platform library or entry point there is nothing to call, and this returns quietly.
void SdkRemoveHardInterfaceAdapter(const IID& iid, IDispatch* dispatch) {
    if (LoadPlatformSdk() != S_OK || Loader().platform.removeHardInterfaceAdapter == nullptr)
        return;
    OleCheck(Loader().platform.removeHardInterfaceAdapter(&iid, dispatch));
}

bool SdkResolveServiceName(const IID& iid, std::u16string& name) {
    // Cleared first, so the name is empty on an unavailable library and when the call raises.
    name.clear();
    if (LoadPlatformSdk() != S_OK || Loader().platform.resolveServiceName == nullptr)
        return false;
    BSTR text = nullptr;
    uint8_t found = 0;
    HRESULT hr = Loader().platform.resolveServiceName(&iid, &text, &found);
    // Takes over the returned string before the check, so it is freed on the raising path too.
    ole::Bstr owned = ole::Bstr::Attach(text);
    OleCheck(hr);
    name = owned.View();
    return found != 0;
}

// Returns without registering, and without an error, when the platform library or its entry point
// is unavailable.
void SdkRegisterAdaptersFactory(TCreateAdapterCallback create, TRemoveAdapterCallback remove,
                                TAdapterNameCallback name) {
    if (LoadPlatformSdk() != S_OK || Loader().platform.registerHardInterfaceAdaptersFactory == nullptr)
        return;
    OleCheck(Loader().platform.registerHardInterfaceAdaptersFactory(create, remove, name));
}

} // namespace tessaly
