/*
 * Finds an IDispatch for a typed interface. Script-engine wrappers and service objects are
 * unwrapped first, then the interface's own IDispatch is preferred, and a wrapper is made only as
 * a last resort. Wrappers are shared through a locked map of plain pointers, so lookup and a
 * wrapper's own removal must agree on which entry is live.
 */
#include "DispAdaptersManager.h"

#include <supplier/AsciiText.h>
#include <supplier/PlatformInterfaces.h>

#include "AdapterCalls.h"

namespace tessaly {

namespace {

const IID* const NonRefCountedInterfaces[] = {&IID_ISDKAdapterFreeNotify};
const TSdkClass SDKAdapterClass{&DispatchObjectClass, {}};
const TSdkClass SDKNonRefCountedAdapterClass{&SDKAdapterClass, NonRefCountedInterfaces};

constexpr std::u16string_view PlatformServiceName = u"vormex.kvn.SDK";

} // namespace

TSDKAdapter::TSDKAdapter(IUnknown* intf, const void* key) : FKey(key), FIntf(intf) {}

// Members are destroyed after this body, so for a counting object the entry goes while FIntf still
// keeps the key's address in use.
TSDKAdapter::~TSDKAdapter() { GetSDKAdapterManager().Remove(FKey, this); }

HRESULT TSDKAdapter::QueryInterface(const IID& riid, void** object) {
    HRESULT hr = TDispatchObject::QueryInterface(riid, object);
    if (hr != E_NOINTERFACE)
        return hr;
    // What the wrapper lacks is asked of the target, so the pointer returned then belongs to the
    // wrapped object, not to the wrapper.
    IUnknown* target = Target();
    return target != nullptr ? target->QueryInterface(riid, object) : E_NOINTERFACE;
}

HRESULT TSDKAdapter::GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID, DISPID* ids) {
    return SdkGetIDsOfNames(riid, names, count, ids);
}

HRESULT TSDKAdapter::Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excepInfo, uint32_t* argErr) {
    return SdkInvokeDispatch(FIntf.Get(), &SdkClass(), member, flags, params, result, excepInfo, argErr);
}

const TSdkClass& TSDKAdapter::SdkClass() const { return SDKAdapterClass; }

// The nil argument leaves the base's FIntf empty, so the object is not released with the wrapper;
// its address still serves as the key.
TSDKNonRefCountedAdapter::TSDKNonRefCountedAdapter(IUnknown* intf) : TSDKAdapter(nullptr, intf), FWeekReference(intf) {}

HRESULT TSDKNonRefCountedAdapter::QueryInterface(const IID& riid, void** object) {
    if (object != nullptr && riid == IID_ISDKAdapterFreeNotify) {
        *object = static_cast<ISDKAdapterFreeNotify*>(this);
        AddRef();
        return S_OK;
    }
    return TSDKAdapter::QueryInterface(riid, object);
}

HRESULT TSDKNonRefCountedAdapter::Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) {
    IUnknown* target = Target();
    if (target == nullptr)
        return E_UNEXPECTED;
    return SdkInvokeDispatch(target, &SdkClass(), member, flags, params, result, excepInfo, argErr);
}

const TSdkClass& TSDKNonRefCountedAdapter::SdkClass() const { return SDKNonRefCountedAdapterClass; }

HRESULT TSDKNonRefCountedAdapter::ObjectDestroyed() {
    // Removed first, so that a later object at the same address gets a wrapper of its own. The
    // destructor's second Remove then finds no entry naming this wrapper.
    GetSDKAdapterManager().Remove(FKey, this);
    FWeekReference.store(nullptr, std::memory_order_release);
    return S_OK;
}

ole::ComPtr<IDispatch> TSDKAdapterManager::GetAdapter(IUnknown* intf) {
    if (intf == nullptr)
        return nullptr;
    ole::ComPtr<IDispatch> dispatch;
    if (SUCCEEDED(intf->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put()))) && dispatch)
        return dispatch;
    // Held through the insertion, so two threads share one wrapper. It also keeps a found pointer
    // valid, as a dying wrapper needs this lock in Remove before its memory goes.
    std::lock_guard guard(FLock);
    auto found = FAdapters.find(intf);
    // A wrapper whose count already reached 0 is on its way out: it is replaced, not revived.
    if (found != FAdapters.end() && found->second->TryAddRef())
        return ole::ComPtr<IDispatch>::Attach(found->second);
    // A counting object returns different values here, such as 4 then 3; one that returns the same
    // value twice is taken not to count. The caller's reference keeps this Release from being the
    // last.
    const uint32_t afterAddRef = intf->AddRef();
    const uint32_t afterRelease = intf->Release();
    TSDKAdapter* adapter =
        afterAddRef == afterRelease ? new TSDKNonRefCountedAdapter(intf) : new TSDKAdapter(intf, intf);
    FAdapters[intf] = adapter;
    return ole::ComPtr<IDispatch>::Attach(adapter);
}

void TSDKAdapterManager::Remove(const void* key, const TSDKAdapter* adapter) {
    std::lock_guard guard(FLock);
    auto found = FAdapters.find(key);
    // A replaced wrapper may get here after its successor took the key; the comparison keeps the
    // successor's entry.
    if (found != FAdapters.end() && found->second == adapter)
        FAdapters.erase(found);
}

// Never destroyed: adapters that other modules release at the process's end remove themselves
// from it, after this library's static objects may be gone.
TSDKAdapterManager& GetSDKAdapterManager() {
    static TSDKAdapterManager* manager = new TSDKAdapterManager;
    return *manager;
}

ole::ComPtr<IDispatch> DispatchForInterface(IUnknown* intf) {
    if (intf == nullptr)
        return nullptr;
    ole::ComPtr<IUnknown> taken(intf);
    ole::ComPtr<supplier::IScriptObjectWrapper> wrapper;
    if (SUCCEEDED(taken.As(wrapper)) && wrapper) {
        IUnknown* inner = nullptr;
        if (SUCCEEDED(wrapper->GetWrappedObject(&inner)))
            taken = ole::ComPtr<IUnknown>::Attach(inner);
        else
            taken.Reset();
    }
    ole::ComPtr<IDispatch> dispatch;
    if (taken && SUCCEEDED(taken.As(dispatch)) && dispatch)
        return dispatch;
    // Also reached when unwrapping failed or gave an object without IDispatch; the manager is then
    // asked about `intf`, not the inner object.
    return GetSDKAdapterManager().GetAdapter(intf);
}

ole::ComPtr<IDispatch> DispatchForServiceObject(IUnknown* intf) {
    if (intf == nullptr)
        return nullptr;
    ole::ComPtr<supplier::ISDKServiceObject> service;
    if (SUCCEEDED(ole::ComPtr<IUnknown>(intf).As(service)) && service) {
        BSTR name = nullptr;
        HRESULT hr = service->GetServiceName(&name);
        ole::Bstr owned = ole::Bstr::Attach(name);
        if (SUCCEEDED(hr) && supplier::SameTextAscii(owned.View(), PlatformServiceName)) {
            IUnknown* inner = nullptr;
            // The temporary holds the inner object until DispatchForInterface has returned; a
            // failure or nil falls through to the plain conversion.
            if (SUCCEEDED(service->GetInnerObject(&inner)) && inner != nullptr)
                return DispatchForInterface(ole::ComPtr<IUnknown>::Attach(inner).Get());
        }
    }
    return DispatchForInterface(intf);
}

} // namespace tessaly
