// The entry points of the two SDK libraries (the platform library "KVNSDK.so" and the plug-in
// library "QZWSDK.so") as the loader binds them by name. All answer an HRESULT.
// Threads: the contract takes no lock; which threads may call each entry point is the SDK
// library's to say. Ownership: a BSTR or interface an entry point hands out belongs to the caller.
#pragma once

#include <cstdint>

#include <ole/ole.h>

namespace supplier {

// Factory callbacks a module registers with the platform library for typed interfaces the
// library does not make itself.
using TCreateAdapterCallback = HRESULT (*)(const IID* iid, IDispatch* dispatch, IUnknown** adapter);
using TRemoveAdapterCallback = HRESULT (*)(const IID* iid, IDispatch* dispatch, uint8_t* removed);
using TAdapterNameCallback = HRESULT (*)(const IID* iid, BSTR* name, uint8_t* found);

// Both libraries.
using TInvokeDispatch = HRESULT (*)(IUnknown* instance, const void* classToken, DISPID dispId, uint32_t flags,
                                    DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr);
using TGetIDsOfNames = HRESULT (*)(IID iid, char16_t** names, uint32_t count, DISPID* ids);

// The platform library only.
using TGetHardInterfaceByDispatch = HRESULT (*)(const IID* iid, IDispatch* dispatch, IUnknown** typed);
using TRemoveHardInterfaceAdapter = HRESULT (*)(const IID* iid, IDispatch* dispatch);
using TResolveServiceName = HRESULT (*)(const IID* iid, BSTR* name, uint8_t* found);
using TRegisterHardInterfaceAdaptersFactory = HRESULT (*)(TCreateAdapterCallback create, TRemoveAdapterCallback remove,
                                                          TAdapterNameCallback name);

} // namespace supplier
