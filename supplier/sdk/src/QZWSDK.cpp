// The plug-in SDK library: dispatch calls and member names of the supplier contract's own
// members (DISPIDs from 500000 up).
#include <supplier/SdkEntryPoints.h>

#include "Members.h"

#define QZWSDK_EXPORT extern "C" __attribute__((visibility("default")))

using namespace kvnsdk;

QZWSDK_EXPORT HRESULT InvokeDispatch(IUnknown* instance, const void*, DISPID dispId, uint32_t, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* excepInfo, uint32_t*) {
    return InvokeTyped(TDispIdRange::Plugin, instance, dispId, params, result, excepInfo);
}

QZWSDK_EXPORT HRESULT GetIDsOfNames(IID iid, char16_t** names, uint32_t count, DISPID* ids) {
    return LookUpNames(TDispIdRange::Plugin, iid, names, count, ids);
}
