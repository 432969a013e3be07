/*
 * Calls an IDispatch object from a call descriptor and a list of pointers to the argument values.
 * DispatchCallById packs the values into a CallFrame, calls Invoke, raises on failure, copies
 * by-reference strings back and then stores the result, in that order. CompleteDispatchCall does
 * only the closing steps, for a caller that made its own Invoke. What a call allocates or a callee
 * hands back belongs to the frame or a local guard until it is moved out, so a throw on the way
 * still releases it.
 */
#include "supplier/DispatchFix.h"

#include <cstring>
#include <memory>
#include <string>

#include "supplier/OleErrors.h"

namespace supplier {

namespace {

// One empty BSTR for every empty string argument, allocated on first need and never freed.
BSTR SharedEmptyBstr() {
    static BSTR empty = SysAllocStringLen(u"", 0);
    return empty;
}

// Frees what a callee handed back in the result and the exception record.
void ReleaseOutcome(VARIANT& result, EXCEPINFO& excep) {
    VariantClear(&result);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
}

// Raises for a failed Invoke: EOleException with the callee's text for DISP_E_EXCEPTION,
// EOleSysError otherwise.
void RaiseOnFailure(HRESULT hr, EXCEPINFO& excep) {
    if (hr == DISP_E_EXCEPTION) {
        // The callee may put off filling the record until asked, so this must run before a field
        // is read.
        if (excep.pfnDeferredFillIn != nullptr)
            excep.pfnDeferredFillIn(&excep);
        // A callee may leave scode at zero; the exception then carries DISP_E_EXCEPTION itself.
        HRESULT code = excep.scode != 0 ? excep.scode : hr;
        throw EOleException(ole::BstrToUtf8(excep.bstrDescription), code,
                            std::u16string(ole::BstrView(excep.bstrSource)));
    }
    if (FAILED(hr))
        throw EOleSysError(hr);
}

struct StringSlot {
    BSTR bstr = nullptr;
    bool owned = false;
    std::string* utf8Target = nullptr;
    std::u16string* wideTarget = nullptr;
};

// Temporaries of one call, released on every exit. Calls of up to InlineArgs arguments keep them
// in the frame itself; longer ones take them from the heap.
constexpr size_t InlineArgs = 8;

struct ArgExtra {
    bool clear = false; // a copied variant to clear
    bool hasString = false;
    StringSlot string;
};

// args and extras may point into the frame itself, and by-reference variants point at its string
// slots, so a frame has to stay where it was built. Slots not packed yet are VT_EMPTY with blank
// extras, which lets the destructor run after half-finished packing.
struct CallFrame {
    size_t count;
    VARIANTARG inlineArgs[InlineArgs];
    ArgExtra inlineExtras[InlineArgs];
    std::unique_ptr<VARIANTARG[]> heapArgs;
    std::unique_ptr<ArgExtra[]> heapExtras;
    VARIANTARG* args;
    ArgExtra* extras;
    size_t stringCount = 0;
    VARIANT result;
    EXCEPINFO excep{};

    explicit CallFrame(size_t argCount) : count(argCount) {
        if (count > InlineArgs) {
            heapArgs = std::make_unique<VARIANTARG[]>(count);
            heapExtras = std::make_unique<ArgExtra[]>(count);
        }
        args = heapArgs ? heapArgs.get() : inlineArgs;
        extras = heapExtras ? heapExtras.get() : inlineExtras;
        for (size_t i = 0; i < count; ++i)
            VariantInit(&args[i]);
        VariantInit(&result);
    }
    ~CallFrame() {
        for (size_t i = 0; i < count; ++i) {
            // Only variants made by VariantCopy are cleared. A BSTR or interface pointer packed by
            // value is borrowed, and clearing it would free what the caller still owns.
            if (extras[i].clear)
                VariantClear(&args[i]);
            // For a by-reference string this frees what the callee left in the slot, which may no
            // longer be the BSTR allocated here.
            if (extras[i].hasString && extras[i].string.owned)
                SysFreeString(extras[i].string.bstr);
        }
        ReleaseOutcome(result, excep);
    }
    StringSlot& NewString(size_t slotIndex) {
        if (++stringCount > MaxDispStringArgs)
            throw EOleSysError(DISP_E_BADPARAMCOUNT);
        extras[slotIndex].hasString = true;
        return extras[slotIndex].string;
    }
};

// Converts a std::string or std::u16string to a BSTR. An empty by-value string borrows the shared
// BSTR, which must not be freed; an empty by-reference one gets its own, because the callee may
// free or replace it.
void PackString(CallFrame& frame, size_t slotIndex, uint8_t kind, bool byRef, void* value) {
    StringSlot& slot = frame.NewString(slotIndex);
    VARIANTARG& arg = frame.args[slotIndex];
    if (kind == varUtf8String) {
        auto* text = static_cast<std::string*>(value);
        if (byRef)
            slot.utf8Target = text;
        slot.bstr = text->empty() && !byRef ? SharedEmptyBstr() : ole::AllocBstrUtf8(*text);
    } else {
        auto* text = static_cast<std::u16string*>(value);
        if (byRef)
            slot.wideTarget = text;
        slot.bstr = text->empty() && !byRef ? SharedEmptyBstr() : ole::AllocBstr(*text);
    }
    slot.owned = slot.bstr != SharedEmptyBstr();
    if (byRef) {
        arg.vt = VT_BSTR | VT_BYREF;
        // The callee gets the address of the slot's own pointer, so both the write-back and the
        // destructor see a replaced string.
        arg.pbstrVal = &slot.bstr;
    } else {
        arg.vt = VT_BSTR;
        arg.bstrVal = slot.bstr;
    }
}

// Packs one argument; answers whether it took room in the argument block.
bool PackArgument(CallFrame& frame, size_t slotIndex, uint8_t type, std::span<void* const> args, size_t& next) {
    const bool byRef = (type & varArgByRef) != 0;
    const uint8_t kind = type & 0x7F;
    VARIANTARG& arg = frame.args[slotIndex];
    // By value these three kinds carry no data and use up no pointer. With types VT_ERROR, VT_I4
    // and one pointer, next is still 0 when VT_I4 is packed, so it reads args[0].
    const bool takesRoom = byRef || !(kind == VT_ERROR || kind == VT_EMPTY || kind == VT_NULL);
    void* value = nullptr;
    if (takesRoom) {
        if (next >= args.size())
            throw EOleSysError(DISP_E_BADPARAMCOUNT);
        value = args[next++];
    }
    if (kind == varUtf8String || kind == varWideString) {
        PackString(frame, slotIndex, kind, byRef, value);
        return takesRoom;
    }
    switch (kind) {
    case VT_VARIANT:
        if (byRef) {
            arg.vt = VT_VARIANT | VT_BYREF;
            arg.pvarVal = static_cast<VARIANT*>(value);
        } else {
            HRESULT hr = VariantCopy(&arg, static_cast<VARIANT*>(value));
            if (FAILED(hr))
                throw EOleSysError(hr);
            frame.extras[slotIndex].clear = true;
        }
        return true;
    case VT_BOOL:
        if (byRef) {
            arg.vt = VT_BOOL | VT_BYREF;
            arg.pboolVal = static_cast<VARIANT_BOOL*>(value);
        } else {
            arg.vt = VT_BOOL;
            // By value the caller's variable is a C++ bool and is translated here; by reference it
            // must already be a VARIANT_BOOL.
            arg.boolVal = *static_cast<bool*>(value) ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return true;
    case VT_ERROR:
    case VT_EMPTY:
    case VT_NULL:
        if (byRef) {
            arg.vt = kind | VT_BYREF;
            arg.byref = value;
        } else {
            arg.vt = kind;
            if (kind == VT_ERROR)
                arg.scode = DISP_E_PARAMNOTFOUND;
        }
        return takesRoom;
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_R4:
    case VT_UI4:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
    case VT_I1:
    case VT_UI1:
        arg.vt = kind;
        if (byRef) {
            arg.vt |= VT_BYREF;
            arg.byref = value;
        } else if (kind == VT_I2 || kind == VT_UI2) {
            // The union members share one address, so only the width matters: a VT_R4 goes through
            // lVal bit for bit, without conversion to an integer.
            std::memcpy(&arg.iVal, value, 2);
        } else if (kind == VT_I1 || kind == VT_UI1) {
            std::memcpy(&arg.bVal, value, 1);
        } else if (kind == VT_I4 || kind == VT_R4 || kind == VT_UI4) {
            std::memcpy(&arg.lVal, value, 4);
        } else {
            std::memcpy(&arg.llVal, value, 8); // 64-bit values, BSTRs and interface pointers as they are
        }
        return true;
    default:
        throw EVariantDispatchError("Variant method calls not supported");
    }
}

// Brings the callee's result to the declared kind, so that its bits are never read as another.
void CoerceResult(VARIANT& result, uint8_t type) {
    VARTYPE want = type;
    if (result.vt == want)
        return;
    // A callee that returns nothing is taken to mean a nil object, not a type mismatch.
    if ((want == VT_DISPATCH || want == VT_UNKNOWN) && (result.vt == VT_EMPTY || result.vt == VT_NULL)) {
        result.vt = want;
        result.punkVal = nullptr;
        return;
    }
    if (want == VT_UNKNOWN && result.vt == VT_DISPATCH) {
        result.vt = VT_UNKNOWN; // an IDispatch is an IUnknown
        return;
    }
    if (want == VT_DISPATCH && result.vt == VT_UNKNOWN) {
        // QueryInterface returns a reference of its own, so the old one is released. If it fails,
        // the variant keeps the old reference for its owner to release.
        IUnknown* unknown = result.punkVal;
        IDispatch* dispatch = nullptr;
        if (unknown != nullptr && FAILED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            throw EOleSysError(DISP_E_TYPEMISMATCH);
        if (unknown != nullptr)
            unknown->Release();
        result.vt = VT_DISPATCH;
        result.pdispVal = dispatch;
        return;
    }
    HRESULT hr = VariantChangeType(&result, &result, 0, want);
    if (FAILED(hr))
        throw EOleSysError(hr);
}

// Returns plain values as bits and also copies them to location; strings, interfaces and variants
// return 0. With a null location those stay in result, for its owner to free.
uint64_t StoreResult(void* location, VARIANT& result, uint8_t type) {
    if (type == 0 || type == VT_NULL || type == VT_ERROR || type == VT_DECIMAL || type == 15)
        return 0;
    if (type == VT_VARIANT) {
        if (location != nullptr) {
            auto* target = static_cast<VARIANT*>(location);
            // The target's old content is released and ownership passes by plain copy; the
            // VariantInit then keeps the same value from being freed twice.
            VariantClear(target);
            *target = result;
            VariantInit(&result);
        }
        return 0;
    }
    // Converts before the target is touched, so a failed conversion leaves the caller's old value
    // in place.
    CoerceResult(result, type);
    if (type == VT_BSTR) {
        if (location != nullptr) {
            auto* target = static_cast<BSTR*>(location);
            SysFreeString(*target);
            *target = result.bstrVal;
            VariantInit(&result);
        }
        return 0;
    }
    if (type == VT_DISPATCH || type == VT_UNKNOWN) {
        if (location != nullptr) {
            auto* target = static_cast<IUnknown**>(location);
            if (*target != nullptr)
                (*target)->Release();
            *target = result.punkVal;
            VariantInit(&result);
        }
        return 0;
    }
    size_t width;
    switch (type) {
    case VT_I2:
    case VT_BOOL:
    case VT_UI2:
        width = 2;
        break;
    case VT_I4:
    case VT_R4:
    case VT_UI4:
        width = 4;
        break;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_UI8:
        width = 8;
        break;
    case VT_I1:
    case VT_UI1:
        width = 1;
        break;
    default:
        throw EVariantDispatchError("Variant method calls not supported");
    }
    // Bytes above width stay zero: on a little-endian machine a VT_I2 of -1 returns 0xFFFF, not a
    // sign-extended value.
    uint64_t bits = 0;
    std::memcpy(&bits, &result.llVal, width);
    if (location != nullptr)
        std::memcpy(location, &result.llVal, width);
    return bits;
}

} // namespace

uint64_t DispatchCallById(void* result, IDispatch* dispatch, const TDispCallDesc& desc, std::span<void* const> args) {
    if (dispatch == nullptr)
        throw EOleSysError(E_POINTER);
    if (desc.NamedArgCount != 0)
        throw EOleSysError(DISP_E_BADPARAMCOUNT);
    CallFrame frame(desc.ArgCount);
    size_t next = 0;
    // Invoke wants the last argument first: of three, argument 0 goes to slot 2 and argument 2 to
    // slot 0. The pointers in args are still used in declared order.
    for (size_t i = 0; i < desc.ArgCount; ++i)
        PackArgument(frame, desc.ArgCount - 1 - i, desc.ArgTypes[i], args, next);
    if (next != args.size())
        throw EOleSysError(DISP_E_BADPARAMCOUNT);

    uint16_t flags = desc.CallType;
    DISPID putId = DISPID_PROPERTYPUT;
    DISPPARAMS params{frame.args, nullptr, desc.ArgCount, 0};
    if (desc.CallType == DispCallPut || desc.CallType == DispCallPutRef) {
        if (desc.ArgCount > 0) {
            // Slot 0 holds the last argument, the value being assigned. An interface is assigned
            // by reference, so even a DispCallPut goes out as DISPATCH_PROPERTYPUTREF.
            VARTYPE last = frame.args[0].vt & ~VT_BYREF;
            if (last == VT_DISPATCH || last == VT_UNKNOWN)
                flags = DISPATCH_PROPERTYPUTREF;
        }
        // Automation expects the assigned value to be named DISPID_PROPERTYPUT, as the one named
        // argument.
        params.rgdispidNamedArgs = &putId;
        params.cNamedArgs = 1;
    } else if (desc.CallType == DispCallMethod && desc.ArgCount == 0) {
        // A call without arguments looks the same as a property read, so the callee is offered
        // both.
        flags = DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    }

    HRESULT hr = dispatch->Invoke(desc.DispID, IID_NULL, 0, flags, &params, &frame.result, &frame.excep, nullptr);
    // Raises before the write-back, so a failed call leaves the caller's strings as they were.
    RaiseOnFailure(hr, frame.excep);

    // Strings passed by reference are written back left to right (the last argument is slot 0).
    for (size_t i = desc.ArgCount; i-- > 0;) {
        const StringSlot& slot = frame.extras[i].string;
        if (slot.utf8Target != nullptr)
            *slot.utf8Target = ole::BstrToUtf8(slot.bstr);
        if (slot.wideTarget != nullptr)
            *slot.wideTarget = std::u16string(ole::BstrView(slot.bstr));
    }
    return StoreResult(result, frame.result, desc.ResultType);
}

// Takes over value and excep: the guard frees them on return and on a throw alike, so the caller
// must not clear them again.
uint64_t CompleteDispatchCall(HRESULT hr, VARIANT& value, EXCEPINFO& excep, void* result, uint8_t resultType) {
    struct Release {
        VARIANT& value;
        EXCEPINFO& excep;
        ~Release() { ReleaseOutcome(value, excep); }
    } release{value, excep};
    RaiseOnFailure(hr, excep);
    return StoreResult(result, value, resultType);
}

} // namespace supplier
