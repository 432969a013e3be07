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
    if (dispatch != other.dispatch) return std::less<IDispatch*>()(dispatch, other.dispatch);
    return std::memcmp(&iid, &other.iid, sizeof(IID)) < 0;
  }
};

struct Factory {
  supplier::TCreateAdapterCallback create;
  supplier::TRemoveAdapterCallback remove;
  supplier::TAdapterNameCallback name;
};

struct Cache {
  std::mutex lock;
  std::map<PairKey, ole::ComPtr<IUnknown>> proxies;
  std::vector<Factory> factories;
};

// Never freed: proxies may still be released by other modules while the process ends.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::vector<Factory> Factories() {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
  return cache.factories;
}

}  // namespace

ole::ComPtr<IUnknown> GetHardInterface(const IID& iid, IDispatch* dispatch) {
  if (dispatch == nullptr) return nullptr;
  Cache& cache = TheCache();
  {
    std::lock_guard guard(cache.lock);
    auto found = cache.proxies.find(PairKey{iid, dispatch});
    if (found != cache.proxies.end()) return found->second;
    if (ole::ComPtr<IUnknown> proxy = CreateTypedProxy(iid, dispatch)) {
      cache.proxies.emplace(PairKey{iid, dispatch}, proxy);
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
  Cache& cache = TheCache();
  ole::ComPtr<IUnknown> dropped;
  {
    std::lock_guard guard(cache.lock);
    auto found = cache.proxies.find(PairKey{iid, dispatch});
    if (found != cache.proxies.end()) {
      dropped = std::move(found->second);  // released outside the lock
      cache.proxies.erase(found);
      return;
    }
  }
  for (const Factory& factory : Factories()) {
    uint8_t removed = 0;
    if (factory.remove != nullptr && SUCCEEDED(factory.remove(&iid, dispatch, &removed)) && removed != 0) return;
  }
}

void RegisterFactory(supplier::TCreateAdapterCallback create, supplier::TRemoveAdapterCallback remove,
                     supplier::TAdapterNameCallback name) {
  Cache& cache = TheCache();
  std::lock_guard guard(cache.lock);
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

}  // namespace kvnsdk
