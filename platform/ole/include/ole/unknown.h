// IUnknown and IDispatch with the COM method order, a reference-counted object base and a smart pointer.
// Objects cross module borders only through these abstract classes: no C++ exception and no dynamic_cast.
#pragma once

#include <atomic>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ole/guid.h"
#include "ole/hresult.h"
#include "ole/variant.h"

struct ITypeInfo; // type information is never served here

// {00000000-0000-0000-C000-000000000046}
constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {00020400-0000-0000-C000-000000000046}
constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
    static constexpr const IID& iid = IID_IUnknown;
    virtual HRESULT QueryInterface(const IID& riid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IDispatch : IUnknown {
    static constexpr const IID& iid = IID_IDispatch;
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, uint32_t* argErr) = 0;

protected:
    ~IDispatch() = default;
};

namespace ole {

// Implements IUnknown for a class that realises the interfaces Itfs (each with a static `iid`).
// QueryInterface answers those interfaces, their IUnknown and, when one of them is an IDispatch,
// IDispatch; a derived class adds others by overriding QueryExtraInterface.
template <class... Itfs>
class ComObject : public Itfs... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(const IID& riid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(static_cast<First*>(this));
        } else if (!(... || Match<Itfs>(riid, object)) && !MatchDispatch(riid, object)) {
            return QueryExtraInterface(riid, object);
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // A new reference unless the count already reached 0, when the object is on its way out; for
    // caches that keep plain pointers to objects which remove themselves as they go.
    bool TryAddRef() {
        uint32_t count = refs_.load(std::memory_order_relaxed);
        while (count != 0)
            if (refs_.compare_exchange_weak(count, count + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        return false;
    }
    uint32_t Release() override {
        uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;
    // Sets *object (without adding a reference) and answers S_OK for further interfaces.
    virtual HRESULT QueryExtraInterface(const IID&, void**) { return E_NOINTERFACE; }

private:
    using First = std::tuple_element_t<0, std::tuple<Itfs...>>;
    template <class I>
    bool Match(const IID& riid, void** object) {
        if (riid != I::iid)
            return false;
        *object = static_cast<I*>(this);
        return true;
    }
    bool MatchDispatch(const IID& riid, void** object) {
        if (riid != IID_IDispatch)
            return false;
        return (... || MatchAsDispatch<Itfs>(object));
    }
    template <class I>
    bool MatchAsDispatch(void** object) {
        if constexpr (std::is_base_of_v<IDispatch, I>) {
            *object = static_cast<IDispatch*>(static_cast<I*>(this));
            return true;
        } else {
            return false;
        }
    }

    std::atomic<uint32_t> refs_{1};
};

// Holds one reference to a COM object.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference.
    explicit ComPtr(T* p) : p_(p) {
        if (p_)
            p_->AddRef();
    }
    // Takes over a reference the caller owns.
    static ComPtr Attach(T* owned) {
        ComPtr c;
        c.p_ = owned;
        return c;
    }
    ComPtr(const ComPtr& o) : p_(o.p_) {
        if (p_)
            p_->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_)
            p_->Release();
    }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Releases the current object and gives the slot to an out parameter.
    T** Put() {
        Reset();
        return &p_;
    }
    T* Detach() { return std::exchange(p_, nullptr); }
    void Reset() {
        if (p_)
            std::exchange(p_, nullptr)->Release();
    }

    template <class U>
    HRESULT As(ComPtr<U>& out) const {
        out.Reset();
        if (!p_)
            return E_POINTER;
        return p_->QueryInterface(U::iid, reinterpret_cast<void**>(out.Put()));
    }

private:
    T* p_ = nullptr;
};

} // namespace ole
