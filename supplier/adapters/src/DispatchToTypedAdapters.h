// Typed platform interfaces over dispatch objects that the design host hands in: the adapter
// base, the process-wide adapter cache, the registries of adapter classes and names, and the
// three factory callbacks the platform SDK library calls. The cache holds a reference to each
// adapter and its dispatch object until the library asks for the pair's removal. The registries
// are filled at start-up and only read afterwards; everything else may be called on any thread.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include <ole/ole.h>
#include <supplier/DispAdapter.h>

namespace tessaly {

// An adapter class: its name, the interfaces it declares (its own first, then its bases') and
// how to make one over a dispatch object. Its address identifies the class.
struct TAbstractAdapterClass {
    const char* name;
    std::span<const IID* const> interfaces;
    IUnknown* (*create)(IDispatch* dispatch); // the new adapter's IUnknown, one reference
};

// What every adapter shares: the wrapped dispatch object (held with a reference), the class it
// was made as, its reference count and IDispAdapter.
class TAbstractAdapter : public supplier::IDispAdapter {
public:
    TAbstractAdapter(const TAbstractAdapter&) = delete;
    TAbstractAdapter& operator=(const TAbstractAdapter&) = delete;

    // Calls the dispatch object's SupportsInterface (DISPID 1023).
    HRESULT SupportsInterface(const char16_t* name, uint8_t* result) override;

    const TAbstractAdapterClass& ClassType() const { return FClassType; }
    IDispatch* Dispatch() const { return FIntf.Get(); }

protected:
    TAbstractAdapter(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass)
        : FClassType(adapterClass), FIntf(dispatch) {}
    virtual ~TAbstractAdapter() = default;

    // IDispatch gives the wrapped dispatch object; a declared interface gives `typed`; an
    // interface whose service name the dispatch object supports gives the typed interface the
    // platform library makes for it; anything else is asked of the dispatch object.
    HRESULT QueryAdapter(const IID& riid, void** object, IUnknown* typed);
    uint32_t AddRefAdapter() { return FRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32_t ReleaseAdapter() {
        uint32_t left = FRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    const TAbstractAdapterClass& FClassType;
    const ole::ComPtr<IDispatch> FIntf;

private:
    std::atomic<uint32_t> FRefCount{1};
};

// The adapter base for one typed interface I (which begins with its bases' members).
template <class I>
class TAdapter : public TAbstractAdapter, public I {
public:
    HRESULT QueryInterface(const IID& riid, void** object) override {
        return QueryAdapter(riid, object, static_cast<I*>(this));
    }
    uint32_t AddRef() override { return AddRefAdapter(); }
    uint32_t Release() override { return ReleaseAdapter(); }

protected:
    TAdapter(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass)
        : TAbstractAdapter(dispatch, adapterClass) {}
};

class TDispAdapterManager {
public:
    // The cached adapter of the pair, or a new one (a new reference); nil for a nil dispatch.
    ole::ComPtr<IUnknown> GetAdapter(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass);
    // Drops the pair; false when it was not cached.
    bool Remove(IDispatch* dispatch, const TAbstractAdapterClass& adapterClass);
    void Clear();

private:
    using TConcatType = std::pair<IDispatch*, const TAbstractAdapterClass*>;
    struct TEntry {
        ole::ComPtr<IDispatch> dispatch;
        ole::ComPtr<IUnknown> adapter;
    };
    // The cache in shards by dispatch object, each with its own lock, so that threads working on
    // different objects rarely meet.
    struct TShard {
        std::mutex FLock;
        std::map<TConcatType, TEntry> FAdapters;
    };
    static constexpr size_t ShardCount = 64;
    TShard& ShardOf(IDispatch* dispatch);

    TShard FShards[ShardCount];
};

// The process-wide cache, made on first use and never freed.
TDispAdapterManager& GetDispAdapterManager();

// Start-up only: an IID registered again keeps its first class or name.
void RegisterAdapterClass(const IID& iid, const TAbstractAdapterClass& adapterClass);
void RegisterAdapterName(const IID& iid, std::u16string name);
const TAbstractAdapterClass* FindAdapterClass(const IID& iid);
const std::u16string* FindAdapterName(const IID& iid);

// The typed interface `iid` the platform library makes over a dispatch object (a new reference in
// *typed): S_OK, or E_NOINTERFACE with nil.
HRESULT TypedInterfaceForDispatch(const IID& iid, IDispatch* dispatch, void** typed);

// The factory callbacks, in the order SdkRegisterAdaptersFactory takes them. None raises.
HRESULT CreateAdapterCallback(const IID* iid, IDispatch* dispatch, IUnknown** adapter);
HRESULT RemoveAdapterCallback(const IID* iid, IDispatch* dispatch, uint8_t* removed);
HRESULT AdapterNameCallback(const IID* iid, BSTR* name, uint8_t* found);

} // namespace tessaly
