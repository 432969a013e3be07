// Base of Tessaly's own dispatch objects: objects that implement typed platform or plug-in
// interfaces themselves and answer IDispatch by asking the SDK libraries to run each DISPID on
// those typed interfaces. The creator holds the first reference; the object goes with its last
// Release. Any thread may call it.
#pragma once

#include <ole/ole.h>

#include "DispatchDllSupport.h"

namespace tessaly {

// The class of TDispatchObject itself: it declares IDispatch.
extern const TSdkClass DispatchObjectClass;

// Main is the object's IDispatch-derived interface; Extra are further interfaces it implements.
template <class Main, class... Extra>
class TDispatchObject : public ole::ComObject<Main, Extra...> {
public:
    HRESULT GetTypeInfoCount(uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, char16_t** names, uint32_t count, LCID, DISPID* ids) override {
        return SdkGetIDsOfNamesForObject(SdkClass(), names, count, ids);
    }
    HRESULT Invoke(DISPID member, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override {
        return SdkInvokeDispatch(static_cast<Main*>(this), &SdkClass(), member, flags, params, result, excepInfo,
                                 argErr);
    }

    // The most derived class of the object; its address is the object's class token.
    virtual const TSdkClass& SdkClass() const = 0;
};

} // namespace tessaly
