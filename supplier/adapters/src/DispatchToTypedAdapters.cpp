/*
 * Serves the platform library's requests for typed interfaces over dispatch objects. A request
 * first tries the object itself, then looks up a class by IID and takes the pair's adapter from a
 * sharded cache, which makes it on the first request. The cached references keep both objects
 * alive until the pair is dropped. Registration must be finished before other threads look
 * anything up, because the lists have no lock.
 */
#include "DispatchToTypedAdapters.h"

#include <vector>

#include <supplier/DispCall.h>
#include <supplier/DispIds.h>

#include "AdapterCalls.h"
#include "BorderGuard.h"
#include "DispatchDllSupport.h"

namespace tessaly {

namespace {

// Filled at start-up, read without a lock afterwards; never freed, as adapters are made and
// released until the process's end.
struct TRegistries {
    std::vector<std::pair<IID, const TAbstractAdapterClass*>> classes;
    std::vector<std::pair<IID, std::u16string>> names;
};

TRegistries& Registries() {
    static TRegistries* registries = new TRegistries;
    return *registries;
}

// The result points into the list, so it stays valid only until a later registration makes the
// list grow.
template <class T>
auto* FindIn(std::vector<std::pair<IID, T>>& list, const IID& iid) {
    for (auto& entry : list)
        if (entry.first == iid)
            return &entry.second;
    // The cast matters for the deduced return type: a bare nullptr would not match the T* of the
    // other return.
    return static_cast<T*>(nullptr);
}

} // namespace

HRESULT TAbstractAdapter::SupportsInterface(const char16_t* name, uint8_t* result) {
    if (result == nullptr)
        return E_POINTER;
    *result = 0;
    // The answer is already 0 here, so a call that raises leaves it at no.
    return Guarded([&]() -> HRESULT {
        *result = supplier::DispBoolean(FIntf.Get(), supplier::DISPID_SupportsInterface, InText(name)) ? 1 : 0;
        return S_OK;
    });
}

HRESULT TAbstractAdapter::QueryAdapter(const IID& riid, void** object, IUnknown* typed) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The wrapped object answers IDispatch itself, so the reference is counted on it and not on
    // the adapter.
    if (riid == IID_IDispatch) {
        if (!FIntf)
            return E_NOINTERFACE;
        FIntf->AddRef();
        *object = FIntf.Get();
        return S_OK;
    }
    // Both answers go through the IDispAdapter base, so IUnknown is the same pointer on every
    // query, as COM identity requires.
    if (riid == IID_IUnknown || riid == supplier::IID_IDispAdapter) {
        AddRefAdapter();
        *object = riid == IID_IUnknown ? static_cast<IUnknown*>(static_cast<IDispAdapter*>(this))
                                       : static_cast<IDispAdapter*>(this);
        return S_OK;
    }
    // One pointer serves every declared interface, because the typed interface begins with its
    // bases' members.
    for (const IID* declared : FClassType.interfaces)
        if (*declared == riid) {
            AddRefAdapter();
            *object = typed;
            return S_OK;
        }
    if (!FIntf)
        return E_NOINTERFACE;
    // A sibling interface the dispatch object says it supports: the platform library makes it.
    try {
        // A name that resolves and is supported settles the query with the platform library's
        // answer, even a failure. With no name, or an answer of no, the dispatch object is asked
        // below.
        std::u16string service;
        if (SdkResolveServiceName(riid, service)) {
            uint8_t supported = 0;
            if (FAILED(SupportsInterface(service.c_str(), &supported)))
                return E_NOINTERFACE;
            if (supported != 0)
                return TypedInterfaceForDispatch(riid, FIntf.Get(), object);
        }
    } catch (...) {
        return E_NOINTERFACE;
    }
    return FIntf->QueryInterface(riid, object);
}

TDispAdapterManager::TShard& TDispAdapterManager::ShardOf(IDispatch* dispatch) {
    // Without the shift, objects aligned to 16 bytes would fall into only 4 of the 64 shards. With
    // it, 0x1230 gives 0x123, which is 291, and so shard 35; 0x1240 gives shard 36.
    return FShards[(reinterpret_cast<uintptr_t>(dispatch) >> 4) % ShardCount];
}

ole::ComPtr<IUnknown> TDispAdapterManager::GetAdapter(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass) {
    if (dispatch == nullptr)
        return nullptr;
    TShard& shard = ShardOf(dispatch);
    // The new adapter is made under this lock, so two threads asking for the same pair cannot make
    // two. `create` must not come back to this shard, since the mutex is not recursive.
    std::lock_guard guard(shard.FLock);
    auto found = shard.FAdapters.find(TConcatType{dispatch, &adapterClass});
    if (found != shard.FAdapters.end())
        return found->second.adapter;
    ole::ComPtr<IUnknown> adapter = ole::ComPtr<IUnknown>::Attach(adapterClass.create(dispatch));
    // The entry's own reference to the dispatch object keeps that address from being reused by
    // another object while it serves as the key.
    shard.FAdapters.emplace(TConcatType{dispatch, &adapterClass}, TEntry{ole::ComPtr<IDispatch>(dispatch), adapter});
    return adapter;
}

bool TDispAdapterManager::Remove(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass) {
    TEntry dropped; // released outside the lock: the adapter's last release may call back in
    TShard& shard = ShardOf(dispatch);
    std::lock_guard guard(shard.FLock);
    auto found = shard.FAdapters.find(TConcatType{dispatch, &adapterClass});
    if (found == shard.FAdapters.end())
        return false;
    dropped = std::move(found->second);
    shard.FAdapters.erase(found);
    return true;
}

void TDispAdapterManager::Clear() {
    for (TShard& shard : FShards) {
        // Declared before the guard and so destroyed after it: the adapters are released with the
        // shard unlocked.
        std::map<TConcatType, TEntry> dropped;
        std::lock_guard guard(shard.FLock);
        dropped.swap(shard.FAdapters);
    }
}

// Never destroyed: adapters that other modules release at the process's end remove themselves
// from it, after this library's static objects may be gone.
TDispAdapterManager& GetDispAdapterManager() {
    static TDispAdapterManager* manager = new TDispAdapterManager;
    return *manager;
}

void RegisterAdapterClass(const IID& iid, const TAbstractAdapterClass& adapterClass) {
    if (FindAdapterClass(iid) == nullptr)
        Registries().classes.emplace_back(iid, &adapterClass);
}

void RegisterAdapterName(const IID& iid, std::u16string name) {
    if (FindAdapterName(iid) == nullptr)
        Registries().names.emplace_back(iid, std::move(name));
}

const TAbstractAdapterClass* FindAdapterClass(const IID& iid) {
    const TAbstractAdapterClass** found = FindIn(Registries().classes, iid);
    return found != nullptr ? *found : nullptr;
}

const std::u16string* FindAdapterName(const IID& iid) { return FindIn(Registries().names, iid); }

HRESULT TypedInterfaceForDispatch(const IID& iid, IDispatch* dispatch, void** typed) {
    if (typed == nullptr)
        return E_POINTER;
    *typed = nullptr;
    ole::ComPtr<IUnknown> made = SdkGetHardInterface(iid, dispatch);
    if (made && SUCCEEDED(made->QueryInterface(iid, typed)) && *typed != nullptr)
        return S_OK;
    *typed = nullptr;
    return E_NOINTERFACE;
}

HRESULT CreateAdapterCallback(const IID* iid, IDispatch* dispatch, IUnknown** adapter) {
    if (adapter == nullptr)
        return E_POINTER;
    *adapter = nullptr;
    if (iid == nullptr)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (dispatch == nullptr)
            return S_OK;
        if (SUCCEEDED(dispatch->QueryInterface(*iid, reinterpret_cast<void**>(adapter))) && *adapter != nullptr)
            return S_OK;
        *adapter = nullptr;
        // Detach hands the reference to the caller. With no class registered the result is S_OK
        // and nil, so callers must test the pointer as well.
        if (const TAbstractAdapterClass* adapterClass = FindAdapterClass(*iid))
            *adapter = GetDispAdapterManager().GetAdapter(dispatch, *adapterClass).Detach();
        return S_OK;
    });
}

HRESULT RemoveAdapterCallback(const IID* iid, IDispatch* dispatch, uint8_t* removed) {
    if (removed == nullptr)
        return E_POINTER;
    *removed = 0;
    if (iid == nullptr)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        if (const TAbstractAdapterClass* adapterClass = FindAdapterClass(*iid)) {
            GetDispAdapterManager().Remove(dispatch, *adapterClass);
            *removed = 1;
        }
        return S_OK;
    });
}

HRESULT AdapterNameCallback(const IID* iid, BSTR* name, uint8_t* found) {
    if (name == nullptr || found == nullptr)
        return E_POINTER;
    *name = nullptr;
    *found = 0;
    if (iid == nullptr)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // `found` is what marks an unregistered IID; the name is then made from empty text.
        const std::u16string* registered = FindAdapterName(*iid);
        *name = ole::AllocBstr(registered != nullptr ? std::u16string_view(*registered) : std::u16string_view());
        *found = registered != nullptr ? 1 : 0;
        return S_OK;
    });
}

} // namespace tessaly
