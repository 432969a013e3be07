// The one routine through which every late-bound call by a known DISPID goes: it packs the
// caller's typed arguments into VARIANTs, calls Invoke, raises on failure, writes strings passed
// by reference back and stores the result in its declared type.
// Threads: the call runs on the caller's thread and takes no lock; the object called must allow
// calls from that thread.
// Ownership: the arguments stay the caller's; a BSTR or interface result belongs to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include <ole/ole.h>

namespace supplier {

// Argument kinds beyond the VARIANT types: strings of this runtime.
constexpr uint8_t varUtf8String = 0x48; // std::string holding UTF-8
constexpr uint8_t varWideString = 0x4A; // std::u16string
constexpr uint8_t varArgByRef = 0x80;   // bit 7 of an argument type

// Invoke kinds of a call.
constexpr uint8_t DispCallMethod = 1;
constexpr uint8_t DispCallGet = 2;
constexpr uint8_t DispCallPut = 4;
constexpr uint8_t DispCallPutRef = 8;

// A call, fixed per call site. ArgTypes holds ArgCount bytes, left to right.
struct TDispCallDesc {
    DISPID DispID;
    uint8_t ResultType; // VARIANT type of the result, 0 for none
    uint8_t CallType;
    uint8_t ArgCount;
    uint8_t NamedArgCount;
    const uint8_t* ArgTypes;
};

// Most string arguments one call carries.
constexpr size_t MaxDispStringArgs = 64;

// Performs the call. `args` holds, left to right, the address of the caller's variable for each
// argument that takes room (every argument but an omitted one of type VT_ERROR by value): a
// bool for VT_BOOL by value, a VARIANT_BOOL by reference, a std::string / std::u16string for the
// string kinds, the value's own type otherwise. `result` is the location of the declared result
// type (BSTR, interface pointer, VARIANT, or an integer of the type's width) or null, in which
// case an ordinal or floating-point result comes back as the return value's bits.
// Raises EOleException (DISP_E_EXCEPTION), EOleSysError (any other failure; DISP_E_BADPARAMCOUNT
// when the arguments do not match the descriptor, it has named arguments or more than
// MaxDispStringArgs strings) or EVariantDispatchError (an argument kind it cannot carry).
uint64_t DispatchCallById(void* result, IDispatch* dispatch, const TDispCallDesc& desc, std::span<void* const> args);

// The end of a method call whose arguments the caller packed itself, for the typed front's lean
// path: raises for the Invoke's answer `hr` as DispatchCallById does, otherwise stores `value` in
// `result` as DispatchCallById stores its result. `value` and `excep` are released in every case.
uint64_t CompleteDispatchCall(HRESULT hr, VARIANT& value, EXCEPINFO& excep, void* result, uint8_t resultType);

} // namespace supplier
