// Typed front of DispatchCallById: the argument kinds and the descriptor come from the C++ types
// of the arguments, so a call site reads like a method call. Raises as DispatchCallById does.
// Threads and ownership: as DispatchCallById (DispatchFix.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <ole/ole.h>

#include "supplier/DispatchFix.h"

namespace supplier {

// An argument passed by reference: the callee may change the caller's variable.
template <class T>
struct DispRef {
    T* target;
};

template <class T>
struct DispArgKind;
template <>
struct DispArgKind<int32_t> {
    static constexpr uint8_t value = VT_I4;
};
template <>
struct DispArgKind<int64_t> {
    static constexpr uint8_t value = VT_I8;
};
template <>
struct DispArgKind<double> {
    static constexpr uint8_t value = VT_R8;
};
// By reference only (DispRef<VARIANT_BOOL>): the callee writes 16 bits.
template <>
struct DispArgKind<VARIANT_BOOL> {
    static constexpr uint8_t value = VT_BOOL;
};
template <>
struct DispArgKind<bool> {
    static constexpr uint8_t value = VT_BOOL;
};
template <>
struct DispArgKind<std::u16string> {
    static constexpr uint8_t value = varWideString;
};
template <>
struct DispArgKind<std::string> {
    static constexpr uint8_t value = varUtf8String;
};
template <>
struct DispArgKind<IDispatch*> {
    static constexpr uint8_t value = VT_DISPATCH;
};
template <>
struct DispArgKind<IUnknown*> {
    static constexpr uint8_t value = VT_UNKNOWN;
};
template <class T>
struct DispArgKind<DispRef<T>> {
    static constexpr uint8_t value = DispArgKind<T>::value | varArgByRef;
};

namespace detail {
template <class T>
void* ArgAddress(T& value) {
    return const_cast<void*>(static_cast<const void*>(&value));
}
template <class T>
void* ArgAddress(DispRef<T>& ref) {
    return ref.target;
}

template <class... A>
uint64_t Call(void* result, uint8_t resultType, IDispatch* dispatch, DISPID id, A&... args) {
    static constexpr uint8_t kinds[] = {DispArgKind<std::remove_const_t<A>>::value..., 0};
    void* const addresses[] = {ArgAddress(args)..., nullptr};
    const TDispCallDesc desc{id, resultType, DispCallMethod, static_cast<uint8_t>(sizeof...(A)), 0, kinds};
    return DispatchCallById(result, dispatch, desc, std::span<void* const>(addresses, sizeof...(A)));
}
} // namespace detail

// A method without result.
template <class... A>
void DispInvoke(IDispatch* dispatch, DISPID id, A... args) {
    detail::Call(nullptr, 0, dispatch, id, args...);
}

template <class... A>
int32_t DispInteger(IDispatch* dispatch, DISPID id, A... args) {
    int32_t value = 0;
    detail::Call(&value, VT_I4, dispatch, id, args...);
    return value;
}

template <class... A>
bool DispBoolean(IDispatch* dispatch, DISPID id, A... args) {
    VARIANT_BOOL value = VARIANT_FALSE;
    detail::Call(&value, VT_BOOL, dispatch, id, args...);
    return value != VARIANT_FALSE;
}

template <class... A>
double DispDouble(IDispatch* dispatch, DISPID id, A... args) {
    double value = 0;
    detail::Call(&value, VT_R8, dispatch, id, args...);
    return value;
}

// A text result as a new BSTR the caller owns.
template <class... A>
BSTR DispText(IDispatch* dispatch, DISPID id, A... args) {
    BSTR value = nullptr;
    detail::Call(&value, VT_BSTR, dispatch, id, args...);
    return value;
}

// An object result (nil allowed) with the reference the callee gave.
template <class... A>
ole::ComPtr<IDispatch> DispObject(IDispatch* dispatch, DISPID id, A... args) {
    IDispatch* value = nullptr;
    detail::Call(&value, VT_DISPATCH, dispatch, id, args...);
    return ole::ComPtr<IDispatch>::Attach(value);
}

template <class... A>
ole::ComPtr<IUnknown> DispUnknown(IDispatch* dispatch, DISPID id, A... args) {
    IUnknown* value = nullptr;
    detail::Call(&value, VT_UNKNOWN, dispatch, id, args...);
    return ole::ComPtr<IUnknown>::Attach(value);
}

} // namespace supplier
