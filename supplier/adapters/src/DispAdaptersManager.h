// Typed interfaces handed to dispatch consumers: a typed interface that is not a dispatch object
// itself is wrapped by a TSDKAdapter (or, for an object that does not count references, a
// TSDKNonRefCountedAdapter), one wrapper per interface, cached by the process-wide
// TSDKAdapterManager. The cache holds no references: a wrapper lives while its consumers hold it
// and removes its own entry as it goes. Any thread may call in.
#pragma once

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <ole/ole.h>

#include "DispatchObject.h"

namespace tessaly {

// {8E9D9205-C7B5-43AD-93EF-03ECD74B62BB}
constexpr IID IID_ISDKAdapterFreeNotify{0x8E9D9205, 0xC7B5, 0x43AD, {0x93, 0xEF, 0x03, 0xEC, 0xD7, 0x4B, 0x62, 0xBB}};

// Told by the owner of an object that does not count references before the object goes.
struct ISDKAdapterFreeNotify : IUnknown {
    static constexpr const IID& iid = IID_ISDKAdapterFreeNotify;
    virtual HRESULT ObjectDestroyed() = 0;

protected:
    ~ISDKAdapterFreeNotify() = default;
};

// A typed interface as a dispatch object: Invoke runs the DISPID on the wrapped interface through
// the SDK libraries; the wrapper holds a reference to it.
class TSDKAdapter : public TDispatchObject<IDispatch> {
public:
    // `key` is the interface pointer the manager caches the wrapper under.
    TSDKAdapter(IUnknown* intf, const void* key);

    HRESULT QueryInterface(const IID& riid, void** object) override;
    HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override;
    const TSdkClass& SdkClass() const override;

protected:
    ~TSDKAdapter() override;
    // The object calls go to; nil once it is gone.
    virtual IUnknown* Target() const { return FIntf.Get(); }

    const void* const FKey;

private:
    ole::ComPtr<IUnknown> FIntf;
};

// The wrapper of an object that does not count references: it holds the object by a plain
// pointer, which the object's owner clears through ObjectDestroyed before the object goes.
class TSDKNonRefCountedAdapter final : public TSDKAdapter, public ISDKAdapterFreeNotify {
public:
    explicit TSDKNonRefCountedAdapter(IUnknown* intf);

    HRESULT QueryInterface(const IID& riid, void** object) override;
    uint32_t AddRef() override { return TSDKAdapter::AddRef(); }
    uint32_t Release() override { return TSDKAdapter::Release(); }
    // E_UNEXPECTED, without calling the SDK library, once the object is gone.
    HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override;
    const TSdkClass& SdkClass() const override;

    HRESULT ObjectDestroyed() override;

private:
    IUnknown* Target() const override { return FWeekReference.load(std::memory_order_acquire); }

    std::atomic<IUnknown*> FWeekReference;
};

class TSDKAdapterManager {
public:
    // The dispatch object for a typed interface (a new reference): nil for nil, the interface's
    // own IDispatch when it answers one, else its live cached wrapper or a new one.
    ole::ComPtr<IDispatch> GetAdapter(IUnknown* intf);
    // Drops the entry of `key` while it still names `adapter`.
    void Remove(const void* key, const TSDKAdapter* adapter);

private:
    std::mutex FLock;
    std::unordered_map<const void*, TSDKAdapter*> FAdapters;
};

// The process-wide manager, made on first use and never freed.
TSDKAdapterManager& GetSDKAdapterManager();

// What an adapter call passes for a typed interface argument: the object a script-engine wrapper
// holds, or the interface itself, when it is a dispatch object; else the manager's wrapper.
ole::ComPtr<IDispatch> DispatchForInterface(IUnknown* intf);
// The same for a notification argument, which the platform library may hand over wrapped in a
// service object named "vormex.kvn.SDK".
ole::ComPtr<IDispatch> DispatchForServiceObject(IUnknown* intf);

} // namespace tessaly
