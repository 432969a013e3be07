#include "AdapterCache.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "TypedProxies.h"

namespace kvnsdk {

namespace {

struct PairKey {
    IID iid;
    IDispatch* dispatch;
    bool operator<(const PairKey& other) const {
        if (dispatch != other.dispatch)
            return std::less<IDispatch*>()(dispatch, other.dispatch);
        return std::memcmp(&iid, &other.iid, sizeof(IID)) < 0;
    }
};

struct Factory {
    supplier::TCreateAdapterCallback create;
    supplier::TRemoveAdapterCallback remove;
    supplier::TAdapterNameCallback name;
};

// The proxies in shards by dispatch object, so searches on many threads rarely meet on a lock.
struct Shard {
    std::mutex lock;
    std::map<PairKey, ole::ComPtr<IUnknown>> proxies;
};

constexpr size_t ShardCount = 64;

struct Cache {
    Shard shards[ShardCount];
    std::mutex factoryLock;
    std::vector<Factory> factories;
};

// Never freed: proxies may still be released by other modules while the process ends.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

Shard& ShardOf(IDispatch* dispatch) {
    return TheCache().shards[(reinterpret_cast<uintptr_t>(dispatch) >> 4) % ShardCount];
}

std::vector<Factory> Factories() {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.factoryLock);
    return cache.factories;
}

} // namespace

ole::ComPtr<IUnknown> GetHardInterface(const IID& iid, IDispatch* dispatch) {
    if (dispatch == nullptr)
        return nullptr;
    {
        Shard& shard = ShardOf(dispatch);
        std::lock_guard guard(shard.lock);
        auto found = shard.proxies.find(PairKey{iid, dispatch});
        if (found != shard.proxies.end())
            return found->second;
        if (ole::ComPtr<IUnknown> proxy = CreateTypedProxy(iid, dispatch)) {
            shard.proxies.emplace(PairKey{iid, dispatch}, proxy);
            return proxy;
        }
    }
    // Factories may call back into this library: they run outside the lock.
    for (const Factory& factory : Factories()) {
        IUnknown* adapter = nullptr;
        if (factory.create != nullptr && SUCCEEDED(factory.create(&iid, dispatch, &adapter)) && adapter != nullptr)
            return ole::ComPtr<IUnknown>::Attach(adapter);
    }
    return nullptr;
}

void RemoveHardInterface(const IID& iid, IDispatch* dispatch) {
    ole::ComPtr<IUnknown> dropped;
    {
        Shard& shard = ShardOf(dispatch);
        std::lock_guard guard(shard.lock);
        auto found = shard.proxies.find(PairKey{iid, dispatch});
        if (found != shard.proxies.end()) {
            dropped = std::move(found->second); // released outside the lock
            shard.proxies.erase(found);
            return;
        }
    }
    for (const Factory& factory : Factories()) {
        uint8_t removed = 0;
        if (factory.remove != nullptr && SUCCEEDED(factory.remove(&iid, dispatch, &removed)) && removed != 0)
            return;
    }
}

void RegisterFactory(supplier::TCreateAdapterCallback create, supplier::TRemoveAdapterCallback remove,
                     supplier::TAdapterNameCallback name) {
    Cache& cache = TheCache();
    std::lock_guard guard(cache.factoryLock);
    cache.factories.push_back(Factory{create, remove, name});
}

bool ResolveName(const IID& iid, BSTR* name) {
    for (const Factory& factory : Factories()) {
        uint8_t found = 0;
        BSTR text = nullptr;
        if (factory.name != nullptr && SUCCEEDED(factory.name(&iid, &text, &found)) && found != 0) {
            *name = text;
            return true;
        }
        SysFreeString(text);
    }
    return false;
}

} // namespace kvnsdk
