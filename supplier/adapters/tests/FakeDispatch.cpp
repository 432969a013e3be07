/*
 * Implements the recording dispatch object and the reference-counting typed object behind the
 * adapter tests. Invoke turns the arguments into text, records the call, then picks an exception,
 * an action, a canned answer or a member-not-found result. One mutex guards the records and the
 * canned data, so calls may come from several threads. Answers are stored and returned as copies,
 * each side clearing its own.
 */
#include "FakeDispatch.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace adapters_test {

namespace {

// Takes the address of the value, so inline and by-reference arguments share this code. Kinds not
// listed give an empty text, and ArgText then shows the kind alone.
std::string Value(VARTYPE vt, const void* data) {
    char text[64];
    switch (vt) {
    case VT_I4:
        return std::to_string(*static_cast<const int32_t*>(data));
    case VT_BOOL:
        return std::to_string(*static_cast<const VARIANT_BOOL*>(data));
    case VT_R8:
        std::snprintf(text, sizeof text, "%g", *static_cast<const double*>(data));
        return text;
    case VT_BSTR:
        return ole::BstrToUtf8(*static_cast<const BSTR*>(data));
    default:
        return "";
    }
}

std::string KindName(VARTYPE vt) {
    switch (vt) {
    case VT_I4:
        return "I4";
    case VT_BOOL:
        return "BOOL";
    case VT_R8:
        return "R8";
    case VT_BSTR:
        return "BSTR";
    case VT_DISPATCH:
        return "DISPATCH";
    case VT_UNKNOWN:
        return "UNKNOWN";
    case VT_EMPTY:
        return "EMPTY";
    default:
        return "VT" + std::to_string(vt);
    }
}

} // namespace

// An integer 5 gives "I4:5", or "I4&:5" by reference. An empty string gives "BSTR:" by value but
// "BSTR&" by reference, and a null object passed by value gives "DISPATCH:nil".
std::string ArgText(const VARIANTARG& arg) {
    const VARTYPE kind = arg.vt & ~VT_BYREF;
    if (arg.vt & VT_BYREF) {
        std::string value = kind == VT_DISPATCH || kind == VT_UNKNOWN ? "" : Value(kind, arg.byref);
        return KindName(kind) + "&" + (value.empty() ? "" : ":" + value);
    }
    if (kind == VT_DISPATCH || kind == VT_UNKNOWN)
        return KindName(kind) + (arg.punkVal == nullptr ? ":nil" : "");
    // The value members of a VARIANT share one union, so the address of llVal serves for the
    // integer, boolean, double and string alike.
    std::string value = kind == VT_EMPTY ? "" : Value(kind, &arg.llVal);
    return KindName(kind) + (value.empty() && kind != VT_BSTR ? "" : ":" + value);
}

HRESULT TFakeDispatch::Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                              EXCEPINFO* excep, uint32_t*) {
    std::string args;
    // Automation passes arguments last first, so counting down restores call order: two arguments
    // visit index 1, then 0, and no arguments skip the loop.
    for (uint32_t i = params->cArgs; i-- > 0;)
        args += (args.empty() ? "" : ",") + ArgText(params->rgvarg[i]);
    std::function<void(DISPPARAMS*)> action;
    VARIANT answer;
    VariantInit(&answer);
    bool answered = false;
    {
        // Only recording and lookup happen under the lock. The action is copied out and run
        // afterwards, so it can call back into this object without blocking on the mutex.
        std::lock_guard guard(lock_);
        // Recorded before any outcome is chosen, so failing and unknown calls also appear in
        // Calls().
        calls_.push_back(TRecordedCall{member, flags, args});
        if (raiseCode_ != S_OK) {
            if (excep != nullptr) {
                *excep = EXCEPINFO{};
                excep->bstrDescription = ole::AllocBstrUtf8(raiseText_);
                excep->bstrSource = ole::AllocBstrUtf8("fake");
                excep->scode = raiseCode_;
            }
            return DISP_E_EXCEPTION;
        }
        if (auto found = actions_.find(member); found != actions_.end())
            action = found->second;
        if (auto found = answers_.find(member); found != answers_.end()) {
            VariantCopy(&answer, &found->second);
            answered = true;
        }
    }
    // An action alone is enough for success; the result is then an empty VARIANT.
    if (!answered && !action)
        return DISP_E_MEMBERNOTFOUND;
    if (action)
        action(params);
    // The plain assignment hands the copy's string or reference to the caller; without a result
    // pointer it has to be cleared here.
    if (result != nullptr)
        *result = answer;
    else
        VariantClear(&answer);
    return S_OK;
}

void TFakeDispatch::Answer(DISPID member, const VARIANT& value) {
    std::lock_guard guard(lock_);
    // A new map entry is zeroed, which is VT_EMPTY, so clearing it is valid the first time and
    // frees the old answer on later calls.
    VARIANT& slot = answers_[member];
    VariantClear(&slot);
    VariantCopy(&slot, &value);
}

void TFakeDispatch::AnswerInteger(DISPID member, int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    Answer(member, v);
}

void TFakeDispatch::AnswerText(DISPID member, const std::u16string& value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = ole::AllocBstr(value);
    Answer(member, v);
    // Answer stored its own copy, so the string allocated above has to be freed.
    VariantClear(&v);
}

void TFakeDispatch::AnswerBoolean(DISPID member, bool value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    Answer(member, v);
}

// The VARIANT only borrows the caller's pointer, so it must not be cleared here; that would
// release a reference the caller owns.
void TFakeDispatch::AnswerObject(DISPID member, IDispatch* value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = value;
    Answer(member, v); // copies with a new reference
}

void TFakeDispatch::OnCall(DISPID member, std::function<void(DISPPARAMS*)> action) {
    std::lock_guard guard(lock_);
    actions_[member] = std::move(action);
}

// Stays in force for all members until it is called again with S_OK.
void TFakeDispatch::Raise(const std::string& description, HRESULT code) {
    std::lock_guard guard(lock_);
    raiseText_ = description;
    raiseCode_ = code;
}

std::vector<TRecordedCall> TFakeDispatch::Calls() const {
    std::lock_guard guard(lock_);
    return calls_;
}

TRecordedCall TFakeDispatch::OnlyCall() const {
    std::vector<TRecordedCall> calls = Calls();
    EXPECT_EQ(calls.size(), 1u);
    // The EXPECT does not stop the test, so there is a placeholder for no calls and the last call
    // for several.
    return calls.empty() ? TRecordedCall{0, 0, "none"} : calls.back();
}

TFakeDispatch::~TFakeDispatch() {
    for (auto& [id, value] : answers_)
        VariantClear(&value);
}

HRESULT TTypedObject::QueryInterface(const IID& riid, void** object) {
    // Counted before any check, so that a test can prove the object was not asked at all.
    queries_.fetch_add(1);
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // IDispatch is refused, which is why the adapter manager has to wrap this object.
    if (riid != IID_IUnknown && riid != IID_ITestTyped)
        return E_NOINTERFACE;
    *object = static_cast<ITestTyped*>(this);
    AddRef();
    return S_OK;
}

uint32_t TTypedObject::AddRef() {
    addRefs_.fetch_add(1);
    // The call is counted either way, but the reference count stays at 1 for an object that does
    // not count.
    if (!counts_)
        return static_cast<uint32_t>(-1);
    return static_cast<uint32_t>(refs_.fetch_add(1) + 1);
}

uint32_t TTypedObject::Release() {
    releases_.fetch_add(1);
    if (!counts_)
        return static_cast<uint32_t>(-1);
    // The decision uses the value returned by the atomic subtraction; reading refs_ again could
    // let two threads both see 0. The local also stays valid after the delete.
    int32_t left = refs_.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return static_cast<uint32_t>(left);
}

// Copies the text and leaves the BSTR to the caller, who still has to free it.
std::u16string Text(BSTR text) { return std::u16string(ole::BstrView(text)); }

} // namespace adapters_test
