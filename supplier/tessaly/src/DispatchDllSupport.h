// The one place through which every call into the two SDK libraries goes: each is loaded on
// first use (the host program's "System/" folder first, else the folder of Tessaly.so), dispatch
// calls are routed by DISPID, and typed interfaces are made over dispatch objects.
#pragma once

#include <span>
#include <string>

#include <ole/ole.h>
#include <supplier/SdkEntryPoints.h>

namespace tessaly {

// 0 when the library is available, E_FAIL otherwise; a failed load is tried again next time.
HRESULT LoadPluginSdk();
HRESULT LoadPlatformSdk();

// DISPIDs below 500000 go to the platform library, the others to the plug-in library;
// DISP_E_MEMBERNOTFOUND when the owning library is unavailable.
HRESULT SdkInvokeDispatch(IUnknown* instance, const void* classToken, DISPID dispId, uint32_t flags, DISPPARAMS* params,
                          VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr);
// The plug-in library first, then the platform library; 0 or DISP_E_MEMBERNOTFOUND.
HRESULT SdkGetIDsOfNames(const IID& iid, char16_t** names, uint32_t count, DISPID* ids);

// A class of this library's dispatch objects: the interfaces it declares itself, in declaration
// order, and its parent class. Its address is the class token the SDK libraries receive.
struct TSdkClass {
    const TSdkClass* parent;
    std::span<const IID* const> interfaces;
};

// Name lookup for an object of `objectClass`: from the class up through its parents, each
// class's interfaces asked of the plug-in library in order, then of the platform library; the
// first answer 0 ends it. 0 or DISP_E_MEMBERNOTFOUND.
HRESULT SdkGetIDsOfNamesForObject(const TSdkClass& objectClass, char16_t** names, uint32_t count, DISPID* ids);

// The typed interface the platform library makes for the dispatch object; nil when the library
// is missing or makes none. Raises EOleSysError on a failure result.
ole::ComPtr<IUnknown> SdkGetHardInterface(const IID& iid, IDispatch* dispatch);
void SdkRemoveHardInterfaceAdapter(const IID& iid, IDispatch* dispatch);
bool SdkResolveServiceName(const IID& iid, std::u16string& name);
void SdkRegisterAdaptersFactory(supplier::TCreateAdapterCallback create, supplier::TRemoveAdapterCallback remove,
                                supplier::TAdapterNameCallback name);

// The typed interface I over a dispatch object, or nil.
template <class I>
ole::ComPtr<I> SdkTypedInterface(IDispatch* dispatch) {
    ole::ComPtr<IUnknown> typed = SdkGetHardInterface(I::iid, dispatch);
    ole::ComPtr<I> result;
    if (typed)
        typed.As(result);
    return result;
}

} // namespace tessaly
