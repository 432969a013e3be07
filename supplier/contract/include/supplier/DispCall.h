// Typed front of DispatchCallById: the argument kinds and the descriptor come from the C++ types
// of the arguments, so a call site reads like a method call. Raises as DispatchCallById does.
// Calls whose arguments are all plain values or interfaces are packed in place, without the
// descriptor, and make the same Invoke.
// Threads and ownership: as DispatchCallById (DispatchFix.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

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

// Arguments that fit a VARIANT as they are: calls made only of these are packed here, on the
// caller's stack, instead of through the descriptor.
template <class T>
inline constexpr bool LeanArg =
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, double> || std::is_same_v<T, bool> ||
    std::is_same_v<T, IDispatch*> || std::is_same_v<T, IUnknown*>;

inline void Pack(VARIANTARG& arg, int32_t value) {
    arg.vt = VT_I4;
    arg.lVal = value;
}
inline void Pack(VARIANTARG& arg, int64_t value) {
    arg.vt = VT_I8;
    arg.llVal = value;
}
inline void Pack(VARIANTARG& arg, double value) {
    arg.vt = VT_R8;
    arg.dblVal = value;
}
inline void Pack(VARIANTARG& arg, bool value) {
    arg.vt = VT_BOOL;
    arg.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void Pack(VARIANTARG& arg, IDispatch* value) {
    arg.vt = VT_DISPATCH;
    arg.pdispVal = value;
}
inline void Pack(VARIANTARG& arg, IUnknown* value) {
    arg.vt = VT_UNKNOWN;
    arg.punkVal = value;
}

// Takes a result that came in its declared kind; `result` is a fresh location of that kind.
template <uint8_t ResultType>
void Take(void* result, VARIANT& value) {
    if constexpr (ResultType == VT_I4)
        *static_cast<int32_t*>(result) = value.lVal;
    else if constexpr (ResultType == VT_BOOL)
        *static_cast<VARIANT_BOOL*>(result) = value.boolVal;
    else if constexpr (ResultType == VT_R8)
        *static_cast<double*>(result) = value.dblVal;
    else if constexpr (ResultType == VT_BSTR)
        *static_cast<BSTR*>(result) = value.bstrVal;
    else if constexpr (ResultType == VT_DISPATCH || ResultType == VT_UNKNOWN)
        *static_cast<IUnknown**>(result) = value.punkVal;
}

// The lean call: the same Invoke DispatchCallById makes for a method; a plain success in the
// declared kind is taken here, anything else is left to CompleteDispatchCall.
template <uint8_t ResultType, class... A>
void LeanCall(void* result, IDispatch* dispatch, DISPID id, A... args) {
    VARIANT value;
    value.vt = VT_EMPTY;
    EXCEPINFO excep{};
    if (dispatch == nullptr) {
        CompleteDispatchCall(E_POINTER, value, excep, result, ResultType);
        return;
    }
    constexpr size_t count = sizeof...(A);
    VARIANTARG packed[count > 0 ? count : 1]{};
    size_t slot = count;
    (Pack(packed[--slot], args), ...); // the last argument goes first
    DISPPARAMS params{count > 0 ? packed : nullptr, nullptr, static_cast<uint32_t>(count), 0};
    const uint16_t flags = count == 0 ? DISPATCH_METHOD | DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    const HRESULT hr = dispatch->Invoke(id, IID_NULL, 0, flags, &params, &value, &excep, nullptr);
    const bool plain =
        hr == S_OK && excep.bstrSource == nullptr && excep.bstrDescription == nullptr && excep.bstrHelpFile == nullptr;
    constexpr VARTYPE declared = ResultType == 0 ? VARTYPE{VT_EMPTY} : VARTYPE{ResultType};
    if (plain && value.vt == declared) {
        Take<ResultType>(result, value);
        return;
    }
    CompleteDispatchCall(hr, value, excep, result, ResultType);
}

template <uint8_t ResultType, class... A>
void Call(void* result, IDispatch* dispatch, DISPID id, A&... args) {
    if constexpr ((LeanArg<std::remove_const_t<A>> && ...)) {
        LeanCall<ResultType>(result, dispatch, id, args...);
    } else {
        static constexpr uint8_t kinds[] = {DispArgKind<std::remove_const_t<A>>::value..., 0};
        void* const addresses[] = {ArgAddress(args)..., nullptr};
        const TDispCallDesc desc{id, ResultType, DispCallMethod, static_cast<uint8_t>(sizeof...(A)), 0, kinds};
        DispatchCallById(result, dispatch, desc, std::span<void* const>(addresses, sizeof...(A)));
    }
}
} // namespace detail

// A method without result.
template <class... A>
void DispInvoke(IDispatch* dispatch, DISPID id, A... args) {
    detail::Call<0>(nullptr, dispatch, id, args...);
}

template <class... A>
int32_t DispInteger(IDispatch* dispatch, DISPID id, A... args) {
    int32_t value = 0;
    detail::Call<VT_I4>(&value, dispatch, id, args...);
    return value;
}

template <class... A>
bool DispBoolean(IDispatch* dispatch, DISPID id, A... args) {
    VARIANT_BOOL value = VARIANT_FALSE;
    detail::Call<VT_BOOL>(&value, dispatch, id, args...);
    return value != VARIANT_FALSE;
}

template <class... A>
double DispDouble(IDispatch* dispatch, DISPID id, A... args) {
    double value = 0;
    detail::Call<VT_R8>(&value, dispatch, id, args...);
    return value;
}

// A text result as a new BSTR the caller owns.
template <class... A>
BSTR DispText(IDispatch* dispatch, DISPID id, A... args) {
    BSTR value = nullptr;
    detail::Call<VT_BSTR>(&value, dispatch, id, args...);
    return value;
}

// An object result (nil allowed) with the reference the callee gave.
template <class... A>
ole::ComPtr<IDispatch> DispObject(IDispatch* dispatch, DISPID id, A... args) {
    IDispatch* value = nullptr;
    detail::Call<VT_DISPATCH>(&value, dispatch, id, args...);
    return ole::ComPtr<IDispatch>::Attach(value);
}

template <class... A>
ole::ComPtr<IUnknown> DispUnknown(IDispatch* dispatch, DISPID id, A... args) {
    IUnknown* value = nullptr;
    detail::Call<VT_UNKNOWN>(&value, dispatch, id, args...);
    return ole::ComPtr<IUnknown>::Attach(value);
}

} // namespace supplier
