#include "AdapterCache.h"

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>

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

// The proxies in shards by dispatch object, so searches on many threads rarely meet on a lock;
// each shard on cache lines of its own, so threads on neighbouring shards do not slow each other.
struct alignas(64) Shard {
    std::mutex lock;
    std::map<PairKey, ole::ComPtr<IUnknown>> proxies;
};

constexpr size_t ShardCount = 256; // the top 8 bits of the mixed address pick one
constexpr size_t MaxFactories = 16;

// Factories are only ever added: a reader takes the published count and reads that many entries
// without a lock.
struct Cache {
    Shard shards[ShardCount];
    std::mutex factoryLock;
    std::array<Factory, MaxFactories> factories{};
    std::atomic<size_t> factoryCount{0};
};

// Never freed: proxies may still be released by other modules while the process ends.
Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

// Every bit of the address counts: the heaps of different threads lie at aligned addresses, so
// objects that threads make in the same order share their low bits.
Shard& ShardOf(IDispatch* dispatch) {
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(dispatch)) * 0x9E3779B97F4A7C15u;
    return TheCache().shards[mixed >> 56];
}

std::span<const Factory> Factories() {
    Cache& cache = TheCache();
    return std::span<const Factory>(cache.factories.data(), cache.factoryCount.load(std::memory_order_acquire));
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
    const size_t count = cache.factoryCount.load(std::memory_order_relaxed);
    if (count == MaxFactories)
        throw std::length_error("too many adapter factories");
    cache.factories[count] = Factory{create, remove, name};
    cache.factoryCount.store(count + 1, std::memory_order_release);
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
