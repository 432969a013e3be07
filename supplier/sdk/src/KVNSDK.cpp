// The platform SDK library: dispatch calls on typed interfaces, names of their members, and the
// typed interfaces it makes over dispatch objects.
#include <supplier/SdkEntryPoints.h>

#include "AdapterCache.h"
#include "Members.h"

// C linkage keeps the exported names unmangled, so they can be looked up by their plain names, and
// default visibility exports them even in a build that hides symbols.
#define KVNSDK_EXPORT extern "C" __attribute__((visibility("default")))

using namespace kvnsdk;

// The unnamed parameters are ignored, so the member is chosen by dispId alone.
KVNSDK_EXPORT HRESULT InvokeDispatch(IUnknown* instance, const void*, DISPID dispId, uint32_t, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excepInfo, uint32_t*) {
    return InvokeTyped(TDispIdRange::Platform, instance, dispId, params, result, excepInfo);
}

KVNSDK_EXPORT HRESULT GetIDsOfNames(IID iid, char16_t** names, uint32_t count, DISPID* ids) {
    return LookUpNames(TDispIdRange::Platform, iid, names, count, ids);
}

KVNSDK_EXPORT HRESULT GetHardInterfaceByDispatch(const IID* iid, IDispatch* dispatch, IUnknown** typed) {
    if (typed == nullptr)
        return E_POINTER;
    *typed = nullptr;
    // The out location is cleared before this check, so a null iid leaves nil behind rather than
    // an old pointer.
    if (iid == nullptr)
        return E_POINTER;
    // An exception must not cross the C boundary, so whatever is thrown becomes E_UNEXPECTED.
    try {
        *typed = GetHardInterface(*iid, dispatch).Detach();
        // S_OK does not prove that an interface was made: *typed is nil when GetHardInterface
        // returned nil, so callers test the pointer too.
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

KVNSDK_EXPORT HRESULT RemoveHardInterfaceAdapter(const IID* iid, IDispatch* dispatch) {
    if (iid == nullptr)
        return E_POINTER;
    try {
        RemoveHardInterface(*iid, dispatch);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

KVNSDK_EXPORT HRESULT ResolveServiceName(const IID* iid, BSTR* name, uint8_t* found) {
    if (iid == nullptr || name == nullptr || found == nullptr)
        return E_POINTER;
    *name = nullptr;
    try {
        *found = ResolveName(*iid, name) ? 1 : 0;
        // A name that nobody knows is still S_OK, with found set to 0.
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

KVNSDK_EXPORT HRESULT RegisterHardInterfaceAdaptersFactory(supplier::TCreateAdapterCallback create,
                                                           supplier::TRemoveAdapterCallback remove,
                                                           supplier::TAdapterNameCallback name) {
    try {
        RegisterFactory(create, remove, name);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
