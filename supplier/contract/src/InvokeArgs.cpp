/*
 * Lets an Invoke implementation read its arguments by declared position and type, and fill in its
 * result. TInvokeArgs looks at the caller's DISPPARAMS without copying the array, so it must not
 * outlive the call; its readers go through Arg for the bounds check, and the plain values mostly
 * through Converted. TInvokeResult clears the result variant before each new value.
 */
#include "supplier/InvokeArgs.h"

#include "supplier/DispWrappers.h"
#include "supplier/OleErrors.h"

namespace supplier {

TInvokeArgs::TInvokeArgs(const DISPPARAMS* params)
    : args_(params != nullptr ? params->rgvarg : nullptr), count_(params != nullptr ? params->cArgs : 0) {
    // A count without an array is treated as no arguments, so Arg raises instead of reading
    // through null.
    if (args_ == nullptr)
        count_ = 0;
}

void TInvokeArgs::Expect(uint32_t count) const {
    if (count_ != count)
        throw EOleSysError(DISP_E_BADPARAMCOUNT);
}

const VARIANTARG& TInvokeArgs::Arg(uint32_t index) const {
    if (index >= count_)
        throw EOleSysError(DISP_E_BADPARAMCOUNT);
    return args_[count_ - 1 - index]; // the last argument comes first
}

// Follows a by-reference argument to its value and converts a private copy, leaving the caller's
// variant alone. The copy belongs to the caller of this method, which is why Text clears its BSTR.
VARIANT TInvokeArgs::Converted(uint32_t index, VARTYPE vt) const {
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = VariantCopyInd(&value, &Arg(index));
    if (SUCCEEDED(hr) && value.vt != vt)
        hr = VariantChangeType(&value, &value, 0, vt);
    if (FAILED(hr)) {
        VariantClear(&value);
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    }
    return value;
}

std::u16string TInvokeArgs::Text(uint32_t index) const {
    VARIANT value = Converted(index, VT_BSTR);
    std::u16string text(ole::BstrView(value.bstrVal));
    VariantClear(&value);
    return text;
}

int32_t TInvokeArgs::Integer(uint32_t index) const { return Converted(index, VT_I4).lVal; }

// Other kinds are true when their integer form is not zero; a by-reference VARIANT_TRUE becomes -1
// that way.
bool TInvokeArgs::Boolean(uint32_t index) const {
    const VARIANTARG& arg = Arg(index);
    if (arg.vt == VT_BOOL)
        return arg.boolVal != 0;
    return Converted(index, VT_I4).lVal != 0;
}

// Going through 64 bits accepts both spellings of a handle: -1 and 4294967295 each give
// 0xFFFFFFFF, while the second would not fit VT_I4.
uint32_t TInvokeArgs::Handle(uint32_t index) const { return static_cast<uint32_t>(Converted(index, VT_I8).llVal); }

ole::ComPtr<IUnknown> TInvokeArgs::Unknown(uint32_t index) const {
    const VARIANTARG* arg = &Arg(index);
    if (arg->vt == (VT_VARIANT | VT_BYREF) && arg->pvarVal != nullptr)
        arg = arg->pvarVal;
    switch (arg->vt) {
    case VT_EMPTY:
    case VT_NULL:
        return nullptr;
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return ole::ComPtr<IUnknown>(arg->punkVal);
    case VT_UNKNOWN | VT_BYREF:
    case VT_DISPATCH | VT_BYREF:
        return arg->ppunkVal != nullptr ? ole::ComPtr<IUnknown>(*arg->ppunkVal) : nullptr;
    default:
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    }
}

// An empty argument stays a null pointer; only a live object without IDispatch raises.
ole::ComPtr<IDispatch> TInvokeArgs::Object(uint32_t index) const {
    ole::ComPtr<IUnknown> unknown = Unknown(index);
    ole::ComPtr<IDispatch> dispatch;
    if (unknown && FAILED(unknown.As(dispatch)))
        throw EOleSysError(DISP_E_TYPEMISMATCH);
    return dispatch;
}

uint8_t TInvokeArgs::ByteSet(uint32_t index) const { return supplier::ImportByteSet(Unknown(index).Get()); }

// A null result_ means that the caller wants no result, and the setters then do nothing.
VARIANT* TInvokeResult::Reset() {
    if (result_ != nullptr)
        VariantClear(result_);
    return result_;
}

void TInvokeResult::Text(std::u16string_view value) {
    if (VARIANT* v = Reset()) {
        v->vt = VT_BSTR;
        v->bstrVal = ole::AllocBstr(value);
    }
}

void TInvokeResult::Integer(int32_t value) {
    if (VARIANT* v = Reset()) {
        v->vt = VT_I4;
        v->lVal = value;
    }
}

void TInvokeResult::Boolean(bool value) {
    if (VARIANT* v = Reset()) {
        v->vt = VT_BOOL;
        v->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
}

void TInvokeResult::Object(ole::ComPtr<IDispatch> value) {
    if (VARIANT* v = Reset()) {
        v->vt = VT_DISPATCH;
        // Detach hands the reference over to the variant, which releases it when cleared.
        v->pdispVal = value.Detach();
    }
}

void TInvokeResult::Unknown(ole::ComPtr<IUnknown> value) {
    if (VARIANT* v = Reset()) {
        v->vt = VT_UNKNOWN;
        v->punkVal = value.Detach();
    }
}

} // namespace supplier
