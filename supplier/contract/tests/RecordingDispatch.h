// A dispatch object for tests: records the last Invoke call (flags, arguments as they came, named
// arguments) and answers with a result a test sets.
#pragma once

#include <functional>
#include <vector>

#include <ole/ole.h>

namespace supplier_test {

// Owns deep copies of the by-value arguments and the prepared resultValue. The recorded state is
// that of the latest call only, as each Invoke replaces it.
class TRecordingDispatch final : public ole::ComObject<IDispatch> {
public:
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excep, uint32_t*) override {
        lastMember = member;
        lastFlags = flags;
        named.assign(params->rgdispidNamedArgs, params->rgdispidNamedArgs + params->cNamedArgs);
        for (VARIANT& v : args)
            VariantClear(&v);
        args.assign(params->cArgs, VARIANT{});
        for (uint32_t i = 0; i < params->cArgs; ++i) {
            VariantInit(&args[i]);
            // The address is good only while Invoke runs if it points into the caller's frame.
            // Afterwards a test may look at vt but should not follow the pointer.
            if (params->rgvarg[i].vt & VT_BYREF)
                args[i] = params->rgvarg[i]; // by reference: kept as the address
            else
                VariantCopy(&args[i], &params->rgvarg[i]);
        }
        // Runs after the recording, so args shows by-value arguments as they came, even if the
        // hook changes the originals.
        if (onInvoke)
            onInvoke(params);
        // Anything but S_OK ends the call here, with no result written.
        if (answer != S_OK) {
            if (answer == DISP_E_EXCEPTION && excep != nullptr) {
                excep->bstrDescription = ole::AllocBstrUtf8("callee failed");
                excep->bstrSource = ole::AllocBstrUtf8("test");
                excep->scode = E_FAIL;
            }
            return answer;
        }
        if (noteOnSuccess && excep != nullptr)
            excep->bstrDescription = ole::AllocBstrUtf8("note");
        // Copies, so that resultValue can answer further calls.
        if (result != nullptr)
            VariantCopy(result, &resultValue);
        return S_OK;
    }

    DISPID lastMember = 0;
    uint16_t lastFlags = 0;
    std::vector<DISPID> named;
    std::vector<VARIANT> args;
    VARIANT resultValue{};
    HRESULT answer = S_OK;
    bool noteOnSuccess = false; // text left in the exception record of a successful call
    std::function<void(DISPPARAMS*)> onInvoke;

protected:
    ~TRecordingDispatch() override {
        // By-reference entries own nothing; the others hold strings and references copied in
        // Invoke.
        for (VARIANT& v : args)
            if (!(v.vt & VT_BYREF))
                VariantClear(&v);
        VariantClear(&resultValue);
    }
};

} // namespace supplier_test
